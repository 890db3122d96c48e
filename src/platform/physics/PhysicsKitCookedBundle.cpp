// Cooked bundles: the records one load uses kept in a single file, read
// into one block where each record's arrays are aligned for the library
// (see PhysicsKitCooked.h). Layout: "KVBUNDLE", format version u32, record
// count u32, for each record its name's length (u32, at most 63), the name
// and its size (u32); then the records' bytes in that order and a 64-bit
// checksum of everything before it.
#include "platform/physics/PhysicsKitCookedInternal.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace physkit::cooked {

// A record's file name as bundles keep it: the key's hex digits, a dot and
// a kind in lower-case letters (nothing that could leave the folder).
bool IsRecordName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxBundleName || name.find('.') != 32)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok =
            i < 32 ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : i == 32 || (c >= 'a' && c <= 'z');
        if (!ok)
            return false;
    }
    return name.size() > 33;
}

namespace {

// A record of a bundle where its bytes are.
struct SBundlePart {
    const std::string* m_pkName;
    const std::uint8_t* m_pucData;
    std::size_t m_uiSize;
};

std::string EncodeBundleParts(const std::vector<SBundlePart>& parts)
{
    std::string out(kBundleMagic, sizeof(kBundleMagic));
    PutU32(out, kBundleVersion);
    PutU32(out, std::uint32_t(parts.size()));
    std::size_t total = out.size() + 8;
    for (const SBundlePart& part : parts) {
        PutU32(out, std::uint32_t(part.m_pkName->size()));
        out += *part.m_pkName;
        PutU32(out, std::uint32_t(part.m_uiSize));
        total += part.m_uiSize;
    }
    out.reserve(total + out.size());
    for (const SBundlePart& part : parts)
        out.append(reinterpret_cast<const char*>(part.m_pucData), part.m_uiSize);
    Seal(out);
    return out;
}

// A bundle's entries checked as DecodeBundle says, each record's bytes left
// where they are in data.
bool DecodeBundleParts(const void* data, std::size_t size, std::vector<std::string>& names,
                       std::vector<SBundlePart>& parts, std::string& why)
{
    names.clear();
    parts.clear();
    Reader r{static_cast<const std::uint8_t*>(data), size};
    std::uint32_t count = 0;
    if (!OpenSealed(r, kBundleMagic, kBundleVersion, "bundle", 4, why))
        return false;
    r.U32(count);
    // Each entry takes at least 9 bytes, which bounds the count by the size.
    if (count > r.Left() / 9) {
        why = "damaged (counts)";
        return false;
    }
    std::vector<std::string> readNames(count);
    std::vector<std::uint32_t> sizes(count);
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!r.U32(length) || length > kMaxBundleName || r.Left() < length) {
            why = "damaged (entry " + std::to_string(i) + ")";
            return false;
        }
        readNames[i].assign(reinterpret_cast<const char*>(r.data + r.pos), length);
        r.pos += length;
        if (!IsRecordName(readNames[i]) || !r.U32(sizes[i])) {
            why = "damaged (entry " + std::to_string(i) + ")";
            return false;
        }
        total += sizes[i];
    }
    if (total != r.Left()) {
        why = "damaged (sizes)";
        return false;
    }
    // One record of a name: a second would make the bundle's meaning depend
    // on which is looked at.
    std::vector<const std::string*> sorted;
    sorted.reserve(count);
    for (const std::string& name : readNames)
        sorted.push_back(&name);
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (*sorted[i] == *sorted[i - 1]) {
            why = "damaged (a record twice)";
            return false;
        }
    names = std::move(readNames);
    parts.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        parts[i] = SBundlePart{&names[i], r.data + r.pos, sizes[i]};
        r.pos += sizes[i];
    }
    return true;
}

} // namespace

