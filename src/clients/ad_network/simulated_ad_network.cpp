/*
 * Imitates an ad service inside the game, so that ads can be loaded, shown and closed without a
 * real network. Calls on the client and on its ad objects are noted under one mutex, and their
 * outcomes are scheduled on a queue with a due time on the world's unscaled clock. Queued work
 * changes the state and records the delivery under the mutex, then raises the game's handlers
 * after releasing it. Full-screen ads of the three formats share a single display slot.
 * deliverUntil, run on the main thread, drives the queue and then brings the overlays and the
 * focus in line with the state.
 */
#include "clients/ad_network/simulated_ad_network.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "clients/history.h"
#include "clients/ad_overlays.h"
#include "engine/world.h"

namespace sky {

namespace {

constexpr double kHour = 3600.0;

// Relies on the enumerators counting up from zero, because the result picks the format's list in
// script_.
size_t index(AdNetworkFormat f) { return static_cast<size_t>(f); }

// Where a banner of each position sits: the same fractions of the view and of the screen.
Vec2 placement(AdPosition p) {
    // x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top, so
    // TopRight is {1, 1}.
    switch (p) {
        case AdPosition::Top: return {0.5f, 1.0f};
        case AdPosition::Bottom: return {0.5f, 0.0f};
        case AdPosition::TopLeft: return {0.0f, 1.0f};
        case AdPosition::TopRight: return {1.0f, 1.0f};
        case AdPosition::BottomLeft: return {0.0f, 0.0f};
        case AdPosition::BottomRight: return {1.0f, 0.0f};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    // Reached only by a value outside the enum, which is placed like Bottom.
    return {0.5f, 0.0f};
}

}  // namespace

const char* adPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::TopLeft: return "top left";
        case AdPosition::TopRight: return "top right";
        case AdPosition::BottomLeft: return "bottom left";
        case AdPosition::BottomRight: return "bottom right";
        case AdPosition::Center: return "centre";
    }
    return "";
}

// Consulted by draw only as its last step: a test unit escapes the fill rate, but still fails
// before the start, when offline, or when a scripted answer says so.
bool AdNetworkClient::isTestUnit(const std::string& id) {
    return id == kTestBannerUnit || id == kTestInterstitialUnit || id == kTestRewardedUnit || id == kTestAppOpenUnit;
}

