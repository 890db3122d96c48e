// Cooked collision records (see PhysicsKitCooked.h): their head and
// checksum, the hash they are named by, and the folder they are read from and
// written to (bundles in PhysicsKitCookedBundle.cpp, each kind of record in
// a file of its own). Layout, numbers in the machine's little-endian order:
//   "KVCOOKED", format version u32, kind u32 (1 hull, 2 tree, 4 data, 5 soup),
//   key (2 u64),
//   hull: point count, ok, vertex count, triangle count (u32 each), the
//         vertices' point indices (u32 each), the triangles (3 u32 each);
//   tree: vertex count, triangle count (u32), the shape's box (6 f32), the
//         tree's box (6 f32), its quantization (3 f32), used nodes, node
//         count, subtree count (u32), the nodes (6 u16 and an i32 each), the
//         subtrees (6 u16 and two i32 each);
//   data: the payload's bytes;
//   soup: whether a tree follows (u32, 0 or 1), vertex count (u32), the
//         vertices (3 f32 each, a triangle of every three), then the tree as
//         a tree record's fields from its vertex count on;
//   then a 64-bit checksum of everything before it.
#include "platform/physics/PhysicsKitCookedInternal.h"

#include "platform/system/PlatformConsole.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformThread.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>

static_assert(std::endian::native == std::endian::little, "the cooked records are little-endian");

namespace physkit::cooked {

namespace {

std::string s_kFolder;
FileRead s_pfnRead = PlatformFileRead;

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

std::uint64_t Checksum(const void* data, std::size_t size)
{
    CHasher hasher(0);
    hasher.Add(data, size);
    return hasher.Finish().m_uiLow;
}

} // namespace

std::string Head(std::uint32_t kind, const SKey& key)
{
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kFormatVersion);
    PutU32(out, kind);
    PutU64(out, key.m_uiHigh);
    PutU64(out, key.m_uiLow);
    return out;
}

void Seal(std::string& out) { PutU64(out, Checksum(out.data(), out.size())); }

bool OpenSealed(Reader& r, const char* magic, std::uint32_t formatVersion, const char* what,
                std::size_t fields, std::string& why, bool checked)
{
    char readMagic[8];
    std::uint32_t version = 0;
    if (!r.Take(readMagic, 8) || std::memcmp(readMagic, magic, 8) != 0) {
        why = r.size < 8 ? "cut short" : std::string("not a cooked collision ") + what;
        return false;
    }
    if (!r.U32(version) || r.Left() < fields + 8) {
        why = "cut short";
        return false;
    }
    if (version != formatVersion) {
        why = "format version " + std::to_string(version);
        return false;
    }
    std::uint64_t checksum = 0;
    std::memcpy(&checksum, r.data + r.size - 8, 8);
    if (!checked && checksum != Checksum(r.data, r.size - 8)) {
        why = "damaged (checksum)";
        return false;
    }
    r.size -= 8;
    return true;
}

bool OpenRecord(Reader& r, std::uint32_t kind, const SKey& key, std::string& why, bool checked)
{
    std::uint32_t readKind = 0;
    SKey readKey;
    if (!OpenSealed(r, kMagic, kFormatVersion, "record", 4 + 16, why, checked))
        return false;
    r.U32(readKind);
    r.Take(&readKey.m_uiHigh, 8);
    r.Take(&readKey.m_uiLow, 8);
    if (readKind != kind || !(readKey == key)) {
        why = "made from other data";
        return false;
    }
    return true;
}

CHasher::CHasher(std::uint32_t kind) : m_uiA(kPrime1 ^ kind), m_uiB(kPrime2 + kind) {}

void CHasher::Add(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_uiLength += size;
    auto word = [this](std::uint64_t w) {
        m_uiA = std::rotl(m_uiA ^ (w * kPrime2), 31) * kPrime1;
        m_uiB = std::rotl(m_uiB + (w * kPrime1), 27) * kPrime2 + 0x52dce729;
    };
    while (m_uiTail > 0 && size > 0) {
        m_aucTail[m_uiTail++] = *bytes++;
        --size;
        if (m_uiTail == 8) {
            std::uint64_t w;
            std::memcpy(&w, m_aucTail, 8);
            word(w);
            m_uiTail = 0;
        }
    }
    // A piece too short to fill the tail stays in it.
    if (size == 0)
        return;
    for (; size >= 8; bytes += 8, size -= 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes, 8);
        word(w);
    }
    std::memcpy(m_aucTail, bytes, size);
    m_uiTail = size;
}

