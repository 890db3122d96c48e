// The front-end screens' test fixture: the standing windows and pop-ups of a
// menu state, the game data of a small table set, sound groups on a fake
// sound engine, and one screen of the test's run inside the menu state.
#pragma once

#include "menu/game/MenuGameTestSupport.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppGameServices.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinPopups.h"

#include <gtest/gtest.h>

#include <string>

namespace frontend_test {

using namespace menugame_test;

// A focusable control's properties with its up and down links.
inline std::string Links(const char* up, const char* down, const std::string& more = "")
{
    std::string text = "[Properties]\r\nVisible=1\r\n";
    if (up)
        text += std::string("NextUp=") + up + "\r\n";
    if (down)
        text += std::string("NextDown=") + down + "\r\n";
    return text + more;
}

// A text carousel of count items (texts "0".."count-1"), not looping.
inline SceneNode Carousel(const char* name, int count, const char* up = nullptr, const char* down = nullptr)
{
    std::string items = "ItemCount=" + std::to_string(count) + "\r\nLooping=0\r\n";
    for (int i = 0; i < count; ++i)
        items += "Text" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return Control("ControlCarouselText", name, Links(up, down, items));
}

class FrontEndTest : public MenuGameTest {
protected:
    // Scenes and table files go in before the application starts.
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); });
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        engine = InstallFakeSndEngine(
            {{"Confirm", "confirm"}, {"Cancel", "cancel"}, {"Denied", "denied"}, {"Focus", "focus"}});
        ASSERT_TRUE(engine);
        CVoskRCPtr<CVoskIniFile> groups(new CVoskIniFakeFile(
            "SoundGroups.ini",
            "[SndGroups]\nCount=8\nG0=SFX\nG1=MUSIC\nG2=WIND\nG3=GAMESOUND\nG4=TURBO\nG5=VOICES\n"
            "G6=GAMEFX\nG7=MUSIC_FADE\n"));
        engine->LoadSoundGroups(groups.Get());
    }
    void TearDown() override
    {
        screen = nullptr;
        menu = nullptr;
        CVoskLanguage::GetInstance().Clear();
        MenuGameTest::TearDown();
        CSndEngine::DestroyInstance();
        SetAppGameServices(SAppGameServices());
    }

    // Starts the application with its game data and the menu state.
    void StartMenu()
    {
        StartApp();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_TRUE(data);
        data->Init();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
    }
    // Shows the screen and runs until it is open.
    void Open(CAppStateWindow* window)
    {
        screen = window;
        menu->SetSubState(window);
        Frames(menu.Get(), 3);
        ASSERT_EQ(window->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    // Runs until the screen has finished (capped).
    void RunUntilFinished()
    {
        for (int i = 0; i < 20 && !screen->IsFinished(); ++i)
            Frame(menu.Get());
    }

    CVoskMenuControlField* Field(const char* name) const
    {
        return screen->GetMenuWindow()->FindControlField(name);
    }
    std::int32_t Item(const char* name) const
    {
        CVoskMenuControlField* field = Field(name);
        return field ? AppCarouselTarget(*field, -1) : -1;
    }
    CVoskMenuControl* ControlOf(const char* name) const
    {
        CVoskMenuControlField* field = Field(name);
        return field ? field->GetControl() : nullptr;
    }
    bool Visible(const char* name) const
    {
        CVoskMenuControl* control = ControlOf(name);
        return control && control->GetVisible().GetRequested();
    }
    CVoskMenuControlLabel* LabelOf(const char* name) const
    {
        CVoskMenuControlField* field = Field(name);
        return field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
    }
    // The label's text, or "#id" for a text id it shows.
    std::string Label(const char* name) const
    {
        CVoskMenuControlLabel* label = LabelOf(name);
        if (!label)
            return "(none)";
        const std::int32_t id = label->GetTextId().GetRequested();
        return id >= 0 ? "#" + std::to_string(id) : label->GetText().GetRequested().GetChars();
    }
    // The plays of the sound type's sources so far.
    int Plays(const char* type) const
    {
        int plays = 0;
        for (CSndSource* source : engine->GetSources2D())
            if (source->GetType() && VoskCompareText(source->GetType()->GetName().GetChars(), type, 0) == 0)
                plays += static_cast<CFakeSndSource*>(source)->plays;
        return plays;
    }
    float Volume(std::int32_t group) const { return app->GetSoundManager().GetGroupVolume(group); }
    CAppGameDataOptions& Options() { return data->GetGameData().GetOptions(); }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }

    CFakeSndEngine* engine = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<CAppStateWindow> screen;
};

} // namespace frontend_test
