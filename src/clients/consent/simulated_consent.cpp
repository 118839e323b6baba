/*
 * Plays the consent service by queueing its answers on the world's unscaled clock. A request,
 * load, show or user choice puts a closure into items_ through schedule(); deliverUntil() then
 * advances the clock and lets the due closures run, on the worker thread or, when kClientThreads
 * is false, on the calling thread. Shared state is guarded by mutex_, which is released before a
 * caller's callback runs, so the callback may call the client again. A form can be loaded only
 * after a successful update has made one available, and it has to be loaded before it is shown.
 */
#include "clients/consent/simulated_consent.h"

#include <algorithm>
#include <cassert>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "clients/delivery_queue.h"
#include "clients/history.h"
#include "engine/data_file.h"
#include "engine/world.h"

namespace sky {

namespace {

// showForm recognises its own forms by casting to this type. The flag is set when the form goes on
// screen, so a show that fails beforehand does not use the form up.
struct SimulatedForm final : ConsentForm {
    bool used = false;  // main thread only
};

constexpr const char* kFormText =
    "We and our partners use your data to show you ads that suit you. Do you agree? "
    "You can change your choice at any time in the settings.";

}  // namespace

const char* consentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: return "UNKNOWN";
        case ConsentStatus::NotRequired: return "NOT_REQUIRED";
        case ConsentStatus::Required: return "REQUIRED";
        case ConsentStatus::Obtained: return "OBTAINED";
    }
    return "";
}

std::string describe(const FormError& error) { return "code " + std::to_string(error.code) + ": " + error.message; }

// The scripted error lists are copied because settings_ is const and nextScripted consumes entries
// as calls are made.
SimulatedConsent::SimulatedConsent(World& world, ConsentSettings settings)
    : world_(world),
      settings_(std::move(settings)),
      mainThread_(std::this_thread::get_id()),
      storePath_(world.settings().dataDir.empty() ? std::filesystem::path()
                                                  : world.settings().dataDir / kStoreFileName),
      updateErrors_(settings_.updateErrors),
      loadErrors_(settings_.loadErrors),
      showErrors_(settings_.showErrors) {
    if (settings_.reset) {
        std::error_code ec;
        if (!storePath_.empty()) std::filesystem::remove(storePath_, ec);
    } else {
        loadAnswer();
    }
    // Started last, since loadAnswer above writes answer_ without the lock.
    if (kClientThreads) thread_ = std::thread([this] { workerLoop(); });
}

SimulatedConsent::~SimulatedConsent() {
    {
        // The flag is set under the lock so that the worker cannot test it, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Joining waits for a closure that is still running; those left in the queue are dropped
    // without their callbacks being called.
    if (thread_.joinable()) thread_.join();
    if (showing_) world_.app().overlays().hide(kOverlayId);
}

// ---- the stored answer -------------------------------------------------------------------

void SimulatedConsent::loadAnswer() {
    std::string missing;
    // With no store path or no file yet, answer_ stays empty and nothing is logged: the user has
    // simply not chosen.
    if (storePath_.empty() || !fileExists(storePath_, missing)) return;
    std::string text, problem;
    nlohmann::json j;
    if (readDataFile(storePath_, text, problem, 4096) && parseJson(text, j, problem) && j.is_object() && j.contains("answer") && j["answer"].is_string() &&
        (j["answer"] == "accepted" || j["answer"] == "declined")) {
        answer_ = j["answer"].get<std::string>();
        return;
    }
    world_.log().error("consent: " + storePath_.string() +
                       " is damaged; the user's answer counts as not given and will be asked again");
}

// Takes mutex_ itself, so it must be called without it; the mutex is not recursive. The answer is
// copied out so that the lock is not held during file work.
void SimulatedConsent::saveAnswer() {
    if (storePath_.empty()) return;
    std::string answer;
    {
        std::lock_guard lock(mutex_);
        answer = answer_;
    }
    std::error_code ec;
    // An empty answer is stored as the absence of the file, which is how reset() clears it.
    if (answer.empty()) {
        std::filesystem::remove(storePath_, ec);
        return;
    }
    std::filesystem::create_directories(storePath_.parent_path(), ec);
    // The text goes to a temporary file beside the store and is then renamed over it, so the old
    // file is not truncated in place. The inner block closes the stream, and so flushes it, before
    // the rename.
    const std::filesystem::path temp = storePath_.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << nlohmann::json{{"answer", answer}}.dump() << "\n";
        if (!out) {
            world_.log().error("consent: cannot write " + temp.string() + "; the answer lasts for this run only");
            return;
        }
    }
    std::filesystem::rename(temp, storePath_, ec);
    if (ec) world_.log().error("consent: cannot replace " + storePath_.string() + ": " + ec.message());
}

