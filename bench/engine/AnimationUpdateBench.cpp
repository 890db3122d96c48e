// Per-frame animation cost: 1,000 to 30,000 nodes driven by keyframe controllers
// (rotation, position and scale, 30 keys each) and a 5,000-vertex mesh
// morphed from 4 targets, each beside a plain loop doing the same arithmetic
// on flat arrays.
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiMorpherController.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include "../BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Keys are a tenth of a second apart, so 30 of them cover 0 to 2.9 s. The reference loop reads key
// s + 1, so this must stay at 2 or more.
constexpr unsigned int KEYS = 30;
constexpr unsigned int VERTICES = 5000;
constexpr unsigned int TARGETS = 4;
constexpr float FRAME = 1.0f / 60.0f;

// Builds one node's rotation, position and scale tracks. The key arrays pass to the data object
// through the Replace calls and are not freed here; the caller hands the returned raw pointer
// straight to a controller.
NiKeyframeData* MakeData(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    NiKeyframeData* data = new NiKeyframeData;
    // The arrays come from the create function registered for the key type, and elements are
    // reached through NiAnimKey::At. Plain rot[i] would step by sizeof(NiRotKey), which is right
    // only if the concrete key has that same size.
    NiRotKey* rot = static_cast<NiRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_LINEAR)->m_pfnCreate(KEYS));
    NiPosKey* pos = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(KEYS));
    NiFloatKey* scale = static_cast<NiFloatKey*>(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR)->m_pfnCreate(KEYS));
    for (unsigned int i = 0; i < KEYS; ++i) {
        const float t = float(i) / 10.0f;
        NiAnimKey::At(rot, i)->m_fTime = t;
        // The axis is already unit length (0.36 + 0.64 = 1) and the angle lies within 3 radians
        // either way. Rotation, position, then scale is also the drawing order of the reference,
        // which starts from the same seed; keep the two in step.
        NiAnimKey::At(rot, i)->m_quat.SetFromAngleAxis(dist(rng) * 3.0f, NiPoint3(0.0f, 0.6f, 0.8f));
        NiAnimKey::At(pos, i)->m_fTime = t;
        NiAnimKey::At(pos, i)->m_Pos = NiPoint3(dist(rng), dist(rng), dist(rng));
        NiAnimKey::At(scale, i)->m_fTime = t;
        // Scales fall between 0.5 and 1.5, so they never reach zero or change sign.
        NiAnimKey::At(scale, i)->m_fValue = 1.0f + 0.5f * dist(rng);
    }
    // Needs the finished array, so it follows the loop and comes before the keys are handed over.
    NiKeyOps::ComputeDerived(KEY_ROT, KEYTYPE_LINEAR, rot, KEYS);
    data->ReplaceRotKeys(rot, KEYS, KEYTYPE_LINEAR);
    data->ReplacePosKeys(pos, KEYS, KEYTYPE_LINEAR);
    data->ReplaceScaleKeys(scale, KEYS, KEYTYPE_LINEAR);
    return data;
}

// Nodes each driven by its own controller, updated in creation order. With
// packed keys the key arrays of all the data lie in one block in that order,
// as a keyframe manager lays out the keys of a sequence it binds.
void RunKeyframeNodes(benchmark::State& state, bool packed)
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so this registration has to tolerate being repeated within one process.
    NiRegisterEngineClasses();
    const auto tracks = static_cast<unsigned int>(state.range(0));
    std::mt19937 rng(3);
    // These two lists keep the nodes and controllers referenced for the whole run. The data list
    // below only borrows pointers from the controllers, to pass them to PackKeys.
    std::vector<NiPointer<NiNode>> nodes;
    std::vector<NiPointer<NiKeyframeController>> controllers;
    std::vector<NiKeyframeData*> data;
    for (unsigned int i = 0; i < tracks; ++i) {
        NiNode* node = new NiNode;
        NiKeyframeController* controller = new NiKeyframeController;
        controller->SetData(MakeData(rng));
        controller->SetCycleType(NiTimeController::LOOP);
        controller->SetTargetObject(node);
        nodes.push_back(node);
        controllers.push_back(controller);
        data.push_back(controller->GetData());
    }
    // Packing waits until all the data exists, and the list is in creation order, the order in
    // which the timed loop visits the controllers.
    if (packed)
        NiKeyframeData::PackKeys(data.data(), tracks);
    float time = 0.0f;
    for (auto _ : state) {
        // Time grows without wrapping here; the LOOP cycle type leaves that to the controller,
        // where the reference uses fmod.
        time += FRAME;
        // Controllers are called directly, with no walk through a scene graph and no Update call
        // on the nodes, so the figure is the cost of the controllers' own work.
        for (NiKeyframeController* controller : controllers)
            controller->UpdateAtTime(time);
    }
    benchmark::DoNotOptimize(nodes[0]->GetTranslate());
    // One item is one node updated for one frame, which makes the item rates comparable between
    // different N.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tracks));
}

