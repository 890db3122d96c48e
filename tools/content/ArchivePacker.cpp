// Resource-archive packer (see the header).
#include "ArchivePacker.h"

#include "ContentWriters.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <cstdio>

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
    for (const std::string& item : items) {
        std::string bytes;
        ok = ok && ReadBytes(rootFolder + "/" + item, bytes);
        if (!ok)
            break;
        std::string name = item;
        CVoskResourceFolder* folder = FolderFor(root, name);
        auto* file = new CVoskResourceFile(name.c_str());
        folder->AddChild(file);
        const std::string packed = Pack(bytes);
        ok = WriteBytes(temp, packed.empty() ? bytes : packed) && file->AddData(image, temp.c_str());
        if (!packed.empty())
            file->SetSizes(std::uint32_t(bytes.size()), std::uint32_t(packed.size()));
    }
    std::remove(temp.c_str());
    ok = PlatformFileClose(image) == 0 && ok;
    return ok && CVoskResourceImage::WriteIndexFile((archiveBase + ".idx").c_str(), root);
}

} // namespace content
