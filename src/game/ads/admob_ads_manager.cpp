/*
 * Drives the AdMob client for banners, two interstitials, rewarded videos and app-open ads.
 * onCreate claims the single live instance, onStart starts the client when a network is present,
 * and the first banner loads follow at once. Client events come back through handOff to the main
 * thread, where the handlers update the flags and status that later load and show calls test.
 * Exceptions from guarded client calls are swallowed, so a failing ad service leaves the game
 * running. The static _appopenShow flag links the formats: it marks a return to the app that must
 * not ask for an app-open ad.
 */
#include "game/ads/admob_ads_manager.h"

#include "clients/clients.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/ads/ad_conditions.h"
#include "game/ads/ads_manager_wrapper.h"
#include "game/ads/grs_ad_ids.h"
#include "game/analytics/logging.h"

namespace sky {

namespace {

using Status = AdLoadingStatus;

// A call into the ad network client whose failure the manager ignores. False when it threw.
template <class F>
bool guarded(F&& call) {
    // A throw abandons the rest of the callable, but the steps before it keep their effect. The
    // order of statements inside each guarded block therefore decides what state a failure leaves
    // behind.
    try {
        call();
        return true;
    } catch (...) {
        return false;
    }
}

const char* text(bool value) { return value ? "True" : "False"; }

}  // namespace

// ---- class level -------------------------------------------------------------------------

void AdmobAdsManager::resetClassFlags() {
    ins = nullptr;
    isSmallBannerLoaded = isMediumBannerLoaded = isSmallBannerLoaded4 = false;
    // Starting as true makes onFocus spend the first focus gain outside scene 0 without asking for
    // an ad.
    _appopenShow = true;
}

// Without a current world the write is dropped, and GetRewardStatus answers 0 in the same
// situation.
void AdmobAdsManager::SetRewardStatus(RewardType reward) {
    if (World* w = World::current()) saved::RewardType.set(w->store(), static_cast<int32_t>(reward));
}

int32_t AdmobAdsManager::GetRewardStatus() {
    World* w = World::current();
    return w ? saved::RewardType.get(w->store()) : 0;
}

// ---- life --------------------------------------------------------------------------------

void AdmobAdsManager::onCreate() {
    // The first manager wins. A later one destroys its own game object and leaves ins alone, so
    // the survivor keeps its loaded ads across scene changes.
    if (AdmobAdsManager* live = ins.get(); live && live != this) {
        world().destroy(gameObject());
    } else {
        ins = this;
        world().dontDestroyOnLoad(gameObject());
    }
    // Done in onCreate so that the ids are already replaced when onStart makes the first load
    // requests.
    if (UseTestAds) {
        admob_BannerID = admob_BannerID2 = admob_MRecID = AdNetworkClient::kTestBannerUnit;
        admob_InterID = admob_StaticInterID = AdNetworkClient::kTestInterstitialUnit;
        admob_appopen = AdNetworkClient::kTestAppOpenUnit;
    }
}

void AdmobAdsManager::onStart() {
    if (ins.get() != this) return;  // a second manager, on its way out
    // Starting offline is not final: CheckInitialization, reached from several show and hide
    // methods, tries the start again later.
    if (IsInternetConnection()) InitializeAds();
    else isAdsInitialized = false;
}

void AdmobAdsManager::onDestroy() {
    // A surplus manager is destroyed while the live one is registered, so only the registered
    // instance may clear the handle.
    if (ins.get() == this) ins = nullptr;
}

AdNetworkClient* AdmobAdsManager::client() const { return adNetworkClient(); }

MainThreadPost AdmobAdsManager::post() const {
    // Captured here, on the main thread; the handlers run wherever the client raises them.
    AdNetworkClient* c = client();
    // The callable holds the bare client pointer, so the client has to outlive every handler made
    // with it.
    return [c](std::function<void()> work) { c->runOnMainThread(std::move(work)); };
}

// The system clock is read once, on the first call, and the game's unscaled time is added to it.
// Later changes to the device clock therefore do not shift the result. The app-open age check
// subtracts two of these values, so the starting point cancels out: results taken at 600 s and
// 4200 s of unscaled time lie exactly one hour apart.
std::chrono::system_clock::time_point AdmobAdsManager::utcNow() const {
    static const std::chrono::system_clock::time_point start = std::chrono::system_clock::now();
    return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                       std::chrono::duration<double>(world().time().unscaledTime));
}

