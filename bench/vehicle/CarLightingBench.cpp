// The car lighting of 20 moving cars over 10,000 frames (each car samples the
// ground below it after every 10 units and fades towards the new colour),
// beside a plain loop doing the same ground queries and the same colour
// arithmetic (brightness, dimmer, fade blend), in the same run. Goal: at most
// 1.3 times the plain loop.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "support/NullVizMgr.h"
#include "vehicle/graphics/VehicleLighting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The legend in main repeats both counts as text. At kDelta per frame, one iteration plays 200
// seconds of driving.
constexpr int kCars = 20;
constexpr int kFrames = 10000;
constexpr float kDelta = 0.02f;

// Mean seconds per iteration, left here by each benchmark for main to compare. A benchmark that is
// called again overwrites its value, and one that was filtered out leaves 0.
double g_fLighting = 0.0;
double g_fPlain = 0.0;

// Road whose colour changes along x in bands of 40 units.
class BandVizMgr : public NullVizMgr {
public:
    BandVizMgr() : NullVizMgr("bands") {}
    std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                   NiPoint3& position, std::int32_t hint) override
    {
        // Four bands repeat every 160 units, with brightness 0.2, 0.45, 0.7 and 0.95: x 90 is in
        // band 2 and gives 0.7. Floor with the mask also holds for negative x, where -10 falls in
        // band 3.
        const int band = static_cast<int>(std::floor(point.x / 40.0f)) & 3;
        const float v = 0.2f + 0.25f * static_cast<float>(band);
        colour = NiColorA(v, v * 0.9f, v * 0.8f, 1.0f);
        flag = 0;
        // The point reported is on the ground at height 0, not at the car's height of 5; the
        // distance test of the plain loop depends on this.
        position = NiPoint3(point.x, point.y, 0.0f);
        return hint;
    }
};

NiPoint3 CarAt(int car, int frame)
{
    return NiPoint3(static_cast<float>(frame) * (0.8f + 0.02f * static_cast<float>(car)),
                    static_cast<float>(car) * 30.0f, 5.0f);
}

struct SCars {
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    // Handed to the level in the constructor and also kept as a plain pointer, through which the
    // plain loop makes its ground queries.
    BandVizMgr* viz = new BandVizMgr;
    std::vector<NiPointer<NiNode>> nodes;
    std::vector<CVoskRCPtr<CVehicleLighting>> lighting;

    SCars()
    {
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        NiPointer<NiNode> root = new NiNode;
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->SetVizMgr(viz, 0);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        // The nodes are attached but not moved afterwards; the position of a car reaches its
        // lighting as an argument of Update.
        for (int c = 0; c < kCars; ++c) {
            nodes.push_back(new NiNode);
            root->AttachChild(nodes.back());
            lighting.push_back(
                CVoskRCPtr<CVehicleLighting>(new CVehicleLighting(nodes.back(), nullptr, context)));
        }
    }
};

void BM_CarLighting(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        // The cars, their level and scene are set-up: only the frames count.
        state.PauseTiming();
        // Held by pointer so that the tear-down can be placed in the untimed stretch at the end of
        // the iteration.
        auto cars = std::make_unique<SCars>();
        state.ResumeTiming();
        CVoskGameFrameContext context;
        context.m_pkLevel = cars->level.Get();
        context.m_fDelta = kDelta;
        // A clock of its own around the frames alone, because main needs a plain number of seconds
        // for the ratio.
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            context.m_fTime = static_cast<float>(f) * kDelta;
            for (int c = 0; c < kCars; ++c)
                cars->lighting[static_cast<std::size_t>(c)]->Update(nullptr, CarAt(c, f), context);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Uses a result of the frames, so the compiler cannot treat their work as unneeded.
        benchmark::DoNotOptimize(cars->lighting[0]->GetCarLight()->GetDimmer());
        state.PauseTiming();
        cars.reset();
        state.ResumeTiming();
    }
    g_fLighting = seconds / static_cast<double>(state.iterations());
}

