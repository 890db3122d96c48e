// Bolts per frame: 100 bolts of 32 points with 3 skins, jittered and rebuilt
// for one camera per frame, beside a plain triangle-strip builder that jitters
// the same points and writes the same vertices into three skins.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "effects/Effect.h"
#include "effects/EffectBolt.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRandom.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBolts = 100;
constexpr int kPoints = 32;
constexpr int kSkins = 3;
// One frame of 1/60 s, used by both benchmarks, so their timers and blends advance by the same
// amount.
constexpr float kDelta = 1.0f / 60.0f;

// These values are repeated by hand in the reference: NrPoints and NrSkins must match kPoints and
// kSkins, and Frequency, Amplitude1 and Width its 30, 3 and 1.5. The adjacent literals join, so
// the split line reads Width=1.5.
const char* kBoltText = "[Effect]\r\nInitiallyEnabled=1\r\nTargetName=Target\r\n[BOLT]\r\nNrPoints=32\r\n"
                        "NrSkins=3\r\nFrequency=30\r\nSmoothMovement=1\r\nAmplitude1=3\r\nWidth=1."
                        "5\r\nCullDistanceMeters=1000\r\n"
                        "[BoltSkin1]\r\nFrequency=120\r\n[BoltSkin2]\r\nFrequency=120\r\n";

NiPointer<NiCamera> Camera()
{
    NiPointer<NiCamera> camera = new NiCamera;
    NiMatrix3 rotation;
    // The columns are the camera's view, up and right axes: it looks along +y with +z up, from 300
    // units in front of the row and near its middle (x runs from 0 to 4950).
    rotation.SetColumns(NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f), NiPoint3(1.0f, 0.0f, 0.0f));
    camera->SetRotate(rotation);
    camera->SetTranslate(NiPoint3(2500.0f, -300.0f, 0.0f));
    camera->Update(0.0f);
    return camera;
}

void BM_Bolts(benchmark::State& state)
{
    VoskRandomGlobal().Seed(7);
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    CEffect::RegisterTypes(level.Get(), nullptr);
    CVoskGameObjectType* type = level->FindType(VoskString("EffectBolt"));
    std::vector<CEffectBolt*> bolts;
    std::vector<NiNode*> sources;
    for (int i = 0; i < kBolts; ++i) {
        auto* source = new NiNode;
        source->AddExtraData(new NiStringExtraData(kBoltText));
        source->SetTranslate(NiPoint3(static_cast<float>(i) * 50.0f, 0.0f, 0.0f));
        root->AttachChild(source);
        auto* target = new NiNode;
        target->AddExtraData(new NiStringExtraData("[Effect]\r\nEffectName=Target\r\n"));
        // Relative to its source, as the target becomes its child: each bolt spans 200 units along
        // z.
        target->SetTranslate(NiPoint3(0.0f, 0.0f, 200.0f));
        source->AttachChild(target);
        // Brings the world transforms of the new pair up to date before the bolt is created from
        // them.
        root->Update(0.0f);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(kBoltText)));
        auto* bolt = static_cast<CEffectBolt*>(type->Create(source, ini.Get(), level.Get(), nullptr));
        level->AddGameObject(bolt);
        bolts.push_back(bolt);
        sources.push_back(source);
    }
    NiPointer<NiCamera> camera = Camera();
    float time = 0.0f;
    auto frame = [&] {
        time += kDelta;
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = kDelta;
        context.m_pkLevel = level.Get();
        level->Update(context);
        for (int i = 0; i < kBolts; ++i)
            bolts[i]->TestVisibility(sources[i], camera);
    };
    // Ten frames are 1/6 s of effect time, run before the timed loop so that first-time building
    // is not measured.
    for (int i = 0; i < 10; ++i) // every skin built and shown
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kBolts);
}

