// Writes small AVI videos (FFmpeg, so it lives beside the platform tests) for the video tests and benchmarks:
// frames of given solid colours (or a moving pattern), encoded with a codec the file can hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// codec: "rawvideo" (exact pixels) or "mjpeg". colours: one 0xRRGGBB per frame.
bool WriteTestAvi(const std::string& path, int width, int height, int fps,
                  const std::vector<std::uint32_t>& colours, const char* codec = "rawvideo");
