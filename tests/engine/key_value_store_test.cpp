/*
 * Exercises an on-disk store of string keys and int32 values through its public calls and the
 * bytes of its file. A fixture gives each test its own temporary folder and collects the lines the
 * store reports; most tests write, destroy the store, open it again on the same folder and
 * compare. The damage tests edit the file between two opens and check what is recovered, reported
 * and kept aside. The last group forks a child that writes and is killed, then opens the child's
 * folder in the parent and compares it with the steps the child sent through a pipe.
 */
#include "engine/store/key_value_store.h"

#include "engine/alloc_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sky {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// A directory for one test that is removed when the object goes. Forked children leave through
// _exit or a kill, so they do not run this destructor and the parent's folder stays in place for
// the checks.
class TempFolder {
public:
    TempFolder() {
        // The process id keeps test programs running at the same time apart, and the counter keeps
        // folders within one process apart: the first is named with the id and 0, the next with
        // the id and 1.
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("sky_store_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids come round again, so a folder left by an earlier run that was stopped half
        // way may have this name. Its old store would otherwise be read as this test's data.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // Failures go into the error code because an exception leaving a destructor would end the
        // whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads the bytes unchanged. A file that is missing gives an empty string, not an error, so a
// comparison with a non-empty expected text simply fails.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content; the stream is flushed and closed on return, so the next open sees
// the bytes. The parent folder has to exist already.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Stores opened here append each reported line to `reports` through a captured `this`. Tests hold
// their stores as locals, so those are gone before the fixture and its vector are.
class KeyValueStoreTest : public testing::Test {
protected:
    std::unique_ptr<KeyValueStore> open(const fs::path& folder) {
        return std::make_unique<KeyValueStore>(folder, [this](const std::string& line) { reports.push_back(line); });
    }
    std::unique_ptr<KeyValueStore> open() { return open(dir.path() / "saves"); }
    // Has to name the same folder as open() without arguments, since tests read and damage this
    // path directly.
    fs::path storeFile() const { return dir.path() / "saves" / "prefs.db"; }

    TempFolder dir;
    std::vector<std::string> reports;
};

TEST_F(KeyValueStoreTest, FreshInstallReadsDefaults) {
    // Two folder levels are missing, so the store has to create the whole path, and the file has
    // to be there before any value is set.
    auto store = open(dir.path() / "new" / "nested");
    EXPECT_EQ(store->getInt("Level"), 0);
    EXPECT_EQ(store->getInt("TotalEarning", -5), -5);
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->filePath(), dir.path() / "new" / "nested" / "prefs.db");
    EXPECT_TRUE(fs::exists(store->filePath()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, ZeroLengthFileIsFresh) {
    fs::create_directories(storeFile().parent_path());
    // An empty file counts as a new store, not a damaged one: no line is reported and no copy is
    // put aside. The folder is made by hand because no store has run yet.
    writeFile(storeFile(), "");
    {
        auto store = open();
        EXPECT_TRUE(store->entries().empty());
        EXPECT_TRUE(store->persistent());
        store->setInt("Level", 4);
    }
    EXPECT_EQ(open()->getInt("Level"), 4);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(fs::exists(storeFile().string() + ".damaged-1"));
}

TEST_F(KeyValueStoreTest, ValuesSurviveReopenAndLastWriteWins) {
    {
        // The inner scope destroys the store before the second open, so what is compared below
        // came from the file and not from memory.
        auto store = open();
        store->setInt("Level", 1);
        store->setInt("TotalEarning", 1200);
        store->setInt("Mode2_unlocked", 1);
        store->setInt("level", 9);  // keys are case-sensitive
        store->setInt("Level", 3);
        store->setInt("TotalEarning", 1250);
        store->setInt("TotalEarning", 1250);
        EXPECT_EQ(store->getInt("Level"), 3);
    }
    auto store = open();
    // Entries come sorted by the bytes of the key, so upper case goes before lower case and
    // "level" lands after "TotalEarning". Each key appears once, with its last value, however
    // often it was set.
    const Entries expected = {{"Level", 3}, {"Mode2_unlocked", 1}, {"TotalEarning", 1250}, {"level", 9}};
    EXPECT_EQ(store->entries(), expected);
    EXPECT_EQ(store->getInt("Level", 77), 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, FullValueRangeAndUnusualKeysRoundTrip) {
    // 1024 bytes is the longest key accepted; RefusesBadKeys tries 1025.
    const std::string longest(1024, 'k');
    // The values cover both ends of the range, the sign and bytes with the high bit set. The last
    // key has a zero byte inside, so its length of 10 is given explicitly; a plain literal would
    // stop after "nul".
    const Entries written = {
        {"Min", INT32_MIN},     {"Max", INT32_MAX},    {"MinusOne", -1}, {"Zero", 0},
        {"ByteEdge", 0x80},     {"HighBit", 0x7FFFFF80}, {"Negative", -123456789},
        {"Ключ_ü_🙂", 42},       {longest, 7},          {std::string("nul\0inside", 10), 5},
    };
    {
        auto store = open();
        for (const auto& [key, value] : written) store->setInt(key, value);
    }
    auto store = open();
    // The default is 1, not 0, so that a lost "Zero" entry would show up instead of reading as the
    // expected value.
    for (const auto& [key, value] : written) EXPECT_EQ(store->getInt(key, 1), value) << key.substr(0, 20);
    EXPECT_EQ(store->entries().size(), written.size());
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, ManyKeysSurviveReopen) {
    std::map<std::string, int32_t> model;
    {
        auto store = open();
        for (int i = 0; i < 5000; ++i) {
            const std::string key = "Key_" + std::to_string(i);
            // Gives a mix of signs without overflow: key 0 holds -100000, key 13 holds 2947 and
            // key 4999 holds 39487081.
            const int32_t value = i * 7919 - 100000;
            store->setInt(key, value);
            model[key] = value;
        }
    }
    auto store = open();
    // std::map orders its string keys the same way as entries(), so the model can be compared
    // directly, without sorting.
    EXPECT_EQ(store->entries(), Entries(model.begin(), model.end()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, CompactionKeepsEverything) {
    std::map<std::string, int32_t> model;
    // Appending only makes the file longer, so a size below the previous one is the outside sign
    // that the log was rewritten. Counting these proves that the test went through compactions.
    int shrinks = 0;
    {
        auto store = open();
        for (int i = 0; i < 300; ++i) {
            // These 300 keys are written once and then left alone, so after a rewrite they are
            // there only if the compaction carried them over.
            model["Static_" + std::to_string(i)] = -i;
            store->setInt("Static_" + std::to_string(i), -i);
        }
        uintmax_t lastSize = fs::file_size(storeFile());
        const std::array<std::string, 3> busy = {"Coins", "Distance", "Level"};
        // The three keys take turns: step 1 sets "Distance", step 2 "Level", step 3 "Coins". At
        // the end they hold 59998, 59999 and 60000, and the records before those are dead weight
        // that a compaction can drop.
        for (int i = 1; i <= 60000; ++i) {
            const std::string& key = busy[size_t(i) % busy.size()];
            store->setInt(key, i);
            model[key] = i;
            const uintmax_t size = fs::file_size(storeFile());
            shrinks += size < lastSize;
            lastSize = size;
        }
        // Checked once on the running store and again after reopening, so a difference between
        // memory and file would be noticed.
        EXPECT_EQ(store->entries(), Entries(model.begin(), model.end()));
    }
    EXPECT_GE(shrinks, 2) << "the log was never compacted";
    auto store = open();
    EXPECT_EQ(store->entries(), Entries(model.begin(), model.end()));
    EXPECT_TRUE(reports.empty());
}

// Frames read and update saved values, so neither may touch the heap once a key exists.
TEST_F(KeyValueStoreTest, ReadsAndUpdatesDoNotAllocate) {
    // Finds out whether the allocation counter works in this program: one allocation must move it.
    // If it does not, the comparison below would pass without showing anything, so the test is
    // skipped.
    const long long probe = heapAllocations();
    ::operator delete(::operator new(64));  // a direct call, which the compiler may not drop
    if (heapAllocations() == probe) GTEST_SKIP() << "this program does not count heap allocations";

    auto store = open();
    // Creates the key before counting starts, because only updates of an existing key have to do
    // without the heap.
    store->setInt("TotalEarning", 1);
    // Built outside the counted part as well, since a string of 200 characters allocates its own
    // memory.
    const std::string missing(200, 'm');
    int64_t sum = 0;
    const long long before = heapAllocations();
    for (int32_t i = 0; i < 100; ++i) {
        store->setInt("TotalEarning", i);
        sum += store->getInt("TotalEarning") + store->getInt(missing, 1);
    }
    EXPECT_EQ(heapAllocations(), before);
    // The values 0 to 99 add up to 4950 and the missing key adds its default of 1 a hundred times,
    // 5050 in all. Using the sum also confirms that the reads returned real values.
    EXPECT_EQ(sum, 99 * 100 / 2 + 100);
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, LeftoverTemporaryFileIsIgnored) {
    // The temporary store is destroyed at the end of this statement, so the file is complete
    // before the leftover is placed beside it.
    open()->setInt("Level", 6);
    writeFile(storeFile().string() + ".tmp", "half a compaction");
    auto store = open();
    EXPECT_EQ(store->entries(), (Entries{{"Level", 6}}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(KeyValueStoreTest, RefusesBadKeys) {
    // Keys must be 1 to 1024 bytes of valid UTF-8. The overlong case encodes a zero in two bytes,
    // the surrogate case is U+D800, and the cut-off case has two bytes of a three-byte sequence.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"too long", std::string(1025, 'x')},
        {"invalid byte", "Level\xff"},
        {"overlong encoding", "\xc0\x80"},
        {"surrogate", "\xed\xa0\x80"},
        {"cut-off sequence", "abc\xe2\x82"},
    };
    for (const auto& [name, key] : cases) {
        SCOPED_TRACE(name);
        reports.clear();
        {
            auto store = open();
            store->setInt(key, 5);
            EXPECT_EQ(store->getInt(key), 0);
            EXPECT_TRUE(store->entries().empty());
            // One line for the refused write and none for the read, which just gives the default.
            // ASSERT is used because the next line looks at reports[0].
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("refused"), std::string::npos) << reports[0];
        }
        // Reopening shows that the refused key did not get into the file either.
        EXPECT_TRUE(open()->entries().empty());
    }
}

TEST_F(KeyValueStoreTest, UnwritableFolderRunsInMemory) {
    // A regular file stands where a parent folder is needed, so creating the folder fails for any
    // user. Taking away write permission would not stop a test that runs as root.
    writeFile(dir.path() / "blocker", "a regular file");
    const fs::path folder = dir.path() / "blocker" / "saves";
    auto store = open(folder);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(folder.string()), std::string::npos) << reports[0];
    EXPECT_FALSE(store->persistent());
    store->setInt("Level", 2);
    store->setInt("Level", 3);
    store->setInt("Coins", -8);
    EXPECT_EQ(store->getInt("Level"), 3);
    EXPECT_EQ(store->entries(), (Entries{{"Coins", -8}, {"Level", 3}}));
    // The failed open is reported once; the three writes that follow it add no lines of their own.
    EXPECT_EQ(reports.size(), 1u);
}

// The browser build copies the folder to persistent storage from this hook: it must see the
// file already holding each change, and only changes that reached the file.
TEST_F(KeyValueStoreTest, WrittenHookSeesEveryChangeOnTheFile) {
    auto store = open();
    std::vector<Entries> seen;
    // The hook opens a second store on the same folder while the first is still in setInt, so
    // `seen` records what the file holds at that moment and not what the first store has in
    // memory.
    store->setWrittenHook([&] { seen.push_back(KeyValueStore(dir.path() / "saves", [](const std::string&) {}).entries()); });
    store->setInt("Level", 1);
    store->setInt("Level", 1);        // no change
    store->setInt("", 4);             // refused
    store->setInt("TotalEarning", 1000);
    store->setInt("Level", 2);
    // Five calls give three snapshots: the repeated value and the refused key do not call the
    // hook.
    EXPECT_EQ(seen, (std::vector<Entries>{{{"Level", 1}},
                                          {{"Level", 1}, {"TotalEarning", 1000}},
                                          {{"Level", 2}, {"TotalEarning", 1000}}}));

    // Running in memory, nothing reaches a file and the hook stays quiet.
    writeFile(dir.path() / "blocker", "a regular file");
    auto memory = open(dir.path() / "blocker" / "saves");
    int calls = 0;
    memory->setWrittenHook([&] { ++calls; });
    memory->setInt("Level", 5);
    EXPECT_EQ(calls, 0);
}

TEST_F(KeyValueStoreTest, StoresOnTwoFoldersAreIndependent) {
    auto first = open(dir.path() / "one");
    auto second = open(dir.path() / "two");
    first->setInt("Level", 1);
    second->setInt("Level", 2);
    second->setInt("Coins", 5);
    EXPECT_EQ(first->getInt("Level"), 1);
    EXPECT_EQ(first->getInt("Coins"), 0);
    // Both stores are closed before the folders are read again, so the entries come from the two
    // files.
    first.reset();
    second.reset();
    EXPECT_EQ(open(dir.path() / "one")->entries(), (Entries{{"Level", 1}}));
    EXPECT_EQ(open(dir.path() / "two")->entries(), (Entries{{"Coins", 5}, {"Level", 2}}));
}

// --- Damaged files ---

// Written in this order; "Level" twice, so damaging its newest record must bring back the older one.
const Entries kSaved = {{"Level", 1},  {"TotalEarning", 1200},  {"Mode2_unlocked", 1},
                        {"Coins", -40}, {"Level", 2},           {"BestTime", INT32_MAX}};

// Offset of the key bytes of a key's record; `newest` picks the last record of that key.
size_t keyOffset(const std::string& file, const std::string& key, bool newest = true) {
    // A plain byte search. It finds the right record because none of the saved keys is part of
    // another one; "Level" occurs only in its own two records.
    const size_t at = newest ? file.rfind(key) : file.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    return at;
}

// One way to spoil the file that kSaved produces, together with the entries that must still be
// readable afterwards.
struct DamageCase {
    const char* name;
    std::function<void(std::string&)> damage;
    Entries recovered;  // sorted
};

std::vector<DamageCase> damageCases() {
    // A broken record costs only itself, and the records after it are still found. A broken first
    // header byte costs no entry at all, while random bytes or a file of 7 bytes leave nothing to
    // recover. In the value case, offset 14 is the first byte behind the 14 characters of
    // "Mode2_unlocked".
    return {
        {"random garbage",
         [](std::string& file) {
             // The fixed seed gives the same garbage in each run, so a failure can be repeated.
             std::mt19937 random(1234);
             file.resize(4096);
             for (char& c : file) c = char(random());
         },
         {}},
        {"flipped value byte in a middle record",
         [](std::string& file) { file[keyOffset(file, "Mode2_unlocked") + 14] ^= 0x01; },
         {{"BestTime", INT32_MAX}, {"Coins", -40}, {"Level", 2}, {"TotalEarning", 1200}}},
        {"flipped key byte in the newest record of a key",
         [](std::string& file) { file[keyOffset(file, "Level") + 2] ^= 0x20; },
         {{"BestTime", INT32_MAX}, {"Coins", -40}, {"Level", 1}, {"Mode2_unlocked", 1}, {"TotalEarning", 1200}}},
        {"zeroed key length in the first record",
         [](std::string& file) {
             // The two bytes before the key hold its length, low byte first. The first record of
             // "Level" becomes unreadable, but its value 1 was already replaced by 2 in a later
             // record, so no entry is missing.
             const size_t key = keyOffset(file, "Level", false);
             file[key - 2] = 0;
             file[key - 1] = 0;
         },
         {{"BestTime", INT32_MAX}, {"Coins", -40}, {"Level", 2}, {"Mode2_unlocked", 1}, {"TotalEarning", 1200}}},
        {"bad header", [](std::string& file) { file[0] ^= 0x40; },
         {{"BestTime", INT32_MAX}, {"Coins", -40}, {"Level", 2}, {"Mode2_unlocked", 1}, {"TotalEarning", 1200}}},
        {"header only half there", [](std::string& file) { file.resize(7); }, {}},
        {"garbage after the last record", [](std::string& file) { file += std::string(50, '\x5a'); },
         {{"BestTime", INT32_MAX}, {"Coins", -40}, {"Level", 2}, {"Mode2_unlocked", 1}, {"TotalEarning", 1200}}},
    };
}

TEST_F(KeyValueStoreTest, DamagedFileIsKeptAsideAndRecovered) {
    for (const DamageCase& c : damageCases()) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder, so the copy is number 1 again and exactly one
        // line is expected.
        fs::remove_all(storeFile().parent_path());
        reports.clear();
        {
            auto store = open();
            for (const auto& [key, value] : kSaved) store->setInt(key, value);
        }
        std::string damaged = readFile(storeFile());
        c.damage(damaged);
        writeFile(storeFile(), damaged);

        {
            auto store = open();
            ASSERT_EQ(reports.size(), 1u);
            const std::string& line = reports[0];
            const std::string copy = storeFile().string() + ".damaged-1";
            EXPECT_NE(line.find(storeFile().string() + " is damaged"), std::string::npos) << line;
            EXPECT_NE(line.find(copy), std::string::npos) << line;
            // The text stops at "value" so that it matches both the singular and the plural
            // wording.
            EXPECT_NE(line.find("recovered " + std::to_string(c.recovered.size()) + " value"), std::string::npos)
                << line;
            // The copy must hold the damaged bytes exactly as they were, not the repaired content.
            EXPECT_EQ(readFile(copy), damaged);
            EXPECT_EQ(store->entries(), c.recovered);
            EXPECT_TRUE(store->persistent());
            store->setInt("After", 7);
        }
        Entries expected = c.recovered;
        expected.emplace_back("After", 7);
        std::sort(expected.begin(), expected.end());
        // Opening again adds no second line, which shows that the first open left a good file
        // behind and that a value set after the repair was kept too.
        EXPECT_EQ(open()->entries(), expected);
        EXPECT_EQ(reports.size(), 1u) << "the rewritten store is damaged";
    }
}

TEST_F(KeyValueStoreTest, EveryDamagedCopyIsKept) {
    open()->setInt("Level", 3);
    // Whole records with extra bytes at the end: the value is recovered, and the file as it stood
    // becomes copy 1.
    const std::string first = readFile(storeFile()) + "first damage";
    writeFile(storeFile(), first);
    open()->setInt("Coins", 10);

    // Five bytes are less than the header, so this time nothing can be recovered and the store
    // ends up empty. The copy must take number 2 and leave copy 1 as it is.
    const std::string second = readFile(storeFile()).substr(0, 5);
    writeFile(storeFile(), second);
    auto store = open();

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find(".damaged-2"), std::string::npos) << reports[1];
    EXPECT_EQ(readFile(storeFile().string() + ".damaged-1"), first);
    EXPECT_EQ(readFile(storeFile().string() + ".damaged-2"), second);
    EXPECT_TRUE(store->entries().empty());
}

// A kill in the middle of a write leaves the last record cut short: its value was never
// acknowledged, so it goes with one line, no copy is kept, and every whole record stays.
TEST_F(KeyValueStoreTest, ATornLastRecordIsDroppedWithOneLineAndNoCopy) {
    const Entries before = {{"Coins", -40}, {"Level", 2}, {"Mode2_unlocked", 1}, {"TotalEarning", 1200}};
    // The cuts leave 18, 16, 9 and 1 bytes of the "BestTime" record, from nearly whole to a single
    // byte.
    for (size_t cut : {size_t(1), size_t(3), size_t(10), size_t(18)}) {  // the record is 19 bytes
        SCOPED_TRACE("cut " + std::to_string(cut));
        fs::remove_all(storeFile().parent_path());
        reports.clear();
        {
            auto store = open();
            for (const auto& [key, value] : kSaved) store->setInt(key, value);
        }
        const std::string whole = readFile(storeFile());
        writeFile(storeFile(), whole.substr(0, whole.size() - cut));
        {
            auto store = open();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("cut short"), std::string::npos) << reports[0];
            // The reported number is what was left of the record, not what is missing: with 3
            // bytes cut away, 16 are dropped.
            EXPECT_NE(reports[0].find("dropped its last " + std::to_string(19 - cut) + " bytes"), std::string::npos)
                << reports[0];
            EXPECT_EQ(store->entries(), before);
            // Writing after the drop checks that the new record starts where the last whole one
            // ends. If the torn bytes were still in front of it, the next open would report again.
            store->setInt("After", 7);
        }
        EXPECT_FALSE(fs::exists(storeFile().string() + ".damaged-1"));
        Entries expected = before;
        // "After" sorts before "Coins", so putting it in front keeps the list in order.
        expected.insert(expected.begin(), {"After", 7});
        EXPECT_EQ(open()->entries(), expected);
        EXPECT_EQ(reports.size(), 1u) << "the store still ends badly";
    }
}

// A record cut short with whole records after it is damage, not a torn end: its length field
// is wrong. That is kept aside like any other damage.
TEST_F(KeyValueStoreTest, ACutRecordFollowedByGoodOnesIsDamage) {
    {
        auto store = open();
        for (const auto& [key, value] : kSaved) store->setInt(key, value);
    }
    std::string file = readFile(storeFile());
    const size_t key = keyOffset(file, "Mode2_unlocked");
    // This is the high byte of the length. It asks for 782 bytes of key in a file whose six
    // records come to far less.
    file[key - 1] = char(0x03);  // key length 3 x 256 + 14: runs past the end of the file
    writeFile(storeFile(), file);
    auto store = open();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("kept a copy"), std::string::npos) << reports[0];
    EXPECT_EQ(readFile(storeFile().string() + ".damaged-1"), file);
    EXPECT_EQ(store->getInt("BestTime"), INT32_MAX);  // the records after it are read
}

// Damage after damage keeps only the newest few copies, so repeated faults cannot fill the folder.
TEST_F(KeyValueStoreTest, OnlyTheNewestDamagedCopiesAreKept) {
    std::vector<std::string> damaged;
    for (int i = 1; i <= 6; ++i) {
        open()->setInt("Level", i);
        // Keeps the exact bytes of each round, so the surviving copies can be matched to their
        // number later: damaged[3] belongs to copy 4.
        damaged.push_back(readFile(storeFile()) + "damage number " + std::to_string(i));
        writeFile(storeFile(), damaged.back());
        auto store = open();
        EXPECT_EQ(store->getInt("Level"), i);
    }
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_NE(reports[5].find(".damaged-6"), std::string::npos) << reports[5];
    for (int n = 1; n <= 6; ++n) {
        const fs::path copy = storeFile().string() + ".damaged-" + std::to_string(n);
        // Of the six copies, 4, 5 and 6 remain. The numbers keep rising and are not reused after
        // older copies have been removed.
        if (n <= 3) {
            EXPECT_FALSE(fs::exists(copy)) << copy;
        } else {
            EXPECT_EQ(readFile(copy), damaged[size_t(n - 1)]) << copy;
        }
    }
}

// --- Killed while writing ---

const std::array<std::string, 3> kBusyKeys = {"Counter", "Falling", "Tripled"};

// Gives each key its own series, so a stored value can be worked out from the step alone: step 5
// gives 5, -6 and 15.
int32_t busyValue(size_t key, int32_t step) {
    switch (key) {
        case 0: return step;
        case 1: return -step - 1;
        default: return step * 3;
    }
}

// The message a child sends once setInt has returned. Parent and child are the same program, so
// the raw 8 bytes can be copied through the pipe as they are.
struct Completed {
    uint32_t key;
    int32_t step;
};

// Child process: writes rising values in a tight loop and reports each completed setInt.
[[noreturn]] void writeUntilKilled(const fs::path& folder, int pipeOut) {
    KeyValueStore store(folder, [](const std::string&) {});
    auto send = [&](uint32_t key, int32_t step) {
        // Sent only after the write has returned, so a message that arrives proves the write was
        // complete. A full pipe makes the child wait here until the parent reads.
        const Completed done{key, step};
        if (::write(pipeOut, &done, sizeof done) != ssize_t(sizeof done)) ::_exit(1);
    };
    store.setInt("Static", 12345);
    // "Static" is reported under index 3, one past the busy keys. It is written once and must then
    // come through each compaction.
    send(kBusyKeys.size(), 0);
    // The bound keeps step * 3 within int32_t.
    for (int32_t step = 1; step < INT32_MAX / 3; ++step) {
        for (size_t key = 0; key < kBusyKeys.size(); ++key) {
            store.setInt(kBusyKeys[key], busyValue(key, step));
            send(uint32_t(key), step);
        }
    }
    ::_exit(0);
}

// Whether a compaction's temporary file ("prefs.db.tmp-...") is in `folder`.
bool temporaryFileExists(const fs::path& folder) {
    // The child may be creating or renaming files during the walk, and the folder may not exist
    // yet. Such errors end the search with "no" instead of an exception.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("prefs.db.tmp")) return true;
    return false;
}

// The store file as it was last seen; inode 0 means that it has not been seen so far.
struct Watch {
    ino_t inode = 0;
    off_t size = 0;
};

TEST_F(KeyValueStoreTest, KillDuringWritesLosesNoCompletedWrite) {
    using Clock = std::chrono::steady_clock;
    const fs::path folder = dir.path() / "saves";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(folder);
        // The parent closes its copy of the write end after the fork. Otherwise a read would not
        // report the end of the pipe once the child is gone.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeUntilKilled(folder, fds[1]);
        }
        ::close(fds[1]);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);

        // Even rounds kill while a compaction is under way, odd ones at varying points after
        // several compactions, counted by the file being replaced or shrinking.
        const bool killInCompaction = round % 2 == 0;
        // Odd rounds wait for 1500, 4500 or 7500 more messages after the third compaction, so the
        // kill falls at different places between compactions.
        const size_t extraMessages = size_t(round) * 1500;
        // The last reported step for each key, with -1 for none; the fourth place is for "Static".
        std::array<int32_t, 4> last = {-1, -1, -1, -1};
        Watch watch;
        int compactions = 0;
        size_t messages = 0;
        size_t messagesAtTarget = 0;
        // Generous for a slow or loaded machine (a sanitizer build on two cores): the loop
        // ends as soon as the compactions it waits for were seen.
        auto deadline = Clock::now() + std::chrono::seconds(60);
        std::vector<Completed> buffer(8192);  // a whole pipe's worth, so the reader keeps up
        size_t pending = 0;  // bytes of a message cut by a read
        // Adds the bytes just read to any left over and handles the whole messages. With 20 new
        // bytes and none pending, two messages of 8 are taken, the last 4 bytes move to the front,
        // and the next read continues at offset 4.
        auto take = [&](ssize_t bytes) {
            pending += size_t(bytes);
            const size_t whole = pending / sizeof(Completed);
            for (size_t i = 0; i < whole; ++i) {
                ASSERT_LT(buffer[i].key, last.size());
                last[buffer[i].key] = buffer[i].step;
            }
            messages += whole;
            std::memmove(buffer.data(), buffer.data() + whole, pending % sizeof(Completed));
            pending %= sizeof(Completed);
        };
        bool childAlive = true;
        while (Clock::now() < deadline) {
            // Never blocks, so the folder is also watched while the child is busy compacting.
            const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(buffer.data()) + pending,
                                     buffer.size() * sizeof(Completed) - pending);
            // An empty pipe gives EAGAIN, and the loop goes on to look at the file. An end of file
            // or another error means the child has stopped, which is a failure as nothing has
            // killed it yet.
            if (n > 0) {
                take(n);
            } else if (n == 0 || errno != EAGAIN) {
                childAlive = false;
                break;
            }
            struct stat st {};
            if (::stat(storeFile().c_str(), &st) == 0) {
                // A new inode means the file was replaced, and a smaller size that it was cut. The
                // first sighting has nothing to compare with and is not counted.
                if (watch.inode != 0 && (st.st_ino != watch.inode || st.st_size < watch.size)) ++compactions;
                watch = {st.st_ino, st.st_size};
            }
            // Even rounds wait for 3, 4 and 5 compactions, so they aim at different ones; odd
            // rounds wait for 3.
            if (compactions < 3 + (killInCompaction ? round / 2 : 0)) continue;
            if (messagesAtTarget == 0) {
                messagesAtTarget = messages;
                // From here at most 300 ms remain. If no temporary file is caught in that time,
                // the child is killed anyway and the checks below still hold.
                deadline = Clock::now() + std::chrono::milliseconds(300);  // a compaction may be hard to catch
            }
            if (killInCompaction ? temporaryFileExists(folder) : messages >= messagesAtTarget + extraMessages)
                break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits for the child to be gone before anything is read back, so it cannot change the
        // file during the checks.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child is gone, so the pipe holds everything it reported and then ends.
        for (ssize_t n; (n = ::read(fds[0], reinterpret_cast<char*>(buffer.data()) + pending,
                                    buffer.size() * sizeof(Completed) - pending)) > 0;)
            take(n);
        ::close(fds[0]);
        ASSERT_TRUE(childAlive) << "the writer stopped on its own";
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_GE(compactions, 3);

        reports.clear();
        auto store = open();
        EXPECT_LE(reports.size(), 1u);  // at most a record torn by the kill
        EXPECT_EQ(store->getInt("Static"), 12345);
        for (size_t key = 0; key < kBusyKeys.size(); ++key) {
            SCOPED_TRACE(kBusyKeys[key]);
            ASSERT_GE(last[key], 1);
            // The write after the last reported one may have completed before the kill.
            const int32_t stored = store->getInt(kBusyKeys[key], INT32_MIN);
            // With step 100 reported last, "Falling" may hold -101 or, if the kill came after the
            // next write but before its message, -102. An older value would be a lost write.
            EXPECT_TRUE(stored == busyValue(key, last[key]) || stored == busyValue(key, last[key] + 1))
                << "stored " << stored << ", last completed step " << last[key];
        }
    }
}