// The reference: jitter, positions, one ribbon of separate strips and two
// copies per bolt, in plain arrays.
void BM_PlainStripBuilder(benchmark::State& state)
{
    // The along values count in point indices (0 to 31), the sideways ones in world units; the
    // plain pair chases the target pair.
    struct Point {
        float sideways = 0.0f, along = 0.0f, targetSideways = 0.0f, targetAlong = 0.0f;
        bool up = true;
    };
    CVoskRandom random(7);
    // Each of the 31 segments has four vertices of its own, 124 per skin.
    const int vertices = 4 * (kPoints - 1);
    std::vector<std::vector<Point>> points(kBolts, std::vector<Point>(kPoints));
    std::vector<float> timers(kBolts, 0.0f);
    std::vector<NiPoint3> positions(kPoints);
    std::vector<std::vector<NiPoint3>> skins(kBolts * kSkins, std::vector<NiPoint3>(vertices));
    for (auto& bolt : points)
        for (int i = 0; i < kPoints; ++i)
            bolt[i].along = bolt[i].targetAlong = static_cast<float>(i);
    const NiPoint3 along(0.0f, 0.0f, 200.0f);
    const NiPoint3 view(0.0f, 1.0f, 0.0f);
    const NiPoint3 axis(1.0f, 0.0f, 0.0f);
    const float amplitude = 3.0f, width = 1.5f, frequency = 30.0f;
    // A vector too short to normalise gives zero, which avoids a division by zero.
    auto unit = [](const NiPoint3& v) {
        const float length = std::sqrt(v.SqrLength());
        return length > 1e-6f ? v * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
    };
    for (auto _ : state) {
        for (int b = 0; b < kBolts; ++b) {
            std::vector<Point>& bolt = points[b];
            timers[b] += kDelta;
            // Two frames add up to exactly 1/30, which is not greater, so new targets are drawn
            // every third frame.
            if (timers[b] > 1.0f / frequency) {
                timers[b] = 0.0f;
                // The first and last points are skipped, which keeps the bolt's ends fixed.
                for (int i = 1; i + 1 < kPoints; ++i) {
                    Point& p = bolt[i];
                    p.targetAlong = static_cast<float>(i) - 0.5f + random.Range(0.0f, 1.0f);
                    const float step = random.Next() % 3 == 1 ? random.Range(0.5f * amplitude, amplitude)
                                                              : random.Range(0.0f, 0.2f * amplitude);
                    // The target walks one way until it passes the amplitude, then turns. It is
                    // not clamped: 2.9 plus a step of 3 gives 5.9, and the following steps lead
                    // down.
                    p.targetSideways += p.up ? step : -step;
                    if (p.up ? p.targetSideways > amplitude : p.targetSideways < -amplitude)
                        p.up = !p.up;
                }
            }
            // 1/60 * 30 = 0.5, so each frame halves the distance to the target; after three frames
            // an eighth is left.
            const float blend = std::fmin(kDelta * frequency, 1.0f);
            positions[0] = NiPoint3(0.0f, 0.0f, 0.0f);
            positions[kPoints - 1] = along;
            for (int i = 1; i + 1 < kPoints; ++i) {
                Point& p = bolt[i];
                p.sideways += (p.targetSideways - p.sideways) * blend;
                p.along += (p.targetAlong - p.along) * blend;
                positions[i] = axis * p.sideways + along * (p.along / static_cast<float>(kPoints - 1));
            }
            // Skins 2 and 1 copy their predecessors, then skin 0 is rebuilt.
            std::memcpy(skins[b * kSkins + 2].data(), skins[b * kSkins + 1].data(),
                        sizeof(NiPoint3) * vertices);
            // Must follow the copy into skin 2; the other way round, both would hold the same
            // shape instead of trailing by one and two frames.
            std::memcpy(skins[b * kSkins + 1].data(), skins[b * kSkins].data(), sizeof(NiPoint3) * vertices);
            NiPoint3* out = skins[b * kSkins].data();
            NiPoint3 previous(0.0f, 0.0f, 0.0f);
            for (int i = 0; i + 1 < kPoints; ++i) {
                const NiPoint3 d = unit(positions[i + 1] - positions[i]);
                // Perpendicular to segment and view, so the ribbon faces the camera. A segment
                // along +z gives (-1.5, 0, 0): width is half the ribbon's breadth.
                const NiPoint3 s = unit(d.Cross(view)) * width;
                // Pulls a segment's start back at a bend so that it overlaps the one before:
                // nothing when straight, 0.7 units at a right angle.
                const NiPoint3 shift =
                    i > 0 ? d * (0.7f * (1.0f - std::fabs(d.Dot(previous)))) : NiPoint3(0, 0, 0);
                out[4 * i] = positions[i] + s - shift;
                out[4 * i + 1] = positions[i] - s - shift;
                out[4 * i + 2] = positions[i + 1] + s;
                out[4 * i + 3] = positions[i + 1] - s;
                previous = d;
            }
        }
        // Makes the compiler treat the skins as read, so their writes are not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBolts);
}

// An iteration is one frame of 100 bolts, so 1000 microseconds means 10 per bolt.
BENCHMARK(BM_Bolts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStripBuilder)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Bolts: 100 bolts of 32 points with 3 skins jittered and rebuilt for one camera per frame;\n"
        "  reference BM_PlainStripBuilder (the same jitter, points and separate-strip ribbon written into\n"
        "  three skins in plain arrays). Goal: <= 1.5x.\n");
}
