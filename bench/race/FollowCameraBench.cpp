// The chase camera: 10,000 updates of the follow camera behind a car driven
// round a scripted lap on a floor with posts that block its view now and
// then (evasive action on, two alternate positions a side), beside a
// plain loop that casts the same rays through the physics ray service (the
// line of sight and the clamp each frame) and does the same heading frames,
// slerp and damping arithmetic. Goal: at most 1.3 times the plain loop.
#include "../BenchMain.h"
#include "../BenchPhysics.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/core/NiQuaternion.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Both the number of timed updates and the divisor of the lap angle, so changing it alters the
// car's speed as well as the length of the run. At 10000 the car turns 0.036 degrees, or about
// 0.38 units of arc, a frame.
constexpr int kUpdates = 10000;
constexpr float kLapRadius = 600.0f;
constexpr float kDelta = 1.0f / 60.0f;

// Mean seconds for one whole lap, handed from each benchmark function to main. A value stays 0
// when its benchmark did not run, and main tests for that.
double g_fCamera = 0.0;
double g_fPlain = 0.0;
// Holds the count from the latest lap only; it is overwritten for each lap, not summed.
int g_iBlockedFrames = 0;

// The lap: a circle, one turn in kUpdates frames.
void LapPose(int frame, NiPoint3& at, NiMatrix3& facing)
{
    // Frame 0 and frame kUpdates give the same place on the circle. Frame 2500, for example, is a
    // quarter turn, which puts the car at about (0, 600, 10).
    const float a = 6.2831855f * static_cast<float>(frame) / static_cast<float>(kUpdates);
    at = NiPoint3(kLapRadius * std::cos(a), kLapRadius * std::sin(a), 10.0f);
    facing.SetRotationZ(-a);
}

// A floor and posts on the lap every 60 degrees (the car is a node alone and
// passes through them; the camera behind it finds them in its way).
struct SFollowScene {
    // The member initialiser runs before the constructor body, which needs the level's physics
    // world straight away.
    CVoskRCPtr<CRaceGameLevel> spLevel = new CRaceGameLevel(nullptr, 0);
    SFollowScene()
    {
        CPhysicalWorldManager* world = spLevel->GetPhysicsWorld();
        // Grid points lie 500 apart starting from -2000, so index 4 falls on 0, the centre of the
        // lap.
        const std::vector<NiPoint3> soup = bench_physics::GridSoup(
            8, [](int i, int j) { return NiPoint3(-2000.0f + 500.0f * i, -2000.0f + 500.0f * j, 0.0f); });
        CPhysicalObjectTemplate floor;
        floor.m_pkSurface = bench_physics::BuildSoupSurface(*world, "floor", soup);
        floor.m_bUnmovable = true;
        floor.m_bCollisionDetection = true;
        world->CreateObject("MapObject", floor, NiPoint3(0, 0, 0));
        CPhysicalObjectTemplate wall;
        wall.m_pkSurface =
            world->BuildCompactSurface(VoskString("wall"), 0, NiPoint3(8, 8, 40), NiPoint3(1, 1, 1));
        wall.m_bUnmovable = true;
        wall.m_bCollisionDetection = true;
        // All six posts share one template and surface. Post 0 stands at (600, 0), where the lap
        // starts, and post 1 at about (300, 520), so the car meets one roughly every 1667 frames.
        for (int k = 0; k < 6; ++k) {
            const float a = 6.2831855f * static_cast<float>(k) / 6.0f;
            world->CreateObject("MapObject", wall,
                                NiPoint3(kLapRadius * std::cos(a), kLapRadius * std::sin(a), 40.0f));
        }
    }
    CVoskGameFrameContext Frame(int frame) const
    {
        CVoskGameFrameContext context;
        // Time is worked out from the frame number rather than accumulated, so rounding errors do
        // not build up; frame 60 is 1 second.
        context.m_fTime = static_cast<float>(frame) * kDelta;
        context.m_fDelta = kDelta;
        context.m_pkLevel = spLevel.Get();
        return context;
    }
};

void BM_FollowCamera(benchmark::State& state)
{
    SFollowScene scene;
    CVoskGameObjectHandle hold(new CVoskGameObject(VoskString("car"), nullptr));
    NiPointer<NiNode> node = new NiNode;
    hold->SetNode(node, 1);
    CVoskRCPtr<CVoskNiCamera> camera = new CVoskNiCamera(new NiCamera, false);
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> follow = new CAppCameraPropertyFollowVehicle(nullptr);
    follow->SetTarget(hold.Get());
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("bench.ini"), VoskString("[cam]\nNumberOfAlternatePositions=2\nTakeEvasiveAction=1\n"));
    // The settings come from text in memory and are read once before the laps, which keeps parsing
    // out of the measured time.
    follow->ReadSection(ini->GetSection("cam"));
    double seconds = 0.0;
    for (auto _ : state) {
        NiPoint3 at;
        NiMatrix3 facing;
        // Each lap puts the car back at frame 0 and attaches and activates the property again
        // before the clock starts, so this setup is not counted in seconds.
        LapPose(0, at, facing);
        node->SetTranslate(at);
        node->SetRotate(facing);
        node->Update(0.0f, true);
        follow->OnAttach();
        follow->OnActivate(scene.Frame(0), camera.Get());
        int blocked = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 1; f <= kUpdates; ++f) {
            LapPose(f, at, facing);
            node->SetTranslate(at);
            node->SetRotate(facing);
            // The setters change only the node's local transform; Update carries it to the world
            // transform, so it has to come before the follow camera's own update.
            node->Update(0.0f, false);
            follow->Update(scene.Frame(f), camera.Get());
            // An index of zero or more counts as a blocked frame, a negative one as a clear frame.
            blocked += follow->m_iEvasiveStartIndex >= 0 ? 1 : 0;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_iBlockedFrames = blocked;
        benchmark::DoNotOptimize(camera->GetCamera()->GetWorldTranslate());
    }
    // The average is per lap of kUpdates frames, not per update. The library may call this
    // function several times with different iteration counts, and the last call's figure remains.
    g_fCamera = seconds / static_cast<double>(state.iterations());
}

