// Building one graphical vehicle (the twenty steps: settings, model through
// the geometry cache, colour set, shadow, wheels, glowing lamps, particle
// lists, car light, environment maps, compaction) beside a plain set-up that
// does the same work a drawn car needs without the game's objects: the model
// from the same cache, its root placed under the parent, the paint, the
// shadow decal, the wheels found, each lamp's texturing made its own with a
// glow map, the chrome named, and the states and transforms brought up to
// date once. Goal: at most 2 times the plain set-up. The cache alone is
// printed too. Only the creation is timed on each side, not the tear-down.
#include "../BenchMain.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskShadowDecal.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Mean seconds per iteration, each set at the end of its benchmark. A value of 0 means that
// benchmark did not run, and main then prints no comparison.
double g_fBuild = 0.0;
double g_fCache = 0.0;
double g_fPlain = 0.0;

// Installed as the level log's sink by SFolder; it drops each message.
void QuietBench(const char*, void*) {}

// The parent's reference keeps the new node alive, so the returned pointer is good for as long as
// the node stays attached. A null text leaves the node without extra data.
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
    // PlainSetUp looks for ColorIndex=1 in this text and paints only the shapes directly below
    // such a node.
    NiNode* body = TextNode("Body", "[CarLook]\r\nColorIndex=1\r\n[Lighting]\r\nShadowType=Quad\r\n", car);
    body->AttachChild(MakeCubeShape(10.0f));
    // PlainSetUp matches this node by its exact name and does not descend into it, so the cube
    // below it is left unpainted although Body is painted.
    TextNode("shadownode", nullptr, body)->AttachChild(MakeCubeShape(9.0f));
    NiNode* cabin = TextNode("Cabin", nullptr, car);
    cabin->AttachChild(MakeCubeShape(6.0f));
    // The effect is both a child of the cabin, where the walk finds it, and set to affect the
    // cabin. PlainSetUp renames it to Cabin-Chrome.
    auto* chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    cabin->AttachChild(chrome);
    chrome->AttachAffectedNode(cabin);
    // These names must stay equal to those in kWheelNames, since PlainSetUp compares them in full.
    const char* wheels[4] = {"wheel left front", "wheel right front", "wheel left rear", "wheel right rear"};
    for (int w = 0; w < 4; ++w) {
        NiNode* wheel = TextNode(wheels[w], "[General]\r\nType=GraphicalWheel\r\n", car);
        // Bit 0 of w chooses the side and bit 1 front or rear, in step with the order of the
        // names: w = 2, the left rear wheel, lands at (-9, -13, -1).
        wheel->SetTranslate(NiPoint3(w & 1 ? 9.0f : -9.0f, w & 2 ? -13.0f : 13.0f, -1.0f));
        wheel->AttachChild(MakeCubeShape(3.0f));
        TextNode("rim", nullptr, wheel)->AttachChild(MakeCubeShape(2.0f));
    }
    // BM_PlainCarSetUp expects exactly nine lamps from its walk, so a change to this list needs
    // the same change there.
    const char* lamps[9] = {"rearlight left",   "rearlight right", "brakelight left",
                            "brakelight right", "headlight left",  "headlight right",
                            "indicator left",   "indicator right", "brask"};
    for (const char* name : lamps) {
        NiNode* lamp = TextNode(name, "[general]\r\nglowable=1\r\n", car);
        NiTriShape* shape = MakeCubeShape(0.5f);
        // Without texturing that has a base map, PlainSetUp would pass over the shape and the lamp
        // would be missing from its count.
        auto* maps = new NiTexturingProperty;
        maps->SetBaseTexture(NiSourceTexture::Create("lamp.tga"));
        shape->AttachProperty(maps);
        lamp->AttachChild(shape);
    }
    return car;
}

