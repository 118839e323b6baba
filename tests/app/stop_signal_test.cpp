// A headless run, drawn offscreen or not, stops cleanly on SIGINT and SIGTERM: it finishes
// its frame, writes its dump, keeps the store, and exits 128 + the signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/store/key_value_store.h"
#include "support/program_run.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct StopSignal : test::ProgramTest {
    StopSignal() : ProgramTest("stop-signal") {}

    // Starts the program with `args`, its error output in DIR/err.txt.
    pid_t start(const std::vector<std::string>& args) const {
        // No leak check of the GL driver under sanitizers (--render), as the other drawing
        // tests: set for the child only.
        const char* before = std::getenv("ASAN_OPTIONS");
        const std::string kept = before ? before : "";
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const pid_t child = test::startProgram(args, dir / "err.txt");
        if (before) ::setenv("ASAN_OPTIONS", kept.c_str(), 1);
        else ::unsetenv("ASAN_OPTIONS");
        return child;
    }
};

TEST_F(StopSignal, ARunStopsCleanlyOnInterruptAndTerminate) {
    struct Case {
        const char* name;
        int signal;
        bool render;
    };
    const std::vector<Case> cases = {
        {"interrupt, drawn offscreen", SIGINT, true},
        {"terminate, drawn offscreen", SIGTERM, true},
        {"interrupt, not drawn", SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / (std::string("data-") + c.name);
        const fs::path dump = dir / "dump.json";
        fs::remove(dump);
        // Far more game time than the test waits: only the signal ends it.
        std::vector<std::string> args = {"--headless", "--seconds", "100000", "--data-dir", data.string(),
                                         "--dump", dump.string()};
        if (c.render) args.insert(args.begin() + 1, {"--render", "160x90"});
        const pid_t child = start(args);
        ASSERT_GT(child, 0);
        // The first scene writes "privacy" at its start: wait for it to be in the store.
        auto giveUp = Clock::now() + std::chrono::seconds(60);
        bool started = false;
        while (!started && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            started = KeyValueStore(data, [](const std::string&) {}).getInt("privacy") == 1;
        }
        ASSERT_TRUE(started) << test::slurp(dir / "err.txt");
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        giveUp = Clock::now() + std::chrono::seconds(30);
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the run went on after the signal";
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        const std::string err = test::slurp(dir / "err.txt");
        EXPECT_NE(err.find("stopped by signal " + std::to_string(c.signal)), std::string::npos) << err;
        const nlohmann::json written = nlohmann::json::parse(test::slurp(dump), nullptr, false);
        ASSERT_FALSE(written.is_discarded()) << "no whole dump";
        EXPECT_TRUE(written.is_object());
        std::vector<std::string> lines;
        KeyValueStore store(data, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(store.getInt("privacy"), 1);
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
}

}  // namespace
}  // namespace sky
