// Cop goals. BM_CopGoals: six cops and ten racers moving round a ring, 10,000
// frames per iteration of each cop's goal choice (push, bash and patrol rate
// themselves, the target goals scoring every racer) and of the target
// registration of the goal that wins, beside BM_PlainCopRatings: a plain loop
// computing the same push and bash ratings over the same candidates (a pass
// over the racers per rating, as each goal scores on its own) and keeping
// each cop's best. Goal: at most 2 x.
#include "../BenchMain.h"

#include "ai/drivers/AppCopVehicleDriver.h"
#include "ai/goals/AIGoalWithTarget.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRandom.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Both benchmarks take their counts from these, so one iteration is 6 x 10 x 10,000 = 600,000 cop
// and racer pairs per rating on either side. The printed ratio only means something while the two
// share them.
constexpr int kCops = 6;
constexpr int kRacers = 10;
constexpr int kFrames = 10000;

// Mean seconds per iteration, written at the end of each benchmark. A benchmark that does not run
// leaves its value at 0, and main then prints no ratio.
double g_fGoals = 0.0, g_fPlain = 0.0;
std::string g_kCopFolder;

// A car the benchmark moves round a ring of radius 3000 at its own pace.
class BenchCopCar : public CAppPlayerVehicle {
public:
    BenchCopCar() : CAppPlayerVehicle(VoskString("car"), nullptr) { SetInfoUpdateEnabled(false); }
    void Place(float angle, float radius, float speed)
    {
        // At angle 0 and radius 3000 the car stands at (3000, 0, 0), f is (0, 1, 0) and the matrix
        // becomes the identity, so an unturned car faces +y.
        const float s = std::sin(angle), c = std::cos(angle);
        m_kPosition = NiPoint3(radius * c, radius * s, 0.0f);
        // Facing along the ring (counter-clockwise).
        const NiPoint3 f(-s, c, 0.0f);
        m_kRotation = NiMatrix3(f.y, f.x, 0, -f.x, f.y, 0, 0, 0, 1);
        // f has length 1, so the velocity's length agrees with m_fSpeed; the ratings use GetSpeed,
        // and the two must not drift apart.
        m_kVelocity = f * speed;
        m_fSpeed = speed;
    }
    // Left empty so that Place alone moves the car and both benchmarks see the same positions.
    void Update(const CVoskGameFrameContext&) override {}
};

struct SCopRace {
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    // Plain pointers to objects that are also added to the level. racerCars[r] belongs to
    // racers[r] and copCars[c] to cops[c]; the rating loops rely on these matching indices.
    std::vector<BenchCopCar*> racerCars, copCars;
    std::vector<CVehicleDriver*> racers;
    std::vector<CAppCopVehicleDriver*> cops;

    SCopRace()
    {
        for (int r = 0; r < kRacers; ++r) {
            auto* car = new BenchCopCar;
            level->AddGameObject(car);
            auto* driver = new CVehicleDriver(VoskString::Format("racer%d", r), nullptr);
            driver->SetVehicle(car);
            level->AddGameObject(driver);
            racerCars.push_back(car);
            racers.push_back(driver);
        }
        for (int c = 0; c < kCops; ++c) {
            auto* car = new BenchCopCar;
            level->AddGameObject(car);
            auto* cop =
                new CAppCopVehicleDriver(VoskString::Format("Cop%d", c), nullptr, 1,
                                         CAppCopVehicleDriver::KIND_CHASE, static_cast<std::uint32_t>(c));
            cop->SetVehicle(car);
            level->AddGameObject(cop);
            cop->CreateGoalManager();
            copCars.push_back(car);
            cops.push_back(cop);
        }
        level->SetRaceRunning(1);
    }
    // The racers at their own paces; the cops slower, spread round the ring.
    void Place(int f)
    {
        // Positions depend on the frame number alone, so each iteration replays the same 10,000
        // frames, about 167 seconds at 60 frames a second.
        const float t = static_cast<float>(f) / 60.0f;
        // The stored speed roughly matches the motion: racer 3 turns 0.013 radians a second at
        // radius 3000, which is 39 units a second, and its speed is 30 + 3 x 3 = 39.
        for (int r = 0; r < kRacers; ++r)
            racerCars[static_cast<std::size_t>(r)]->Place(0.6f * r + (0.010f + 0.001f * r) * t,
                                                          3000.0f + 20.0f * (r % 3), 30.0f + 3.0f * r);
        // The cops share one turning rate, so their spacing of 1.05 radians stays fixed while the
        // faster turning racers pass them.
        for (int c = 0; c < kCops; ++c)
            copCars[static_cast<std::size_t>(c)]->Place(1.05f * c + 0.008f * t, 3010.0f, 20.0f + c);
    }
};

