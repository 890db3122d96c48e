// Resource-archive packer (see the header).
#include "ArchivePacker.h"

#include "ContentWriters.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace content {

namespace {

// Packed bytes, or empty when packing does not make the item smaller.
std::string PackItemBytes(const std::string& bytes)
{
    if (bytes.size() < 64)
        return {};
    // The packer never writes as many bytes as it reads.
    const std::unique_ptr<char[]> out(new char[bytes.size()]);
    CVoskLzssCodec codec;
    const int n = codec.Compress(out.get(), bytes.data(), static_cast<int>(bytes.size()));
    if (n < 0 || std::size_t(n) + 16 >= bytes.size())
        return {};
    return std::string(out.get(), std::size_t(n));
}

CVoskResourceFolder* ArchiveFolderFor(CVoskResourceFolder& root, std::string& rest)
{
    CVoskResourceFolder* folder = &root;
    for (std::size_t sep; (sep = rest.find('/')) != std::string::npos; rest.erase(0, sep + 1)) {
        const std::string part = rest.substr(0, sep);
        CVoskResourceItem* sub = folder->Find(part.c_str(), false);
        if (!sub || sub->GetType() != VOSK_RESOURCE_FOLDER) {
            sub = new CVoskResourceFolder(part.c_str());
            folder->AddChild(sub);
        }
        folder = static_cast<CVoskResourceFolder*>(sub);
    }
    return folder;
}

// Runs work(i) for every i below count on the machine's cores (at most eight).
template <typename Work>
void ForEachOnCores(std::size_t count, const Work& work)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < count; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace

PackAhead::~PackAhead()
{
    for (std::future<void>& job : m_jobs)
        if (job.valid())
            job.wait();
}

void PackAhead::Add(const std::string& path)
{
    m_jobs.push_back(std::async(std::launch::async, [this, path] { PackNow(path); }));
}

void PackAhead::PackNow(const std::string& path)
{
    Packed item;
    item.path = path;
    if (!ReadBytes(path, item.bytes))
        return;
    item.packed = PackItemBytes(item.bytes);
    const std::lock_guard<std::mutex> hold(m_lock);
    m_done.push_back(std::move(item));
}

std::vector<PackAhead::Packed> PackAhead::Take()
{
    for (std::future<void>& job : m_jobs)
        job.get();
    m_jobs.clear();
    const std::lock_guard<std::mutex> hold(m_lock);
    return std::move(m_done);
}

bool PackArchive(const std::string& rootFolder, const std::vector<std::string>& items,
                 const std::string& archiveBase, PackAhead* ahead)
{
    const int image = VfsOpenStream((archiveBase + ".img").c_str(), 3);
    if (image < 0)
        return false;
    bool ok = CVoskResourceImage::WriteHeader(image);
    // Every item is read and packed first, both spread over the machine's
    // cores (each item on its own, so the archive is the same bytes however
    // the work is split); items packed ahead are neither read nor packed
    // again, and items of equal bytes (the track's scene under its two
    // names) are packed once.
    std::vector<PackAhead::Packed> early = ahead ? ahead->Take() : std::vector<PackAhead::Packed>{};
    std::unordered_map<std::string, PackAhead::Packed*> earlyByPath;
    for (PackAhead::Packed& item : early)
        earlyByPath.emplace(item.path, &item);
    std::vector<const std::string*> contents(items.size());
    std::vector<const std::string*> packs(items.size());
    std::vector<std::string> readContents(items.size()), packedNow(items.size());
    std::atomic<bool> read{true};
    ForEachOnCores(items.size(), [&](std::size_t i) {
        const std::string path = rootFolder + "/" + items[i];
        const auto found = earlyByPath.find(path);
        if (found != earlyByPath.end()) {
            contents[i] = &found->second->bytes;
            packs[i] = &found->second->packed;
        } else if (ReadBytes(path, readContents[i])) {
            contents[i] = &readContents[i];
        } else {
            read = false;
        }
    });
    ok = ok && read;
    // Equal items found by size first, then by their bytes.
    std::vector<std::size_t> firstOf(items.size());
    std::vector<std::size_t> toPack;
    {
        std::unordered_map<std::size_t, std::vector<std::size_t>> bySize;
        for (std::size_t i = 0; ok && i < items.size(); ++i) {
            std::vector<std::size_t>& same = bySize[contents[i]->size()];
            const auto equal = std::find_if(same.begin(), same.end(),
                                            [&](std::size_t j) { return *contents[j] == *contents[i]; });
            firstOf[i] = equal == same.end() ? i : *equal;
            if (firstOf[i] != i)
                continue;
            same.push_back(i);
            if (!packs[i])
                toPack.push_back(i);
        }
        // An item packed ahead serves its equals, whichever comes first.
        for (std::size_t i = 0; ok && i < items.size(); ++i)
            if (packs[i] && !packs[firstOf[i]])
                packs[firstOf[i]] = packs[i];
    }
    toPack.erase(
        std::remove_if(toPack.begin(), toPack.end(), [&](std::size_t i) { return packs[i] != nullptr; }),
        toPack.end());
    // The largest first, so no big item starts last.
    std::stable_sort(toPack.begin(), toPack.end(),
                     [&](std::size_t a, std::size_t b) { return contents[a]->size() > contents[b]->size(); });
    if (ok)
        ForEachOnCores(toPack.size(), [&](std::size_t k) {
            const std::size_t i = toPack[k];
            packedNow[i] = PackItemBytes(*contents[i]);
            packs[i] = &packedNow[i];
        });
    CVoskResourceFolder root;
    for (std::size_t i = 0; ok && i < items.size(); ++i) {
        std::string name = items[i];
        CVoskResourceFolder* folder = ArchiveFolderFor(root, name);
        auto* file = new CVoskResourceFile(name.c_str());
        folder->AddChild(file);
        const std::string& bytes = *contents[i];
        const std::string& packed = *packs[firstOf[i]];
        const std::string& stored = packed.empty() ? bytes : packed;
        ok = file->AddBytes(image, stored.data(), std::uint32_t(stored.size()));
        if (!packed.empty())
            file->SetSizes(std::uint32_t(bytes.size()), std::uint32_t(packed.size()));
    }
    ok = PlatformFileClose(image) == 0 && ok;
    return ok && CVoskResourceImage::WriteIndexFile((archiveBase + ".idx").c_str(), root);
}

} // namespace content