NiQuaternion PlainQuaternion(const NiMatrix3& m)
{
    NiQuaternion q;
    q.SetFromRotation(m);
    return q;
}

void BM_PlainRaysAndDamping(benchmark::State& state)
{
    SFollowScene scene;
    const CPhysicalWorldManager* world = scene.spLevel->GetPhysicsWorld();
    NiPointer<NiCamera> camera = new NiCamera;
    // Positions here are in world units while the rays work in physics units: points and lengths
    // are multiplied by this before a cast, and a hit distance is divided by it afterwards.
    const float scale = GetPhysicsUnitScale();
    double seconds = 0.0;
    for (auto _ : state) {
        NiPoint3 current(0, 0, 0);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 1; f <= kUpdates; ++f) {
            NiPoint3 at;
            NiMatrix3 facing;
            LapPose(f, at, facing);
            NiPoint3 heading;
            facing.GetColumn(1, heading);
            const NiMatrix3 h = HeadingFrame(heading);
            // In the heading frame the second axis points forward, so the camera wants to be 100
            // behind the car and 30 up, looking at a point 10 ahead and 10 up. That puts the two
            // about 111.8 apart.
            const NiPoint3 desired = at + h * NiPoint3(0, -100, 30);
            const NiPoint3 target = at + h * NiPoint3(0, 10, 10);
            // The line of sight.
            float length = 0.0f;
            NiPoint3 direction = CameraNormalize((desired - target) * scale, &length);
            // The result is not needed, so DoNotOptimize stops the compiler from dropping the cast
            // whose cost is being measured.
            benchmark::DoNotOptimize(
                CastPhysicsRayKit(world, target * scale, direction, length + scale * 10.0f));
            // The damping towards the desired bearing and distance.
            float la = 0.0f, lb = 0.0f;
            const NiPoint3 a = CameraNormalize(target - current, &la);
            const NiPoint3 b = CameraNormalize(target - desired, &lb);
            NiQuaternion qa = PlainQuaternion(HeadingFrame(a));
            const NiQuaternion qb = PlainQuaternion(HeadingFrame(b));
            // A quaternion and its negative describe the same rotation. Flipping one when the dot
            // product is negative makes the blend take the shorter arc.
            if (NiQuaternion::Dot(qa, qb) < 0.0f)
                qa = -qa;
            NiMatrix3 r;
            // The bearing covers a sixth of the remaining way each frame (10 / 60). The cap at 1
            // prevents overshoot if kDelta is raised.
            NiQuaternion::FastSlerp(std::min(10.0f * kDelta, 1.0f), qa, qb).ToRotation(r);
            NiPoint3 view;
            r.GetColumn(1, view);
            // Distance closes faster than bearing: s is 50 / 60, about 0.83. With la 120 and lb
            // 111.8 the new distance is 20 + 93.2, about 113.2.
            const float s = std::min(50.0f * kDelta, 1.0f);
            current = target - CameraNormalize(view) * ((1.0f - s) * la + s * lb);
            // The clamp.
            direction = CameraNormalize((current - target) * scale, &length);
            const float hit = CastPhysicsRayKit(world, target * scale, direction, length + scale * 10.0f);
            // Values from 1e20 up are treated as no hit and leave the damped position alone.
            // Otherwise the camera moves to the hit point, and the next frame's damping starts
            // from there.
            if (hit < 1e20f)
                current = target + direction * (hit / scale);
            camera->SetRotate(LookAtRotation(target - current));
            camera->SetTranslate(current);
            camera->Update(0.0f, true);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(current);
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FollowCamera)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRaysAndDamping)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(argc, argv,
                                               "The chase camera: 10,000 updates on a scripted lap ringed by "
                                               "walls, evasive action on, beside a plain "
                                               "loop\ncasting the same two rays a frame through the physics "
                                               "ray service with the same damping. Goal: "
                                               "at most 1.3 x the plain loop.\n");
    // Both times must be set, since a run filtered to one benchmark leaves the other at 0 and the
    // ratio would divide by it or mean nothing.
    if (g_fCamera > 0.0 && g_fPlain > 0.0)
        std::printf(
            "follow camera %.2f ms (%d frames with the view blocked), plain loop %.2f ms: %.3f x (goal at "
            "most 1.3 x)\n",
            1e3 * g_fCamera, g_iBlockedFrames, 1e3 * g_fPlain, g_fCamera / g_fPlain);
    // The exit code comes from the benchmark runner alone; a ratio above the goal is printed but
    // does not fail the run.
    return result;
}
