// Key interpolation throughput per key kind: a forward time sweep that uses
// the last-key hint, and random times, beside a plain linear interpolation
// loop over the same float arrays.
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"

#include "../BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr unsigned int KEY_COUNT = 64;
constexpr unsigned int SAMPLES = 4096;
// Keys sit at times 0 to 63, so this is the time of the last key, and the sample times stay inside
// the track.
constexpr float SPAN = float(KEY_COUNT - 1);

// count keys of a row at times 0, 1, 2 ... with varied values, derived
// values computed.
NiAnimKey* MakeKeys(NiKeyContent content, NiKeyType type)
{
    // This runs on each call, three more times through the Euler recursion below, so registration
    // has to tolerate being repeated.
    NiRegisterEngineClasses();
    // An Euler rotation is a single key that owns three float tracks, one per axis. The recursion
    // asks for KEY_FLOAT, so it goes one level deep. Each call seeds its generator afresh, so the
    // three axes hold equal values.
    if (content == KEY_ROT && type == KEYTYPE_EULER) {
        NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(NiKeyOps::Get(content, type)->m_pfnCreate(1));
        for (int axis = 0; axis < 3; ++axis) {
            euler->m_apkKeys[axis] = static_cast<NiFloatKey*>(MakeKeys(KEY_FLOAT, KEYTYPE_LINEAR));
            euler->m_uiNumKeys[axis] = KEY_COUNT;
            euler->m_eType[axis] = KEYTYPE_LINEAR;
        }
        return euler;
    }
    NiAnimKey* keys = NiKeyOps::Get(content, type)->m_pfnCreate(KEY_COUNT);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (unsigned int i = 0; i < KEY_COUNT; ++i) {
        // The real keys are larger than the base class, so keys[i] would step by the wrong size.
        // At finds the right element.
        NiAnimKey* key = NiAnimKey::At(keys, i);
        key->m_fTime = float(i);
        float* f = reinterpret_cast<float*>(key);
        // Fills the key as a row of floats, leaving the first two slots alone. A 12-byte key has
        // 12 / 4 = 3 floats, so only index 2 is written.
        for (unsigned int j = 2; j < key->m_uiSize / 4; ++j)
            f[j] = dist(rng);
        if (content == KEY_ROT) {
            NiQuaternion& q = static_cast<NiRotKey*>(key)->m_quat;
            // The random fill does not give a unit quaternion, so it is replaced with a real
            // rotation. The axis already has length 1, since 0.36 + 0.64 = 1.
            q.SetFromAngleAxis(dist(rng) * 3.0f, NiPoint3(0.6f, 0.0f, 0.8f));
        }
        if (content == KEY_FLOAT && type == KEYTYPE_TCB) {
            NiTCBFloatKey* tcb = static_cast<NiTCBFloatKey*>(key);
            tcb->m_fTension = tcb->m_fContinuity = tcb->m_fBias = 0.0f;
        }
    }
    // Has to follow the loop, because derived values can depend on neighbouring keys, which must
    // all be filled first.
    NiKeyOps::ComputeDerived(content, type, keys, KEY_COUNT);
    return keys;
}

std::vector<float> Times(bool sequential)
{
    std::vector<float> times(SAMPLES);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(0.0f, SPAN);
    // The sweep climbs in steps of about 0.0154, roughly 65 samples per segment, and ends just
    // short of 63. Random times come from a fixed seed, so each kind gets the same ones.
    for (unsigned int i = 0; i < SAMPLES; ++i)
        times[i] = sequential ? SPAN * float(i) / float(SAMPLES) : dist(rng);
    return times;
}

