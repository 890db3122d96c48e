// The game flow's phase states: the factories by start-up mode (with and
// without the menus installed, and under the race switches), the initialise
// and finalise rules, and the whole game run from start-up to Escape in the
// race the switches start.
#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/AppState.h"
#include "app/frame/Game.h"
#include "app/frame/NiApplication.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/flow/AppGamePhases.h"
#include "menu/flow/AppStateGameFlow.h"
#include "menu/flow/AppStateGameRun.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "race/GameServices.h"
#include "race/RaceSwitches.h"
#include "support/EngineFileFixture.h"
#include "support/GameStartUpHooks.h"
#include "support/StubRenderer.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string StateName(std::uint32_t phase, std::uint32_t menuMode, std::uint32_t gameMode)
{
    CVoskRCPtr<CAppState> state;
    AppCreateGamePhaseState(state, phase, menuMode, gameMode);
    if (state.IsNull())
        return "none";
    EXPECT_EQ(state->GetId(), phase);
    std::string name = state->GetName().GetChars();
    if (name == "NULL State")
        name += " result " + std::to_string(state->GetResult());
    return name;
}

// A menu that finishes with the result it is given.
class CEndingMenu : public CAppState {
public:
    CEndingMenu(std::uint32_t id, std::uint32_t result)
        : CAppState(VoskString("EndingMenu"), id), m_uiEnd(result)
    {
    }
    void DoUpdate() override
    {
        SetResult(m_uiEnd);
        SetFinished(true);
    }

private:
    std::uint32_t m_uiEnd;
};

class GameFlowTest : public testing::Test {
protected:
    // The menus, the run state and the switches a case installs.
    void TearDown() override { hooks.HandBack(); }
    void InstallMenus(std::uint32_t result)
    {
        auto maker = [result](std::uint32_t id) -> CAppState* { return new CEndingMenu(id, result); };
        CAppGameFlowMenus::SetFrontEndMaker(maker);
        CAppGameFlowMenus::SetQuickStartMaker(maker);
    }
    GameStartUpHooks hooks;
};

TEST_F(GameFlowTest, PhaseStatesFollowTheStartUpModes)
{
    RegisterGameRunState();
    const struct {
        std::uint32_t phase, menuMode, gameMode;
        const char* name;
    } cases[] = {
        {0, 0, 0, "AppStateGameBoot"},
        {0, 9, 9, "AppStateGameBoot"},
        // Before the boot phase stored its modes the manager holds 2: the
        // initialise phase is a marker that goes straight to the run.
        {1, 2, 2, "NULL State result 1"},
        {1, 3, 0, "none"},
        {2, 0, 0, "AppStateGameRun"},
        {2, 1, 3, "AppStateGameRun"},
        {2, 0, 1, "AppStateFakeGameRun"},
        {2, 0, 2, "NULL State result 0"},
        {2, 0, 4, "none"},
        {3, 0, 0, "AppStateGameFinalize"},
        {3, 1, 0, "AppStateFakeGameFinalize"},
        {3, 2, 0, "NULL State result 0"},
        {3, 5, 0, "none"},
        {4, 0, 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "phase " << c.phase << " menu " << c.menuMode << " game " << c.gameMode);
        EXPECT_EQ(StateName(c.phase, c.menuMode, c.gameMode), c.name);
    }
}

TEST_F(GameFlowTest, InitialiseRunsTheMenusUnlessTheSwitchesGoStraightToTheRace)
{
    RegisterGameRunState();
    const auto IsMenuState = [](std::uint32_t menuMode) {
        CVoskRCPtr<CAppState> state;
        AppCreateGamePhaseState(state, 1, menuMode, 0);
        return dynamic_cast<CAppStateGameInitialize*>(state.Get()) != nullptr;
    };
    EXPECT_TRUE(IsMenuState(0));
    EXPECT_TRUE(IsMenuState(1));
    // The race switches go straight into the race, whatever the modes, and
    // end the game after it unless it is raced again.
    SRaceSwitches switches;
    switches.m_bStraightToRace = true;
    SetRaceSwitches(switches);
    EXPECT_FALSE(IsMenuState(0));
    EXPECT_FALSE(IsMenuState(1));
    EXPECT_EQ(StateName(1, 1, 1), "NULL State result 1");
    EXPECT_EQ(StateName(2, 1, 1), "AppStateGameRun");
    EXPECT_EQ(StateName(3, 1, 1), "AppStateGameFinalize");
    // Without menus to go back to, only a race again runs on.
    const std::uint32_t results[] = {0, 1, 0, 1, 0, 0, 0, 0};
    for (std::uint32_t choice = 0; choice < 8; ++choice)
        EXPECT_EQ(CAppStateGameFinalize::ResultOfChoice(choice, false), results[choice]) << choice;
}

