// The demo race through the run state on the whole demo data set, as the
// flow and camera runs drive it: the quick-start path's menus (menu mode 1),
// player 1 on the keyboard preset under the autopilot and one rival, one
// lap, on a fixed clock and seed. With DrawOffscreen the frames are drawn by
// the OpenGL renderer into a small offscreen window, for golden pictures.
#pragma once

#include "DataSetFixture.h"
#include "TrackFilesFixture.h"

#include "app/input/VoskInputNames.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskRandom.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "menu/game/AppStateMenuPause.h"
#include "menu/hud/AppOverlayLevel.h"
#include "platform/gfx/gl/GfxGL.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "race/GameServices.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/CameraFramework.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "support/GameStartUpHooks.h"
#include "support/HeadlessRace.h"
#include "support/PngImage.h"
#include "support/RendererPixels.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace demo_race {

// The offscreen frame: small, as only whole-picture changes are compared.
constexpr std::uint32_t kFrameWidth = 320, kFrameHeight = 240;
// Colour channels may differ this much (drivers round blends differently).
constexpr int kFrameTolerance = 8;

// The game's race on the demo track, player 1 under the autopilot. It is
// given the application as the game gives it: its views' cameras draw
// through the application's renderer (without one they draw nothing but the
// sky and the HUD, which have cameras of their own).
class FlowRace : public CAppGameCtrl1PlayerRace {
public:
    FlowRace(CGameRunSettings* run, CApplication* app)
        : CAppGameCtrl1PlayerRace(run, DemoTrackSettings(), app)
    {
        UseClock(std::make_unique<TrackFrameClock>());
        SetPlayerDriver(PLAYER_AUTOPILOT);
    }
};

inline CPlayerInfo* NewPlayer(std::uint32_t kind, std::uint32_t start, std::uint32_t preset)
{
    auto* info = new CPlayerInfo;
    info->m_uiKind = kind;
    info->m_uiStartPosition = start;
    info->m_uiPreset = preset;
    return info;
}

