#pragma once
// What the complete panel gives the player for a win: one to three stars for how the level
// was flown, the time, the best result so far, and the coins the win paid counted up into
// the balance. A new best is celebrated (the "New best!" badge, particles and a fanfare)
// and kept under the game's own keys (`saved::BestTime`, `saved::BestStars`).
//
// The stars: one for the win; one for a time within the level's par (its route's length at
// `parSpeed`, plus `parAllowance` for the start and the finish); one for leaving nothing
// behind (every balloon, coin and target of the level taken) or, on a level with none, for
// a time within `fastShare` of the par. The time runs in game time from the level's start
// to the panel, so a pause or the steering choice does not count.
#include <string>
#include <vector>

#include "engine/component.h"

namespace sky {

class AudioSource;
class Image;
class Text;

class WinRewards : public Component {
public:
    Ref<GameObject> panel;  // the complete panel, watched for its opening
    std::vector<Ref<Image>> stars;
    Ref<Text> timeText, bestText, earnedText, balanceText;
    Ref<GameObject> newBest;      // the badge
    Ref<GameObject> celebration;  // particles and fanfare, shown on a new best
    Ref<AudioSource> tick;        // a coin's chime as the balance counts up
    float parSpeed = 60.0f;       // metres a second
    float parAllowance = 12.0f;   // seconds
    float fastShare = 0.85f;
    float countSeconds = 1.5f;    // the balance's count-up
    float starSeconds = 0.35f;    // between one star lighting and the next

    // Worked out when the panel opens (tests read them).
    int starsEarned() const { return stars_; }
    float flightSeconds() const { return flightSeconds_; }
    float parSeconds() const;
    bool isNewBest() const { return newBest_; }
    // "1:05.3"
    static std::string clock(int tenths);

protected:
    void onStart() override;
    // Late: the panel opens from a scheduled call, which runs after the per-frame steps.
    void onLateUpdate() override;

private:
    void measureRoute();
    void reward();
    void animate(double now);

    double startedAt_ = 0.0;
    int coinsAtStart_ = 0;
    int mode_ = -1, level_ = 0;
    bool measured_ = false, rewarded_ = false;
    float routeLength_ = 0.0f;
    int stars_ = 0;
    float flightSeconds_ = 0.0f;
    bool newBest_ = false;
    double openedAt_ = 0.0;
    int before_ = 0, after_ = 0, shownBalance_ = -1, shownStars_ = -1, ticks_ = 0;
};

}  // namespace sky
