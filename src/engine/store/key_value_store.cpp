#include "engine/store/key_value_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// File layout (all integers little-endian):
//   header  "SkyPrefs" | u32 format version | u32 CRC-32 of the previous 12 bytes
//   record  u8 0xB7 | u16 key length | key bytes | i32 value | u32 CRC-32 of the previous bytes
// Every setInt appends one record with a single write(); the last record of a key wins.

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
};

template <class Map>
Damage replay(Bytes file, Map& values) {
    Damage damage;
    auto noteDamage = [&](size_t offset, std::string what) {
        if (damage.what.empty()) {
            damage.offset = offset;
            damage.what = std::move(what);
        } else {
            ++damage.extraPlaces;
        }
    };
    const auto header = makeHeader();
    size_t at = kHeaderSize;
    if (file.size() < kHeaderSize || !std::equal(header.begin(), header.begin() + 8, file.begin()) ||
        crc32(file.first(12)) != getU32(file.data() + 12)) {
        noteDamage(0, "bad header");
        at = resync(file, 0);  // the records carry their own checksums, so they are still usable
    } else if (getU32(file.data() + 8) != kFormatVersion) {
        noteDamage(8, "unknown format version " + std::to_string(getU32(file.data() + 8)));
        return damage;  // a newer game's records cannot be read safely
    }
    while (at < file.size()) {
        const Record r = parseRecord(file, at);
        if (r.fault == Fault::None) {
            auto it = values.find(r.key);
            if (it == values.end()) values.emplace(std::string(r.key), r.value);
            else it->second = r.value;
            at += r.size;
            continue;
        }
        noteDamage(at, faultName(r.fault));
        at = resync(file, at + 1);
    }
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

// Keeps the damaged file under a name no earlier copy uses; its bytes are never touched again.
// The store file itself stays in place until a clean one replaces it, so a kill on the way
// leaves the damaged store to be repaired again at the next start.
std::filesystem::path keepAside(const std::filesystem::path& path, Bytes bytes, bool whole, std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        std::filesystem::path copy = path;
        copy += ".damaged-" + std::to_string(n);
        if (::link(path.c_str(), copy.c_str()) == 0) return copy;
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
        if (written) return copy;
        ::unlink(copy.c_str());
        error = errorText(err);
        return {};
    }
    error = "too many earlier copies";
    return {};
}

std::filesystem::path tempPath(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path folder, Reporter reportError)
    : folder_(std::move(folder)), path_(folder_ / "prefs.db"), reportError_(std::move(reportError)) {
    open();
}

KeyValueStore::~KeyValueStore() { closeFile(); }

int32_t KeyValueStore::getInt(std::string_view key, int32_t defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::setInt(std::string_view key, int32_t value) {
    if (auto it = values_.find(key); it != values_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        if (const char* problem = keyProblem(key)) {
            report("prefs: refused to store key \"" + printableKey(key) + "\" (" + problem + ")");
            return;
        }
        values_.emplace(std::string(key), value);
        liveBytes_ += kRecordOverhead + key.size();
    }
    if (fd_ < 0 || !appendRecord(key, value)) return;
    if (logBytes_ >= compactAt_) {
        if (const std::string error = writeCleanFile(); !error.empty()) {
            report("prefs: could not compact store file " + path_.string() + " (" + error +
                   "); still appending to it");
            compactAt_ = logBytes_ + std::max(kMinCompactBytes, logBytes_);  // back off before retrying
        }
    }
    if (written_) written_();
}

std::vector<std::pair<std::string, int32_t>> KeyValueStore::entries() const {
    std::vector<std::pair<std::string, int32_t>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end());
    return out;
}

const std::filesystem::path& KeyValueStore::filePath() const { return path_; }

bool KeyValueStore::persistent() const { return fd_ >= 0; }

void KeyValueStore::open() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        report("prefs: cannot use folder " + folder_.string() + " (" + ec.message() +
               "); values are kept in memory only and will not be saved");
        return;
    }
    ::unlink(tempPath(path_).c_str());  // left by a compaction that was cut short; the store is intact

    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int openError = errno;
    const bool writable = fd >= 0;
    if (!writable) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report("prefs: cannot open store file " + path_.string() + " (" + errorText(openError) +
               "); values are kept in memory only and will not be saved");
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

    Damage damage = replay(Bytes(bytes), values_);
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
    if (!writable) {
        ::close(fd);
        report("prefs: store file " + path_.string() + " is read-only (" + errorText(openError) + ")" +
               (damageText.empty() ? "" : "; " + damageText) + "; " + recovered +
               ", changes will not be saved");
        return;
    }
    if (damageText.empty()) {
        fd_ = fd;
        logBytes_ = bytes.size();
        compactAt_ = std::max(kMinCompactBytes, kCompactFactor * liveBytes_);
        return;
    }

    ::close(fd);
    std::string keepError;
    const std::filesystem::path copy = keepAside(path_, Bytes(bytes), whole, keepError);
    if (copy.empty()) {
        report("prefs: " + damageText + "; could not keep a copy (" + keepError + ") so it is left as it is; " +
               recovered + ", changes will not be saved");
        return;
    }
    std::string line = "prefs: " + damageText + "; kept a copy at " + copy.string() + "; " + recovered;
    if (const std::string error = writeCleanFile(); !error.empty())
        line += "; could not write a clean store (" + error + "), changes will not be saved";
    report(line);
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

    const std::filesystem::path tmp = tempPath(path_);
    const int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + tmp.string() + ": " + errorText(errno);
    // The data must be on disk before the rename, or a power cut could leave an empty store.
    if (!writeAll(fd, buffer.data(), buffer.size()) || ::fdatasync(fd) != 0 ||
        ::rename(tmp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return errorText(err);
    }
    closeFile();
    fd_ = fd;  // the descriptor now refers to the renamed store
    logBytes_ = buffer.size();
    liveBytes_ = buffer.size();
    compactAt_ = std::max(kMinCompactBytes, kCompactFactor * liveBytes_);
    return {};
}

void KeyValueStore::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void KeyValueStore::report(const std::string& line) const {
    if (reportError_) reportError_(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace sky