// The same work written flat: the ground query after 10 units, the colour
// clamp, brightness, dimmer and a linear fade when the colour changed, stored
// into lights.
void BM_PlainLightingLoop(benchmark::State& state)
{
    double seconds = 0.0;
    // State of one car. The flag due forces a first query wherever the car starts, and a negative
    // end means that no fade is running.
    struct SPlain {
        NiPoint3 last = NiPoint3(0, 0, 0);
        bool due = true;
        NiColor from = NiColor(1, 1, 1), to = NiColor(1, 1, 1), current = NiColor(1, 1, 1);
        float fromDimmer = 1.0f, toDimmer = 1.0f, end = -1.0f;
        NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
    };
    for (auto _ : state) {
        // The same set-up as the lighting's, its lights too, untimed.
        state.PauseTiming();
        // Builds the full set, lighting objects included, though the loop only uses viz from it.
        auto cars = std::make_unique<SCars>();
        std::vector<SPlain> plain(kCars);
        state.ResumeTiming();
        // One hint passes from query to query across all cars. BandVizMgr returns it unchanged, so
        // it stays -1.
        std::int32_t hint = -1;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const float now = static_cast<float>(f) * kDelta;
            for (int c = 0; c < kCars; ++c) {
                SPlain& p = plain[static_cast<std::size_t>(c)];
                const NiPoint3 at = CarAt(c, f);
                const NiPoint3 d = at - p.last;
                // The last point lies on the ground and the car 5 above it, so height alone gives
                // 25 of the 100. A new query is due once x has moved by more than about 8.66: for
                // car 0, after 11 frames (8.8 units).
                if (p.due || d.x * d.x + d.y * d.y + d.z * d.z > 100.0f) {
                    NiColorA ground;
                    std::uint8_t flag = 0;
                    NiPoint3 point;
                    hint = cars->viz->GetGroundLighting(at, ground, flag, point, hint);
                    NiColor colour(ground.r, ground.g, ground.b);
                    // Colours that are too dark become an even grey. Band 0 sums to 0.54 and is
                    // replaced; band 1 sums to 1.215 and stays.
                    if (colour.r + colour.g + colour.b < 0.75f)
                        colour = NiColor(0.25f, 0.25f, 0.25f);
                    // The first colour is taken at once; a later one fades
                    // in when it differs from the last.
                    if (p.due || colour != p.to) {
                        // Weighted brightness, squared, then mapped to a dimmer. The grey of 0.25
                        // gives 0.0625 and a dimmer of 0.525; band 3 gives about 0.761 and a
                        // dimmer of about 0.805.
                        float l = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
                        l *= l;
                        p.toDimmer = std::clamp(0.5f + 0.4f * l, 0.0f, 1.0f);
                        if (p.due) {
                            p.current = colour;
                            p.light->SetDimmer(p.toDimmer);
                            p.end = -1.0f;
                        } else {
                            // Starts from the colour and dimmer shown now, not from the old
                            // target, so a change in the middle of a fade causes no jump.
                            p.from = p.current;
                            p.fromDimmer = p.light->GetDimmer();
                            p.end = now + 0.4f - kDelta;
                        }
                        p.to = colour;
                    }
                    p.last = point;
                    p.due = false;
                }
                if (p.end >= 0.0f) {
                    // Runs from 1 at the start of the fade to 0 at its end, 0.38 later, so t
                    // weighs the old colour and the rest the new one.
                    const float t = std::clamp((p.end - now) / (0.4f - kDelta), 0.0f, 1.0f);
                    p.current =
                        NiColor(t * p.from.r + (1.0f - t) * p.to.r, t * p.from.g + (1.0f - t) * p.to.g,
                                t * p.from.b + (1.0f - t) * p.to.b);
                    p.light->SetDimmer(t * p.fromDimmer + (1.0f - t) * p.toDimmer);
                    // Cleared only after the blend above has run with t clamped to 0, so the exact
                    // target is stored before the fade stops.
                    if (now > p.end)
                        p.end = -1.0f;
                }
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(plain[0].light->GetDimmer());
        benchmark::DoNotOptimize(plain[0].current.r);
        state.PauseTiming();
        // The lights are released while timing is paused, as the scene is.
        plain.clear();
        cars.reset();
        state.ResumeTiming();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CarLighting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLightingLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Car lighting of 20 moving cars, 10,000 frames per iteration, beside a plain loop doing the same "
        "ground\nqueries and colour arithmetic. Goal: at most 1.3 x the plain loop.\n");
    // Either value is 0 when its benchmark did not run; the check then drops the line and avoids a
    // division by zero.
    if (g_fLighting > 0.0 && g_fPlain > 0.0)
        std::printf("car lighting %.2f ms, plain loop %.2f ms: %.2f x (goal at most 1.3 x)\n",
                    1e3 * g_fLighting, 1e3 * g_fPlain, g_fLighting / g_fPlain);
    return result;
}
