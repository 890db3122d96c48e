// The simple text menu tests' application: the menu test frame with a
// small font under the quick-start menus' font name, the menu picture, and
// image files read by the converter the game installs.
#pragma once

#include "app/FontTestSupport.h"
#include "app/frame/Application.h"
#include "engine/image/ImageFileBuilder.h"
#include "engine/image/NiDevImageConverter.h"
#include "menu/game/MenuGameTestSupport.h"

#include <string>

namespace simplemenu_test {

// An uncompressed 24-bit TGA of one colour.
inline std::string FlatTga(std::uint16_t width, std::uint16_t height)
{
    image_test::TgaSpec spec;
    spec.width = width;
    spec.height = height;
    std::string pixels;
    for (std::uint32_t i = 0; i < std::uint32_t(width) * height; ++i)
        pixels += "\x40\x20\x10";
    return image_test::MakeTga(spec, "", pixels);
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
