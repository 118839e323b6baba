#include "engine/store/key_value_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <span>
#include <system_error>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File layout (all integers little-endian):
//   header  "SkyPrefs" | u32 format version | u32 CRC-32 of the previous 12 bytes
//   record  u8 0xB7 | u16 key length | key bytes | i32 value | u32 CRC-32 of the previous bytes
// Every setInt appends one record with a single write(); the last record of a key wins.
// Writers of every process hold an flock on `prefs.db.lock` while they append or compact.

namespace sky {
namespace {

constexpr std::array<uint8_t, 8> kMagic = {'S', 'k', 'y', 'P', 'r', 'e', 'f', 's'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr uint8_t kRecordTag = 0xB7;  // never starts a UTF-8 character, so keys rarely fake it
constexpr size_t kRecordOverhead = 1 + 2 + 4 + 4;
constexpr size_t kMaxKeyBytes = 1024;
constexpr size_t kMaxRecordSize = kRecordOverhead + kMaxKeyBytes;
constexpr uint64_t kMinCompactBytes = 64 * 1024;
constexpr uint64_t kCompactFactor = 4;
constexpr size_t kMaxFileBytes = size_t{64} << 20;  // far above any real save; caps memory at open

using Bytes = std::span<const uint8_t>;

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

uint32_t crc32(Bytes data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : data) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putU16(uint8_t* out, uint16_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
}
void putU32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}
uint16_t getU16(const uint8_t* in) { return uint16_t(in[0] | (in[1] << 8)); }
uint32_t getU32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

std::array<uint8_t, kHeaderSize> makeHeader() {
    std::array<uint8_t, kHeaderSize> h{};
    std::copy(kMagic.begin(), kMagic.end(), h.begin());
    putU32(h.data() + 8, kFormatVersion);
    putU32(h.data() + 12, crc32(Bytes(h.data(), 12)));
    return h;
}

size_t encodeRecord(std::string_view key, int32_t value, uint8_t* out) {
    out[0] = kRecordTag;
    putU16(out + 1, uint16_t(key.size()));
    std::memcpy(out + 3, key.data(), key.size());
    uint8_t* tail = out + 3 + key.size();
    putU32(tail, uint32_t(value));
    putU32(tail + 4, crc32(Bytes(out, 3 + key.size() + 4)));
    return kRecordOverhead + key.size();
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = uint8_t(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        if (s.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t kMinForLength[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

const char* keyProblem(std::string_view key) {
    if (key.empty()) return "it is empty";
    if (key.size() > kMaxKeyBytes) return "it is longer than 1024 bytes";
    if (!validUtf8(key)) return "it is not valid UTF-8";
    return nullptr;
}

// A short printable form of a key for messages; refused keys may be huge or binary.
std::string printableKey(std::string_view key) {
    constexpr size_t kShown = 40;
    std::string out;
    for (char c : key.substr(0, kShown)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (key.size() > kShown) out += "...";
    return out;
}

enum class Fault { None, Torn, BadTag, BadLength, BadChecksum, BadKey };

const char* faultName(Fault f) {
    switch (f) {
        case Fault::None: return "no fault";
        case Fault::Torn: return "record cut short by the end of the file";
        case Fault::BadTag: return "bad record marker";
        case Fault::BadLength: return "bad key length";
        case Fault::BadChecksum: return "bad checksum";
        case Fault::BadKey: return "key is not valid UTF-8";
    }
    return "unknown fault";
}

struct Record {
    Fault fault = Fault::None;
    size_t size = 0;
    std::string_view key;
    int32_t value = 0;
};

Record failed(Fault fault) {
    Record r;
    r.fault = fault;
    return r;
}

Record parseRecord(Bytes file, size_t at) {
    const size_t left = file.size() - at;
    const uint8_t* p = file.data() + at;
    if (p[0] != kRecordTag) return failed(Fault::BadTag);
    if (left < 3) return failed(Fault::Torn);
    const size_t keyLen = getU16(p + 1);
    if (keyLen == 0 || keyLen > kMaxKeyBytes) return failed(Fault::BadLength);
    const size_t size = kRecordOverhead + keyLen;
    if (left < size) return failed(Fault::Torn);
    if (crc32(Bytes(p, size - 4)) != getU32(p + size - 4)) return failed(Fault::BadChecksum);
    std::string_view key(reinterpret_cast<const char*>(p + 3), keyLen);
    if (!validUtf8(key)) return failed(Fault::BadKey);
    return {Fault::None, size, key, int32_t(getU32(p + 3 + keyLen))};
}

// After damage, the next record is the first checksummed one that is itself followed by a
// good record or by the end of the file, so a stray match in garbage is not taken as a value.
size_t resync(Bytes file, size_t from) {
    for (size_t at = from; at < file.size(); ++at) {
        const void* hit = std::memchr(file.data() + at, kRecordTag, file.size() - at);
        if (!hit) break;
        at = size_t(static_cast<const uint8_t*>(hit) - file.data());
        const Record r = parseRecord(file, at);
        if (r.fault != Fault::None) continue;
        const size_t end = at + r.size;
        if (end == file.size() || parseRecord(file, end).fault == Fault::None) return at;
    }
    return file.size();
}

struct Damage {
    size_t offset = 0;
    std::string what;  // empty when the file is healthy
    size_t extraPlaces = 0;
    uint32_t newerVersion = 0;  // set when a newer game wrote the file: nothing is read
    // The one fault is a record cut short by the end of the file, nothing after it: what a
    // kill in the middle of a write leaves, a value that was never acknowledged.
    bool tornAtEnd = false;
};

// Replays the records of `file` from `at` on; `apply(key, value)` takes each good one.
template <class Apply>
void replayRecords(Bytes file, size_t at, Damage& damage, Apply&& apply) {
    while (at < file.size()) {
        const Record r = parseRecord(file, at);
        if (r.fault == Fault::None) {
            apply(r.key, r.value);
            at += r.size;
            continue;
        }
        if (damage.what.empty()) {
            damage.offset = at;
            damage.what = faultName(r.fault);
            damage.tornAtEnd = r.fault == Fault::Torn;
        } else {
            ++damage.extraPlaces;
        }
        at = resync(file, at + 1);
        if (at < file.size()) damage.tornAtEnd = false;  // good records follow: not a cut-off end
    }
}

template <class Apply>
Damage replay(Bytes file, Apply&& apply) {
    Damage damage;
    const auto header = makeHeader();
    size_t at = kHeaderSize;
    const bool headerSound = file.size() >= kHeaderSize && std::equal(header.begin(), header.begin() + 8, file.begin()) &&
                             crc32(file.first(12)) == getU32(file.data() + 12);
    if (headerSound && getU32(file.data() + 8) > kFormatVersion) {
        damage.offset = 8;
        damage.newerVersion = getU32(file.data() + 8);
        damage.what = "written by a newer version of the game (format " + std::to_string(damage.newerVersion) + ")";
        return damage;  // its records cannot be read safely, and the file must stay as it is
    }
    if (!headerSound || getU32(file.data() + 8) != kFormatVersion) {
        damage.what = "bad header";
        at = resync(file, 0);  // the records carry their own checksums, so they are still usable
    }
    replayRecords(file, at, damage, apply);
    return damage;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Reads at most kMaxFileBytes; `whole` tells whether that was the entire file.
bool readAll(int fd, std::vector<uint8_t>& out, bool& whole) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const size_t wanted = std::min(size_t(st.st_size), kMaxFileBytes);
    whole = size_t(st.st_size) <= kMaxFileBytes;
    out.resize(wanted);
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, out.data() + got, wanted - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return true;
}

std::string errorText(int err) { return std::strerror(err); }

bool sameBytes(const std::filesystem::path& copy, Bytes bytes) {
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::vector<uint8_t> other;
    bool whole = true;
    const bool read = readAll(fd, other, whole);
    ::close(fd);
    return read && whole && other.size() == bytes.size() && std::equal(other.begin(), other.end(), bytes.begin());
}

constexpr int kKeptDamagedCopies = 3;  // the newest few; older ones go, so crashes cannot fill the folder

// The numbers N of the `prefs.db.damaged-N` copies beside `path`, in rising order.
std::vector<uint64_t> damagedCopyNumbers(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".damaged-";
    std::vector<uint64_t> numbers;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 9) continue;
        uint64_t n = 0;
        bool digits = true;
        for (char c : std::string_view(name).substr(prefix.size())) {
            digits = digits && c >= '0' && c <= '9';
            n = n * 10 + uint64_t(c - '0');
        }
        if (digits && n > 0) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::filesystem::path damagedCopyPath(const std::filesystem::path& path, uint64_t n) {
    std::filesystem::path copy = path;
    copy += ".damaged-" + std::to_string(n);
    return copy;
}

// Keeps the damaged file under a number above every earlier copy's; its bytes are never
// touched again. A copy of the very same bytes made by an earlier start (when the repair could
// not be written) is reused, so a store that cannot be rewritten is not copied again at every
// start. Only the newest kKeptDamagedCopies copies stay. The store file itself stays in place
// until a clean one replaces it, so a kill on the way leaves the damaged store to be repaired
// again at the next start.
std::filesystem::path keepAside(const std::filesystem::path& path, Bytes bytes, bool whole, bool& already,
                                std::string& error) {
    already = false;
    struct stat original {};
    const bool haveOriginal = ::stat(path.c_str(), &original) == 0;
    const std::vector<uint64_t> earlier = damagedCopyNumbers(path);
    for (uint64_t n : earlier) {
        const std::filesystem::path copy = damagedCopyPath(path, n);
        struct stat st {};
        if (::lstat(copy.c_str(), &st) != 0) continue;
        const bool sameFile = haveOriginal && st.st_dev == original.st_dev && st.st_ino == original.st_ino;
        if (sameFile ||
            (S_ISREG(st.st_mode) && uint64_t(st.st_size) == bytes.size() && whole && sameBytes(copy, bytes))) {
            already = true;
            return copy;
        }
    }
    std::filesystem::path kept;
    for (uint64_t n = earlier.empty() ? 1 : earlier.back() + 1; kept.empty(); ++n) {
        if (n > 999999999) {
            error = "too many earlier copies";
            return {};
        }
        const std::filesystem::path copy = damagedCopyPath(path, n);
        if (::link(path.c_str(), copy.c_str()) == 0) {
            kept = copy;
            break;
        }
        if (errno == EEXIST) continue;
        if (!whole) {  // no hard links, and too big to copy from memory
            error = errorText(errno);
            return {};
        }
        // Some file systems have no hard links: write a copy of the bytes instead.
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = errorText(errno);
            return {};
        }
        const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fdatasync(fd) == 0;
        const int err = errno;
        ::close(fd);
        if (!written) {
            ::unlink(copy.c_str());
            error = errorText(err);
            return {};
        }
        kept = copy;
    }
    // The new copy is in place; only now do the oldest go.
    const std::vector<uint64_t> all = damagedCopyNumbers(path);
    for (size_t i = 0; i + kKeptDamagedCopies < all.size(); ++i) ::unlink(damagedCopyPath(path, all[i]).c_str());
    return kept;
}

// A name no other process or compaction uses: two processes on one folder must never
// write or remove each other's temporary file.
std::filesystem::path tempPath(const std::filesystem::path& path) {
    static std::atomic<uint64_t> counter{0};
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return tmp;
}

// Compactions cut short leave temporary files; only called under the lock, when no other
// process is compacting.
void removeLeftoverTemporaries(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".tmp";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) ::unlink(it->path().c_str());
    }
}

// The file a store path stands for: symbolic links are followed, so that a rename replaces
// the target and the link goes on pointing at the store.
std::filesystem::path resolveLinks(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec)) return path;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Makes a rename or a new file in `folder` itself survive a power cut.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A write past the file-size limit raises SIGXFSZ, which ends the process by default; the
// store wants the EFBIG error instead, to keep the game running in memory.
void ignoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

constexpr auto kLockWait = std::chrono::seconds(5);  // at open, for the first reading of the file

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Tries an exclusive flock on `fd` until `deadline`: 1 held, 0 another process holds it,
// -1 this file cannot be locked (a file system without locks).
int takeFlock(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return -1;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        ::usleep(1000);
    }
}

// "Level=3, Coins=40, ... and 5 more", for the lines that name values not saved.
std::string listValues(const std::vector<std::pair<std::string, int32_t>>& values) {
    constexpr size_t kNamed = 5;
    std::string out;
    for (size_t i = 0; i < values.size() && i < kNamed; ++i)
        out += (i ? ", " : "") + printableKey(values[i].first) + "=" + std::to_string(values[i].second);
    if (values.size() > kNamed) out += " and " + std::to_string(values.size() - kNamed) + " more";
    return out;
}

}  // namespace

// Holds the writers' lock while it lives (see lockWriters).
class KeyValueStore::FileLock {
public:
    FileLock(KeyValueStore& store, std::chrono::milliseconds wait) : store_(store), state_(store.lockWriters(wait)) {}
    ~FileLock() {
        if (state_ == LockState::Held) store_.unlockWriters();
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    LockState state() const { return state_; }
    bool held() const { return state_ == LockState::Held; }

private:
    KeyValueStore& store_;
    LockState state_;
};

void KeyValueStore::openLockFile() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    // Left read-only or immutable by another user's run: flock needs no write access.
    if (lockFd_ < 0) lockFd_ = ::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    lockFileError_ = lockFd_ < 0 ? errno : 0;
    struct stat st {};
    if (lockFd_ >= 0 && ::fstat(lockFd_, &st) == 0) {
        lockDev_ = st.st_dev;
        lockIno_ = st.st_ino;
    }
}

KeyValueStore::LockState KeyValueStore::lockWriters(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    lockedFile_ = lockedFolder_ = false;
    for (int attempt = 0;; ++attempt) {
        if (lockFd_ < 0) openLockFile();  // it may be there, or creatable, again
        if (lockFd_ >= 0) {
            const int got = takeFlock(lockFd_, deadline);
            if (got == 0) return LockState::Busy;
            if (got == 1) {
                // A lock on a file that was removed (or replaced) meanwhile shuts nobody out:
                // take the one at the name, made afresh when it is gone.
                struct stat named {};
                if (::stat(lockPath_.c_str(), &named) == 0 && named.st_dev == lockDev_ && named.st_ino == lockIno_) {
                    lockedFile_ = true;
                } else {
                    ::flock(lockFd_, LOCK_UN);
                    openLockFile();
                    if (attempt < 8) continue;  // removed again and again: the folder's lock still holds
                }
            }
        }
        // The folder cannot be removed while the store is in it, so its lock also covers the
        // moment between a lock file's removal and this process's next look at the name.
        if (folderFd_ >= 0) {
            const int got = takeFlock(folderFd_, deadline);
            if (got == 0) {
                if (lockedFile_) ::flock(lockFd_, LOCK_UN);
                lockedFile_ = false;
                return LockState::Busy;
            }
            lockedFolder_ = got == 1;
        }
        if (!lockedFile_ && !lockedFolder_) return LockState::None;
        return LockState::Held;
    }
}

void KeyValueStore::unlockWriters() {
    if (lockedFolder_) ::flock(folderFd_, LOCK_UN);
    if (lockedFile_) ::flock(lockFd_, LOCK_UN);
    lockedFile_ = lockedFolder_ = false;
}

std::string KeyValueStore::noLockText() const {
    return "cannot lock the store: " + lockPath_.string() + " cannot be opened (" +
           errorText(lockFileError_ ? lockFileError_ : ENOLCK) + ") and its folder cannot be locked";
}

KeyValueStore::KeyValueStore(std::filesystem::path folder, Reporter reportError)
    : folder_(std::move(folder)), path_(folder_ / "prefs.db"), file_(path_), reportError_(std::move(reportError)),
      owner_(std::this_thread::get_id()) {
    std::lock_guard state(stateMutex_);
    open();
}

KeyValueStore::~KeyValueStore() {
    {
        std::lock_guard state(stateMutex_);
        if (!pending_.empty() && !gaveUp_) settleLocked(kExitLockWait);
        emitQueuedReports();
    }
    flush();
    {
        std::lock_guard guard(syncMutex_);
        stopFlusher_ = true;
    }
    syncWake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    closeFile();
    if (lockFd_ >= 0) ::close(lockFd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

int32_t KeyValueStore::getInt(std::string_view key, int32_t defaultValue) const {
    auto* self = const_cast<KeyValueStore*>(this);
    std::unique_lock state(stateMutex_);
    if (!queuedReports_.empty()) self->emitQueuedReports();
    if (fd_ >= 0 || openWaiting_) self->refreshIfStale();
    int32_t value = defaultValue;
    if (const auto it = pending_.find(key); it != pending_.end()) {
        value = it->second;
    } else if (const auto found = values_.find(key); found != values_.end()) {
        value = found->second;
    }
    if (hookDue_ && written_) {
        self->hookDue_ = false;
        state.unlock();
        written_();
    }
    return value;
}

void KeyValueStore::setInt(std::string_view key, int32_t value) {
    {
        std::lock_guard state(stateMutex_);
        if (!queuedReports_.empty()) emitQueuedReports();
        if (values_.find(key) == values_.end() && pending_.find(key) == pending_.end()) {
            if (const char* problem = keyProblem(key)) {
                report("prefs: refused to store key \"" + printableKey(key) + "\" (" + problem + ")");
                return;
            }
        }
        if (fd_ < 0 && !openWaiting_) {
            merge(key, value);  // memory only
            return;
        }
        if (pending_.empty()) {
            // A stall already known (since the start) gets no wait at every write.
            FileLock lock(*this, openWaiting_ ? std::chrono::milliseconds(0) : kWriteLockWait);
            if (lock.state() == LockState::None) {
                goMemoryOnly(noLockText());
                merge(key, value);
                return;
            }
            if (lock.held()) {
                if (!catchUpLocked()) {
                    merge(key, value);
                    return;
                }
                // What another process wrote is in memory now; an unchanged value needs no record.
                if (const auto it = values_.find(key); it != values_.end() && it->second == value) return;
                merge(key, value);
                if (!appendRecord(key, value)) return;
                markDirty();
                compactIfDue();
            }
            if (lock.held()) {
                hookDue_ = true;
            } else {
                // Another process holds the lock (stopped, say): the value waits in memory,
                // where reads see it, and goes to the file when the lock comes free.
                pending_.insert_or_assign(std::string(key), value);
                if (!openWaiting_) pendingSinceMs_ = steadyMs();
                wantRetries();
            }
        } else {
            // Already waiting: no wait at every write, one look at the lock.
            if (auto it = pending_.find(key); it != pending_.end()) it->second = value;
            else pending_.emplace(std::string(key), value);
            writePending(std::chrono::milliseconds(0));
            tellAboutWait();
        }
        if (!hookDue_ || !written_) return;
        hookDue_ = false;
    }
    // Once the lock is let go, so the hook (the browser's storage sync) may read the file.
    written_();
}

bool KeyValueStore::settle(std::chrono::milliseconds wait) {
    std::lock_guard state(stateMutex_);
    const bool settled = settleLocked(wait);
    emitQueuedReports();
    return settled;
}

bool KeyValueStore::settleLocked(std::chrono::milliseconds wait) {
    if (pending_.empty()) return true;
    writePending(wait);
    if (pending_.empty()) return true;
    std::vector<std::pair<std::string, int32_t>> waiting(pending_.begin(), pending_.end());
    std::sort(waiting.begin(), waiting.end());
    report("prefs: " + std::to_string(waiting.size()) + (waiting.size() == 1 ? " change is" : " changes are") +
           " not saved: another process has held " + lockPath_.string() + " for " +
           std::to_string((steadyMs() - pendingSinceMs_) / 1000) + " seconds (" + listValues(waiting) + ")");
    gaveUp_ = true;
    return false;
}

size_t KeyValueStore::waitingChanges() const {
    std::lock_guard state(stateMutex_);
    return pending_.size();
}

bool KeyValueStore::writePending(std::chrono::milliseconds wait) {
    FileLock lock(*this, wait);
    if (lock.state() == LockState::Busy) return false;
    if (lock.state() == LockState::None) {
        openWaiting_ = false;
        goMemoryOnly(noLockText());
    } else if (catchUpLocked()) {
        for (const auto& [key, value] : pending_) {
            if (fd_ < 0) break;  // an append failed: memory only from now on
            if (const auto it = values_.find(key); it != values_.end() && it->second == value) continue;
            merge(key, value);
            if (appendRecord(key, value)) markDirty();
        }
        if (fd_ >= 0) {
            compactIfDue();
            hookDue_ = true;
        }
        if (fd_ >= 0 && told_)
            report("prefs: " + lockPath_.string() + " came free after " +
                   std::to_string((steadyMs() - pendingSinceMs_) / 1000) + " seconds; the changes that waited are saved");
    }
    for (const auto& [key, value] : pending_) merge(key, value);  // saved, or kept in memory only
    pending_.clear();
    pendingSinceMs_ = 0;
    told_ = false;
    gaveUp_ = false;
    return true;
}

void KeyValueStore::tellAboutWait() {
    if ((pending_.empty() && !openWaiting_) || told_ || steadyMs() - pendingSinceMs_ < kTellAfter.count()) return;
    told_ = true;
    report("prefs: another process has held " + lockPath_.string() + " for " + std::to_string(kTellAfter.count() / 1000) +
           " seconds; " + std::to_string(pending_.size()) + (pending_.size() == 1 ? " change waits" : " changes wait") +
           " in memory and will be saved when it lets go");
}

void KeyValueStore::compactIfDue() {
    if (fd_ < 0 || logBytes_ < compactAt_) return;
    if (const std::string error = writeCleanFile(); !error.empty()) {
        report("prefs: could not compact store file " + path_.string() + " (" + error + "); still appending to it");
        compactAt_ = logBytes_ + std::max(kMinCompactBytes, logBytes_);  // back off before retrying
    }
}

std::vector<std::pair<std::string, int32_t>> KeyValueStore::entries() const {
    std::lock_guard state(stateMutex_);
    if (fd_ >= 0 || openWaiting_) const_cast<KeyValueStore*>(this)->refreshIfStale();
    Map all = values_;
    for (const auto& [key, value] : pending_) all.insert_or_assign(key, value);
    std::vector<std::pair<std::string, int32_t>> out(all.begin(), all.end());
    std::sort(out.begin(), out.end());
    return out;
}

const std::filesystem::path& KeyValueStore::filePath() const { return path_; }

bool KeyValueStore::persistent() const {
    std::lock_guard state(stateMutex_);
    return fd_ >= 0 || openWaiting_;
}

void KeyValueStore::refreshIfStale() {
    // A coarse clock costs a few nanoseconds, so frames may read values freely.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (ms - lastRefreshMs_ < kRefreshEvery.count()) return;
    lastRefreshMs_ = ms;
    if (!pending_.empty() || openWaiting_) {  // the lock has been busy for long: one look at it
        writePending(std::chrono::milliseconds(0));
        tellAboutWait();
        return;
    }
    // Most of the time nobody else wrote: two look-ups, and no lock, tell so.
    struct stat mine {}, named {};
    if (::fstat(fd_, &mine) == 0 && uint64_t(mine.st_size) == logBytes_ && ::stat(file_.c_str(), &named) == 0 &&
        named.st_dev == fileDev_ && named.st_ino == fileIno_)
        return;
    FileLock lock(*this, std::chrono::milliseconds(0));
    if (lock.held()) catchUpLocked();  // otherwise another process is writing: look again next time
}

void KeyValueStore::merge(std::string_view key, int32_t value) {
    if (auto it = values_.find(key); it != values_.end()) {
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
        liveBytes_ += kRecordOverhead + key.size();
    }
}

void KeyValueStore::open() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        report("prefs: cannot use folder " + folder_.string() + " (" + ec.message() +
               "); values are kept in memory only and will not be saved");
        return;
    }
    file_ = resolveLinks(path_);
    ignoreFileSizeSignal();
    lockPath_ = file_;
    lockPath_ += ".lock";
    openLockFile();
    const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FileLock lock(*this, kLockWait);
    if (lock.state() == LockState::None) {
        report("prefs: " + noLockText() + "; values are kept in memory only and will not be saved");
        return;
    }
    if (lock.state() == LockState::Busy) {
        // Another process has held the lock all this time (stopped, say): read what the file
        // holds now, and open it properly (repairs and all) once the lock comes free.
        readUnlocked();
        openWaiting_ = true;
        pendingSinceMs_ = steadyMs();
        wantRetries();
        return;
    }
    removeLeftoverTemporaries(file_);
    bool writable = false;
    openLocked(writable);
}

void KeyValueStore::readUnlocked() {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    std::vector<uint8_t> bytes;
    bool whole = true;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, bytes, whole)) {
        const Damage damage = replay(Bytes(bytes), [&](std::string_view key, int32_t value) { merge(key, value); });
        if (damage.newerVersion != 0) values_.clear();  // said when the file is opened properly
    }
    ::close(fd);
}

