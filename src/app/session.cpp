/*
 * Builds one run from its options, feeds it before each frame and decides when, and with which
 * exit code, it ends. open() must succeed before the per-frame calls, which use the world and
 * clients it creates. Client events, scripted input and the autopilot act on the world in that
 * order, and between frames finished() weighs the autopilot's outcome, the quit flag and the
 * clock. The clients sit in the shared clients() registry, while the session keeps plain pointers
 * to three of them to deliver their events.
 */
#include "app/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/autopilot.h"
#include "app/dump.h"
#include "app/input_script.h"
#include "clients/ad_network/ad_network_profile.h"
#include "clients/ad_network/simulated_ad_network.h"
#include "clients/analytics/simulated_analytics.h"
#include "clients/clients.h"
#include "clients/consent/consent_profile.h"
#include "clients/consent/simulated_consent.h"
#include "clients/mediation/mediation_profile.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "game/game_types.h"

namespace sky {
namespace {

constexpr double kAutopilotSeconds = 300.0;  // the autopilot's limit when --seconds is not given

void printLine(LogLevel level, std::string_view line) {
    std::FILE* out = level == LogLevel::Error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    if (level == LogLevel::Error) std::fflush(stdout);
}

}  // namespace

// The script object exists even when no script is named, so beforeFrame() and takeScreenshots()
// need no null check.
Session::Session(const Options& options, SessionSettings settings)
    : options_(options), settings_(settings), script_(std::make_unique<InputScript>()) {}

Session::~Session() {
    // The autopilot was built on the world, so it is released while the world still exists.
    pilot_.reset();
    // The clients talk to the world, so they go first.
    if (clientsInstalled_) clients() = Clients{};
    world_.reset();
}

// The profiles and the script are read first, so a bad one ends the attempt before a world exists
// or clients are installed. After a later failure the destructor takes both down.
bool Session::open() {
    registerGameTypes();
    MediationSettings adSettings;
    if (!options_.adsProfile.empty()) {
        std::string error;
        if (!loadMediationProfile(options_.adsProfile, adSettings, error)) {
            std::fprintf(stderr, "skyward: %s\n", error.c_str());
            return false;
        }
    }
    AdNetworkSettings admobSettings;
    if (!options_.admobProfile.empty()) {
        std::string error;
        if (!loadAdNetworkProfile(options_.admobProfile, admobSettings, error)) {
            std::fprintf(stderr, "skyward: %s\n", error.c_str());
            return false;
        }
    }
    ConsentSettings consentSettings;
    if (!options_.consentProfile.empty()) {
        std::string error;
        if (!loadConsentProfile(options_.consentProfile, consentSettings, error)) {
            std::fprintf(stderr, "skyward: %s\n", error.c_str());
            return false;
        }
    }
    if (!options_.script.empty()) {
        std::vector<std::string> problems;
        if (!script_->load(options_.script, problems)) {
            for (auto& p : problems) std::fprintf(stderr, "skyward: %s\n", p.c_str());
            return false;
        }
        if (script_->takesScreenshots() && !settings_.pictures) {
            std::fprintf(stderr, "skyward: %s takes screenshots, which a headless run only draws with --render WxH\n",
                         options_.script.c_str());
            return false;
        }
    }

    WorldSettings settings;
    settings.contentDir = options_.contentDir.empty() ? defaultContentDir() : options_.contentDir;
    settings.dataDir = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    settings.seed = options_.seed;
    world_ = std::make_unique<World>(settings);
    World& world = *world_;
    world.log().addSink(printLine);
    if (options_.memoryMb) world.app().systemMemorySize = *options_.memoryMb;

    // The simulated platform clients live as long as this world.
    clients().analytics = std::make_unique<SimulatedAnalytics>(world);
    auto mediation = std::make_unique<SimulatedMediation>(world, adSettings);
    // Taken before the move empties the unique_ptr. The registry owns the object, so ads_ is valid
    // only until that entry is replaced; admob_ and consent_ follow the same pattern.
    ads_ = mediation.get();
    clients().mediation = std::move(mediation);
    auto network = std::make_unique<SimulatedAdNetwork>(world, admobSettings);
    admob_ = network.get();
    clients().adNetwork = std::move(network);
    auto consent = std::make_unique<SimulatedConsent>(world, consentSettings);
    consent_ = consent.get();
    clients().consent = std::move(consent);
    clientsInstalled_ = true;

    std::string error;
    if (!world.scenes().loadBuildList(error)) {
        std::fprintf(stderr, "skyward: %s\n", error.c_str());
        return false;
    }
    bool loaded = options_.scene.empty() ? world.scenes().loadScene(0) : world.scenes().loadScene(options_.scene);
    if (!loaded || !world.scenes().activeScene()) {
        std::fprintf(stderr, "skyward: the scene '%s' could not be loaded\n",
                     options_.scene.empty() ? "of build index 0" : options_.scene.c_str());
        return false;
    }
    if (options_.autopilot)
        pilot_ = std::make_unique<Autopilot>(world, options_.crashTest ? Autopilot::Goal::Crash
                                                                       : Autopilot::Goal::FlyTheRoute);

    // A run of S seconds is S * 60 frames of 1/60 s in a headless run; a window's frames
    // end at the same moment of unscaled time.
    const double seconds = options_.seconds ? *options_.seconds : (pilot_ ? kAutopilotSeconds : -1.0);
    // Rounds to whole frames: 0.99 s gives 59.4 + 0.5 = 59.9, cut to 59 frames, so the end is
    // 59/60 s. Negative seconds leave endTime_ at -1, a run without a time limit.
    if (seconds >= 0.0) endTime_ = static_cast<double>(static_cast<long long>(seconds * 60.0 + 0.5)) / 60.0;
    return true;
}

void Session::beforeFrame() {
    // Client events due by now (ads of both networks, consent answers) reach the game
    // before this frame runs.
    ads_->deliverDue();
    admob_->deliverDue();
    consent_->deliverDue();
    script_->apply(*world_, world_->time().unscaledTime);
    // The autopilot plays through the player's controls, which a full-screen ad covers.
    if (pilot_ && !world_->app().overlays().suspendGame()) pilot_->step();
}

// The outcome is tested first, so it wins over a quit or the time limit reached at the same
// moment. The code is 3 for an outcome other than Complete and 4 when the autopilot runs out of
// time; the other endings give 0.
bool Session::finished(int& code) {
    if (pilot_ && pilot_->outcome() != Autopilot::Outcome::None) {
        // With --linger the result panel stays up a while longer (its count-ups, a picture).
        if (outcomeAt_ < 0.0) outcomeAt_ = world_->time().unscaledTime;
        // The linger never outlasts the time limit: an outcome at 12 s with a linger of 3 ends at
        // 15 s, or at 13 s if endTime_ is 13, still with the outcome's code.
        const double now = world_->time().unscaledTime;
        if (now < outcomeAt_ + options_.linger - 1e-6 && (endTime_ < 0.0 || now < endTime_ - 1e-6)) return false;
        const bool won = pilot_->outcome() == Autopilot::Outcome::Complete;
        code = won ? 0 : 3;
        world_->log().info(won ? "autopilot: the complete panel is open" : "autopilot: the fail panel is open");
        return true;
    }
    if (world_->app().quitRequested()) {
        code = 0;
        return true;
    }
    // The margin absorbs rounding in the clock: 0.9999999 s counts as 1 s, where an exact test
    // would let one more frame run.
    if (endTime_ >= 0.0 && world_->time().unscaledTime >= endTime_ - 1e-6) {
        code = pilot_ ? 4 : 0;
        if (pilot_) world_->log().info("autopilot: time ran out before an outcome");
        return true;
    }
    return false;
}

// A dump that cannot be written replaces the run's own code with 2, even a 3 or 4 from the
// autopilot.
int Session::close(int code) {
    std::fflush(stdout);
    if (!options_.dump.empty()) {
        std::ofstream out(options_.dump);
        if (!out) {
            std::fprintf(stderr, "skyward: cannot write the dump file %s\n", options_.dump.c_str());
            return 2;
        }
        out << dumpWorld(*world_).dump(2) << "\n";
        // Closing flushes the stream's buffer, so a write error that surfaces only then is caught
        // by the check below.
        out.close();
        if (out.fail()) {  // a full disk or device: the dump is not there, so say so
            std::fprintf(stderr, "skyward: cannot write the dump file %s (%s)\n", options_.dump.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    return code;
}

std::vector<std::filesystem::path> Session::takeScreenshots() { return script_->takeScreenshots(); }

}  // namespace sky