SKey CHasher::Finish() const
{
    std::uint64_t last = 0;
    std::memcpy(&last, m_aucTail, m_uiTail);
    const std::uint64_t a = Mix(m_uiA ^ Mix(last ^ m_uiLength));
    const std::uint64_t b = Mix(m_uiB ^ Mix(last + kPrime1 * (m_uiLength + 1)));
    return SKey{a ^ (b >> 17), b ^ (a << 13)};
}

void SetFolder(const std::string& folder) { s_kFolder = folder; }

const std::string& GetFolder() { return s_kFolder; }

void SetFileRead(FileRead read) { s_pfnRead = read ? read : PlatformFileRead; }

std::string FileFor(const SKey& key, const char* kind)
{
    if (s_kFolder.empty())
        return std::string();
    char name[64];
    std::snprintf(name, sizeof(name), "%016llx%016llx.%s", static_cast<unsigned long long>(key.m_uiHigh),
                  static_cast<unsigned long long>(key.m_uiLow), kind);
    std::string path = s_kFolder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void TellUnusable(const std::string& path, const std::string& why)
{
    if (!PlatformConsoleFirstTime(path))
        return;
    PlatformConsoleLine("The cooked collision record ", path.c_str(),
                        (" is not usable (" + why + "); it is built again.").c_str());
}

SRecordBytes OwnBytes(std::string&& bytes)
{
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    SRecordBytes out;
    out.m_pucData = reinterpret_cast<const std::uint8_t*>(owned->data());
    out.m_uiSize = owned->size();
    out.m_spOwner = std::move(owned);
    return out;
}

template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes)
{
    bytes.clear();
    const int fd = PlatformFileOpen(path.c_str(), PlatformOpenRead);
    if (fd < 0) {
        if (errno != ENOENT)
            TellUnusable(path, std::strerror(errno));
        return false;
    }
    PlatformEntryInfo info;
    bool readable = PlatformFileInfo(fd, info) && info.kind == PlatformEntryKind::File && info.size >= 0;
    const bool small = readable && std::uint64_t(info.size) <= kMaxRecord;
    if (small) {
        // The size read first; a file that grows meanwhile is read to that
        // size and then refused by its checksum.
        bytes.resize(std::size_t(info.size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::ptrdiff_t n = s_pfnRead(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A read error is named as it is, not left to the checksum.
                const std::string error = std::strerror(errno);
                PlatformFileClose(fd);
                bytes.clear();
                TellUnusable(path, error);
                return false;
            }
            if (n == 0)
                break;
            done += std::size_t(n);
        }
        bytes.resize(done);
    }
    PlatformFileClose(fd);
    if (!readable || !small) {
        TellUnusable(path, readable ? "too large" : "unreadable");
        return false;
    }
    return true;
}

template bool ReadWholeFile<CUnfilledBytes>(const std::string& path, CUnfilledBytes& bytes);

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    if (path.empty() || !PlatformMakeFolders(s_kFolder.c_str()))
        return false;
    // A name of this process's and thread's own, so that two loads writing
    // the same record never share a temporary file.
    static std::atomic<std::uint64_t> s_uiCount{0};
    const std::string temp =
        path + ".tmp" + std::to_string(PlatformProcessId()) + "-" + std::to_string(s_uiCount++);
    return PlatformWriteFileByRename(path.c_str(), temp.c_str(), bytes.data(), bytes.size(), 0644, false);
}

bool ReadRecordBytes(const std::string& path, SRecordBytes& bytes, bool* checked)
{
    bytes = SRecordBytes();
    if (checked)
        *checked = false;
    std::string name;
    if (TakeBundledRecord(path, bytes, checked, name))
        return true;
    std::string read;
    if (!ReadWholeFile(path, read))
        return false;
    bytes = OwnBytes(std::move(read));
    // A record of its own file joins the bundle.
    if (!name.empty())
        JoinBundle(name, bytes);
    return true;
}

bool ReadRecord(const std::string& path, std::string& bytes, bool* checked)
{
    SRecordBytes view;
    const bool read = ReadRecordBytes(path, view, checked);
    bytes.assign(reinterpret_cast<const char*>(view.m_pucData), view.m_uiSize);
    return read;
}

bool WriteRecord(const std::string& path, const std::string& bytes)
{
    return WriteBundledRecord(path, bytes) || WriteWholeFile(path, bytes);
}

} // namespace physkit::cooked