// ---- delivery ----------------------------------------------------------------------------

void SimulatedConsent::schedule(double latency, std::function<void(double)> run) {
    // Needs mutex_ held. At time 10.0 with latency 0.5 the item is due at 10.5; if pump_ is 7 it
    // may run from pump 8 on. A closure queued by a callback during pump 8 gets 9, so even zero
    // latency waits for a later pump.
    const double due = world_.time().unscaledTime + latency;
    Item item{due, seq_++, pump_ + 1, std::move(run)};
    // The queue is kept sorted by due time, and seq keeps answers due at the same time in the
    // order they were asked for.
    auto at = std::upper_bound(items_.begin(), items_.end(), item, [](const Item& a, const Item& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    items_.insert(at, std::move(item));
}

// Finds the first item that may run now, or -1. The scan stops at the first item due after clock_,
// but only skips one queued during this pump, since a later item may be older. With clock_ 12 and
// pump_ 5, items due 11 (not before pump 6) and 11.5 (not before pump 5) give index 1.
long SimulatedConsent::nextEligible() const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].due > clock_) break;
        if (items_[i].notBeforePump <= pump_) return static_cast<long>(i);
    }
    return -1;
}

// Uses up one entry per call. An empty text takes its turn but returns nothing, as does an
// exhausted list, so the list ["Network timeout", ""] scripts one failure and then none.
std::optional<std::string> SimulatedConsent::nextScripted(std::vector<std::string>& list) {
    if (list.empty()) return std::nullopt;
    std::string text = std::move(list.front());
    list.erase(list.begin());
    if (text.empty()) return std::nullopt;
    return text;
}

void SimulatedConsent::record(double due, std::string event) {
    appendToHistory(deliveries_, Delivery{due, std::move(event), std::this_thread::get_id() != mainThread_});
}

// Sleeps until deliverUntil grants a turn and an item is eligible, runs that one item, then looks
// again. A stop is checked first, so shutdown does not drain the queue.
void SimulatedConsent::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        long index = -1;
        wake_.wait(lock, [&] {
            if (stop_) return true;
            // Without the grant nothing runs, even if due, which keeps callbacks from running
            // between pumps.
            index = grant_ ? nextEligible() : -1;
            return index >= 0;
        });
        if (stop_) return;
        Item item = std::move(items_[static_cast<size_t>(index)]);
        items_.erase(items_.begin() + index);
        // Set before unlocking, because the item has already left the queue: without it
        // deliverUntil could see nothing eligible and return while the callback is still running.
        busy_ = true;
        lock.unlock();
        item.run(item.due);
        lock.lock();
        busy_ = false;
        wake_.notify_all();
    }
}

void SimulatedConsent::deliverDue() { deliverUntil(world_.time().unscaledTime); }

// Blocks the main thread until every eligible answer has run, so a callback on the worker must not
// wait for the main thread.
void SimulatedConsent::deliverUntil(double unscaledTime) {
    assert(std::this_thread::get_id() == mainThread_);
    std::unique_lock lock(mutex_);
    // The clock never goes back: an earlier time than the last one leaves it where it was.
    clock_ = std::max(clock_, unscaledTime);
    // Makes everything queued before this call eligible, while what callbacks add during it has to
    // wait. That also ends the loop when a callback keeps asking again at zero latency.
    ++pump_;
    if (!kClientThreads) {
        // The index is looked up afresh after each item, since the callback ran unlocked and may
        // have inserted others.
        for (long index = nextEligible(); index >= 0; index = nextEligible()) {
            Item item = std::move(items_[static_cast<size_t>(index)]);
            items_.erase(items_.begin() + index);
            lock.unlock();
            item.run(item.due);
            lock.lock();
        }
        return;
    }
    grant_ = true;
    wake_.notify_all();
    wake_.wait(lock, [&] { return !busy_ && nextEligible() < 0; });
    grant_ = false;
}

