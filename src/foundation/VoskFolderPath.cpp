// Folder layer: case-insensitive resolution of data paths on a case-sensitive
// file system, with a cache of folder listings and a memory of names already
// resolved.
#include "foundation/VoskFolderPath.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskLoadReport.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using NameKind = PlatformFolderName::Kind;

struct Entry {
    std::string name;
    NameKind kind;
};

struct Listing {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::time_t readAt = 0;
    // Lower-cased name -> the entries with that spelling, byte-wise ordered.
    std::unordered_map<std::string, std::vector<Entry>> byLower;
};

// Keyed by the folder path as it is passed to the folder listing.
std::unordered_map<std::string, Listing>& Cache()
{
    static std::unordered_map<std::string, Listing> cache;
    return cache;
}

// Names that did not open as spelled -> the real path they resolved to, so a
// name the data spells in another case opens as fast as an exact one. An
// answer that no longer opens is forgotten and the name resolved again; a
// folder found changed, a new name made, or a cleared cache forgets them all.
std::unordered_map<std::string, std::string>& Resolved()
{
    static std::unordered_map<std::string, std::string> resolved;
    return resolved;
}
constexpr std::size_t kMaxResolved = 1 << 16;

void Remember(const std::string& full, const std::string& real)
{
    auto& resolved = Resolved();
    if (resolved.size() >= kMaxResolved)
        resolved.clear();
    resolved[full] = real;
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
    std::vector<PlatformFolderName> entries;
    if (!PlatformListFolder(dir.c_str(), entries))
        return false;
    // A folder read again has changed: answers resolved before may differ now.
    if (l.readAt != 0)
        Resolved().clear();
    l.byLower.clear();
    l.dev = st.device;
    l.ino = st.inode;
    l.mtimeSec = st.changedSeconds;
    l.mtimeNsec = st.changedNanoseconds;
    l.readAt = std::time(nullptr);
    for (PlatformFolderName& e : entries) {
        std::string lower = LowerAscii(e.name);
        l.byLower[std::move(lower)].push_back(Entry{std::move(e.name), e.kind});
    }
    for (auto& [lower, names] : l.byLower)
        std::sort(names.begin(), names.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// A listing read within this many seconds of the folder's last change may miss
// entries made in the same timestamp tick, so a miss in it reads the folder again.
constexpr std::time_t kSettleSeconds = 2;

struct FolderId {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
};

// The entries of the folder `dir` that spell `lower` in any case (copied:
// deeper lookups may rehash the cache). False when `dir` is no readable folder.
bool LookupCaseVariants(const std::string& dir, const std::string& lower, std::vector<Entry>& out,
                        FolderId& id)
{
    out.clear();
    PlatformEntryInfo st;
    auto& cache = Cache();
    if (!PlatformPathInfo(dir.c_str(), st) || st.kind != PlatformEntryKind::Folder) {
        cache.erase(dir);
        return false;
    }
    id = FolderId{st.device, st.inode};
    Listing& l = cache[dir];
    bool fresh = l.readAt != 0 && l.dev == st.device && l.ino == st.inode &&
                 l.mtimeSec == st.changedSeconds && l.mtimeNsec == st.changedNanoseconds;
    bool reread = false;
    if (!fresh) {
        if (!ReadListing(dir, st, l)) {
            cache.erase(dir);
            return false;
        }
        reread = true;
    }
    auto it = l.byLower.find(lower);
    if (it == l.byLower.end() && !reread && l.readAt - l.mtimeSec < kSettleSeconds) {
        if (!ReadListing(dir, st, l)) {
            cache.erase(dir);
            return false;
        }
        it = l.byLower.find(lower);
    }
    if (it != l.byLower.end())
        out = it->second;
    return true;
}

// 0 missing, 1 folder, 2 anything else.
int Kind(const std::string& p)
{
    PlatformEntryInfo st;
    if (!PlatformPathInfo(p.c_str(), st))
        return 0;
    return st.kind == PlatformEntryKind::Folder ? 1 : 2;
}

struct StateKey {
    std::uint64_t dev, ino;
    std::size_t index;
    bool operator==(const StateKey&) const = default;
};
struct StateKeyHash {
    std::size_t operator()(const StateKey& k) const
    {
        return std::hash<std::uint64_t>()(k.ino * 1000003u ^ k.dev) ^ (k.index * 0x9E3779B97F4A7C15ull);
    }
};

// One resolution: the components, the mounted folder that links must not
// leave, and the folders known not to hold the rest of the path.
struct Walker {
    const std::vector<std::string_view>& comps;
    std::size_t count;
    std::string root; // empty: no mounted folder to keep to
    std::string rootReal;
    bool rootRealDone = false;
    std::unordered_set<StateKey, StateKeyHash> failed;

    // Does the link at `path` lead to a place inside the mounted folder?
    bool Inside(const std::string& path)
    {
        if (root.empty())
            return true;
        if (!rootRealDone) {
            rootRealDone = true;
            if (!PlatformRealPath(root.c_str(), rootReal))
                rootReal.clear();
        }
        std::string real;
        if (rootReal.empty() || !PlatformRealPath(path.c_str(), real))
            return false;
        if (rootReal == "/")
            return true;
        return real.compare(0, rootReal.size(), rootReal) == 0 &&
               (real.size() == rootReal.size() || real[rootReal.size()] == '/');
    }

    // Resolves comps[i .. count) below cur, depth first: at each level the
    // exact name, then its case variants in byte order; the first full match
    // wins. All but the last component must be folders. A folder that failed
    // for the rest of the path is not searched again, whatever path leads to
    // it, so links back up the tree cost one search per level.
    bool Walk(std::string& cur, std::size_t i)
    {
        if (i == count)
            return true;
        const std::size_t entryLen = cur.size();
        const std::string dir = cur.empty() ? std::string(".") : cur;
        const std::string_view comp = comps[i];
        const bool special = comp == "." || comp == "..";
        std::vector<Entry> candidates;
        FolderId id;
        bool listed = false;
        if (!special) {
            std::vector<Entry> variants;
            listed = LookupCaseVariants(dir, LowerAscii(comp), variants, id);
            if (listed && failed.count(StateKey{id.dev, id.ino, i}))
                return false;
            for (Entry& e : variants)
                if (e.name == comp)
                    candidates.push_back(e);
            for (Entry& e : variants)
                if (e.name != comp)
                    candidates.push_back(std::move(e));
        }
        // Unlisted: only the name as spelled, as the system finds it.
        if (!listed)
            candidates.push_back(Entry{std::string(comp), NameKind::Unknown});

        if (i > 0)
            cur.push_back('/');
        const std::size_t curLen = cur.size();
        const bool last = i + 1 == count;
        for (const Entry& e : candidates) {
            cur.resize(curLen);
            cur.append(e.name);
            int kind = e.kind == NameKind::Folder                                ? 1
                       : (e.kind == NameKind::File || e.kind == NameKind::Other) ? 2
                                                                                 : -1;
            if (e.kind == NameKind::Link && !Inside(cur))
                continue;
            if (kind < 0)
                kind = Kind(cur);
            if (kind != 0 && (last || (kind == 1 && Walk(cur, i + 1))))
                return true;
        }
        cur.resize(entryLen);
        if (listed)
            failed.insert(StateKey{id.dev, id.ino, i});
        return false;
    }
};

// Resolves root + rel; `full` is the path as spelled. With exactTried set the
// caller already knows that path is missing.
bool Resolve(std::string_view root, std::string_view rel, bool forCreate, bool exactTried, std::string& out)
{
    std::string full;
    full.reserve(root.size() + rel.size());
    AppendNormalized(full, root);
    const std::size_t rootLen = full.size();
    AppendNormalized(full, rel);
    if (!exactTried && Kind(full) != 0) {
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
        Walker w{comps, count, std::string(full, 0, rootLen), {}, false, {}};
        std::string cur = base;
        bool ok = count == 0 || w.Walk(cur, 0);
        return std::pair(ok, cur);
    };
    auto [found, path] = walk(comps.size());
    if (found) {
        if (path != full)
            Remember(full, path);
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
    // The new name may be a closer match for names resolved before.
    Resolved().clear();
    out = std::move(dir);
    return true;
}

std::string Normalized(std::string_view root, std::string_view rel)
{
    std::string full;
    full.reserve(root.size() + rel.size());
    AppendNormalized(full, root);
    AppendNormalized(full, rel);
    return full;
}

// The remembered answer for a path as spelled, or null.
const std::string* Recall(const std::string& full)
{
    auto& resolved = Resolved();
    auto it = resolved.find(full);
    return it == resolved.end() ? nullptr : &it->second;
}

// Names, once, an entry that is there but is no regular file (a folder, a
// named pipe, a device): it is taken as missing and never read, as a read
// of a pipe or a device could wait for ever. Paths under the working folder
// are named as the data names them.
void TellNotAFile(std::string_view root, std::string_view rel, bool folder, bool forWriting)
{
    std::string name = Normalized(root, rel);
    if (name.starts_with("./"))
        name.erase(0, 2);
    VoskReportDataFile(name.c_str(),
                       folder ? "a folder, not a file"
                              : "not a regular file (a named pipe, a device or a socket)",
                       forWriting ? "nothing is written to it" : "never read, taken as a missing file");
}

bool IsRegularFile(int fd, std::int64_t* size)
{
    PlatformEntryInfo st;
    if (!PlatformFileInfo(fd, st) || st.kind != PlatformEntryKind::File)
        return false;
    if (size)
        *size = st.size;
    return true;
}

} // namespace

bool VoskFolderResolve(std::string_view root, std::string_view rel, bool forCreate, std::string& out)
{
    return Resolve(root, rel, forCreate, false, out);
}

int VoskFolderOpen(std::string_view root, std::string_view rel, int flags, int perm, std::int64_t* size)
{
    int fd = -1;
    if (flags & PlatformOpenCreate) {
        std::string p;
        if (!Resolve(root, rel, true, false, p))
            return -1;
        fd = PlatformFileOpen(p.c_str(), flags, perm);
    } else {
        // A name resolved before goes straight to its file; any other name
        // is tried as spelled (most are) before the listings are searched.
        const std::string full = Normalized(root, rel);
        bool tried = false;
        if (const std::string* known = Recall(full)) {
            fd = PlatformFileOpen(known->c_str(), flags);
            if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
                Resolved().erase(full);
            else
                tried = true;
        }
        if (!tried) {
            fd = PlatformFileOpen(full.c_str(), flags);
            std::string p;
            if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && Resolve(root, rel, false, true, p) &&
                p != full)
                fd = PlatformFileOpen(p.c_str(), flags);
        }
    }
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO) {
            const int why = errno;
            TellNotAFile(root, rel, why == EISDIR, (flags & PlatformOpenWrite) != 0);
            errno = why;
        }
        return -1;
    }
    if (!IsRegularFile(fd, size)) {
        PlatformFileClose(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

namespace {

bool FindFolderEntry(std::string_view root, std::string_view rel, std::string* resolved, bool fileOnly)
{
    std::string p;
    const std::string full = Normalized(root, rel);
    PlatformEntryInfo st;
    bool found = false;
    if (const std::string* known = Recall(full)) {
        p = *known;
        found = PlatformPathInfo(p.c_str(), st);
        if (!found)
            Resolved().erase(full);
    }
    if (!found) {
        p = full;
        found = PlatformPathInfo(p.c_str(), st);
    }
    if (!found) {
        if (!Resolve(root, rel, false, true, p) || !PlatformPathInfo(p.c_str(), st))
            return false;
    }
    if (fileOnly && st.kind != PlatformEntryKind::File) {
        TellNotAFile(root, rel, st.kind == PlatformEntryKind::Folder, false);
        return false;
    }
    if (resolved)
        *resolved = std::move(p);
    return true;
}

} // namespace

bool VoskFolderFileExists(std::string_view root, std::string_view rel, std::string* resolved)
{
    return FindFolderEntry(root, rel, resolved, true);
}

bool VoskFolderEntryExists(std::string_view root, std::string_view rel)
{
    return FindFolderEntry(root, rel, nullptr, false);
}

void VoskFolderClearCache()
{
    Cache().clear();
    Resolved().clear();
}