// Accepts the prefix, one or more digits, a slash and exactly ten digits. For
// "ca-app-pub-123/4567890123" the slash is at 14, the part from 11 is "123" and the rest has ten
// digits, so it passes. A second slash would fall into the unit part and fail the digit test.
bool AdNetworkClient::isWellFormedUnit(const std::string& id) {
    const std::string prefix = "ca-app-pub-";
    const size_t slash = id.find('/');
    // The prefix holds no slash, so once it has matched the slash is at or after its end and the
    // subtraction below cannot wrap around.
    if (id.rfind(prefix, 0) != 0 || slash == std::string::npos || slash == prefix.size()) return false;
    auto digits = [](const std::string& s) {
        // all_of is true for an empty string, hence the separate test. The unsigned char parameter
        // matters because isdigit is undefined for negative values.
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    const std::string unit = id.substr(slash + 1);
    return digits(id.substr(prefix.size(), slash - prefix.size())) && unit.size() == 10 && digits(unit);
}

// Fill and Nothing both give no error. Code that must tell them apart has to look at the answer
// itself, as LoadAppOpenAd does.
std::optional<AdError> SimulatedAdNetwork::Answer::error() const {
    switch (answer) {
        case LoadAnswer::Fill:
        case LoadAnswer::Nothing: return std::nullopt;
        case LoadAnswer::NoFill: return AdError{AdNetworkErrorCode::kNoFill, "No fill."};
        case LoadAnswer::NetworkError: return AdError{AdNetworkErrorCode::kNetworkError, "Network error."};
        case LoadAnswer::InvalidRequest: return AdError{AdNetworkErrorCode::kInvalidRequest, "Invalid ad unit ID."};
        case LoadAnswer::InternalError:
            return AdError{AdNetworkErrorCode::kInternalError, "Internal error: the ad network has not started."};
    }
    return std::nullopt;
}

// ---- the ads -----------------------------------------------------------------------------
// Each holds its state under the client's lock; once the client is gone its calls do nothing.

struct SimulatedAdNetwork::Banner final : BannerView, std::enable_shared_from_this<Banner> {
    Banner(SimulatedAdNetwork* o, std::string unit, AdSize s, AdPosition p, int overlay)
        : owner(o), alive(o->alive_), adUnitId(std::move(unit)), size(s), position(p), overlayId(overlay) {}

    // Derived from the size, so a medium rectangle takes its answers from the mrec script and is
    // recorded as mrec.
    AdNetworkFormat format() const {
        return size.isMediumRectangle() ? AdNetworkFormat::MRec : AdNetworkFormat::Banner;
    }
    bool gone() const { return !*alive || destroyed; }

    void LoadAd(const AdRequest&) override {
        // The flag is tested before owner is touched, because owner is a plain pointer that
        // dangles once the client is destroyed.
        if (!*alive) return;
        // Thrown before the lock and the note, so an injected failure changes no state and does
        // not appear in the call history.
        owner->maybeThrow("banner.load");
        const double now = owner->now();
        {
            std::lock_guard lock(owner->mutex_);
            owner->note("banner.load " + adUnitId);
            if (destroyed) return;
            // Numbers the loads so that only the newest one counts. After two quick loads the
            // first answer carries 1 while the view is at 2, and it is dropped without a record or
            // an event.
            const uint64_t gen = ++generation;
            const Answer a = owner->draw(format(), adUnitId);
            // The captured pointer keeps the view alive until its answer is due, even if it has
            // been destroyed or let go meanwhile.
            owner->queue_.schedule(now + a.latency, true, owner->lane(), [self = shared_from_this(), a, gen](double due) {
                SimulatedAdNetwork* o = self->owner;
                const std::optional<AdError> error = a.error();
                {
                    std::lock_guard lock(o->mutex_);
                    if (self->destroyed || self->generation != gen) return;
                    // The flag is not cleared when a load starts, so during a reload the previous
                    // ad stays up. A failed reload clears it here and the overlay goes.
                    self->loaded = !error;
                    o->record(due, std::string(adNetworkFormatName(self->format())) +
                                       (error ? " load failed " + std::to_string(error->code) : " loaded"),
                              self->adUnitId);
                }
                // Raised after the inner scope has released the mutex, because a handler may well
                // call LoadAd or Show, which take it again.
                if (error) self->OnAdFailedToLoad.raise(*error);
                else self->OnAdLoaded.raise();
            });
        }
        // Takes the mutex itself, so it is called after the scope above has ended.
        owner->refreshOverlays();
    }
    void Show() override { setVisible(true, "banner.show"); }
    void Hide() override { setVisible(false, "banner.hide"); }
    void SetPosition(AdPosition p) override {
        if (!*alive) return;
        {
            std::lock_guard lock(owner->mutex_);
            owner->note(std::string("banner.position ") + adUnitId + " " + adPositionName(p));
            position = p;
        }
        owner->refreshOverlays();
    }
    // Marks the view and drops the client's reference. The mark is what silences an answer still
    // in the queue, since that answer holds its own reference to the view.
    void Destroy() override {
        if (!*alive) return;
        owner->maybeThrow("banner.destroy");
        {
            std::lock_guard lock(owner->mutex_);
            owner->note("banner.destroy " + adUnitId);
            destroyed = true;
            std::erase_if(owner->banners_, [this](const std::shared_ptr<Banner>& b) { return b.get() == this; });
        }
        owner->refreshOverlays();
    }
    // Shared by Show and Hide. Visibility is independent of loading: a hidden view can still load,
    // and appears once it is both visible and loaded.
    void setVisible(bool v, const char* call) {
        if (!*alive) return;
        owner->maybeThrow(call);
        {
            std::lock_guard lock(owner->mutex_);
            owner->note(std::string(call) + " " + adUnitId);
            if (destroyed) return;
            visible = v;
        }
        owner->refreshOverlays();
    }

    // Valid only while *alive is true.
    SimulatedAdNetwork* owner;
    // Shared with the client, so it can still be read after the client's destructor has set it to
    // false.
    std::shared_ptr<std::atomic<bool>> alive;
    const std::string adUnitId;
    const AdSize size;
    AdPosition position;
    const int overlayId;
    bool visible = true;  // a new view shows as soon as it has loaded, until hidden
    bool loaded = false;
    bool destroyed = false;
    uint64_t generation = 0;
};

// Interstitial and rewarded ads: loaded per object, shown once. One shape for both; each
// format keeps its own calls ("interstitial.load", "rewarded.show", ...), recorded events
// and the events of its interface, and says what a refused show and a close raise.
template <class Ad, class Self>
struct SimulatedAdNetwork::SingleUseAd : Ad, std::enable_shared_from_this<Self> {
    // The name becomes the prefix of both call names, so "rewarded" gives "rewarded.load" and
    // "rewarded.show", the spellings that throwOn and the history use.
    SingleUseAd(SimulatedAdNetwork* o, std::string unit, AdNetworkFormat f, const char* name)
        : owner(o), alive(o->alive_), format(f), loadCall(std::string(name) + ".load"),
          showCall(std::string(name) + ".show") {
        state.adUnitId = std::move(unit);
    }
    void LoadAd(const AdRequest&) override {
        if (!*alive) return;
        auto self = this->shared_from_this();
        // self is passed twice: once to keep the object, and so the state that is handed over by
        // reference, alive until the answer, and once inside the callback that raises the events.
        owner->loadSingleUse(format, loadCall.c_str(), state, self, [self](const std::optional<AdError>& error) {
            if (error) self->OnAdFailedToLoad.raise(*error);
            else self->OnAdLoaded.raise();
        });
    }
    // False again as soon as a reload starts or a show is accepted, not only before the first
    // answer.
    bool IsLoaded() const override {
        if (!*alive) return false;
        std::lock_guard lock(owner->mutex_);
        return state.loaded;
    }
    void Show() override {
        if (!*alive) return;
        owner->maybeThrow(showCall);
        std::lock_guard lock(owner->mutex_);
        owner->note(showCall + " " + state.adUnitId);
        auto self = this->shared_from_this();
        std::optional<AdError> refusal;
        // Tested before loaded because an accepted show clears loaded too. In the other order a
        // second show would be reported as not ready instead of already used.
        if (state.used) {
            refusal = AdError{AdNetworkErrorCode::kAdAlreadyUsed, "The ad has already been shown."};
        } else if (!state.loaded) {
            refusal = AdError{AdNetworkErrorCode::kAdNotReady, "The ad is not ready."};
        } else if (!owner->showFullScreen(format, state.adUnitId, [self] { self->OnAdOpening.raise(); },
                                          [self](bool watched) { self->closed(watched); })) {
            // used and loaded stay as they are, so the same ad can be shown once the other one has
            // closed.
            refusal = AdError{AdNetworkErrorCode::kAnotherAdShowing, "Another full-screen ad is showing."};
        } else {
            state.used = true;
            state.loaded = false;
            return;
        }
        // Resolved at compile time to the format's own version. It runs with the mutex held, so it
        // must neither lock it nor raise an event directly; Rewarded schedules its event instead.
        self->refused(*refusal);  // under the lock
    }
    SimulatedAdNetwork* owner;
    std::shared_ptr<std::atomic<bool>> alive;
    const AdNetworkFormat format;
    const std::string loadCall, showCall;
    SingleUseState state;
};

struct SimulatedAdNetwork::Interstitial final : SingleUseAd<InterstitialAd, Interstitial> {
    Interstitial(SimulatedAdNetwork* o, std::string unit)
        : SingleUseAd(o, std::move(unit), AdNetworkFormat::Interstitial, "interstitial") {}
    void refused(const AdError&) {}  // nothing to show: the format reports nothing
    void closed(bool) { OnAdClosed.raise(); }
};

struct SimulatedAdNetwork::Rewarded final : SingleUseAd<RewardedAd, Rewarded> {
    Rewarded(SimulatedAdNetwork* o, std::string unit)
        : SingleUseAd(o, std::move(unit), AdNetworkFormat::Rewarded, "rewarded") {}
    void refused(const AdError& e) {
        owner->queue_.schedule(owner->now(), true, owner->lane(), [self = shared_from_this(), e](double due) {
            {
                std::lock_guard lock(self->owner->mutex_);
                self->owner->record(due, "rewarded show failed " + std::to_string(e.code), self->state.adUnitId);
            }
            self->OnAdFailedToShow.raise(e);
        });
    }
    // The reward comes before the close event, and only for a full viewing. With a length of 15
    // seconds, closing after 10 raises OnAdClosed alone.
    void closed(bool watched) {
        if (watched) OnUserEarnedReward.raise(Reward{"coins", 10.0});
        OnAdClosed.raise();
    }
};

struct SimulatedAdNetwork::AppOpen final : AppOpenAd, std::enable_shared_from_this<AppOpen> {
    AppOpen(SimulatedAdNetwork* o, std::string unit, double at, AdValue v)
        : owner(o), alive(o->alive_), adUnitId(std::move(unit)), loadedAt(at), value(std::move(v)) {}
    std::string GetResponseInfo() const override { return "Simulated AdMob, unit " + adUnitId; }
    void Show() override {
        if (!*alive) return;
        owner->maybeThrow("appOpen.show");
        std::lock_guard lock(owner->mutex_);
        owner->note("appOpen.show " + adUnitId);
        auto self = shared_from_this();
        std::optional<AdError> refusal;
        if (used || destroyed) {
            refusal = AdError{AdNetworkErrorCode::kAdAlreadyUsed, "The ad has already been shown or destroyed."};
        } else if (owner->now() - loadedAt >= owner->settings_.appOpenExpiryHours * kHour) {
            refusal = AdError{AdNetworkErrorCode::kAdExpired, "The app open ad has expired."};
        } else if (!owner->showFullScreen(AdNetworkFormat::AppOpen, adUnitId,
                                          [self] {
                                              self->OnAdFullScreenContentOpened.raise();
                                              self->OnAdImpressionRecorded.raise();
                                              self->OnAdPaid.raise(self->value);
                                          },
                                          [self](bool) { self->OnAdFullScreenContentClosed.raise(); })) {
            refusal = AdError{AdNetworkErrorCode::kAnotherAdShowing, "Another full-screen ad is showing."};
        } else {
            used = true;
            return;
        }
        // A refusal reaches the game as a queued event, so the failure handler runs without the
        // mutex that Show holds here.
        owner->queue_.schedule(owner->now(), true, owner->lane(), [self, e = *refusal](double due) {
            {
                std::lock_guard lock(self->owner->mutex_);
                self->owner->record(due, "app_open show failed " + std::to_string(e.code), self->adUnitId);
            }
            self->OnAdFullScreenContentFailed.raise(e);
        });
    }
    // Only makes later shows fail. An ad already on screen stays there and closes in the usual
    // way.
    void Destroy() override {
        if (!*alive) return;
        owner->maybeThrow("appOpen.destroy");
        std::lock_guard lock(owner->mutex_);
        owner->note("appOpen.destroy " + adUnitId);
        destroyed = true;
    }
    SimulatedAdNetwork* owner;
    std::shared_ptr<std::atomic<bool>> alive;
    const std::string adUnitId;
    const double loadedAt;
    const AdValue value;
    bool used = false;
    bool destroyed = false;
};

// ---- the client --------------------------------------------------------------------------

SimulatedAdNetwork::SimulatedAdNetwork(World& world, AdNetworkSettings settings)
    : world_(world),
      settings_(std::move(settings)),
      mainThread_(std::this_thread::get_id()),
      random_(world.settings().seed ^ 0x61646d6f62ULL),
      script_(settings_.loadScript),
      throws_(settings_.throwOn),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      queue_(settings_.waitForDelivery) {}

// The queue is stopped first because its work captures this. Clearing the flag then turns the
// calls of ads the game still holds into no-ops, and finally the overlays still up are hidden.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    queue_.stop();
    *alive_ = false;
    for (int id : overlaysUp_) world_.app().overlays().hide(id);
}