void BM_CopGoals(benchmark::State& state)
{
    SCopRace race;
    // Each cop's target goals (push and bash).
    std::vector<std::vector<CAIGoalWithTarget*>> targetGoals;
    // Collected once before timing, so the casts cost nothing in the measured loop. A row is added
    // for each cop even if it stays empty, which keeps targetGoals[c] in step with race.cops[c].
    for (CAppCopVehicleDriver* cop : race.cops) {
        targetGoals.emplace_back();
        CAIGoalComposite* goals = cop->GetGoalManager().GetComposite();
        for (std::uint32_t i = 0; i < goals->GetCount(); ++i)
            if (auto* goal = dynamic_cast<CAIGoalWithTarget*>(goals->GetAt(i)))
                targetGoals.back().push_back(goal);
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            race.Place(f);
            CVoskGameFrameContext context;
            context.m_fTime = static_cast<float>(f) / 60.0f;
            context.m_fDelta = 1.0f / 60.0f;
            context.m_pkLevel = race.level.Get();
            for (std::size_t c = 0; c < race.cops.size(); ++c) {
                CAIGoalManager& manager = race.cops[c]->GetGoalManager();
                // Decide may return null; the switch below handles that by leaving the cop with no
                // current goal.
                CAIGoal* best = manager.Decide(context);
                // The switch as the manager makes it, then the winner's registration.
                if (best != manager.m_pkCurrent) {
                    // There is no old goal to leave when none has been chosen yet or the last
                    // decision was null.
                    if (manager.m_pkCurrent) {
                        manager.m_pkCurrent->m_bActive = false;
                        manager.m_pkCurrent->Deactivate(context);
                    }
                    manager.m_pkCurrent = best;
                    if (best) {
                        best->m_bActive = true;
                        best->Activate(context);
                    }
                }
                // Only the winning goal refreshes its registration. If best is null or not a
                // target goal, nothing in the list matches and no call is made.
                for (CAIGoalWithTarget* target : targetGoals[c])
                    if (target == best)
                        target->UpdateTargetRegistration(context);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fGoals = seconds / static_cast<double>(state.iterations());
}

void BM_PlainCopRatings(benchmark::State& state)
{
    SCopRace race;
    // The ratings' settings as the goals read them.
    const CAIGoalPush push(1.0f, race.cops[0]);
    // These two goals exist only for their range, speed and count settings; they are never asked
    // to decide anything.
    const CAIGoalBashByCop bash(1.0f, race.cops[0]);
    const float unit = 10.0f;
    double seconds = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            race.Place(f);
            for (std::size_t c = 0; c < race.copCars.size(); ++c) {
                const BenchCopCar& own = *race.copCars[c];
                float bestPush = 0.0f, bestBash = 0.0f;
                std::size_t pushTarget = 0, bashTarget = 0;
                for (std::size_t r = 0; r < race.racerCars.size(); ++r) {
                    // A racer already targeted by the allowed number of drivers is passed over
                    // before any distance is worked out.
                    if (race.racers[r]->CountTargets() >= push.m_iMaxTargetedCount)
                        continue;
                    const BenchCopCar& car = *race.racerCars[r];
                    const float rd = (car.GetPosition() - own.GetPosition()).Length() / unit;
                    if (rd < push.m_fMaxRange) {
                        // The push rating is nearness times speed match. At half of m_fStartRange,
                        // with a speed difference of a quarter of m_fMaxSpeedDifference, it is 0.5
                        // x 0.75 = 0.375. The clamp gives 0 from m_fStartRange outwards.
                        const float a = std::clamp(1.0f - rd / push.m_fStartRange, 0.0f, 1.0f);
                        const float b = std::clamp(1.0f - std::fabs(std::fabs(car.GetSpeed()) / unit -
                                                                    std::fabs(own.GetSpeed()) / unit) /
                                                              push.m_fMaxSpeedDifference,
                                                   0.0f, 1.0f);
                        // The strict comparison keeps the first of equal racers, and a rating of 0
                        // never replaces the starting target.
                        if (a * b > bestPush) {
                            bestPush = a * b;
                            pushTarget = r;
                        }
                    }
                }
                for (std::size_t r = 0; r < race.racerCars.size(); ++r) {
                    // The limit is the largest 32-bit signed integer, so it hardly filters anyone,
                    // but the target count is still asked for once per racer as in the push pass.
                    if (race.racers[r]->CountTargets() >= 2147483647)
                        continue;
                    const BenchCopCar& car = *race.racerCars[r];
                    // Unlike the push distance this one is not divided by unit, because it is
                    // compared with m_fBashRange as it stands; the speed is divided in both
                    // passes.
                    const float d = (car.GetPosition() - own.GetPosition()).Length();
                    const float speed = std::fabs(car.GetSpeed()) / unit;
                    if (d < bash.m_fBashRange && speed < static_cast<float>(bash.m_iMaxPlayerSpeed)) {
                        // Near and slow racers rate highest: a quarter of the range away at half
                        // the speed limit gives 0.75 x 0.5 = 0.375.
                        const float score = std::clamp(1.0f - d / bash.m_fBashRange, 0.0f, 1.0f) *
                                            std::clamp(1.0f - speed / bash.m_iMaxPlayerSpeed, 0.0f, 1.0f);
                        if (score > bestBash) {
                            bestBash = score;
                            bashTarget = r;
                        }
                    }
                }
                // With ratings of 0.2 and 0.3 the fixed 0.35 wins. Adding the target indices makes
                // the result depend on them, so the compiler cannot drop the work of tracking
                // them.
                sink += std::max({bestPush, bestBash, 0.35f}) + static_cast<float>(pushTarget + bashTarget);
            }
        }
        benchmark::DoNotOptimize(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CopGoals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopRatings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    VoskPushFileProvider(new CVoskNiFileCreator);
    // The process id in the name keeps two runs at the same time out of each other's folder.
    g_kCopFolder =
        (std::filesystem::temp_directory_path() / ("korvu-bench-cops-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(g_kCopFolder + "/data/ini");
    VfsAddPrefixDirectory("file:", (g_kCopFolder + "/").c_str());
    std::filesystem::current_path(g_kCopFolder);
    VoskRandomGlobal().Seed(1);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // benchmarks build their cops. Count must match the numbered goal lines, 0 to 2.
    std::ofstream(g_kCopFolder + "/data/ini/AICopChase_Normal.ini", std::ios::binary)
        << "[Cops]\nStandStill=0\n[Goals]\nCount=3\n0=Push, 1.0\n1=Bash, 1.0\n2=Patrol, 1.0\n";
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Cop goals: six cops choosing among push, bash and patrol over ten racers, 10,000 frames, with the\n"
        "target registration, beside a plain loop of the same ratings (goal: at most 2 x).\n");
    // The times are in seconds, hence the factor 1e3. Means of 0.030 and 0.020 print as 30.00 ms,
    // 20.00 ms and 1.50 x.
    if (g_fGoals > 0.0 && g_fPlain > 0.0)
        std::printf("cop goals %.2f ms, plain ratings %.2f ms: %.2f x (goal at most 2 x)\n", 1e3 * g_fGoals,
                    1e3 * g_fPlain, g_fGoals / g_fPlain);
    CVoskIniFileSystem::PurgeUnused();
    // Step out of the folder before deleting it, since some systems refuse to remove the working
    // directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(g_kCopFolder);
    return result;
}
