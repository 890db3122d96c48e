// The time trial's ghost: ten minutes of laps (60 frames a second) recorded
// and played back by the motion recorder, beside a plain loop appending and
// interpolating the same poses in a std::vector, in the same run. Goal: at
// most 1.5 times the plain loop.
#include "../BenchMain.h"

#include "engine/core/NiQuaternion.h"
#include "engine/scene/NiNode.h"
#include "vehicle/player/VehicleMotionRecorder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// At 60 frames a second this makes 36,000 frames. With laps of 2,400 frames, that is 15 laps and
// 14 lap changes, so the first lap records without a ghost and the other 14 also play one back.
constexpr int kFrames = 60 * 600;
constexpr float kFrame = 1.0f / 60.0f;
// Sample spacing in seconds for the plain loop only, 12 frames at 60 frames a second; the recorder
// is not given this value here.
constexpr float kInterval = 0.2f;
constexpr int kLapFrames = 60 * 40;

// Mean seconds per iteration, written when each benchmark ends. They stay 0 if a filter leaves
// that benchmark out, which main tests before dividing.
double g_fRecorder = 0.0;
double g_fPlain = 0.0;

// The car's pose at frame f: round a circle, turning with it.
CVehicleMotionRecordItem GhostPose(int f)
{
    // At 0.004 radians a frame a full circle takes about 1,571 frames, so a lap of 2,400 frames
    // covers about one and a half circles and successive laps start at different angles.
    const float a = 0.004f * static_cast<float>(f);
    CVehicleMotionRecordItem item;
    item.m_kPosition = NiPoint3(1000.0f * std::cos(a), 1000.0f * std::sin(a), 0.0f);
    item.m_kRotation.SetRotationZ(-a);
    return item;
}

