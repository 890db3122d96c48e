// Test-only makers of resource archives: 0x113 archives through the archive
// writer (items optionally LZSS-packed), and a little-endian byte builder for
// hand-made 0x101 and malformed indexes.
#pragma once

#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"
#include "support/ByteBuilder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace archive_test {

// Little-endian bytes, with the archive headers' own fields.
struct Bytes : ByteBuilder<Bytes> {
    // The 32-byte header of both archive files.
    Bytes& Header(std::uint32_t version) { return U32(version).Fixed("Voskane Games BV", 28); }
    // A 0x113 name: length, 8 reserved bytes, the name and its terminator.
    Bytes& Name113(const std::string& name)
    {
        return U16(static_cast<std::uint32_t>(name.size() + 1)).Fixed("", 8).Raw(name).U8(0);
    }
};

inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Packs bytes with the block codec; empty when they do not pack.
inline std::string Pack(const std::string& bytes)
{
    std::string out(bytes.size() * 2 + 100, '\0');
    CVoskLzssCodec codec;
    int n = codec.Compress(out.data(), bytes.data(), static_cast<int>(bytes.size()));
    if (n < 0)
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct Item {
    std::string path; // with '/' separators, e.g. "data/ini/A.ini"
    std::string bytes;
    bool pack = false;       // store LZSS-packed (must be packable)
    std::string packed = {}; // packed bytes to store instead of packing here
};

// Writes base.IMG and base.IDX (version 0x113) through the archive writer.
inline bool WriteArchive113(const std::string& base, const std::vector<Item>& items)
{
    int image = VfsOpenStream((base + ".IMG").c_str(), 3);
    if (image < 0 || !CVoskResourceImage::WriteHeader(image))
        return false;
    CVoskResourceFolder root;
    bool ok = true;
    const std::string tmp = base + ".item.tmp";
    for (const Item& item : items) {
        CVoskResourceFolder* folder = &root;
        std::string rest = item.path;
        for (std::size_t sep; (sep = rest.find('/')) != std::string::npos; rest.erase(0, sep + 1)) {
            std::string part = rest.substr(0, sep);
            CVoskResourceItem* sub = folder->Find(part.c_str(), false);
            if (!sub || sub->GetType() != VOSK_RESOURCE_FOLDER) {
                sub = new CVoskResourceFolder(part.c_str());
                folder->AddChild(sub);
            }
            folder = static_cast<CVoskResourceFolder*>(sub);
        }
        auto* file = new CVoskResourceFile(rest.c_str());
        folder->AddChild(file);
        std::string stored = item.bytes;
        if (!item.packed.empty())
            stored = item.packed;
        else if (item.pack)
            stored = Pack(item.bytes);
        if ((item.pack || !item.packed.empty()) && stored.empty())
            ok = false;
        ok = ok && WriteBytes(tmp, stored) && file->AddData(image, tmp.c_str());
        if (item.pack || !item.packed.empty())
            file->SetSizes(static_cast<std::uint32_t>(item.bytes.size()),
                           static_cast<std::uint32_t>(stored.size()));
    }
    std::remove(tmp.c_str());
    ok = PlatformFileClose(image) == 0 && ok;
    return ok && CVoskResourceImage::WriteIndexFile((base + ".IDX").c_str(), root);
}

// Deterministic bytes that the LZSS packer shrinks: words with repeats and runs.
inline std::string Compressible(std::size_t size, std::uint32_t seed = 1)
{
    static const char* words[] = {"wheel ", "track ", "engine ", "gear ", "brake ",       "turbo ",
                                  "lap ",   "\r\n",   "0.25,",   "1000 ", "\xF8\xF9\xFF", "[Car]"};
    std::string s;
    s.reserve(size);
    std::uint32_t x = seed;
    while (s.size() < size) {
        x = x * 1664525u + 1013904223u;
        std::uint32_t r = x >> 24;
        if (r < 16)
            s.append(4 + (x >> 8) % 300, static_cast<char>(x >> 16));
        else if (r < 40)
            s.push_back(static_cast<char>(x >> 8));
        else
            s += words[(x >> 8) % 12];
    }
    s.resize(size);
    return s;
}

} // namespace archive_test
