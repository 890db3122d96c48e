// Detail levels of 20 cars drawn by two cameras (a moving main camera and a
// far mirror) over 10,000 frames: each car's update state takes the frame,
// evaluates its level for each camera, culls its fifteen named parts on a
// change and runs its per-draw work; beside a plain loop computing the same
// distances and levels, flipping the same culled flags and doing the per-draw
// work that has an effect on these cars (the light words from the controls),
// in the same run. Goal: at most 1.5 times the plain loop.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleUpdateState.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCars = 20;
const int kFrames = BenchWork<int>(10000, 300);
constexpr float kDelta = 0.02f;

const char* const kDetailParts[] = {
    "Chrome stuff",      "L indicator left", "L indicator right",    "L rearlights",     "L headlights",
    "license plates",    "Windows",          "techy textured stuff", "Wheel left front", "Wheel left rear",
    "Wheel right front", "Wheel right rear", "textured stuff",       "Color #1",         "Color #2"};
const int kDetailMinLevels[] = {3, 3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 2, 1, 1};

double g_fStates = 0.0;
double g_fPlain = 0.0;

// The car's distance from the main camera runs back and forth through the bands.
float DetailCarX(int car, int frame)
{
    const float t = std::fmod(static_cast<float>(frame) * (0.9f + 0.05f * static_cast<float>(car)) +
                                  static_cast<float>(car) * 37.0f,
                              1400.0f);
    return t < 700.0f ? t : 1400.0f - t;
}

struct SDetailCars {
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    NiPointer<NiNode> root = new NiNode;
    std::vector<CVehicle*> cars;
    std::vector<CVoskRCPtr<CVehicleUpdateState>> states;
    NiPointer<NiCamera> main = new NiCamera;
    NiPointer<NiCamera> mirror = new NiCamera;

    SDetailCars()
    {
        CVehicleUpdateStateSettings::Set(new CVehicleUpdateStateSettings);
        EditGlobalVehicleOptions().m_bSurfaceDetection = false;
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        RegisterGraphicalVehicleType(level.Get());
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        for (int c = 0; c < kCars; ++c) {
            auto* car = new CVehicle(VoskString("car"), nullptr);
            NiPointer<NiNode> node = new NiNode;
            for (const char* part : kDetailParts) {
                NiPointer<NiNode> child = new NiNode;
                child->SetName(part);
                node->AttachChild(child);
            }
            root->AttachChild(node);
            car->SetNode(node, 1);
            level->AddGameObject(car);
            auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(
                level->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
            graphics->m_ucDeferredUpdate = 0;
            level->AddGameObject(graphics);
            car->Initialize(graphics);
            cars.push_back(car);
            states.push_back(CVoskRCPtr<CVehicleUpdateState>(new CVehicleUpdateState(car, context)));
        }
        mirror->SetTranslate(NiPoint3(0, 5000.0f, 0));
        mirror->Update(0.0f, false);
    }
    ~SDetailCars() { CVehicleUpdateStateSettings::Set(nullptr); }

    void Place(int frame)
    {
        for (int c = 0; c < kCars; ++c) {
            NiAVObject* node = cars[static_cast<std::size_t>(c)]->GetNode();
            node->SetTranslate(NiPoint3(DetailCarX(c, frame), 0, 0));
            node->Update(-1.0f, false);
        }
    }
};

void BM_DetailLevels(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        SDetailCars cars;
        CVoskGameFrameContext context;
        context.m_pkLevel = cars.level.Get();
        context.m_fDelta = kDelta;
        std::chrono::duration<double> spent{};
        for (int f = 0; f < kFrames; ++f) {
            cars.Place(f);
            const auto start = std::chrono::steady_clock::now();
            context.m_fTime = static_cast<float>(f) * kDelta;
            for (int c = 0; c < kCars; ++c) {
                CVehicleUpdateState* s = cars.states[static_cast<std::size_t>(c)].Get();
                NiAVObject* node = cars.cars[static_cast<std::size_t>(c)]->GetNode();
                s->Update(context);
                s->OnVisible(node, cars.main);
                s->OnVisible(node, cars.mirror);
            }
            spent += std::chrono::steady_clock::now() - start;
        }
        seconds += spent.count();
        // Only the frames' work counts: the set-up and the placing of the
        // cars (a scene update of every car) are the same on both sides.
        state.SetIterationTime(spent.count());
        benchmark::DoNotOptimize(cars.states[0]->GetLevel());
    }
    g_fStates = seconds / static_cast<double>(state.iterations());
}

