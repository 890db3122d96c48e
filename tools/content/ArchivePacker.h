// Packs a folder tree into a resource archive pair (name.img and name.idx,
// version 0x113) through the foundation's archive writer; items that shrink
// under the LZSS packer are stored packed.
#pragma once

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace content {

// Packs files for the archive as soon as they are made, while the rest of
// the data set is made; the archive then takes their bytes and packed bytes
// instead of reading and packing them again. A file handed over must not
// change afterwards. Waits for its work when destroyed.
class PackAhead {
public:
    PackAhead() = default;
    PackAhead(const PackAhead&) = delete;
    PackAhead& operator=(const PackAhead&) = delete;
    ~PackAhead();

    // Reads the file (a path on disk) and packs it on another thread.
    void Add(const std::string& path);
    // Reads and packs it on the calling thread (any thread).
    void PackNow(const std::string& path);

    struct Packed {
        std::string path;
        std::string bytes;  // the file's content as read
        std::string packed; // empty when packing does not make it smaller
    };
    // Every packing handed over so far, finished (unreadable files left out).
    std::vector<Packed> Take();

private:
    std::mutex m_lock;
    std::vector<Packed> m_done;
    std::vector<std::future<void>> m_jobs;
};

// Item paths are relative to the root folder, with "/" separators, in
// sorted order so the archive is the same on every run. Items packed ahead
// are taken from ahead when given.
bool PackArchive(const std::string& rootFolder, const std::vector<std::string>& items,
                 const std::string& archiveBase, PackAhead* ahead = nullptr);

} // namespace content
