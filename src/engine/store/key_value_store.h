#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sky {

// The game's saved state: named int32 values kept in `prefs.db`, an append-only log of
// checksummed records that is replayed at open and compacted now and then. A value whose
// setInt has returned survives the process being killed at any later moment.
class KeyValueStore {
public:
    using Reporter = std::function<void(const std::string& line)>;  // receives error lines

    // Opens `prefs.db` in `folder`, creating both if absent. Never throws on bad data:
    // each problem is one line to `reportError` (stderr when empty).
    explicit KeyValueStore(std::filesystem::path folder, Reporter reportError = {});
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    // Keys must be non-empty valid UTF-8 of at most 1024 bytes; others are refused and reported.
    void setInt(std::string_view key, int32_t value);
    std::vector<std::pair<std::string, int32_t>> entries() const;  // sorted by key
    const std::filesystem::path& filePath() const;
    bool persistent() const;  // false when the store runs in memory only
    // Called after every change that reached the file. The browser build copies the folder
    // to the browser's persistent storage there, so each change is written through at once.
    void setWrittenHook(std::function<void()> hook) { written_ = std::move(hook); }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>>;

    void open();
    bool appendRecord(std::string_view key, int32_t value);
    std::string writeCleanFile();  // replaces the log by the live set; returns an error text, empty if done
    void closeFile();
    void report(const std::string& line) const;

    std::filesystem::path folder_;
    std::filesystem::path path_;
    Reporter reportError_;
    std::function<void()> written_;
    Map values_;
    int fd_ = -1;
    uint64_t logBytes_ = 0;   // current size of the log file
    uint64_t liveBytes_ = 0;  // size the file would have after compaction
    uint64_t compactAt_ = 0;  // log size that triggers the next compaction
};

}  // namespace sky
