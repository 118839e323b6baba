// `skyward prefs set` while another process holds the store's lock: the value waits for
// it, is saved when it comes free, and when it never does the command says so and exits 2.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/key_value_store.h"
#include "support/program_run.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A process that holds the lock of `lockFile` for `seconds`, then ends.
pid_t holdLock(const fs::path& lockFile, int seconds) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::sleep(unsigned(seconds));
        ::_exit(0);
    }
    char c = 0;
    ::close(ready[1]);
    const bool held = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return held ? child : -1;
}

struct PrefsWait : test::ProgramTest {
    PrefsWait() : ProgramTest("prefs-wait") {}
};

TEST_F(PrefsWait, AValueWaitsForTheLockAndIsSavedWhenItFrees) {
    ASSERT_TRUE(run(data() + " prefs set Coins 1").exited(0));
    // Held past the wait at open, but freed within the wait at the end.
    const pid_t holder = holdLock(dir / "data" / "prefs.db.lock", 7);
    ASSERT_GT(holder, 0);
    const auto out = run(data() + " prefs set Level 4", {.timeLimit = 60});
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(out.exited(0)) << out.err;
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(KeyValueStore(dir / "data", [](const std::string&) {}).getInt("Level"), 4);
}

TEST_F(PrefsWait, AValueTheLockNeverLetsThroughIsReportedAndExitsTwo) {
    ASSERT_TRUE(run(data() + " prefs set Coins 1").exited(0));
    const pid_t holder = holdLock(dir / "data" / "prefs.db.lock", 60);
    ASSERT_GT(holder, 0);
    const auto out = run(data() + " prefs set Level 4", {.timeLimit = 50});
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(out.exited(2)) << out.err;
    EXPECT_NE(out.err.find("1 change is not saved: another process has held"), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("Level=4"), std::string::npos) << out.err;
    EXPECT_EQ(KeyValueStore(dir / "data", [](const std::string&) {}).getInt("Level"), 0);
}

}  // namespace
}  // namespace sky
