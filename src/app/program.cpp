// The skyward program: the command line, the prefs command, and the choice of what runs
// (the content check, the headless back end or the desktop window).
#include <cstdio>
#include <nlohmann/json.hpp>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "engine/store/key_value_store.h"

namespace sky {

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
        // Another process holding the lock only delays the value; at the end it must be saved.
        if (!store.settle()) return 2;
    } else {
        nlohmann::json j = nlohmann::json::object();
        for (auto& [k, v] : store.entries()) j[k] = v;
        std::printf("%s\n", j.dump(2).c_str());
    }
    return failed && verb == "set" ? 2 : 0;
}

int runSkyward(int argc, const char* const* argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "skyward: %s\n%s", error.c_str(), usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (!options.prefs.empty()) return runPrefsCommand(options);
    if (options.checkContent) return runContentCheck(options);
    return options.headless ? runHeadless(options) : runDesktop(options);
}

}  // namespace sky