// The same distances, bands and culled flags written flat.
void BM_PlainDetailLoop(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        SDetailCars cars;
        struct SPlain {
            int level = 0;
            std::vector<NiAVObject*> parts;
            // The light words derived from the controls and those applied.
            int requested[VLS_COUNT] = {0, 0, 0, 0, 0, 0, 0};
            int applied[VLS_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
        };
        std::vector<SPlain> plain(kCars);
        for (int c = 0; c < kCars; ++c) {
            auto* node = static_cast<NiNode*>(cars.cars[static_cast<std::size_t>(c)]->GetNode());
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                plain[static_cast<std::size_t>(c)].parts.push_back(node->GetAt(i));
        }
        const float bands[4] = {125.0f, 300.0f, 450.0f, 600.0f};
        float fraction = 1.0f;
        std::chrono::duration<double> spent{};
        for (int f = 0; f < kFrames; ++f) {
            cars.Place(f);
            const auto start = std::chrono::steady_clock::now();
            for (int c = 0; c < kCars; ++c) {
                SPlain& p = plain[static_cast<std::size_t>(c)];
                const CVehicle* car = cars.cars[static_cast<std::size_t>(c)];
                const NiPoint3 at = car->GetNode()->GetWorldTranslate();
                bool lightsDone = false;
                for (NiCamera* camera : {cars.main.Get(), cars.mirror.Get()}) {
                    float d = (camera->GetWorldTranslate() - at).Length();
                    // Computed as the states do (no division by a factor of 1).
                    const float k = camera->GetLODAdjust();
                    if (k > 0.05f && k < 5.0f && k != 1.0f)
                        d /= k;
                    int level = 1;
                    float a = 0.0f;
                    for (int b = 0; b < 4; ++b) {
                        if (d < bands[b]) {
                            level = 5 - b;
                            fraction = 1.0f - (d - a) / (bands[b] - a);
                            break;
                        }
                        a = bands[b];
                    }
                    if (level != p.level) {
                        p.level = level;
                        for (std::size_t i = 0; i < p.parts.size(); ++i)
                            p.parts[i]->SetAppCulled(level < kDetailMinLevels[i]);
                    }
                    // The per-draw work that does something for these cars:
                    // the light words from the controls, once a frame from
                    // the default light-state level on (no hull effect, skid
                    // marks, wheels, driver or animated parts to update).
                    if (!lightsDone && level >= VDL_MEDIUM) {
                        lightsDone = true;
                        const VehicleControlInput& controls = car->GetControls();
                        int* r = p.requested;
                        r[VLS_SIREN] = controls.m_ucFlagA ? 1 : 0;
                        r[VLS_BRAKE] = controls.m_fBrake > 0.001f ? 1 : 0;
                        r[VLS_HEAD] = controls.m_ucFlagB ? 1 : 0;
                        r[VLS_REAR] = r[VLS_HEAD] == 1 || r[VLS_BRAKE] == 1 ? 1 : 0;
                        r[VLS_REVERSE] = controls.m_iGear == 0 ? 1 : 0;
                        r[VLS_INDICATOR_LEFT] = 0;
                        r[VLS_INDICATOR_RIGHT] = 0;
                        for (int w = 0; w < VLS_COUNT; ++w)
                            p.applied[w] = r[w];
                    }
                }
            }
            spent += std::chrono::steady_clock::now() - start;
        }
        seconds += spent.count();
        // Only the frames' work counts: the set-up and the placing of the
        // cars (a scene update of every car) are the same on both sides.
        state.SetIterationTime(spent.count());
        benchmark::DoNotOptimize(plain[0].level);
        benchmark::DoNotOptimize(fraction);
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_DetailLevels)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDetailLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Detail levels of 20 cars drawn by two cameras, 10,000 frames per iteration, beside a plain loop\n"
        "computing the same distances and levels, flipping the same culled flags and deriving the same\n"
        "light words. Goal: at most 1.5 x.\n");
    if (g_fStates > 0.0 && g_fPlain > 0.0)
        std::printf("update states %.2f ms, plain loop %.2f ms: %.2f x (goal at most 1.5 x)\n",
                    1e3 * g_fStates, 1e3 * g_fPlain, g_fStates / g_fPlain);
    return result;
}
