// Folder layer: case-insensitive resolution of data paths on a case-sensitive
// file system, with a cache of folder listings.
#include "foundation/VoskFolderPath.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    time_t readAt = 0;
    // Lower-cased name -> the entry names with that spelling, byte-wise ordered.
    std::unordered_map<std::string, std::vector<std::string>> byLower;
};

// Keyed by the folder path as it is passed to opendir.
std::unordered_map<std::string, Listing>& Cache()
{
    static std::unordered_map<std::string, Listing> cache;
    return cache;
}

std::string LowerAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            c = static_cast<char>(u - 'A' + 'a');
    }
    return r;
}

void AppendNormalized(std::string& out, std::string_view s)
{
    for (char c : s)
        out.push_back(c == '\\' ? '/' : c);
}

bool ReadListing(const std::string& dir, const struct stat& st, Listing& l)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    l.byLower.clear();
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.readAt = std::time(nullptr);
    while (dirent* e = readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        l.byLower[LowerAscii(name)].emplace_back(name);
    }
    closedir(d);
    for (auto& [lower, names] : l.byLower)
        std::sort(names.begin(), names.end());
    return true;
}

// A listing read within this many seconds of the folder's last change may miss
// entries made in the same timestamp tick, so a miss in it reads the folder again.
constexpr time_t kSettleSeconds = 2;

// The entries of the folder `dir` that spell `lower` in any case.
const std::vector<std::string>* LookupCaseVariants(const std::string& dir, const std::string& lower)
{
    struct stat st;
    auto& cache = Cache();
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        cache.erase(dir);
        return nullptr;
    }
    Listing& l = cache[dir];
    bool fresh = l.readAt != 0 && l.dev == st.st_dev && l.ino == st.st_ino &&
                 l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
    bool reread = false;
    if (!fresh) {
        if (!ReadListing(dir, st, l)) {
            cache.erase(dir);
            return nullptr;
        }
        reread = true;
    }
    auto it = l.byLower.find(lower);
    if (it == l.byLower.end() && !reread && l.readAt - l.mtime.tv_sec < kSettleSeconds) {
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
    struct stat st;
    if (stat(p.c_str(), &st) != 0)
        return 0;
    return S_ISDIR(st.st_mode) ? 1 : 2;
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
    flags |= O_CLOEXEC;
    int fd = -1;
    if (flags & O_CREAT) {
        std::string p;
        if (!VoskFolderResolve(root, rel, true, p))
            return -1;
        fd = open(p.c_str(), flags, perm);
    } else {
        std::string full;
        full.reserve(root.size() + rel.size());
        AppendNormalized(full, root);
        AppendNormalized(full, rel);
        fd = open(full.c_str(), flags);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            std::string p;
            if (VoskFolderResolve(root, rel, false, p) && p != full)
                fd = open(p.c_str(), flags);
        }
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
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
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (resolved)
        *resolved = std::move(p);
    return true;
}

void VoskFolderClearCache() { Cache().clear(); }