void KeyValueStore::finishOpen() {
    openWaiting_ = false;
    values_.clear();
    liveBytes_ = 0;
    removeLeftoverTemporaries(file_);
    bool writable = false;
    openLocked(writable);
}

bool KeyValueStore::catchUpLocked() {
    if (!openWaiting_) return catchUp();
    finishOpen();
    return fd_ >= 0;
}

void KeyValueStore::openLocked(bool& writable) {
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    const int openError = errno;
    writable = fd >= 0;
    if (!writable) fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        report("prefs: cannot open store file " + path_.string() + " (" + errorText(openError) +
               "); values are kept in memory only and will not be saved");
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        report("prefs: store file " + path_.string() + " is not a regular file; values are kept in memory only "
               "and will not be saved");
        return;
    }
    std::vector<uint8_t> bytes;
    bool whole = true;
    if (!readAll(fd, bytes, whole)) {
        const int err = errno;
        ::close(fd);
        report("prefs: cannot read store file " + path_.string() + " (" + errorText(err) +
               "); values are kept in memory only and will not be saved");
        return;
    }
    if (bytes.empty() && whole) {
        ::close(fd);
        if (!writable) {
            report("prefs: store file " + path_.string() + " is read-only (" + errorText(openError) +
                   "); values are kept in memory only and will not be saved");
            return;
        }
        // Written through a temporary file like a compaction, so no half header is ever visible.
        if (const std::string error = writeCleanFile(); !error.empty())
            report("prefs: cannot create store file " + path_.string() + " (" + error +
                   "); values are kept in memory only and will not be saved");
        return;
    }

    Damage damage = replay(Bytes(bytes), [&](std::string_view key, int32_t value) { merge(key, value); });
    if (damage.newerVersion != 0) {
        ::close(fd);
        values_.clear();
        liveBytes_ = 0;
        report("prefs: store file " + path_.string() + " was " + damage.what +
               "; it is left untouched, and values are kept in memory only and will not be saved");
        return;
    }
    if (!whole && damage.what.empty()) {
        damage.offset = bytes.size();
        damage.what = "file is larger than any real store";
    }
    liveBytes_ = kHeaderSize;
    for (const auto& [key, value] : values_) liveBytes_ += kRecordOverhead + key.size();

    const std::string recovered =
        "recovered " + std::to_string(values_.size()) + (values_.size() == 1 ? " value" : " values");
    std::string damageText;
    if (!damage.what.empty()) {
        damageText = "store file " + path_.string() + " is damaged at byte " + std::to_string(damage.offset) +
                     " (" + damage.what + ")";
        if (damage.extraPlaces > 0) damageText += " and in " + std::to_string(damage.extraPlaces) + " more places";
    }
    if (writable && whole && damage.tornAtEnd) {
        // A kill in the middle of a write: the cut-off record was never acknowledged, so it
        // is dropped, and nothing is kept aside.
        if (::ftruncate(fd, off_t(damage.offset)) == 0) {
            report("prefs: store file " + path_.string() + " ended in a record cut short at byte " +
                   std::to_string(damage.offset) + " (a write stopped halfway); dropped its last " +
                   std::to_string(bytes.size() - damage.offset) + " bytes; " + recovered);
            adoptFd(fd, damage.offset);
            return;
        }
    }
    if (!writable) {
        ::close(fd);
        report("prefs: store file " + path_.string() + " is read-only (" + errorText(openError) + ")" +
               (damageText.empty() ? "" : "; " + damageText) + "; " + recovered +
               ", changes will not be saved");
        return;
    }
    if (damageText.empty()) {
        adoptFd(fd, bytes.size());
        return;
    }

    ::close(fd);
    std::string keepError;
    bool already = false;
    const std::filesystem::path copy = keepAside(file_, Bytes(bytes), whole, already, keepError);
    if (copy.empty()) {
        report("prefs: " + damageText + "; could not keep a copy (" + keepError + ") so it is left as it is; " +
               recovered + ", changes will not be saved");
        return;
    }
    std::string line = "prefs: " + damageText + (already ? "; a copy is already kept at " : "; kept a copy at ") +
                       copy.string() + "; " + recovered;
    if (const std::string error = writeCleanFile(); !error.empty())
        line += "; could not write a clean store (" + error + "), changes will not be saved";
    report(line);
}

