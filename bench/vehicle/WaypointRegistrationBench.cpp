// Waypoint registration: 20 cars driving round a ring of 1,000 waypoints, each
// updating its registration (nearest waypoint, one ahead, one behind) once a
// step, 10,000 steps per iteration, beside a plain loop that scans all
// waypoints for the nearest of each car at the same positions, in the same
// run. Goal: at most 0.25 times the plain scan.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "level/VoskGameLevel.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCars = 20;
constexpr int kWaypoints = 1000;
const int kSteps = BenchWork<int>(10000, 300);
constexpr float kRadius = 5000.0f;

// Each benchmark stores its own mean here when it ends, and main reads both. One that a
// command-line filter leaves out stays at 0.0, which main takes as not measured.
double g_fRegistration = 0.0; // seconds per iteration
double g_fPlainScan = 0.0;

// A car whose position the benchmark sets.
class BenchCar : public CVehicle {
public:
    BenchCar() : CVehicle(VoskString("car"), nullptr) {}
    void Place(const NiPoint3& p) { m_kPosition = p; }
};

NiPoint3 RingPoint(float angle)
{
    return NiPoint3(kRadius * std::cos(angle), kRadius * std::sin(angle), 0.0f);
}

// Car c at step s: round the ring at its own pace, a little off the line.
NiPoint3 CarPosition(int c, int s)
{
    // Car 0 turns 0.0004 rad a step, 2 units along the ring at radius 5000, and car 19 goes 1.95
    // times as fast, 3.9 units. Waypoints lie about 31.4 units apart, so a car takes several steps
    // from one to the next. The 0.3 rad between cars starts car 19 at 5.7 rad, short of a full
    // turn.
    const float angle = 0.0004f * static_cast<float>(s) * (1.0f + 0.05f * static_cast<float>(c)) +
                        0.3f * static_cast<float>(c);
    // The waypoints lie at height 0, so these 3 units add the same 9 to each squared distance and
    // leave the nearest waypoint unchanged.
    return RingPoint(angle) + NiPoint3(0.0f, 0.0f, 3.0f);
}

struct SRing {
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel(false);
    std::vector<BenchCar*> cars;

    SRing()
    {
        CVoskArray<CVoskGameObjectWaypoint*> list;
        for (int i = 0; i < kWaypoints; ++i) {
            auto* w = new CVoskGameObjectWaypoint;
            w->m_sNumber = static_cast<std::int16_t>(i);
            w->m_kPosition = RingPoint(6.2831853f * static_cast<float>(i) / kWaypoints);
            list.Add(w);
        }
        // Links need a second pass because a neighbour may not exist yet in the first. The
        // remainders close the ring: 999 leads on to 0, and adding kWaypoints before subtracting 1
        // takes 0 back to 999, not to -1.
        for (int i = 0; i < kWaypoints; ++i) {
            list[i]->m_pkNext = list[(i + 1) % kWaypoints];
            list[i]->m_pkPrev = list[(i + kWaypoints - 1) % kWaypoints];
        }
        level->GetWaypointSystem()->AdoptWaypoints(list);
        for (int c = 0; c < kCars; ++c) {
            cars.push_back(new BenchCar);
            level->AddGameObject(cars.back());
            cars.back()->SetWaypointSlots(1, 1);
        }
    }
};

void BM_WaypointRegistration(benchmark::State& state)
{
    SRing ring;
    double seconds = 0.0;
    for (auto _ : state) {
        // CarPosition is computed inside the timed part here and in the plain scan, so its cost
        // falls on both sides of the ratio. The cars are kept between iterations while s restarts
        // at 0, so a later iteration opens with a jump.
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
            for (int c = 0; c < kCars; ++c) {
                ring.cars[static_cast<std::size_t>(c)]->Place(CarPosition(c, s));
                ring.cars[static_cast<std::size_t>(c)]->UpdateWaypoints(ring.level.Get());
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call this function again with another iteration count; the last call's mean
    // is the one that stays.
    g_fRegistration = seconds / static_cast<double>(state.iterations());
}

void BM_PlainNearestScan(benchmark::State& state)
{
    SRing ring;
    CVoskWaypointSystem* system = ring.level->GetWaypointSystem();
    std::vector<NiPoint3> points;
    // Positions are copied into one flat array before timing, so the scan does not pay for
    // following waypoint pointers.
    for (std::uint32_t i = 0; i < system->GetCount(); ++i)
        points.push_back(system->GetAt(i)->m_kPosition);
    double seconds = 0.0;
    std::size_t sink = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
            for (int c = 0; c < kCars; ++c) {
                const NiPoint3 p = CarPosition(c, s);
                std::size_t best = 0;
                // Larger than any squared distance on this ring (about 1e8 across), so the first
                // point always replaces it.
                float bestDistance = 1e30f;
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const NiPoint3 d = points[i] - p;
                    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                sink += best;
            }
        // Using the summed indices keeps the compiler from dropping the scan as dead code.
        benchmark::DoNotOptimize(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainScan = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WaypointRegistration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNearestScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Waypoint registration of 20 cars on a ring of 1,000 waypoints, 10,000 steps per iteration, beside "
        "a plain\nscan of all waypoints for the nearest. Goal: at most 0.25 x the plain scan.\n");
    // Both must have run, or the ratio would divide by zero or compare nothing. It is printed
    // only; the exit code stays that of the benchmark run.
    if (g_fRegistration > 0.0 && g_fPlainScan > 0.0)
        std::printf("registration %.2f ms, plain scan %.2f ms: %.3f x (goal at most 0.25 x)\n",
                    1e3 * g_fRegistration, 1e3 * g_fPlainScan, g_fRegistration / g_fPlainScan);
    return result;
}
