// Race stand-in state (see AppStateRaceStandIn.h).
#include "race/AppStateRaceStandIn.h"

#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "race/RaceLoader.h"
#include "race/RaceStandInCar.h"
#include "race/RaceTestDriver.h"
#include "race/RaceTrackSession.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "vehicle/physics/VehicleCarSystem.h"

#include <cmath>
#include <cstdio>

namespace {

// The test driver's race time: a fixed step per frame, the present's pace.
class CFrameStepClock : public CVoskGameClock {
public:
    // 26 frames make one second of race time, however long they took to draw.
    static constexpr double kStep = 1.0 / 26.0;
    CFrameStepClock() : CVoskGameClock(0.1f) {}
    // Reading the clock is what advances it: an extra read within a frame adds another 1/26 s to
    // the race.
    double GetSystemTime() override { return m_dNow += kStep; }

private:
    double m_dNow = 0.0;
};

void RequestCapture(const VoskString& file, float seconds)
{
    // Does nothing when the running application is not a CVoskNiApplication.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->RequestScreenCapture(file, seconds);
}

} // namespace

CAppStateRaceStandIn::CAppStateRaceStandIn(const VoskString& name, std::uint32_t id, bool testDriver)
    : CAppState(name, id), m_bTestDriver(testDriver)
{
}

CAppStateRaceStandIn::~CAppStateRaceStandIn() = default;

// Null before a car is built and after OnStop, so callers have to test it.
CVehicle* CAppStateRaceStandIn::GetVehicle() const { return dynamic_cast<CVehicle*>(m_kVehicle.Get()); }

// Builds the session, the car's node, the vehicle, its driver and the camera, in that order, as
// each needs the one before. A failure records and reports its reason and returns false; what was
// built by then stays until OnStop, so a level can go on running without a car.
bool CAppStateRaceStandIn::LoadTrack()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto path = [app](const char* name, const char* kind) {
        VoskString out;
        if (app)
            app->GetDataPath(out, VoskString(name), kind);
        else
            out = VoskString("data/") + kind + "/" + name;
        return out;
    };
    CRaceTrackSession::SSettings settings;
    settings.m_kSceneFile = path(kTrackScene, "nif");
    settings.m_kTrackIniFile = path(kTrackSettings, "ini");
    settings.m_pfnPlayerTypes = &RegisterVehicleTypes;
    m_spSession = new CRaceTrackSession(settings);
    // A clock that is already there is kept. Otherwise the test driver gets fixed steps, so its
    // race time does not depend on the drawing speed, and a human driver gets the ordinary clock.
    if (!m_pkClock && m_bTestDriver)
        m_pkClock = std::make_unique<CFrameStepClock>();
    else if (!m_pkClock)
        m_pkClock = std::make_unique<CVoskGameClock>(0.1f);
    if (!m_spSession->Load(*m_pkClock, app)) {
        m_kLoadError = m_spSession->GetError();
        VoskReportLoadFailure("track", settings.m_kSceneFile.GetChars(), m_kLoadError.GetChars());
        return false;
    }
    CRaceGameLevel* level = m_spSession->GetLevel();
    NiNode* root = level->GetSceneRoot();

    // The player's car on the start waypoint.
    const VoskString modelPath = path(kCarModel, "nif");
    CVoskRCPtr<CVoskNiScene> model = new CVoskNiScene;
    VoskString error;
    // The types are looked up in the level, so this can only follow a successful session load.
    auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
    auto* drivers = dynamic_cast<CVehicleDriverType*>(level->FindType(VoskString("VehicleDriver")));
    if (!type || !drivers || !model->Load(modelPath.GetChars(), error, false) || !model->GetRoot()) {
        m_kLoadError = error.IsEmpty() ? VoskString("no vehicle types") : error;
        VoskReportLoadFailure("car", modelPath.GetChars(), m_kLoadError.GetChars());
        return false;
    }
    NiPointer<NiNode> car = model->GetRoot();
    NiPoint3 at;
    NiMatrix3 facing;
    CRaceStandInCar::PoseOnWaypoint(
        level->GetWaypointSystem()->GetCount() ? level->GetWaypointSystem()->GetAt(0) : nullptr, 6.0f, at,
        facing);
    car->SetTranslate(at);
    car->SetRotate(facing);
    root->AttachChild(car);
    // The car has just been attached: world transforms, properties and effects are brought up to
    // date before the vehicle is built on the node and the camera reads its world pose.
    root->Update(0.0f, true);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    // The node's user text is read as if it were an ini file. Its [Vehicle] section names the car,
    // and without that entry "kestrel" is used.
    CVoskRCPtr<CVoskIniFile> text = new CVoskIniFakeFile(VoskString(car->GetName()), GetNodeUserText(car));
    const VoskString carName = CVoskIniSection::QueryString(text->FindSection("Vehicle"), "Car", "kestrel");
    CVehicle* vehicle = type->CreateVehicle(car, carName, 0, level, app, text.Get());
    if (!vehicle) {
        m_kLoadError = VoskString::Format("car '%s' could not be built", carName.GetChars());
        VoskReportLoadFailure("car", modelPath.GetChars(), m_kLoadError.GetChars());
        return false;
    }
    m_kVehicle = vehicle;
    if (m_bTestDriver) {
        auto* driver = new CRaceTestVehicleDriver(VoskString("PlayerCar_driver"), drivers);
        driver->SetVehicle(vehicle);
        level->AddGameObject(driver);
    } else {
        drivers->CreateHumanDriver(vehicle);
    }

    // The chase camera over the level's scene.
    m_spCamera = new NiCamera;
    if (app)
        m_spCamera->SetRenderer(app->GetRenderer());
    m_spCamera->SetScene(root);
    // A half angle of 0.55 radians gives a half width of about 0.61, roughly 63 degrees across.
    // The 0.75 below makes the half height about 0.46, a 4:3 picture.
    const float halfWidth = std::tan(0.55f);
    NiFrustum frustum;
    frustum.m_fLeft = -halfWidth;
    frustum.m_fRight = halfWidth;
    frustum.m_fTop = halfWidth * 0.75f;
    frustum.m_fBottom = -halfWidth * 0.75f;
    frustum.m_fNear = 2.0f;
    frustum.m_fFar = 5000.0f;
    m_spCamera->SetFrustum(frustum);
    m_spCamera->SetViewPort(NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});
    // Placed once here, so a frame drawn before the first update already looks at the car.
    PlaceCamera();
    // The sky is the fog's colour, so the far road fades into it.
    if (app && app->GetRenderer())
        app->GetRenderer()->SetClearColor(m_spSession->GetFog().m_kColor);
    return true;
}

