// Track objects, each beside the plainest peer doing the same work in the
// same run:
// - Pick-ups: 60 spawn points checking 8 cars per frame, beside a plain loop
//   of squared distances over the same positions. Goal: at most 1.5x.
// - Modifiers: 2,000 dedicated-object names against 100 wildcard modifiers,
//   beside fnmatch over the same names and patterns. Goal: at most 1.5x.
// - Race frame: the game-object update of a level with 8 cars, 300 dedicated
//   objects (100 of them fading), 60 spawn points and 40 triggers. Goal:
//   under 1 ms on one core.
#include "../../tests/support/CubeShape.h"
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "physics/GlobalPhysicsOptions.h"
#include "trackside/AppGOESpawnPoint.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The legend in main and the head comment spell these counts out as plain text, so a changed value
// has to be changed there too. kFading is a share of kDedicated, not an addition to it: 100 of the
// 300 props fade.
constexpr int kSpawnPoints = 60;
constexpr int kCars = 8;
constexpr int kDedicated = 300;
constexpr int kFading = 100;
constexpr int kTriggers = 40;
constexpr int kNames = 2000;
constexpr int kModifiers = 100;

NiTriShape* Cube(float h) { return MakeCubeShape(h); }

// Builds one scene node and hangs it under the parent. An empty text leaves the node without
// string data, as for the cars, and a cube size of 0 leaves it without geometry, as for the spawn
// points. Only the local position is set here, so the caller has to update the root before reading
// world positions.
NiNode* Node(NiNode* parent, const std::string& name, const std::string& text, const NiPoint3& at, float cube)
{
    auto* node = new NiNode;
    node->SetName(name.c_str());
    node->SetTranslate(at);
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    if (cube > 0.0f)
        node->AttachChild(Cube(cube));
    parent->AttachChild(node);
    return node;
}

// The process's data folder, removed when the process ends.
struct SDataFolder {
    // The process id in the name keeps two runs at the same time from sharing, and at their end
    // deleting, one folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvu-bench-trackside-" + std::to_string(::getpid()));
    ~SDataFolder()
    {
        // The overloads taking an error code are used because this runs in a destructor at process
        // end, where an exception would terminate the program. A failed removal just leaves the
        // folder behind.
        std::error_code ec;
        // PrepareData made this folder the working directory, so the process steps out of it
        // before it is deleted.
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }
};

// A data folder with "bonus.ini" and the nitro model, made once.
void PrepareData()
{
    // A function static, so it outlives every scene and is destroyed at normal process exit. It
    // must stay above s_bDone, whose initialiser reads it.
    static const SDataFolder s_kFolder;
    // The initialiser of a static runs once, however many scenes call PrepareData, so files and
    // registrations are not repeated for each benchmark.
    static const bool s_bDone = [] {
        const auto& dir = s_kFolder.dir;
        std::filesystem::create_directories(dir / "data" / "nif");
        std::filesystem::create_directories(dir / "data" / "ini");
        // The "./" prefix and the "data/nif" path below are relative, so the working directory has
        // to change before either is used.
        std::filesystem::current_path(dir);
        NiRegisterEngineClasses();
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a level can read it. The scene's warm-up frames have to last longer than this FadeInTime
        // of 0.1.
        std::ofstream(dir / "data" / "ini" / "bonus.ini") << "[BonusPropertiesRace]\r\nFadeInTime=0.1\r\n";
        NiPointer<NiNode> model = new NiNode;
        // The same name is used for the saved file and for SpawnThis in the spawn point text of
        // RaceScene; the three belong together.
        model->SetName("NitroBig");
        NiStream saver;
        saver.InsertObject(model);
        saver.Save("data/nif/NitroBig.nif");
        return true;
    }();
    (void)s_bDone;
}

// The race level of the frame benchmark: cars spread along the track,
// spawn points, props (some fading) and triggers between them.
struct RaceScene {
    CVoskRCPtr<CRaceGameLevel> level;
    NiPointer<NiNode> root;
    // Plain pointers to objects that belong to the level's set-up. They are for use only while
    // this scene exists, and nothing here deletes them.
    std::vector<CVehicle*> cars;
    std::vector<CAppGOESpawnPoint*> spawnPoints;

