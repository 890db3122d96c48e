// Shared set-up of the whole-track and whole-car fuzz targets: a folder with
// the demo track and cars as the content maker writes them, read as the game
// reads its data set, the game's own type registrars, one headless
// application for the whole run, and the race's run state behind one small
// function, so the targets follow it when it moves.
#pragma once

#include "FuzzCommon.h"
#include "app/scene/SceneClassRegistration.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskLevelLog.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "race/control/RaceTrackController.h"
#include "support/HeadlessRace.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include "ContentWriters.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace fuzzrace {

inline std::string& Folder()
{
    static std::string s_folder;
    return s_folder;
}

inline void Quiet(const char*, void*) {}

inline HeadlessRaceApp*& App()
{
    static HeadlessRaceApp* s_app = nullptr;
    return s_app;
}

inline void RemoveFolder()
{
    delete App();
    App() = nullptr;
    std::error_code ec;
    if (!Folder().empty())
        std::filesystem::remove_all(Folder(), ec);
}

// Makes the demo track and cars in a folder of the process's own and reads
// the data set there, as the game reads the one in its folder. Every class a scene may
// name is registered, and the track objects' types are offered to race
// loads, as the game's entry and services do. whileMounted may write more
// files through the content maker's mounted output.
inline void SetUpDataSet(const char* name, void (*whileMounted)() = nullptr)
{
    RegisterPhysicsSceneClasses();
    RegisterLevelSceneClasses();
    RegisterSceneFileClasses();
    NiRegisterEngineClasses();
    VoskSetLevelLogSink(&Quiet, nullptr);
    VoskPushFileProvider(new CVoskNiFileCreator);
    Folder() = (std::filesystem::temp_directory_path() /
                (std::string("korvu-fuzz-") + name + "-" + std::to_string(::getpid())))
                   .string();
    for (const char* sub : {"data/nif", "data/ini", "data/bitmaps", "data/sound", "data/vehicle"})
        std::filesystem::create_directories(Folder() + "/" + sub);
    std::string failed;
    FUZZ_CHECK(content::MountOutput(Folder()));
    const bool made = content::MakeTrackAndCar(Folder(), failed);
    if (made && whileMounted)
        whileMounted();
    content::UnmountOutput();
    if (!made)
        std::fprintf(stderr, "the demo track cannot be made: %s\n", failed.c_str());
    FUZZ_CHECK(made);
    std::atexit(&RemoveFolder);
    VfsShutdown();
    FUZZ_CHECK(VfsAddPrefixDirectory("file:", (Folder() + "/").c_str()) == 0);
    CRaceTrackController::AddTypeRegistrar(
        static_cast<CRaceTrackController::ContextTypeRegistrar>(&RegisterTracksideTypes));
    EditGlobalVehicleOptions() = GlobalVehicleOptions();
    // The races run under one application, made once the data set is there.
    App() = new HeadlessRaceApp;
}

// Writes a file of the data set (relative to its folder) and forgets any
// settings file of that name still open, so the next read sees the bytes.
inline void WriteDataFile(const char* path, const std::string& bytes)
{
    std::FILE* file = std::fopen((Folder() + "/" + path).c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    CVoskIniFileSystem::CloseFile(path);
}

// The race's loading path: the track scene and its settings file to a race
// level with physics on, the race's car types offered, and the player's car
// (when a scene file is named) on the first waypoint under the test driver,
// whose race steps a fixed time per frame, through the game's run state up
// to the race on screen. Null when the race cannot be loaded (the
// controller's error says why). Race->Frame() plays one frame.
inline std::unique_ptr<HeadlessRace> StartRace(const char* scene, const char* ini, const char* carModel)
{
    CRaceTrackController::SSettings settings;
    settings.m_kSceneFile = VoskString(scene);
    settings.m_kTrackIniFile = VoskString(ini);
    settings.m_pfnPlayerTypes = &RegisterVehicleTypes;
    settings.m_kCarModelFile = VoskString(carModel ? carModel : "");
    settings.m_bTestDriver = true;
    CVoskRCPtr<CRaceTrackController> controller = new CRaceTrackController(settings, nullptr);
    auto runner = std::make_unique<HeadlessRace>(controller.Get());
    if (!runner->RunLoading()) {
        FUZZ_CHECK(runner->HasFailed() || runner->HasEnded());
        return nullptr;
    }
    FUZZ_CHECK(runner->GetRaceLevel() != nullptr);
    return runner;
}

// Splits the input into parts, each led by a 4-byte little-endian length
// (cut to what is left); the last part takes the rest. A part the input does
// not reach keeps its fallback.
template <std::size_t N>
void SplitInput(const std::uint8_t* data, std::size_t size, std::string (&parts)[N])
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < N && at < size; ++i) {
        std::size_t length = size - at;
        if (i + 1 < N) {
            if (size - at < 4) {
                at = size;
                break;
            }
            const std::size_t given = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 |
                                      std::size_t(data[at + 2]) << 16 | std::size_t(data[at + 3]) << 24;
            at += 4;
            length = std::min(given, size - at);
        }
        parts[i].assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
}

} // namespace fuzzrace