void BM_GhostRecorder(benchmark::State& state)
{
    CVehicleMotionRecorderType type;
    CVoskGameObjectHandle car(new CVoskGameObject(VoskString("car"), nullptr));
    car->SetNode(new NiNode, 0);
    CVoskGameObjectHandle ghost(new CVoskGameObject(VoskString("ghost"), nullptr));
    ghost->SetNode(new NiNode, 0);
    double seconds = 0.0;
    for (auto _ : state) {
        // A new recorder for each iteration, so none starts with the laps of the one before. The
        // handle must outlive the raw pointer taken from it.
        CVoskGameObjectHandle hold(type.CreateRecorder(car.Get(), ghost.Get()));
        auto* recorder = static_cast<CVehicleMotionRecorder*>(hold.Get());
        NiAVObject* node = car->GetNode();
        // The clock starts after the recorder has been created, so its creation is not part of
        // g_fRecorder.
        const auto start = std::chrono::steady_clock::now();
        recorder->StartRecording(0.0f);
        for (int f = 0; f < kFrames; ++f) {
            const float t = kFrame * static_cast<float>(f);
            // Frame 0 is excluded because recording has just been started there. At each later lap
            // boundary the lap is closed first, then playback and recording restart from the same
            // time t.
            if (f > 0 && f % kLapFrames == 0) {
                recorder->NewLap();
                recorder->StartPlayback(t);
                recorder->StartRecording(t);
            }
            const CVehicleMotionRecordItem pose = GhostPose(f);
            // Record takes only the time, so the pose has to reach the recorder through the car's
            // node, which is set and updated before the call.
            node->SetRotate(pose.m_kRotation);
            node->SetTranslate(pose.m_kPosition);
            node->Update(t, true);
            recorder->Record(t);
            if (recorder->IsPlaying())
                recorder->Play(t);
        }
        benchmark::DoNotOptimize(recorder->GetGhostPose().m_kPosition.x);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fRecorder = seconds / static_cast<double>(state.iterations());
}

NiMatrix3 PlainSlerp(const NiMatrix3& a, const NiMatrix3& b, float f)
{
    // The turn that leads from a to b. A fraction f of it is applied on top of a, so f = 0 gives a
    // and f = 1 gives b.
    NiQuaternion d;
    d.SetFromRotation(b * a.Transposed());
    // A quaternion and its negative describe the same rotation. Flipping one that lies on the far
    // side of the identity makes the interpolation take the shorter way round.
    if (NiQuaternion::Dot(d, NiQuaternion::IDENTITY) < 0.0f)
        d = NiQuaternion(-d.w, -d.x, -d.y, -d.z);
    NiMatrix3 turn;
    NiQuaternion::FastSlerp(f, NiQuaternion::IDENTITY, d).ToRotation(turn);
    return turn * a;
}

// The same poses appended one interval apart and played back by
// interpolation, in plain vectors.
void BM_PlainVectorGhost(benchmark::State& state)
{
    NiNode carNode, ghostNode;
    double seconds = 0.0;
    for (auto _ : state) {
        std::vector<CVehicleMotionRecordItem> recording, playback;
        float last = 0.0f, playStart = 0.0f;
        bool playing = false;
        CVehicleMotionRecordItem shown;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const float t = kFrame * static_cast<float>(f);
            if (f > 0 && f % kLapFrames == 0) {
                // The finished lap becomes the ghost, and the vector of the lap before it is
                // emptied for reuse, so its storage is kept.
                playback.swap(recording);
                recording.clear();
                playing = true;
                playStart = t;
            }
            const CVehicleMotionRecordItem now = GhostPose(f);
            carNode.SetRotate(now.m_kRotation);
            carNode.SetTranslate(now.m_kPosition);
            carNode.Update(t, true);
            if (recording.empty()) {
                recording.push_back(now);
                last = t;
            }
            // A sample is added only once the last one is more than two intervals old, and it lies
            // one interval after that one. With last = 0 the gap is clearly past 0.4 at frame 25,
            // t = 0.417: k = 0.2 / 0.417 = 0.48 gives the pose for 0.2 s, and last moves to 0.2.
            while (t - last - kInterval > kInterval) {
                // Fetched anew on each pass, because push_back may move the vector's elements.
                const CVehicleMotionRecordItem& prev = recording.back();
                const float k = kInterval / (t - last);
                CVehicleMotionRecordItem item;
                item.m_kPosition = prev.m_kPosition + (now.m_kPosition - prev.m_kPosition) * k;
                item.m_kRotation = PlainSlerp(prev.m_kRotation, now.m_kRotation, k);
                recording.push_back(item);
                last += kInterval;
            }
            if (playing && playback.size() > 1) {
                // Samples are evenly spaced, so the time gives the index directly: e = 0.5 s gives
                // i = 2 and k = (0.5 - 0.4) / 0.2 = 0.5, halfway between samples 2 and 3.
                const float e = t - playStart;
                const auto i = static_cast<std::size_t>(e / kInterval);
                // The last sample has no successor to interpolate towards. Recording trails the
                // car by up to 0.4 s, so the ghost runs out shortly before the lap ends and then
                // starts again from its first sample.
                if (i + 1 < playback.size()) {
                    const float k = (e - kInterval * static_cast<float>(i)) / kInterval;
                    shown.m_kPosition =
                        playback[i].m_kPosition + (playback[i + 1].m_kPosition - playback[i].m_kPosition) * k;
                    shown.m_kRotation = PlainSlerp(playback[i].m_kRotation, playback[i + 1].m_kRotation, k);
                    ghostNode.SetRotate(shown.m_kRotation);
                    ghostNode.SetTranslate(shown.m_kPosition);
                    ghostNode.Update(0.0f, true);
                } else
                    playStart = t;
            }
        }
        benchmark::DoNotOptimize(shown.m_kPosition.x);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_GhostRecorder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorGhost)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Ten minutes of 40-second laps at 60 frames a second recorded and played back by the motion recorder "
        "beside a plain\nloop appending and interpolating the same poses in a std::vector. Goal: at most 1.5 "
        "x "
        "the plain loop.\n");
    // Both times must be above 0, so the ratio is printed only when both benchmarks ran in this
    // process.
    if (g_fRecorder > 0.0 && g_fPlain > 0.0)
        std::printf("recorder %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fRecorder,
                    1e3 * g_fPlain, g_fRecorder / g_fPlain);
    return result;
}