void CAppStateRaceStandIn::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app)
        app->InitializeGameData();
    if (!LoadTrack()) {
        // A failed load does not end the state: without a camera pass 0 draws nothing, and the
        // state waits for the quit request.
        m_spCamera = nullptr;
        if (!m_kCaptureFile.IsEmpty()) {
            RequestCapture(m_kCaptureFile, m_fCaptureAfter);
            // Clearing the name marks the capture as handed over, so DoUpdate does not ask for it
            // a second time.
            m_kCaptureFile = VoskString();
        }
    }
    if (app)
        app->SetFrameRateDisplay(true);
    m_kFade.Stop();
    m_kFade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 0.0f, 1.0f), kFadeSeconds);
    m_spHandler = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spHandler.Get());
}

void CAppStateRaceStandIn::OnStop()
{
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    m_kFade.Stop();
    m_spCamera = nullptr;
    // The vehicle handle goes before the session whose level it was built in, and the clock goes
    // last because the session was loaded with a reference to it.
    m_kVehicle.Reset();
    m_spSession = nullptr;
    m_pkClock.reset();
}

void CAppStateRaceStandIn::PlaceCamera()
{
    CVehicle* vehicle = GetVehicle();
    NiAVObject* node = vehicle ? vehicle->GetNode() : nullptr;
    if (!m_spCamera || !node)
        return;
    const float time = m_pkClock ? m_pkClock->GetGameTime() : 0.0f;
    const NiPoint3 position = node->GetWorldTranslate();
    NiPoint3 forward = node->GetWorldRotate() * NiPoint3(0, 1, 0);
    // Only the heading counts: with the vertical part removed, the camera stays level behind a car
    // that pitches on a slope or a jump.
    forward.z = 0.0f;
    const float length = forward.Length();
    // A car pointing straight up or down has no heading left, and dividing by a length near 0
    // would give a useless direction, so the world's Y axis stands in.
    forward = length > 1e-3f ? forward / length : NiPoint3(0, 1, 0);
    m_spCamera->SetTranslate(position - forward * kCameraBehind + NiPoint3(0, 0, kCameraAbove));
    // The first update carries the new position into the world transform before the camera is
    // aimed; the second does the same for the new rotation.
    m_spCamera->Update(time, true);
    m_spCamera->LookAt(position + forward * 20.0f + NiPoint3(0, 0, 6.0f), NiPoint3::UNIT_Z);
    m_spCamera->Update(time, true);
}

