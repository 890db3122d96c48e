// The race set-up over a mutated track settings file and mutated game-run
// settings on the demo track, as the game sets up and starts its race: the
// input is the track's settings file and a record of the run (see SetUpRun)
// put into the game's data manager; the game's run state makes the race of
// the run settings, which loads with its players or is refused with a
// reason, and a loaded one plays a few frames and ends.
#include "FuzzRace.h"

#include "GameTables.h"
#include "MenuMaker.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "race/GameServices.h"
#include "tools/AIRaceFixture.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdint>
#include <string>

namespace {

// The demo track's settings file, which the game's race reads.
constexpr const char* kIniFile = "data/ini/track.ini";

CAppDataManager* s_pkData = nullptr;

// The AI's files, the game's tables and texts and the menu scenes (the
// loading screen's among them).
void WriteGameFiles()
{
    ai_test::WriteDemoAIFiles(fuzzrace::Folder());
    std::string error;
    FUZZ_CHECK(content::WriteMenuFixtures(fuzzrace::Folder(), error));
    for (const auto& [name, ini] : content::GameDataFiles())
        FUZZ_CHECK(content::WriteIni(name, ini));
}

// The run's record: play mode, time of day, laps, switches (traffic, police,
// value A, B, C, player mode, mute), then up to 8 players of 5 bytes each
// (kind, start index, role, paint, difficulty).
void SetUpRun(const std::string& record, CGameRunSettings* run)
{
    auto byte = [&](std::size_t i) { return i < record.size() ? static_cast<std::uint8_t>(record[i]) : 0u; };
    run->Reset();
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
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The game's services: its data manager among them.
    RegisterGameServices();
    fuzzrace::SetUpDataSet("setup", &WriteGameFiles);
    s_pkData = dynamic_cast<CAppDataManager*>(fuzzrace::App()->GetDataManager());
    FUZZ_CHECK(s_pkData != nullptr);
    s_pkData->Init();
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
    SetUpRun(parts[1], s_pkData->GetGameRunSettings());
    {
        HeadlessRace race;
        race.Start(nullptr);
        if (race.RunLoading()) {
            for (int frame = 0; frame < 10 && race.Frame(); ++frame) {
            }
            race.Leave();
            FUZZ_CHECK(race.HasEnded());
        } else {
            // Refused with a reason.
            FUZZ_CHECK(race.HasFailed() && !race.GetError().IsEmpty());
        }
    }
    DestroyPhysicsDataLibrary();
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
