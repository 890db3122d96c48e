// Cache file of the multitexture probe (see NiDX7ProbeCache.h). Layout, all
// numbers little-endian u32:
//   "KVMTPROB", format version, key length, key bytes,
//   flags, vertex-first single, vertex-last single, multi-pass, invalid,
//   the pairing table (605 bytes), FNV-1a checksum of everything before it.
#include "engine/render/device/NiDX7ProbeCache.h"

#include "foundation/VoskLoadReport.h"
#include "platform/system/PlatformConsole.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformThread.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace NiDX7ProbeCache {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'M', 'T', 'P', 'R', 'O', 'B'};
// Decode refuses any other number, so a change to the layout Encode writes needs a new value here.
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::uint32_t kMaxKey = 4096;
// One byte for each operation and pair of slots: 5 * 11 * 11 = 605. The limit below then comes to
// 8 + 4 + 4 + 4096 + 20 + 605 + 4 = 4741 bytes.
constexpr std::size_t kTableBytes = OP_COUNT * SLOT_COUNT * SLOT_COUNT;
// A cache file is never larger than this; a bigger one is not read.
constexpr std::size_t kMaxFile = 8 + 4 + 4 + kMaxKey + 5 * 4 + kTableBytes + 4;

std::string s_kFolder;

std::uint32_t Fnv32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// Serves only to name the file. Two keys with the same hash would share a file, which Decode
// notices because it compares the whole stored key.
std::uint64_t Fnv64(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Shifts the lowest byte out first, so the file does not depend on the host's byte order:
// 0x12345678 is written as 78 56 34 12.
void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A bounded little-endian reader over the file's bytes.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool Take(std::size_t n, const std::uint8_t*& out)
    {
        // pos never passes size, so the subtraction cannot go below zero, whereas pos + n could
        // wrap for a huge n.
        if (size - pos < n)
            return false;
        out = data + pos;
        pos += n;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        const std::uint8_t* p = nullptr;
        if (!Take(4, p))
            return false;
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
            std::uint32_t(p[3]) << 24;
        return true;
    }
};

// Names a file that could not be used, once per file and process.
void TellUnusable(const std::string& path, const std::string& why)
{
    if (!PlatformConsoleFirstTime(path))
        return;
    VoskTellPlayer(
        ("The graphics probe cache " + path + " is not usable (" + why + "); the driver is probed again.")
            .c_str());
}

} // namespace

void SetFolder(const std::string& folder) { s_kFolder = folder; }

const std::string& GetFolder() { return s_kFolder; }