// ---- start-up and guards -----------------------------------------------------------------

bool AdmobAdsManager::IsInternetConnection() {
    isInternetAvailable = ads::networkReachable();
    return isInternetAvailable;
}

void AdmobAdsManager::InitializeAds() {
    AdNetworkClient* c = client();
    if (!c) return;  // no ad network in this process: the game goes on without it
    guarded([&] {
        // The service refuses loads until its start has completed, so the completion asks
        // again for the banners whose first request it refused.
        c->Initialize(handOff(this, &AdmobAdsManager::OnInitializationComplete, post()));
        // Set as soon as Initialize returns, not when the start has completed, because the loaders
        // below refuse to run while it is false. If Initialize throws, this line is skipped, the
        // flag stays false and CheckInitialization can try again.
        isAdsInitialized = true;
        LoadSmallBanner();
        LoadSmallBanner4();
        LoadMediumBanner();
    });
}

// Each loader returns early for a banner it finds ready. For the others it destroys the view left
// from the refused request and builds a new one.
void AdmobAdsManager::OnInitializationComplete(const InitializationStatus&) {
    LoadSmallBanner();
    LoadSmallBanner4();
    LoadMediumBanner();
}

// Not a plain query: when the client has not been started this starts it, and still answers false.
// The caller's current request fails even if the start went well, and only a later call can get
// past this test.
bool AdmobAdsManager::CheckInitialization() {
    Logging::Log("check init");
    if (isAdsInitialized) return true;
    InitializeAds();
    return false;
}

// Acts only on gaining focus outside the scene with build index 0. _appopenShow is a one-time
// skip, set before an interstitial or rewarded video is shown and before the store page opens, so
// coming back from those does not bring up an app-open ad. The first focus gain uses it up. The ad
// requested here belongs to the MAX manager, not to this class's own app-open ad.
void AdmobAdsManager::onFocus(bool focus) {
    if (!focus || world().scenes().activeBuildIndex() == 0) return;
    if (_appopenShow) {
        _appopenShow = false;
        return;
    }
    // Without a MAX manager there is nothing to ask.
    AdsManagerWrapper* max = AdsManagerWrapper::Instance.get();
    if (!max) return;
    // With no ad ready this return to the app shows nothing, and the load prepares one for a later
    // return.
    if (max->IsAppOpenAdReady()) max->ShowAppOpenAdIfReady();
    else max->LoadAppOpenAd();
}

// ---- banners -----------------------------------------------------------------------------

void AdmobAdsManager::LoadSmallBanner() {
    AdNetworkClient* c = client();
    // The readiness test comes before any view is touched, so a loaded banner is not thrown away
    // by a repeated call.
    if (!c || !isAdsInitialized || IsSmallBannerAdReady() || !ads::adsAllowed() || !ads::networkReachable()) return;
    guarded([&] {
        Logging::Log("GG >> Admob:SB:LoadRequest");
        // The manager keeps one view per banner, so the old one is destroyed before its pointer is
        // overwritten. The handlers are then bound before LoadAd so that no answer can arrive
        // unheard.
        if (smallBannerView) smallBannerView->Destroy();
        smallBannerView = c->CreateBannerView(admob_BannerID, AdSize::Banner(), AdPosition::TopRight);
        BindSmallBannerEvents();
        smallBannerView->LoadAd(CreateAdRequest());
        // The view stays hidden after loading. The loaded handler only records the flag, so a show
        // method has to be called afterwards to bring the banner up.
        smallBannerView->Hide();
    });
}

// A second small banner with its own ad unit, view and loaded flag, so the two load and fail
// independently. Here the IfUseSmallBanner switch already stops the load, while for the first
// banner it is tested when showing.
void AdmobAdsManager::LoadSmallBanner4() {
    AdNetworkClient* c = client();
    if (!c || !isAdsInitialized || IsSmallBannerAdReady4() || !ads::adsAllowed() || !ads::networkReachable() ||
        !GRS_AdIDs::IfUseSmallBanner)
        return;
    guarded([&] {
        Logging::Log("GG >> Admob:SB:LoadRequest");
        if (smallBannerView4) smallBannerView4->Destroy();
        smallBannerView4 = c->CreateBannerView(admob_BannerID2, AdSize::Banner(), AdPosition::TopRight);
        BindSmallBannerEvents4();
        smallBannerView4->LoadAd(AdRequest{});
        smallBannerView4->Hide();
    });
}

