#pragma once
// The gameplay scene's in-level buttons: pause and resume, restart, next level and home,
// and a rewarded video for coins. Each navigation button first offers an interstitial.
#include "engine/component.h"

namespace sky {

class Image;

class GameManager : public Component {
public:
    static inline Ref<GameManager> instance;

    Ref<GameObject> LoadingPanel;
    Ref<Image> loadingimage;
    bool loading = false;

    void GamePause();
    void ReSumeBtn();
    void ReStartBtn();
    void ReStartBtn_GamePlay();
    void NextBtn();
    void HomeBtn();
    void Rewarded_Coins();
    void AddCoins_gameplay();

protected:
    void onCreate() override;
    void onStart() override;

private:
    void offerInterstitial();
};

}  // namespace sky