// Moves the process into a temporary folder holding the saved model and its settings, and undoes
// that when destroyed. The relative paths used by the benchmarks depend on this working directory.
struct SFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    SFolder()
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/korvu_bench_gv_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        // The prefix maps to the current directory, which by now is the temporary folder, so the
        // model saved below ends up there.
        VfsAddPrefixDirectory("file:", "./");
        NiRegisterEngineClasses();
        VoskSetLevelLogSink(&QuietBench, nullptr);
        // Made before the model and the settings are written, as opening a file for output does
        // not create its folders.
        std::filesystem::create_directories("data/vehicle");
        NiStream stream;
        stream.InsertObject(BenchCar());
        stream.Save("file:data/vehicle/bench.nif");
        // The node name BENCH matches the root named in BenchCar. The first colour set, 200,20,20,
        // is the same red that BM_PlainCarSetUp paints with.
        std::ofstream("data/vehicle/bench_g.ini", std::ios::binary)
            << "[lod_0]\nlodfilename=bench.nif\nlodnodename=BENCH\ndamagefilename=\ndamagenodename=BENCH\n"
               "[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\ncolor_1=200,20,20\n[colorset_1]\n"
               "arraycount=1\ncolor_1=20,20,200\n[Wheels]\nWheelSizeFactor=1\n[TireSettings]\nWidth=2\n"
               "Radius=3\n[collisionparticlesystems]\ncount=0\n[ScratchParticleSystems]\ncount=0\n";
    }
    // The working directory is restored before the folder is removed, so the process is not left
    // standing in a deleted directory.
    ~SFolder()
    {
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

SFolder& Folder()
{
    // Built by the first benchmark that asks for it and shared by the others. It is destroyed at
    // program exit, so whichever benchmarks are selected find the same files.
    static SFolder folder;
    return folder;
}

void BM_BuildGraphicalVehicle(benchmark::State& state)
{
    // Has to come before the settings are opened and the model is loaded, because it creates those
    // files and registers the engine's classes.
    Folder();
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    // The level gets its scene, with a root, and the vehicle type before the loop; CreateFromLevel
    // then reaches that level through the context.
    RegisterGraphicalVehicleType(level.Get());
    // One cache serves all iterations, so whatever it keeps from the first request is there for
    // the later ones. The other two benchmarks are set up in the same way.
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
        // This clock encloses CreateFromLevel alone. Filling in the arguments stays outside it,
        // and g_fBuild is computed from this clock and not from the benchmark library's own time.
        const auto start = std::chrono::steady_clock::now();
        CVoskGameObjectGraphicalVehicle* car =
            CVoskGameObjectGraphicalVehicleType::CreateFromLevel(context, args);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(car);
        // The car is passed through the level, added, removed and followed by one level update,
        // while the library's timer is paused. Cars therefore do not pile up in the level from one
        // iteration to the next, and this work is in neither time.
        state.PauseTiming();
        level->AddGameObject(car);
        level->RemoveGameObject(car);
        level->Update(context);
        state.ResumeTiming();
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
        // Declared inside the loop so that each model is released at the end of its iteration,
        // after the clock has been read.
        NiPointer<NiNode> model;
        const auto start = std::chrono::steady_clock::now();
        // The arguments match those in BuildPlainCar, so this is the share of the plain set-up
        // that the cache accounts for.
        cache->Get(path.GetChars(), nullptr, "BENCH", model, "", false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(model.Get());
    }
    g_fCache = seconds / static_cast<double>(state.iterations());
}

// What a plainly set-up car holds on to: its root, wheels, lamps' own
// texturing, shadow decal and chrome.
struct SPlainCar {
    NiPointer<NiNode> m_spRoot;
    // Plain pointers that own nothing: the wheels live in the tree below m_spRoot and are valid
    // only while that tree is.
    NiNode* m_apkWheels[4] = {};
    std::vector<NiPointer<NiTexturingProperty>> m_aLamps;
    // Needs a counted reference, because BuildPlainCar takes this node out of the tree that would
    // otherwise keep it alive.
    NiPointer<NiNode> m_spShadowNode;
    NiPointer<NiTriShape> m_spShadow;
    std::vector<NiPointer<NiTextureEffect>> m_aChrome;
};

// The position in this list is the index used in m_apkWheels.
const char* const kWheelNames[4] = {"wheel left front", "wheel right front", "wheel left rear",
                                    "wheel right rear"};

// One walk over the cloned model does what the game's scans do: paints the
// vertex colours below a node with a colour index (grey, then the tint),
// takes out the shadow node, finds the wheels, gives each glowing lamp its
// own texturing with a glow map and names the chrome after its parent.
void PlainSetUp(NiNode* node, SPlainCar& car, const NiColor* tint)
{
    // Walks the child slots by index; a slot can be empty, hence the null test below.
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (!child)
            continue;
        if (auto* group = NiDynamicCast<NiNode>(child)) {
            const char* name = group->GetName() ? group->GetName() : "";
            if (std::strcmp(name, "shadownode") == 0) {
                // Only remembered here. BuildPlainCar detaches it after the walk, so the child
                // array is not changed while it is being read.
                car.m_spShadowNode = group;
                continue;
            }
            const char* text = GetNodeUserTextPtr(group);
            // A wheel is noted but not finished with: control goes on to the recursive call below,
            // so its rim is walked too.
            if (std::strstr(text, "Type=GraphicalWheel")) {
                for (int w = 0; w < 4; ++w)
                    if (std::strcmp(name, kWheelNames[w]) == 0)
                        car.m_apkWheels[w] = group;
            }
            if (std::strstr(text, "glowable=1")) {
                for (unsigned int g = 0; g < group->GetArrayCount(); ++g) {
                    NiAVObject* lamp = group->GetAt(g);
                    auto* shared =
                        lamp ? static_cast<NiTexturingProperty*>(lamp->GetProperty(NiProperty::TEXTURING))
                             : nullptr;
                    // Shapes without texturing or without a base map are passed over, since the
                    // glow map takes its settings from the base map.
                    if (!shared || !shared->GetBaseMap())
                        continue;
                    // The glow map goes onto a copy, so any other shape that holds the same
                    // property keeps its look. The old property is detached before the copy is
                    // attached, which leaves the lamp with one texturing property.
                    NiPointer<NiTexturingProperty> own =
                        static_cast<NiTexturingProperty*>(shared->CreateCopy());
                    lamp->DetachProperty(shared);
                    lamp->AttachProperty(own);
                    const NiTexturingProperty::Map* base = own->GetBaseMap();
                    // The glow map starts without a texture and takes its texture index, clamp
                    // mode and filter mode from the base map.
                    own->SetGlowMap(new NiTexturingProperty::Map(
                        nullptr, base->GetTextureIndex(), base->GetClampMode(), base->GetFilterMode()));
                    car.m_aLamps.push_back(own);
                    // Stops at the first textured shape, so a lamp node adds at most one entry to
                    // m_aLamps. The children of a lamp node are not walked any further.
                    break;
                }
                continue;
            }
            // The tint is not inherited: each node's own text decides whether its direct shapes
            // are painted. Body passes the tint to its cube, while Cabin, which has no ColorIndex,
            // passes null.
            PlainSetUp(group, car, std::strstr(text, "ColorIndex=1") ? tint : nullptr);
            continue;
        }
        if (auto* effect = NiDynamicCast<NiTextureEffect>(child)) {
            char name[96];
            // snprintf cuts a name that does not fit in 96 characters and still ends it with a
            // zero. Missing names count as empty strings.
            std::snprintf(name, sizeof name, "%s-%s", node->GetName() ? node->GetName() : "",
                          effect->GetName() ? effect->GetName() : "");
            effect->SetName(name);
            car.m_aChrome.push_back(NiPointer<NiTextureEffect>(effect));
            continue;
        }
        auto* shape = NiDynamicCast<NiGeometry>(child);
        // Stays null for a child that is not geometry and for a node without tint, so both leave
        // through the test for colours below.
        NiGeometryData* data = shape && tint ? shape->GetModelData() : nullptr;
        NiColorA* colours = data ? data->GetColors() : nullptr;
        if (!colours)
            continue;
        for (std::uint16_t v = 0; v < data->GetVertexCount(); ++v) {
            // The average is taken before any channel is overwritten. A white vertex gives grey 1
            // and, with the red tint, becomes about (0.78, 0.08, 0.08); alpha is left as it was.
            const float grey = (colours[v].r + colours[v].g + colours[v].b) * (1.0f / 3.0f);
            colours[v].r = grey * tint->r;
            colours[v].g = grey * tint->g;
            colours[v].b = grey * tint->b;
        }
        // The colours were written through a raw pointer, so the geometry data has to be told that
        // they changed.
        data->MarkChanged(NiGeometryData::COLOR_MASK);
    }
}