void AdmobAdsManager::LoadMediumBanner() {
    AdNetworkClient* c = client();
    if (!c || !isAdsInitialized || IsMediumBannerAdReady() || !ads::adsAllowed() || !ads::networkReachable()) return;
    guarded([&] {
        if (mediumBannerView) mediumBannerView->Destroy();
        mediumBannerView = c->CreateBannerView(admob_MRecID, AdSize::MediumRectangle(), AdPosition::BottomLeft);
        BindMediumBannerEvents();
        mediumBannerView->LoadAd(CreateAdRequest());
        mediumBannerView->Hide();
    });
}

// Every load creates a new view and binds it once, so handlers are simply added and no tokens are
// kept for taking them out again. The same holds for the other two banners.
void AdmobAdsManager::BindSmallBannerEvents() {
    const MainThreadPost p = post();
    smallBannerView->OnAdLoaded.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdLoaded, p));
    smallBannerView->OnAdFailedToLoad.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdFailedToLoad, p));
    smallBannerView->OnAdOpening.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdOpened, p));
    smallBannerView->OnAdClosed.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdClosed, p));
}

void AdmobAdsManager::BindSmallBannerEvents4() {
    const MainThreadPost p = post();
    smallBannerView4->OnAdLoaded.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdLoaded4, p));
    smallBannerView4->OnAdFailedToLoad.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdFailedToLoad4, p));
    smallBannerView4->OnAdOpening.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdOpened4, p));
    smallBannerView4->OnAdClosed.add(handOff(this, &AdmobAdsManager::SmallBanner_HandleOnAdClosed4, p));
}

void AdmobAdsManager::BindMediumBannerEvents() {
    const MainThreadPost p = post();
    mediumBannerView->OnAdLoaded.add(handOff(this, &AdmobAdsManager::MediumBanner_HandleOnAdLoaded, p));
    mediumBannerView->OnAdFailedToLoad.add(handOff(this, &AdmobAdsManager::MediumBanner_HandleOnAdFailedToLoad, p));
    mediumBannerView->OnAdOpening.add(handOff(this, &AdmobAdsManager::MediumBanner_HandleOnAdOpened, p));
    mediumBannerView->OnAdClosed.add(handOff(this, &AdmobAdsManager::MediumBanner_HandleOnAdClosed, p));
}

void AdmobAdsManager::ShowSmallAdaptiveBanner(AdPosition position) {
    // The order of the tests matters: CheckInitialization can start the client, and it is reached
    // only when ads are allowed and a network is present. Any failed test turns the show into a
    // load attempt, which applies its own conditions. That load does not show the banner when it
    // finishes, so the caller has to ask again.
    if (!ads::adsAllowed() || !ads::networkReachable() || !CheckInitialization() || !IsSmallBannerAdReady() ||
        !GRS_AdIDs::IfUseSmallBanner) {
        Logging::Log("show banner else");
        LoadSmallBanner();
        return;
    }
    Logging::Log("show banner if");
    guarded([&] {
        smallBannerView->Show();
        // The view was created at the top right; this moves it to the place the caller wants.
        smallBannerView->SetPosition(position);
    });
}

void AdmobAdsManager::ShowSmallBanner4(AdPosition position) {
    // Tests the flag directly instead of calling CheckInitialization, so showing this banner does
    // not start the client.
    if (!ads::adsAllowed() || !ads::networkReachable() || !isAdsInitialized || !IsSmallBannerAdReady4() ||
        !GRS_AdIDs::IfUseSmallBanner) {
        Logging::Log("show banner else");
        LoadSmallBanner4();
        return;
    }
    Logging::Log("show banner if");
    guarded([&] {
        smallBannerView4->Show();
        smallBannerView4->SetPosition(position);
    });
}

void AdmobAdsManager::ShowMediumBanner(AdPosition position) {
    // Same pattern as the first small banner, without the IfUseSmallBanner switch: a refused show
    // becomes a load attempt, and the rectangle appears only on a later call.
    if (!ads::adsAllowed() || !ads::networkReachable() || !CheckInitialization() || !IsMediumBannerAdReady()) {
        LoadMediumBanner();
        return;
    }
    guarded([&] {
        mediumBannerView->Show();
        mediumBannerView->SetPosition(position);
    });
}

