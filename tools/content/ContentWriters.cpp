// Writers of the content maker (see the header).
#include "ContentWriters.h"

#include "engine/core/NiStream.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/image/NiPixelFormat.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFileSync.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace content {

namespace {

// Makes the folders above a file. A bare name such as "a.ini" has an empty parent path, on which
// create_directories would fail, so it is left alone.
void MakeParent(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
}

// Low byte first, whatever the machine's own byte order: 0x1234 goes out as 34 12. Bits above the
// lowest 16 are dropped.
void Put16(std::string& out, std::uint32_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Set by MountOutput and cleared by UnmountOutput. While it is empty, the names put after it are
// taken from the current folder.
std::string g_root; // the mounted output folder, with a trailing "/"

} // namespace

namespace {

// The data set is made whole on every run: its ini files need no flush to
// disk one by one, as the player's settings do.
bool NoFlush(const char*) { return true; }

} // namespace

bool MountOutput(const std::string& root)
{
    // Any earlier mount is dropped first, so that "file:" leads to this root alone.
    VfsShutdown();
    PlatformSetSyncFunction(&NoFlush);
    g_root = root + "/";
    std::filesystem::create_directories(root);
    VfsSetWriteAllowed(true);
    return VfsAddPrefixDirectory("file:", g_root.c_str()) >= 0;
}

bool MakeOutputFolder(const std::string& name)
{
    // The error_code form reports a failure instead of throwing. A folder that is already there
    // counts as success.
    std::error_code failed;
    std::filesystem::create_directories(g_root + name, failed);
    return !failed;
}

void UnmountOutput()
{
    PlatformSetSyncFunction(nullptr);
    VfsShutdown();
    g_root.clear();
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    MakeParent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the test: the last buffered bytes are written here, so a full disk may show
    // only now.
    out.close();
    return bool(out);
}

bool ReadBytes(const std::string& path, std::string& bytes)
{
    // Opened at its end, so that tellg gives the size; the read then has to go back to the start.
    // An empty file gives an empty string and true.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // One read of the whole file.
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

std::string IniNumber(double v)
{
    char buffer[32];
    // Six significant digits without trailing zeros: 0.8f, widened to about 0.800000012, comes out
    // as "0.8", and 1.0 as "1".
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

bool WriteIni(const std::string& name, const IniText& ini)
{
    MakeParent(g_root + name);
    CVoskIniFile* file = new CVoskIniFile(VoskString(name.c_str()));
    // Holds the reference that the single Release below gives back. A failure leaves the loop by
    // break, not return, so that it still gets there.
    file->AddRef();
    bool ok = true;
    for (const IniText::Section& section : ini.sections) {
        CVoskIniSection* target = file->GetSection(section.name.c_str());
        if (!target) {
            ok = false;
            break;
        }
        // Once an entry fails, the short circuit skips the remaining AddEntry calls and the Save.
        for (const auto& [key, value] : section.lines)
            ok = ok && target->AddEntry(key.c_str(), value.c_str()) != nullptr;
    }
    ok = ok && file->Save();
    file->Release();
    return ok;
}

bool WriteWave(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& samples)
{
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // samples. One second of mono at 22050 Hz has 44100 data bytes and a RIFF size of 44136.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, std::uint32_t(channels));
    Put32(out, std::uint32_t(rate));
    // Bytes a second, then bytes a frame: 44100 Hz stereo gives 176400 and 4.
    Put32(out, std::uint32_t(rate * channels * 2));
    Put16(out, std::uint32_t(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    // The samples little-endian, written into place.
    std::size_t at = out.size();
    out.resize(at + samples.size() * 2);
    for (std::int16_t s : samples) {
        out[at++] = char(std::uint16_t(s) & 0xFF);
        out[at++] = char(std::uint16_t(s) >> 8);
    }
    return WriteBytes(path, out);
}

bool WritePixelDataFile(const std::string& name, const Image& image, bool mipmaps)
{
    MakeParent(g_root + name);
    NiPointer<NiPixelData> data = new NiPixelData(image.width, image.height, NiPixelFormat::RGBA32, 1);
    if (data->GetMipmapLevels() == 0)
        return false;
    // Copies the whole vector, so the image must hold exactly width * height * 4 bytes, the size
    // of level 0.
    std::memcpy(data->GetPixels(0), image.rgba.data(), image.rgba.size());
    if (mipmaps) {
        NiPointer<NiDevImageConverter> converter = new NiDevImageConverter;
        NiPointer<NiPixelData> full = converter->ConvertPixelData(data, NiPixelFormat::RGBA32, nullptr, true);
        // Without a converted result the one-level image is saved instead.
        if (full)
            data = full;
    }
    NiStream stream;
    stream.InsertObject(data);
    return stream.Save(("file:" + name).c_str());
}

bool WriteTga(const std::string& path, const Image& image)
{
    std::string out;
    out.push_back(0); // no image id
    out.push_back(0); // no colour map
    out.push_back(2); // true colour, not packed
    out.append(5, 0); // colour map description
    Put16(out, 0);    // origin x
    Put16(out, 0);    // origin y
    Put16(out, image.width);
    Put16(out, image.height);
    out.push_back(32); // bits per pixel
    out.push_back(8);  // 8 alpha bits, rows from the bottom
    // The test comes before the decrement, so the unsigned y runs from height - 1 down to 0
    // without wrapping. Pixels go out as blue, green, red, alpha.
    for (std::uint32_t y = image.height; y-- > 0;) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            out.push_back(char(p[2]));
            out.push_back(char(p[1]));
            out.push_back(char(p[0]));
            out.push_back(char(p[3]));
        }
    }
    return WriteBytes(path, out);
}

bool WriteBmp(const std::string& path, const Image& image)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16, while 64
    // pixels take 192 and need no padding.
    const std::uint32_t rowBytes = (image.width * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * image.height;
    std::string out = "BM";
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, image.width);
    Put32(out, image.height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t y = image.height; y-- > 0;) {
        std::uint32_t written = 0;
        for (std::uint32_t x = 0; x < image.width; ++x, written += 3) {
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            out.push_back(char(p[2]));
            out.push_back(char(p[1]));
            out.push_back(char(p[0]));
        }
        out.append(rowBytes - written, 0);
    }
    return WriteBytes(path, out);
}

} // namespace content