class DemoRaceFixture : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        NiRegisterEngineClasses();
        CRaceTrackController::AddTypeRegistrar(&RegisterTracksideTypes);
        ResetGlobalVehicleOptions();
        RegisterGameServices();
        AppRegisterOverlayLevel();
        AppRegisterPauseMenu();
        InputLayerUseScript(&script);
        keys = &script.AddKeyboard();
    }
    void TearDown() override
    {
        InputLayerUseScript(nullptr);
        // The game's services, types, HUD and menus go with the race: a later
        // race in this process is made as its own fixture sets it up.
        hooks.HandBack();
        DestroyPhysicsDataLibrary();
        CVoskLanguage::GetInstance().Clear();
        CVoskIniFileSystem::PurgeUnused();
        if (renderer) {
            NiDX7Renderer::SetFrameRateCap(25.0f);
            renderer = nullptr;
            gfx::DestroyGLWindow(window);
            NiDX7Devices::Shutdown();
            NiImageConverter::SetConverter(m_spOldConverter);
            m_spOldConverter = nullptr;
        }
        DemoDataSetTest::TearDown();
    }

    // Frames from here on are drawn offscreen (before LoadRace).
    void DrawOffscreen()
    {
        m_spOldConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        window = gfx::CreateGLWindow("race", kFrameWidth, kFrameHeight, false);
        ASSERT_NE(window, nullptr) << "no offscreen GL window";
        renderer = NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_16, window, nullptr, nullptr);
        ASSERT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        NiDX7Renderer::SetFrameRateCap(0.0f);
    }

    // Player 1 on the keyboard preset and one rival, one lap, seeded; the
    // league holds the race and both racers' records.
    void StartRace(HeadlessRace& runner, std::uint32_t gameMode)
    {
        VoskRandomGlobal().Seed(7);
        ResetCollisionFlagAllocators(true);
        CApplication* app = runner.GetApp();
        app->InitializeGameData();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        ASSERT_NE(data, nullptr);
        // The tables and texts, as the game's start-up reads them.
        data->Init();
        ASSERT_TRUE(data->GetDatabase().IsLoaded());
        // The plain application finds no language folder: the race's texts
        // (the HUD's labels among them) are the English ones.
        CVoskRCPtr<CVoskIniFile> texts;
        CVoskIniFileSystem::GetFile(texts, "data/text/english/Langstrings.INI");
        ASSERT_TRUE(texts.IsValid());
        CVoskLanguage::GetInstance().Load(*texts);
        data->SetMenuMode(1);
        data->SetGameMode(gameMode);
        CAppLeagueData& league = data->GetLeagueData();
        league.Reset();
        CAppLeagueTrackData* race = league.AddRace();
        race->m_uiTrackId = 1;
        race->m_uiLapCount = 1;
        league.m_uiCurrentRace = 0;
        // Racer ids are the players' kinds.
        league.AddRacer(1);
        league.AddRacer(3);
        run = new CGameRunSettings;
        run->m_uiLapCount = 1;
        run->m_uiTimeOfDay = 0;
        run->AddPlayerInfo(NewPlayer(1, 0, 1));
        run->AddPlayerInfo(NewPlayer(3, 1, 0));
        controller = new FlowRace(run.Get(), app);
        runner.Start(controller.Get());
    }

    // A runner over the race of StartRace, not yet loaded.
    std::unique_ptr<HeadlessRace> NewRace(int levelIntroduction, std::uint32_t gameMode)
    {
        HeadlessRace::SOptions options;
        options.m_iLevelIntroduction = levelIntroduction;
        options.m_bInput = true;
        options.m_pkRenderer = renderer;
        auto runner = std::make_unique<HeadlessRace>(options);
        StartRace(*runner, gameMode);
        if (!data)
            return nullptr;
        return runner;
    }

    // Frames until the condition holds or the race ends.
    template <class Condition>
    static bool RunUntil(HeadlessRace& runner, Condition condition, int maxFrames)
    {
        for (int frame = 0; frame < maxFrames && !condition(); ++frame)
            if (!runner.Frame())
                break;
        return condition();
    }
    void Tap(HeadlessRace& runner, std::int32_t key)
    {
        keys->SetKey(VoskKeyScanCode(key), true);
        runner.Frame();
        keys->SetKey(VoskKeyScanCode(key), false);
        runner.Frame();
    }

    // The first view's director and its current camera mode.
    CVoskGameObjectCinematicDirector* Director() const
    {
        return controller.IsValid() && controller->GetCinematicDirectorCount() > 0
                   ? controller->GetCinematicDirector(0)
                   : nullptr;
    }
    VoskString CameraMode() const
    {
        CVoskGameObjectCinematicDirector* director = Director();
        CVoskCameraController* current = director ? director->GetCurrentController() : nullptr;
        return current ? current->GetName() : VoskString();
    }
    // The HUD of the first view; null without one.
    CAppCameraPropertyOverlay* Hud() const
    {
        CVoskGameObjectCinematicDirector* director = Director();
        CVoskCameraController* current = director ? director->GetCurrentController() : nullptr;
        return current ? dynamic_cast<CAppCameraPropertyOverlay*>(current->FindPropertyByName("Overlay"))
                       : nullptr;
    }

    // The race's views alone drawn once more, without the menus the run
    // state draws over them.
    void DrawRaceViews()
    {
        ASSERT_TRUE(renderer && controller.IsValid());
        renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        controller->UpdateRenderPass(0);
        controller->UpdateRenderPass(1);
    }

    // The last drawn frame against tests/tools/golden/<name>.png; kept as
    // <name>.png in the folder KORVU_KEEP_FRAMES names, when it names one.
    void ExpectGoldenFrame(const char* name)
    {
        ASSERT_TRUE(renderer);
        const TestImage image = CaptureScreenImage(*renderer);
        ASSERT_EQ(image.width, kFrameWidth);
        if (const char* folder = std::getenv("KORVU_KEEP_FRAMES"))
            WritePng(std::string(folder) + "/" + name + ".png", image);
        std::string why;
        EXPECT_TRUE(MatchesGolden("tools", name, image, kFrameTolerance, why)) << why;
    }

    GameStartUpHooks hooks;
    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CGameRunSettings> run;
    CVoskRCPtr<FlowRace> controller;
    NiPointer<NiImageConverter> m_spOldConverter;
    gfx::Window window = nullptr;
    NiPointer<NiDX7Renderer> renderer;
};

} // namespace demo_race
