#include "engine/alloc_counter.h"
#include "engine/store/key_value_store.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sky {
namespace {

namespace fs = std::filesystem;

// A store in its own folder, removed afterwards.
class BenchFolder {
public:
    explicit BenchFolder(const char* name)
        : path_(fs::temp_directory_path() / ("sky_store_bench_" + std::to_string(::getpid()) + "_" + name)) {
        fs::remove_all(path_);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void reportErrorsAsFailure(benchmark::State& state, const std::string& line) { state.SkipWithError(line.c_str()); }

// Every iteration changes a value, so every iteration appends a record (and now and then compacts).
void BM_StoreWrite(benchmark::State& state) {
    BenchFolder folder("write");
    KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    for (int i = 0; i < 40; ++i) store.setInt("Unlocked_" + std::to_string(i), i);
    const std::array<std::string_view, 3> keys = {"TotalEarning", "Level", "Distance"};
    int32_t value = 0;
    size_t key = 0;
    const long long allocationsBefore = heapAllocations();
    for (auto _ : state) {
        store.setInt(keys[key], ++value);
        key = key == keys.size() - 1 ? 0 : key + 1;
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(double(heapAllocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoreWrite);

void BM_StoreRead(benchmark::State& state) {
    BenchFolder folder("read");
    KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    for (int i = 0; i < 40; ++i) store.setInt("Unlocked_" + std::to_string(i), i);
    store.setInt("TotalEarning", 123456);
    const long long allocationsBefore = heapAllocations();
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("TotalEarning"));
    state.counters["allocs/iter"] =
        benchmark::Counter(double(heapAllocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StoreRead);

// Start-up cost: replaying a log of a few hundred keys that has grown close to its compaction.
void BM_StoreOpen(benchmark::State& state) {
    BenchFolder folder("open");
    {
        KeyValueStore store(folder.path());
        for (int i = 0; i < 300; ++i) store.setInt("Unlocked_" + std::to_string(i), i);
        for (int i = 0; i < 2500; ++i) store.setInt("TotalEarning", i);
    }
    for (auto _ : state) {
        KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
        benchmark::DoNotOptimize(store.getInt("TotalEarning"));
    }
}
BENCHMARK(BM_StoreOpen);


// Power loss: how long after setInt returns a write is on the disk through the background
// sync alone (no flush call). The bound is the sync delay plus one disk sync.
void BM_StoreWriteUntilDurable(benchmark::State& state) {
    BenchFolder folder("durable");
    KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    int32_t value = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store.setInt("TotalEarning", ++value);
        while (!store.durable()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_StoreWriteUntilDurable)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// A write made durable at once, as on focus loss and exit.
void BM_StoreWriteAndFlush(benchmark::State& state) {
    BenchFolder folder("flush");
    KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    int32_t value = 0;
    for (auto _ : state) {
        store.setInt("TotalEarning", ++value);
        store.flush();
    }
}
BENCHMARK(BM_StoreWriteAndFlush)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Two stores on one folder (as the game and a tool in two processes) taking turns: every
// write first picks up the other's record.
void BM_StoreWriteShared(benchmark::State& state) {
    BenchFolder folder("shared");
    KeyValueStore game(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    KeyValueStore tool(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    int32_t value = 0;
    for (auto _ : state) {
        game.setInt("TotalEarning", ++value);
        tool.setInt("Level", value);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StoreWriteShared);

// A neighbour that holds the writers' lock (stopped in a debugger, say): the first write
// waits up to kWriteLockWait for it (first_write_ms); the later ones, timed here, keep their
// values in memory without waiting again for the stall they know of.
void BM_StoreWriteWhileTheLockIsHeld(benchmark::State& state) {
    BenchFolder folder("stalled");
    KeyValueStore store(folder.path(), [&](const std::string& line) { reportErrorsAsFailure(state, line); });
    store.setInt("Coins", 1);
    store.flush();
    // A lock of its own open file, so the store's flock conflicts with it as with another process's.
    const int held = ::open((folder.path() / "prefs.db.lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (held < 0 || ::flock(held, LOCK_EX) != 0) {
        state.SkipWithError("cannot hold the store's lock");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    store.setInt("Level", 3);
    state.counters["first_write_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int32_t value = 0;
    for (auto _ : state) store.setInt("TotalEarning", ++value);
    ::close(held);
    if (!store.settle()) state.SkipWithError("the waiting values were not saved once the lock was free");
}
BENCHMARK(BM_StoreWriteWhileTheLockIsHeld)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sky
