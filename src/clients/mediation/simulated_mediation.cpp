/*
 * Plays the part of an ad service without a network: calls are noted and answered by events
 * scheduled on a delivery queue. A full-screen ad goes from `loadAd` through `draw` and
 * `finishLoad` to ready, then from `showAd` through `display` and `close` to its hidden event; ad
 * views load in a similar way but stay until hidden or destroyed. Calls and events share the
 * units, the views and the current show under `mutex_`, which is released before handlers are
 * raised, since a handler may call straight back in. The main thread must keep calling
 * `deliverUntil`, which also brings overlays and application focus up to date.
 */
#include "clients/mediation/simulated_mediation.h"

#include "clients/history.h"

#include <algorithm>
#include <cassert>

#include "clients/ad_overlays.h"
#include "engine/world.h"

namespace sky {

namespace {

// Networks that the simulated mediation picks its ads from: names of its own, so a record of
// an ad never passes for one a real network served.
constexpr const char* kNetworks[] = {"SimNet A", "SimNet B", "SimNet C", "SimNet D", "SimNet E"};
constexpr size_t kNetworkCount = sizeof(kNetworks) / sizeof(kNetworks[0]);

std::string failureMessage(int code) {
    switch (code) {
        case MaxErrorCode::kNoFill: return "No fill";
        case MaxErrorCode::kNoNetwork: return "No network connection";
        case MaxErrorCode::kNetworkError: return "Network error";
        case MaxErrorCode::kTimeout: return "Request timed out";
        default: return "Load failed";
    }
}

size_t formatIndex(AdFormat f) { return static_cast<size_t>(f); }

}  // namespace

// Must be constructed on the main thread, whose id is kept for later checks. `script_` is a
// working copy that loads use up, while `settings_` stays as given. Both `script_` and `queue_`
// read `settings_`, not the moved-from parameter, so `settings_` has to be declared before them in
// the class.
SimulatedMediation::SimulatedMediation(World& world, MediationSettings settings)
    : world_(world),
      settings_(std::move(settings)),
      mainThread_(std::this_thread::get_id()),
      random_(world.settings().seed),
      script_(settings_.loadScript),
      queue_(settings_.waitForDelivery) {}

SimulatedMediation::~SimulatedMediation() {
    // Scheduled events hold `this`, so the client's thread must be finished before any member
    // goes. The overlays belong to the application and would otherwise stay up, one of them with a
    // callback into this object.
    queue_.stop();
    for (int id : overlaysUp_) world_.app().overlays().hide(id);
}

// ---- delivery ----------------------------------------------------------------------------

void SimulatedMediation::schedule(double due, bool nextPump, Lane lane, std::function<void(double)> run) {
    // Callers hold `mutex_` here, while the queue runs events without its own lock. The two locks
    // are therefore taken in one order and cannot block each other.
    queue_.schedule(due, nextPump, lane, std::move(run));
}

void SimulatedMediation::deliverDue() { deliverUntil(world_.time().unscaledTime); }

void SimulatedMediation::deliverUntil(double unscaledTime) {
    assert(std::this_thread::get_id() == mainThread_);
    // Do not hold `mutex_` here: the main thread may wait for events on the client's thread that
    // need it. The refresh comes afterwards so that it sees what those events changed.
    queue_.deliverUntil(unscaledTime);
    refreshOverlays();
}

void SimulatedMediation::waitUntilDelivered() { queue_.waitUntilDelivered(); }

// The caller holds `mutex_`; the history has no lock of its own. The same goes for `record`.
void SimulatedMediation::note(std::string call) { appendToHistory(calls_, std::move(call)); }

void SimulatedMediation::record(double due, std::string event, const std::string& adUnitId) {
    // Keeps the due time, not the moment the event really ran, so records compare equal between
    // runs. The last field is true when the event ran off the main thread.
    appendToHistory(deliveries_, Delivery{due, std::move(event), adUnitId, std::this_thread::get_id() != mainThread_});
}

// Holds one request, not a list: if an ad comes up and goes before the next refresh, the later
// value wins.
void SimulatedMediation::setFocusLater(bool focused) {
    // Applied with the overlays on the main thread (refreshOverlays), so the focus moves in
    // the frame the ad comes up or goes, before the game's own work of that frame, and
    // reaches the game even while a full-screen ad holds its frames.
    focusWanted_.store(focused ? 1 : 0);
}

// ---- set-up ------------------------------------------------------------------------------

void SimulatedMediation::setSdkKey(const std::string& sdkKey) {
    std::lock_guard lock(mutex_);
    note("sdkKey " + sdkKey);
    sdkKey_ = sdkKey;
}

void SimulatedMediation::setTestDeviceAdvertisingIdentifiers(const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    // Notes how many identifiers there were, not the identifiers themselves.
    note("testDevices " + std::to_string(identifiers.size()));
    testDevices_ = identifiers;
}

void SimulatedMediation::initializeSdk() {
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    note("initialize");
    // Decided at the call, not at completion, so the key must be set before this; a key set
    // afterwards does not rescue this attempt.
    const bool success = settings_.initSucceeds && !sdkKey_.empty();
    // Called at 10.0 with a latency of 0.5, this completes at 10.5. Even with no latency the
    // answer waits for a later round, so it never arrives inside the call.
    schedule(now + settings_.initLatency, true, eventLane(), [this, success](double due) {
        {
            std::lock_guard lock(mutex_);
            // Set before the event is raised, so a handler that starts loading at once is not
            // refused. A failed start-up raises the event as well, with false.
            initialized_ = success;
            record(due, success ? "SDK initialised" : "SDK not initialised", "");
        }
        sdkInitialized.raise(MaxSdkConfiguration{success});
    });
}

bool SimulatedMediation::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// ---- loads -------------------------------------------------------------------------------

double SimulatedMediation::unit01() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

// The caller holds `mutex_`, since this advances the generator and uses up the script. Being
// offline decides first, then the script, then the fill rate.
SimulatedMediation::Answer SimulatedMediation::draw(AdFormat format, const std::string& adUnitId) {
    // The same draws for every load, whatever its outcome, so a scripted answer for one
    // format leaves the others' luck alone.
    const double jitter = unit01(), fill = unit01(), network = unit01(), revenue = unit01(), known = unit01();
    Answer a;
    // With the defaults, a jitter draw of 0.4 gives 1.0 + 0.4 * 0.5 = 1.2 seconds.
    a.latency = settings_.loadLatency + jitter * settings_.loadLatencyJitter;
    std::vector<int>& script = script_[formatIndex(format)];
    if (world_.app().internetReachability == NetworkReachability::NotReachable) {
        // An offline load leaves the script untouched, so its next code waits for the first load
        // made online.
        a.code = MaxErrorCode::kNoNetwork;
    } else if (!script.empty()) {
        a.code = script.front();
        // A script of 204, 0 fails one load and fills the next; the load after that goes back to
        // the fill rate.
        script.erase(script.begin());
    } else {
        // The draw is below 1, so a rate of 1 always fills and a rate of 0 never does.
        a.code = fill < settings_.fillRate ? 0 : MaxErrorCode::kNoFill;
    }
    a.ad.adUnitIdentifier = adUnitId;
    a.ad.adFormat = adFormatLabel(format);
    // A draw of 0.73 gives 0.73 * 5 = 3.65, so index 3. The `min` keeps the index in range should
    // the product round up to 5.
    a.ad.networkName = kNetworks[std::min(kNetworkCount - 1, static_cast<size_t>(network * kNetworkCount))];
    // -1 stands for unknown revenue. Otherwise the draw picks a point in the range: 0.5 between
    // 0.0005 and 0.02 gives 0.01025.
    a.ad.revenue = known < settings_.unknownRevenueShare
                       ? -1.0
                       : settings_.revenueMin + revenue * (settings_.revenueMax - settings_.revenueMin);
    return a;
}

void SimulatedMediation::scheduleFailure(double due, AdFormat format, const std::string& adUnitId, int code,
                                         std::string message) {
    // For refusals already known at the call. They still go through the queue, so a caller never
    // hears a failure before its own call returns. The captures are copies because the caller's
    // strings may be gone by then.
    schedule(due, true, eventLane(), [this, format, adUnitId, code, message](double at) {
        {
            std::lock_guard lock(mutex_);
            record(at, std::string(adFormatLabel(format)) + " load failed " + std::to_string(code), adUnitId);
        }
        events(format).loadFailed.raise(adUnitId, MaxErrorInfo{code, message});
    });
}

void SimulatedMediation::loadAd(AdFormat format, const std::string& adUnitId) {
    assert(isFullScreen(format));
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    appendToHistory(loadRequests_, LoadRequest{format, adUnitId, now});
    note(std::string("load ") + adFormatLabel(format) + " " + adUnitId);
    // Refused before a unit is created or a number drawn, so an early call does not shift the luck
    // of later loads.
    if (!initialized_) return scheduleFailure(now, format, adUnitId, MaxErrorCode::kNotInitialised, "SDK not initialised");
    Unit& unit = units_[adUnitId];
    unit.format = format;
    // A load already under way answers for this call too: there will be one event, although both
    // requests are in the history.
    if (unit.loading) return;
    if (unit.ready) {
        // Already holding one: the service answers with it again.
        schedule(now, true, eventLane(), [this, format, adUnitId, ad = unit.ad](double at) {
            {
                std::lock_guard lock(mutex_);
                record(at, std::string(adFormatLabel(format)) + " loaded", adUnitId);
            }
            events(format).loaded.raise(adUnitId, ad);
        });
        return;
    }
    unit.loading = true;
    // The answer carries this number, and `finishLoad` drops one that no longer matches the unit.
    const uint64_t generation = ++unit.generation;
    // The outcome is fixed at the request, not at delivery. Losing the connection while a load is
    // under way does not change its answer, and the order of draws does not depend on which thread
    // delivers.
    const Answer answer = draw(format, adUnitId);
    schedule(now + answer.latency, true, eventLane(), [this, format, adUnitId, answer, generation](double due) {
        finishLoad(format, adUnitId, answer, generation, due);
    });
}

void SimulatedMediation::finishLoad(AdFormat format, const std::string& adUnitId, const Answer& answer,
                                    uint64_t generation, double due) {
    {
        std::lock_guard lock(mutex_);
        auto it = units_.find(adUnitId);
        // An answer that no longer belongs to the unit's current load ends here, with no record
        // and no event.
        if (it == units_.end() || it->second.generation != generation) return;
        it->second.loading = false;
        if (answer.code == 0) {
            it->second.ready = true;  // before the event: a handler that asks sees it ready
            it->second.ad = answer.ad;
            record(due, std::string(adFormatLabel(format)) + " loaded", adUnitId);
        } else {
            record(due, std::string(adFormatLabel(format)) + " load failed " + std::to_string(answer.code), adUnitId);
        }
    }
    // Raised without the lock and from the answer's own copy, so a handler may show or load the
    // same unit at once.
    if (answer.code == 0) events(format).loaded.raise(adUnitId, answer.ad);
    else events(format).loadFailed.raise(adUnitId, MaxErrorInfo{answer.code, failureMessage(answer.code)});
}

bool SimulatedMediation::isAdReady(AdFormat format, const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    // Uses `find`, so asking about an unknown unit does not create it. The format has to match as
    // well as the identifier.
    auto it = units_.find(adUnitId);
    return it != units_.end() && it->second.format == format && it->second.ready;
}

// ---- full-screen ads ---------------------------------------------------------------------

void SimulatedMediation::scheduleDisplayFailure(double due, AdFormat format, const std::string& adUnitId, int code,
                                                std::string message) {
    // No ad was served, so there is no network to name and the revenue is unknown.
    MaxAdInfo ad{adUnitId, adFormatLabel(format), "", -1.0};
    schedule(due, true, eventLane(), [this, format, adUnitId, code, message, ad](double at) {
        {
            std::lock_guard lock(mutex_);
            record(at, std::string(adFormatLabel(format)) + " display failed " + std::to_string(code), adUnitId);
        }
        events(format).displayFailed.raise(adUnitId, MaxErrorInfo{code, message}, ad);
    });
}

// The order of the checks decides which code is reported when several apply. A show refused
// because another ad is up leaves this unit's ad ready for a later try.
void SimulatedMediation::showAd(AdFormat format, const std::string& adUnitId) {
    assert(isFullScreen(format));
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    note(std::string("show ") + adFormatLabel(format) + " " + adUnitId);
    if (!initialized_)
        return scheduleDisplayFailure(now, format, adUnitId, MaxErrorCode::kNotInitialised, "SDK not initialised");
    // `up` stays set until the hidden event clears it, so a show attempted while the last ad is
    // closing is refused. A handler of that hidden event can already show the next one.
    if (showing_.up)
        return scheduleDisplayFailure(now, format, adUnitId, MaxErrorCode::kFullScreenAdAlreadyShowing,
                                      "Another full-screen ad is showing");
    auto it = units_.find(adUnitId);
    if (it == units_.end() || it->second.format != format || !it->second.ready)
        return scheduleDisplayFailure(now, format, adUnitId, MaxErrorCode::kAdNotReady, "Ad not ready");
    it->second.ready = false;  // single use
    // The slot is taken at once, though nothing is drawn until `display` runs, so a second show in
    // the same frame is refused. The fresh id lets later events tell this show from others.
    showing_ = Showing{true, false, false, ++showSeq_, format, adUnitId, it->second.ad};
    schedule(now, true, eventLane(), [this, id = showing_.id](double due) { display(id, due); });
}

void SimulatedMediation::display(uint64_t showId, double due) {
    AdFormat format{};
    std::string unit;
    MaxAdInfo ad;
    {
        std::lock_guard lock(mutex_);
        if (showing_.id != showId || !showing_.up) return;
        showing_.displayed = true;
        // The due time is kept rather than the time of running, so lengths stay exact: a 15-second
        // ad due at 20.0 closes at 35.0 even if the frame came late.
        showing_.displayedAt = due;
        format = showing_.format;
        unit = showing_.adUnitId;
        ad = showing_.ad;
        record(due, std::string(adFormatLabel(format)) + " displayed", unit);
        // Not held back a round, so the revenue may follow the display within the same delivery
        // pass.
        scheduleRevenue(due, false, format, unit, ad);
        // With `autoClose` off the ad stays up until `closeAd` is called.
        if (settings_.autoClose)
            schedule(due + settings_.adLength(format), false, eventLane(),
                     [this, showId](double at) { close(showId, at); });
    }
    // Only a request: the focus itself moves at the main thread's next refresh.
    setFocusLater(false);
    events(format).displayed.raise(unit, ad);
}

void SimulatedMediation::close(uint64_t showId, double due) {
    {
        std::lock_guard lock(mutex_);
        // The timed close and the player's close can both arrive for one show. Whichever runs
        // second finds `closing` set or the id changed and does nothing, so the ending is not
        // played twice.
        if (showing_.id != showId || !showing_.up || !showing_.displayed || showing_.closing) return;
        // Takes the overlay down at the next refresh, while `up` still blocks other shows until
        // the hidden event.
        showing_.closing = true;
        const AdFormat format = showing_.format;
        const std::string unit = showing_.adUnitId;
        const MaxAdInfo ad = showing_.ad;
        auto hidden = [this, showId, format, unit, ad](double at) {
            {
                std::lock_guard lock(mutex_);
                // Frees the slot before the handlers run, and only if it still belongs to this
                // show.
                if (showing_.id == showId) showing_ = Showing{};
                record(at, std::string(adFormatLabel(format)) + " hidden", unit);
            }
            events(format).hidden.raise(unit, ad);
        };
        // Works from its own copies, because when the hidden event comes first `showing_` has
        // already been reset.
        auto reward = [this, format, unit, ad](double at) {
            {
                std::lock_guard lock(mutex_);
                record(at, std::string(adFormatLabel(format)) + " reward", unit);
            }
            events(format).rewardReceived.raise(unit, MaxReward{"coins", 1}, ad);
        };
        // After the focus change, so that the game is back in front before it hears.
        std::vector<std::function<void(double)>> after;
        // The margin absorbs rounding in the sum. For a 15-second ad displayed at 20.0, a close
        // due at 35.0 counts as watched and one at 34.9 does not.
        const bool watched = due >= showing_.displayedAt + settings_.adLength(format) - 1e-6;
        if (format != AdFormat::Rewarded || !watched) {
            after = {hidden};  // closed early, a rewarded ad earns nothing
        } else {
            switch (settings_.rewardOrder) {
                case RewardOrder::RewardFirst: after = {reward, hidden}; break;
                case RewardOrder::HiddenFirst: after = {hidden, reward}; break;
                case RewardOrder::RewardMissing: after = {hidden}; break;
                case RewardOrder::RewardTwice: after = {reward, reward, hidden}; break;
            }
        }
        // These share one due time, and the queue keeps equal times in the order they were
        // scheduled, so the order in `after` is the order of delivery. Holding them for the next
        // round leaves room for the refresh that returns the focus.
        for (auto& run : after) schedule(due, true, eventLane(), std::move(run));
    }
    setFocusLater(true);
}

void SimulatedMediation::closeAd() {
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    if (!showing_.up || showing_.closing) return;
    // Closing goes through the queue, so it runs where the other events do. The id is carried
    // along because this show may have ended by then, and a repeated call is dropped by `close`.
    schedule(now, true, eventLane(), [this, id = showing_.id](double due) { close(id, due); });
}

void SimulatedMediation::clickAd() {
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    if (!showing_.up || showing_.closing) return;
    // The ad's details are copied now, since the show may be over when the event runs. A click
    // does not close the ad.
    schedule(now, true, eventLane(),
             [this, format = showing_.format, unit = showing_.adUnitId, ad = showing_.ad](double due) {
                 {
                     std::lock_guard lock(mutex_);
                     record(due, std::string(adFormatLabel(format)) + " clicked", unit);
                 }
                 events(format).clicked.raise(unit, ad);
             });
}

void SimulatedMediation::scheduleRevenue(double due, bool nextPump, AdFormat format, const std::string& adUnitId,
                                         const MaxAdInfo& ad) {
    // Takes the client lane whatever `eventLane()` says, so revenue handlers must expect another
    // thread even when the other events come on the main one.
    schedule(due, nextPump, Lane::Client, [this, format, adUnitId, ad](double at) {
        {
            std::lock_guard lock(mutex_);
            record(at, std::string(adFormatLabel(format)) + " revenue", adUnitId);
        }
        events(format).revenuePaid.raise(adUnitId, ad);
    });
}

bool SimulatedMediation::fullScreenAdShowing() const {
    std::lock_guard lock(mutex_);
    // True from an accepted show until its hidden event, which includes the time before display
    // and while closing.
    return showing_.up;
}

// ---- ad views ----------------------------------------------------------------------------

void SimulatedMediation::createAdView(AdFormat format, const std::string& adUnitId, AdViewPosition position) {
    assert(!isFullScreen(format));
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    appendToHistory(loadRequests_, LoadRequest{format, adUnitId, now});
    note(std::string("create ") + adFormatLabel(format) + " " + adUnitId);
    auto existing = views_.find(adUnitId);
    if (existing != views_.end()) {
        // Creating an existing view only moves it; no second load starts, although the request is
        // in the history.
        existing->second.state.position = position;
        return;
    }
    View& view = views_[adUnitId];
    // The bare `kMaxOverlayIds` is the full-screen ad's overlay, so the counter must not yield 0.
    // A view created again after being destroyed gets a new number.
    view.overlayId = kMaxOverlayIds + nextOverlay_++;
    view.state.format = format;
    view.state.position = position;
    if (!initialized_) return scheduleFailure(now, format, adUnitId, MaxErrorCode::kNotInitialised, "SDK not initialised");
    view.loading = true;
    const uint64_t generation = ++view.generation;
    const Answer answer = draw(format, adUnitId);
    schedule(now + answer.latency, true, eventLane(), [this, adUnitId, answer, generation](double due) {
        finishViewLoad(adUnitId, answer, generation, due);
    });
}

void SimulatedMediation::finishViewLoad(const std::string& adUnitId, const Answer& answer, uint64_t generation,
                                        double due) {
    AdFormat format{};
    {
        std::lock_guard lock(mutex_);
        auto it = views_.find(adUnitId);
        // Destroying the view removes its entry, so an answer that finds none is dropped without
        // an event.
        if (it == views_.end() || it->second.generation != generation) return;
        View& view = it->second;
        format = view.state.format;
        view.loading = false;
        if (answer.code == 0) {
            view.state.loaded = true;
            view.ad = answer.ad;
            view.revenuePaid = false;
            record(due, std::string(adFormatLabel(format)) + " loaded", adUnitId);
            // An impression needs a view both loaded and visible. If it was shown before the load
            // finished, the revenue is due now; otherwise `showAdView` pays it. `revenuePaid`
            // keeps one loaded ad from paying twice.
            if (view.state.visible) {
                view.revenuePaid = true;
                scheduleRevenue(due, false, format, adUnitId, view.ad);
            }
        } else {
            record(due, std::string(adFormatLabel(format)) + " load failed " + std::to_string(answer.code), adUnitId);
        }
    }
    if (answer.code == 0) events(format).loaded.raise(adUnitId, answer.ad);
    else events(format).loadFailed.raise(adUnitId, MaxErrorInfo{answer.code, failureMessage(answer.code)});
}

void SimulatedMediation::setAdViewExtraParameter(const std::string& adUnitId, const std::string& key,
                                                 const std::string& value) {
    std::lock_guard lock(mutex_);
    note("extra " + adUnitId + " " + key + "=" + value);
    // The call is noted either way, but a value for a view that does not exist is not kept for
    // later.
    if (auto it = views_.find(adUnitId); it != views_.end()) it->second.state.extras[key] = value;
}

void SimulatedMediation::showAdView(const std::string& adUnitId) {
    const double now = world_.time().unscaledTime;
    {
        std::lock_guard lock(mutex_);
        note("showView " + adUnitId);
        auto it = views_.find(adUnitId);
        if (it == views_.end()) return;
        View& view = it->second;
        view.state.visible = true;
        // Covers the view that loaded before it was shown. Hiding and showing it again pays
        // nothing more.
        if (view.state.loaded && !view.revenuePaid) {
            view.revenuePaid = true;
            scheduleRevenue(now, true, view.state.format, adUnitId, view.ad);
        }
    }
    // Has to wait until the lock is released, because `refreshOverlays` takes it again.
    refreshOverlays();
}

void SimulatedMediation::hideAdView(const std::string& adUnitId) {
    {
        std::lock_guard lock(mutex_);
        note("hideView " + adUnitId);
        // The view keeps its loaded ad, so showing it again needs no new load.
        if (auto it = views_.find(adUnitId); it != views_.end()) it->second.state.visible = false;
    }
    refreshOverlays();
}

void SimulatedMediation::destroyAdView(const std::string& adUnitId) {
    {
        std::lock_guard lock(mutex_);
        note("destroyView " + adUnitId);
        // Also forgets the view's position and extra parameters. An unknown identifier is simply
        // ignored.
        views_.erase(adUnitId);
    }
    refreshOverlays();
}

namespace {
// Where an ad view of each position sits: the same fractions of the view and of the screen.
Vec2 placement(AdViewPosition p) {
    // Y runs upwards, so 1 is the top: TopRight puts the view's top right corner on that corner of
    // the screen.
    switch (p) {
        case AdViewPosition::TopLeft: return {0.0f, 1.0f};
        case AdViewPosition::TopCenter: return {0.5f, 1.0f};
        case AdViewPosition::TopRight: return {1.0f, 1.0f};
        case AdViewPosition::Centered: return {0.5f, 0.5f};
        case AdViewPosition::CenterLeft: return {0.0f, 0.5f};
        case AdViewPosition::CenterRight: return {1.0f, 0.5f};
        case AdViewPosition::BottomLeft: return {0.0f, 0.0f};
        case AdViewPosition::BottomCenter: return {0.5f, 0.0f};
        case AdViewPosition::BottomRight: return {1.0f, 0.0f};
    }
    return {0.5f, 0.0f};
}
const char* overlayKind(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::MRec: return "mrec";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app_open";
    }
    return "";
}
}  // namespace