// The plain car's creation: the model from the cache under a placed root,
// the one walk, the shadow decal, and one update of the states and transforms.
__attribute__((noinline)) void BuildPlainCar(SPlainCar& car, CVoskNiGeometryCache& cache, const char* path,
                                             NiNode* parent, const NiColor& tint, unsigned int count)
{
    NiPointer<NiNode> model;
    // Asks for the node BENCH from the model file. Both this call and the release of the local
    // reference to the model fall inside the caller's timed span.
    cache.Get(path, nullptr, "BENCH", model, "", false);
    car.m_spRoot = new NiNode;
    car.m_spRoot->AttachChild(model);
    char name[64];
    // The running count gives each car's root its own name, VehicleRoot of BENCH_0 for the first.
    std::snprintf(name, sizeof name, "VehicleRoot of BENCH_%u", count);
    car.m_spRoot->SetName(name);
    car.m_spRoot->SetTranslate(NiPoint3(0.0f, 0.0f, 0.0f));
    parent->AttachChild(car.m_spRoot);
    PlainSetUp(car.m_spRoot, car, &tint);
    // The node survives being detached because m_spShadowNode still refers to it. The model may
    // have none, so the pointer is tested first.
    if (car.m_spShadowNode && car.m_spShadowNode->GetParent())
        car.m_spShadowNode->GetParent()->DetachChild(car.m_spShadowNode);
    // The decal is held by the car only and is not attached to its tree, so the updates below do
    // not reach it.
    car.m_spShadow = MakeShadowShape("shadowquad", 150, nullptr);
    // The updates come last, when the root has its parent, the lamps have their new properties and
    // the shadow node is gone, so one pass covers the finished tree.
    car.m_spRoot->UpdatePropertyState();
    car.m_spRoot->UpdateEffectState();
    car.m_spRoot->UpdateDownward(-1.0f, true);
}

