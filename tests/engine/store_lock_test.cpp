// The store's lock between processes: a lock file left read-only or immutable, or removed
// while in use, still shuts the other writers out; a neighbour that holds the lock for long
// only delays the saving. Every case runs a real second process.
#include "engine/store/key_value_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sky {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Entries = std::vector<std::pair<std::string, int32_t>>;

constexpr uid_t kNobody = 65534;
constexpr int kCannotDrop = 77;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process that holds an flock on `path` (the lock file, or the folder) until let go.
class Holder {
public:
    explicit Holder(const fs::path& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0) fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            if (::write(ready[1], "x", 1) != 1) ::_exit(1);
            char c;
            while (::read(release[0], &c, 1) > 0) {}
            ::_exit(0);  // the lock goes with the process
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        holding_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~Holder() { letGo(); }
    bool holding() const { return holding_; }
    void stop() const { ::kill(pid_, SIGSTOP); }  // as a debugger would
    void letGo() {
        if (pid_ <= 0) return;
        // Closing the pipe is not enough: writers forked meanwhile hold copies of it.
        ::kill(pid_, SIGKILL);
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

// A writer in a child process: opens the store, sets Level, says so through a pipe, then
// waits for the lock as the program's end does; exits 0 once the value is saved.
class Writer {
public:
    // `gated`: once the store is open, waits for go() before it writes.
    Writer(const fs::path& folder, bool asNobody, bool gated = false) {
        int done[2], go[2];
        if (::pipe(done) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(done[0]);
            ::close(go[1]);
            if (asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(kCannotDrop);
            KeyValueStore store(folder, [](const std::string&) {});
            if (!store.persistent()) ::_exit(3);
            char c = 0;
            if (gated && (::write(done[1], "o", 1) != 1 || ::read(go[0], &c, 1) != 1)) ::_exit(1);
            store.setInt("Level", 5);
            if (store.getInt("Level") != 5) ::_exit(4);  // reads see a value that waits
            if (::write(done[1], "x", 1) != 1) ::_exit(1);
            ::_exit(store.settle(std::chrono::seconds(30)) ? 0 : 5);
        }
        ::close(done[1]);
        ::close(go[0]);
        done_ = done[0];
        go_ = go[1];
    }
    bool opened() const {
        char c = 0;
        return ::read(done_, &c, 1) == 1;
    }
    void go() const { (void)!::write(go_, "g", 1); }
    ~Writer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (done_ >= 0) ::close(done_);
        if (go_ >= 0) ::close(go_);
    }
    bool setReturned() const {
        char c = 0;
        return ::read(done_, &c, 1) == 1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    int go_ = -1;
};

struct StoreLock : testing::Test {
    fs::path dir;
    fs::path folder;
    fs::path storeFile;
    fs::path lockFile;
    StoreLock() {
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("skyward-store-lock-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        folder = dir / "saves";
        fs::create_directories(folder);
        // Open to every user, so that a writer of another user shares it.
        fs::permissions(dir, fs::perms::all);
        fs::permissions(folder, fs::perms::all);
        storeFile = folder / "prefs.db";
        lockFile = folder / "prefs.db.lock";
        KeyValueStore(folder, [](const std::string&) {}).setInt("Coins", 1);
        fs::permissions(storeFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    }
    ~StoreLock() override {
        setImmutable(lockFile, false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static bool setImmutable(const fs::path& path, bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    // While `holder` holds its lock, a writer (of user nobody when `asNobody`) sets a value:
    // the file must not change until the holder lets go, and then it holds the value.
    // With `writer`, one already open and waiting for go().
    void expectTheWriterWaitsForTheHolder(Holder& holder, bool asNobody, Writer* opened = nullptr) {
        ASSERT_TRUE(holder.holding());
        const std::string before = readFile(storeFile);
        std::unique_ptr<Writer> made;
        if (!opened) made = std::make_unique<Writer>(folder, asNobody);
        Writer& writer = opened ? *opened : *made;
        writer.go();
        ASSERT_TRUE(writer.setReturned()) << "exit " << writer.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(readFile(storeFile), before) << "written while another process held the lock";
        holder.letGo();
        const int code = writer.wait();
        if (code == kCannotDrop) GTEST_SKIP() << "cannot run a process as user nobody here";
        EXPECT_EQ(code, 0) << "the value waiting for the lock was not saved once it came free";
        std::vector<std::string> lines;
        KeyValueStore store(folder, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(store.entries(), (Entries{{"Coins", 1}, {"Level", 5}}));
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
};

TEST_F(StoreLock, ALockFileOfAnotherUserIsLockedReadOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the writer as another user (nobody)";
    // Made by root's run: 0644, so user nobody cannot open it for writing.
    ASSERT_TRUE(fs::exists(lockFile));
    Holder holder(lockFile);
    expectTheWriterWaitsForTheHolder(holder, true);
}

TEST_F(StoreLock, AnImmutableLockFileIsLockedReadOnly) {
    if (!setImmutable(lockFile, true)) GTEST_SKIP() << "cannot make a file immutable here (needs root and ext4/xfs/btrfs)";
    ASSERT_LT(::open(lockFile.c_str(), O_RDWR), 0);
    Holder holder(lockFile);
    expectTheWriterWaitsForTheHolder(holder, false);
}

TEST_F(StoreLock, ALockFileRemovedWhileInUseIsTakenAtItsNameAgain) {
    // The writer opened the lock file; it is removed, and another process opens the name
    // afresh: it holds a new file, which the writer must take too.
    Writer writer(folder, false, true);
    ASSERT_TRUE(writer.opened());
    fs::remove(lockFile);
    Holder holder(lockFile);
    expectTheWriterWaitsForTheHolder(holder, false, &writer);
}

TEST_F(StoreLock, AWriterWhoseLockFileWasRemovedStillShutsOthersOut) {
    // A writer in the middle of its work when its lock file went still holds the folder.
    fs::remove(lockFile);
    Holder holder(folder);
    expectTheWriterWaitsForTheHolder(holder, false);
}

TEST_F(StoreLock, WithNoLockToBeHadNothingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the writer as another user (nobody)";
    // No lock file, a folder nobody may read or create in: user nobody can lock nothing.
    fs::remove(lockFile);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
    const std::string before = readFile(storeFile);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDrop);
        std::vector<std::string> lines;
        KeyValueStore store(folder, [&](const std::string& line) { lines.push_back(line); });
        store.setInt("Level", 5);
        const bool said = lines.size() == 1 && lines[0].find("cannot lock the store") != std::string::npos &&
                          lines[0].find("memory only") != std::string::npos;
        ::_exit(!store.persistent() && store.getInt("Level") == 5 && said ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDrop) GTEST_SKIP() << "cannot run a process as user nobody here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(storeFile), before);
}

// A game writing all along (with compactions) and tools that come and go, while the lock
// file is removed again and again: every value any of them saved is there at the end.
TEST_F(StoreLock, WritersComingAndGoingWhileTheLockFileIsRemovedLoseNothing) {
    constexpr int kGameKeys = 6;
    constexpr int kGameRounds = 400;
    constexpr int kToolRuns = 80;
    constexpr int kToolKeys = 4;
    auto key = [](const std::string& owner, int i) { return owner + "_" + std::to_string(i) + std::string(300, 'k'); };
    const pid_t game = ::fork();
    if (game == 0) {
        KeyValueStore store(folder, [](const std::string&) {});
        for (int round = 1; round <= kGameRounds; ++round)
            for (int k = 0; k < kGameKeys; ++k) store.setInt(key("game", k), round);
        ::_exit(store.settle() ? 0 : 1);
    }
    const pid_t tools = ::fork();
    if (tools == 0) {
        for (int run = 0; run < kToolRuns; ++run) {
            const pid_t one = ::fork();
            if (one == 0) {
                KeyValueStore store(folder, [](const std::string&) {});
                for (int k = 0; k < kToolKeys; ++k) store.setInt(key("tool" + std::to_string(run), k), run + 1);
                ::_exit(store.settle() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(one, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ::_exit(2);
        }
        ::_exit(0);
    }
    std::vector<pid_t> children = {game, tools};
    int removals = 0;
    for (size_t left = children.size(); left > 0;) {
        removals += ::unlink(lockFile.c_str()) == 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (pid_t& child : children) {
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
                child = -1;
                --left;
            }
        }
    }
    EXPECT_GT(removals, 10);
    KeyValueStore store(folder, [](const std::string&) {});
    int lost = 0;
    for (int k = 0; k < kGameKeys; ++k) lost += store.getInt(key("game", k), -1) != kGameRounds;
    for (int run = 0; run < kToolRuns; ++run)
        for (int k = 0; k < kToolKeys; ++k) lost += store.getInt(key("tool" + std::to_string(run), k), -1) != run + 1;
    EXPECT_EQ(lost, 0) << "of " << kGameKeys + kToolRuns * kToolKeys << " values";
    EXPECT_EQ(store.getInt("Coins"), 1);
}

// A neighbour stopped while it holds the lock (a debugger, SIGSTOP) only delays the saving:
// the values wait in memory, reads see them, later writes do not wait again, and once the
// lock is free the background sync saves them with no further call.
TEST_F(StoreLock, AStalledNeighbourOnlyDelaysSaving) {
    std::vector<std::string> lines;
    KeyValueStore game(folder, [&](const std::string& line) { lines.push_back(line); });
    const std::string before = readFile(storeFile);
    Holder holder(lockFile);
    ASSERT_TRUE(holder.holding());
    holder.stop();
    game.setInt("Level", 3);
    EXPECT_EQ(game.getInt("Level"), 3);
    // How long the first write waits and that the later ones do not wait again is measured
    // in bench/store_bench.cpp (BM_StoreWriteWhileTheLockIsHeld).
    game.setInt("TotalEarning", 1500);
    game.setInt("Level", 4);
    EXPECT_EQ(game.getInt("Level"), 4);
    EXPECT_EQ(game.getInt("TotalEarning"), 1500);
    EXPECT_EQ(game.entries(), (Entries{{"Coins", 1}, {"Level", 4}, {"TotalEarning", 1500}}));
    EXPECT_EQ(game.waitingChanges(), 2u);
    EXPECT_TRUE(game.persistent());
    EXPECT_EQ(readFile(storeFile), before);
    holder.letGo();
    // No call of the game's store from here on: its background sync does the saving.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    Entries saved;
    while (Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        saved = KeyValueStore(folder, [](const std::string&) {}).entries();
        if (saved.size() == 3) break;
    }
    EXPECT_EQ(saved, (Entries{{"Coins", 1}, {"Level", 4}, {"TotalEarning", 1500}}));
    EXPECT_EQ(game.waitingChanges(), 0u);
    EXPECT_TRUE(lines.empty()) << lines[0];  // a short wait is not worth telling
}

// A lock held for long is told of once, and so is its end; what still waits at the end
// is named.
TEST_F(StoreLock, ALongStallIsToldOfAndWhatIsLeftAtTheEndIsNamed) {
    std::vector<std::string> lines;
    auto game = std::make_unique<KeyValueStore>(folder, [&](const std::string& line) { lines.push_back(line); });
    Holder holder(lockFile);
    ASSERT_TRUE(holder.holding());
    game->setInt("Level", 3);
    const auto giveUp = Clock::now() + KeyValueStore::kTellAfter + std::chrono::seconds(20);
    while (lines.empty() && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(game->getInt("Level"), 3);  // the lines are said on the game's own thread
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("for 10 seconds; 1 change waits in memory and will be saved when it lets go"),
              std::string::npos)
        << lines[0];
    EXPECT_FALSE(game->settle(std::chrono::milliseconds(100)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("1 change is not saved"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("Level=3"), std::string::npos) << lines[1];
    holder.letGo();
    EXPECT_TRUE(game->settle());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("came free"), std::string::npos) << lines[2];
    game.reset();
    EXPECT_EQ(KeyValueStore(folder, [](const std::string&) {}).getInt("Level"), 3);
}

}  // namespace
}  // namespace sky
