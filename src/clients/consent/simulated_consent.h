#pragma once
// The consent service simulated in-process, answering from its own thread.
//
// Time is the world's unscaled clock. An update, a form load and a dismissal are answers
// due at a simulated time; at the start of each frame `deliverDue()` lets the answers due
// by then run on the client's thread, in due order, and waits until they have run, so a
// headless run is repeatable. Answers asked for during a frame come in a later one.
//
// The service's rules: the update needs the network; the state comes from where the
// device is (or, for a listed test device, the request's debug geography) and from the
// stored answer (obtained once the user has chosen). The answer persists in the client's
// own file (DATA/consent.json) and `reset` clears it. Loading a form before an update or
// when the app has none fails with "form unavailable". A form shows once: as a full-screen
// overlay with Accept, Decline and Close, holding the application's focus until the user
// answers; then the focus returns and the dismissal callback runs.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/consent/consent_client.h"
#include "clients/consent/consent_profile.h"

namespace sky {

class World;

enum class ConsentChoice { Accept, Decline, Dismiss };

class SimulatedConsent final : public ConsentClient {
public:
    static constexpr const char* kName = "Consent";
    static constexpr const char* kStoreFileName = "consent.json";
    static constexpr int kOverlayId = 4200;  // the form's screen overlay
    static constexpr int kAcceptButton = 0, kDeclineButton = 1, kCloseButton = 2;

    // Built on the main thread; must be destroyed before `world`.
    explicit SimulatedConsent(World& world, ConsentSettings settings = {});
    ~SimulatedConsent() override;
    SimulatedConsent(const SimulatedConsent&) = delete;
    SimulatedConsent& operator=(const SimulatedConsent&) = delete;

    std::string name() const override { return kName; }
    void requestConsentInfoUpdate(const ConsentRequestParameters& request, UpdateDone done) override;
    bool isConsentFormAvailable() const override;
    ConsentStatus consentStatus() const override;
    void loadForm(LoadDone done) override;
    void showForm(const std::shared_ptr<ConsentForm>& form, Dismissed dismissed) override;
    void reset() override;

    // The clock. Call once per frame from the main thread, before the world's dispatcher runs.
    void deliverDue();
    void deliverUntil(double unscaledTime);

    // What the user does to the form on screen (main thread); false when none is shown.
    bool answer(ConsentChoice choice);
    bool formShowing() const;
    // "accepted", "declined", or empty when the user has not chosen.
    std::string storedAnswer() const;
    // Every call made to the client, in order: "update", "load", "show", "reset".
    std::vector<std::string> calls() const;
    struct Delivery {
        double time;
        std::string event;  // "update", "update failed", "load", "load failed", "dismissed", "show failed"
        bool onClientThread;
    };
    std::vector<Delivery> deliveries() const;
    std::thread::id clientThread() const { return thread_.get_id(); }
    const ConsentSettings& settings() const { return settings_; }

private:
    struct Item {
        double due;
        uint64_t seq;
        uint64_t notBeforePump;
        std::function<void(double due)> run;
    };

    // Under the lock.
    void schedule(double latency, std::function<void(double)> run);
    long nextEligible() const;
    std::optional<std::string> nextScripted(std::vector<std::string>& list);
    void record(double due, std::string event);
    void saveAnswer();  // main thread
    void loadAnswer();  // construction
    void workerLoop();

    World& world_;
    const ConsentSettings settings_;
    const std::thread::id mainThread_;
    const std::filesystem::path storePath_;  // empty: kept in memory

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::vector<Item> items_;  // by (due, seq)
    uint64_t seq_ = 0;
    uint64_t pump_ = 0;
    double clock_ = -1.0;
    bool grant_ = false;
    bool busy_ = false;
    bool stop_ = false;
    bool updated_ = false;
    bool available_ = false;
    bool inRegion_ = false;  // the last update placed the device in the EEA
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::string answer_;
    std::vector<std::string> updateErrors_, loadErrors_, showErrors_;
    std::vector<std::string> calls_;
    std::vector<Delivery> deliveries_;
    // Main thread only: the form on screen and what to call when it is dismissed.
    bool showing_ = false;
    Dismissed dismissed_;

    std::thread thread_;  // last
};

}  // namespace sky
