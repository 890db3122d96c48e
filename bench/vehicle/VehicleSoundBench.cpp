// The sound of 8 cars, each with layered engine (4 layers over 5 gears),
// skid, dust and water loops, engine fire and turbo, updated once a frame
// with position, velocity, skid and damage on a back end whose device calls
// cost nothing, beside a plain loop that makes the same source calls (the
// engine curves evaluated as plain arrays, the skid level followed and the
// sources moved), in the same run. Goal: at most 1.5 times the plain loop and
// under 20 microseconds per car.
#include "../BenchCarSound.h"
#include "../BenchMain.h"
#include "../BenchSndEngine.h"

#include "app/sound/SndSource.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both benchmarks build an SScene, which writes the settings files to a temporary directory,
// installs the bench engine and loads the cars. CarState then turns a car number and a frame
// number into gear, revs, skid and damage, so both loops see the same inputs. BM_CarSound passes
// them to each car's CAudibleVehicle, while BM_PlainSourceCalls works out volumes and pitches
// itself and sets them on sources it created. Only the frame loops are inside the clock readings.
// Each benchmark leaves its cost in a global, from which main prints the ratio.
constexpr int kCars = 8;
constexpr int kFramesPerIteration = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// Overwritten by each run of its benchmark, so the last run counts. Zero means the benchmark did
// not run, and main then prints no ratio.
double g_fCarSound = 0.0; // microseconds per car and frame
double g_fPlain = 0.0;

using bench_snd::CBenchEngine;

