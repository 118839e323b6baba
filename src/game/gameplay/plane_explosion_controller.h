#pragma once
// How a flight ends: reacts to the tags of everything the plane's trigger volume touches
// (obstacles, coins, finish marks, cut-scene marks, drop zones) and owns the two result
// panels.
#include <string>
#include <vector>

#include "engine/component.h"

namespace sky {

class Slider;
class Text;

// On an obstacle: what the fail panel says when the plane flies into it ("Crashed into a
// tower"). An obstacle without one reads "Crashed!".
class CrashCause : public Component {
public:
    std::string reason;
};

class PlaneExplosionController : public Component {
public:
    static inline Ref<PlaneExplosionController> instance;

    Ref<GameObject> explosionParticles, explosionParticles1;
    Ref<GameObject> GameFailPanel;
    Ref<GameObject> GameCompletePanel;
    Ref<GameObject> Inapp_Failed, Inapp_Sucess;
    std::vector<Ref<GameObject>> WinningParticals;
    Ref<GameObject> PlayerCam;
    Ref<GameObject> Can;
    Ref<Slider> Slide;
    // The fail panel's title, set to why the flight ended when the panel opens.
    Ref<Text> FailReason;

    static constexpr const char* kDefaultReason = "Crashed!";

    // The one way a flight fails: every obstacle contact, the sea and leaving the world
    // come here. Shows the explosion, takes the controls away and opens the fail panel 2 s
    // later, titled `reason` (the latest crash's).
    void Crash(const std::string& reason);
    bool crashed() const { return crashed_; }
    const std::string& crashReason() const { return reason_; }

    void wait();
    void WinningWait();
    void LevelSuccess();

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;

private:
    void setSlideToZero();
    void silenceEngine();
    bool panelUp(const Ref<GameObject>& panel) const;
    void markImpact();

    static constexpr float kImpactSetBack = 4.0f;  // metres back along the flight

    bool crashed_ = false;
    std::string reason_ = kDefaultReason;
};

// On cut-scene objects: the operations that cut-scene end events call.
class CompleteLevel : public Component {
public:
    Ref<GameObject> collider;
    Ref<GameObject> cutScene;

    void Level_Success();
    void OnCutScene_Closed();
    void OnCutScene_Closed2();
};

// A plain finish volume that only opens a complete panel.
class LevelComplete : public Component {
public:
    Ref<GameObject> GameCompletePanel;

protected:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sky
