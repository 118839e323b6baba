// The skyward program against bad input (every case a message and exit 1 or 2, never a
// signal or a hang) and against a data folder shared with other skyward processes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/key_value_store.h"
#include "support/program_run.h"
#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

using test::quoted;
using test::slurp;

// Starts the real program as separate processes and judges it by exit status, error output and
// what is left in the data folder. One test feeds it a table of bad arguments and files. Another
// gives it stores it cannot open, read or grow, and expects the game to run on. The last two let
// several processes write one prefs store at once, then open that store in the test process to
// check that each writer's last values survived. Files are made under the fixture's `dir`, and the
// shared store sits in its `data` folder.
struct Hardening : test::ProgramTest {
    Hardening() : ProgramTest("hardening") {}

    using Outcome = test::ProgramOutcome;
    // Runs the program under a shell (for `ulimit`), with a time limit so that a hang fails
    // the case instead of the suite.
    Outcome run(const std::string& args, const std::string& before = "", const std::string& tag = "run") const {
        // The base class is named because this `run` hides the inherited one. Calls that overlap
        // in time pass different tags.
        return ProgramTest::run(args, {.before = before, .timeLimit = 60, .tag = tag});
    }
    // A copy of the shipped content, to break.
    fs::path contentCopy(const std::string& name) {
        // `name` is also the prefix that later `write` calls use to overwrite files inside the
        // copy, so the two must match.
        const fs::path copy = dir / name;
        fs::copy(test::shippedContent(), copy, fs::copy_options::recursive);
        return copy;
    }
};

// Builds scene text from the inside out: nested(2) is n1 holding n0 holding the leaf. Each level
// opens an object and an array, so nested(100) opens 2 + 200 + 1 = 203 brackets, while
// nested(50000) opens over 100,000. That is why the two depth cases expect different messages.
std::string nested(int levels) {
    std::string node = R"({"name": "leaf"})";
    for (int i = 0; i < levels; ++i) node = R"({"name": "n)" + std::to_string(i) + R"(", "children": [)" + node + "]}";
    return R"({"objects": [)" + node + "]}";
}

TEST_F(Hardening, EveryBadInputIsAMessageAndExitOneOrTwo) {
    struct Case {
        std::string name;
        std::string args;
        // 1 for the `--check-content` cases, 2 for those that try to start the game or parse its
        // options.
        int code;
        // Only a part of the error output, so wording around it may change freely.
        std::string message;
        std::string before = "";
    };
    // Longer than the 255 bytes that common Linux file systems allow for one file name.
    const std::string longName(300, 'n');
    const fs::path hugeNumbers = contentCopy("huge-numbers");
    write("huge-numbers/scenes/flight_test.json", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})");
    const fs::path longBuildEntry = contentCopy("long-build-entry");
    write("long-build-entry/build_list.json", "[\"" + longName + "\", \"flight_test\"]");
    ::mkfifo((dir / "fifo").c_str(), 0644);
    {
        // The block closes the empty file before it is resized.
        std::ofstream big(dir / "big.txt");
    }
    fs::resize_file(dir / "big.txt", uintmax_t(64) << 20);  // sparse: costs no disk

    // All the files are written while this table is built, before the first case runs, so each
    // needs its own name. The numbers aim at two limits: 1e999 is beyond a double (about 1.8e308),
    // while 1e39 fits a double but not a float (about 3.4e38).
    const std::vector<Case> cases = {
        {"a number a double cannot hold, in a scene",
         "--headless --seconds 1 --scene " + quoted(write("inf.json", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})")),
         2, "number overflow parsing '1e999'"},
        {"a number a double cannot hold, in an ads profile",
         "--headless --seconds 1 --ads-profile " + quoted(write("inf-profile.json", R"({"fillRate": 1e999})")), 2,
         "number overflow parsing '1e999'"},
        {"a number a double cannot hold, in the content check", "--check-content --content " + quoted(hugeNumbers), 1,
         "number overflow parsing '1e999'"},
        {"a transform number beyond a float",
         "--headless --seconds 1 --scene " + quoted(write("f39.json", R"({"objects": [{"name": "A", "scale": [1, 1e39, 1]}]})")),
         2, "A: scale holds a number too large for a float"},
        {"a component field beyond a float",
         "--headless --seconds 1 --scene " +
             quoted(write("field39.json",
                          R"({"objects": [{"name": "A", "components": [{"type": "RigidBody", "mass": -1e39}]}]})")),
         2, "out of the range of a float"},
        {"children nested too deep", "--headless --seconds 1 --scene " + quoted(write("deep.json", nested(100))), 2,
         "children are nested more than 64 levels deep"},
        {"children nested thousands deep",
         "--headless --seconds 1 --scene " + quoted(write("deeper.json", nested(50000))), 2, "nested more than 256 deep"},
        {"a scene name too long for a file", "--headless --seconds 1 --scene " + longName, 2, "File name too long"},
        {"a template name too long for a file",
         "--headless --seconds 1 --scene " +
             quoted(write("long-template.json", R"({"objects": [{"name": "A", "template": ")" + longName + R"("}]})")),
         2, "unknown template"},
        {"a build-list entry too long for a file, checked", "--check-content --content " + quoted(longBuildEntry), 1,
         "File name too long"},
        {"a build-list entry too long for a file, started", "--headless --seconds 1 --content " + quoted(longBuildEntry),
         2, "File name too long"},
        {"a script that is a device", "--headless --seconds 1 --script /dev/zero", 2, "/dev/zero: is not a regular file"},
        {"an ads profile that is a device", "--headless --seconds 1 --ads-profile /dev/zero", 2,
         "/dev/zero: is not a regular file"},
        {"a script that is a FIFO", "--headless --seconds 1 --script " + quoted(dir / "fifo"), 2, "is not a regular file"},
        {"an ads profile that is a FIFO", "--headless --seconds 1 --ads-profile " + quoted(dir / "fifo"), 2,
         "is not a regular file"},
        {"a script that is a folder", "--headless --seconds 1 --script " + quoted(dir), 2, "is not a regular file"},
        {"a script far too large", "--headless --seconds 1 --script " + quoted(dir / "big.txt"), 2, "is larger than"},
        {"an option where a value belongs", "--headless --data-dir --seconds 1", 2,
         "--data-dir needs a value, got the option '--seconds'"},
        {"an option where a file belongs", "--headless --seconds 1 --script --autopilot", 2,
         "--script needs a value, got the option '--autopilot'"},
        {"a dump to a full device", "--headless --seconds 0.5 --scene flight_test --dump /dev/full", 2,
         "cannot write the dump file /dev/full"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Outcome r = run(data() + " " + c.args, c.before, "case" + std::to_string(i));
        EXPECT_TRUE(r.exited(c.code)) << "status " << r.status << "; said: " << r.err.substr(0, 400);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 400);
    }
}

