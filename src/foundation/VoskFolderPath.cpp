// Folder layer: case-insensitive resolution of data paths on a case-sensitive
// file system, with a cache of folder listings.
#include "foundation/VoskFolderPath.h"

#include "foundation/VoskCompare.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace {

struct Listing {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::time_t readAt = 0;
    // Lower-cased name -> the entry names with that spelling, byte-wise ordered.
    std::unordered_map<std::string, std::vector<std::string>> byLower;
};

// Keyed by the folder path as it is passed to the folder listing.
std::unordered_map<std::string, Listing>& Cache()
{
    static std::unordered_map<std::string, Listing> cache;
    return cache;
}

std::string LowerAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(VoskFoldLower(c));
    return r;
}

void AppendNormalized(std::string& out, std::string_view s)
{
    for (char c : s)
        out.push_back(c == '\\' ? '/' : c);
}

bool ReadListing(const std::string& dir, const PlatformEntryInfo& st, Listing& l)
{
    std::vector<std::string> entries;
    if (!PlatformListFolder(dir.c_str(), entries))
        return false;
    l.byLower.clear();
    l.dev = st.device;
    l.ino = st.inode;
    l.mtimeSec = st.changedSeconds;
    l.mtimeNsec = st.changedNanoseconds;
    l.readAt = std::time(nullptr);
    for (std::string& name : entries) {
        std::string lower = LowerAscii(name);
        l.byLower[std::move(lower)].push_back(std::move(name));
    }
    for (auto& [lower, names] : l.byLower)
        std::sort(names.begin(), names.end());
    return true;
}

// A listing read within this many seconds of the folder's last change may miss
// entries made in the same timestamp tick, so a miss in it reads the folder again.
constexpr std::time_t kSettleSeconds = 2;

// The entries of the folder `dir` that spell `lower` in any case.
const std::vector<std::string>* LookupCaseVariants(const std::string& dir, const std::string& lower)
{
    PlatformEntryInfo st;
    auto& cache = Cache();
    if (!PlatformPathInfo(dir.c_str(), st) || st.kind != PlatformEntryKind::Folder) {
        cache.erase(dir);
        return nullptr;
    }
    Listing& l = cache[dir];
    bool fresh = l.readAt != 0 && l.dev == st.device && l.ino == st.inode &&
                 l.mtimeSec == st.changedSeconds && l.mtimeNsec == st.changedNanoseconds;
    bool reread = false;
    if (!fresh) {
        if (!ReadListing(dir, st, l)) {
            cache.erase(dir);
            return nullptr;
        }
        reread = true;
    }
    auto it = l.byLower.find(lower);
    if (it == l.byLower.end() && !reread && l.readAt - l.mtimeSec < kSettleSeconds) {
        if (!ReadListing(dir, st, l)) {
            cache.erase(dir);
            return nullptr;
        }
        it = l.byLower.find(lower);
    }
    return it == l.byLower.end() ? nullptr : &it->second;
}

// 0 missing, 1 folder, 2 anything else.
int Kind(const std::string& p)
{
    PlatformEntryInfo st;
    if (!PlatformPathInfo(p.c_str(), st))
        return 0;
    return st.kind == PlatformEntryKind::Folder ? 1 : 2;
}

// Resolves comps[i .. count) below cur, depth first: at each level the exact
// name, then its case variants in byte order; the first full match wins. All
// but the last component must be folders.
bool Walk(std::string& cur, const std::vector<std::string_view>& comps, std::size_t i, std::size_t count)
{
    if (i == count)
        return true;
    const std::size_t entryLen = cur.size();
    if (i > 0)
        cur.push_back('/');
    const std::size_t curLen = cur.size();
    const bool last = i + 1 == count;
    auto tryName = [&](std::string_view name) {
        cur.resize(curLen);
        cur.append(name);
        int kind = Kind(cur);
        if (kind != 0 && (last || (kind == 1 && Walk(cur, comps, i + 1, count))))
            return true;
        return false;
    };
    if (tryName(comps[i]))
        return true;
    cur.resize(curLen);
    std::string dir = cur.empty() ? std::string(".") : cur;
    std::string lower = LowerAscii(comps[i]);
    const std::vector<std::string>* variants = LookupCaseVariants(dir, lower);
    if (variants) {
        // Copy: deeper lookups may rehash the cache.
        std::vector<std::string> names = *variants;
        for (const std::string& name : names) {
            if (name != comps[i] && tryName(name))
                return true;
        }
    }
    cur.resize(entryLen);
    return false;
}

} // namespace

