/*
 * Turns scene events and player input into calls on the two ad managers. Most triggers look a
 * manager up through its static handle at the moment they fire and drop the request when none is
 * alive. What a request leads to is up to the manager: it may show an ad, start a load or do
 * nothing, and no trigger learns which. registerAdTriggerTypes puts the types, their fields and
 * their callable operations into the type registry under fixed names.
 */
#include "game/ads/ad_triggers.h"

#include "game/ads/ad_conditions.h"

#include "engine/class_flags.h"
#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager_wrapper.h"

namespace sky {

namespace {
AdmobAdsManager* admob() { return AdmobAdsManager::ins.get(); }
AdsManagerWrapper* max() { return AdsManagerWrapper::Instance.get(); }
}  // namespace

void ShowBanner::onCreate() {
    if (AdmobAdsManager* m = admob()) m->ShowSmallAdaptiveBanner(AdPosition::Top);
}

void ShowMediumBanner::onEnable() {
    if (AdmobAdsManager* m = admob()) m->ShowMediumBanner(AdPosition::BottomLeft);
}

void ShowMediumBanner::onDisable() {
    if (AdmobAdsManager* m = admob()) m->hideMediumBanner();
}

// Looked up once, so a MAX manager that appears after this component's creation is not picked up
// later.
void Show_Admob_InterstitialAd::onCreate() { mediation = max(); }

void Show_Admob_InterstitialAd::onEnable() {
    if (AdsManagerWrapper* m = mediation.get()) m->ShowMediumBanner();
}

void Show_Admob_InterstitialAd::onDisable() {
    if (AdsManagerWrapper* m = mediation.get()) m->HideMediumBanner();
}

void showinterstial::onEnable() {
    if (AdsManagerWrapper* m = max()) m->ShowInterstitial();
}

void AppOpenShow::onEnable() { invoke("ShowAppOpen", 7.0f); }

// While consent holds ads this re-arms itself every 0.25 s, so the request is delayed rather than
// lost.
void AppOpenShow::ShowAppOpen() {
    // Consent comes before ads: the app-open ad is held back until the player has answered.
    if (ads::consentHoldsFullScreenAds()) return invoke("ShowAppOpen", kConsentRecheck);
    if (AdsManagerWrapper* m = max()) m->ShowAppOpenAdIfReady();
}

// Active is a latch: the first frame with a network sets it, and the component then disables
// itself.
void Ads_Active::onUpdate() {
    if (world().app().internetReachability == NetworkReachability::NotReachable || Active) return;
    Active = true;
    if (auto* manager = getComponent<AdsManagerWrapper>()) manager->setEnabled(true);
    setEnabled(false);
}

// The AdMob manager's onFocus uses the flag up when the player returns, so it must be set before
// the app is left.
void AdiconLink::AdIconLink() {
    AdmobAdsManager::_appopenShow = true;  // coming back from the store shows no app-open ad
    world().app().openURL(storePageUrl);
}

void TouchDetector::hideWarning() {
    if (Text* t = text.get()) t->gameObject().setActive(false);
    if (GameObject* o = Showing_ad.get()) o->setActive(false);
}

void TouchDetector::onUpdate() {
    const float dt = world().time().deltaTime;
    touchTimer += dt;
    // The timer restarts before the ad is requested, so a new 17 s cycle begins whether or not an
    // ad appears.
    if (touchTimer >= touchTimeout) {
        touchTimer = 0.0f;
        hideWarning();
        if (Image* f = fill.get()) f->setFillAmount(0.0f);
        countdown = 0.0f;
        if (AdsManagerWrapper* m = max()) m->ShowInterstitial();
    } else if (touchTimer >= warningFrom) {
        if (Text* t = text.get()) t->gameObject().setActive(true);
        if (GameObject* o = Showing_ad.get()) o->setActive(true);
        // Example: with countdown at 1.5 the bar fills to 1.5 / 6 = 0.25 and the label reads 6 - 1
        // - 1 = 4. The countdown starts with a whole frame's time, so it can reach 6 just before
        // the timeout; the cap keeps the label at 0.
        countdown += dt;
        if (Image* f = fill.get()) f->setFillAmount(countdown / warningLength);
        // The whole seconds still to go before the ad, 5 down to 0.
        const int elapsed = std::min(static_cast<int>(countdown), static_cast<int>(warningLength) - 1);
        if (Text* t = text.get()) t->setText("SHOWING AD IN " + std::to_string(static_cast<int>(warningLength) - 1 - elapsed));
    }
    Input& input = world().input();
    // This runs after the timer step, so a press in the timeout frame does not stop that frame's
    // ad request.
    const bool touched = input.touchCount() > 0 && input.getTouch(0).phase == TouchPhase::Began;
    if (input.getMouseButton(0) || touched) {
        if (Image* f = fill.get()) f->setFillAmount(0.0f);
        countdown = 0.0f;
        hideWarning();
        touchTimer = 0.0f;
    }
}

void registerAdTriggerTypes() {
    auto& r = TypeRegistry::global();
    r.add<ShowBanner>("ShowBanner");
    r.add<ShowMediumBanner>("ShowMediumBanner");
    r.add<Show_Admob_InterstitialAd>("Show_Admob_InterstitialAd");
    r.add<showinterstial>("showinterstial");
    r.add<AppOpenShow>("AppOpenShow").op("ShowAppOpen", &AppOpenShow::ShowAppOpen);
    r.add<Ads_Active>("Ads_Active").field("Active", &Ads_Active::Active);
    r.add<AdiconLink>("AdiconLink")
        .field("storePageUrl", &AdiconLink::storePageUrl)
        .op("AdIconLink", &AdiconLink::AdIconLink);
    r.add<RewardedVideo>("RewardedVideo")
        .field("ExchnageCoinsButton", &RewardedVideo::ExchnageCoinsButton)
        .field("FreeTurnButton", &RewardedVideo::FreeTurnButton)
        .op("OnShowRewardedVideo", &RewardedVideo::OnShowRewardedVideo);
    r.add<TouchDetector>("TouchDetector")
        .field("Showing_ad", &TouchDetector::Showing_ad)
        .field("fill", &TouchDetector::fill)
        .field("text", &TouchDetector::text);
    ClassFlags::registerReset(&RewardedVideo::resetClassFlags);
    ClassFlags::registerReset(&TouchDetector::resetClassFlags);
}

}  // namespace sky