void BM_KeyframeNodes(benchmark::State& state) { RunKeyframeNodes(state, false); }
BENCHMARK(BM_KeyframeNodes)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond);

void BM_KeyframeNodesPacked(benchmark::State& state) { RunKeyframeNodes(state, true); }
BENCHMARK(BM_KeyframeNodesPacked)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond);

// The reference: the same keys as flat arrays, a forward segment search,
// slerp by normalised lerp, two lerps and the rotation matrix per node.
void BM_Reference_FlatKeyframes(benchmark::State& state)
{
    struct Track {
        float times[KEYS];
        NiQuaternion rot[KEYS];
        NiPoint3 pos[KEYS];
        float scale[KEYS];
        // Kept between frames so the search resumes where it stopped. At 60 frames a second a 0.1
        // s segment lasts about six frames, so most frames advance it by nothing.
        unsigned int segment = 0;
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const auto count = static_cast<unsigned int>(state.range(0));
    std::vector<Track> tracks(count);
    for (Track& track : tracks) {
        for (unsigned int i = 0; i < KEYS; ++i) {
            track.times[i] = float(i) / 10.0f;
            track.rot[i].SetFromAngleAxis(dist(rng) * 3.0f, NiPoint3(0.0f, 0.6f, 0.8f));
            track.pos[i] = NiPoint3(dist(rng), dist(rng), dist(rng));
            track.scale[i] = 1.0f + 0.5f * dist(rng);
        }
    }
    std::vector<NiMatrix3> rotate(count);
    std::vector<NiPoint3> translate(count);
    std::vector<float> scale(count);
    const float span = float(KEYS - 1) / 10.0f;
    float time = 0.0f;
    for (auto _ : state) {
        time += FRAME;
        // Wraps time over the 2.9 s covered by the keys: 3.0 s samples at 0.1 s.
        const float t = std::fmod(time, span);
        for (unsigned int n = 0; n < count; ++n) {
            Track& track = tracks[n];
            unsigned int& s = track.segment;
            // After a wrap t lies before the remembered segment, for example 0.01 against a start
            // of 2.8, and the forward search cannot go back, so it restarts from the first key.
            if (t < track.times[s])
                s = 0;
            // The bound stops s at 28, so that s + 1 is at most 29, the last key.
            while (s + 2 < KEYS && t > track.times[s + 1])
                ++s;
            // With t = 0.25 the segment is 2, from 0.2 to 0.3, and u is 0.5. Key times rise
            // strictly, so the divisor is never zero.
            const float u = (t - track.times[s]) / (track.times[s + 1] - track.times[s]);
            NiQuaternion q = NiQuaternion::FastSlerp(u, track.rot[s], track.rot[s + 1]);
            q.ToRotation(rotate[n]);
            translate[n] = (1.0f - u) * track.pos[s] + u * track.pos[s + 1];
            scale[n] = std::fabs((1.0f - u) * track.scale[s] + u * track.scale[s + 1]);
        }
        benchmark::DoNotOptimize(rotate.data());
        benchmark::DoNotOptimize(translate.data());
        benchmark::DoNotOptimize(scale.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_Reference_FlatKeyframes)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond);

void BM_MorphMesh(benchmark::State& state)
{
    NiRegisterEngineClasses();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    NiPoint3* positions = new NiPoint3[VERTICES];
    for (unsigned int v = 0; v < VERTICES; ++v)
        positions[v] = NiPoint3(dist(rng), dist(rng), dist(rng));
    // One triangle is enough, since the morph works on vertices and nothing is drawn.
    std::uint16_t* list = new std::uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> mesh = new NiTriShape(VERTICES, positions, nullptr, nullptr, nullptr, 1, list);
    NiPointer<NiMorphData> data = new NiMorphData;
    data->SetTargets(TARGETS, VERTICES);
    for (unsigned int i = 0; i < TARGETS; ++i) {
        for (unsigned int v = 0; v < VERTICES; ++v)
            data->GetTarget(i)->m_aVerts[v] = NiPoint3(dist(rng), dist(rng), dist(rng));
        NiFloatKey* keys = static_cast<NiFloatKey*>(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR)->m_pfnCreate(2));
        // Each weight ramps between two keys: target 0 goes from 0.1 to 1.0, target 3 from 0.4 to
        // 0.7.
        keys->m_fValue = 0.1f * float(i + 1);
        NiAnimKey::At(keys, 1)->m_fTime = 1.0f;
        NiAnimKey::At(keys, 1)->m_fValue = 1.0f - 0.1f * float(i);
        data->ReplaceTargetKeys(i, keys, 2, KEYTYPE_LINEAR);
    }
    NiPointer<NiGeomMorpherController> morpher = new NiGeomMorpherController;
    morpher->SetMorphData(data);
    // The range matches the one-second ramp of the keys, and the reference's fmod(time, 1.0f).
    morpher->SetBeginKeyTime(0.0f);
    morpher->SetEndKeyTime(1.0f);
    morpher->SetCycleType(NiTimeController::LOOP);
    morpher->SetTargetObject(mesh);
    float time = 0.0f;
    for (auto _ : state) {
        time += FRAME;
        morpher->UpdateAtTime(time);
        // No renderer runs here, so the loop itself tells the controller that the mesh was drawn,
        // after the update as in a real frame.
        morpher->OnTargetDrawn();
    }
    benchmark::DoNotOptimize(mesh->GetModelData()->GetVertices()[0]);
}
BENCHMARK(BM_MorphMesh)->Unit(benchmark::kMicrosecond);

// The reference: zero the vertices, then add each weighted target.
void BM_Reference_FlatMorph(benchmark::State& state)
{
    // The seed matches BM_MorphMesh, but that one draws base positions first, so the target values
    // differ while the amount of arithmetic stays the same.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<NiPoint3> out(VERTICES);
    std::vector<std::vector<NiPoint3>> targets(TARGETS, std::vector<NiPoint3>(VERTICES));
    for (auto& target : targets)
        for (NiPoint3& p : target)
            p = NiPoint3(dist(rng), dist(rng), dist(rng));
    float time = 0.0f;
    for (auto _ : state) {
        time += FRAME;
        const float u = std::fmod(time, 1.0f);
        // Without the reset the sums would build up from frame to frame.
        for (NiPoint3& p : out)
            p = NiPoint3::ZERO;
        for (unsigned int i = 0; i < TARGETS; ++i) {
            // The same ramps as the engine's keys, written as one blend. At u = 0.5 each target
            // weighs 0.55; the weights need not add up to 1.
            const float w = (1.0f - u) * 0.1f * float(i + 1) + u * (1.0f - 0.1f * float(i));
            const NiPoint3* src = targets[i].data();
            for (unsigned int v = 0; v < VERTICES; ++v)
                out[v] += w * src[v];
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Reference_FlatMorph)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The 1.3x goal is only text for the reader here; main passes it on and returns the runner's
    // result.
    return RunBenchmarksWithLegend(
        argc, argv,
        "Animation per frame (Time = microseconds per frame).\n"
        "BM_KeyframeNodes/N: N nodes (1,000 to 30,000), rotation, position and scale keys (30 each), each "
        "node "
        "driven by its own controller. BM_KeyframeNodesPacked: the same with the keys of all the data laid "
        "out "
        "in one block in update order. Goal: within 1.3x of BM_Reference_FlatKeyframes/N at every N, the "
        "same "
        "keys as flat arrays sampled by a plain loop with the same slerp.\n"
        "BM_MorphMesh: 5,000 vertices from 4 weighted targets, beside BM_Reference_FlatMorph.\n");
}