double SimulatedAdNetwork::now() const { return world_.time().unscaledTime; }

void SimulatedAdNetwork::maybeThrow(const std::string& call) {
    if (throws_.count(call)) throw AdNetworkException("simulated ad network failure in " + call);
}

// The caller holds the mutex, here and in record.
void SimulatedAdNetwork::note(std::string call) { appendToHistory(calls_, std::move(call)); }

void SimulatedAdNetwork::record(double due, std::string event, const std::string& adUnitId) {
    // The last field tells whether the event ran off the main thread. It is taken from the current
    // thread, so record must be called from inside the delivery itself.
    appendToHistory(deliveries_, Delivery{due, std::move(event), adUnitId, std::this_thread::get_id() != mainThread_});
}

// Shifting a 64-bit draw right by 11 leaves 53 bits, which a double holds exactly. The result lies
// in [0, 1) and never reaches 1, so a fill rate of 1 fills every time and a rate of 0 never does.
double SimulatedAdNetwork::unit01() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

// The first check that applies decides: not started, malformed unit, offline, script, then luck. A
// scripted answer is used up only when its turn comes, so a load made while offline leaves the
// script intact. The caller holds the mutex.
SimulatedAdNetwork::Answer SimulatedAdNetwork::draw(AdNetworkFormat format, const std::string& adUnitId) {
    // The same draws for every load, whatever its outcome, so a scripted answer for one
    // format leaves the others' luck alone.
    const double jitter = unit01(), fill = unit01();
    Answer a;
    // With the default settings and a jitter draw of 0.4 the answer takes 1.0 + 0.4 * 0.5 = 1.2
    // seconds.
    a.latency = settings_.loadLatency + jitter * settings_.loadLatencyJitter;
    std::vector<LoadAnswer>& script = script_[index(format)];
    if (!started_) {
        a.answer = LoadAnswer::InternalError;
        // Failures that need no request are answered without delay; being offline keeps the usual
        // latency.
        a.latency = 0.0;
    } else if (!isWellFormedUnit(adUnitId)) {
        a.answer = LoadAnswer::InvalidRequest;
        a.latency = 0.0;
    } else if (world_.app().internetReachability == NetworkReachability::NotReachable) {
        a.answer = LoadAnswer::NetworkError;
    } else if (!script.empty()) {
        a.answer = script.front();
        script.erase(script.begin());
    } else {
        // At a fill rate of 0.9 a draw of 0.89 fills and 0.93 does not, unless the unit is a test
        // unit.
        a.answer = isTestUnit(adUnitId) || fill < settings_.fillRate ? LoadAnswer::Fill : LoadAnswer::NoFill;
    }
    return a;
}