std::string FileFor(const std::string& key)
{
    if (s_kFolder.empty())
        return std::string();
    char name[64];
    // The hash is padded to 16 digits, so the name is always 13 + 16 + 6 = 35 characters and fits
    // the buffer.
    std::snprintf(name, sizeof(name), "multitexture-%016llx.probe",
                  static_cast<unsigned long long>(Fnv64(key)));
    std::string path = s_kFolder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

std::string Encode(const std::string& key, const Outcome& outcome)
{
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kFormatVersion);
    PutU32(out, std::uint32_t(key.size()));
    out += key;
    PutU32(out, outcome.m_uiFlags);
    PutU32(out, outcome.m_uiVertexFirstSingle);
    PutU32(out, outcome.m_uiVertexLastSingle);
    PutU32(out, outcome.m_uiMultiPass);
    PutU32(out, outcome.m_uiInvalid);
    out.append(reinterpret_cast<const char*>(outcome.m_aaaucPairing), kTableBytes);
    // The sum is worked out before PutU32 appends its four bytes, so it covers everything from the
    // magic to the end of the table.
    PutU32(out, Fnv32(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
    return out;
}

// Checks run from the outside in: framing, checksum, key, then the meaning of the values.
// Everything is read into a local Outcome and copied out at the very end, so a false return leaves
// the caller's outcome as it was.
bool Decode(const void* data, std::size_t size, const std::string& key,
            const std::uint8_t opSupport[OP_COUNT], Outcome& outcome, std::string& why)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    const std::uint8_t* p = nullptr;
    std::uint32_t version = 0, keySize = 0;
    if (!r.Take(sizeof(kMagic), p) || std::memcmp(p, kMagic, sizeof(kMagic)) != 0) {
        why = size < sizeof(kMagic) ? "cut short" : "not a probe cache file";
        return false;
    }
    if (!r.U32(version) || !r.U32(keySize)) {
        why = "cut short";
        return false;
    }
    // Tested before the rest is parsed, because the fields that follow are only known to have this
    // layout in this version.
    if (version != kFormatVersion) {
        why = "format version " + std::to_string(version);
        return false;
    }
    if (keySize > kMaxKey) {
        why = "damaged (key of " + std::to_string(keySize) + " bytes)";
        return false;
    }
    const std::uint8_t* keyBytes = nullptr;
    Outcome read;
    const std::uint8_t* table = nullptr;
    std::uint32_t checksum = 0;
    if (!r.Take(keySize, keyBytes) || !r.U32(read.m_uiFlags) || !r.U32(read.m_uiVertexFirstSingle) ||
        !r.U32(read.m_uiVertexLastSingle) || !r.U32(read.m_uiMultiPass) || !r.U32(read.m_uiInvalid) ||
        !r.Take(kTableBytes, table)) {
        why = "cut short";
        return false;
    }
    // The position right after the table, taken before the checksum is read, marks the end of the
    // bytes the checksum covers.
    const std::size_t summed = r.pos;
    if (!r.U32(checksum)) {
        why = "cut short";
        return false;
    }
    if (r.pos != size) {
        why = "damaged (" + std::to_string(size - r.pos) + " bytes too many)";
        return false;
    }
    // Comes before the key comparison, so that a key with damaged bytes is reported as damage and
    // not as another driver's file.
    if (checksum != Fnv32(r.data, summed)) {
        why = "damaged (checksum)";
        return false;
    }
    // The lengths must agree first, or memcmp could read past the end of the shorter key.
    if (keySize != key.size() || std::memcmp(keyBytes, key.data(), keySize) != 0) {
        why = "made for another driver or device";
        return false;
    }
    // What the probe itself could have written, nothing else.
    if (read.m_uiFlags & ~OUTCOME_FLAGS) {
        why = "damaged (flags)";
        return false;
    }
    std::memcpy(read.m_aaaucPairing, table, kTableBytes);
    std::uint32_t single = 0, multi = 0;
    for (std::uint32_t op = 0; op < OP_COUNT; ++op) {
        for (std::uint32_t f1 = 0; f1 < SLOT_COUNT; ++f1) {
            for (std::uint32_t f2 = 0; f2 < SLOT_COUNT; ++f2) {
                const std::uint8_t e = read.m_aaaucPairing[op][f1][f2];
                const bool none = f1 == SLOT_COUNT - 1 || f2 == SLOT_COUNT - 1;
                // A nonzero entry must equal the operation's support value once the 0x80 bit is
                // masked off. With support 2 the entries 0, 0x02 and 0x82 pass; with support 0
                // only 0 and 0x80 do. Where either slot is the last one, index 10, only 0 passes.
                const bool fits = e == 0 || (!none && (e & ~PAIR_SINGLE_PASS) == opSupport[op]);
                if (!fits) {
                    why = "damaged (pairing table)";
                    return false;
                }
                // The single-pass bit is tested first because 0x82 is also nonzero; each filled
                // entry thus lands in just one tally.
                if (e & PAIR_SINGLE_PASS)
                    ++single;
                else if (e)
                    ++multi;
            }
        }
    }
    const bool vertexLast = (read.m_uiFlags & FLAG_VERTEX_LAST) != 0;
    // The table holds the chosen variant only, so its tally can be compared with that variant's
    // count alone. With 40 vertex-first and 52 vertex-last pairs the flag must be set and the
    // table must hold 52 single-pass entries; at 40 and 40 the flag must be clear.
    const std::uint32_t chosen = vertexLast ? read.m_uiVertexLastSingle : read.m_uiVertexFirstSingle;
    // Added in 64 bits, since 32 could wrap and slip under the limit: 10 multi-pass and 4294967291
    // invalid pairs would add up to 5.
    const std::uint64_t counted = std::uint64_t(chosen) + read.m_uiMultiPass + read.m_uiInvalid;
    if (vertexLast != (read.m_uiVertexLastSingle > read.m_uiVertexFirstSingle) || single != chosen ||
        multi != read.m_uiMultiPass || counted > kTableBytes || read.m_uiVertexFirstSingle > kTableBytes ||
        read.m_uiVertexLastSingle > kTableBytes) {
        why = "damaged (counts)";
        return false;
    }
    outcome = read;
    return true;
}

bool Load(const std::string& key, const std::uint8_t opSupport[OP_COUNT], Outcome& outcome)
{
    const std::string path = FileFor(key);
    if (path.empty())
        return false;
    const int fd = PlatformFileOpen(path.c_str(), PlatformOpenRead);
    if (fd < 0) {
        // No file yet is the ordinary case on a first start and passes without a message.
        if (errno != ENOENT)
            TellUnusable(path, std::strerror(errno));
        return false;
    }
    PlatformEntryInfo info;
    std::string bytes;
    bool readable = PlatformFileInfo(fd, info) && info.kind == PlatformEntryKind::File;
    // The size is checked here before reading and again inside the loop, as the file may grow in
    // between.
    if (readable && info.size >= 0 && std::uint64_t(info.size) <= kMaxFile) {
        char buffer[1024];
        for (;;) {
            const std::ptrdiff_t n = PlatformFileRead(fd, buffer, sizeof(buffer));
            // A read interrupted by a signal is tried again and does not count as a failure.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readable = false;
            if (n <= 0)
                break;
            bytes.append(buffer, std::size_t(n));
            if (bytes.size() > kMaxFile)
                break;
        }
    }
    PlatformFileClose(fd);
    std::string why;
    if (!readable)
        why = "unreadable";
    else if (bytes.size() > kMaxFile || (info.size >= 0 && std::uint64_t(info.size) > kMaxFile))
        why = "too large";
    else if (Decode(bytes.data(), bytes.size(), key, opSupport, outcome, why))
        return true;
    // Every failure after a successful open ends here, including a file made for another key, and
    // the caller's outcome is still unchanged.
    TellUnusable(path, why);
    return false;
}

bool Store(const std::string& key, const Outcome& outcome)
{
    const std::string path = FileFor(key);
    // The empty path is tested first, so no folder is made when none has been set.
    if (path.empty() || !PlatformMakeFolders(s_kFolder.c_str()))
        return false;
    // A name of this process's own, so that two games starting at once never
    // write into one temporary file; the rename puts a whole file in place.
    const std::string temp = path + ".tmp" + std::to_string(PlatformProcessId());
    const std::string bytes = Encode(key, outcome);
    return PlatformWriteFileByRename(path.c_str(), temp.c_str(), bytes.data(), bytes.size());
}

} // namespace NiDX7ProbeCache
