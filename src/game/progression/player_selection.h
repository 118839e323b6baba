#pragma once
// The plane selection screen: one plane of the list on show with what it costs, stepping
// forward and back (stopping at both ends), the shown plane's lock state, buying from
// "EarnCoins", a rewarded unlock, a 100-coin gift, and the way back to the menu. The plane
// confirmed with Play is saved in "Player"; `PlaneLivery` dresses the menu's plane and the
// planes of the levels in it.
#include <string>
#include <vector>

#include "engine/component.h"

namespace sky {

class Text;

class ZebPlayerSelection : public Component {
public:
    // Planes 0 to 5 have unlock flags "Player1" to "Player6"; from 6 on they are always locked.
    static constexpr int kFlaggedPlanes = 6;

    static inline int activeObjectIdx = 0;
    static inline Ref<ZebPlayerSelection> _instance;
    // The screen: `_instance`, or the first one among the loaded scenes.
    static ZebPlayerSelection* Instance();

    std::vector<Ref<GameObject>> PlayerList;
    std::vector<int> PlayersPrice;
    Ref<Text> totalEarningTxt;
    Ref<Text> PlayerPrice;
    Ref<GameObject> playButton, Lock, BuyButton, RewardButton;
    Ref<GameObject> insuficientCash;
    // Scene setting: the mark shown on the plane on show when it is the player's plane (the
    // one "Fly this plane" saved), so the choice is seen at once.
    Ref<GameObject> chosenMark;
    bool isLocked = false;
    int vehicleindex = 0;
    // Scene setting: the scene that the name "MainMenu" stands for.
    std::string MainMenu = "MainAeroPlane";

    void SelectPlayer(int id);
    void NextPlayer();
    void Previousplayer();
    void Play();
    void ShowDialogs();
    void showvideo();
    void GiveReward();
    void Freecash();
    void increasetext(const void* sender, const void* e) { Freecash(); }
    void EnableMenu(GameObject* activemenu);
    void Wait();
    void Bact_To_MainMenu();
    // EnableMenu for a button binding, which names the object by its path.
    void EnableMenuAt(std::string path);

    static void resetClassFlags() {
        activeObjectIdx = 0;
        _instance = nullptr;
    }

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    void show(int index);
    int price(int index) const;
    // Planes 0 to 5 are unlocked for good (their flags are written at every creation).
    bool unlocked(int index) const;
    // What the plane costs the player: "Free" for an unlocked plane, else "$" and its price.
    std::string costLabel(int index) const;
};

// Dresses its object's MeshRenderer as the plane saved in "Player" ("plane_0" to
// "plane_<planeCount - 1>"; any other saved value shows plane 0). On the menu's plane and on
// each mode's plane of the levels; each mode keeps the flight model its level director sets.
class PlaneLivery : public Component {
public:
    int planeCount = 8;
    static std::string meshFor(int savedPlayer, int planeCount);

protected:
    void onEnable() override;
};

}  // namespace sky