void BM_PlainCarSetUp(benchmark::State& state)
{
    Folder();
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("bench", false, false);
    NiPointer<NiNode> parent = new NiNode;
    VoskString path;
    AppGetDataPath(path, VoskString("bench.nif"), "vehicle");
    // The red of colorset_0 in the settings file, scaled from 0..255 to 0..1: 200 / 255 is about
    // 0.78 and 20 / 255 about 0.08.
    const NiColor red(200.0f / 255.0f, 20.0f / 255.0f, 20.0f / 255.0f);
    double seconds = 0.0;
    unsigned int count = 0;
    for (auto _ : state) {
        SPlainCar car;
        const auto start = std::chrono::steady_clock::now();
        BuildPlainCar(car, *cache, path.GetChars(), parent, red, count++);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(car.m_apkWheels[3]);
        // Checking and tear-down are kept out of the library's time; the clock behind g_fPlain has
        // already been read.
        state.PauseTiming();
        // The plain side must have found what the game's car holds.
        if (!car.m_apkWheels[0] || !car.m_apkWheels[1] || !car.m_apkWheels[2] || !car.m_apkWheels[3] ||
            car.m_aLamps.size() != 9 || car.m_aChrome.size() != 1 || !car.m_spShadowNode) {
            state.SkipWithError("the plain set-up missed a wheel, lamp, chrome or the shadow node");
            // SkipWithError marks the run as failed but does not leave the loop, so the break is
            // needed.
            break;
        }
        // Without this the parent would keep each car, and its child list would grow with the
        // iterations.
        parent->DetachChild(car.m_spRoot);
        // Assigning an empty car releases the old one here, while the timer is paused; left to the
        // end of the scope, that release would count as benchmark time.
        car = SPlainCar();
        state.ResumeTiming();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BuildGraphicalVehicle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCarSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheLoadAndClone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Building one graphical vehicle in its twenty steps (its model from the geometry cache) beside "
        "a plain\nset-up of the same car (the same cache, root, paint, shadow decal, wheels, lamps and "
        "chrome, one\nupdate). Goal: at most 2 x the plain set-up. Only the creation is timed.\n");
    // All three times are needed, as the build is divided by both the plain set-up and the cache.
    // With a filter that leaves one out, this line is not printed.
    if (g_fBuild > 0.0 && g_fPlain > 0.0 && g_fCache > 0.0)
        std::printf("build %.1f us, plain set-up %.1f us: %.2f x (goal at most 2 x); the cache alone %.1f us "
                    "(%.2f x)\n",
                    1e6 * g_fBuild, 1e6 * g_fPlain, g_fBuild / g_fPlain, 1e6 * g_fCache, g_fBuild / g_fCache);
    return result;
}