bool VoskFolderResolve(std::string_view root, std::string_view rel, bool forCreate, std::string& out)
{
    std::string full;
    full.reserve(root.size() + rel.size());
    AppendNormalized(full, root);
    const std::size_t rootLen = full.size();
    AppendNormalized(full, rel);
    if (Kind(full) != 0) {
        out = std::move(full);
        return true;
    }

    // The base: the root, a leading separator of rel, and a first component
    // glued to a root without a trailing separator (it has no folder to search).
    std::string_view r(full);
    r.remove_prefix(rootLen);
    std::string base(full, 0, rootLen);
    while (!r.empty() && r.front() == '/') {
        base.push_back('/');
        r.remove_prefix(1);
    }
    if (!base.empty() && base.back() != '/') {
        std::size_t end = std::min(r.find('/'), r.size());
        base.append(r.substr(0, end));
        r.remove_prefix(end);
        if (!r.empty())
            base.push_back('/');
    }
    std::vector<std::string_view> comps;
    for (std::size_t pos = 0; pos < r.size();) {
        std::size_t end = std::min(r.find('/', pos), r.size());
        if (end > pos)
            comps.push_back(r.substr(pos, end - pos));
        pos = end + 1;
    }
    if (comps.empty())
        return false;

    // Component separators are single '/' from here on.
    auto walk = [&](std::size_t count) {
        std::string cur = base;
        if (count == 0)
            return std::pair(true, cur);
        bool ok = Walk(cur, comps, 0, count);
        return std::pair(ok, cur);
    };
    auto [found, path] = walk(comps.size());
    if (found) {
        out = std::move(path);
        return true;
    }
    if (!forCreate)
        return false;
    // A new file: its folders must exist; the name keeps its spelling.
    auto [dirFound, dir] = walk(comps.size() - 1);
    if (!dirFound)
        return false;
    if (comps.size() > 1)
        dir.push_back('/');
    dir.append(comps.back());
    out = std::move(dir);
    return true;
}

int VoskFolderOpen(std::string_view root, std::string_view rel, int flags, int perm)
{
    int fd = -1;
    if (flags & PlatformOpenCreate) {
        std::string p;
        if (!VoskFolderResolve(root, rel, true, p))
            return -1;
        fd = PlatformFileOpen(p.c_str(), flags, perm);
    } else {
        std::string full;
        full.reserve(root.size() + rel.size());
        AppendNormalized(full, root);
        AppendNormalized(full, rel);
        fd = PlatformFileOpen(full.c_str(), flags);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            std::string p;
            if (VoskFolderResolve(root, rel, false, p) && p != full)
                fd = PlatformFileOpen(p.c_str(), flags);
        }
    }
    if (fd < 0)
        return -1;
    PlatformEntryInfo st;
    if (!PlatformFileInfo(fd, st) || st.kind != PlatformEntryKind::File) {
        PlatformFileClose(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

bool VoskFolderFileExists(std::string_view root, std::string_view rel, std::string* resolved)
{
    std::string p;
    if (!VoskFolderResolve(root, rel, false, p))
        return false;
    PlatformEntryInfo st;
    if (!PlatformPathInfo(p.c_str(), st) || st.kind != PlatformEntryKind::File)
        return false;
    if (resolved)
        *resolved = std::move(p);
    return true;
}

void VoskFolderClearCache() { Cache().clear(); }
