#pragma once
// How a flight ends: reacts to the tags of everything the plane's trigger volume touches
// (obstacles, coins, finish marks, cut-scene marks, drop zones) and owns the two result
// panels.
#include <vector>

#include "engine/component.h"

namespace sky {

class Slider;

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

    void wait();
    void WinningWait();
    void LevelSuccess();

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;

private:
    void setSlideToZero();
    void silenceEngine();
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
