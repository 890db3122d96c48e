// The finish view's replay cameras over outside settings: the input is the
// track ini text with "ReplayCam<n>" sections (types, ranges, angles,
// vectors, factors, waypoint numbers past the list), read over a ring of
// forty waypoints (two of them on one spot), then five hundred frames of a
// car driving round it past the cameras. Nothing may index past the cameras
// or the type table, and every camera stands at a finite point.
#include "FuzzCommon.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskWaypointSystem.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/AppReplayCameraController.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVoskRCPtr<CVoskIniFile> track = new CVoskIniFakeFile(VoskString("track.ini"), VoskString(text.c_str()));
    CVoskRCPtr<CVoskWaypointSystem> waypoints = new CVoskWaypointSystem;
    CVoskArray<CVoskGameObjectWaypoint*> ring;
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        auto* w = new CVoskGameObjectWaypoint;
        w->m_sNumber = static_cast<std::int16_t>(i);
        const float a = 6.2831853f * float(i == 7 ? 6 : i) / kCount;
        w->m_kPosition = NiPoint3(500.0f * std::cos(a), 500.0f * std::sin(a), 2.0f);
        ring.Add(w);
    }
    waypoints->AdoptWaypoints(ring);

    CVoskRCPtr<CAppReplayCameraController> replay =
        new CAppReplayCameraController(VoskString("Finish"), nullptr);
    replay->AddProperty(new CAppCameraPropertyFollowVehicle(nullptr), 1, 0);
    replay->FinishSetup();
    replay->ReadReplayCameras(track.Get(), waypoints.Get(), nullptr);
    FUZZ_CHECK(replay->GetCameraCount() <= std::uint32_t(kCount));
    for (std::uint32_t i = 0; i < replay->GetCameraCount(); ++i) {
        const CAppReplayCameraController::SReplayCamera& camera = replay->GetCamera(i);
        FUZZ_CHECK(camera.m_iType >= 0 && camera.m_iType < CAppReplayCameraController::TYPE_COUNT);
        FUZZ_CHECK(camera.m_iWaypoint >= 0 && camera.m_iWaypoint < kCount);
        FUZZ_CHECK(camera.m_iRange >= 0);
        FUZZ_CHECK(std::isfinite(camera.m_kPosition.x) && std::isfinite(camera.m_kPosition.y) &&
                   std::isfinite(camera.m_kPosition.z));
        FUZZ_CHECK(std::isfinite(camera.m_fFactor));
    }

    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    CVoskGameFrameContext frame;
    replay->Activate(frame, view.Get());
    for (int step = 0; step < 500; ++step) {
        // Round the ring twice, a stretch without waypoint and numbers past it.
        const std::int32_t at =
            step % 50 == 49 ? CAppReplayCameraController::kNoWaypoint : (step * 3) % 90 - 5;
        replay->ShowCameraAt(at);
        const std::int32_t current = replay->GetCurrentCamera();
        FUZZ_CHECK(current >= -1 && current < std::int32_t(replay->GetCameraCount()));
        FUZZ_CHECK(replay->FindPropertyByKind("Follow") != nullptr);
        frame.m_fTime += 0.02f;
        frame.m_fDelta = 0.02f;
        replay->UpdateProperties(frame, view.Get());
        replay->PostRenderProperties(frame, 0, view.Get());
    }
    replay->Deactivate(frame, view.Get());
    return 0;
}
