// Small writers the content maker builds the demo data set with: plain
// files, ini files through the foundation's ini model, PCM wave files and
// images (scene-file pixel data, TGA, BMP). Every writer is deterministic:
// the same input gives the same bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace content {

inline constexpr double kPi = std::numbers::pi;

// An ini file as ordered sections of ordered key/value lines.
struct IniText {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    std::deque<Section> sections; // stable references while sections are added

    Section& Add(const std::string& name)
    {
        sections.push_back({name, {}});
        return sections.back();
    }
};

// An RGBA image, 8 bits a channel, rows from the top.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    Image() = default;
    Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}
    std::uint8_t* At(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// Creates the folders of the path and writes the bytes; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
bool ReadBytes(const std::string& path, std::string& bytes);

// Mounts the folder as the virtual file system's "file:" root, where the ini
// and scene-file writers below put their files (names relative to it).
// Unmount restores the file system's start state.
bool MountOutput(const std::string& root);
void UnmountOutput();

// Creates the folder (a name below the mounted root) with its parents.
bool MakeOutputFolder(const std::string& name);

// A number as the made texts write it ("%g").
std::string IniNumber(double v);

// Writes the ini file (a name below the mounted root) through the
// foundation's ini model and writer.
bool WriteIni(const std::string& name, const IniText& ini);

// 16-bit PCM wave file, samples interleaved by channel.
bool WriteWave(const std::string& path, int rate, int channels, const std::vector<std::int16_t>& samples);

// Engine image file (a name below the mounted root): one pixel-data object
// (RGBA32, with mipmaps when asked) saved through the scene-file stream.
bool WritePixelDataFile(const std::string& name, const Image& image, bool mipmaps);
// Uncompressed 32-bit TGA (bottom-up rows, alpha in the descriptor).
bool WriteTga(const std::string& path, const Image& image);
// Uncompressed 24-bit BMP.
bool WriteBmp(const std::string& path, const Image& image);

} // namespace content
