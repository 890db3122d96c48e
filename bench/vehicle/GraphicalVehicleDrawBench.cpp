// Ten drawn cars on the OpenGL back end at 640x480, 600 frames per iteration:
// each frame every car takes its light states from changing controls, places
// its wheels from wheel states and updates its car light, then the scene is
// drawn (BM_GraphicalVehicles); beside the same models drawn as plain scene
// nodes moved the same way without the vehicle work (BM_PlainSceneNodes), in
// the same run. Goal: at most 1.2 times the plain nodes per frame.
#include "../BenchGL.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "support/CubeShape.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kCars = 10;
constexpr int kFrames = 600;

// Seconds per frame, set when BM_GraphicalVehicles finishes. It stays 0 when that benchmark is
// filtered out or skipped, and main prints no ratio then.
double g_fCars = 0.0;
double g_fPlain = 0.0;

// Drops what the level log hands it, so log output adds no console writes to the timed frames.
void QuietDraw(const char*, void*) {}

// The new node is handed to the parent, so the raw pointer returned is only for adding children or
// a translation while the parent lives. A null text leaves the node without extra data.
NiNode* DrawTextNode(const char* name, const char* text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    parent->AttachChild(node);
    return node;
}

// Builds the model both benchmarks draw: one body, four wheels and four lamps under a root. The
// root's name has to match lodnodename in draw_g.ini and the node name BM_PlainSceneNodes asks the
// cache for.
NiPointer<NiNode> DrawCar()
{
    NiPointer<NiNode> car = new NiNode;
    car->SetName("DRAW");
    DrawTextNode("Body", "[CarLook]\r\nColorIndex=1\r\n", car)->AttachChild(MakeCubeShape(4.0f));
    const char* wheels[4] = {"wheel left front", "wheel right front", "wheel left rear", "wheel right rear"};
    for (int w = 0; w < 4; ++w) {
        NiNode* wheel = DrawTextNode(wheels[w], "[General]\r\nType=GraphicalWheel\r\n", car);
        // Bit 0 of w picks the side and bit 1 the axle, in step with the name table: w = 2 is
        // "wheel left rear" at (-4, -5, -3), w = 1 is "wheel right front" at (4, 5, -3).
        wheel->SetTranslate(NiPoint3(w & 1 ? 4.0f : -4.0f, w & 2 ? -5.0f : 5.0f, -3.0f));
        wheel->AttachChild(MakeCubeShape(1.2f));
    }
    for (const char* name : {"brakelight left", "brakelight right", "headlight left", "headlight right"}) {
        NiNode* lamp = DrawTextNode(name, "[general]\r\nglowable=1\r\n", car);
        NiTriShape* shape = MakeCubeShape(0.5f);
        // A texturing property per lamp, not one shared by the four, so a change made to one
        // lamp's property leaves the others as they are.
        auto* maps = new NiTexturingProperty;
        maps->SetBaseTexture(NiSourceTexture::Create("lamp.tga"));
        shape->AttachProperty(maps);
        lamp->AttachChild(shape);
    }
    return car;
}