void SimulatedMediation::refreshOverlays() {
    // A handler on the client's thread can get here through a view call. It leaves the work to the
    // main thread, whose next `deliverUntil` refreshes again.
    if (std::this_thread::get_id() != mainThread_) return;
    const double now = world_.time().unscaledTime;
    std::vector<ScreenOverlay> up;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [unit, view] : views_) {
            if (!view.state.visible || !view.state.loaded) continue;
            const AdViewSize size = adViewSize(view.state.format);
            const Vec2 at = placement(view.state.position);
            up.push_back(adViewOverlay(view.overlayId, overlayKind(view.state.format), "MAX", size.width, size.height,
                                       at.x, at.y));
        }
        // Nothing is drawn between the show call and the display event, nor once closing has
        // begun.
        if (showing_.up && showing_.displayed && !showing_.closing) {
            // Displayed at 20.0 for 15 seconds, an ad has 3 left at 32.0. Without automatic
            // closing it can stay past its length, so the overlay is given 0 instead of a negative
            // time.
            const double left = showing_.displayedAt + settings_.adLength(showing_.format) - now;
            up.push_back(fullScreenAdOverlay(kMaxOverlayIds, overlayKind(showing_.format), "MAX",
                                             static_cast<float>(std::max(0.0, left)), [this] { closeAd(); }));
        }
    }
    // Done outside the lock, as the full-screen overlay's callback, `closeAd`, takes it. The list
    // is rebuilt in full, so a view missing from it is one that should no longer be up.
    syncAdOverlays(world_.app().overlays(), std::move(up), overlaysUp_);
    // Reads the request and resets it to -1, meaning none, in one step. A request made meanwhile
    // by the client's thread is not lost, and each is applied once.
    if (const int focus = focusWanted_.exchange(-1); focus >= 0) world_.app().setFocus(focus == 1);
}

