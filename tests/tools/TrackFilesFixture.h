// A folder holding the demo track and car as the content maker writes them,
// with the track objects' types offered to race loads as the game's services
// offer them. Fixtures keep their sessions and release them before TearDown.
#pragma once

#include "DataSet.h"
#include "TrackMaker.h"

#include "app/frame/VoskGameClock.h"
#include "engine/NiEngineRegistration.h"
#include "foundation/VoskIniFileSystem.h"
#include "race/control/RaceTrackController.h"
#include "support/EngineFileFixture.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A race clock of frames of a fixed step (1/60 s unless given), as a race
// runner steps it whatever the machine's speed.
class TrackFrameClock : public CVoskGameClock {
public:
    explicit TrackFrameClock(double step = 1.0 / 60.0)
        : CVoskGameClock(CGameControllerBase::kMaxClockStep), m_dStep(step)
    {
    }
    double GetSystemTime() override { return m_dNow += m_dStep; }

private:
    double m_dStep;
    double m_dNow = 0.0;
};

// The demo track's scene and settings files for a race controller.
inline CRaceTrackController::SSettings DemoTrackSettings()
{
    CRaceTrackController::SSettings settings;
    settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
    settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
    return settings;
}

class TrackFilesTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        NiRegisterEngineClasses();
        std::string failed;
        for (const char* folder : {"data/nif", "data/ini", "data/bitmaps", "data/sound"})
            std::filesystem::create_directories(Dir() / folder);
        ASSERT_TRUE(content::MountOutput(Dir().string()));
        ASSERT_TRUE(content::MakeTrackAndCar(Dir().string(), failed)) << failed;
        content::UnmountOutput();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        CRaceTrackController::AddTypeRegistrar(kTracksideTypes);
    }
    void TearDown() override
    {
        CRaceTrackController::RemoveTypeRegistrar(kTracksideTypes);
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        EngineFileTest::TearDown();
    }

    // A session over the demo track scene with the given track ini and time of
    // day, loaded; a failed load is a test failure.
    static CVoskRCPtr<CRaceTrackController> NewLoadedSession(const char* ini, std::int32_t timeOfDay)
    {
        CRaceTrackController::SSettings settings;
        settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
        settings.m_kTrackIniFile = VoskString(ini);
        settings.m_iTimeOfDay = timeOfDay;
        CVoskRCPtr<CRaceTrackController> session = new CRaceTrackController(settings, nullptr);
        EXPECT_TRUE(session->LoadNow()) << session->GetLoadError().GetChars();
        return session;
    }

    static constexpr CRaceTrackController::ContextTypeRegistrar kTracksideTypes = &RegisterTracksideTypes;
};