// Counts how long the car has been on its side or below the track without a break, and asks for a
// respawn once that reaches kRecoverySeconds. One good frame starts the count again, so a brief
// roll or a jump does not trigger it.
void CAppStateRaceStandIn::WatchForUpset(float delta)
{
    CVehicle* vehicle = GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    CVoskWaypointSystem* waypoints = m_spSession.IsValid() && m_spSession->GetLevel()
                                         ? m_spSession->GetLevel()->GetWaypointSystem()
                                         : nullptr;
    // While a respawn is pending the count stays at 0, so no second request is made for the same
    // upset.
    if (!physics || !waypoints || vehicle->IsRespawnPending()) {
        m_fUpsetSeconds = 0.0f;
        return;
    }
    physics->RefreshTransform();
    const NiPoint3 position = physics->GetPosition();
    // This entry is the vertical part of the car's up axis: 1 upright, 0 on its side, -1 on its
    // roof. Below 0.3 the car leans more than about 72 degrees.
    const bool onItsSide = physics->GetRotation().GetEntry(2, 2) < 0.3f;
    const CVoskGameObjectWaypoint* nearest = waypoints->FindNearestWaypointAll(position, -1);
    // Height is measured against the nearest waypoint, so a track that climbs or drops is no fall.
    // Without a waypoint the car never counts as fallen.
    const bool fallen = nearest && position.z < nearest->m_kPosition.z - kFallenDepth;
    if (!onItsSide && !fallen) {
        m_fUpsetSeconds = 0.0f;
        return;
    }
    m_fUpsetSeconds += delta;
    if (m_fUpsetSeconds >= kRecoverySeconds) {
        // Another respawn needs a full new period.
        m_fUpsetSeconds = 0.0f;
        vehicle->RequestRespawn(-1, true);
    }
}

void CAppStateRaceStandIn::PrintStateLine()
{
    const float time = m_fRaceSeconds;
    CVehicle* vehicle = GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!physics || time < m_fNextStateLine)
        return;
    // The next line is due at the next whole second: one printed at 3.4 s sets 4.0. After a long
    // frame one line is printed, with no catching up.
    m_fNextStateLine = std::floor(time) + 1.0f;
    physics->RefreshTransform();
    const NiPoint3 p = physics->GetPosition();
    VoskString ground("none");
    // The first wheel, in index order, whose hit object has a surface names the ground; with no
    // such wheel it stays "none".
    for (std::int32_t i = 0; i < physics->GetWheelCount(); ++i)
        if (CPhysicalObject* hit = physics->GetCarSystem()->GetHitObject(i))
            if (CPhysicalSurface* surface = hit->GetSurface()) {
                ground = surface->GetName();
                break;
            }
    std::printf("korvu04: race %.1f s: car at %.1f %.1f %.1f, up %.2f, %.1f m/s, %d wheels on the ground, on "
                "'%s'\n",
                double(time), double(p.x), double(p.y), double(p.z),
                double(physics->GetRotation().GetEntry(2, 2)), double(physics->GetForwardSpeed()),
                int(physics->GetWheelsOnGround()), ground.GetChars());
    // Flushed line by line, so a reader behind a pipe sees each state as it happens.
    std::fflush(stdout);
}

void CAppStateRaceStandIn::DoUpdate()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    const CApplication::FrameTimer* timer = app ? &app->GetFrameTimer(false) : nullptr;
    m_kFade.Update(timer ? timer->m_fDelta : 0.0f);
    if (m_spSession.IsValid() && m_spSession->GetLevel() && m_pkClock) {
        // The clock ticks first, because the frame context and the deltas below are taken from it.
        m_pkClock->Tick();
        CRaceGameLevel* level = m_spSession->GetLevel();
        const CVoskGameFrameContext context = CRaceLoader::MakeFrameContext(*m_pkClock, false, app, level);
        level->Update(context);
        m_fRaceSeconds += m_pkClock->GetDelta();
        WatchForUpset(m_pkClock->GetDelta());
        if (m_bStateLines)
            PrintStateLine();
        // Runs after the level update, so the camera follows this frame's car position and not the
        // last one's.
        PlaceCamera();
        // The capture waits for race time, not wall time: with the fixed-step clock a capture
        // after 2 s comes about 52 frames in. The wait is over by then, so the request itself
        // carries 0.
        if (!m_kCaptureFile.IsEmpty() && m_fRaceSeconds >= m_fCaptureAfter) {
            RequestCapture(m_kCaptureFile, 0.0f);
            m_kCaptureFile = VoskString();
        }
    }
    CAppState::DoUpdate();
    if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
        SetResult(0);
        SetFinished(true);
    }
}

void CAppStateRaceStandIn::DoRender(std::uint32_t pass)
{
    if (pass == 0) {
        CVoskRaceChunkVizMgr* manager = m_spSession.IsValid() ? m_spSession->GetVizMgr() : nullptr;
        if (m_spCamera && manager) {
            // Visibility is worked out for this camera before drawing, since the next call draws
            // the chunks found visible.
            manager->UpdateVisibility(m_spCamera, nullptr, m_pkClock ? m_pkClock->GetGameTime() : 0.0f);
            manager->RenderVisibleChunks(m_spCamera, nullptr);
        }
    } else if (pass == 1) {
        // The fade is drawn before the application camera's scene, so the overlays come on top of
        // the black.
        m_kFade.Render(pass);
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
    CAppState::DoRender(pass);
}