void AdmobAdsManager::HideSmallBanner() {
    // Even a hide request can start the client, through CheckInitialization. The view is tested
    // last because it is null until a first load has created it.
    if (!ads::adsAllowed() || !CheckInitialization() || !smallBannerView) return;
    guarded([&] { smallBannerView->Hide(); });
}

void AdmobAdsManager::HideSmallBanner2() {
    if (!ads::adsAllowed() || !isAdsInitialized || !smallBannerView4) return;
    guarded([&] { smallBannerView4->Hide(); });
}

void AdmobAdsManager::hideMediumBanner() {
    if (!ads::adsAllowed() || !CheckInitialization() || !mediumBannerView) return;
    guarded([&] { mediumBannerView->Hide(); });
}

void AdmobAdsManager::SmallBanner_HandleOnAdLoaded() {
    Logging::Log("GG >> Admob:smallBanner:Loaded");
    isSmallBannerLoaded = true;
}
// Clearing the flag records that this banner holds no ad. Nothing retries from here; the next load
// or show call does.
void AdmobAdsManager::SmallBanner_HandleOnAdFailedToLoad(const AdError& error) {
    Logging::Log("GG >> Admob:smallBanner:NoInventory :: " + error.toString());
    isSmallBannerLoaded = false;
}
void AdmobAdsManager::SmallBanner_HandleOnAdOpened() { Logging::Log("GG >> Admob:smallBanner:Displayed"); }
void AdmobAdsManager::SmallBanner_HandleOnAdClosed() { Logging::Log("GG >> Admob:smallBanner:Closed"); }

void AdmobAdsManager::SmallBanner_HandleOnAdLoaded4() {
    Logging::Log("GG >> Admob:smallBanner4:Loaded");
    isSmallBannerLoaded4 = true;
}
void AdmobAdsManager::SmallBanner_HandleOnAdFailedToLoad4(const AdError& error) {
    Logging::Log("GG >> Admob:smallBanner:NoInventory :: " + error.toString());
    isSmallBannerLoaded4 = false;
}
void AdmobAdsManager::SmallBanner_HandleOnAdOpened4() { Logging::Log("GG >> Admob:smallBanner:Displayed"); }
void AdmobAdsManager::SmallBanner_HandleOnAdClosed4() { Logging::Log("GG >> Admob:smallBanner:Closed"); }

void AdmobAdsManager::MediumBanner_HandleOnAdLoaded() {
    Logging::Log("GG >> Admob:MediumBanner:Loaded");
    isMediumBannerLoaded = true;
}
void AdmobAdsManager::MediumBanner_HandleOnAdFailedToLoad(const AdError& error) {
    Logging::Log("GG >> Admob:MediumBanner:NoInventory :: " + error.toString());
    isMediumBannerLoaded = false;
}
void AdmobAdsManager::MediumBanner_HandleOnAdOpened() { Logging::Log("GG >> Admob:MediumBanner:Displayed"); }
void AdmobAdsManager::MediumBanner_HandleOnAdClosed() { Logging::Log("GG >> Admob:MediumBanner:Closed"); }

// ---- interstitials -----------------------------------------------------------------------

template <class... Args>
void AdmobAdsManager::rebind(EventList<Args...>& list, uint64_t& token, void (AdmobAdsManager::*work)(Args...)) {
    // Removing before adding keeps this manager's handler single even if the list was bound
    // earlier; otherwise one event would run the work twice. The new token replaces the old one
    // through the reference, ready for the next rebind.
    list.remove(token);
    token = list.add(handOff(this, work, post()));
}

// IsLoaded is a client call and may throw. In that case ready keeps its initial false, so a
// failing client counts as having no ad. The two checks below work the same way.
bool AdmobAdsManager::IsInterstitialAdReady() const {
    bool ready = false;
    guarded([&] { ready = interstitial && interstitial->IsLoaded(); });
    return ready;
}

bool AdmobAdsManager::IsIntertitialStaticAdReady() const {
    bool ready = false;
    guarded([&] { ready = staticInterstitial && staticInterstitial->IsLoaded(); });
    return ready;
}

bool AdmobAdsManager::IsRewardedAdReady() const {
    bool ready = false;
    guarded([&] { ready = rewardedAd && rewardedAd->IsLoaded(); });
    return ready;
}

