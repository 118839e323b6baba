#pragma once
// The flight's progress in view and the answer to every event of a level. It shows the
// level's goal as counters ("Gates 3 / 8", "Balloons 2 / 5", "Coins 4 / 10", "Targets 1 / 3")
// and a pointer to the next objective with its distance (over the mark when it is in view,
// at the screen's edge when it is not), hidden in cut-scenes, after the flight and under open
// panels. It answers each event the moment it happens: a passed gate flashes, a popped balloon
// bursts, a picked coin sparkles, a counter ticks, and a wrong-way or water zone is told as it
// begins and ends. It only reads what the level's triggers do; the rules stay with them.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class Text;
class Image;
class UiRect;
class MeshRenderer;
class CheckPointController;

class MissionProgress : public Component {
public:
    // What a player needs in flight: the counters, the pointer and the zone notice live under it.
    Ref<GameObject> group;
    std::vector<Ref<Text>> counters;  // one label a goal kind, in order; unused ones are hidden
    Ref<UiRect> pointer;              // moved, in canvas units, over the mark or to the edge
    Ref<Image> arrow;                 // turned towards the objective
    Ref<Text> distance;
    Ref<Text> notice;                 // a zone's start and end, for a few seconds
    Ref<Image> flash;                 // the screen's glow as a gate is passed
    // Open panels under which none of it makes sense (pause, steering choice, results, loading).
    std::vector<Ref<GameObject>> blockers;
    // Boxes the pointer keeps below while they show (the objective's text at the start).
    std::vector<Ref<GameObject>> keepClear;
    // The flight's signs it reacts to: the wrong-way warning and the water button.
    Ref<GameObject> wrongWaySign, waterButton;
    // Effects shown where a balloon bursts and a coin is picked, taken in turn.
    std::vector<Ref<GameObject>> bursts, sparkles;
    float noticeSeconds = 3.0f;

    enum class Kind { Gate, Balloon, Coin, Target, Mark };
    struct Objective {
        Kind kind = Kind::Gate;
        Ref<GameObject> object;
        Ref<CheckPointController> gate;
        Ref<GameObject> explosion;  // a target's, shown when it is hit
        Ref<MeshRenderer> look;
        Vec3 at{0.0f};
        Vec4 tint{1.0f};
        float along = 0.0f;  // where on the route it lies: leg index plus the fraction flown
        bool seen = false;   // live at some time (a mark shown later counts from then)
        bool done = false;
        double doneAt = -1.0;
    };
    const std::vector<Objective>& objectives() const { return objectives_; }
    // The objective the pointer shows, or -1.
    int next() const { return next_; }
    // Shown count and total of a kind.
    int count(Kind kind) const;
    int total(Kind kind) const;

protected:
    void onUpdate() override;

private:
    bool collect();
    void follow(double now);
    void showCounters(double now);
    void showPointer(GameObject& plane);
    void showZones(double now);
    void showFlash(double now);
    void play(std::vector<Ref<GameObject>>& pool, size_t& turn, Vec3 at);
    bool hidden(GameObject* plane) const;

    bool collected_ = false;
    std::vector<Objective> objectives_;
    std::vector<Kind> shownKinds_;
    int shownCount_[4] = {-1, -1, -1, -1};
    double tickAt_[4] = {-1.0, -1.0, -1.0, -1.0};
    float counterSize_ = 0.0f;
    int next_ = -1;
    int shownMetres_ = -1;
    size_t burstTurn_ = 0, sparkleTurn_ = 0;
    bool wrongWayShown_ = false, waterShown_ = false;
    double noticeUntil_ = -1.0;
    double flashAt_ = -1.0;
    float flashAlpha_ = 0.0f;
    Vec4 wrongWayColor_{1.0f};
};

}  // namespace sky