// A car whose speed, revs, skid and damage the benchmark sets.
class BenchCar : public CVehicle {
public:
    BenchCar() : CVehicle(VoskString("car"), nullptr) {}
    // Writes the inherited driving state directly, so no driving step is needed before the sound
    // reads it. Speed stays at 20 whatever the revs are, and all wheels get the same skid.
    void Set(int gear, float rpm, float skid)
    {
        m_iCurrentGear = gear;
        m_fEngineSpeed = rpm;
        m_fSpeed = 20.0f;
        for (VehicleWheelState& w : m_akWheelStates)
            w.m_fSkidIntensity = skid;
    }
};

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line runs. The directory must already exist, as a stream creates none.
void Write(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Changes state of the whole process, namely the working directory and the engine instance, so
// only one scene may live at a time. The destructor puts the directory back.
struct SScene {
    // Filled in before the constructor's body runs, and so before the change of directory below.
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    CBenchEngine* engine = nullptr;
    // These handles hold the cars; the plain pointers in the next member are good only while the
    // handles are there.
    std::vector<CVoskGameObjectHandle> holds;
    std::vector<BenchCar*> cars;

    SScene()
    {
        // A writable array, because mkdtemp replaces the X characters in place and returns a
        // pointer to the same array.
        char pattern[] = "/tmp/korvu_bench_vsound_XXXXXX";
        dir = mkdtemp(pattern);
        // The relative paths from here on, in the writes and in the later opening of settings,
        // depend on this directory.
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        std::filesystem::create_directories("data/Sound");
        Write("data/Sound/DefCarSound.ini", bench_car::EngineFile());
        Write("data/Sound/VehicleSettings.ini", "[General]\nUseNewCarEngineModel=1\n");
        Write("data/Sound/DamageSettings.ini",
              "[DiscreteImpactTresholds]\n0=2\n1=5\n2=10\n[Default]\nCOUNT=4\n"
              "0=HIT\n1=HIT\n2=HIT\nSlide=HIT\n");
        Write("data/Sound/ParticlesSettings.ini", "[General]\nDust=LOOP\nWater=LOOP\n");
        Write("data/Sound/SkidSettings.ini", "[SkidSounds]\nSkidding=LOOP\n");
        Write("data/Sound/HornSettings.ini", "[HornSound]\nHorn=HIT\n");
        // The steps 0.2, 0.5 and 0.8 are repeated as constants in the plain loop's choice of fire
        // step; change both together.
        Write("data/Sound/EngineOnFireSettings.ini",
              "[EngineOnFireSteps]\nCOUNT=3\n0=A\n1=B\n2=C\n[A]\nSound=LOOP\n"
              "MinimalDamage=0.2\n[B]\nSound=LOOP\nMinimalDamage=0.5\n[C]\n"
              "Sound=LOOP\nMinimalDamage=0.8\n");
        Write("data/Sound/TurboSettings.ini", "[Sounds]\nIgniting=HIT\nStreaming=LOOP\n");
        CSndEngine::DestroyInstance();
        engine = new CBenchEngine;
        CSndEngine::InstallInstance(engine);
        engine->Initialize(2, 0x800000, false);
        // Defines the names HIT and LOOP that the settings files above refer to, so the types are
        // loaded before any car is. NrSndTypes has to match the number of SndType sections.
        CVoskRCPtr<CVoskIniFile> types(new CVoskIniFakeFile(
            "types.ini",
            "[SndTypeGeneral]\nNrSndTypes=3\n[SndType0]\nName=ENGINE\nFileName=engine\nVolume=1\n"
            "PreloadOnSndTypeCreate=0\n[SndType1]\nName=HIT\nFileName=hit\nVolume=1\n"
            "PreloadOnSndTypeCreate=0\n[SndType2]\nName=LOOP\nFileName=loop\nVolume=1\n"
            "PreloadOnSndTypeCreate=0\n"));
        engine->LoadSoundTypes(types.Get(), "Sound", 0);
        CVoskCarSoundLayerSet::ResetFader(1.0f);
        for (int c = 0; c < kCars; ++c) {
            auto* car = new BenchCar;
            holds.emplace_back(car);
            cars.push_back(car);
            auto* audible = new CAudibleVehicle(car, 0);
            CVoskRCPtr<CVoskIniFile> settings;
            CVoskIniFileSystem::OpenRef(settings, "data/Sound/VehicleSettings.ini");
            // The engine layers are tried only if the settings loaded. A failure prints a line and
            // the run goes on, so a figure that comes with this message does not stand for the
            // full sound.
            if (!audible->Load(settings.Get(), 0) || !audible->LoadEngineSoundLayers(false))
                std::fprintf(stderr, "car sound did not load\n");
            car->SetAudible(audible);
            // Dust and turbo are switched on once here; the timed loop does not touch them again.
            car->GetAudible()->SetDustSurface(true);
            car->GetAudible()->StartTurbo();
        }
    }
    // The order matters: the cars' handles go before the engine their sounds were made with, and
    // the process leaves the temporary directory before it is deleted.
    ~SScene()
    {
        holds.clear();
        CSndEngine::DestroyInstance();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// Depends on nothing but its two inputs, which keeps the two benchmarks comparable. With 5 gears,
// car 1 at frame 200 gets gear (1 + 1) % 5 = 2, revs 800 + 8311 % 6000 = 3111, skid 0.13 and
// damage 0.21.
void CarState(int car, int frame, int& gear, int& rpm, float& skid, float& damage)
{
    gear = (frame / 200 + car) % bench_car::kGears;
    rpm = 800 + (frame * 37 + car * 911) % 6000;
    skid = static_cast<float>((frame + car * 13) % 100) * 0.01f;
    damage = static_cast<float>((frame / 10 + car) % 100) * 0.01f;
}

void BM_CarSound(benchmark::State& state)
{
    SScene scene;
    // Runs on across iterations instead of starting again, so later iterations continue the script
    // where the last one stopped.
    int frame = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f, ++frame)
            for (int c = 0; c < kCars; ++c) {
                int gear, rpm;
                float skid, damage;
                CarState(c, frame, gear, rpm, skid, damage);
                BenchCar& car = *scene.cars[static_cast<std::size_t>(c)];
                car.Set(gear, static_cast<float>(rpm), skid);
                // Damage is enabled on a car's first frame only; later frames take the empty
                // branch. The next line needs the object to exist.
                car.GetDamage() ? void() : car.EnableDamage();
                car.GetDamage()->m_fDamage = damage;
                CAudibleVehicle& sound = *car.GetAudible();
                // Cars stand 100 units apart in x and move one unit in y per frame. The velocity
                // below is a constant and is not derived from this movement.
                sound.SetPosition(NiPoint3(static_cast<float>(c * 100), static_cast<float>(frame), 0.0f));
                sound.SetVelocity(NiPoint3(0.0f, 30.0f, 0.0f));
                sound.Update(kFrame);
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds become microseconds per car and frame: 2 iterations are 2 x 1000 x 8 = 16,000 car
    // updates, so 0.08 s would give 5 us.
    g_fCarSound = 1e6 * seconds / (static_cast<double>(state.iterations()) * kFramesPerIteration * kCars);
    state.counters["us per car"] = g_fCarSound;
}

// The same calls by hand: the layers' curves as plain arrays, the skid level
// followed, the fire step picked, and every source of the car moved.
void BM_PlainSourceCalls(benchmark::State& state)
{
    // Needed here for its engine; the scene's own cars are loaded too but never updated in this
    // benchmark.
    SScene scene;
    // The layers take the first places of a car's block and the others follow in the order named,
    // which is why the skid source is found at kLayers + 2.
    constexpr int kSourcesPerCar = bench_car::kLayers + 6; // dust, water, skid, fire, two turbo
    std::vector<CVoskRCPtr<CSndSource>> sources;
    for (int i = 0; i < kCars * kSourcesPerCar; ++i) {
        sources.push_back(scene.engine->CreateSource("LOOP", true, 0));
        sources.back()->Play(true);
    }
    struct SCurve {
        int x[bench_car::kPoints];
        int y[bench_car::kPoints];
    };
    // One flat table ordered by layer, then gear, then four curves. The timed loop reads curve 0
    // for volume and curve 2 for pitch.
    std::vector<SCurve> curves(bench_car::kLayers * bench_car::kGears * 4);
    for (int l = 0; l < bench_car::kLayers; ++l)
        for (int g = 0; g < bench_car::kGears; ++g)
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < bench_car::kPoints; ++i) {
                    SCurve& curve = curves[static_cast<std::size_t>((l * bench_car::kGears + g) * 4 + c)];
                    curve.x[i] = i * 14;
                    // Curves 2 and 3 are lowered by 60 because pitch is an offset in percent: a
                    // value of -20 becomes (-20 + 100) x 0.01 = 0.8.
                    curve.y[i] = bench_car::PointY(l, g, c, i) - (c >= 2 ? 60 : 0);
                }
    // Finds the segment holding x and interpolates, cutting the result towards zero. Between (14,
    // 10) and (28, 25), x = 21 gives 17.5 and so 17. The search stops at the last segment, so an x
    // beyond the last point extends that segment's line.
    auto evaluate = [](const SCurve& c, int x) {
        int i = 1;
        while (i < bench_car::kPoints - 1 && !(x < c.x[i]))
            ++i;
        const double t = double(x - c.x[i - 1]) / double(c.x[i] - c.x[i - 1]);
        return static_cast<int>(std::trunc(c.y[i - 1] + t * (c.y[i] - c.y[i - 1])));
    };
    const int minRpm[bench_car::kGears] = {800, 1500, 2000, 2500, 3000};
    const int maxRpm[bench_car::kGears] = {5000, 5500, 6000, 6000, 6500};
    std::vector<float> skidLevel(kCars, 0.0f);
    int frame = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerIteration; ++f, ++frame)
            for (int c = 0; c < kCars; ++c) {
                int gear, rpm;
                float skid, damage;
                CarState(c, frame, gear, rpm, skid, damage);
                CSndSource* const* s = reinterpret_cast<CSndSource* const*>(
                    &sources[static_cast<std::size_t>(c * kSourcesPerCar)]);
                const int above = rpm - minRpm[gear], range = maxRpm[gear] - minRpm[gear];
                // Revs as a percentage of the gear's range, held to 0 to 100. In gear 1, 3500 revs
                // lie 2000 above 1500 in a range of 4000, giving 50.
                const int p = above <= 0 ? 0 : above >= range ? 100 : int(double(above) / range * 100.0);
                for (int l = 0; l < bench_car::kLayers; ++l) {
                    const SCurve* g = &curves[static_cast<std::size_t>((l * bench_car::kGears + gear) * 4)];
                    s[l]->SetVolume(std::min(float(evaluate(g[0], p)) * 0.01f, 1.0f));
                    s[l]->SetPitch(std::clamp((float(evaluate(g[2], p)) + 100.0f) * 0.01f, 0.1f, 4.0f));
                }
                float& level = skidLevel[static_cast<std::size_t>(c)];
                // Closes a sixth of the gap per frame at this frame length: from 0 towards 0.6 the
                // level goes to 0.1, then about 0.183. The cap of 1 keeps a longer frame from
                // overshooting.
                level += std::min(10.0f * kFrame, 1.0f) * (std::clamp(skid, 0.0f, 1.0f) - level);
                CSndSource* skidSource = s[bench_car::kLayers + 2];
                skidSource->SetVolume(level);
                skidSource->SetPitch(0.5f + level);
                // Tested from the highest threshold down, so damage 0.55 gives step 1. Nothing
                // uses the result, hence DoNotOptimize, which keeps the choice from being removed.
                const int fire = damage >= 0.8f ? 2 : damage >= 0.5f ? 1 : damage >= 0.2f ? 0 : -1;
                benchmark::DoNotOptimize(fire);
                const float position[3] = {static_cast<float>(c * 100), static_cast<float>(frame), 0.0f};
                const float velocity[3] = {0.0f, 30.0f, 0.0f};
                for (int i = 0; i < kSourcesPerCar; ++i) {
                    s[i]->SetPosition(position);
                    s[i]->SetVelocity(velocity);
                }
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = 1e6 * seconds / (static_cast<double>(state.iterations()) * kFramesPerIteration * kCars);
    state.counters["us per car"] = g_fPlain;
}

BENCHMARK(BM_CarSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSourceCalls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Sound of 8 cars (engine layers, skid, dust and water, fire, turbo), 1,000 frames per iteration, "
        "beside a\nplain loop making the same source calls. Goal: at most 1.5 x the plain loop and under 20 "
        "us "
        "per car.\n");
    // Either figure is zero if its benchmark was filtered out, so this also guards the division.
    if (g_fCarSound > 0.0 && g_fPlain > 0.0)
        std::printf(
            "car sound %.3f us per car, plain loop %.3f us per car: %.2f x (goal at most 1.5 x, under "
            "20 us)\n",
            g_fCarSound, g_fPlain, g_fCarSound / g_fPlain);
    return result;
}
