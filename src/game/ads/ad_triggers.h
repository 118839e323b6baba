#pragma once
// The small scene components that turn screens into ad requests. They hold no ad logic:
// each asks the AdMob manager or the MAX manager, whose own conditions decide.
//
//   ShowBanner                 the AdMob small banner at the top, when created
//   ShowMediumBanner           the AdMob medium rectangle at the bottom left while enabled
//   Show_Admob_InterstitialAd  the MAX medium rectangle while enabled
//   showinterstial             a MAX interstitial each time it is enabled
//   AppOpenShow                a MAX app-open ad 7 seconds after each enabling
//   Ads_Active                 enables the MAX manager on its object once a network is seen
//   AdiconLink                 opens the developer's store page (no app-open ad on return)
//   RewardedVideo              resets a counter
//   TouchDetector              a MAX interstitial after 17 s without a touch, warned from 11 s
#include <cstdint>
#include <string>

#include "engine/component.h"

namespace sky {

class AdsManagerWrapper;
class Image;
class Text;

class ShowBanner : public Component {
protected:
    void onCreate() override;
};

class ShowMediumBanner : public Component {
protected:
    void onEnable() override;
    void onDisable() override;
};

class Show_Admob_InterstitialAd : public Component {
protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    // The MAX manager found when this was created. None found: this does nothing.
    Ref<AdsManagerWrapper> mediation;
};

class showinterstial : public Component {
protected:
    void onEnable() override;
};

class AppOpenShow : public Component {
public:
    static constexpr float kConsentRecheck = 0.25f;  // seconds between looks while consent holds ads
    void ShowAppOpen();

protected:
    void onEnable() override;
};

class Ads_Active : public Component {
public:
    bool Active = false;

protected:
    void onUpdate() override;
};

class AdiconLink : public Component {
public:
    std::string storePageUrl = "https://play.google.com/store/apps/dev?id=skyward.example";
    void AdIconLink();
};

class RewardedVideo : public Component {
public:
    static inline int32_t RewardNo = 0;
    Ref<GameObject> ExchnageCoinsButton;  // set in the scene; not used by the behaviour
    Ref<GameObject> FreeTurnButton;
    void OnShowRewardedVideo() {}
    static void resetClassFlags() { RewardNo = 0; }

protected:
    void onEnable() override { RewardNo = 0; }
};

class TouchDetector : public Component {
public:
    static inline Ref<TouchDetector> instance;
    static constexpr float touchTimeout = 17.0f;
    static constexpr float warningFrom = 11.0f;
    static constexpr float warningLength = touchTimeout - warningFrom;

    float touchTimer = 0.0f;  // seconds of game time without a touch
    float countdown = 0.0f;   // seconds since the warning began
    Ref<GameObject> Showing_ad;
    Ref<Image> fill;
    Ref<Text> text;

    static void resetClassFlags() { instance = nullptr; }

protected:
    void onCreate() override { instance = this; }
    void onUpdate() override;

private:
    void hideWarning();
};

void registerAdTriggerTypes();

}  // namespace sky
