// Shared pieces of the race-loading benchmarks: the demo data in a fresh
// folder for the run, the types every race level gets, and a race controller
// whose loading is nothing but the track's types, scene and objects.
#pragma once

#include "BenchDemoRace.h"

#include "app/scene/VoskNiScene.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "race/control/AppLevel.h"
#include "race/control/GameControllerBase.h"
#include "race/control/RaceTrackController.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

// A data set installed a while before the game starts: its folders' times
// set an hour back. The folder layer reads a folder's listing again on a
// missing name while the folder changed within the last seconds, so a data
// set made just now would make every name the loads look for in vain read
// its folder again, which a player's load never does.
inline void AgeDataFolders(const std::filesystem::path& dir)
{
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code error;
    std::filesystem::last_write_time(dir, past, error);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
        if (entry.is_directory(error))
            std::filesystem::last_write_time(entry.path(), past, error);
}

// The demo data in a fresh folder for the run, one per process so that two
// runs at once do not delete each other's.
struct SLoadBenchData {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    explicit SLoadBenchData(const char* folder = "korvu-bench-race-load")
        : dir(std::filesystem::temp_directory_path() /
              (std::string(folder) + "-" + std::to_string(::getpid())))
    {
        MakeDemoTrackFolder(dir);
        AgeDataFolders(dir);
        VfsShutdown();
        VfsAddPrefixDirectory("file:", "./");
    }
    ~SLoadBenchData()
    {
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// The types every race level gets, as the game's services add them.
inline void RegisterLoadBenchTypes(CVoskGameLevel* level, CVoskIniFile* trackIni,
                                   const CVoskGameFrameContext& context)
{
    CRaceTrackController::RegisterTrackTypes(level, trackIni);
    RegisterVehicleTypes(level);
    RegisterTracksideTypes(level, context);
}

// The race's loading with nothing but the scene and its objects.
class CLoadBenchController : public CGameControllerBase {
public:
    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override { level = new CAppLevel(nullptr, 0); }
    void RegisterObjectTypes() override
    {
        CVoskIniFileSystem::OpenRef(m_spTrackIni, content::kTrackIniFile);
        RegisterLoadBenchTypes(GetLevel(), m_spTrackIni.Get(), MakeTimerFrame());
    }
    void LoadEnvironment() override
    {
        VoskString error;
        if (!GetLevel()->GetScene()->Load(content::kTrackSceneFile, error, false))
            FailLoad(error);
    }
    CVoskRCPtr<CVoskIniFile> m_spTrackIni;
};