// ---- the service -------------------------------------------------------------------------

void SimulatedConsent::requestConsentInfoUpdate(const ConsentRequestParameters& request, UpdateDone done) {
    const bool offline = world_.app().internetReachability == NetworkReachability::NotReachable;
    std::lock_guard lock(mutex_);
    appendToHistory(calls_, std::string("update"));
    std::optional<FormError> error;
    if (auto scripted = nextScripted(updateErrors_)) error = FormError{ConsentErrorCode::kInternal, *scripted};
    else if (offline && !request.tagForUnderAgeOfConsent)
        error = FormError{ConsentErrorCode::kNetwork, "Error making request: the network is unreachable"};
    // Where the device counts as being: a listed test device takes the debug geography.
    bool inRegion = settings_.inEEA;
    const auto& ids = request.debug.testDeviceHashedIds;
    // The debug geography counts only when it is not Disabled and the request lists this device.
    // With inEEA false, a request for EEA gives true if deviceId is listed and leaves false if it
    // is not.
    if (request.debug.geography != DebugGeography::Disabled &&
        std::find(ids.begin(), ids.end(), settings_.deviceId) != ids.end())
        inRegion = request.debug.geography == DebugGeography::EEA;
    const bool underAge = request.tagForUnderAgeOfConsent;
    // The error and region are fixed when the call is made, but answer_ is read on delivery, so a
    // choice made in between counts. A failed update leaves the earlier status and form
    // availability as they were.
    schedule(settings_.updateLatency, [this, error, inRegion, underAge, done = std::move(done)](double due) {
        {
            std::lock_guard lock(mutex_);
            if (error) {
                record(due, "update failed");
            } else {
                record(due, "update");
                updated_ = true;
                inRegion_ = inRegion && !underAge;
                // An under-age user is not asked: no form, nothing to consent to.
                available_ = settings_.formAvailable && !underAge;
                // A forced status wins over region and stored answer. Otherwise, inside the region
                // any stored answer gives Obtained, "declined" as much as "accepted": it means the
                // user has chosen, not that they agreed.
                if (settings_.forcedStatus) status_ = *settings_.forcedStatus;
                else if (!inRegion_) status_ = ConsentStatus::NotRequired;
                else status_ = answer_.empty() ? ConsentStatus::Required : ConsentStatus::Obtained;
            }
        }
        done(error);
    });
}

bool SimulatedConsent::isConsentFormAvailable() const {
    std::lock_guard lock(mutex_);
    return updated_ && available_;
}

ConsentStatus SimulatedConsent::consentStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void SimulatedConsent::loadForm(LoadDone done) {
    std::lock_guard lock(mutex_);
    appendToHistory(calls_, std::string("load"));
    std::optional<FormError> error;
    // Availability is checked before the script, so a load refused here does not use up a scripted
    // entry.
    if (!updated_ || !available_) error = FormError{ConsentErrorCode::kFormUnavailable, "form unavailable"};
    else if (auto scripted = nextScripted(loadErrors_)) error = FormError{ConsentErrorCode::kInternal, *scripted};
    std::shared_ptr<ConsentForm> form;
    if (!error) form = std::make_shared<SimulatedForm>();
    // A failure has no latency but still goes through the queue, so the callback never runs inside
    // loadForm itself.
    schedule(error ? 0.0 : settings_.loadLatency, [this, error, form, done = std::move(done)](double due) {
        {
            std::lock_guard lock(mutex_);
            record(due, error ? "load failed" : "load");
        }
        done(form, error);
    });
}