std::string EncodeBundle(const std::vector<SBundleRecord>& records)
{
    std::vector<SBundlePart> parts;
    parts.reserve(records.size());
    for (const SBundleRecord& record : records)
        parts.push_back(SBundlePart{&record.m_kName,
                                    reinterpret_cast<const std::uint8_t*>(record.m_kBytes.data()),
                                    record.m_kBytes.size()});
    return EncodeBundleParts(parts);
}

bool DecodeBundle(const void* data, std::size_t size, std::vector<SBundleRecord>& records, std::string& why)
{
    records.clear();
    std::vector<std::string> names;
    std::vector<SBundlePart> parts;
    if (!DecodeBundleParts(data, size, names, parts, why))
        return false;
    std::vector<SBundleRecord> read(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        read[i].m_kName = std::move(names[i]);
        read[i].m_kBytes.assign(reinterpret_cast<const char*>(parts[i].m_pucData), parts[i].m_uiSize);
    }
    records = std::move(read);
    return true;
}

namespace {

// The bundle of the load under way.
struct SBundle {
    std::mutex m_kLock;
    bool m_bOpen = false;
    bool m_bHeldRecords = false;
    std::string m_kPath;
    std::string m_kFolderPrefix;                           // the folder with its '/'
    std::unordered_map<std::string, SRecordBytes> m_kHeld; // read from the file, not yet used
    std::map<std::string, SRecordBytes> m_kUsed;           // read or written by this load
    bool m_bChanged = false;
};

SBundle& Bundle()
{
    static SBundle s_kBundle;
    return s_kBundle;
}

// The record's name when path is a record file of the folder of an open
// bundle (the caller holds the bundle's lock); else empty.
std::string BundledName(const SBundle& bundle, const std::string& path)
{
    if (!bundle.m_bOpen || path.compare(0, bundle.m_kFolderPrefix.size(), bundle.m_kFolderPrefix) != 0)
        return std::string();
    std::string name = path.substr(bundle.m_kFolderPrefix.size());
    return IsRecordName(name) ? name : std::string();
}

// Where in a record its arrays begin that the library reads in place (a
// soup's tree nodes, which also puts its vertices on a float's boundary, or
// a tree record's nodes); 0 for the record's start. Only read, never
// trusted: the record is checked in full when it is used.
std::size_t RecordAnchor(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t kind = 0, hasTree = 0, vertices = 0;
    if (size < kSoupVertices)
        return 0;
    std::memcpy(&kind, data + 12, 4);
    std::memcpy(&hasTree, data + 32, 4);
    std::memcpy(&vertices, data + 36, 4);
    std::size_t anchor = 0;
    if (kind == kKindSoup && hasTree == 1)
        anchor = kSoupVertices + std::size_t(vertices) * 12 + kTreeNodesAfterCounts;
    else if (kind == kKindTree)
        anchor = 32 + kTreeNodesAfterCounts;
    return anchor < size ? anchor : 0;
}

// The records of a bundle's bytes copied into one block of their own, each
// placed so that its anchor sits on a 16-byte boundary (the library's tree
// nodes are 16-byte aligned; the file's records fall anywhere), and viewed
// there. The block lives as long as any view of it.
void HoldBundleRecords(SBundle& bundle, std::vector<std::string>& names,
                       const std::vector<SBundlePart>& parts)
{
    constexpr std::size_t kAlign = 16;
    std::size_t total = 0;
    for (const SBundlePart& part : parts)
        total += part.m_uiSize + kAlign;
    std::shared_ptr<std::uint8_t[]> block(new std::uint8_t[total + kAlign]);
    const auto base = reinterpret_cast<std::uintptr_t>(block.get());
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SBundlePart& part = parts[i];
        const std::size_t anchor = RecordAnchor(part.m_pucData, part.m_uiSize);
        at += (kAlign - (base + at + anchor) % kAlign) % kAlign;
        std::memcpy(block.get() + at, part.m_pucData, part.m_uiSize);
        SRecordBytes bytes;
        bytes.m_spOwner = block;
        bytes.m_pucData = block.get() + at;
        bytes.m_uiSize = part.m_uiSize;
        bundle.m_kHeld.emplace(std::move(names[i]), std::move(bytes));
        at += part.m_uiSize;
    }
}

} // namespace

