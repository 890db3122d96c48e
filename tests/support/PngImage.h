// Small PNG writer and reader for pixel tests: 8-bit RGB images, stored
// (uncompressed) deflate blocks. The reader reads what the writer writes, so
// the golden images the tests keep need no image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows top-down
};

bool WritePng(const std::string& path, const TestImage& image);
// The part of the image from (left, top), width by height pixels, at half
// its size (each pixel the mean of four): a golden file of a screen's panel
// stays small and blind to what is drawn around it. Parts past the image
// are cut off.
TestImage HalvedPart(const TestImage& image, std::uint32_t left, std::uint32_t top, std::uint32_t width,
                     std::uint32_t height);
bool ReadPng(const std::string& path, TestImage& image);

// Compares an image with the golden file tests/<folder>/golden/<name>.png.
// Channels may differ by tolerance. On a mismatch (or a missing golden) the
// image is written beside the test program as <name>.actual.png and the text
// says why. With KORVU_UPDATE_GOLDEN=1 in the environment, the golden is
// (re)written instead and the comparison passes.
bool MatchesGolden(const std::string& folder, const std::string& name, const TestImage& image, int tolerance,
                   std::string& why);
