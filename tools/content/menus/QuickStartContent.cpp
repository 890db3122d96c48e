// The quick-start menus' content (see QuickStartContent.h).
#include "menus/QuickStartContent.h"

#include <cmath>

namespace content {

// Every pixel is computed from its own coordinates alone, so the picture comes out the same on
// each call. Rows 0-31 and 448-479 get the chequers, the rows between them the shaded field.
Image QuickStartMenuPicture()
{
    constexpr std::uint32_t kWidth = 640;
    constexpr std::uint32_t kHeight = 480;
    constexpr std::uint32_t kBand = 32; // chequered band height
    constexpr std::uint32_t kSquare = 16;
    Image image(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = image.At(x, y);
            if (y < kBand || y >= kHeight - kBand) {
                // Each band is two squares high. Row 448 is square row 28, an even number, so both
                // bands start with a light square at the left.
                const bool light = ((x / kSquare) + (y / kSquare)) % 2 == 0;
                p[0] = p[1] = p[2] = light ? 200 : 24;
            } else {
                // Darker towards the middle, where the lines are, with faint
                // diagonal stripes.
                const double v = std::abs(double(y) - kHeight / 2.0) / (kHeight / 2.0);
                const bool stripe = ((x + y) / 24) % 2 == 0;
                // v falls from about 0.87 beside the bands to 0 at row 240, so blue stays near 90
                // at most, stripe included, and fits its byte.
                p[0] = std::uint8_t(8 + 20 * v);
                p[1] = std::uint8_t(12 + 30 * v + (stripe ? 4 : 0));
                p[2] = std::uint8_t(30 + 60 * v + (stripe ? 8 : 0));
            }
            p[3] = 255;
        }
    }
    return image;
}

// Call this after other makers have added their [order] lines, because the check below sees only
// what is already there.
void AddQuickStartSettings(IniText& mainSettings)
{
    mainSettings.Add("Fake Menu").lines = {{"Font", "ArialSmall"}, {"Bitmap", "Menu.tga"},
                                           {"Play Mode", "Race"},  {"TimeOfDay", "Morning"},
                                           {"Set Lap Count", "1"}, {"Set Racer Count", "1"}};
    mainSettings.Add("Fake Menu Options").lines = {{"Font", "ArialSmall"},
                                                   {"Bitmap", "Menu.tga"},
                                                   {"Traffic", "Off"},
                                                   {"Police", "Off"},
                                                   {"Music", "Off"}};
    IniText::Section* order = nullptr;
    // The loop runs on after a match, so the last of several "order" sections is used.
    for (IniText::Section& section : mainSettings.sections)
        if (section.name == "order")
            order = &section;
    if (!order)
        order = &mainSettings.Add("order");
    // An existing "CopVehicles" line is kept, whatever its value.
    for (const auto& line : order->lines)
        if (line.first == "CopVehicles")
            return;
    order->lines.push_back({"CopVehicles", "2"});
}

} // namespace content
