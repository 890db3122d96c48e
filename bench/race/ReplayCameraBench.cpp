// The finish view's camera choice: 100,000 look-ups of the camera whose range
// holds a car's waypoint over 50 track-side cameras, beside a plain loop over
// the same ranges in a vector of pairs.
#include "../BenchMain.h"

#include "foundation/VoskIniFile.h"
#include "level/VoskWaypointSystem.h"
#include "race/cameras/AppReplayCameraController.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same 50 ranges are set up twice, once as ini text read by the replay controller and once as
// pairs of waypoint and range. Both loops then ask for the waypoints of WaypointAt, which run from
// -10 to 509 and so include some beyond both ends of the track. The spacing and range formulas
// stand in both benchmarks and must be changed together.
constexpr int kWaypoints = 500;
constexpr int kCameras = 50;
constexpr int kLookups = 100000;

// Cameras every tenth waypoint, ranges 3 to 7 (some overlapping).
std::string CameraSections()
{
    std::string text;
    // Section i carries the number of its waypoint, i * 10, so the last one, 490, still lies
    // within the 500 waypoints. For i = 4 this gives ReplayCam40 with a range of 7.
    for (int i = 0; i < kCameras; ++i)
        text += "[ReplayCam" + std::to_string(i * 10) + "]\r\nRange=" + std::to_string(3 + i % 5) +
                "\r\nIsVectorPosition=1\r\nVector=1,2,3\r\n";
    return text;
}

// The waypoint a car passes at step i: round the track.
std::int32_t WaypointAt(int i) { return (i * 7) % (kWaypoints + 20) - 10; }

void BM_ReplayCameraChoice(benchmark::State& state)
{
    CVoskRCPtr<CVoskIniFile> track =
        new CVoskIniFakeFile(VoskString("track.ini"), VoskString(CameraSections().c_str()));
    CVoskRCPtr<CVoskWaypointSystem> waypoints = new CVoskWaypointSystem;
    CVoskArray<CVoskGameObjectWaypoint*> list;
    for (int i = 0; i < kWaypoints; ++i) {
        auto* w = new CVoskGameObjectWaypoint;
        w->m_sNumber = static_cast<std::int16_t>(i);
        w->m_kPosition = NiPoint3(10.0f * float(i), 0.0f, 0.0f);
        list.Add(w);
    }
    waypoints->AdoptWaypoints(list);
    CVoskRCPtr<CAppReplayCameraController> replay =
        new CAppReplayCameraController(VoskString("Finish"), nullptr);
    replay->ReadReplayCameras(track.Get(), waypoints.Get(), nullptr);
    // With another number of cameras the two sides would search different sets. No return is
    // needed, as the loop below runs no iterations once the error is set.
    if (replay->GetCameraCount() != kCameras)
        state.SkipWithError("cameras not read");
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += replay->FindCamera(WaypointAt(i));
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PlainRangeLoop(benchmark::State& state)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (int i = 0; i < kCameras; ++i)
        ranges.emplace_back(i * 10, 3 + i % 5);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kLookups; ++i) {
            const std::int32_t w = WaypointAt(i);
            std::int32_t found = -1;
            // Both ends are exclusive and the first match wins. Camera 3 covers 25 to 35 and
            // camera 4 covers 34 to 46, so waypoint 34 gives 3; waypoint 5 lies between cameras 0
            // and 1 and leaves -1.
            for (std::size_t c = 0; c < ranges.size(); ++c)
                if (ranges[c].first - ranges[c].second < w && w < ranges[c].first + ranges[c].second) {
                    found = std::int32_t(c);
                    break;
                }
            sum += found;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(BM_ReplayCameraChoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRangeLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "The finish view's camera choice: 100,000 look-ups of the camera whose range "
        "holds a waypoint\nover 50 track-side cameras, beside a plain loop over the "
        "same ranges. Goal: at most 1.5 x the plain loop.\n");
}
