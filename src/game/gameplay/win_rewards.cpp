/*
 * Works out and shows the reward for a won flight. The start time and coin balance are noted in
 * onStart, the route is measured on the first late update, and reward runs once when the panel
 * becomes visible. From then on animate derives the stars, the balance and the chimes from the
 * time since opening, so uneven frames do not change where they end.
 */
#include "game/gameplay/win_rewards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio_source.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"
#include "game/gameplay/mission_progress.h"
#include "game/state/saved_settings.h"

namespace sky {
namespace {

const Vec4 kLit(1.0f, 0.82f, 0.2f, 1.0f);
const Vec4 kUnlit(0.12f, 0.13f, 0.18f, 0.75f);

}  // namespace

// Splits tenths of a second into minutes, seconds and tenths: 754 gives 1:15.4. Negative input
// reads 0:00.0.
std::string WinRewards::clock(int tenths) {
    tenths = std::max(0, tenths);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    return buf;
}

// The floor of 1 on the speed keeps a zero setting from dividing by zero.
float WinRewards::parSeconds() const { return routeLength_ / std::max(parSpeed, 1.0f) + parAllowance; }

void WinRewards::onStart() {
    KeyValueStore& store = world().store();
    startedAt_ = world().time().time;
    // Kept so that the coins earned can be found later as a difference in balance.
    coinsAtStart_ = saved::TotalEarning.get(store);
    mode_ = saved::Mode.get(store);
    // Mode 1 keeps its results by level (two levels may share a layout); the endless modes
    // by layout, as each layout comes round again and again.
    if (mode_ == 0) level_ = std::clamp(saved::ModeLevel.get(store, 0), 0, 29);
    if (GameObject* p = newBest.get()) p->setActive(false);
    if (GameObject* c = celebration.get()) c->setActive(false);
}

// Adds up the straight legs from the plane through the route's children in order. With the plane
// at 0 and marks at 100 and 250 on a line it adds 250; without a plane the first mark is the start
// and it adds 150. It is tried once, even if no route is found.
void WinRewards::measureRoute() {
    // After every set-up step: the director has placed the plane and shown its level.
    measured_ = true;
    DidaHandler* d = DidaHandler::instance.get();
    if (!d) return;
    if (d->levelsOfMode(mode_)) level_ = d->currentLevel;
    GameObject* route = d->levelRoute();
    if (!route) return;
    Vec3 from = d->Player ? d->Player->transform().position() : Vec3(0.0f);
    bool first = !d->Player;
    for (Transform* t : route->transform().children()) {
        const Vec3 p = t->position();
        if (!first) routeLength_ += glm::length(p - from);
        first = false;
        from = p;
    }
}

void WinRewards::onLateUpdate() {
    if (!measured_) measureRoute();
    GameObject* p = panel.get();
    if (!p) return;
    if (!rewarded_ && p->activeInHierarchy()) reward();
    // Unscaled time keeps the show moving when game time is slowed or stopped.
    if (rewarded_) animate(world().time().unscaledTime);
}

void WinRewards::reward() {
    rewarded_ = true;
    KeyValueStore& store = world().store();
    openedAt_ = world().time().unscaledTime;
    flightSeconds_ = static_cast<float>(world().time().time - startedAt_);
    const int tenths = static_cast<int>(std::lround(flightSeconds_ * 10.0f));
    const float par = parSeconds();

    int left = 0, total = 0;
    if (MissionProgress* progress = world().findComponent<MissionProgress>()) {
        for (MissionProgress::Kind k : {MissionProgress::Kind::Balloon, MissionProgress::Kind::Coin,
                                        MissionProgress::Kind::Target}) {
            total += progress->total(k);
            left += progress->total(k) - progress->count(k);
        }
    }
    const bool inPar = routeLength_ > 0.0f && flightSeconds_ <= par;
    // Winning is worth one star and beating par another. The third needs nothing left to collect
    // or, on a level without collectables, a time within fastShare of par. With par 60 and a share
    // of 0.8, 50 seconds earns two stars and 48 earns three. Without a measured route neither time
    // test can pass.
    const bool clean = total > 0 ? left == 0 : routeLength_ > 0.0f && flightSeconds_ <= par * fastShare;
    stars_ = 1 + (inPar ? 1 : 0) + (clean ? 1 : 0);

    before_ = coinsAtStart_;
    after_ = saved::TotalEarning.get(store);
    // Subtracting in 64 bits avoids overflow, and a balance that fell shows +0.
    if (Text* t = earnedText.get()) t->setText("+" + std::to_string(std::max<int64_t>(0, static_cast<int64_t>(after_) - before_)));
    if (Text* t = timeText.get()) t->setText("Time " + clock(tenths));

    if (mode_ >= 0 && mode_ <= 3) {
        const int slot = saved::resultSlot(mode_, level_);
        const int bestTime = saved::BestTime.get(store, slot), bestStars = saved::BestStars.get(store, slot);
        // A stored time of zero or less means no record yet. Time and stars are kept separately:
        // against a best of 0:50.0 with two stars, a 0:55.0 flight with three stores only the
        // stars, still counts as a new best, and leaves 0:50.0 on show.
        newBest_ = bestTime <= 0 || tenths < bestTime || stars_ > bestStars;
        const int keptTime = bestTime <= 0 ? tenths : std::min(bestTime, tenths);
        if (bestTime <= 0 || tenths < bestTime) saved::BestTime.set(store, slot, tenths);
        if (stars_ > bestStars) saved::BestStars.set(store, slot, stars_);
        if (Text* t = bestText.get()) t->setText("Best " + clock(keptTime));
    }
    if (newBest_) {
        if (GameObject* b = newBest.get()) b->setActive(true);
        if (GameObject* c = celebration.get()) c->setActive(true);
    }
    for (const Ref<Image>& s : stars)
        if (Image* i = s.get()) i->color = kUnlit;
    // Draws the opening state in this same frame, with no time elapsed.
    animate(openedAt_);
}

void WinRewards::animate(double now) {
    // Coins paid while the panel is up (its rewarded video) run into the balance as well.
    after_ = saved::TotalEarning.get(world().store());
    const double since = now - openedAt_;
    // The stars light one after another, then the coins run into the balance.
    const int lit = std::min(stars_, static_cast<int>(since / std::max(starSeconds, 0.01f)));
    if (lit != shownStars_) {
        shownStars_ = lit;
        for (size_t k = 0; k < stars.size(); ++k)
            if (Image* i = stars[k].get()) i->color = static_cast<int>(k) < lit ? kLit : kUnlit;
    }
    // Counting waits for the last earned star: at 0.5 seconds a star, two stars delay it by one
    // second.
    const double countFrom = starSeconds * stars_;
    const float t = static_cast<float>(std::clamp((since - countFrom) / std::max(countSeconds, 0.01f), 0.0, 1.0));
    // Halfway from 100 to 150 shows 125. Because after_ is read again on each call, a later
    // payment moves the target.
    const int balance = before_ + static_cast<int>(std::lround((after_ - before_) * static_cast<double>(t)));
    if (balance != shownBalance_) {
        shownBalance_ = balance;
        if (Text* b = balanceText.get()) b->setText(std::to_string(balance));
    }
    // Ten chimes over the count, the last as it lands.
    const int due = after_ > before_ ? static_cast<int>(t * 10.0f) : 0;
    // A long frame that passes several steps plays one chime, not a burst.
    if (due > ticks_) {
        ticks_ = due;
        if (AudioSource* s = tick.get()) s->PlayOneShot(s->clip, 0.6f);
    }
}

}  // namespace sky
