// The front-end screens' test fixture: a menu state with its standing
// windows and pop-ups, game data from the small test tables, a main
// settings file the test writes, the fake sound engine counting the menu
// sounds, and helpers to open a screen and read its carousels.
#pragma once

#include "menu/game/MenuGameTestSupport.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppGameServices.h"
#include "engine/image/NiPixelData.h"
#include "foundation/VoskCompare.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppMenuCarousel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace choicescreens_test {

using namespace menugame_test;

// A control's properties: shown, with its item count when given.
inline std::string Shown(int items = 0)
{
    std::string text = "[Properties]\r\nVisible=1\r\n";
    if (items > 0)
        text += "ItemCount=" + std::to_string(items) + "\r\n";
    return text;
}

class ChoiceScreensTest : public MenuGameTest {
protected:
    // Writes the standing scenes and tables (before StartFrontEnd).
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("PupYesNo.nif", {Window("WinYesNo", {Control("ControlLabel", "LblInfo")})});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); }, tracks,
            cars);
    }
    // A small grey picture file (before StartFrontEnd).
    void SavePicture(const std::string& path)
    {
        NiPointer<NiPixelData> picture = new NiPixelData(8, 8, NiPixelFormat::RGBA32, 1);
        std::memset(picture->GetPixels(), 0x80, picture->GetSizeInBytes(0));
        SaveScene(path, {picture});
    }
    // The main settings file, the application, the game data and the menu.
    void StartFrontEnd(const std::string& settings)
    {
        WriteFile("Korvu04.ini", settings);
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        engine = InstallFakeSndEngine({{"Confirm", "confirm"},
                                       {"Cancel", "cancel"},
                                       {"Denied", "denied"},
                                       {"Selection", "selection"},
                                       {"Focus", "focus"}});
        ASSERT_TRUE(engine);
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
    }
    void TearDown() override
    {
        menu = nullptr;
        MenuGameTest::TearDown();
        CSndEngine::DestroyInstance();
        SetAppGameServices(SAppGameServices());
    }

    // Makes the window the menu's sub-state and runs until it is open.
    void Open(CAppStateWindow* window)
    {
        menu->SetSubState(window);
        Frames(menu.Get(), 3);
        ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }

    // The plays of the sound type's sources so far.
    int Plays(const char* type) const
    {
        int plays = 0;
        for (CSndSource* source : engine->GetSources2D())
            if (source->GetType() && VoskCompareText(source->GetType()->GetName().GetChars(), type, 0) == 0)
                plays += static_cast<CFakeSndSource*>(source)->plays;
        return plays;
    }
    static CVoskMenuControlField* Field(CAppStateWindow* window, const char* name)
    {
        return window->GetMenuWindow() ? window->GetMenuWindow()->FindControlField(name) : nullptr;
    }
    // The committed item of a carousel (-1 without one).
    static std::int32_t Item(CAppStateWindow* window, const char* name)
    {
        CVoskMenuControlField* field = Field(window, name);
        return field && AppCarouselItem(*field) ? AppCarouselTarget(*field) : -1;
    }
    // Whether the control is set visible.
    static bool Visible(CAppStateWindow* window, const char* name)
    {
        CVoskMenuControlField* field = Field(window, name);
        return field && field->GetControl() && field->GetControl()->GetVisible().GetRequested();
    }
    // Sets a carousel's item and runs frames until the change is committed.
    void SetItem(CAppStateWindow* window, const char* name, std::int32_t item)
    {
        CVoskMenuControlField* field = Field(window, name);
        ASSERT_TRUE(field && AppCarouselItem(*field));
        AppShowCarouselItem(*field, item);
        for (int i = 0; i < 60 && AppCarouselTarget(*field) != item; ++i)
            Frame(menu.Get());
        ASSERT_EQ(AppCarouselTarget(*field), item);
        Frames(menu.Get(), 2);
    }
    // Runs frames until the window has finished (capped).
    void RunUntilFinished(CAppStateWindow* window)
    {
        for (int i = 0; i < 100 && !window->IsFinished(); ++i)
            Frame(menu.Get());
        ASSERT_TRUE(window->IsFinished());
    }

    int tracks = 3;
    int cars = 8;
    CFakeSndEngine* engine = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
};

} // namespace choicescreens_test