void SimulatedAdNetwork::runOnMainThread(std::function<void()> work) { world_.dispatcher().post(std::move(work)); }

void SimulatedAdNetwork::setFocusLater(bool focused) {
    // Applied with the overlays on the main thread (refreshOverlays), so the focus moves in
    // the frame the ad comes up or goes, before the game's own work of that frame, and
    // reaches the game even while a full-screen ad holds its frames.
    focusWanted_.store(focused ? 1 : 0);
}

// ---- start -------------------------------------------------------------------------------

void SimulatedAdNetwork::Initialize(std::function<void(const InitializationStatus&)> done) {
    maybeThrow("initialize");
    std::lock_guard lock(mutex_);
    note("initialize");
    // Once started, a repeated call completes at the current time. Calls made before that each
    // wait the full start latency from their own moment, and each gets its callback.
    const double due = started_ ? now() : now() + settings_.startLatency;
    starting_ = true;
    queue_.schedule(due, true, lane(), [this, done = std::move(done)](double at) {
        {
            std::lock_guard lock(mutex_);
            // Several initializations may be pending at once; only the first to complete records
            // the start.
            if (!started_) record(at, "started", "");
            started_ = true;
        }
        if (done) done(InitializationStatus{true});
    });
}

bool SimulatedAdNetwork::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