    // The order matters: nodes with their settings text come first, then the pass that turns them
    // into game objects, then the fades, the cars and the warm-up frames. The count parameter
    // spawnPoints hides the member of the same name, hence the this-> further down.
    RaceScene(int spawnPoints, int dedicated, int fading, int triggers)
    {
        PrepareData();
        level = new CRaceGameLevel(nullptr, 0);
        root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->LoadMaterials();
        STracksideSetup setup;
        RegisterTracksideTypes(level.Get(), setup);
        // A grid of six columns 300 apart and rows 1000 apart: point 59 lands in column 5, row 9,
        // at (1500, 9000, 10).
        for (int i = 0; i < spawnPoints; ++i)
            Node(root, "bonus" + std::to_string(i),
                 "[General]\r\nType=SpawnPoint\r\n[SpawnProperties]\r\nSpawnThis=NitroBig\r\n",
                 NiPoint3(static_cast<float>(i % 6) * 300.0f, static_cast<float>(i / 6) * 1000.0f, 10.0f),
                 0.0f);
        // Ten props per row, 100 apart, starting at x 2000, which is beyond the last spawn point
        // column at 1500. Prop 299 stands at (2900, 2900, 2).
        for (int i = 0; i < dedicated; ++i)
            Node(root, "Prop" + std::to_string(i),
                 "[General]\r\nType=DedicatedObject\r\nPhysics=1\r\nPoliceBlockade=1\r\n[Physics]\r\nfeed="
                 "box\r\n",
                 NiPoint3(static_cast<float>(i % 10) * 100.0f + 2000.0f, static_cast<float>(i / 10) * 100.0f,
                          2.0f),
                 2.0f);
        for (int i = 0; i < triggers; ++i)
            Node(root, "Zone" + std::to_string(i),
                 "[General]\r\nType=TriggerVehicleSurface\r\n[Surface]\r\nType=Water\r\n[Physics]\r\nfeed="
                 "box\r\n",
                 NiPoint3(-2000.0f, static_cast<float>(i) * 250.0f, 0.0f), 20.0f);
        // Works out world positions from the local ones before the creation pass looks at the
        // nodes.
        root->Update(0.0f, true);
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->CreateAllNow(nullptr);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        level->Finalize(context, false);
        int fadingLeft = fading;
        // Objects are found by walking the slots and testing their type; dynamic_cast gives null
        // for another type and for a null pointer, so neither needs a check of its own.
        for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i) {
            CVoskGameObject* object = level->GetObjectAt(i);
            if (auto* spawn = dynamic_cast<CAppGOESpawnPoint*>(object))
                this->spawnPoints.push_back(spawn);
            if (auto* prop = dynamic_cast<CAppGameObjectDedicated*>(object); prop && fadingLeft > 0) {
                // Delay and fade time are set before StartRemoval. At 0.02 per frame a fade of
                // 1.0e6 would take 50 million frames, so the number of fading props stays steady
                // while frames are timed.
                prop->m_kSettings.m_fDelayBeforeFade = 0.0f;
                prop->m_kSettings.m_fFadeTime = 1.0e6f; // fades for the whole run
                prop->StartRemoval();
                --fadingLeft;
            }
        }
        // The cars line up at x -1000, 700 apart in y, so each is at least 1000 units from the
        // nearest spawn point column at x 0. Car 0 alone is human and gets the human driver class.
        for (int c = 0; c < kCars; ++c) {
            NiNode* node =
                Node(root, "car" + std::to_string(c), "", NiPoint3(-1000.0f, c * 700.0f, 12.0f), 10.0f);
            auto* car = new CVehicle(VoskString("car"), nullptr);
            car->SetNode(node, 1);
            car->SetHumanPlayer(c == 0);
            level->AddGameObject(car);
            CVehicleDriver* driver = c == 0 ? new CAppHumanVehicleDriver(VoskString("driver"), nullptr)
                                            : new CVehicleDriver(VoskString("driver"), nullptr);
            driver->SetVehicle(car);
            level->AddGameObject(driver);
            cars.push_back(car);
        }
        // The car nodes were attached after the first update, so their world positions are only
        // right from here on.
        root->Update(0.0f, true);
        // The bonuses spawn and fade in; then every spawn point checks the cars.
        level->SetPhysicsEnabled(false);
        // Twenty frames cover the times 0 to 0.38, well past the fade-in of 0.1. The benchmarks
        // carry on from time 1, so the clock does not run backwards.
        for (int frame = 0; frame < 20; ++frame)
            Frame(static_cast<float>(frame) * 0.02f);
    }
    // Runs one level update at the given time. The step is fixed at 0.02, so a caller that
    // advances time should do it by the same amount.
    void Frame(float time)
    {
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fTime = time;
        context.m_fDelta = 0.02f;
        level->Update(context);
    }
};