bool KeyValueStore::catchUp() {
    struct stat now {};
    if (::stat(file_.c_str(), &now) != 0 || now.st_dev != fileDev_ || now.st_ino != fileIno_)
        return reloadWhole();  // compacted (renamed over) or removed by another process
    struct stat mine {};
    if (::fstat(fd_, &mine) != 0) {
        goMemoryOnly("cannot read store file " + path_.string() + " (" + errorText(errno) + ")");
        return false;
    }
    const uint64_t size = uint64_t(mine.st_size);
    if (size == logBytes_) return true;
    if (size < logBytes_) return reloadWhole();  // cut by someone: read it all again
    if (size - logBytes_ > kMaxFileBytes) {
        goMemoryOnly("store file " + path_.string() + " grew beyond any real store");
        return false;
    }
    std::vector<uint8_t> tail(size - logBytes_);
    size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd_, tail.data() + got, tail.size() - got, off_t(logBytes_ + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    tail.resize(got);
    Damage damage;
    replayRecords(Bytes(tail), 0, damage, [&](std::string_view key, int32_t value) { merge(key, value); });
    if (damage.what.empty()) {
        logBytes_ += tail.size();
        return true;
    }
    if (damage.tornAtEnd && damage.extraPlaces == 0) {
        // Another writer was stopped halfway through a record it never acknowledged: drop it,
        // so that records appended from now on follow a whole one.
        if (::ftruncate(fd_, off_t(logBytes_ + damage.offset)) == 0) {
            logBytes_ += damage.offset;
            return true;
        }
    }
    report("prefs: store file " + path_.string() + " is damaged at byte " + std::to_string(logBytes_ + damage.offset) +
           " (" + damage.what + "), written there by another process; it will be repaired at the next start");
    logBytes_ += tail.size();
    return true;
}

bool KeyValueStore::reloadWhole() {
    const int fd = ::open(file_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        // Someone removed the store: write it again from what this process holds.
        if (const std::string error = writeCleanFile(); !error.empty()) {
            goMemoryOnly("cannot create store file " + path_.string() + " again (" + error + ")");
            return false;
        }
        return true;
    }
    if (fd < 0) {
        goMemoryOnly("cannot open store file " + path_.string() + " (" + errorText(errno) + ")");
        return false;
    }
    std::vector<uint8_t> bytes;
    bool whole = true;
    if (!readAll(fd, bytes, whole)) {
        const int err = errno;
        ::close(fd);
        goMemoryOnly("cannot read store file " + path_.string() + " (" + errorText(err) + ")");
        return false;
    }
    Map fresh;
    Damage damage = replay(Bytes(bytes), [&](std::string_view key, int32_t value) {
        if (auto it = fresh.find(key); it != fresh.end()) it->second = value;
        else fresh.emplace(std::string(key), value);
    });
    if (damage.newerVersion != 0) {
        ::close(fd);
        goMemoryOnly("store file " + path_.string() + " was replaced by one " + damage.what);
        return false;
    }
    if (!damage.what.empty() || !whole) {
        report("prefs: store file " + path_.string() + " is damaged at byte " + std::to_string(damage.offset) + " (" +
               (damage.what.empty() ? "file is larger than any real store" : damage.what) +
               "), written there by another process; it will be repaired at the next start");
    }
    for (const auto& [key, value] : fresh) merge(key, value);
    liveBytes_ = kHeaderSize;
    for (const auto& [key, value] : values_) liveBytes_ += kRecordOverhead + key.size();
    adoptFd(fd, bytes.size());
    return true;
}

bool KeyValueStore::appendRecord(std::string_view key, int32_t value) {
    std::array<uint8_t, kMaxRecordSize> buffer;
    const size_t size = encodeRecord(key, value, buffer.data());
    if (writeAll(fd_, buffer.data(), size)) {
        logBytes_ += size;
        return true;
    }
    const int err = errno;
    // Drop any part of the record that did get written, so the file stays well formed.
    const bool rolledBack = ::ftruncate(fd_, off_t(logBytes_)) == 0;
    closeFile();
    report("prefs: cannot write store file " + path_.string() + " (" + errorText(err) + ")" +
           (rolledBack ? "" : ", and it may end in a damaged record") +
           "; values are kept in memory only and will not be saved from now on");
    return false;
}

std::string KeyValueStore::writeCleanFile() {
    std::vector<std::pair<std::string_view, int32_t>> live(values_.begin(), values_.end());
    std::sort(live.begin(), live.end());
    std::vector<uint8_t> buffer(kHeaderSize);
    const auto header = makeHeader();
    std::copy(header.begin(), header.end(), buffer.begin());
    for (const auto& [key, value] : live) {
        const size_t at = buffer.size();
        buffer.resize(at + kRecordOverhead + key.size());
        encodeRecord(key, value, buffer.data() + at);
    }

    const std::filesystem::path tmp = tempPath(file_);
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + tmp.string() + ": " + errorText(errno);
    struct stat old {};
    if (fd_ >= 0 && ::fstat(fd_, &old) == 0) ::fchmod(fd, old.st_mode & 07777);  // keep the store's permissions
    // The data must be on disk before the rename, or a power cut could leave an empty store.
    if (!writeAll(fd, buffer.data(), buffer.size()) || ::fdatasync(fd) != 0 ||
        ::rename(tmp.c_str(), file_.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return errorText(err);
    }
    syncFolder(file_.parent_path());
    adoptFd(fd, buffer.size());  // the descriptor now refers to the renamed store
    liveBytes_ = buffer.size();
    compactAt_ = std::max(kMinCompactBytes, kCompactFactor * liveBytes_);
    return {};
}

void KeyValueStore::adoptFd(int fd, uint64_t size) {
    struct stat st {};
    ::fstat(fd, &st);
    {
        std::lock_guard guard(syncMutex_);
        if (fd_ >= 0 && fd_ != fd) ::close(fd_);
        fd_ = fd;
    }
    fileDev_ = st.st_dev;
    fileIno_ = st.st_ino;
    logBytes_ = size;
    compactAt_ = std::max(kMinCompactBytes, kCompactFactor * std::max<uint64_t>(liveBytes_, kHeaderSize));
}

void KeyValueStore::closeFile() {
    std::lock_guard guard(syncMutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void KeyValueStore::goMemoryOnly(const std::string& why) {
    closeFile();
    report("prefs: " + why + "; values are kept in memory only and will not be saved from now on");
}

void KeyValueStore::report(const std::string& line) const {
    if (std::this_thread::get_id() != owner_) {
        queuedReports_.push_back(line);  // the background sync: said by the owner's next call
        return;
    }
    if (reportError_) reportError_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

void KeyValueStore::emitQueuedReports() {
    if (queuedReports_.empty() || std::this_thread::get_id() != owner_) return;
    std::vector<std::string> lines;
    lines.swap(queuedReports_);
    for (const std::string& line : lines) report(line);
}

void KeyValueStore::wantRetries() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return;  // no threads in the browser: the next write or read looks again
#endif
    {
        std::lock_guard guard(syncMutex_);
        retryWanted_ = true;
        if (!flusher_.joinable()) flusher_ = std::thread([this] { flusherLoop(); });
    }
    syncWake_.notify_one();
}

void KeyValueStore::retryFromBackground() {
    std::lock_guard state(stateMutex_);
    if (!pending_.empty() || openWaiting_) {
        writePending(std::chrono::milliseconds(0));
        tellAboutWait();
    }
    std::lock_guard guard(syncMutex_);
    retryWanted_ = !pending_.empty() || openWaiting_;
}

// --- Getting writes onto the disk ---

void KeyValueStore::markDirty() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return;  // no threads in the browser: the written hook hands each change to its storage at once
#endif
    bool wake = false;
    {
        std::lock_guard guard(syncMutex_);
        ++writesMade_;
        if (!flusher_.joinable()) flusher_ = std::thread([this] { flusherLoop(); });
        wake = flusherIdle_;  // while it lets writes gather it needs no wake-up per write
        flusherIdle_ = false;
    }
    if (wake) syncWake_.notify_one();
}

void KeyValueStore::flusherLoop() {
    std::unique_lock guard(syncMutex_);
    for (;;) {
        flusherIdle_ = true;
        syncWake_.wait(guard, [&] { return stopFlusher_ || retryWanted_ || writesMade_ != writesDurable_.load(); });
        flusherIdle_ = false;
        if (stopFlusher_) return;
        if (retryWanted_) {
            // Changes wait for another process's lock: look again now and then.
            syncWake_.wait_for(guard, kRetryEvery, [&] { return stopFlusher_; });
            if (stopFlusher_) return;
            guard.unlock();
            retryFromBackground();
            flush();
            guard.lock();
            continue;
        }
        // Let a burst of writes gather, then sync them together.
        syncWake_.wait_for(guard, kFlushDelay, [&] { return stopFlusher_; });
        if (stopFlusher_) return;
        guard.unlock();
        flush();
        guard.lock();
    }
}

void KeyValueStore::flush() {
    std::lock_guard one(flushMutex_);
    uint64_t made = 0;
    int fd = -1;
    {
        std::lock_guard guard(syncMutex_);
        made = writesMade_;
        if (made == writesDurable_.load()) return;
        if (fd_ >= 0) fd = ::dup(fd_);  // synced outside the lock, so writes need not wait
    }
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
    writesDurable_.store(made);
}

bool KeyValueStore::durable() const {
    std::lock_guard guard(syncMutex_);
    return writesMade_ == writesDurable_.load();
}

}  // namespace sky
