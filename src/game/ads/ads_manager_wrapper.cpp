/*
 * Runs the game's ads through the AppLovin MAX mediation client. Start-up picks an ads mode and a
 * quality level from the device's memory, then Initialize starts the SDK, whose answer subscribes
 * to the interstitial, rewarded and app-open events and requests a first ad of each. Banners are
 * set up by separate calls that take a position. A status per format records where its load
 * stands; load calls check it, and the event handlers, brought over by the world's dispatcher,
 * move it on. Closing a full-screen ad requests the next one, so loads and shows feed each other.
 */
#include "game/ads/ads_manager_wrapper.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "clients/clients.h"
#include "engine/atomic_shared_ptr.h"
#include "engine/world.h"
#include "game/ads/ad_conditions.h"
#include "game/ads/admob_ads_manager.h"
#include "game/analytics/ad_impression.h"
#include "game/analytics/ads_logs_helper.h"
#include "game/analytics/constant.h"
#include "game/analytics/logging.h"

namespace sky {

namespace {

using Status = AdLoadingStatus;
using E = Ads_Events;

// A platform-log line and its analytics event, the pair almost every step reports.
void report(const char* line, Ads_Events event) {
    Logging::Log(line);
    AdsLogsHelper::Logs(event);
}

// 2, 4, 8, 16, 32 s, then 64 s for every later failure in a row.
float retryDelay(int32_t failures) { return static_cast<float>(1 << std::clamp(failures, 0, 6)); }

// One entry of the subscriber list. Removal goes by id, so the same callback can be added twice
// and each entry taken out on its own.
struct InitSubscriber {
    AdsManagerWrapper::InitializeSubscription id;
    AdsManagerWrapper::InitializeCallback callback;
};
using InitSubscribers = std::vector<InitSubscriber>;

// Holds the current list behind an atomic pointer. A published list is never changed in place:
// writers swap in a new one, so a reader keeps a consistent snapshot without a lock. The
// function-local static is built on first use, so a subscriber may arrive before anything else
// here has run.
AtomicSharedPtr<const InitSubscribers>& initSubscribers() {
    static AtomicSharedPtr<const InitSubscribers> list{std::make_shared<const InitSubscribers>()};
    return list;
}

// Replaces the subscriber list with `change` applied to it, retrying until no one else
// replaced it in between.
template <class Change>
void replaceInitSubscribers(Change change) {
    auto& list = initSubscribers();
    std::shared_ptr<const InitSubscribers> current = list.load();
    std::shared_ptr<const InitSubscribers> next;
    // When two threads both start from list A and one installs A+x, the other's exchange fails,
    // loads A+x into `current` and builds A+x+y, so neither entry is lost. `change` can therefore
    // run several times, each time on a fresh copy, and must give the same result on every run.
    do {
        auto copy = std::make_shared<InitSubscribers>(*current);
        change(*copy);
        next = std::move(copy);
    } while (!list.compare_exchange_weak(current, next));
}

}  // namespace

// ---- class level -------------------------------------------------------------------------

AdsManagerWrapper::InitializeSubscription AdsManagerWrapper::addOnInitializeEvent(InitializeCallback callback) {
    // Ids start at 1 and are handed out atomically, so callers on different threads get different
    // ones.
    static std::atomic<InitializeSubscription> lastId{0};
    const InitializeSubscription id = ++lastId;
    // The callback is copied into the entry, not moved: a repeated attempt needs it again, and a
    // moved-from one would put an empty callback in the list.
    replaceInitSubscribers([&](InitSubscribers& s) { s.push_back({id, callback}); });
    return id;
}

// An unknown or already removed id matches no entry, so the list is replaced by an equal copy and
// nothing else happens.
void AdsManagerWrapper::removeOnInitializeEvent(InitializeSubscription subscription) {
    replaceInitSubscribers(
        [&](InitSubscribers& s) { std::erase_if(s, [&](const InitSubscriber& e) { return e.id == subscription; }); });
}

// Counts one snapshot; another thread may change the list before the caller uses the number.
size_t AdsManagerWrapper::onInitializeEventSize() { return initSubscribers().load()->size(); }

// Puts the class-level state back to its starting values. The id counter in addOnInitializeEvent
// runs on, so an id kept from before the reset can't remove a subscriber added after it.
void AdsManagerWrapper::resetClassFlags() {
    Instance = nullptr;
    adsStatus = AdType::NOAds;
    iAdStatus = smallBannerStatus = mediumBannerStatus = rAdStatus = appOpenAdStatus = Status::NotLoaded;
    NotifyReward = nullptr;
    initSubscribers().store(std::make_shared<const InitSubscribers>());
}

// ---- life --------------------------------------------------------------------------------

void AdsManagerWrapper::onCreate() {
    // The sleep setting comes before the duplicate check, so even a manager that is about to be
    // destroyed applies it.
    Application& app = world().app();
    app.sleepTimeout = Application::kNeverSleep;
    // The first live manager wins. A later one destroys its own object and returns before it
    // touches Instance, the ads mode or the quality level.
    if (AdsManagerWrapper* live = Instance.get(); live && live != this) {
        world().destroy(gameObject());
        return;
    }
    Instance = this;
    world().dontDestroyOnLoad(gameObject());
    const int memory = app.systemMemorySize;
    // Small devices get no interstitials, app-open ads or banners outside the editor; rewarded
    // videos don't look at adsStatus and still work. Both limits belong to the lower step: 1024
    // gives NOAds with level 0, 1025 to 4096 give Ads with level 1, and 4097 upwards gives level
    // 2.
    if (memory <= 1024) {
        Logging::Log("GG >> System Memory is less than or equal to 1024, Not Showing Ads");
        adsStatus = AdType::NOAds;
        app.setQualityLevel(0);
    } else {
        adsStatus = AdType::Ads;
        app.setQualityLevel(memory > 4096 ? 2 : 1);
    }
}

void AdsManagerWrapper::onStart() {
    if (Instance.get() != this) return;  // a second manager, on its way out
    if (!ads::networkReachable()) Constant::LogDesignEvent("User_Without_Internet");
    Initialize();
}

void AdsManagerWrapper::onDestroy() {
    // A client replaced meanwhile took its lists with it.
    if (subscribedTo_ && subscribedTo_ == mediationClient()) subscriptions_.removeAll();
    // Runs in both cases: after a removal the records are spent, and for a replaced client they
    // point at lists that must not be touched.
    subscriptions_.forget();
    subscribedTo_ = nullptr;
    // A duplicate is destroyed too, and must not clear the reference to the manager that stays.
    if (Instance.get() == this) Instance = nullptr;
}

MediationClient* AdsManagerWrapper::client() const { return mediationClient(); }

// Subscribes one of this manager's methods to a client event. The whole class subscribes through
// here, so that onDestroy can undo it.
template <class... Args>
void AdsManagerWrapper::listen(EventList<Args...>& list, void (AdsManagerWrapper::*work)(Args...)) {
    MediationClient* c = client();
    // The records belong to one client at a time. If the process has been given another client
    // since the last call, the old records are dropped first, or removeAll would later apply them
    // to the wrong client.
    if (subscribedTo_ != c) {
        subscriptions_.forget();
        subscribedTo_ = c;
    }
    // The MAX client hands nothing over itself: the world's dispatcher carries the work.
    World* world = &this->world();
    // Only the world pointer is captured, and the dispatcher is looked up when the event comes.
    // The handler thus runs later from the dispatcher, not inside the client's own call.
    subscriptions_.listen(list, this, work, [world](std::function<void()> w) { world->dispatcher().post(std::move(w)); });
}

// ---- initialisation ----------------------------------------------------------------------

void AdsManagerWrapper::Initialize() {
    report("GG >> AppLovin:AttemptingInit", E::Initializing);
    // Without a network the SDK isn't started and isAppLovinInitiallized keeps its value. While
    // that is false, the full-screen loads and shows return at their first check.
    if (!ads::networkReachable()) {
        report("GG >> AppLovin:NoInternet", E::AdapterNotReadyNoInternet);
        return;
    }
    MediationClient* c = client();
    if (!c) return;  // no mediation in this process: the game goes on without ads
    // Subscribed before initializeSdk, so that an answer that comes at once isn't missed. The key
    // and the test devices are likewise set before the start.
    listen(c->sdkInitialized, &AdsManagerWrapper::OnSdkInitializedEvent);
    c->setSdkKey(SdkKey);
    c->setTestDeviceAdvertisingIdentifiers(TestDevices);
    c->initializeSdk();
}

void AdsManagerWrapper::OnSdkInitializedEvent(const MaxSdkConfiguration&) {
    // Must be set before the three calls below: each ends in a load that returns at once while
    // this flag is false.
    isAppLovinInitiallized = true;
    report("GG >> AppLovin:Initialized", E::Initialized);
    InitializeInterstitialAds();
    InitializeRewardedAds();
    InitializeAppOpenAds();
}

void AdsManagerWrapper::InitializeInterstitialAds() {
    MediationClient* c = client();
    if (!c) return;
    // The handlers are in place before the first request at the end, so its answer finds them. The
    // rewarded and app-open set-ups keep the same order.
    AdFormatEvents& e = c->interstitialEvents();
    listen(e.loaded, &AdsManagerWrapper::OnInterstitialLoadedEvent);
    listen(e.loadFailed, &AdsManagerWrapper::OnInterstitialLoadFailedEvent);
    listen(e.displayed, &AdsManagerWrapper::OnInterstitialDisplayedEvent);
    listen(e.clicked, &AdsManagerWrapper::OnInterstitialClickedEvent);
    listen(e.hidden, &AdsManagerWrapper::OnInterstitialHiddenEvent);
    listen(e.displayFailed, &AdsManagerWrapper::OnInterstitialAdFailedToDisplayEvent);
    listen(e.revenuePaid, &AdsManagerWrapper::OnAdRevenuePaidEvent);
    LoadInterstitial();
}

void AdsManagerWrapper::InitializeRewardedAds() {
    MediationClient* c = client();
    if (!c) return;
    AdFormatEvents& e = c->rewardedEvents();
    listen(e.loaded, &AdsManagerWrapper::OnRewardedAdLoadedEvent);
    listen(e.loadFailed, &AdsManagerWrapper::OnRewardedAdLoadFailedEvent);
    listen(e.displayed, &AdsManagerWrapper::OnRewardedAdDisplayedEvent);
    listen(e.clicked, &AdsManagerWrapper::OnRewardedAdClickedEvent);
    listen(e.revenuePaid, &AdsManagerWrapper::OnAdRevenuePaidEvent);
    listen(e.hidden, &AdsManagerWrapper::OnRewardedAdHiddenEvent);
    listen(e.displayFailed, &AdsManagerWrapper::OnRewardedAdFailedToDisplayEvent);
    listen(e.rewardReceived, &AdsManagerWrapper::OnRewardedAdReceivedRewardEvent);
    LoadRewardedAd();
}

void AdsManagerWrapper::InitializeAppOpenAds() {
    MediationClient* c = client();
    if (!c) return;
    AdFormatEvents& e = c->appOpenEvents();
    listen(e.loaded, &AdsManagerWrapper::OnAppOpenLoadedEvent);
    listen(e.loadFailed, &AdsManagerWrapper::OnAppOpenLoadFailedEvent);
    listen(e.displayed, &AdsManagerWrapper::OnAppOpenDisplayedEvent);
    listen(e.clicked, &AdsManagerWrapper::OnAppOpenClickedEvent);
    listen(e.hidden, &AdsManagerWrapper::OnAppOpenDismissedEvent);
    listen(e.displayFailed, &AdsManagerWrapper::OnAppOpenFailedToDisplayEvent);
    listen(e.revenuePaid, &AdsManagerWrapper::OnAdRevenuePaidEvent);
    LoadAppOpenAd();
}

void AdsManagerWrapper::InitializeSmallBannerAds(BannerPosition position) {
    MediationClient* c = client();
    if (!c) return;
    LoadSmallBanner(position);
    // Banners have no displayed or hidden handler here; isSBannerDisplayed, kept by the show and
    // hide calls, records whether the banner is up. The subscription is made even when
    // LoadSmallBanner turned the request down.
    AdFormatEvents& e = c->bannerEvents();
    listen(e.loaded, &AdsManagerWrapper::OnBannerAdLoadedEvent);
    listen(e.loadFailed, &AdsManagerWrapper::OnBannerAdLoadFailedEvent);
    listen(e.clicked, &AdsManagerWrapper::OnBannerAdClickedEvent);
    listen(e.revenuePaid, &AdsManagerWrapper::OnAdRevenuePaidEvent);
}

void AdsManagerWrapper::InitializeMRecAds(AdViewPosition position) {
    MediationClient* c = client();
    if (!c) return;
    AdFormatEvents& e = c->mrecEvents();
    listen(e.loaded, &AdsManagerWrapper::OnMRecAdLoadedEvent);
    listen(e.loadFailed, &AdsManagerWrapper::OnMRecAdLoadFailedEvent);
    listen(e.clicked, &AdsManagerWrapper::OnMRecAdClickedEvent);
    listen(e.revenuePaid, &AdsManagerWrapper::OnAdRevenuePaidEvent);
    LoadMediumBanner(position);
}

// ---- loads -------------------------------------------------------------------------------

bool AdsManagerWrapper::IsInterstitialAdReady() const {
    MediationClient* c = client();
    return c && c->isInterstitialReady(InterID);
}

bool AdsManagerWrapper::IsRewardedAdReady() const {
    MediationClient* c = client();
    return c && c->isRewardedAdReady(RewardedID);
}

bool AdsManagerWrapper::IsAppOpenAdReady() const {
    MediationClient* c = client();
    return c && c->isAppOpenAdReady(AppOpenID);
}

void AdsManagerWrapper::LoadInterstitial() {
    // Lets one request through at a time and none while an ad is waiting. A delayed retry and a
    // show request can therefore both call this: whichever comes second finds Loading or a ready
    // ad and returns without a report.
    if (!ads::adsAllowed() || !isAppLovinInitiallized || iAdStatus == Status::Loading || IsInterstitialAdReady() ||
        adsStatus != AdType::Ads)
        return;
    MediationClient* c = client();
    if (!c) return;
    // Set before the request goes out, so that the answer's status is written after it and isn't
    // overwritten by Loading.
    iAdStatus = Status::Loading;
    report("GG >> AppLovin:iad:LoadRequest", E::LoadInterstitial);
    c->loadInterstitial(InterID);
}

void AdsManagerWrapper::LoadRewardedAd() {
    // Rewarded videos load with ads removed and on small devices too: the player asks for them.
    if (!isAppLovinInitiallized || rAdStatus == Status::Loading || IsRewardedAdReady()) return;
    MediationClient* c = client();
    if (!c) return;
    rAdStatus = Status::Loading;
    report("GG >> AppLovin:rad:LoadRequest", E::LoadRewardedAd);
    c->loadRewardedAd(RewardedID);
}

void AdsManagerWrapper::LoadAppOpenAd() {
    // The same checks as for the interstitial. After a failure the status is NoInventory, not
    // Loading, so the next call gets through.
    if (!ads::adsAllowed() || !isAppLovinInitiallized || appOpenAdStatus == Status::Loading || IsAppOpenAdReady() ||
        adsStatus != AdType::Ads)
        return;
    MediationClient* c = client();
    if (!c) return;
    appOpenAdStatus = Status::Loading;
    report("GG >> AppLovin:AppOpen:LoadRequest", E::AppOpenLoadRequest);
    c->loadAppOpenAd(AppOpenID);
}

void AdsManagerWrapper::LoadSmallBanner(BannerPosition position) {
    const bool editor = world().app().isEditor;
    // The editor skips all these checks, so the banner can be laid out without an initialised SDK.
    // Elsewhere isSmallBannerLoaded stands in for the ready query of the full-screen formats and
    // prevents a second banner from being created.
    if (!editor && (!ads::adsAllowed() || !isAppLovinInitiallized || smallBannerStatus == Status::Loading ||
                    isSmallBannerLoaded || adsStatus != AdType::Ads))
        return;
    MediationClient* c = client();
    if (!c) return;
    smallBannerStatus = Status::Loading;
    report("GG >> AppLovin:smallbanner:LoadRequest", E::LoadSmallBanner);
    c->createBanner(BannerID, position);
    c->setAdViewExtraParameter(BannerID, "adaptive_banner", "false");
}

void AdsManagerWrapper::LoadMediumBanner(AdViewPosition position) {
    const bool editor = world().app().isEditor;
    // As for the small banner, the editor skips the checks, and a rectangle that is loading or
    // loaded isn't created again.
    if (!editor && (!ads::adsAllowed() || !isAppLovinInitiallized || mediumBannerStatus == Status::Loading ||
                    isMediumBannerLoaded || adsStatus != AdType::Ads))
        return;
    MediationClient* c = client();
    if (!c) return;
    mediumBannerStatus = Status::Loading;
    report("GG >> AppLovin:mediumbanner:LoadRequest", E::LoadMediumBanner);
    c->createMRec(RectBannerID, position);
}

// ---- shows -------------------------------------------------------------------------------

void AdsManagerWrapper::ShowInterstitial() {
    if (!ads::adsAllowed() || !isAppLovinInitiallized || adsStatus != AdType::Ads) return;
    // Reported before the consent and readiness checks, so the show-call event counts requests,
    // not ads seen. One held back for consent leaves only a log line and starts no load.
    report("GG >> AppLovin:iad:Showcall", E::ShowInterstitialAd);
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> AppLovin:iad:WaitingForConsent");
    MediationClient* c = client();
    if (c && IsInterstitialAdReady()) {
        report("GG >> AppLovin:iad:WillDisplay", E::InterstitialAdWillDisplay);
        // Both flags go up before the ad does. It covers the game, and on its closing the app
        // regains the foreground; with _appopenShow still false, that return could bring an
        // app-open ad right after this one.
        ForeGroundedAD = true;
        AdmobAdsManager::_appopenShow = true;
        c->showInterstitial(InterID);
    } else {
        report("GG >> AppLovin:iad:NotLoaded", E::InterstitialNotLoaded);
        // The request isn't kept: the player sees nothing this time, and the load only prepares
        // for a later call.
        LoadInterstitial();
    }
}

void AdsManagerWrapper::ShowRewardedVideo(RewardUserDelegate _delegate) {
    // Neither adsAllowed nor adsStatus is checked, matching LoadRewardedAd: a player who removed
    // ads, or one on a small device, can still earn rewards.
    if (!isAppLovinInitiallized) return;
    report("GG >> AppLovin:rad:Showcall", E::ShowRewardedAd);
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> AppLovin:rad:WaitingForConsent");
    MediationClient* c = client();
    if (c && IsRewardedAdReady()) {
        // Stored before the show, so the reward event finds it. When no video is ready, the given
        // callback is dropped and the one stored earlier stays.
        NotifyReward = std::move(_delegate);
        report("GG >> AppLovin:rad:WillDisplay", E::RewardedAdWillDisplay);
        ForeGroundedAD = true;
        AdmobAdsManager::_appopenShow = true;
        c->showRewardedAd(RewardedID);
    } else {
        report("GG >> AppLovin:rad:NotLoaded", E::RewardedAdNotLoaded);
        LoadRewardedAd();
    }
}

void AdsManagerWrapper::ShowAppOpenAdIfReady() {
    if (!ads::adsAllowed() || !isAppLovinInitiallized || adsStatus != AdType::Ads) return;
    report("GG >> AppLovin:AppOpen:Showcall", E::AppOpenShowCall);
    // A return here skips the load below as well, so a request made while consent is pending
    // leaves appOpenAdStatus unchanged.
    if (ads::consentHoldsFullScreenAds()) return Logging::Log("GG >> AppLovin:AppOpen:WaitingForConsent");
    MediationClient* c = client();
    if (c && IsAppOpenAdReady()) {
        report("GG >> AppLovin:AppOpen:WillDisplay", E::AppOpenWillDisplay);
        ForeGroundedAD = true;
        c->showAppOpenAd(AppOpenID);
    } else {
        report("GG >> AppLovin:AppOpen:NotLoaded", E::AppOpenNotLoaded);
        LoadAppOpenAd();
    }
}

void AdsManagerWrapper::ShowSmallBanner() {
    if (!ads::adsAllowed() || !isAppLovinInitiallized || isSBannerDisplayed || adsStatus != AdType::Ads) return;
    MediationClient* c = client();
    if (!c) return;
    // Hidden first and shown again only below, so a banner that hasn't loaded yet can't appear by
    // itself when its ad arrives. The caller has to ask again then, since this call starts no
    // load.
    c->hideAdView(BannerID);
    report("GG >> AppLovin:smallbanner:Showcall", E::ShowSmallBanner);
    if (isSmallBannerLoaded || world().app().isEditor) {
        report("GG >> AppLovin:smallbanner:WillDisplay", E::SmallBannerWillDisplay);
        // From here on, repeated show calls return at the first check until HideSmallBannerEvent
        // clears the flag.
        isSBannerDisplayed = true;
        c->showAdView(BannerID);
    } else {
        report("GG >> AppLovin:smallBanner:NotLoaded", E::SmallBannerNotLoaded);
    }
}

void AdsManagerWrapper::ShowMediumBanner() {
    if (!ads::adsAllowed() || !isAppLovinInitiallized || isMBannerDisplayed || adsStatus != AdType::Ads) return;
    MediationClient* c = client();
    if (!c) return;
    // The same order as in ShowSmallBanner: hide, then show only if the rectangle has loaded or
    // this is the editor.
    c->hideAdView(RectBannerID);
    report("GG >> AppLovin:mediumBanner:Showcall", E::ShowMediumBanner);
    if (isMediumBannerLoaded || world().app().isEditor) {
        report("GG >> AppLovin:mediumBanner:WillDisplay", E::MediumBannerWillDisplay);
        isMBannerDisplayed = true;
        c->showAdView(RectBannerID);
    } else {
        report("GG >> AppLovin:mediumBanner:NotLoaded", E::MediumBannerNotLoaded);
    }
}

void AdsManagerWrapper::HideSmallBannerEvent() {
    // adsAllowed isn't checked, so a banner already on screen can still be taken down after ads
    // are removed.
    if (!isAppLovinInitiallized) return;
    // The event is reported only for a banner that was up, but the hide goes to the client either
    // way, which makes repeated calls harmless.
    if (isSBannerDisplayed) report("GG >> AppLovin:smallBanner:Hide", E::SmallBannerHide);
    isSBannerDisplayed = false;
    if (MediationClient* c = client()) c->hideAdView(BannerID);
}

void AdsManagerWrapper::HideMediumBanner() {
    if (!isAppLovinInitiallized) return;
    if (isMBannerDisplayed) report("GG >> AppLovin:mediumBanner:Hide", E::MediumBannerHide);
    isMBannerDisplayed = false;
    if (MediationClient* c = client()) c->hideAdView(RectBannerID);
}

// ---- events: every format ----------------------------------------------------------------

void AdsManagerWrapper::OnAdRevenuePaidEvent(const std::string&, const MaxAdInfo& adInfo) {
    // Shared by all five formats; the network, unit and format come from adInfo. Revenue that
    // arrives before Firebase is ready is dropped, not queued.
    if (!Constant::firebaseInitialized) return;
    LogAdImpression(adInfo.networkName, adInfo.adUnitIdentifier, adInfo.adFormat, adInfo.revenue);
}

// ---- events: interstitial ----------------------------------------------------------------

void AdsManagerWrapper::OnInterstitialLoadedEvent(const std::string&, const MaxAdInfo&) {
    iAdStatus = Status::Loaded;
    report("GG >> AppLovin:iad:Loaded", E::InterstitialAdLoaded);
    // A success ends the run of failures, so the next failure waits 2 s again.
    retryAttemptIAD = 0;
}

void AdsManagerWrapper::OnInterstitialLoadFailedEvent(const std::string&, const MaxErrorInfo&) {
    iAdStatus = Status::NoInventory;
    report("GG >> AppLovin:iad:NoInventory", E::InterstitialAdNoInventory);
    // Raised before the delay is worked out: the first failure gives 1 and a wait of 2 s, the
    // third 3 and 8 s, the sixth 6 and 64 s, where it stays. The status is already NoInventory, so
    // the delayed load passes the Loading check.
    ++retryAttemptIAD;
    invoke("LoadInterstitial", retryDelay(retryAttemptIAD));
}

void AdsManagerWrapper::OnInterstitialDisplayedEvent(const std::string&, const MaxAdInfo&) {
    // The ad is used up once it shows. The next load waits for the hidden event.
    iAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:iad:Displayed", E::InterstitialAdDisplayed);
}

void AdsManagerWrapper::OnInterstitialAdFailedToDisplayEvent(const std::string&, const MaxErrorInfo&,
                                                             const MaxAdInfo&) {
    report("GG >> AppLovin:iad:FailedToShow", E::InterstitialAdFailedToShow);
    // Asks again at once, without the growing delay. If the client still reports an ad ready,
    // LoadInterstitial returns and that ad is kept.
    LoadInterstitial();
}

void AdsManagerWrapper::OnInterstitialClickedEvent(const std::string&, const MaxAdInfo&) {
    report("GG >> AppLovin:iad:Clicked", E::InterstitialAdClicked);
}

void AdsManagerWrapper::OnInterstitialHiddenEvent(const std::string&, const MaxAdInfo&) {
    iAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:iad:Closed", E::InterstitialAdClosed);
    // Lifts the suppression that ShowInterstitial set, so that a later return to the app may show
    // an app-open ad again.
    AdmobAdsManager::_appopenShow = false;
    LoadInterstitial();
}

// ---- events: rewarded --------------------------------------------------------------------

void AdsManagerWrapper::OnRewardedAdLoadedEvent(const std::string&, const MaxAdInfo&) {
    rAdStatus = Status::Loaded;
    report("GG >> AppLovin:rad:Loaded", E::RewardedAdLoaded);
    retryAttempt = 0;
}

void AdsManagerWrapper::OnRewardedAdLoadFailedEvent(const std::string&, const MaxErrorInfo&) {
    rAdStatus = Status::NoInventory;
    report("GG >> AppLovin:rad:NoInventory", E::RewardedAdNoInventory);
    ++retryAttempt;
    // Counts its failures apart from the interstitial's, so trouble with one format doesn't
    // lengthen the other's wait. The load is named by a string, which the compiler can't check
    // against the method.
    invoke("LoadRewardedAd", retryDelay(retryAttempt));
}

void AdsManagerWrapper::OnRewardedAdDisplayedEvent(const std::string&, const MaxAdInfo&) {
    rAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:rad:Displayed", E::RewardedAdDisplayed);
}

void AdsManagerWrapper::OnRewardedAdFailedToDisplayEvent(const std::string&, const MaxErrorInfo&, const MaxAdInfo&) {
    report("GG >> AppLovin:rad:FailedToShow", E::RewardedAdFailedToShow);
    LoadRewardedAd();
}

void AdsManagerWrapper::OnRewardedAdClickedEvent(const std::string&, const MaxAdInfo&) {
    report("GG >> AppLovin:rad:Clicked", E::RewardedAdClicked);
}

void AdsManagerWrapper::OnRewardedAdHiddenEvent(const std::string&, const MaxAdInfo&) {
    rAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:rad:Closed", E::RewardedAdClosed);
    // The counterpart of the flag set in ShowRewardedVideo. Closing says nothing about a reward;
    // that arrives as its own event.
    AdmobAdsManager::_appopenShow = false;
    LoadRewardedAd();
}

// The reward data sent by the network isn't used: what the player gets is decided by the callback
// given to ShowRewardedVideo. An empty callback is skipped.
void AdsManagerWrapper::OnRewardedAdReceivedRewardEvent(const std::string&, const MaxReward&, const MaxAdInfo&) {
    report("GG >> AppLovin:rad:GiveRewardToUser", E::RewardedAdReward);
    // A copy: the grant may show another video, which replaces the stored callback.
    if (RewardUserDelegate grant = NotifyReward) grant();
}

// ---- events: app-open --------------------------------------------------------------------

void AdsManagerWrapper::OnAppOpenLoadedEvent(const std::string&, const MaxAdInfo&) {
    appOpenAdStatus = Status::Loaded;
    report("GG >> AppLovin:AppOpen:Loaded", E::AppOpenLoaded);
    Constant::firstAppOpenShown = true;
}

void AdsManagerWrapper::OnAppOpenLoadFailedEvent(const std::string&, const MaxErrorInfo&) {
    // No retry: the next show request or return to the app asks again.
    appOpenAdStatus = Status::NoInventory;
    report("GG >> AppLovin:AppOpen:NoInventory", E::AppOpenNoInventory);
}

void AdsManagerWrapper::OnAppOpenDisplayedEvent(const std::string&, const MaxAdInfo&) {
    appOpenAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:AppOpen:Displayed", E::AppOpenDisplayed);
}

// Only reports. The next load comes from a show request that finds no ad ready.
void AdsManagerWrapper::OnAppOpenFailedToDisplayEvent(const std::string&, const MaxErrorInfo&, const MaxAdInfo&) {
    report("GG >> AppLovin:AppOpen:FailedToShow", E::AppOpenFailedToShow);
}

void AdsManagerWrapper::OnAppOpenClickedEvent(const std::string&, const MaxAdInfo&) {
    report("GG >> AppLovin:AppOpen:Clicked", E::AppOpenClicked);
}

void AdsManagerWrapper::OnAppOpenDismissedEvent(const std::string&, const MaxAdInfo&) {
    appOpenAdStatus = Status::NotLoaded;
    report("GG >> AppLovin:AppOpen:Closed", E::AppOpenClosed);
    // Fetches the next ad straight away. _appopenShow is left alone, since ShowAppOpenAdIfReady
    // doesn't set it.
    LoadAppOpenAd();
}

// ---- events: banner and medium rectangle -------------------------------------------------

void AdsManagerWrapper::OnBannerAdLoadedEvent(const std::string&, const MaxAdInfo&) {
    smallBannerStatus = Status::Loaded;
    report("GG >> AppLovin:smallBanner:Loaded", E::SmallBannerLoaded);
    // This flag, not the status, is what ShowSmallBanner checks; loading the ad doesn't show it.
    isSmallBannerLoaded = true;
}

void AdsManagerWrapper::OnBannerAdLoadFailedEvent(const std::string&, const MaxErrorInfo&) {
    smallBannerStatus = Status::NoInventory;
    report("GG >> AppLovin:smallBanner:NoInventory", E::SmallBannerNoInventory);
    // No retry is scheduled. With this flag down and the status no longer Loading, another
    // LoadSmallBanner call can get through. isSBannerDisplayed isn't touched.
    isSmallBannerLoaded = false;
}

void AdsManagerWrapper::OnBannerAdClickedEvent(const std::string&, const MaxAdInfo&) {
    report("GG >> AppLovin:smallBanner:Clicked", E::SmallBannerClicked);
}

void AdsManagerWrapper::OnMRecAdLoadedEvent(const std::string&, const MaxAdInfo&) {
    mediumBannerStatus = Status::Loaded;
    report("GG >> AppLovin:mediumBanner:Loaded", E::MediumBannerLoaded);
    isMediumBannerLoaded = true;
}

void AdsManagerWrapper::OnMRecAdLoadFailedEvent(const std::string&, const MaxErrorInfo&) {
    mediumBannerStatus = Status::NoInventory;
    report("GG >> AppLovin:mediumBanner:NoInventory", E::MediumBannerNoInventory);
    // Has the same effect as for the small banner: later shows report NotLoaded until a load
    // succeeds, except in the editor.
    isMediumBannerLoaded = false;
}

void AdsManagerWrapper::OnMRecAdClickedEvent(const std::string&, const MaxAdInfo&) {
    report("GG >> AppLovin:mediumBanner:Clicked", E::MediumBannerClicked);
}

}  // namespace sky
