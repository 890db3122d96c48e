// PNG encoding of a picture of 0x00RRGGBB pixels as 8-bit RGB with stored
// deflate blocks: exact pixels and no compression library. Screen captures
// and the pixel tests' failure images are written with it.
#pragma once

#include <cstdint>
#include <vector>

// The PNG file of width x height pixels given row by row, top row first.
std::vector<std::uint8_t> VoskEncodePngRgb(std::uint32_t width, std::uint32_t height,
                                           const std::uint32_t* pixels);