// A store that cannot be used must not stop the game: each run still exits 0, and the problem
// shows only as text on the error output.
TEST_F(Hardening, StoreProblemsAtStartAreOnTheGamesErrorOutput) {
    write("a-file", "not a folder");
    Outcome r = run("--headless --seconds 0.5 --scene flight_test --data-dir " + quoted(dir / "a-file"));
    EXPECT_TRUE(r.exited(0)) << r.status;
    EXPECT_NE(r.err.find("prefs: cannot use folder"), std::string::npos) << r.err;

    write("damaged/prefs.db", "SkyPrefs and nothing sound after");
    r = run("--headless --seconds 0.5 --scene flight_test --data-dir " + quoted(dir / "damaged"));
    EXPECT_TRUE(r.exited(0)) << r.status;
    EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;

    // A file-size limit: the store cannot grow, the game says so and runs on. The limit
    // is set in a subshell whose error output goes through a pipe, which it does not limit.
    const std::string cmd = "(ulimit -f 0; exec " + quoted(test::programPath()) + " --headless --seconds 0.5 --scene flight_test --data-dir " +
                            quoted(dir / "limited") + " 2>&1 >/dev/null); echo \"exit $?\"";
    // In the command, `2>&1` comes before `>/dev/null`, so errors go to the pipe and normal output
    // is dropped. The `echo` stands outside the subshell, so it still reports the status if the
    // game dies.
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    for (char buffer[512]; std::fgets(buffer, sizeof buffer, pipe);) said += buffer;
    ::pclose(pipe);
    EXPECT_NE(said.find("kept in memory only"), std::string::npos) << said;
    // A game killed by the file-size signal would show up here as a status above 128 instead of 0.
    EXPECT_NE(said.find("exit 0\n"), std::string::npos) << said;
}

// Whether process `pid` has `file` open.
bool hasOpen(pid_t pid, const fs::path& file) {
    std::error_code ec;
    // The error-code overloads turn a process that has already gone into "not open" instead of an
    // exception. The link text must equal `file` exactly, so the path has to be absolute and free
    // of symlinks.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
        if (fs::read_symlink(it->path(), ec) == file) return true;
    return false;
}