// Calls Update on the spawn points directly instead of through the level, so the other objects'
// updates stay out of the figure. The time is held at 1, which makes each iteration repeat the
// same frame.
void BM_SpawnPointPickUps(benchmark::State& state)
{
    RaceScene scene(kSpawnPoints, 0, 0, 0);
    CVoskGameFrameContext context;
    context.m_pkLevel = scene.level.Get();
    context.m_fTime = 1.0f;
    int active = 0;
    // A point that is not active would not be doing the work to be measured, so the run is refused
    // unless all 60 are.
    for (CAppGOESpawnPoint* spawn : scene.spawnPoints)
        active += spawn->GetState() == CAppGOESpawnPoint::STATE_ACTIVE ? 1 : 0;
    if (active != kSpawnPoints) {
        // Static, so the text behind c_str() still exists after this function returns.
        static std::string s_why;
        s_why = "spawn points not active: " + std::to_string(active) + " of " +
                std::to_string(scene.spawnPoints.size());
        for (CAppGOESpawnPoint* spawn : scene.spawnPoints) {
            const NiPoint3& at = spawn->GetModel()->GetWorldTranslate();
            s_why += " " + std::to_string(spawn->GetState()) + "@" + std::to_string(int(at.x)) + "," +
                     std::to_string(int(at.y));
        }
        for (CVehicle* car : scene.cars)
            s_why += " car@" + std::to_string(int(car->GetNode()->GetWorldTranslate().x)) + "," +
                     std::to_string(int(car->GetNode()->GetWorldTranslate().y));
        // This does not leave the function; once an error is set, the timing loop below runs no
        // iterations.
        state.SkipWithError(s_why.c_str());
    }
    for (auto _ : state) {
        for (CAppGOESpawnPoint* spawn : scene.spawnPoints)
            spawn->Update(context);
        benchmark::ClobberMemory();
    }
    // 60 times 8 gives 480 checks per iteration, the same count as in the reference, so the two
    // item rates compare directly.
    state.SetItemsProcessed(state.iterations() * kSpawnPoints * kCars);
}

// Builds the same scene only to copy its positions into flat vectors; the building and copying
// happen before timing starts.
void BM_PlainDistanceLoop(benchmark::State& state)
{
    RaceScene scene(kSpawnPoints, 0, 0, 0);
    std::vector<NiPoint3> bonuses, cars;
    for (CAppGOESpawnPoint* spawn : scene.spawnPoints)
        bonuses.push_back(spawn->GetModel()->GetWorldTranslate());
    for (CVehicle* car : scene.cars)
        cars.push_back(car->GetNode()->GetWorldTranslate());
    int hits = 0;
    for (auto _ : state) {
        for (const NiPoint3& b : bonuses)
            for (const NiPoint3& c : cars) {
                const NiPoint3 d = c - b;
                // Compares with 700 squared, which saves a square root. The sum is formed first,
                // then compared, then 1 or 0 is added. The cars stand 1000 or more away in x, so
                // no pair counts and hits stays 0.
                hits += d.x * d.x + d.y * d.y + d.z * d.z < 490000.0f ? 1 : 0;
            }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kSpawnPoints * kCars);
}

std::vector<std::string> PropNames()
{
    static const char* const kKinds[] = {"Cone", "Fence",   "Barrel", "Sign",
                                         "Lamp", "Barrier", "Tyre",   "Crate"};
    std::vector<std::string> names;
    // The number makes each name unique, and multiples of 3 end in Small: 3 gives "Sign_3Small", 4
    // gives "Lamp_4Big".
    for (int i = 0; i < kNames; ++i)
        names.push_back(std::string(kKinds[i % 8]) + "_" + std::to_string(i) + (i % 3 ? "Big" : "Small"));
    return names;
}

