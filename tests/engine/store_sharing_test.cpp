// The store when more than one process uses its folder, when the file is a link, written by
// a newer game, or cannot grow; and how its writes reach the disk.
#include "engine/store/key_value_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log.h"
#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, int32_t>>;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Adds one for each entry whose name begins with the prefix, so "prefs.db.tmp" also counts
// "prefs.db.tmp-123-0". The folder must exist, because the iterator throws if it doesn't.
int countFiles(const fs::path& folder, const std::string& prefix) {
    int n = 0;
    for (auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().starts_with(prefix);
    return n;
}

struct StoreSharing : testing::Test {
    fs::path dir = test::freshTempDir("store-sharing");
    // Built from `dir`, so it has to be declared after it.
    fs::path folder = dir / "saves";
    // The callback given to each store from `open` appends here through `this`, so such a store
    // must not outlive the fixture.
    std::vector<std::string> reports;
    ~StoreSharing() override { fs::remove_all(dir); }

    std::unique_ptr<KeyValueStore> open(const fs::path& where) {
        return std::make_unique<KeyValueStore>(where, [this](const std::string& line) { reports.push_back(line); });
    }
    std::unique_ptr<KeyValueStore> open() { return open(folder); }
    // Runs `work` in a child process; returns its wait status.
    static int inChild(const std::function<int()>& work) {
        // The child leaves through `_exit`, so it never returns into gtest and never runs the
        // fixture's destructor, which would delete the folder the parent still uses. Objects local
        // to `work` are destroyed before that, when it returns.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(work());
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }
};

// Long keys: a few hundred writes reach a compaction.
std::string longKey(const std::string& owner, int i) { return owner + "_" + std::to_string(i) + std::string(300, 'k'); }

TEST_F(StoreSharing, TwoProcessesWritingOneFolderThroughCompactionsLoseNothing) {
    constexpr int kKeys = 6;
    constexpr int kRounds = 600;  // 2 x 6 x 600 records of ~320 bytes: many compactions
    // The returned lambda copies `owner`, since the parameter is gone once the outer call returns.
    // The store is opened inside that lambda, after the fork, so each process has a store object
    // of its own.
    auto writer = [&](const std::string& owner) {
        return [&, owner] {
            KeyValueStore store(folder, [](const std::string& line) {
                // Any line at all fails the run; it is shown, so that a failure names its cause.
                ::dprintf(2, "writer: %s\n", line.c_str());
                ::_exit(3);
            });
            // k stays below 10, so a value names both its round and its key: the last round leaves
            // 6000 to 6005.
            for (int round = 1; round <= kRounds; ++round)
                for (int k = 0; k < kKeys; ++k) store.setInt(longKey(owner, k), round * 10 + k);
            return store.persistent() ? 0 : 4;
        };
    };
    // Creates the file so that its inode can be noted. The temporary store is destroyed at the end
    // of this statement, so no store is open when the children are forked.
    open()->setInt("Before", 1);
    struct stat st {};
    ASSERT_EQ(::stat((folder / "prefs.db").c_str(), &st), 0);
    const ino_t firstFile = st.st_ino;

    std::vector<pid_t> children;
    // Both children are started before either is waited for, so that their writes can overlap.
    for (const std::string owner : {"game", "tool"}) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(writer(owner)());
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ASSERT_EQ(::stat((folder / "prefs.db").c_str(), &st), 0);
    // A compaction gives the file a new inode (whose number the file system may hand out
    // again) and leaves it far smaller than every record appended.
    const off_t appended = off_t(2 * kKeys * kRounds * longKey("game", 0).size());
    // Either sign is enough. `appended` counts the keys alone, 2 x 6 x 600 x 306 = 2,203,200
    // bytes, so a file that kept each record could not be smaller than that.
    EXPECT_TRUE(st.st_ino != firstFile || st.st_size < appended) << "no compaction happened";

    auto store = open();
    // `reports[0]` is evaluated only when the expectation fails, and then the vector has an
    // element.
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(store->getInt("Before"), 1);
    for (const std::string owner : {"game", "tool"})
        for (int k = 0; k < kKeys; ++k) EXPECT_EQ(store->getInt(longKey(owner, k)), kRounds * 10 + k) << owner << k;
    EXPECT_EQ(countFiles(folder, "prefs.db.tmp"), 0);
}

TEST_F(StoreSharing, AWriteFirstPicksUpWhatTheOtherStoreWroteOrCompacted) {
    auto game = open();
    auto tool = open();
    game->setInt("Level", 3);
    tool->setInt("Coins", 5);
    EXPECT_EQ(tool->getInt("Level"), 3);  // seen at its own write
    tool->setInt("Level", 5);
    game->setInt("Level", 3);  // the same value as the game last knew, but not what the file holds
    for (int i = 0; i < 400; ++i) tool->setInt(longKey("tool", i % 7), i);  // compacts the file under the game
    game->setInt("TotalEarning", 1000);
    // The last i with i % 7 == 6 is 398 = 56 x 7 + 6. The game can know it only by having read the
    // tool's compacted file at its own write just above.
    EXPECT_EQ(game->getInt(longKey("tool", 6)), 398);
    game.reset();
    tool.reset();
    auto store = open();
    // This would be 5 if the game had skipped its second write of 3 as no change from what it last
    // knew.
    EXPECT_EQ(store->getInt("Level"), 3);
    EXPECT_EQ(store->getInt("Coins"), 5);
    EXPECT_EQ(store->getInt("TotalEarning"), 1000);
    // 399 = 57 x 7, so the loop's last write went to key 0.
    EXPECT_EQ(store->getInt(longKey("tool", 0)), 399);
    EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(StoreSharing, AStoreThatOnlyReadsTakesInTheOthersWritesSoonAfter) {
    auto game = open();
    EXPECT_EQ(game->getInt("TotalEarning"), 0);
    open()->setInt("TotalEarning", 5000);  // a tool sets the coins while the game runs
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls, because the moment at which a reading store looks again is not fixed. The limit only
    // keeps a failing run from hanging.
    while (game->getInt("TotalEarning") != 5000 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(game->getInt("TotalEarning"), 5000);
    // A stale 0 here would end as 500 instead of 5500.
    game->setInt("TotalEarning", game->getInt("TotalEarning") + 500);  // the game's reward builds on it
    game.reset();
    EXPECT_EQ(open()->getInt("TotalEarning"), 5500);
    EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(StoreSharing, ARemovedStoreFileIsWrittenAgainWhole) {
    auto store = open();
    store->setInt("Level", 2);
    // Removed under an open store, so Level can come back only from what that store holds in
    // memory.
    fs::remove(folder / "prefs.db");
    store->setInt("Coins", 9);
    store.reset();
    // The entries are compared in order, and Coins comes first although Level was written first.
    EXPECT_EQ(open()->entries(), (Entries{{"Coins", 9}, {"Level", 2}}));
}

TEST_F(StoreSharing, AStoreThatIsASymbolicLinkKeepsWritingToItsTarget) {
    fs::create_directories(folder);
    fs::create_directories(dir / "elsewhere");
    // A relative target is resolved from the link's own folder, which gives
    // `dir`/elsewhere/real.db. Nothing exists there yet, so the store starts from a dangling link
    // and has to create the target.
    fs::create_symlink("../elsewhere/real.db", folder / "prefs.db");
    {
        auto store = open();
        for (int i = 0; i < 400; ++i) store->setInt(longKey("k", i % 5), i);  // several compactions
        store->setInt("Level", 7);
    }
    // `is_symlink` looks at the link itself. Renaming a finished compaction over this path would
    // turn it into a plain file and fail here.
    EXPECT_TRUE(fs::is_symlink(folder / "prefs.db"));
    EXPECT_TRUE(fs::is_regular_file(dir / "elsewhere" / "real.db"));
    // A temporary file could be left beside the link or beside its target, so both folders are
    // checked.
    EXPECT_EQ(countFiles(folder, "prefs.db.tmp"), 0);
    EXPECT_EQ(countFiles(dir / "elsewhere", "real.db.tmp"), 0);
    auto store = open();
    EXPECT_EQ(store->getInt("Level"), 7);
    EXPECT_EQ(store->getInt(longKey("k", 4)), 399);
    EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(StoreSharing, LeftoverTemporaryFilesOfEitherNameAreCleared) {
    open()->setInt("Level", 6);
    writeFile(folder / "prefs.db.tmp", "half a compaction");
    writeFile(folder / "prefs.db.tmp-123-0", "half another");
    // Opening does the clearing, and Level alone in the entries shows that nothing was taken from
    // the half-written files.
    EXPECT_EQ(open()->entries(), (Entries{{"Level", 6}}));
    EXPECT_EQ(countFiles(folder, "prefs.db.tmp"), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(StoreSharing, AStoreOfANewerFormatIsLeftUntouched) {
    open()->setInt("Level", 4);
    std::string bytes = readFile(folder / "prefs.db");
    // Version 2, with the header's checksum made right for it.
    bytes[8] = 2;
    // Bitwise CRC-32 with the reflected polynomial. The bytes are read as unsigned, since a
    // negative char would be sign-extended and disturb the upper bits.
    auto crc32 = [](const std::string& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : data) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    // The checksum covers the first 12 bytes and is stored in the next four, lowest byte first:
    // 0x11223344 would be stored as 44 33 22 11. It has to match, so that the version is the only
    // unusual thing about the file.
    const uint32_t crc = crc32(bytes.substr(0, 12));
    for (int i = 0; i < 4; ++i) bytes[size_t(12 + i)] = char(crc >> (8 * i));
    writeFile(folder / "prefs.db", bytes);
    // The second start shows that the first one, with its write of 9, changed nothing that a later
    // start would notice.
    for (int start = 0; start < 2; ++start) {
        reports.clear();
        auto store = open();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("newer version of the game (format 2)"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("memory only"), std::string::npos) << reports[0];
        EXPECT_FALSE(store->persistent());
        store->setInt("Level", 9);
        EXPECT_EQ(store->getInt("Level"), 9);
    }
    EXPECT_EQ(readFile(folder / "prefs.db"), bytes);
    EXPECT_EQ(countFiles(folder, "prefs.db.damaged"), 0);
}

TEST_F(StoreSharing, AFileSizeLimitKeepsTheGameRunningInMemory) {
    open()->setInt("Level", 1);
    const auto size = fs::file_size(folder / "prefs.db");
    // The limit holds for a whole process, and a lowered hard limit can't normally be raised
    // again, so it is set in a child. Exit code 10 means the limit could not be set, 11 that a
    // check failed.
    const int status = inChild([&] {
        rlimit limit{rlim_t(size + 100), rlim_t(size + 100)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        std::vector<std::string> lines;
        KeyValueStore store(folder, [&](const std::string& line) { lines.push_back(line); });
        // The 50 key names alone take 10 x 4 + 40 x 5 = 240 bytes, more than the 100 left, so the
        // limit is reached during the loop.
        for (int i = 0; i < 50; ++i) store.setInt("Key" + std::to_string(i), i);
        const bool kept = store.getInt("Key49") == 49 && !store.persistent();
        // One line for the whole loop: the writes after the failing one must not report again.
        const bool said = lines.size() == 1 && lines[0].find("File too large") != std::string::npos &&
                          lines[0].find("kept in memory only") != std::string::npos;
        return kept && said ? 0 : 11;
    });
    // Writing past the limit raises SIGXFSZ, which ends a process by default, so a normal exit
    // shows that the store copes with the signal too.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto store = open();
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(store->getInt("Level"), 1);
    EXPECT_EQ(store->getInt("Key0"), 0);  // the writes that fitted are all there
}

TEST_F(StoreSharing, ADamagedStoreThatCannotBeRewrittenIsCopiedAsideOnce) {
    {
        auto store = open();
        for (int i = 0; i < 40; ++i) store->setInt("Key" + std::to_string(i), i);
    }
    // The garbage follows intact records, so the values before it can still be read, as the check
    // of Key39 expects.
    const std::string damaged = readFile(folder / "prefs.db") + "trailing garbage";
    writeFile(folder / "prefs.db", damaged);
    for (int start = 0; start < 3; ++start) {
        // Too small a file-size limit for the clean store: the repair cannot be written.
        const int status = inChild([&] {
            // The 40 key names alone take 190 bytes, so no clean store fits into 100.
            rlimit limit{rlim_t(100), rlim_t(100)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            std::vector<std::string> lines;
            KeyValueStore store(folder, [&](const std::string& line) { lines.push_back(line); });
            const bool again = lines.size() == 1 && lines[0].find("a copy is already kept") != std::string::npos;
            const bool first = lines.size() == 1 && lines[0].find("kept a copy at") != std::string::npos;
            const bool said = lines.size() == 1 && lines[0].find("could not write a clean store") != std::string::npos;
            // 0 means a copy was made, 1 that one was already there, 12 that neither was said, and
            // 11 that the failed repair went unreported or Key39 was lost.
            return said && store.getInt("Key39") == 39 ? (first ? 0 : again ? 1 : 12) : 11;
        });
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), start == 0 ? 0 : 1) << "start " << start;
    }
    EXPECT_EQ(countFiles(folder, "prefs.db.damaged"), 1);
    EXPECT_EQ(readFile(folder / "prefs.db.damaged-1"), damaged);
    EXPECT_EQ(readFile(folder / "prefs.db"), damaged);
}

TEST_F(StoreSharing, WritesReachTheDiskWithoutAFlushAndAtOnceWithOne) {
    auto store = open();
    EXPECT_TRUE(store->durable());
    store->setInt("Level", 1);
    store->flush();
    EXPECT_TRUE(store->durable());
    // Not checked for being undurable right after this write, since the background sync may
    // already have run.
    store->setInt("Level", 2);
    // The background sync needs no call; wait for it far longer than it ever takes.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!store->durable() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(store->durable());
}

TEST_F(StoreSharing, LosingFocusPutsTheWritesOnTheDisk) {
    test::TestWorld world(test::shippedContent(), folder);
    world->store().setInt("Level", 1);
    world->app().setFocus(false);
    // The focus change gets a single frame and no wait, and the test makes no flush call of its
    // own.
    world->frame(1.0f / 60.0f);
    EXPECT_TRUE(world->store().durable());
}

TEST_F(StoreSharing, ProblemsFoundAtStartReachTheWorldsLog) {
    // A plain file where the folder should be makes opening fail whatever the user's permissions
    // are.
    writeFile(dir / "a-file", "not a folder");
    WorldSettings settings;
    settings.dataDir = dir / "a-file";
    World world(settings);
    LogRecorder log(world.log());  // added after the store opened
    EXPECT_EQ(log.count("prefs: cannot use folder", LogLevel::Error), 1);
    EXPECT_FALSE(world.store().persistent());
}

}  // namespace
}  // namespace sky