// ---- banner views ------------------------------------------------------------------------

std::shared_ptr<BannerView> SimulatedAdNetwork::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                                 AdPosition position) {
    maybeThrow("banner.create");
    std::lock_guard lock(mutex_);
    note("banner.create " + adUnitId);
    auto view = std::make_shared<Banner>(this, adUnitId, size, position, kAdMobOverlayIds + nextOverlay_++);
    // The client holds the view too, so it stays on screen after the game drops its pointer, until
    // Destroy is called.
    banners_.push_back(view);
    return view;
}

std::vector<SimulatedAdNetwork::ViewState> SimulatedAdNetwork::views() const {
    std::lock_guard lock(mutex_);
    std::vector<ViewState> out;
    for (const auto& b : banners_)
        out.push_back({b->adUnitId, b->format(), b->position, b->visible, b->loaded, b->overlayId});
    return out;
}

void SimulatedAdNetwork::clickBanner(const std::string& adUnitId) {
    std::shared_ptr<Banner> view;
    {
        std::lock_guard lock(mutex_);
        // The loop does not stop at a match, so with several views of one unit the click goes to
        // the last created of those on screen.
        for (const auto& b : banners_)
            if (b->adUnitId == adUnitId && b->visible && b->loaded) view = b;
        if (!view) return;
        queue_.schedule(now(), true, lane(), [this, view](double due) {
            {
                std::lock_guard lock(mutex_);
                record(due, std::string(adNetworkFormatName(view->format())) + " opened", view->adUnitId);
            }
            // Opening and closing follow each other at once, as if the user came straight back;
            // only the opening is recorded.
            view->OnAdOpening.raise();
            view->OnAdClosed.raise();
        });
    }
}

