// Resource-archive packer (see the header).
#include "ArchivePacker.h"

#include "ContentWriters.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace content {

namespace {

// Packed bytes, or empty when packing does not make the item smaller.
std::string Pack(const std::string& bytes)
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

CVoskResourceFolder* FolderFor(CVoskResourceFolder& root, std::string& rest)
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

} // namespace

bool PackArchive(const std::string& rootFolder, const std::vector<std::string>& items,
                 const std::string& archiveBase)
{
    const int image = VfsOpenStream((archiveBase + ".img").c_str(), 3);
    if (image < 0)
        return false;
    bool ok = CVoskResourceImage::WriteHeader(image);
    CVoskResourceFolder root;
    const std::string temp = archiveBase + ".item.tmp";
    // Every item is read and packed first, the packing spread over the
    // machine's cores (each item on its own, so the archive is the same
    // bytes however the work is split); items of equal bytes (the track's
    // scene under its two names) are packed once.
    std::vector<std::string> contents(items.size()), packs(items.size());
    for (std::size_t i = 0; ok && i < items.size(); ++i)
        ok = ReadBytes(rootFolder + "/" + items[i], contents[i]);
    std::vector<std::size_t> firstOf(items.size());
    {
        std::unordered_map<std::string_view, std::size_t> seen;
        for (std::size_t i = 0; ok && i < items.size(); ++i)
            firstOf[i] = seen.emplace(contents[i], i).first->second;
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < items.size();)
            if (firstOf[i] == i)
                packs[i] = Pack(contents[i]);
    };
    const unsigned threads = ok ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 0u;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    if (ok)
        worker();
    for (std::thread& thread : pool)
        thread.join();
    for (std::size_t i = 0; ok && i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::string& bytes = contents[i];
        std::string name = item;
        CVoskResourceFolder* folder = FolderFor(root, name);
        auto* file = new CVoskResourceFile(name.c_str());
        folder->AddChild(file);
        const std::string& packed = packs[firstOf[i]];
        ok = WriteBytes(temp, packed.empty() ? bytes : packed) && file->AddData(image, temp.c_str());
        if (!packed.empty())
            file->SetSizes(std::uint32_t(bytes.size()), std::uint32_t(packed.size()));
    }
    std::remove(temp.c_str());
    ok = PlatformFileClose(image) == 0 && ok;
    return ok && CVoskResourceImage::WriteIndexFile((archiveBase + ".idx").c_str(), root);
}

} // namespace content
