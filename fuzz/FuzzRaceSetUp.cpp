// The race set-up over a mutated track settings file and mutated game-run
// settings on the demo track: the input is the track's settings file and a
// record of the run (see SetUpRun); the race loads with its players or is
// refused with a reason, and a loaded one plays a few frames and ends.
#include "FuzzRace.h"

#include "gamedata/GameRunSettings.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "tools/AIRaceFixture.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kIniFile = "data/ini/fuzzsetup.ini";

void WriteSetUpAIFiles() { ai_test::WriteDemoAIFiles(fuzzrace::Folder()); }

// The run's record: play mode, time of day, laps, switches (traffic, police,
// value A, B, C, player mode, mute), then up to 8 players of 5 bytes each
// (kind, start index, role, paint, difficulty).
CVoskRCPtr<CGameRunSettings> SetUpRun(const std::string& record)
{
    auto byte = [&](std::size_t i) { return i < record.size() ? static_cast<std::uint8_t>(record[i]) : 0u; };
    CVoskRCPtr<CGameRunSettings> run = new CGameRunSettings;
    run->SetPlayMode(static_cast<std::int8_t>(byte(0)));
    run->m_uiTimeOfDay = byte(1);
    run->m_uiLapCount = byte(2) % 4;
    const std::uint32_t switches = byte(3);
    run->m_ucTraffic = switches & 1;
    run->m_ucPolice = (switches >> 1) & 1;
    run->m_uiValueA = (switches >> 2) & 1;
    run->m_uiValueB = (switches >> 3) & 1;
    run->m_uiValueC = (switches >> 4) & 1;
    run->m_uiPlayerMode = (switches >> 5) & 1;
    run->m_ucMuteEffects = (switches >> 6) & 1;
    for (std::size_t at = 4; at + 5 <= record.size() && run->GetPlayerInfos().GetSize() < 8; at += 5) {
        auto* info = new CPlayerInfo;
        info->m_uiKind = byte(at);
        info->m_uiStartPosition = byte(at + 1);
        info->m_uiRole = byte(at + 2);
        info->m_uiPaint = byte(at + 3);
        info->m_uiDifficulty = byte(at + 4);
        run->AddPlayerInfo(info);
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzrace::SetUpDataSet("setup", &WriteSetUpAIFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[2];
    fuzzrace::SplitInput(data, size, parts);
    fuzzrace::WriteDataFile(kIniFile, parts[0]);
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
    VoskRandomGlobal().Seed(1);
    CVoskRCPtr<CGameRunSettings> run = SetUpRun(parts[1]);
    CRaceTrackController::SSettings track;
    track.m_kSceneFile = VoskString(content::kTrackSceneFile);
    track.m_kTrackIniFile = VoskString(kIniFile);
    CVoskRCPtr<CAppGameCtrl1PlayerRace> controller = new CAppGameCtrl1PlayerRace(run.Get(), track, nullptr);
    {
        CRaceRunner runner(controller.Get());
        if (runner.RunLoading()) {
            for (int frame = 0; frame < 10 && runner.Frame(); ++frame) {
            }
            runner.RequestLeave();
            runner.Frame();
            FUZZ_CHECK(runner.HasEnded());
        } else {
            // Refused with a reason.
            FUZZ_CHECK(!controller->GetLoadError().IsEmpty() || !runner.GetError().IsEmpty());
        }
    }
    DestroyPhysicsDataLibrary();
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