void AdmobAdsManager::LoadInterstitial() {
    // A loaded interstitial is kept: without the readiness test a second call would replace it
    // with an empty one that still has to load.
    if (!isAdsInitialized || IsInterstitialAdReady() || !ads::adsAllowed()) {
        Logging::Log("return inter");
        return;
    }
    AdNetworkClient* c = client();
    if (!ads::networkReachable() || !c) return;
    guarded([&] {
        Logging::Log("GG >> Admob:iad:LoadRequest");
        interstitial = c->CreateInterstitialAd(admob_InterID);
        // Bound between creation and LoadAd, so the handlers are in place before an answer can
        // come.
        BindIntertitialEvents();
        interstitial->LoadAd(CreateAdRequest());
    });
}

// A second interstitial with its own ad unit, held beside the first. Loading or showing one leaves
// the other untouched.
void AdmobAdsManager::LoadIntertitialStatic() {
    AdNetworkClient* c = client();
    if (!isAdsInitialized || IsIntertitialStaticAdReady() || !ads::adsAllowed() || !ads::networkReachable() || !c)
        return;
    guarded([&] {
        Logging::Log("GG >> Admob:iadstatic:LoadRequest");
        staticInterstitial = c->CreateInterstitialAd(admob_StaticInterID);
        BindIntertitialStaticEvents();
        staticInterstitial->LoadAd(CreateAdRequest());
    });
}

void AdmobAdsManager::BindIntertitialEvents() {
    Tokens& t = interstitialTokens_;
    rebind(interstitial->OnAdLoaded, t.loaded, &AdmobAdsManager::HandleOnIntertitialAdLoaded);
    rebind(interstitial->OnAdFailedToLoad, t.failed, &AdmobAdsManager::HandleOnIntertitialAdFailedToLoad);
    rebind(interstitial->OnAdOpening, t.opening, &AdmobAdsManager::HandleOnIntertitialAdOpened);
    rebind(interstitial->OnAdClosed, t.closed, &AdmobAdsManager::HandleOnIntertitialAdClosed);
}

void AdmobAdsManager::BindIntertitialStaticEvents() {
    // Separate tokens from those of the first interstitial; sharing them would make binding one ad
    // overwrite what is needed to unbind the other.
    Tokens& t = staticTokens_;
    rebind(staticInterstitial->OnAdLoaded, t.loaded, &AdmobAdsManager::HandleOnIntertitialStaticAdLoaded);
    rebind(staticInterstitial->OnAdFailedToLoad, t.failed, &AdmobAdsManager::HandleOnIntertitialStaticAdFailedToLoad);
    rebind(staticInterstitial->OnAdOpening, t.opening, &AdmobAdsManager::HandleOnIntertitialStaticAdOpened);
    rebind(staticInterstitial->OnAdClosed, t.closed, &AdmobAdsManager::HandleOnIntertitialStaticAdClosed);
}

void AdmobAdsManager::ShowInterstitial() {
    // isAdsInitialized is tested before CheckInitialization, so this method does not start the
    // client itself; the banner methods can.
    if (!ads::adsAllowed() || !isAdsInitialized || !ads::networkReachable() || !CheckInitialization()) return;
    // A request held back by consent is dropped, not queued, so the caller has to ask again once
    // the player has answered.
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> Admob:iad:WaitingForConsent");
    guarded([&] {
        if (interstitial && interstitial->IsLoaded()) {
            // Set before Show because the full-screen ad can take the focus away, and the focus
            // gain that follows must find the flag up. It is left alone when no ad is loaded, so a
            // request that shows nothing does not use up a later return.
            _appopenShow = true;
            interstitial->Show();
        }
    });
}

void AdmobAdsManager::ShowIntertitialStatic() {
    if (!ads::adsAllowed() || !isAdsInitialized || !ads::networkReachable() || !CheckInitialization()) return;
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> Admob:iad:WaitingForConsent");
    guarded([&] {
        Logging::Log(std::string("play interstitial") + text(isAdsInitialized));
        // With nothing loaded this does nothing. Neither this method nor the closed handler asks
        // for another ad, so LoadIntertitialStatic has to be called for each one.
        if (staticInterstitial && staticInterstitial->IsLoaded()) staticInterstitial->Show();
    });
}

void AdmobAdsManager::HandleOnIntertitialAdLoaded() { Logging::Log("GG >> Admob:iad:Loaded"); }
void AdmobAdsManager::HandleOnIntertitialAdFailedToLoad(const AdError& error) {
    Logging::Log("GG >> Admob:iad:NoInventory :: " + error.toString());
}
void AdmobAdsManager::HandleOnIntertitialAdOpened() { Logging::Log("GG >> Admob:iad:Displayed"); }
void AdmobAdsManager::HandleOnIntertitialAdClosed() {
    Logging::Log("GG >> Admob:iad:Closed");
    // The flag is lowered here in case no focus gain has used it up, so that the next real return
    // to the app is not skipped. The following load prepares the next interstitial.
    _appopenShow = false;
    LoadInterstitial();
}

