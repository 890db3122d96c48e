// Writes short AVI videos of coloured frames for the demo data set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct VideoSpec {
    int width = 160;
    int height = 120;
    int framesPerSecond = 10;
    // One colour (0xRRGGBB) a frame; each frame also carries a moving bar.
    std::vector<std::uint32_t> frames;
};

// Encodes the frames as Motion-JPEG in an AVI container, bit-exactly (no
// version texts or time stamps), so two runs give the same file.
bool WriteAvi(const std::string& path, const VideoSpec& spec);

} // namespace content