// ---- interstitial, rewarded and app-open ads ---------------------------------------------

void SimulatedAdNetwork::loadSingleUse(AdNetworkFormat format, const char* call, SingleUseState& state,
                                       std::shared_ptr<void> keep,
                                       std::function<void(const std::optional<AdError>&)> answer) {
    maybeThrow(call);
    std::lock_guard lock(mutex_);
    note(std::string(call) + " " + state.adUnitId);
    // The call is noted all the same, but no answer follows.
    if (state.used) return;  // single use: a shown ad loads no more
    const uint64_t gen = ++state.generation;
    // Unlike a banner, a reload gives up the ad that was ready. An ad with an answer pending
    // therefore cannot be shown, and the answer need not check whether it has been used.
    state.loaded = false;
    const Answer a = draw(format, state.adUnitId);
    // state is captured by reference and lives inside the ad, so keep must stay in the capture or
    // the reference could dangle by the time the answer is due.
    queue_.schedule(now() + a.latency, true, lane(),
                    [this, format, &state, keep = std::move(keep), answer = std::move(answer), a, gen](double due) {
                        const std::optional<AdError> error = a.error();
                        {
                            std::lock_guard lock(mutex_);
                            // A newer load has begun, and its own answer will follow.
                            if (state.generation != gen) return;
                            state.loaded = !error;
                            record(due, std::string(adNetworkFormatName(format)) +
                                            (error ? " load failed " + std::to_string(error->code) : " loaded"),
                                   state.adUnitId);
                        }
                        answer(error);
                    });
}