// --- Killed at every system call ---
// The child runs under ptrace and is killed at its n-th system call stop (entry or exit) after
// a chosen moment, for every n in a range, so no moment of a compaction or a repair is missed.

enum class Traced { Killed, Finished, NoTrace };

// Runs `work` in a traced child; `armed` is asked at every stop until it first says yes, and
// the child is killed at the `killAt`-th stop from then on.
Traced runTracedAndKill(const std::function<void()>& work, const std::function<bool()>& armed, int killAt) {
    // Exit code of a child that was not allowed to be traced. Such a child ends without ever
    // stopping, and the first wait below takes that as NoTrace.
    constexpr int kNoTrace = 42;
    const pid_t child = ::fork();
    if (child < 0) return Traced::NoTrace;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTrace);
        ::raise(SIGSTOP);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        ::waitpid(child, &status, 0);
        return Traced::NoTrace;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool isArmed = false;
    int stops = 0;
    // A signal that stopped the child is held here and handed over when it is resumed; without
    // that the child would never receive it.
    int passSignal = 0;
    // Each resume runs the child up to the next entry to or exit from a system call, so one call
    // normally gives two stops.
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, passSignal) == 0) {
        passSignal = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return Traced::Finished;
        // The option set above adds 0x80 to the trap signal at system call stops. Other stops come
        // from ordinary signals; they are passed on and not counted.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            passSignal = WSTOPSIG(status);
            continue;
        }
        // Once armed, the question is not asked again. That matters because the compaction check
        // remembers the previous state and would soon answer no.
        isArmed = isArmed || armed();
        // The counter moves only when armed: killAt 0 kills at the stop where `armed` first said
        // yes, and killAt 3 lets three more stops pass.
        if (isArmed && stops++ == killAt) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Traced::Killed;
        }
    }
    ::waitpid(child, &status, 0);
    return Traced::Finished;
}