void AdmobAdsManager::HandleOnIntertitialStaticAdLoaded() { Logging::Log("GG >> Admob:iadstatic:Loaded_H_Ecpm"); }
void AdmobAdsManager::HandleOnIntertitialStaticAdFailedToLoad(const AdError& error) {
    Logging::Log("GG >> Admob:iadstatic:NoInventory :: " + error.toString());
}
void AdmobAdsManager::HandleOnIntertitialStaticAdOpened() { Logging::Log("GG >> Admob:iadstatic:Displayed"); }
void AdmobAdsManager::HandleOnIntertitialStaticAdClosed() { Logging::Log("GG >> Admob:iadstatic:Closed"); }

// ---- rewarded video ----------------------------------------------------------------------

void AdmobAdsManager::LoadRewardedVideo() {
    AdNetworkClient* c = client();
    // isRewardedLoading refuses a second request while one is out, which the readiness test alone
    // would let through because the ad is not loaded yet.
    if (!ads::adsAllowed() || IsRewardedAdReady() || isRewardedLoading || !ads::networkReachable() || !c) return;
    guarded([&] {
        rewardedAd = c->CreateRewardedAd(admob_rewardID);
        BindRewardedEvents();
        Logging::Log("GG >> Admob:rad:Request");
        rewardedAd->LoadAd(CreateAdRequest());
        // Set last, so if creating, binding or loading throws, the flag stays false and a later
        // call may ask again.
        isRewardedLoading = true;
    });
}

void AdmobAdsManager::BindRewardedEvents() {
    // Each load makes a new rewarded ad, so its lists start without this manager's handlers and
    // plain adds are enough.
    const MainThreadPost p = post();
    rewardedAd->OnAdLoaded.add(handOff(this, &AdmobAdsManager::HandleRewardedAdLoaded, p));
    rewardedAd->OnAdFailedToLoad.add(handOff(this, &AdmobAdsManager::HandleRewardedAdFailedToLoad, p));
    rewardedAd->OnAdOpening.add(handOff(this, &AdmobAdsManager::HandleRewardedAdOpening, p));
    rewardedAd->OnAdFailedToShow.add(handOff(this, &AdmobAdsManager::HandleRewardedAdFailedToShow, p));
    rewardedAd->OnUserEarnedReward.add(handOff(this, &AdmobAdsManager::HandleUserEarnedReward, p));
    rewardedAd->OnAdClosed.add(handOff(this, &AdmobAdsManager::HandleRewardedAdClosed, p));
}

void AdmobAdsManager::ShowRewardedVideo() {
    if (!ads::adsAllowed()) return;
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> Admob:rad:WaitingForConsent");
    // The video requested here is for a later call; it is not shown when it arrives.
    // ShowInterstitial applies its own conditions, so the player may see no ad at all.
    if (!IsRewardedAdReady()) {
        LoadRewardedVideo();
        ShowInterstitial();  // an interstitial in its place, when one is loaded
        return;
    }
    // Raised before Show for the same reason as in ShowInterstitial: the focus gain after the
    // video must not ask for an app-open ad.
    _appopenShow = true;
    // A failing show is ignored like the client's other failures (the flag is put back).
    if (!guarded([&] { rewardedAd->Show(); })) _appopenShow = false;
}

void AdmobAdsManager::HandleRewardedAdLoaded() {
    Logging::Log("GG >> Admob:rad:Loaded");
    isRewardedLoading = false;
}
void AdmobAdsManager::HandleRewardedAdFailedToLoad(const AdError&) {
    isRewardedLoading = false;
    Logging::Log(std::string("GG >> Admob:rad:isLoading:") + text(isRewardedLoading));
}
void AdmobAdsManager::HandleRewardedAdOpening() {
    isRewardedLoading = false;
    Logging::Log("GG >> Admob:rad:Displaying");
}
void AdmobAdsManager::HandleRewardedAdFailedToShow(const AdError& error) {
    isRewardedLoading = false;
    Logging::Log("GG >> Admob:rad:ShowError: " + error.toString());
}
void AdmobAdsManager::HandleRewardedAdClosed() {
    _appopenShow = false;
    // Has to be cleared before LoadRewardedVideo, which returns at once while it is true.
    isRewardedLoading = false;
    Logging::Log("GG >> Admob:rad:Closed");
    LoadRewardedVideo();
}
void AdmobAdsManager::HandleUserEarnedReward(const Reward&) { Logging::Log("GG >> Admob:rad:RewardGiven"); }