void SimulatedAdNetwork::LoadAppOpenAd(const std::string& adUnitId, ScreenOrientation, const AdRequest&,
                                       AppOpenLoadCallback callback) {
    maybeThrow("appOpen.load");
    std::lock_guard lock(mutex_);
    note("appOpen.load " + adUnitId);
    const Answer a = draw(AdNetworkFormat::AppOpen, adUnitId);
    // Drawn for every load whatever its outcome, so each app-open load takes the same number of
    // random draws. A draw of 0.25 gives 500 + 5000 = 5500; the range is 500 to 20499.
    const AdValue value{static_cast<int64_t>(500 + unit01() * 20000), "USD"};
    queue_.schedule(now() + a.latency, true, lane(), [this, adUnitId, a, value, callback = std::move(callback)](double due) {
        std::shared_ptr<AppOpen> ad;
        const std::optional<AdError> error = a.error();
        {
            std::lock_guard lock(mutex_);
            // The expiry clock starts at the due time, not at the moment of delivery.
            if (a.answer == LoadAnswer::Fill) ad = std::make_shared<AppOpen>(this, adUnitId, due, value);
            record(due, error ? "app_open load failed " + std::to_string(error->code)
                              : ad ? "app_open loaded" : "app_open answered nothing",
                   adUnitId);
        }
        // On the Nothing answer the callback receives neither an ad nor an error.
        if (callback) callback(ad, error);
    });
}

std::shared_ptr<InterstitialAd> SimulatedAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    maybeThrow("interstitial.create");
    std::lock_guard lock(mutex_);
    note("interstitial.create " + adUnitId);
    // The client keeps no reference. Queued work holds one while a load or a show is under way, so
    // the game may let go of the ad in between.
    return std::make_shared<Interstitial>(this, adUnitId);
}

std::shared_ptr<RewardedAd> SimulatedAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    maybeThrow("rewarded.create");
    std::lock_guard lock(mutex_);
    note("rewarded.create " + adUnitId);
    return std::make_shared<Rewarded>(this, adUnitId);
}

// ---- full-screen display -----------------------------------------------------------------

bool SimulatedAdNetwork::showFullScreen(AdNetworkFormat format, const std::string& adUnitId,
                                        std::function<void()> opened, std::function<void(bool)> closed) {
    // Both callers hold the mutex, which makes the test and the claim of the slot one step. The
    // slot is taken from here on, before anything is on screen.
    if (showing_.up) return false;
    showing_ = Showing{true, false, false, ++showSeq_, format, adUnitId, 0.0, settings_.adLength(format),
                       std::move(opened), std::move(closed)};
    // Goes through the queue so that the opening handler does not run inside the caller's Show.
    // The id lets later work recognise that the slot has passed to another ad.
    queue_.schedule(now(), true, lane(), [this, id = showing_.id](double due) { display(id, due); });
    return true;
}

void SimulatedAdNetwork::display(uint64_t showId, double due) {
    std::function<void()> opened;
    {
        std::lock_guard lock(mutex_);
        if (showing_.id != showId || !showing_.up) return;
        showing_.displayed = true;
        showing_.displayedAt = due;
        // Copied under the lock and called after it, so the handler can use the client.
        opened = showing_.opened;
        record(due, std::string(adNetworkFormatName(showing_.format)) + " opened", showing_.adUnitId);
        if (settings_.autoClose)
            queue_.schedule(due + showing_.length, false, lane(), [this, showId](double at) { close(showId, at); });
    }
    // The focus loss is requested before the opening handler runs.
    setFocusLater(false);
    if (opened) opened();
}

void SimulatedAdNetwork::close(uint64_t showId, double due) {
    {
        std::lock_guard lock(mutex_);
        // Ignores a late auto-close after an early close by the user, whose id no longer matches
        // or whose slot is empty, and a second close while the first is under way.
        if (showing_.id != showId || !showing_.up || !showing_.displayed || showing_.closing) return;
        // Takes the overlay off at the next refresh while the slot stays occupied, so another show
        // is still refused until the close event is delivered.
        showing_.closing = true;
        // The small tolerance absorbs rounding. An ad of 15 seconds displayed at 20 counts as
        // watched from 34.999999 on; closing it at 34 is early.
        const bool watched = due >= showing_.displayedAt + showing_.length - 1e-6;
        // After the focus change, so that the game is back in front before it hears.
        queue_.schedule(due, true, lane(), [this, showId, watched](double at) {
            std::function<void(bool)> closed;
            {
                std::lock_guard lock(mutex_);
                if (showing_.id != showId) return;
                closed = std::move(showing_.closed);
                record(at, std::string(adNetworkFormatName(showing_.format)) + (watched ? " watched" : " closed early"),
                       showing_.adUnitId);
                // The slot is emptied before the handler is called, so the handler can show the
                // next ad straight away.
                showing_ = Showing{};
            }
            if (closed) closed(watched);
        });
    }
    setFocusLater(true);
}