bool TakeBundledRecord(const std::string& path, SRecordBytes& bytes, bool* checked, std::string& name)
{
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    name = BundledName(bundle, path);
    if (name.empty())
        return false;
    auto used = bundle.m_kUsed.find(name);
    if (used != bundle.m_kUsed.end()) {
        bytes = used->second;
        return true;
    }
    auto held = bundle.m_kHeld.find(name);
    if (held == bundle.m_kHeld.end())
        return false;
    bytes = held->second;
    // The bundle's checksum held over these bytes as read.
    if (checked)
        *checked = true;
    bundle.m_kUsed.emplace(name, std::move(held->second));
    bundle.m_kHeld.erase(held);
    return true;
}

void JoinBundle(const std::string& name, const SRecordBytes& bytes)
{
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    if (bundle.m_bOpen) {
        bundle.m_kUsed[name] = bytes;
        bundle.m_bChanged = true;
    }
}

bool WriteBundledRecord(const std::string& path, const std::string& bytes)
{
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    const std::string name = BundledName(bundle, path);
    if (name.empty())
        return false;
    bundle.m_kHeld.erase(name);
    bundle.m_kUsed[name] = OwnBytes(std::string(bytes));
    bundle.m_bChanged = true;
    return true;
}

std::string BundleFor(const std::string& name)
{
    const std::string& folder = GetFolder();
    if (folder.empty())
        return std::string();
    CHasher hasher(kKindBundleName);
    hasher.Add(name.data(), name.size());
    const SKey key = hasher.Finish();
    char file[64];
    std::snprintf(file, sizeof(file), "%016llx%016llx.bundle", static_cast<unsigned long long>(key.m_uiHigh),
                  static_cast<unsigned long long>(key.m_uiLow));
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return path + file;
}

void BeginBundle(const std::string& name)
{
    EndBundle();
    const std::string path = BundleFor(name);
    if (path.empty())
        return;
    CUnfilledBytes bytes;
    std::string why;
    std::vector<std::string> names;
    std::vector<SBundlePart> parts;
    if (ReadWholeFile(path, bytes) && !DecodeBundleParts(bytes.data(), bytes.size(), names, parts, why)) {
        TellUnusable(path, why);
        parts.clear();
    }
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    bundle.m_bOpen = true;
    bundle.m_kPath = path;
    bundle.m_kFolderPrefix = path.substr(0, path.rfind('/') + 1);
    bundle.m_bChanged = false;
    bundle.m_bHeldRecords = !parts.empty();
    bundle.m_kUsed.clear();
    bundle.m_kHeld.clear();
    HoldBundleRecords(bundle, names, parts);
}

bool BundleHeldRecords()
{
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    return bundle.m_bOpen && bundle.m_bHeldRecords;
}

void EndBundle()
{
    SBundle& bundle = Bundle();
    std::string path;
    std::map<std::string, SRecordBytes> used;
    {
        std::lock_guard<std::mutex> lock(bundle.m_kLock);
        if (!bundle.m_bOpen)
            return;
        bundle.m_bOpen = false;
        bundle.m_kHeld.clear();
        if (bundle.m_bChanged)
            path = bundle.m_kPath;
        used.swap(bundle.m_kUsed);
    }
    if (path.empty())
        return;
    std::vector<SBundlePart> parts;
    parts.reserve(used.size());
    for (const auto& [name, bytes] : used)
        parts.push_back(SBundlePart{&name, bytes.m_pucData, bytes.m_uiSize});
    WriteWholeFile(path, EncodeBundleParts(parts));
}

} // namespace physkit::cooked
