// The race's views over outside settings: the input is the director's
// settings file "CinematicDirector.ini" and the markers' "marker.ini" (see
// fuzzrace::SplitInput), written over the data set's. The demo race loads
// with the player's car under the test driver, the director is set up for
// it, and a hundred frames show and draw every camera mode in turn without
// fault (no division by zero, no read past a table).
#include "FuzzRace.h"

#include "CarMaker.h"
#include "engine/render/NiCamera.h"
#include "race/cameras/AppCameraPropertyMarkers.h"
#include "race/cameras/AppCinematicDirector.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kDirectorFile = "data/ini/CinematicDirector.ini";
constexpr const char* kMarkerFile = "data/ini/marker.ini";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzrace::SetUpDataSet("cameras");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[2];
    fuzzrace::SplitInput(data, size, parts);
    fuzzrace::WriteDataFile(kDirectorFile, parts[0]);
    fuzzrace::WriteDataFile(kMarkerFile, parts[1]);
    // The markers' settings are read once a run: again for every input here.
    CAppCameraPropertyMarkers::GetSettings() = SMarkerSettings();
    CAppCameraPropertyMarkers::SetSettingsRead(false);
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
    std::unique_ptr<HeadlessRace> race =
        fuzzrace::StartRace(content::kTrackSceneFile, content::kTrackIniFile, content::kCarModelFile);
    FUZZ_CHECK(race != nullptr);
    CGameControllerBase* controller = race->GetController();
    FUZZ_CHECK(controller->GetCinematicDirectorCount() == 1);
    auto* director = dynamic_cast<CAppCinematicDirector*>(controller->GetCinematicDirector(0));
    FUZZ_CHECK(director != nullptr && director->GetControllerCount() == 7);
    static const char* const kModes[] = {kCameraModeIntro,    kCameraModeLineUp, kCameraModeCountdown,
                                         kCameraModeRace,     kCameraModeBumper, kCameraModeFinish,
                                         kCameraModeTotalLoss};
    for (int frame = 0; frame < 100 && race->Frame(); ++frame) {
        if (frame % 14 == 0)
            director->SelectControllerByName(kModes[(frame / 14) % 7]);
        controller->UpdateRenderPass(0);
        controller->UpdateRenderPass(1);
        FUZZ_CHECK(director->GetEngineCamera() != nullptr);
    }
    race->Leave();
    return 0;
}
