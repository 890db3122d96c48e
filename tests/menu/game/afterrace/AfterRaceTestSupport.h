// Helpers of the after-race tests: the game data of a small table set, the
// after-race scenes with their controls, a run's league data made of racer
// rows, and the after-race menu made ahead as the race makes it, saving
// through a fake memory card.
#pragma once

#include "menu/game/FakeMemoryCard.h"
#include "menu/game/MenuGameTestSupport.h"

#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"

#include <string>
#include <vector>

namespace afterrace_test {

using namespace menugame_test;

// The characters of the test's name wheel.
inline constexpr const char* kWheelItems = "abc~>";

// One racer of the run: id, position, status, race time, best lap, role.
struct Racer {
    std::uint32_t id;
    std::uint32_t position;
    // Left at 0 unless a test sets it, so a plain racer can be written as just id and position.
    std::uint32_t status = 0;
    float raceTime = 0.0f;
    float bestLap = 0.0f;
    // Signed here, but stored as an unsigned entry of the racer's record; SetRun casts it, so -1
    // would be stored as 0xFFFFFFFF.
    std::int32_t role = 0;
};

// The order of use is SetUp, then SetRun to fill the league data, then StartMenu. The other
// helpers reach through menu or data, so they need StartMenu or SetUp to have run first.
class AfterRaceTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        auto label = [](const char* name) {
            return Control("ControlLabel", name, "[Properties]\r\nVisible=1\r\n");
        };
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {label("LblInfo")})});
        SaveMenuScene(
            "PupYesNo.nif",
            {Window("WinYesNo",
                    {Control("ControlButton", "BtnYes", "[Properties]\r\nVisible=1\r\n"),
                     Control("ControlButton", "BtnNo", "[Properties]\r\nVisible=1\r\n"), label("LblInfo")})});
        SaveMenuScene("PupMemoryCard.nif", {Window("WinMemoryCard", {label("LblInfo")})});
        SaveMenuScene(
            "ScrFinishRace.nif",
            {Window("WinFinishRace", {label("LblResult"), label("LblInfo"), label("LblMultiPlayer1"),
                                      label("LblMultiPlayer2"), label("LblSinglePlayer")})});
        // Five heading labels and four rows of three make 17 labels. The empty column name yields
        // the racer's own label, so row 1 gives LblRacer1, LblRacer1TotalTime and
        // LblRacer1LapTime.
        std::vector<SceneNode> results = {label("LblChampionship"), label("LblRace"), label("LblTrack"),
                                          label("LblTotalTime"), label("LblLapTime")};
        for (int row = 1; row <= 4; ++row)
            for (const char* column : {"", "TotalTime", "LapTime"})
                results.push_back(label(("LblRacer" + std::to_string(row) + column).c_str()));
        SaveMenuScene("ScrRaceResults.nif", {Window("WinRaceResults", results)});
        // The edit control names its wheel characters, its backspace character and its label by
        // text. BackSpace must stay one of the characters in kWheelItems, and Label must match a
        // label of the same window.
        SaveMenuScene("EdtSelectionName.nif",
                      {Window("WinInputName",
                              {Control("ControlEdit", "EdtSelectionName",
                                       std::string("[Properties]\r\nVisible=1\r\nItems=") + kWheelItems +
                                           "\r\nBackSpace=~\r\nLabel=LblSelectionName\r\nScrollTime=0\r\n"),
                               label("LblSelectionName"), label("LblInfo"), label("LblTitle")})});
        WriteFile("Korvu04.ini",
                  "[MemoryCardPC]\nMessageTime=0.1\nActionMessageTime=0.1\nActionDelayTime=0.05\n");
        data = StartGameDataApp();
        // A failed assertion here leaves SetUp at once, and GoogleTest then skips the test body
        // but still runs TearDown, which therefore has to cope with a null card and menu.
        ASSERT_TRUE(data);
        card = new FakeMemoryCard;
    }
    void TearDown() override
    {
        // The fixture lets go of the menu before the base class takes down what SetUp started.
        menu = nullptr;
        card = nullptr;
        // The language is a singleton that outlives the test, so its texts would otherwise carry
        // over into the next one.
        CVoskLanguage::GetInstance().Clear();
        MenuGameTest::TearDown();
    }

    // The run just raced: its kind and racers, on track 1 (one race).
    void SetRun(bool league, std::uint32_t playMode, bool twoPlayers, const std::vector<Racer>& racers,
                float target = 0.0f)
    {
        CAppLeagueData& run = data->GetLeagueData();
        // Starting from a reset run lets a test call SetRun again without keeping the racers of
        // the call before.
        run.Reset();
        run.m_uiRunType = league ? 1 : 0;
        run.m_uiPlayMode = playMode;
        run.m_uiPlayerMode = twoPlayers ? 1 : 0;
        run.m_fValueF = target;
        CAppLeagueTrackData* race = run.AddRace();
        race->m_uiTrackId = 1;
        race->m_uiLapCount = 3;
        for (const Racer& r : racers) {
            // Records are added in the order of the list, so a test also decides the record order.
            CAppLeagueRacerData* record = run.AddRacer(r.id);
            record->SetPosition(r.position);
            record->SetStatus(r.status);
            record->SetRaceTime(r.raceTime);
            record->SetBestLap(r.bestLap);
            record->Set(6, static_cast<std::uint32_t>(r.role));
        }
    }

    // The after-race menu made ahead, then shown (its first screen up).
    void StartMenu()
    {
        menu = new CAppStateMenuFinalize;
        // The windows have to exist before the fake card can be handed to the card window, and the
        // card is in place before Start brings up the first screen.
        menu->CreateWindows();
        if (CWinMemoryCard* window = menu->GetMemoryCardWindow())
            window->SetCard(card.Get());
        menu->Start();
    }
    void Frames(int count) { MenuGameTest::Frames(menu.Get(), count); }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }
    // Runs frames until the screen is shown (or a cap of frames).
    bool RunUntilScreen(std::int32_t screen, int cap = 1000)
    {
        // The screen is tested before each frame, so no frame runs if it is already up. The return
        // tests once more, which counts a screen reached by the very last frame.
        for (int i = 0; i < cap && menu->GetScreen() != screen; ++i)
            Frame(menu.Get());
        return menu->GetScreen() == screen;
    }
    // Runs until the current window is open.
    bool RunUntilOpen(int cap = 200)
    {
        for (int i = 0; i < cap; ++i) {
            // The window is fetched anew on every pass because a frame may replace the sub-state.
            // The cast gives null for no sub-state or one of another type, and the loop then just
            // runs on.
            auto* window = dynamic_cast<CAppStateWindowBase*>(menu->GetSubState());
            if (window && window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN)
                return true;
            Frame(menu.Get());
        }
        return false;
    }
    static std::string LabelText(const CAppStateWindowBase* window, const char* name)
    {
        CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name);
        auto* label = field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
        // A missing label gives "(none)", which a test can tell from a label whose text is empty.
        return label ? label->GetText().GetRequested().GetChars() : "(none)";
    }
    static std::int32_t LabelTextId(const CAppStateWindowBase* window, const char* name)
    {
        CVoskMenuControlField* field = window->GetMenuWindow()->FindControlField(name);
        auto* label = field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
        // -2 stands for a missing label, apart from the ids of 0 and above that name a text.
        return label ? label->GetTextId().GetRequested() : -2;
    }
    CAppGameDataTrackHighscores& Track1Highscores()
    {
        return *data->GetGameData().GetHighscores().GetTrackHighscores(1);
    }

    // Not owned: it is taken from StartGameDataApp and never deleted here.
    CAppDataManager* data = nullptr;
    CVoskRCPtr<FakeMemoryCard> card;
    CVoskRCPtr<CAppStateMenuFinalize> menu;
};

} // namespace afterrace_test
