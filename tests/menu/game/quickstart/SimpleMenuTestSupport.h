// The simple text menu tests' application: the menu test frame with a
// small font under the quick-start menus' font name, the menu picture, and
// image files read by the converter the game installs.
#pragma once

#include "app/FontTestSupport.h"
#include "app/frame/Application.h"
#include "engine/image/NiDevImageConverter.h"
#include "menu/game/MenuGameTestSupport.h"

#include <string>

namespace simplemenu_test {

// An uncompressed 24-bit TGA of one colour.
inline std::string FlatTga(std::uint32_t width, std::uint32_t height)
{
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (std::uint32_t i = 0; i < width * height; ++i)
        out += "\x40\x20\x10";
    return out;
}

class SimpleMenuTest : public menugame_test::MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        m_spOldConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        WriteFile("data/ini/ArialSmall.ini", fonttest::SmallFontIni("ArialSmall"));
        WriteFile("data/ini/deffont.ini", fonttest::SmallFontIni("deffont"));
        WriteFile("data/bitmaps/Menu.tga", FlatTga(64, 32));
    }
    // Starts the application with the fonts loaded (deffont only when asked).
    void StartWithFonts(bool arialSmall = true, bool deffont = true)
    {
        StartApp();
        if (arialSmall) {
            ASSERT_TRUE(app->GetFontManager()->GetOrLoadFont("ArialSmall.ini", app));
        }
        if (deffont) {
            ASSERT_TRUE(app->GetFontManager()->GetOrLoadFont("deffont.ini", app));
        }
    }
    void TearDown() override
    {
        MenuGameTest::TearDown();
        NiImageConverter::SetConverter(m_spOldConverter);
        m_spOldConverter = nullptr;
    }

    NiPointer<NiImageConverter> m_spOldConverter;
};

} // namespace simplemenu_test
