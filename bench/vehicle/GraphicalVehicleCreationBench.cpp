// Building one graphical vehicle (the twenty steps: settings, model through
// the geometry cache, colour set, shadow, wheels, glowing lamps, particle
// lists, car light, environment maps, compaction) beside loading the same
// model through the geometry cache and cloning it, in the same run. Goal: at
// most 2 times the cache alone.
#include "../BenchMain.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "support/CubeShape.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

double g_fBuild = 0.0;
double g_fCache = 0.0;

void QuietBench(const char*, void*) {}

NiNode* TextNode(const char* name, const char* text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    parent->AttachChild(node);
    return node;
}

// A car of some 40 nodes: body, cabin, four wheels with rims, nine lamps, a
// shadow node and a chrome map.
NiPointer<NiNode> BenchCar()
{
    NiPointer<NiNode> car = new NiNode;
    car->SetName("BENCH");
    NiNode* body = TextNode("Body", "[CarLook]\r\nColorIndex=1\r\n[Lighting]\r\nShadowType=Quad\r\n", car);
    body->AttachChild(MakeCubeShape(10.0f));
    TextNode("shadownode", nullptr, body)->AttachChild(MakeCubeShape(9.0f));
    NiNode* cabin = TextNode("Cabin", nullptr, car);
    cabin->AttachChild(MakeCubeShape(6.0f));
    auto* chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    cabin->AttachChild(chrome);
    chrome->AttachAffectedNode(cabin);
    const char* wheels[4] = {"wheel left front", "wheel right front", "wheel left rear", "wheel right rear"};
    for (int w = 0; w < 4; ++w) {
        NiNode* wheel = TextNode(wheels[w], "[General]\r\nType=GraphicalWheel\r\n", car);
        wheel->SetTranslate(NiPoint3(w & 1 ? 9.0f : -9.0f, w & 2 ? -13.0f : 13.0f, -1.0f));
        wheel->AttachChild(MakeCubeShape(3.0f));
        TextNode("rim", nullptr, wheel)->AttachChild(MakeCubeShape(2.0f));
    }
    const char* lamps[9] = {"rearlight left",   "rearlight right", "brakelight left",
                            "brakelight right", "headlight left",  "headlight right",
                            "indicator left",   "indicator right", "brask"};
    for (const char* name : lamps) {
        NiNode* lamp = TextNode(name, "[general]\r\nglowable=1\r\n", car);
        NiTriShape* shape = MakeCubeShape(0.5f);
        auto* maps = new NiTexturingProperty;
        maps->SetBaseTexture(NiSourceTexture::Create("lamp.tga"));
        shape->AttachProperty(maps);
        lamp->AttachChild(shape);
    }
    return car;
}

struct SFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    SFolder()
    {
        char pattern[] = "/tmp/korvu_bench_gv_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        NiRegisterEngineClasses();
        VoskSetLevelLogSink(&QuietBench, nullptr);
        std::filesystem::create_directories("data/vehicle");
        NiStream stream;
        stream.InsertObject(BenchCar());
        stream.Save("file:data/vehicle/bench.nif");
        std::ofstream("data/vehicle/bench_g.ini", std::ios::binary)
            << "[lod_0]\nlodfilename=bench.nif\nlodnodename=BENCH\ndamagefilename=\ndamagenodename=BENCH\n"
               "[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\ncolor_1=200,20,20\n[colorset_1]\n"
               "arraycount=1\ncolor_1=20,20,200\n[Wheels]\nWheelSizeFactor=1\n[TireSettings]\nWidth=2\n"
               "Radius=3\n[collisionparticlesystems]\ncount=0\n[ScratchParticleSystems]\ncount=0\n";
    }
    ~SFolder()
    {
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

SFolder& Folder()
{
    static SFolder folder;
    return folder;
}

void BM_BuildGraphicalVehicle(benchmark::State& state)
{
    Folder();
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    RegisterGraphicalVehicleType(level.Get());
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("bench", false, false);
    CVoskRCPtr<CVoskIniFile> settings;
    OpenIniFile(settings, VoskString("bench_g.ini"), "vehicle");
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    double seconds = 0.0;
    for (auto _ : state) {
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_pkSettings = settings.Get();
        args.m_pkParentNode = root;
        args.m_sCarName = VoskString("BENCH");
        args.m_pkGeometryCache = cache.Get();
        args.m_iRole = 1;
        const auto start = std::chrono::steady_clock::now();
        CVoskGameObjectGraphicalVehicle* car =
            CVoskGameObjectGraphicalVehicleType::CreateFromLevel(context, args);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(car);
        level->AddGameObject(car);
        level->RemoveGameObject(car);
        level->Update(context);
    }
    g_fBuild = seconds / static_cast<double>(state.iterations());
}

void BM_CacheLoadAndClone(benchmark::State& state)
{
    Folder();
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("bench", false, false);
    VoskString path;
    AppGetDataPath(path, VoskString("bench.nif"), "vehicle");
    double seconds = 0.0;
    for (auto _ : state) {
        NiPointer<NiNode> model;
        const auto start = std::chrono::steady_clock::now();
        cache->Get(path.GetChars(), nullptr, "BENCH", model, "", false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(model.Get());
    }
    g_fCache = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BuildGraphicalVehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheLoadAndClone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Building one graphical vehicle in its twenty steps (its model from the geometry cache) beside "
        "loading\nthe same model through the cache and cloning it. Goal: at most 2 x the cache alone.\n");
    if (g_fBuild > 0.0 && g_fCache > 0.0)
        std::printf("build %.1f us, cache %.1f us: %.2f x (goal at most 2 x)\n", 1e6 * g_fBuild,
                    1e6 * g_fCache, g_fBuild / g_fCache);
    return result;
}
