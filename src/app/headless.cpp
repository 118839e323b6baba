#include "app/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <iostream>

#include "app/autopilot.h"
#include "app/dump.h"
#include "app/input_script.h"
#include "clients/analytics/simulated_analytics.h"
#include "clients/clients.h"
#include "clients/mediation/mediation_client.h"
#include "clients/mediation/mediation_profile.h"
#include "clients/mediation/simulated_mediation.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/game_types.h"

namespace sky {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kAutopilotSeconds = 300.0;  // the autopilot's limit when --seconds is not given

void printLine(LogLevel level, std::string_view line) {
    std::FILE* out = level == LogLevel::Error ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    if (level == LogLevel::Error) std::fflush(stdout);
}

}  // namespace

int runHeadless(const Options& options) {
    registerGameTypes();
    WorldSettings settings;
    settings.contentDir = options.contentDir.empty() ? defaultContentDir() : options.contentDir;
    settings.dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    settings.seed = options.seed;

    MediationSettings adSettings;
    if (!options.adsProfile.empty()) {
        std::string error;
        if (!loadMediationProfile(options.adsProfile, adSettings, error)) {
            std::fprintf(stderr, "skyward: %s\n", error.c_str());
            return 2;
        }
    }
    InputScript script;
    if (!options.script.empty()) {
        std::vector<std::string> problems;
        if (!script.load(options.script, problems)) {
            for (auto& p : problems) std::fprintf(stderr, "skyward: %s\n", p.c_str());
            return 2;
        }
    }
    World world(settings);
    world.log().addSink(printLine);
    if (options.memoryMb) world.app().systemMemorySize = *options.memoryMb;
    // The simulated platform clients live as long as this world.
    clients().analytics = std::make_unique<SimulatedAnalytics>(world);
    auto mediation = std::make_unique<SimulatedMediation>(world, adSettings);
    SimulatedMediation* ads = mediation.get();
    clients().mediation = std::move(mediation);
    struct ClientsGoFirst {
        ~ClientsGoFirst() { clients() = Clients{}; }
    } clientsGoFirst;

    std::string error;
    if (!world.scenes().loadBuildList(error)) {
        std::fprintf(stderr, "skyward: %s\n", error.c_str());
        return 2;
    }
    bool loaded = options.scene.empty() ? world.scenes().loadScene(0) : world.scenes().loadScene(options.scene);
    if (!loaded || !world.scenes().activeScene()) {
        std::fprintf(stderr, "skyward: the scene '%s' could not be loaded\n",
                     options.scene.empty() ? "of build index 0" : options.scene.c_str());
        return 2;
    }
    std::unique_ptr<Autopilot> pilot;
    if (options.autopilot)
        pilot = std::make_unique<Autopilot>(world, options.crashTest ? Autopilot::Goal::Crash
                                                                     : Autopilot::Goal::FlyTheRoute);
    world.setPlatformEvents([&] {
        ads->deliverDue();  // ad events due by now reach the game before this frame runs
        script.apply(world, world.time().unscaledTime);
        if (pilot) pilot->step();
    });

    // Frames advance a fixed 1/60 s of game time each, as fast as the machine allows. The
    // autopilot's run ends at the first outcome: 0 complete, 3 fail, 4 out of time.
    int code = 0;
    const double seconds = options.seconds ? *options.seconds : (pilot ? kAutopilotSeconds : -1.0);
    const long long frames = seconds >= 0.0 ? static_cast<long long>(seconds * 60.0 + 0.5) : -1;
    if (pilot) code = 4;
    for (long long f = 0; frames < 0 || f < frames; ++f) {
        world.frame(kFrameSeconds);
        if (pilot && pilot->outcome() != Autopilot::Outcome::None) {
            const bool won = pilot->outcome() == Autopilot::Outcome::Complete;
            code = won ? 0 : 3;
            world.log().info(won ? "autopilot: the complete panel is open" : "autopilot: the fail panel is open");
            break;
        }
        if (world.app().quitRequested()) {
            code = 0;
            break;
        }
    }
    if (pilot && code == 4) world.log().info("autopilot: time ran out before an outcome");
    std::fflush(stdout);

    if (!options.dump.empty()) {
        std::ofstream out(options.dump);
        if (!out) {
            std::fprintf(stderr, "skyward: cannot write the dump file %s\n", options.dump.c_str());
            return 2;
        }
        out << dumpWorld(world).dump(2) << "\n";
        out.close();
        if (out.fail()) {  // a full disk or device: the dump is not there, so say so
            std::fprintf(stderr, "skyward: cannot write the dump file %s (%s)\n", options.dump.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    return code;
}

int runPrefsCommand(const Options& options) {
    std::filesystem::path dir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    bool failed = false;
    KeyValueStore store(dir, [&](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        failed = true;
    });
    const std::string& verb = options.prefs[0];
    if (verb == "get") {
        std::printf("%d\n", store.getInt(options.prefs[1], 0));
    } else if (verb == "set") {
        store.setInt(options.prefs[1], std::stoi(options.prefs[2]));
        if (!store.persistent()) return 2;
    } else {
        nlohmann::json j = nlohmann::json::object();
        for (auto& [k, v] : store.entries()) j[k] = v;
        std::printf("%s\n", j.dump(2).c_str());
    }
    return failed && verb == "set" ? 2 : 0;
}

int runContentCheck(const Options& options) {
    registerGameTypes();
    std::filesystem::path content = options.contentDir.empty() ? defaultContentDir() : options.contentDir;
    auto problems = SceneManager::checkAll(content);
    for (auto& p : problems) std::fprintf(stderr, "%s\n", p.text().c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "content check: %zu problem(s) in %s\n", problems.size(), content.c_str());
        return 1;
    }
    std::printf("content check: every scene of %s is sound\n", content.c_str());
    return 0;
}

int runSkyward(int argc, const char* const* argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "skyward: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (!options.prefs.empty()) return runPrefsCommand(options);
    if (options.checkContent) return runContentCheck(options);
    if (!options.headless) {
        // No window back end yet: the game runs headless on every machine.
        options.headless = true;
    }
    return runHeadless(options);
}

}  // namespace sky