// Reports each step completed by the child through a pipe that the parent reads afterwards.
class StepPipe {
public:
    StepPipe() { ok_ = ::pipe(fds_) == 0; }
    ~StepPipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return ok_; }
    void send(int32_t step) const {
        // An early exit on a failed write keeps the child from going on with steps that the parent
        // would not hear of.
        if (::write(fds_[1], &step, sizeof step) != ssize_t(sizeof step)) ::_exit(1);
    }
    int32_t lastSent() {  // call once the child is gone
        ::close(fds_[1]);
        // Marks the end as closed so the destructor does not close the same number twice. The
        // parent's write end had to go first, or the reads below would wait for ever after the
        // last step.
        fds_[1] = -1;
        // Steps start at 1, so 0 means that nothing was completed.
        int32_t last = 0;
        for (int32_t step; ::read(fds_[0], &step, sizeof step) == ssize_t(sizeof step);) last = step;
        return last;
    }

private:
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// What can be seen of the store from outside at one moment. Two of these in a row tell a plain
// append from the start of a rewrite.
struct FolderState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    bool tmp = false;
};

FolderState folderState(const fs::path& file) {
    FolderState state;
    struct stat st {};
    // A file that is missing leaves the defaults, with `exists` false; the temporary file is
    // looked for in either case.
    if (::stat(file.c_str(), &st) == 0) state = {true, st.st_ino, st.st_size, false};
    state.tmp = temporaryFileExists(file.parent_path());
    return state;
}