TEST_F(GameFlowTest, InitialiseFinishesByTheMenusResult)
{
    const struct {
        bool menus;
        std::uint32_t menuResult, result;
    } cases[] = {{true, 1, 1}, {true, 2, 0}, {true, 7, 0}, {false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.menus << " " << c.menuResult);
        if (c.menus)
            InstallMenus(c.menuResult);
        else
            TearDown();
        for (std::uint32_t menuMode : {0u, 1u}) {
            CVoskRCPtr<CAppState> state = new CAppStateGameInitialize(1, menuMode);
            state->Start();
            // The menus start on the second update.
            state->Update();
            EXPECT_EQ(state->IsFinished(), !c.menus);
            if (c.menus) {
                EXPECT_EQ(state->GetSubState()->GetName(), "EndingMenu");
                state->Update();
            }
            EXPECT_TRUE(state->IsFinished());
            EXPECT_EQ(state->GetResult(), c.result);
            state->Stop();
        }
    }
}

TEST_F(GameFlowTest, FinaliseResultFollowsTheAfterRaceChoice)
{
    const std::uint32_t results[] = {0, 1, 2, 1, 2, 2, 2, 0, 0};
    for (std::uint32_t choice = 0; choice < 9; ++choice)
        EXPECT_EQ(CAppStateGameFinalize::ResultOfChoice(choice), results[choice]) << choice;

    // Finished from its start and result 0 without a data manager: the
    // fake states report finished whatever the start does.
    CVoskRCPtr<CAppState> finalize = new CAppStateGameFinalize(3);
    finalize->Start();
    EXPECT_FALSE(finalize->IsFinished()); // the start clears the flag again
    EXPECT_EQ(finalize->GetResult(), 0u);
    CVoskRCPtr<CAppState> run = new CAppStateFakeGameRun(2);
    run->Start();
    EXPECT_TRUE(run->IsFinished());
}

NiPointer<NiRenderer> CreateStub(unsigned int, unsigned int, unsigned int, std::uint32_t, gfx::Window window,
                                 gfx::Window, const NiDX7DeviceDesc*)
{
    return window ? NiPointer<NiRenderer>(new StubRenderer) : NiPointer<NiRenderer>();
}

class GameRunTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        UseEngineFileCreator();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
        InputLayerUseScript(&script);
        NiApplication::ResetFrameState();
        NiSetApplicationFactory([]() -> NiApplication* { return CGame::Create(); });
        VoskNiSetRendererCreator(&CreateStub);
        RegisterGameServices();
        AppRegisterGameFlow();
        RegisterGameRunState();
    }
    void TearDown() override
    {
        hooks.HandBack();
        NiSetApplicationFactory(nullptr);
        VoskNiSetRendererCreator(nullptr);
        InputLayerUseScript(nullptr);
        unsetenv("XDG_RUNTIME_DIR");
        TempDirTest::TearDown();
    }
    GameStartUpHooks hooks;
    CInputScript script;
};

TEST_F(GameRunTest, EscapeInARaceOfTheSwitchesThatCannotStartEndsTheGameInFailure)
{
    const std::string dataSet = "[General]\r\nDisableSound=1\r\n";
    WriteFile("Korvu04.ini", dataSet);
    AppSetSettingsFolder(VoskString((Dir() / "config" / "korvu04").string().append("/").c_str()));
    CInputScript::Device& keyboard = script.AddKeyboard();
    keyboard.SetKey(0x01, true); // Escape held from the start
    // A race switch of the command line: of the start-up show only the saved
    // game, no menus, the race at once. The data set has no track: the race
    // cannot start, and Escape ends the game in failure.
    SRaceSwitches switches;
    switches.m_bStraightToRace = true;
    SetRaceSwitches(switches);
    EXPECT_EQ(RunApplication(nullptr, "", 1), 1);
    SetRaceSwitches(SRaceSwitches());
    EXPECT_EQ(GetApplication(), nullptr);
    AppSetSettingsFolder(VoskString());

    // The boot phase added its modes, the physics options theirs, in the
    // player's settings; the data set's copy is as it was.
    EXPECT_EQ(ReadFile("Korvu04.ini"), dataSet);
    const std::string ini = ReadFile("config/korvu04/korvu04.ini");
    EXPECT_NE(ini.find("Menu Mode=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Game Mode=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[GlobalPhysicsOptionsPC]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Gravity=0,0,-9.81"), std::string::npos) << ini;
}

} // namespace