// ---- app-open ad -------------------------------------------------------------------------

bool AdmobAdsManager::IsAppOpenAdAvailable() const {
    // Before the first successful load, or after a close or failed show, holding an ad is enough.
    // Otherwise the ad must also be less than four hours old: at 3.5 hours it is available, at
    // exactly 4.0 it is not. An expired ad thus no longer blocks LoadAppOpenAd.
    if (!appopenLoaded) return appOpenAd != nullptr;
    return appOpenAd != nullptr && std::chrono::duration<double, std::ratio<3600>>(utcNow() - AppOpenAdloadTime).count() < 4.0;
}

void AdmobAdsManager::LoadAppOpenAd() {
    // Only Loading blocks a new request by status. After NoInventory or NotLoaded a later call may
    // try again.
    if (!isAdsInitialized || !ads::adsAllowed() || IsAppOpenAdAvailable() || aoAdStatus == Status::Loading ||
        !canShowAppOpen) {
        Logging::Log("Returning from loading app open ad");
        return;
    }
    AdNetworkClient* c = client();
    if (!ads::networkReachable() || !c) return;
    // An ad still held at this point has passed the four-hour limit, since a fresh one would have
    // ended the call above. It is destroyed before its replacement is requested.
    if (appOpenAd) DestroyAd();
    Logging::Log("GG >> Admob:App oppen ad:LoadRequest");
    // Read after DestroyAd, which resets the status, so a failed call falls back to NotLoaded and
    // not to the Loaded of the ad just destroyed.
    const Status before = aoAdStatus;
    // Set before the client is called, so that an answer's status cannot be overwritten by a late
    // Loading.
    aoAdStatus = Status::Loading;
    // The answer's work is done on the main thread too: it writes the fields the main
    // thread reads.
    auto answer = handOff(this, &AdmobAdsManager::OnAppOpenLoadAnswer, post());
    if (!guarded([&] { c->LoadAppOpenAd(admob_appopen, ScreenOrientation::LandscapeLeft, CreateAdRequest(), answer); }))
        aoAdStatus = before;  // no request went out: a later call may ask again
}

// Handles three outcomes. An error is tested first and ends in NoInventory; an ad is kept and its
// events are bound; neither of the two counts as an unexpected answer and ends in NotLoaded. The
// failure paths post their status change once more, holding a Ref instead of the bare pointer
// because the manager may be destroyed before that work runs.
void AdmobAdsManager::OnAppOpenLoadAnswer(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
    AdNetworkClient* c = client();
    if (error) {
        if (c) c->runOnMainThread([self = Ref<AdmobAdsManager>(this)] {
            if (AdmobAdsManager* m = self.get()) {
                m->aoAdStatus = Status::NoInventory;
                Logging::Log("GG >> Admob: AppOpenAd:NoInventory ");
            }
        });
        return;
    }
    if (ad) {
        std::string response;
        // The response text is only for the log. If reading it throws, the text stays empty and
        // the ad is kept all the same.
        guarded([&] { response = ad->GetResponseInfo(); });
        Logging::Log("App open ad loaded with response : " + response);
        appOpenAd = ad;
        // Start of the four-hour lifetime that IsAppOpenAdAvailable measures.
        AppOpenAdloadTime = utcNow();
        aoAdStatus = Status::Loaded;
        if (c) c->runOnMainThread([] { Logging::Log("GG >> Admob:aoad:Loaded_"); });
        appopenLoaded = true;
        RegisterAppOpenEvents(ad);
        return;
    }
    if (c) c->runOnMainThread([self = Ref<AdmobAdsManager>(this)] {
        if (AdmobAdsManager* m = self.get()) {
            m->aoAdStatus = Status::NotLoaded;
            Logging::Log("GG >> Admob: AppOpen is null Error ");
        }
    });
    world().log().error("Unexpected error: App open ad load event fired with  null ad and null error.");
}

