// Resource-archive packer (see the header).
#include "ArchivePacker.h"

#include "ContentWriters.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <atomic>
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
    std::string out(bytes.size() * 2 + 100, '\0');
    CVoskLzssCodec codec;
    const int n = codec.Compress(out.data(), bytes.data(), static_cast<int>(bytes.size()));
    if (n < 0 || std::size_t(n) + 16 >= bytes.size())
        return {};
    out.resize(std::size_t(n));
    return out;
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
    for (std::future<Packed>& job : m_jobs)
        if (job.valid())
            job.wait();
}

void PackAhead::Add(const std::string& path)
{
    m_jobs.push_back(std::async(std::launch::async, [path] {
        Packed item;
        if (ReadBytes(path, item.bytes))
            item.packed = PackItemBytes(item.bytes);
        else
            item.bytes.clear();
        return item;
    }));
}

std::vector<PackAhead::Packed> PackAhead::Take()
{
    std::vector<Packed> done;
    for (std::future<Packed>& job : m_jobs) {
        Packed item = job.get();
        if (!item.bytes.empty())
            done.push_back(std::move(item));
    }
    m_jobs.clear();
    return done;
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
    // the work is split); items of equal bytes (the track's scene under its
    // two names) are packed once, and items packed ahead are not packed again.
    std::vector<std::string> contents(items.size()), packs(items.size());
    std::atomic<bool> read{true};
    ForEachOnCores(items.size(), [&](std::size_t i) {
        if (!ReadBytes(rootFolder + "/" + items[i], contents[i]))
            read = false;
    });
    ok = ok && read;
    const std::vector<PackAhead::Packed> early = ahead ? ahead->Take() : std::vector<PackAhead::Packed>{};
    std::unordered_map<std::string_view, const std::string*> packedEarly;
    for (const PackAhead::Packed& item : early)
        packedEarly.emplace(item.bytes, &item.packed);
    std::vector<std::size_t> firstOf(items.size());
    std::vector<std::size_t> toPack;
    {
        std::unordered_map<std::string_view, std::size_t> seen;
        for (std::size_t i = 0; ok && i < items.size(); ++i) {
            firstOf[i] = seen.emplace(contents[i], i).first->second;
            if (firstOf[i] != i)
                continue;
            const auto found = packedEarly.find(contents[i]);
            if (found != packedEarly.end())
                packs[i] = *found->second;
            else
                toPack.push_back(i);
        }
    }
    // The largest first, so no big item starts last.
    std::stable_sort(toPack.begin(), toPack.end(),
                     [&](std::size_t a, std::size_t b) { return contents[a].size() > contents[b].size(); });
    if (ok)
        ForEachOnCores(toPack.size(),
                       [&](std::size_t k) { packs[toPack[k]] = PackItemBytes(contents[toPack[k]]); });
    CVoskResourceFolder root;
    for (std::size_t i = 0; ok && i < items.size(); ++i) {
        std::string name = items[i];
        CVoskResourceFolder* folder = ArchiveFolderFor(root, name);
        auto* file = new CVoskResourceFile(name.c_str());
        folder->AddChild(file);
        const std::string& bytes = contents[i];
        const std::string& packed = packs[firstOf[i]];
        const std::string& stored = packed.empty() ? bytes : packed;
        ok = file->AddBytes(image, stored.data(), std::uint32_t(stored.size()));
        if (!packed.empty())
            file->SetSizes(std::uint32_t(bytes.size()), std::uint32_t(packed.size()));
    }
    ok = PlatformFileClose(image) == 0 && ok;
    return ok && CVoskResourceImage::WriteIndexFile((archiveBase + ".idx").c_str(), root);
}

} // namespace content