void SimulatedAdNetwork::closeAd() {
    std::lock_guard lock(mutex_);
    if (!showing_.up || !showing_.displayed || showing_.closing) return;
    // close repeats these checks when it runs, so two quick taps or a tap that meets the
    // auto-close still end the ad once.
    queue_.schedule(now(), true, lane(), [this, id = showing_.id](double due) { close(id, due); });
}

// True from an accepted Show until the close event is delivered, which covers the moments before
// the ad appears and after its overlay has gone.
bool SimulatedAdNetwork::fullScreenAdShowing() const {
    std::lock_guard lock(mutex_);
    return showing_.up;
}

// ---- delivery and overlays ---------------------------------------------------------------

void SimulatedAdNetwork::deliverDue() { deliverUntil(now()); }

void SimulatedAdNetwork::deliverUntil(double unscaledTime) {
    assert(std::this_thread::get_id() == mainThread_);
    queue_.deliverUntil(unscaledTime);
    // Comes after the deliveries so that what they changed is on screen in the same frame. It also
    // catches up on calls made from other threads, whose own refresh does nothing.
    refreshOverlays();
}

void SimulatedAdNetwork::waitUntilDelivered() { queue_.waitUntilDelivered(); }

void SimulatedAdNetwork::refreshOverlays() {
    // Overlays and focus are touched only on the main thread; elsewhere the changed state simply
    // waits for the next deliverUntil.
    if (std::this_thread::get_id() != mainThread_) return;
    std::vector<ScreenOverlay> up;
    {
        std::lock_guard lock(mutex_);
        for (const auto& b : banners_) {
            if (!b->visible || !b->loaded) continue;
            const Vec2 at = placement(b->position);
            up.push_back(adViewOverlay(b->overlayId, adNetworkFormatName(b->format()), "AdMob", b->size.width,
                                       b->size.height, at.x, at.y));
        }
        if (showing_.up && showing_.displayed && !showing_.closing) {
            // For an ad displayed at 20 with a length of 5 this is 2 at 23, and it stays at 0 past
            // 25 when the ad does not close by itself.
            const float left = static_cast<float>(std::max(0.0, showing_.displayedAt + showing_.length - now()));
            // Uses the base overlay id, while banners get the base plus a running number.
            up.push_back(fullScreenAdOverlay(kAdMobOverlayIds, adNetworkFormatName(showing_.format), "AdMob", left,
                                             [this] { closeAd(); }));
        }
    }
    // The list was gathered under the mutex and is applied after its release. overlaysUp_ carries
    // over from one refresh to the next, and the destructor hides what it lists.
    syncAdOverlays(world_.app().overlays(), std::move(up), overlaysUp_);
    // Swapping in -1, meaning no request, applies each request once. If the focus was lost and
    // regained since the last refresh, only the latest wish takes effect.
    if (const int focus = focusWanted_.exchange(-1); focus >= 0) world_.app().setFocus(focus == 1);
}

// ---- scripting and observation -----------------------------------------------------------

void SimulatedAdNetwork::scriptLoads(AdNetworkFormat format, const std::vector<LoadAnswer>& answers) {
    assert(std::this_thread::get_id() == mainThread_);
    // Added behind the answers still left from the profile, so those are given first.
    for (LoadAnswer a : answers) script_[index(format)].push_back(a);
}

// The name must match the string passed to maybeThrow exactly, such as "banner.load"; another
// spelling is stored without effect.
void SimulatedAdNetwork::setThrows(const std::string& call, bool throws) {
    if (throws) throws_.insert(call);
    else throws_.erase(call);
}

std::vector<std::string> SimulatedAdNetwork::calls() const {
    // The history is copied under the lock, so the caller can read it while other threads go on
    // adding calls.
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<SimulatedAdNetwork::Delivery> SimulatedAdNetwork::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

}  // namespace sky