void AdmobAdsManager::RegisterAppOpenEvents(const std::shared_ptr<AppOpenAd>& Openad) {
    // The handlers go onto this one ad's lists, and each successful load binds the ad it
    // delivered.
    const MainThreadPost p = post();
    Openad->OnAdPaid.add(handOff(this, &AdmobAdsManager::OnAppOpenPaid, p));
    Openad->OnAdImpressionRecorded.add(handOff(this, &AdmobAdsManager::OnAppOpenImpression, p));
    Openad->OnAdClicked.add(handOff(this, &AdmobAdsManager::OnAppOpenClicked, p));
    Openad->OnAdFullScreenContentOpened.add(handOff(this, &AdmobAdsManager::OnAppOpenOpened, p));
    Openad->OnAdFullScreenContentClosed.add(handOff(this, &AdmobAdsManager::OnAppOpenClosed, p));
    Openad->OnAdFullScreenContentFailed.add(handOff(this, &AdmobAdsManager::OnAppOpenFailed, p));
}

void AdmobAdsManager::OnAppOpenPaid(const AdValue& value) {
    Logging::Log("App open ad paid " + std::to_string(value.value) + " " + value.currencyCode + ".");
}
void AdmobAdsManager::OnAppOpenImpression() { Logging::Log("App open ad recorded an impression."); }
void AdmobAdsManager::OnAppOpenClicked() { Logging::Log("App open ad was clicked."); }
void AdmobAdsManager::OnAppOpenOpened() {
    Logging::Log("App open ad full screen content opened.");
    // Blocks ShowAppOpenAd until the closed handler's work lowers it, so a second show cannot be
    // requested over the open ad.
    isShowingAppOpenAd = true;
}

void AdmobAdsManager::OnAppOpenClosed() {
    Logging::Log("App open ad full screen content closed.");
    if (AdNetworkClient* c = client())
        c->runOnMainThread([self = Ref<AdmobAdsManager>(this)] {
            // The fields are cleared before LoadAppOpenAd because it refuses while an ad counts as
            // available. With the shown ad still held and under four hours old, no replacement
            // would be requested.
            AdmobAdsManager* m = self.get();
            if (!m) return;
            m->appOpenAd = nullptr;
            m->isShowingAppOpenAd = false;
            Logging::Log("GG >> Admob:aoad:Closed_");
            m->aoAdStatus = Status::NotLoaded;
            m->appopenLoaded = false;
            m->LoadAppOpenAd();
        });
}

void AdmobAdsManager::OnAppOpenFailed(const AdError& error) {
    if (AdNetworkClient* c = client())
        c->runOnMainThread([self = Ref<AdmobAdsManager>(this)] {
            AdmobAdsManager* m = self.get();
            if (!m) return;
            // An ad that failed to open is dropped, not tried again. As after a close, the state
            // is cleared first so that the load below is accepted.
            m->appOpenAd = nullptr;
            m->aoAdStatus = Status::NotLoaded;
            Logging::Log("GG >> Admob:aoad:FailedToShow");
            m->appopenLoaded = false;
            m->LoadAppOpenAd();
        });
    world().log().error("App open ad failed to open full screen content with error : " + error.toString());
}

void AdmobAdsManager::DestroyAd() {
    if (appOpenAd) {
        Logging::Log("Destroying app open ad.");
        // If the client's Destroy throws, guarded swallows it and the pointer is still released on
        // the next line.
        guarded([&] { appOpenAd->Destroy(); });
        appOpenAd = nullptr;
    }
    // Applies even when no ad was held, so after this call the status is NotLoaded in every case.
    aoAdStatus = Status::NotLoaded;
}

void AdmobAdsManager::ShowAppOpenAd() {
    // No load is started from here when nothing is ready. canShowAppOpen gates loading as well, so
    // switching it off stops both steps.
    if (!ads::adsAllowed() || !isAdsInitialized || !ads::networkReachable() || isShowingAppOpenAd ||
        !canShowAppOpen || !appopenLoaded)
        return;
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> Admob:aoad:WaitingForConsent");
    Logging::Log("GG >> Admob:aoad:ShowCall_H_Ecpm");
    Logging::Log("GG >> Admob:aoad:WillDisplay_H_Ecpm");
    // DestroyAd releases the ad without lowering appopenLoaded, so while an expired ad is being
    // replaced the flag can be true with no ad held. The pointer therefore needs its own test.
    if (appOpenAd) guarded([&] { appOpenAd->Show(); });
}

}  // namespace sky