TEST_F(KeyValueStoreTest, KillAtEverySystemCallOfACompactionLosesNoCompletedWrite) {
    const fs::path folder = dir.path() / "saves";
    // 1008 bytes, still within the key limit of 1024.
    const std::string key = "Counter_" + std::string(1000, 'c');  // long records reach a compaction quickly
    for (int killAt = 0; killAt < 16; ++killAt) {
        SCOPED_TRACE("killed at system call stop " + std::to_string(killAt));
        fs::remove_all(folder);
        StepPipe pipe;
        ASSERT_TRUE(pipe.ok());
        FolderState previous = folderState(storeFile());
        // Once the log holds real records, plain appends only grow it in place; anything else
        // is the start of a compaction.
        auto compactionStarted = [&] {
            const FolderState now = folderState(storeFile());
            // For an append, the file is the same inode, has not become smaller and has no
            // temporary file beside it. The limit of 1000 bytes on the next line leaves out the
            // creation of the store and its small first record.
            const bool appended = now.exists && now.inode == previous.inode && now.size >= previous.size && !now.tmp;
            const bool started = previous.exists && previous.size > 1000 && !appended;
            // Each call compares with the one before, so this has to be updated at every stop. The
            // child is halted while the parent looks, so the state cannot change half way.
            previous = now;
            return started;
        };
        auto writeSteps = [&] {
            KeyValueStore store(folder, [](const std::string&) {});
            store.setInt("Static", 12345);
            // The parent reads the pipe only after the child is gone, so all messages must fit in
            // it: 5000 steps of 4 bytes are 20000, well below the 64 KiB a Linux pipe holds by
            // default.
            for (int32_t step = 1; step <= 5000; ++step) {
                store.setInt(key, step);
                pipe.send(step);
            }
        };
        const Traced traced = runTracedAndKill(writeSteps, compactionStarted, killAt);
        if (traced == Traced::NoTrace) GTEST_SKIP() << "ptrace is not available here";
        // Finished would mean that 5000 steps went by without the kill, so the round would have
        // tested nothing.
        ASSERT_EQ(traced, Traced::Killed) << "the writer never compacted its store";
        const int32_t lastStep = pipe.lastSent();
        ASSERT_GT(lastStep, 0);

        reports.clear();
        auto store = open();
        // Stricter than the test with random kills: here not even a torn last record is accepted.
        // The text after << is evaluated only on failure, when there is a line to show.
        EXPECT_TRUE(reports.empty()) << reports[0];
        EXPECT_EQ(store->getInt("Static"), 12345);
        // The write after the last reported one may have completed before the kill.
        const int32_t stored = store->getInt(key);
        EXPECT_TRUE(stored == lastStep || stored == lastStep + 1)
            << "stored " << stored << ", last completed step " << lastStep;
    }
}

