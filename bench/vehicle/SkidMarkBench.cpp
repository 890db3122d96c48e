// Skid marks: the pool of 20 marks growing behind wheels and fading out,
// 10,000 frames at 60 frames a second, beside a plain loop appending the same
// points to std::vector strips and rewriting the same alpha values, in the
// same run (the strips keep their vertex colours as r, g, b, a, as a
// renderer takes them). Goal: at most 1.5 times the plain loop.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "level/VoskGameLevel.h"
#include "vehicle/SkidMarkWheel.h"
#include "vehicle/graphics/SkidMark.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrames = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSlots = 20;
// Each wheel skids this many frames, then its mark ends and fades.
constexpr int kSkidFrames = 100;
constexpr int kStagger = 50;

double g_fMarks = 0.0;
double g_fPlain = 0.0;

// Where wheel s is at frame f (150 units a second round a circle).
NiPoint3 WheelAt(int s, int f)
{
    const float a = 0.005f * static_cast<float>(f) + static_cast<float>(s);
    return NiPoint3(500.0f * std::cos(a) + 1200.0f * static_cast<float>(s), 500.0f * std::sin(a), 4.0f);
}

// Whether wheel s skids at frame f: 100 frames out of every 1050 (the mark
// then ends and fades over 15 s), the wheels a little apart.
bool Skids(int s, int f)
{
    const int local = f - s * kStagger;
    return local >= 0 && local % 1050 < kSkidFrames;
}

void BM_SkidMarks(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(new NiNode);
        level->SetScene(scene.Get());
        auto* type = new CVoskGameObjectSkidMarkType;
        level->RegisterGameObjectType(type);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fDelta = kFrame;
        level->Initialize(context);
        level->Finalize(context, false);
        // Each wheel driven round a circle of its own.
        skid_test::TestWheel wheels[kSlots];
        CVoskGameObjectSkidMark* marks[kSlots] = {};
        std::uint32_t uses[kSlots] = {};
        const SSkidMarkSurface surface;
        // The level's walk over its objects is not the marks' work: the
        // pool's marks are walked directly (none dies during the run).
        std::vector<CVoskGameObjectSkidMark*> pool;
        for (std::uint32_t i = 0; i < type->GetMarkCount(); ++i)
            pool.push_back(type->GetMark(i));
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            context.m_fTime = kFrame * static_cast<float>(f);
            for (int s = 0; s < kSlots; ++s) {
                CVoskGameObjectSkidMark* mark =
                    marks[s] && marks[s]->GetUse() == uses[s] && !marks[s]->IsReleased() ? marks[s] : nullptr;
                if (Skids(s, f)) {
                    // Where the wheel is, worked out only while it skids, as
                    // the plain loop does.
                    wheels[s].m_kPosition = WheelAt(s, f);
                    if (!mark || mark->IsFading()) {
                        mark = type->ObtainSkidMark(wheels[s].m_kPosition, context, surface);
                        marks[s] = mark;
                        uses[s] = mark ? mark->GetUse() : 0;
                    }
                    if (mark && !mark->IsFading())
                        mark->AddPoint(&wheels[s], context.m_fTime);
                }
            }
            for (CVoskGameObjectSkidMark* mark : pool)
                if (mark->IsActive())
                    mark->Update(context);
            type->Update(context);
        }
        benchmark::DoNotOptimize(type->GetFreeCount());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fMarks = seconds / static_cast<double>(state.iterations());
}

// The same ribbons in plain vectors: each frame of a skid appends the wheel's
// pair across its path; a mark 0.1 s past its last point fades over 15 s,
// its alphas rewritten in the last 70 %. The strips keep vertex colours as
// a renderer takes them (r, g, b, a per vertex), as the marks' strips do.
struct PlainStrip {
    std::vector<NiPoint3> m_aPoints;
    std::vector<NiColorA> m_aColors;
    float m_fLast = -1.0f;
    float m_fLastCommit = -1.0f;
    std::size_t m_uiCommitted = 0;
    bool m_bProvisional = false;
    float m_fFadeEnd = -1.0f;
    float m_fFraction = 1.0f;
    bool m_bInUse = false;
};

void BM_PlainVectorStrips(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        std::vector<PlainStrip> strips(kSlots);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            const float t = kFrame * static_cast<float>(f);
            for (int s = 0; s < kSlots; ++s) {
                PlainStrip& strip = strips[s];
                if (Skids(s, f)) {
                    if (!strip.m_bInUse || strip.m_fFadeEnd >= 0.0f) {
                        if (strip.m_bInUse)
                            continue;
                        strip.m_aPoints.clear();
                        strip.m_aColors.clear();
                        strip.m_fFadeEnd = -1.0f;
                        strip.m_fFraction = 1.0f;
                        strip.m_uiCommitted = 0;
                        strip.m_bProvisional = false;
                        strip.m_bInUse = true;
                    }
                    if (2 * strip.m_uiCommitted + 2 >= 128)
                        continue;
                    // Pairs are committed at most every 0.025 s after the
                    // first three; in between the end pair follows the wheel.
                    const NiPoint3 p = WheelAt(s, f);
                    const NiPoint3 side(1.5f, 0.0f, 0.0f);
                    const bool commit = strip.m_uiCommitted < 3 || t - strip.m_fLastCommit > 0.025f;
                    if (strip.m_bProvisional) {
                        strip.m_aPoints[strip.m_aPoints.size() - 2] = p - side;
                        strip.m_aPoints.back() = p + side;
                    } else {
                        strip.m_aPoints.push_back(p - side);
                        strip.m_aPoints.push_back(p + side);
                        strip.m_aColors.push_back(NiColorA(1.0f, 1.0f, 1.0f, 0.43333331f));
                        strip.m_aColors.push_back(NiColorA(1.0f, 1.0f, 1.0f, 0.43333331f));
                    }
                    strip.m_bProvisional = !commit;
                    if (commit) {
                        ++strip.m_uiCommitted;
                        strip.m_fLastCommit = t;
                    }
                    strip.m_fLast = t;
                    continue;
                }
                if (!strip.m_bInUse)
                    continue;
                if (strip.m_fFadeEnd < 0.0f) {
                    if (t - strip.m_fLast > 0.1f)
                        strip.m_fFadeEnd = t + 15.0f;
                    continue;
                }
                const float before = strip.m_fFraction;
                const float now = (strip.m_fFadeEnd - t) / 15.0f;
                strip.m_fFraction = now;
                if (now < 0.01f) {
                    strip.m_bInUse = false;
                    continue;
                }
                if (now >= 0.7f)
                    continue;
                const float g = before <= 0.7f ? now / before : now / 0.7f;
                for (NiColorA& c : strip.m_aColors)
                    c.a *= g;
            }
        }
        benchmark::DoNotOptimize(strips[0].m_aColors.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_SkidMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorStrips)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "20 skid marks growing behind wheels and fading out over 10,000 frames, beside a plain loop "
        "appending "
        "the same\npoints to std::vector strips and rewriting the same alpha values. Goal: at most 1.5 x the "
        "plain loop.\n");
    if (g_fMarks > 0.0 && g_fPlain > 0.0)
        std::printf("skid marks %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fMarks,
                    1e3 * g_fPlain, g_fMarks / g_fPlain);
    return result;
}
