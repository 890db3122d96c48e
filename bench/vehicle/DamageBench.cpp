// Damage of collisions: 100,000 collision events through a car's collision
// handler (rating, ring of records, damage level) beside a plain loop that
// works out the same rating from the same values, in the same run. Goal: at
// most 1.5 times the plain loop.
#include "../BenchMain.h"

#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleCollisionHandler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 100000;
// kMin, kMax and kMinTime repeat MinImpulse, MaxImpulse and MinTimeBetweenCollisions from the
// settings text in BM_CollisionHandler. Change them together, or the two sides rate differently.
constexpr float kMin = 10.0f, kMax = 110.0f, kMultiplier = 0.1f, kMinTime = 0.01f;

double g_fHandler = 0.0;
double g_fPlain = 0.0;

struct SDamageHit {
    NiPoint3 point, normal, velocity;
    float mass;
};

// Computed from the index without randomness, so both benchmarks get identical hits. The flat part
// of the normal has length 1 throughout, and the mass cycles from 200 to 1190.
std::vector<SDamageHit> DamageHits()
{
    std::vector<SDamageHit> hits;
    for (int i = 0; i < kEvents; ++i) {
        const float a = 0.37f * static_cast<float>(i);
        hits.push_back({NiPoint3(std::cos(a), std::sin(a) * 2.0f, 0.3f),
                        NiPoint3(std::cos(a), std::sin(a), 0.2f),
                        NiPoint3(-std::cos(a * 1.3f) * 9.0f, std::sin(a) * 4.0f, 0.5f),
                        200.0f + 10.0f * static_cast<float>(i % 100)});
    }
    return hits;
}

void BM_CollisionHandler(benchmark::State& state)
{
    const std::vector<SDamageHit> hits = DamageHits();
    // The handle holds the car for the whole benchmark; the plain pointer below is only for
    // calling it.
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    car->SetNode(new NiNode, 0);
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("car_0.ini"), VoskString("[DamageRegistration]\nMinImpulse=10\nMaxImpulse=110\n"
                                            "MinTimeBetweenCollisions=0.01\nMaxDamage=1e9\n"));
    car->LoadDamageSettings(ini.Get(), 1);
    car->EnableDamage();
    CPhysicalObject self, other;
    // Only the first body is tied to the car; the second stands for whatever was hit and just
    // changes its mass.
    self.SetOwner(car);
    double seconds = 0.0;
    for (auto _ : state) {
        // Starts each iteration from an undamaged car, so the total of the previous one does not
        // carry over.
        car->GetDamage()->m_fDamage = 0.0f;
        CPhysicalCollisionEvent event;
        event.m_pkObject0 = &self;
        event.m_pkObject1 = &other;
        const auto start = std::chrono::steady_clock::now();
        float time = 1.0f;
        for (const SDamageHit& hit : hits) {
            other.SetMass(hit.mass, false);
            event.m_kPoint = hit.point;
            event.m_kNormal = hit.normal;
            event.m_kRelativeVelocity = hit.velocity;
            car->GetCollisionHandler()->OnCollision(event, time += 0.02f);
        }
        benchmark::DoNotOptimize(car->GetDamageValue());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fHandler = seconds / static_cast<double>(state.iterations());
}

// The same rating written out: the other body, the local normal without its
// up part, the direction of the hit, capped impulses, the ring and the level.
void BM_PlainRating(benchmark::State& state)
{
    const std::vector<SDamageHit> hits = DamageHits();
    struct SRecord {
        float damage, time;
    };
    double seconds = 0.0;
    for (auto _ : state) {
        // Ring, count and damage start afresh in each iteration, outside the timed stretch.
        SRecord ring[10] = {};
        int count = 0;
        float damage = 0.0f, last = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        float time = 1.0f;
        for (const SDamageHit& hit : hits) {
            time += 0.02f;
            // A last of 0 means that nothing has been rated yet, which is unambiguous because the
            // times begin above 1. Hits come 0.02 apart, twice kMinTime, so the gate is evaluated
            // but lets them through.
            if (last != 0.0f && time - last <= kMinTime)
                continue;
            const float normal = std::sqrt(hit.normal.x * hit.normal.x + hit.normal.y * hit.normal.y);
            const float length = hit.velocity.Length();
            // Share of the hit that points up or down: 0 is level, 1 is vertical and rates as
            // nothing. The length check avoids dividing by zero for a body at rest.
            const float up = length > 1e-6f ? std::fabs(hit.velocity.z / length) : 0.0f;
            // Hit 0 has normal 1, up about 0.055 and mass 200, which rates about 18.9. The
            // heaviest bodies can pass 110 and are capped.
            const float rated = std::min(normal * (1.0f - up) * hit.mass * kMultiplier, kMax);
            if (rated > kMin) {
                // Maps the range from kMin to kMax onto 0 to 1, so 18.9 becomes about 0.089.
                const float r = (rated - kMin) / (kMax - kMin);
                // The count keeps rising and the remainder picks the slot, so the eleventh record
                // replaces the first.
                ring[count++ % 10] = {r, time};
                last = time;
                // The factor 1e-9 is the counterpart of MaxDamage=1e9 in the settings. Even
                // 100,000 full hits add up to only 0.0001, far below the cap of 1.
                damage = std::min(damage + r * 1e-9f, 1.0f);
            }
        }
        benchmark::DoNotOptimize(damage);
        // Nothing else reads the ring, so without this the compiler could drop the writes to it.
        benchmark::DoNotOptimize(ring);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CollisionHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRating)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "100,000 collision events through a car's collision handler beside a plain loop rating the same hits "
        "from the same\nvalues. Goal: at most 1.5 x the plain loop.\n");
    // Printed after the benchmarks have filled both values, and left out when one of them did not
    // run.
    if (g_fHandler > 0.0 && g_fPlain > 0.0)
        std::printf("collision handler %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n",
                    1e3 * g_fHandler, 1e3 * g_fPlain, g_fHandler / g_fPlain);
    return result;
}