// Writes the model and its settings into a temporary folder and makes that the current directory.
// The member initializer of old runs before the constructor body, so it still sees the directory
// to go back to.
struct SDrawFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    SDrawFolder()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/korvu_bench_gvdraw_XXXXXX";
        dir = mkdtemp(pattern);
        // Has to come before the files are written: the "file:" prefix maps to "./", and the paths
        // below are relative too.
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        VoskSetLevelLogSink(&QuietDraw, nullptr);
        std::filesystem::create_directories("data/vehicle");
        NiStream stream;
        stream.InsertObject(DrawCar());
        stream.Save("file:data/vehicle/draw.nif");
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before OpenIniFile reads it. The lod section points at the model saved just above.
        std::ofstream("data/vehicle/draw_g.ini", std::ios::binary)
            << "[lod_0]\nlodfilename=draw.nif\nlodnodename=DRAW\n[colorsets]\nsetcount=1\n[colorset_0]\n"
               "arraycount=1\ncolor_1=200,20,20\n[collisionparticlesystems]\ncount=0\n"
               "[ScratchParticleSystems]\ncount=0\n";
    }
    ~SDrawFolder()
    {
        // Cached ini files are purged first, then the old directory is restored, so that the
        // process is no longer inside the folder when it is removed.
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// Built by the first benchmark that calls it and kept until the program exits, so both benchmarks
// load the same files.
SDrawFolder& DrawFolder()
{
    static SDrawFolder folder;
    return folder;
}

// Where car c is in frame f: a row along the view, creeping forward.
NiPoint3 DrawCarAt(int c, int f) { return NiPoint3(40.0f + 12.0f * float(c), float(f % 60) * 0.05f, -6.0f); }

void BM_GraphicalVehicles(benchmark::State& state)
{
    // Needed before anything opens data files, since it sets the current directory and the file
    // provider that the relative paths depend on.
    DrawFolder();
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    RegisterGraphicalVehicleType(level.Get());
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("bench", false, false);
    CVoskRCPtr<CVoskIniFile> settings;
    OpenIniFile(settings, VoskString("draw_g.ini"), "vehicle");
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    std::vector<CVoskGameObjectGraphicalVehicle*> cars;
    // The cars share one settings file, one geometry cache and one parent node. The raw pointers
    // kept here are used until the cars are removed from the level after the last iteration.
    for (int c = 0; c < kCars; ++c) {
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_pkSettings = settings.Get();
        args.m_pkParentNode = root;
        args.m_sCarName = VoskString("DRAW");
        args.m_pkGeometryCache = cache.Get();
        CVoskGameObjectGraphicalVehicle* car =
            CVoskGameObjectGraphicalVehicleType::CreateFromLevel(context, args);
        level->AddGameObject(car);
        cars.push_back(car);
    }
    // Runs once all cars hang under the root, and outside the timed part, so the first frame
    // starts with current transforms and with properties and effects passed down to the shapes.
    root->Update(0.0f, true);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, root, 400.0f);
    SVehicleControlsSimple controls;
    InitVehicleControls(controls);
    VehicleWheelState wheel;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            context.m_fTime = float(f) * 0.02f;
            context.m_fDelta = 0.02f;
            // The brake flips every 30 frames and the flag every 45, so the pair repeats after 180
            // frames. Frame 50 has both on (50/30 = 1, 50/45 = 1); frame 95 has the brake on (3 is
            // odd) and the flag off (2 is even).
            controls.m_fBrake = (f / 30) & 1 ? 1.0f : 0.0f;
            controls.m_ucFlagB = (f / 45) & 1;
            for (int c = 0; c < kCars; ++c) {
                CVoskGameObjectGraphicalVehicle* car = cars[std::size_t(c)];
                NiNode* carRoot = car->GetRootNode();
                const NiPoint3 at = DrawCarAt(c, f);
                carRoot->SetTranslate(at);
                // The states are taken from the controls first and then applied, so a flip above
                // shows in the same frame.
                car->SetLightStatesFromControls(controls);
                car->ApplyLightStates();
                wheel.m_fSpin = 10.0f;
                for (GraphicalWheel& w : car->GetLODInfo().m_aWheels) {
                    // Adding the wheel's own translation to the car's place gives a world position
                    // only because the car is unrotated, as the identity matrix in the next call
                    // says.
                    wheel.m_kPosition = at + w.GetNode()->GetTranslate();
                    w.Update(at, NiMatrix3::IDENTITY, wheel, carRoot, context);
                }
                car->UpdateLighting(nullptr, true, context);
                // Comes after the wheels and the light have been changed, so that the draw below
                // sees this frame's transforms.
                carRoot->UpdateDownward(-1.0f, true);
            }
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            camera->RenderScene();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds per frame: with two iterations the sum covers 1200 frames.
    g_fCars = seconds / double(state.iterations()) / kFrames;
    // The camera is let go first, then the cars leave while level, scene and renderer still exist.
    // The renderer was declared first, so it is destroyed after the other locals.
    camera = nullptr;
    for (CVoskGameObjectGraphicalVehicle* car : cars)
        level->RemoveGameObject(car);
}

void BM_PlainSceneNodes(benchmark::State& state)
{
    DrawFolder();
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("bench", false, false);
    VoskString path;
    AppGetDataPath(path, VoskString("draw.nif"), "vehicle");
    std::vector<NiPointer<NiNode>> cars;
    for (int c = 0; c < kCars; ++c) {
        NiPointer<NiNode> car;
        // Asks for the same file and node name once per car, each result landing under the shared
        // root; no level, settings or vehicle object is involved.
        cache->Get(path.GetChars(), root, "DRAW", car, "", false);
        cars.push_back(car);
    }
    root->Update(0.0f, true);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, root, 400.0f);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            for (int c = 0; c < kCars; ++c) {
                NiNode* car = cars[std::size_t(c)];
                // Same path as the vehicles: car 3 in frame 70 is at (76, 0.5, -6), because f % 60
                // is 10. After 60 frames the row jumps back to its start.
                car->SetTranslate(DrawCarAt(c, f));
                car->UpdateDownward(-1.0f, true);
            }
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            camera->RenderScene();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / double(state.iterations()) / kFrames;
}

// The fixed count gives both sides the same 1200 frames instead of letting the library choose a
// count for each.
BENCHMARK(BM_GraphicalVehicles)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainSceneNodes)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Has to run before the benchmarks, because loading draw.nif creates its objects by registered
    // class name.
    NiRegisterEngineClasses();
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Ten drawn cars at 640x480, 600 frames per iteration, with light states, wheel placement and car "
        "lights,\nbeside the same models drawn as plain scene nodes. Goal: at most 1.2 x per frame.\n");
    // Both values are above zero only when both benchmarks ran to their end, which also keeps the
    // division from meeting a zero.
    if (g_fCars > 0.0 && g_fPlain > 0.0)
        std::printf("drawn cars %.3f ms, plain nodes %.3f ms per frame: %.2f x (goal at most 1.2 x)\n",
                    1e3 * g_fCars, 1e3 * g_fPlain, g_fCars / g_fPlain);
    return result;
}
