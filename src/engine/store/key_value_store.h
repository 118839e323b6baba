#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace sky {

// The game's saved state: named int32 values kept in `prefs.db`, an append-only log of
// checksummed records that is replayed at open and compacted now and then.
//
// - A value whose setInt has returned survives the process being killed at any later
//   moment, and reaches the disk itself (survives the machine going down) within
//   `kFlushDelay` plus one disk sync: a background thread syncs the file, and flush()
//   (focus loss, exit) does it at once.
// - Several processes may use one folder (the game and a `prefs set`, say): every write
//   takes the writers' lock (flocks on `prefs.db.lock` and on the folder), first picks up
//   the records the others appended or the file another one compacted, then appends. No
//   write any of them made is lost; with no lock to be had, nothing is written. A value
//   whose lock is held elsewhere for long waits in memory until it frees.
//   Reads come from memory, which takes in the others' writes at this process's next
//   write and, while it only reads, at most `kRefreshEvery` after they were made.
// - A store file that is a symbolic link stays one: the target is what gets rewritten.
class KeyValueStore {
public:
    using Reporter = std::function<void(const std::string& line)>;  // receives error lines

    static constexpr std::chrono::milliseconds kFlushDelay{200};
    static constexpr std::chrono::milliseconds kRefreshEvery{250};
    // A write waits this long for another process's lock; then its value waits in memory
    // (reads see it) and is written when the lock comes free: at a later write, a read, or
    // the background sync's next look (every kRetryEvery).
    static constexpr std::chrono::milliseconds kWriteLockWait{1000};
    static constexpr std::chrono::milliseconds kRetryEvery{100};
    // Changes that have waited this long are told of in one line (and again when saved).
    static constexpr std::chrono::milliseconds kTellAfter{10000};
    // At the end, changes still waiting get this long more before they are reported unsaved.
    static constexpr std::chrono::milliseconds kExitLockWait{5000};

    // Opens `prefs.db` in `folder`, creating both if absent. Never throws on bad data:
    // each problem is one line to `reportError` (stderr when empty).
    explicit KeyValueStore(std::filesystem::path folder, Reporter reportError = {});
    ~KeyValueStore();  // flushes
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

    // Writes the changes that wait for another process's lock, waiting at most `wait` for
    // it; when they still wait, says so in one line and returns false. The destructor does
    // the same with kExitLockWait (unless this already said so).
    bool settle(std::chrono::milliseconds wait = kExitLockWait);
    size_t waitingChanges() const;  // changes made that wait for the lock
    // Puts every write made so far on the disk before returning.
    void flush();
    // Whether every write made so far is on the disk (the background sync has caught up).
    bool durable() const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>>;
    class FileLock;
    enum class LockState { Held, Busy, None };

    // The writers' lock: an flock on `prefs.db.lock` (opened read-only where it cannot be
    // opened for writing; after locking, checked to be still the file at that name, and made
    // afresh when it was removed) and one on the folder itself. None: neither can be had.
    LockState lockWriters(std::chrono::milliseconds wait);
    void unlockWriters();
    void openLockFile();
    std::string noLockText() const;
    bool writePending(std::chrono::milliseconds wait);  // false while another process holds the lock
    bool settleLocked(std::chrono::milliseconds wait);
    void tellAboutWait();
    void compactIfDue();
    void wantRetries();
    void retryFromBackground();
    void emitQueuedReports();
    void readUnlocked();    // the file's values, read without the lock (it was busy at open)
    void finishOpen();      // the open put off while the lock was busy, done under it now
    bool catchUpLocked();   // catchUp(), or the put-off open

    void open();
    void openLocked(bool& writable);
    void refreshIfStale();
    bool catchUp();        // picks up what other processes wrote; false if the store went memory-only
    bool reloadWhole();    // replays the whole file at `file_` afresh (after another process compacted it)
    void merge(std::string_view key, int32_t value);
    bool appendRecord(std::string_view key, int32_t value);
    std::string writeCleanFile();  // replaces the log by the live set; returns an error text, empty if done
    void adoptFd(int fd, uint64_t size);
    void closeFile();
    void goMemoryOnly(const std::string& why);
    void report(const std::string& line) const;
    void markDirty();
    void flusherLoop();

    std::filesystem::path folder_;
    std::filesystem::path path_;   // folder_/prefs.db, the name messages use
    std::filesystem::path file_;   // the file itself: path_, or the target when path_ is a link
    Reporter reportError_;
    std::function<void()> written_;
    Map values_;
    int fd_ = -1;
    int lockFd_ = -1;
    int folderFd_ = -1;
    std::filesystem::path lockPath_;
    dev_t lockDev_ = 0;       // identity of the lock file lockFd_ refers to
    ino_t lockIno_ = 0;
    int lockFileError_ = 0;   // why the lock file could not be opened
    bool lockedFile_ = false;
    bool lockedFolder_ = false;
    Map pending_;             // changes waiting for another process's lock; reads see them first
    int64_t pendingSinceMs_ = 0;
    bool told_ = false;       // the wait has been told of
    bool gaveUp_ = false;     // settle() has said what is not saved
    bool hookDue_ = false;
    bool openWaiting_ = false;  // the lock was busy at open: the file is opened properly once it frees    // a change reached the file: the written hook runs
    std::thread::id owner_;   // the thread that made the store, which says its lines
    mutable std::vector<std::string> queuedReports_;  // lines of the background sync, for the owner
    // Every member above (and the map) is guarded by stateMutex_ once the background sync runs.
    mutable std::mutex stateMutex_;
    dev_t fileDev_ = 0;       // identity of the file fd_ refers to, to notice a rename over it
    ino_t fileIno_ = 0;
    uint64_t logBytes_ = 0;   // current size of the log file
    uint64_t liveBytes_ = 0;  // size the file would have after compaction
    uint64_t compactAt_ = 0;  // log size that triggers the next compaction
    int64_t lastRefreshMs_ = 0;  // when reads last took in the other processes' writes

    // The background sync. `syncMutex_` guards `fd_` changes against the flusher's copy of it.
    mutable std::mutex syncMutex_;
    std::condition_variable syncWake_;
    std::thread flusher_;
    bool stopFlusher_ = false;
    bool flusherIdle_ = false;                 // waiting for a write, not letting writes gather
    bool retryWanted_ = false;                 // changes wait for the lock: look again now and then
    uint64_t writesMade_ = 0;                  // guarded by syncMutex_
    std::atomic<uint64_t> writesDurable_{0};
    std::mutex flushMutex_;                    // one sync at a time, so counts only rise
};

}  // namespace sky