TEST_F(KeyValueStoreTest, KillAtEverySystemCallOfARepairLosesNothing) {
    const fs::path folder = dir.path() / "saves";
    const Entries saved = {{"Coins", -40}, {"Level", 2}, {"TotalEarning", 1200}};
    std::string damaged;
    {
        auto store = open();
        for (const auto& [key, value] : saved) store->setInt(key, value);
    }
    // The extra bytes follow whole records, so all three values can be recovered and must be there
    // wherever the kill falls.
    damaged = readFile(storeFile()) + "trailing garbage";
    bool finished = false;
    // The number of stops in a repair is not fixed here. The kill moves one stop later each round
    // until the child gets through its work first; that last round checks an undisturbed repair.
    for (int killAt = 0; !finished; ++killAt) {
        SCOPED_TRACE("killed at system call stop " + std::to_string(killAt));
        ASSERT_LT(killAt, 2000) << "the repair never finished";
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFile(storeFile(), damaged);
        StepPipe pipe;
        ASSERT_TRUE(pipe.ok());
        auto repairAndWrite = [&] {
            KeyValueStore store(folder, [](const std::string&) {});
            store.setInt("After", 1);
            pipe.send(1);
        };
        const Traced traced = runTracedAndKill(repairAndWrite, [] { return true; }, killAt);
        if (traced == Traced::NoTrace) GTEST_SKIP() << "ptrace is not available here";
        finished = traced == Traced::Finished;
        const bool wroteAfter = pipe.lastSent() == 1;

        reports.clear();
        auto store = open();
        // No line if the child had already put a good file in place, one if this open still finds
        // something to mend.
        EXPECT_LE(reports.size(), 1u);
        Entries expected = saved;
        // -1 stands for "not there". When the child did not report its write, both a missing value
        // and a finished one are accepted; when it did, the value has to be 1.
        const int32_t after = store->getInt("After", -1);
        if (wroteAfter) {
            EXPECT_EQ(after, 1);
        }
        if (after != -1) expected.insert(expected.begin(), {"After", after});
        EXPECT_EQ(store->entries(), expected);
        bool copyKept = false;
        // The kill may fall between making the copy and replacing the store, and then the open
        // above makes a copy of its own. So either number may hold the full damaged bytes; a
        // missing file reads as empty and does not match.
        for (int n = 1; n <= 2; ++n)
            copyKept = copyKept || readFile(storeFile().string() + ".damaged-" + std::to_string(n)) == damaged;
        EXPECT_TRUE(copyKept) << "the damaged file is lost";
    }
}

}  // namespace
}  // namespace sky