template <NiKeyContent CONTENT>
void Evaluate(benchmark::State& state, NiKeyType type, bool sequential)
{
    NiAnimKey* keys = MakeKeys(CONTENT, type);
    const std::vector<float> times = Times(sequential);
    // The Euler container counts as one key; its 64 keys per axis are counted in m_uiNumKeys.
    const unsigned int count = type == KEYTYPE_EULER ? 1 : KEY_COUNT;
    // The hint carries over from sample to sample and from pass to pass. In a sweep it therefore
    // points at the end of the track once per pass, when time falls back to 0.
    unsigned int hint = 0;
    for (auto _ : state) {
        for (float t : times) {
            if constexpr (CONTENT == KEY_FLOAT) {
                benchmark::DoNotOptimize(
                    NiFloatKey::InterpolateAtTime(t, static_cast<NiFloatKey*>(keys), type, count, hint));
            } else if constexpr (CONTENT == KEY_POS) {
                NiPoint3 p;
                NiPosKey::InterpolateAtTime(p, t, static_cast<NiPosKey*>(keys), type, count, hint);
                benchmark::DoNotOptimize(p);
            } else {
                NiQuaternion q;
                NiRotKey::InterpolateAtTime(q, t, static_cast<NiRotKey*>(keys), type, count, hint);
                benchmark::DoNotOptimize(q);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * times.size()));
    // Content and type must match those given to MakeKeys, since they tell what kind of keys the
    // pointer refers to.
    NiKeyOps::Delete(CONTENT, type, keys);
}

void RegisterKind(const char* name, NiKeyContent content, NiKeyType type)
{
    for (bool sequential : {true, false}) {
        std::string label = std::string("BM_") + name + (sequential ? "/sweep" : "/random");
        // The lambda captures by value because it runs only after RegisterKind has returned.
        benchmark::RegisterBenchmark(label.c_str(), [content, type, sequential](benchmark::State& state) {
            switch (content) {
            case KEY_FLOAT:
                Evaluate<KEY_FLOAT>(state, type, sequential);
                break;
            case KEY_POS:
                Evaluate<KEY_POS>(state, type, sequential);
                break;
            default:
                Evaluate<KEY_ROT>(state, type, sequential);
                break;
            }
        });
    }
}

// The reference: a plain loop over the same (time, value) pairs that walks
// forward to the segment and blends linearly.
void BM_Reference_PlainLinear(benchmark::State& state, bool sequential)
{
    std::vector<float> keyTimes(KEY_COUNT), values(KEY_COUNT);
    for (unsigned int i = 0; i < KEY_COUNT; ++i) {
        keyTimes[i] = float(i);
        values[i] = std::sin(float(i));
    }
    const std::vector<float> times = Times(sequential);
    unsigned int segment = 0;
    for (auto _ : state) {
        for (float t : times) {
            // Going back in time restarts the walk from the first segment. A sweep does this once
            // per pass, while random times do it often and pay for the longer walk.
            if (t < keyTimes[segment])
                segment = 0;
            // The bound stops segment at 62, so segment + 1 never passes the last key, 63.
            while (segment + 2 < KEY_COUNT && t > keyTimes[segment + 1])
                ++segment;
            // For t = 2.25 the walk stops at segment 2 and u is 0.25. Keys are one unit apart, so
            // the divisor is never zero.
            const float u = (t - keyTimes[segment]) / (keyTimes[segment + 1] - keyTimes[segment]);
            benchmark::DoNotOptimize(values[segment] + u * (values[segment + 1] - values[segment]));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * times.size()));
}

} // namespace

int main(int argc, char** argv)
{
    RegisterKind("LinearFloat", KEY_FLOAT, KEYTYPE_LINEAR);
    RegisterKind("BezierFloat", KEY_FLOAT, KEYTYPE_BEZIER);
    RegisterKind("TCBFloat", KEY_FLOAT, KEYTYPE_TCB);
    RegisterKind("LinearPos", KEY_POS, KEYTYPE_LINEAR);
    RegisterKind("BezierPos", KEY_POS, KEYTYPE_BEZIER);
    RegisterKind("TCBPos", KEY_POS, KEYTYPE_TCB);
    RegisterKind("LinearRot", KEY_ROT, KEYTYPE_LINEAR);
    RegisterKind("BezierRot", KEY_ROT, KEYTYPE_BEZIER);
    RegisterKind("TCBRot", KEY_ROT, KEYTYPE_TCB);
    RegisterKind("EulerRot", KEY_ROT, KEYTYPE_EULER);
    benchmark::RegisterBenchmark("BM_Reference_PlainLinear/sweep",
                                 [](benchmark::State& s) { BM_Reference_PlainLinear(s, true); });
    benchmark::RegisterBenchmark("BM_Reference_PlainLinear/random",
                                 [](benchmark::State& s) { BM_Reference_PlainLinear(s, false); });
    // The kinds must be registered before this call, which runs the benchmarks.
    return RunBenchmarksWithLegend(
        argc, argv,
        "Key interpolation, 64 keys per track, 4096 times per pass (items_per_second = evaluations per "
        "second).\nsweep: times rising through the track (the hint finds the segment); random: times in "
        "any order.\nReference: BM_Reference_PlainLinear blends the same float pairs in a plain loop. Goals: "
        "LinearFloat/sweep within 2x of the reference sweep; every kind above 10 M/s.\n");
}