// Freezes a running game after it has opened the store, lets other processes write until the store
// file is replaced, then resumes it. The game's result and the tools' values must both be there at
// the end. Hitting that moment depends on timing, hence the attempts.
TEST_F(Hardening, TheGameAndPrefsSetOnOneFolderBothKeepTheirWrites) {
    const fs::path data = dir / "data";
    const fs::path store = data / "prefs.db";
    // These two runs also create the store and its lock file, which is opened below without
    // O_CREAT.
    ASSERT_TRUE(run(this->data() + " prefs set Mode 0").exited(0));
    ASSERT_TRUE(run(this->data() + " prefs set Level 0").exited(0));
    // Close-on-exec matters: a flock belongs to the open file description, which a started program
    // would otherwise share.
    const int lockFd = ::open((data / "prefs.db.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    auto tool = [&](const std::string& key, int value) {
        return run(this->data() + " prefs set " + key + " " + std::to_string(value), "", "tool");
    };
    const std::string pad(900, 'p');  // long keys reach a compaction in a few dozen writes

    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            // Truncated on each attempt, so the check of this file at the end sees the last game
            // only.
            const int out = ::open((dir / "game.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execl(test::programPath(), test::programPath(), "--headless", "--data-dir", data.c_str(), "--scene",
                    "AircraftPropeller4Axis", "--autopilot", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Stop the game once it has the store open, at a moment when it holds no lock.
        bool stopped = false;
        for (int i = 0; i < 200000 && !stopped; ++i) {
            if (!hasOpen(game, store)) {
                // The game may finish before it is caught; this reaps it and ends the polling.
                if (::waitpid(game, nullptr, WNOHANG) == game) break;
                continue;
            }
            ::kill(game, SIGSTOP);
            ::waitpid(game, nullptr, WUNTRACED);
            // With the game stopped, getting the lock without waiting proves it does not hold it.
            // Were it frozen while holding the lock, the tools below would wait for a process that
            // cannot move.
            if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
                ::flock(lockFd, LOCK_UN);
                stopped = true;
            } else {
                ::kill(game, SIGCONT);
            }
        }
        if (!stopped) {
            ::waitpid(game, nullptr, 0);
            continue;
        }
        struct stat st {};
        ::stat(store.c_str(), &st);
        // Compaction puts a new file in place of the old one, so a changed inode reveals it. The
        // game keeps the old file open, so that number cannot be reused meanwhile.
        const ino_t openedByTheGame = st.st_ino;
        // Level still at 0 means the game was stopped before it saved its win.
        const bool resultNotYetWritten = run(this->data() + " prefs get Level", "", "peek").out == "0\n";
        // Other processes write while the game is between its start and its result.
        for (int i = 0; i < 80; ++i) ASSERT_TRUE(tool("Tool_" + std::to_string(i % 5) + pad, i).exited(0)) << i;
        ::stat(store.c_str(), &st);
        const bool compacted = st.st_ino != openedByTheGame;
        ::kill(game, SIGCONT);
        int status = 0;
        ASSERT_EQ(::waitpid(game, &status, 0), game);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << slurp(dir / "game.out");
        // An attempt counts only if both happened: the win was still unsaved and the file was
        // replaced under the game.
        caught = resultNotYetWritten && compacted;

        // Any problem the store reports while opening or reading fails the test.
        KeyValueStore saved(data, [](const std::string& line) { ADD_FAILURE() << line; });
        EXPECT_EQ(saved.getInt("Level"), 1);
        EXPECT_EQ(saved.getInt("unlocked"), 1);
        // The earnings are not reset between attempts, and each attempt's game runs to its end:
        // 1000 after the first, 3000 after the third.
        EXPECT_EQ(saved.getInt("TotalEarning"), 1000 * (attempt + 1));
        // The last five writes, i = 75 to 79, land on keys 0 to 4, so key 3 must hold 78. The
        // default of -1 marks a lost key.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(saved.getInt("Tool_" + std::to_string(k) + pad, -1), 75 + k) << k;
        if (!caught) {  // the game was too quick this time: set the level back and try again
            ASSERT_TRUE(run(this->data() + " prefs set Level 0").exited(0));
            ASSERT_TRUE(run(this->data() + " prefs set unlocked 0").exited(0));
        }
    }
    ::close(lockFd);
    EXPECT_TRUE(caught) << "the game never stayed between its start and its result";
    EXPECT_EQ(slurp(dir / "game.out").find("prefs:"), std::string::npos) << slurp(dir / "game.out");
}

// Two threads each start 60 tool processes in turn, so writes from A and B overlap while each
// writer's own order is kept.
TEST_F(Hardening, TwoToolsWritingAtOnceKeepEveryValue) {
    const std::string pad(900, 'p');
    auto writer = [&](const std::string& who) {
        for (int i = 0; i < 60; ++i) {
            const std::string args = data() + " prefs set " + who + std::to_string(i % 3) + pad + " " + std::to_string(i);
            // Records the failure and carries on, so the remaining writes still happen. `who` as
            // the tag keeps the two threads' runs apart.
            if (!run(args, "", who).exited(0)) ADD_FAILURE() << who << i;
        }
    };
    // Creates the store first, so that there is an inode to compare with afterwards.
    ASSERT_TRUE(run(data() + " prefs set Start 1").exited(0));
    struct stat st {};
    ::stat((dir / "data" / "prefs.db").c_str(), &st);
    const ino_t firstFile = st.st_ino;
    std::thread first(writer, "A");
    std::thread second(writer, "B");
    first.join();
    second.join();
    ::stat((dir / "data" / "prefs.db").c_str(), &st);
    // Without a replaced file the test would not have covered writes racing with a compaction.
    EXPECT_NE(st.st_ino, firstFile) << "no compaction happened";
    KeyValueStore saved(dir / "data", [](const std::string& line) { ADD_FAILURE() << line; });
    // Each writer's last three rounds are i = 57, 58 and 59, which fall on keys 0, 1 and 2.
    for (const char* who : {"A", "B"})
        for (int k = 0; k < 3; ++k) EXPECT_EQ(saved.getInt(who + std::to_string(k) + pad, -1), 57 + k) << who << k;
}

}  // namespace
}  // namespace sky