// Prefix, contains and exact patterns as settings files give them.
std::vector<std::string> Patterns()
{
    static const char* const kKinds[] = {"Cone", "Fence",   "Barrel", "Sign",
                                         "Lamp", "Barrier", "Tyre",   "Crate"};
    std::vector<std::string> patterns;
    // The three kinds alternate: 0 gives "Cone_0*", 1 gives "*7Big", 2 gives "Barrel_26Small". The
    // middle kind tests the end of a name, so "*7Big" fits both "Crate_7Big" and "Fence_17Big".
    for (int i = 0; i < kModifiers; ++i) {
        if (i % 3 == 0)
            patterns.push_back(std::string(kKinds[i % 8]) + "_" + std::to_string(i) + "*");
        else if (i % 3 == 1)
            patterns.push_back("*" + std::to_string(i * 7) + "Big");
        else
            patterns.push_back(std::string(kKinds[i % 8]) + "_" + std::to_string(i * 13) + "Small");
    }
    return patterns;
}

void BM_ModifierMatching(benchmark::State& state)
{
    std::string text;
    const std::vector<std::string> patterns = Patterns();
    // Each pattern becomes a section whose FadeTime is its own index, the same value the fnmatch
    // loop assigns on a match. Index 1 yields WildCard=*7Big with FadeTime=1.
    for (int i = 0; i < kModifiers; ++i)
        text += "[DedicatedObjectSettings" + std::to_string(i) + "]\r\nWildCard=" + patterns[i] +
                "\r\nFadeTime=" + std::to_string(i) + "\r\n";
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("settings"), VoskString(text.c_str())));
    CAppGameObjectDedicatedType type(nullptr, nullptr);
    type.LoadModifiers(ini.Get());
    // With fewer modifiers loaded the loop would do less work than the reference and look faster
    // than it is.
    if (type.GetModifierCount() != kModifiers)
        state.SkipWithError("modifiers not loaded");
    const std::vector<std::string> names = PropNames();
    float sum = 0.0f;
    for (auto _ : state) {
        for (const std::string& name : names) {
            // Fresh settings for each name, so that a value set for one name cannot carry over to
            // the next.
            SDedicatedSettings settings;
            std::uint32_t flags = 0;
            type.ApplyModifiers(name.c_str(), settings, flags);
            sum += settings.m_fFadeTime;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNames * kModifiers);
}

void BM_FnmatchReference(benchmark::State& state)
{
    const std::vector<std::string> patterns = Patterns();
    const std::vector<std::string> names = PropNames();
    float sum = 0.0f;
    for (auto _ : state) {
        for (const std::string& name : names) {
            // A name that fits no pattern keeps 8. There is no early exit, so the last match wins:
            // "Sign_307Big" fits pattern 1 ("*7Big") and pattern 3 ("Sign_3*") and ends with 3.
            float fade = 8.0f;
            for (int i = 0; i < kModifiers; ++i)
                if (fnmatch(patterns[i].c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                    fade = static_cast<float>(i);
            sum += fade;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNames * kModifiers);
}

void BM_RaceFrameObjects(benchmark::State& state)
{
    RaceScene scene(kSpawnPoints, kDedicated, kFading, kTriggers);
    int fading = 0, active = 0;
    // Counted before timing and reported as counters, so a reader can see whether the expected 100
    // props really are fading in the measured frames.
    for (std::uint32_t i = 0; i < scene.level->GetObjectSlotCount(); ++i)
        if (auto* prop = dynamic_cast<CAppGameObjectDedicated*>(scene.level->GetObjectAt(i))) {
            fading += prop->m_kFade.m_iPhase == SEffectFade::PHASE_FADING ? 1 : 0;
            active += prop->IsActive() ? 1 : 0;
        }
    state.counters["fading"] = fading;
    state.counters["activeProps"] = active;
    float time = 1.0f;
    for (auto _ : state) {
        // The same step as the delta inside Frame, so time and delta agree.
        time += 0.02f;
        scene.Frame(time);
    }
}

// Microseconds let the race frame be read straight against its goal of 1000.
BENCHMARK(BM_SpawnPointPickUps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDistanceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModifierMatching)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FnmatchReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrameObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Pick-ups: 60 spawn points checking 8 cars (their whole update); reference BM_PlainDistanceLoop\n"
        "  (squared distances over the same positions). Goal: <= 1.5x.\n"
        "Modifiers: 2,000 prop names against 100 wildcard modifiers; reference BM_FnmatchReference\n"
        "  (fnmatch, case folded, over the same names and patterns). Goal: <= 1.5x.\n"
        "Race frame: the game-object update of 8 cars, 300 props (100 fading), 60 spawn points and\n"
        "  40 triggers (physics not stepped). Goal: < 1000 us on one core.\n");
}