void SimulatedMediation::clickAdView(const std::string& adUnitId) {
    const double now = world_.time().unscaledTime;
    std::lock_guard lock(mutex_);
    auto it = views_.find(adUnitId);
    // A view that is hidden or has no ad yet cannot be clicked.
    if (it == views_.end() || !it->second.state.visible || !it->second.state.loaded) return;
    schedule(now, true, eventLane(), [this, format = it->second.state.format, adUnitId, ad = it->second.ad](double due) {
        {
            std::lock_guard lock(mutex_);
            record(due, std::string(adFormatLabel(format)) + " clicked", adUnitId);
        }
        events(format).clicked.raise(adUnitId, ad);
    });
}

// ---- scripting and observation -----------------------------------------------------------

void SimulatedMediation::scriptLoads(AdFormat format, const std::vector<int>& codes) {
    assert(std::this_thread::get_id() == mainThread_);
    for (int c : codes) {
        assert(isScriptableLoadCode(c));
        // Added behind codes still waiting, including those from the profile, so these answers
        // come after them.
        script_[formatIndex(format)].push_back(c);
    }
}

std::vector<SimulatedMediation::LoadRequest> SimulatedMediation::loadRequests() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can read it while events go on. At 10000 entries the next append drops
    // the oldest 2501, so positions are not stable over a long session.
    return loadRequests_;
}

std::vector<std::string> SimulatedMediation::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<SimulatedMediation::Delivery> SimulatedMediation::deliveries() const {
    std::lock_guard lock(mutex_);
    // Entries stand in the order the events ran, those of both lanes together.
    return deliveries_;
}

std::optional<SimulatedMediation::AdViewState> SimulatedMediation::adView(const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    auto it = views_.find(adUnitId);
    // Empty before the view is created and after it is destroyed. Otherwise the result is a
    // snapshot that does not follow later changes.
    if (it == views_.end()) return std::nullopt;
    return it->second.state;
}

std::string SimulatedMediation::sdkKey() const {
    std::lock_guard lock(mutex_);
    return sdkKey_;
}

std::vector<std::string> SimulatedMediation::testDevices() const {
    std::lock_guard lock(mutex_);
    return testDevices_;
}

}  // namespace sky