void SimulatedConsent::showForm(const std::shared_ptr<ConsentForm>& form, Dismissed dismissed) {
    assert(std::this_thread::get_id() == mainThread_);
    auto* simulated = dynamic_cast<SimulatedForm*>(form.get());
    std::optional<FormError> error;
    {
        std::lock_guard lock(mutex_);
        appendToHistory(calls_, std::string("show"));
        // The null form and the foreign form both end here, as the cast gives null for either. The
        // script comes last, so the refusals before it consume no entry, and a scripted failure
        // leaves the form unused and fit to be shown again.
        if (!simulated) error = FormError{ConsentErrorCode::kFormUnavailable, "form unavailable"};
        else if (simulated->used) error = FormError{ConsentErrorCode::kFormAlreadyUsed, "the form was already shown"};
        else if (showing_) error = FormError{ConsentErrorCode::kFormAlreadyShowing, "a form is already on screen"};
        else if (auto scripted = nextScripted(showErrors_)) error = FormError{ConsentErrorCode::kInternal, *scripted};
        if (error) {
            schedule(0.0, [this, error, dismissed = std::move(dismissed)](double due) {
                {
                    std::lock_guard lock(mutex_);
                    record(due, "show failed");
                }
                dismissed(error);
            });
            return;
        }
        simulated->used = true;
        showing_ = true;
        dismissed_ = std::move(dismissed);
    }
    ScreenOverlay overlay;
    overlay.id = kOverlayId;
    overlay.kind = "consent";
    overlay.network = kName;
    overlay.label = kFormText;
    overlay.fullScreen = true;
    // The order has to agree with kAcceptButton 0, kDeclineButton 1 and kCloseButton 2.
    overlay.buttons = {"Accept", "Decline", "Close"};
    // Any index other than accept or decline counts as a dismissal. The handler holds this, and
    // the destructor hides the overlay if it is still showing.
    overlay.onButton = [this](int button) {
        answer(button == kAcceptButton    ? ConsentChoice::Accept
               : button == kDeclineButton ? ConsentChoice::Decline
                                          : ConsentChoice::Dismiss);
    };
    world_.app().overlays().show(std::move(overlay));
    world_.app().setFocus(false);
}

// Ends the form on screen, whether through its buttons or a direct call. Clearing showing_ first
// makes a second answer return false, so the dismissal callback is queued once.
bool SimulatedConsent::answer(ConsentChoice choice) {
    assert(std::this_thread::get_id() == mainThread_);
    Dismissed dismissed;
    {
        std::lock_guard lock(mutex_);
        if (!showing_) return false;
        showing_ = false;
        dismissed = std::move(dismissed_);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        dismissed_ = nullptr;
        // Accept and decline take effect at once, without another update. Closing the form changes
        // neither answer nor status, so a user whose status was Required can be asked again.
        if (choice != ConsentChoice::Dismiss) {
            answer_ = choice == ConsentChoice::Accept ? "accepted" : "declined";
            status_ = ConsentStatus::Obtained;
        }
    }
    world_.app().overlays().hide(kOverlayId);  // pressing an overlay runs a copy of its handler
    world_.app().setFocus(true);
    // Has to come before the lock below, because saveAnswer locks mutex_ itself.
    if (choice != ConsentChoice::Dismiss) saveAnswer();
    std::lock_guard lock(mutex_);
    schedule(settings_.dismissLatency, [this, dismissed = std::move(dismissed)](double due) {
        {
            std::lock_guard lock(mutex_);
            record(due, "dismissed");
        }
        if (dismissed) dismissed(std::nullopt);
    });
    return true;
}

bool SimulatedConsent::formShowing() const {
    std::lock_guard lock(mutex_);
    return showing_;
}

// Answers already queued are kept, so an update requested earlier still arrives afterwards and
// sets the state again, now without a stored answer.
void SimulatedConsent::reset() {
    {
        std::lock_guard lock(mutex_);
        appendToHistory(calls_, std::string("reset"));
        answer_.clear();
        updated_ = available_ = inRegion_ = false;
        status_ = ConsentStatus::Unknown;
    }
    saveAnswer();
}

std::string SimulatedConsent::storedAnswer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}

std::vector<std::string> SimulatedConsent::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Returns a copy made under the lock, so the caller can go through it while the worker adds more.
std::vector<SimulatedConsent::Delivery> SimulatedConsent::deliveries() const {
    std::lock_guard lock(mutex_);
    return deliveries_;
}

}  // namespace sky
