// Per-frame keyframe sampling: the in-line samplers against the generic key
// interpolation bit for bit, the keyframe update against a generic replay
// under every cycle type, and key arrays laid out in shared blocks staying
// valid while data, controllers and managers come and go.
#include "AnimationTestSupport.h"

#include "engine/animation/NiKeySampler.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Compares the stored bytes, not the values: 0.0f and -0.0f count as different, and a NaN matches
// itself when its bits are equal. T must have no padding, since stray padding bytes would be
// compared too.
template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Makes random key arrays and sample times from one seeded generator. The calls share its state,
// so a draw added or moved anywhere changes the keys and times made after it. The arrays are raw
// pointers: the tests either free them with animtest::Delete, under the same content and key type,
// or hand them to a NiKeyframeData.
class Keys {
public:
    explicit Keys(unsigned int seed) : m_kRng(seed) {}

    float Value() { return std::uniform_real_distribution<float>(-2.0f, 2.0f)(m_kRng); }
    // The distribution includes both ends, hence n - 1. n must be at least 1, because 0 would wrap
    // round to the largest unsigned value.
    unsigned int Below(unsigned int n)
    {
        return std::uniform_int_distribution<unsigned int>(0, n - 1)(m_kRng);
    }

    // Ascending times from 0.5, some steps 0 (two keys at one time).
    void Times(NiAnimKey* keys, unsigned int count)
    {
        float t = 0.5f;
        for (unsigned int i = 0; i < count; ++i) {
            // The time is stored before the step is added, so the first key sits exactly at 0.5,
            // which SampleTimes relies on.
            NiAnimKey::At(keys, i)->m_fTime = t;
            // One step in five on average is zero; the others lie between 0.05 and 0.65, as
            // Value() stays within 2 of zero. Zero steps can follow each other, so more than two
            // keys may share a time. Nine keys end at 5.7 at the latest.
            t += Below(5) == 0 ? 0.0f : 0.05f + 0.3f * std::fabs(Value());
        }
    }

    NiQuaternion Quat()
    {
        // The order in which the four arguments are drawn is up to the compiler, so the components
        // may differ between builds. The tests compare two results from the same keys, so this
        // does not matter to them.
        NiQuaternion q(Value(), Value(), Value(), Value());
        const float length = std::sqrt(NiQuaternion::Dot(q, q));
        // Scales to unit length for use as a rotation. Four zero draws have no direction and would
        // divide by zero, so they give the identity.
        return length > 0.0f ? (1.0f / length) * q : NiQuaternion::IDENTITY;
    }

    // Creates the array through the operations of its key type, so that the elements have the
    // concrete type the casts below expect. Bezier rotations get no input beyond time and
    // quaternion here; TCB ones also get their three parameters.
    NiRotKey* Rotations(NiKeyType type, unsigned int count)
    {
        NiAnimKey* keys = NiKeyOps::Get(KEY_ROT, type)->m_pfnCreate(count);
        Times(keys, count);
        for (unsigned int i = 0; i < count; ++i) {
            // Elements are reached through At and not by indexing the base pointer: the concrete
            // key can be larger than NiRotKey, as the TCB key is with its extra fields.
            NiRotKey* key = NiAnimKey::At(static_cast<NiRotKey*>(keys), i);
            key->m_quat = Quat();
            if (type == KEYTYPE_TCB) {
                NiTCBRotKey* tcb = static_cast<NiTCBRotKey*>(key);
                // Halving the draw brings each of the three TCB parameters into the range -1 to 1.
                tcb->m_fTension = 0.5f * Value();
                tcb->m_fContinuity = 0.5f * Value();
                tcb->m_fBias = 0.5f * Value();
            }
        }
        // Has to come last, when times, values and parameters of the whole array are set, since it
        // computes the derived fields from them.
        NiKeyOps::ComputeDerived(KEY_ROT, type, keys, count);
        return static_cast<NiRotKey*>(keys);
    }

    NiPosKey* Positions(NiKeyType type, unsigned int count)
    {
        NiAnimKey* keys = NiKeyOps::Get(KEY_POS, type)->m_pfnCreate(count);
        Times(keys, count);
        for (unsigned int i = 0; i < count; ++i) {
            NiPosKey* key = NiAnimKey::At(static_cast<NiPosKey*>(keys), i);
            key->m_Pos = NiPoint3(Value(), Value(), Value());
            // Bezier positions take random tangents on both sides of the key, TCB positions take
            // parameters instead, and linear ones need neither.
            if (type == KEYTYPE_BEZIER) {
                NiBezierPosKey* bezier = static_cast<NiBezierPosKey*>(key);
                bezier->m_InTan = NiPoint3(Value(), Value(), Value());
                bezier->m_OutTan = NiPoint3(Value(), Value(), Value());
            } else if (type == KEYTYPE_TCB) {
                NiTCBPosKey* tcb = static_cast<NiTCBPosKey*>(key);
                tcb->m_fTension = 0.5f * Value();
                tcb->m_fContinuity = 0.5f * Value();
                tcb->m_fBias = 0.5f * Value();
            }
        }
        NiKeyOps::ComputeDerived(KEY_POS, type, keys, count);
        return static_cast<NiPosKey*>(keys);
    }

    // Serves both as a scale track and as one axis of an Euler key. Values may be negative, which
    // matters where they are compared with a node's scale.
    NiFloatKey* Floats(NiKeyType type, unsigned int count)
    {
        NiAnimKey* keys = NiKeyOps::Get(KEY_FLOAT, type)->m_pfnCreate(count);
        Times(keys, count);
        for (unsigned int i = 0; i < count; ++i) {
            NiFloatKey* key = NiAnimKey::At(static_cast<NiFloatKey*>(keys), i);
            key->m_fValue = Value();
            if (type == KEYTYPE_BEZIER) {
                static_cast<NiBezierFloatKey*>(key)->m_fInTan = Value();
                static_cast<NiBezierFloatKey*>(key)->m_fOutTan = Value();
            } else if (type == KEYTYPE_TCB) {
                static_cast<NiTCBFloatKey*>(key)->m_fTension = 0.5f * Value();
                static_cast<NiTCBFloatKey*>(key)->m_fContinuity = 0.5f * Value();
                static_cast<NiTCBFloatKey*>(key)->m_fBias = 0.5f * Value();
            }
        }
        NiKeyOps::ComputeDerived(KEY_FLOAT, type, keys, count);
        return static_cast<NiFloatKey*>(keys);
    }

    // One Euler key whose three axes hold float keys of the given type.
    NiRotKey* Euler(NiKeyType axisType, unsigned int count)
    {
        // The rotation array has a count of 1 however many keys the axes hold; callers must pass 1
        // with KEYTYPE_EULER, not the axis count.
        NiEulerRotKey* key =
            static_cast<NiEulerRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_EULER)->m_pfnCreate(1));
        key->m_uiAxisOrder = Below(NiEulerRotKey::AXIS_ORDER_COUNT);
        for (int axis = 0; axis < 3; ++axis) {
            // Each axis draws its own times, so the three tracks do not share key times. Floats
            // has already computed the derived values, so nothing more is computed for the Euler
            // key itself.
            key->m_apkKeys[axis] = Floats(axisType, count);
            key->m_uiNumKeys[axis] = count;
            key->m_eType[axis] = axisType;
        }
        return key;
    }

    // Times a track is sampled at: mostly small steps forward, with jumps
    // back, ahead, before the first key and past the last.
    std::vector<float> SampleTimes(float last)
    {
        std::vector<float> times;
        float t = 0.0f;
        for (unsigned int i = 0; i < 200; ++i) {
            // Out of ten picks, 0 jumps to between 0 and last, 1 to between 1 and 3 past last, and
            // 2 to between -1.5 and 0.5. The other seven step 0.02 on from wherever the previous
            // jump landed, so hints are tried both in steady playback and after a jump.
            const unsigned int pick = Below(10);
            if (pick == 0)
                t = last * std::fabs(Value()) * 0.5f;
            else if (pick == 1)
                t = last + 1.0f + std::fabs(Value());
            else if (pick == 2)
                t = 0.5f - std::fabs(Value());
            else
                t += 0.02f;
            times.push_back(t);
        }
        // The key times themselves.
        times.push_back(0.5f);
        // Hits the end of the range exactly, where a wrong comparison would pick a neighbouring
        // segment. This is a key time only if the caller passes one; the Euler loop passes a plain
        // 2.0.
        times.push_back(last);
        return times;
    }

private:
    std::mt19937 m_kRng;
};

// The types whose keys lie in a single array. Euler keys point to separate arrays for each axis,
// so the tests handle them apart.
constexpr NiKeyType kFlatTypes[] = {KEYTYPE_LINEAR, KEYTYPE_BEZIER, KEYTYPE_TCB};
// One key has no segment to interpolate in, two have just one, and the larger counts make the
// search for a segment matter.
constexpr unsigned int kCounts[] = {1, 2, 3, 9};

} // namespace

TEST(KeySamplingTest, SamplersMatchGenericInterpolationBitForBit)
{
    NiRegisterEngineClasses();
    Keys random(11);
    for (NiKeyType type : kFlatTypes) {
        for (unsigned int count : kCounts) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << count << " keys");
            NiRotKey* rot = random.Rotations(type, count);
            NiPosKey* pos = random.Positions(type, count);
            NiFloatKey* value = random.Floats(type, count);
            // Element 0 belongs to the generic interpolation and element 1 to the sampler, as in
            // the result arrays below. The hints live across all sample times, so each lookup
            // starts from where the last one ended.
            unsigned int rotHint[2] = {0, 0};
            unsigned int posHint[2] = {0, 0};
            unsigned int valueHint[2] = {0, 0};
            // The three arrays drew their times separately, so this is the last key of the
            // positions only. Rotations and floats may end earlier or later.
            const float last = NiAnimKey::At(pos, count - 1)->m_fTime;
            for (float t : random.SampleTimes(last)) {
                NiQuaternion q[2];
                NiRotKey::InterpolateAtTime(q[0], t, rot, type, count, rotHint[0]);
                // The sampler is also given the key size, read from the first key, which the
                // generic call does not take.
                NiKeySampler::Rotation(q[1], t, rot, type, count, rot->m_uiSize, rotHint[1]);
                ASSERT_TRUE(SameBits(q[0], q[1])) << "rotation at " << t;
                NiPoint3 p[2];
                NiPosKey::InterpolateAtTime(p[0], t, pos, type, count, posHint[0]);
                NiKeySampler::Position(p[1], t, pos, type, count, pos->m_uiSize, posHint[1]);
                ASSERT_TRUE(SameBits(p[0], p[1])) << "position at " << t;
                const float f[2] = {
                    NiFloatKey::InterpolateAtTime(t, value, type, count, valueHint[0]),
                    NiKeySampler::Float(t, value, type, count, value->m_uiSize, valueHint[1])};
                ASSERT_TRUE(SameBits(f[0], f[1])) << "float at " << t;
                // Equal values are not enough: the hints feed the next lookup, so they must agree
                // after every sample too.
                ASSERT_EQ(rotHint[0], rotHint[1]);
                ASSERT_EQ(posHint[0], posHint[1]);
                ASSERT_EQ(valueHint[0], valueHint[1]);
            }
            animtest::Delete(KEY_ROT, type, rot);
            animtest::Delete(KEY_POS, type, pos);
            animtest::Delete(KEY_FLOAT, type, value);
        }
    }

    // Euler rotations take the generic route; a hint past a shrunken array
    // is clamped the same way by both.
    NiRotKey* euler = random.Euler(KEYTYPE_TCB, 4);
    NiFloatKey* shrunk = random.Floats(KEYTYPE_LINEAR, 3);
    for (float t : random.SampleTimes(2.0f)) {
        NiQuaternion q[2];
        // Fresh for each time and not compared afterwards; only the resulting rotation matters
        // here.
        unsigned int unused[2] = {0, 0};
        NiRotKey::InterpolateAtTime(q[0], t, euler, KEYTYPE_EULER, 1, unused[0]);
        NiKeySampler::Rotation(q[1], t, euler, KEYTYPE_EULER, 1, euler->m_uiSize, unused[1]);
        ASSERT_TRUE(SameBits(q[0], q[1])) << "Euler rotation at " << t;
        // Three keys have indices 0 to 2, so 7 lies past the end. It is set again for every time,
        // so that each lookup starts from an invalid hint and not from one already corrected.
        unsigned int stale[2] = {7, 7};
        const float f[2] = {NiFloatKey::InterpolateAtTime(t, shrunk, KEYTYPE_LINEAR, 3, stale[0]),
                            NiKeySampler::Float(t, shrunk, KEYTYPE_LINEAR, 3, shrunk->m_uiSize, stale[1])};
        ASSERT_TRUE(SameBits(f[0], f[1]));
        ASSERT_EQ(stale[0], stale[1]);
    }
    animtest::Delete(KEY_ROT, KEYTYPE_EULER, euler);
    animtest::Delete(KEY_FLOAT, KEYTYPE_LINEAR, shrunk);
}

namespace {

// Replays a keyframe controller's update with the generic interpolation:
// the same mapping on a twin controller, the same hints.
struct GenericReplay {
    // Takes the same settings as the controller under test but is given no target, so it serves
    // only to map times. It must see the same times in the same order.
    NiPointer<NiKeyframeController> twin = new NiKeyframeController;
    // Kept from frame to frame and separate for each track, since an index into one array says
    // nothing about another.
    unsigned int rotHint = 0;
    unsigned int posHint = 0;
    unsigned int scaleHint = 0;

    // Returns void because the ASSERT macros need it. A failure leaves only this function, so the
    // caller has to check HasFatalFailure itself. A track without keys is skipped.
    void Expect(float time, const NiKeyframeData* data, const NiAVObject* node)
    {
        // Mapped once per frame, and the one result is used for all three tracks.
        const float s = twin->MapTime(time);
        unsigned int count;
        NiKeyType type;
        if (NiRotKey* rot = data->GetRotKeys(count, type)) {
            NiQuaternion q;
            NiRotKey::InterpolateAtTime(q, s, rot, type, count, rotHint);
            // The node holds its rotation as a matrix, so the quaternion goes through the same
            // conversion before the bits are compared.
            NiMatrix3 rotate;
            q.ToRotation(rotate);
            ASSERT_TRUE(SameBits(rotate, node->GetRotate())) << "rotation at " << time;
        }
        if (NiPosKey* pos = data->GetPosKeys(count, type)) {
            NiPoint3 p;
            NiPosKey::InterpolateAtTime(p, s, pos, type, count, posHint);
            ASSERT_TRUE(SameBits(p, node->GetTranslate())) << "translation at " << time;
        }
        if (NiFloatKey* scale = data->GetScaleKeys(count, type)) {
            // Random scale keys can be negative while the node is expected to hold the magnitude:
            // an interpolated -1.5 must appear as 1.5.
            const float f = std::fabs(NiFloatKey::InterpolateAtTime(s, scale, type, count, scaleHint));
            ASSERT_TRUE(SameBits(f, node->GetScale())) << "scale at " << time;
        }
    }
};

} // namespace

TEST(KeySamplingTest, KeyframeUpdateMatchesGenericReplayForEveryCycleType)
{
    NiRegisterEngineClasses();
    Keys random(23);
    const NiTimeController::CycleType cycles[] = {NiTimeController::LOOP, NiTimeController::REVERSE,
                                                  NiTimeController::CLAMP};
    for (NiTimeController::CycleType cycle : cycles) {
        for (NiKeyType type : kFlatTypes) {
            for (unsigned int count : kCounts) {
                SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", type " << type << ", " << count);
                NiPointer<NiKeyframeData> data = new NiKeyframeData;
                // Three keys is the case chosen for Euler rotations: the data gets one rotation
                // key with three float keys on each axis. The other counts use plain rotation
                // arrays.
                if (count == 3)
                    data->ReplaceRotKeys(random.Euler(type, count), 1, KEYTYPE_EULER);
                else
                    data->ReplaceRotKeys(random.Rotations(type, count), count, type);
                data->ReplacePosKeys(random.Positions(type, count), count, type);
                data->ReplaceScaleKeys(random.Floats(type, count), count, type);
                NiPointer<NiNode> node = new NiNode;
                NiPointer<NiKeyframeController> controller = new NiKeyframeController;
                GenericReplay replay;
                // Both controllers share the data and get the same cycle, frequency and phase; any
                // setting applied to just one would make the replay map times differently.
                for (NiKeyframeController* c : {controller.Get(), replay.twin.Get()}) {
                    c->SetData(data);
                    c->SetCycleType(cycle);
                    c->SetFrequency(1.25f);
                    c->SetPhase(-0.3f);
                }
                controller->SetTargetObject(node);
                float time = 0.0f;
                // A step back of 0.4 undoes twelve steps forward and comes about once in eight
                // frames, so time tends to drift below zero. The mapping is therefore tried with
                // negative times as well.
                for (unsigned int frame = 0; frame < 150; ++frame) {
                    // Forward mostly; now and then back in time.
                    time += random.Below(8) == 0 ? -0.4f : 1.0f / 30.0f;
                    controller->UpdateAtTime(time);
                    replay.Expect(time, data, node);
                    // Stops at the first wrong frame; otherwise each later frame would report the
                    // same fault again.
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

TEST(KeySamplingTest, TargetLookupFollowsTheTarget)
{
    NiRegisterEngineClasses();
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    // X runs from 0 to 4 over one second, so it is four times the time: 0.25 gives 1 and 0.5 gives
    // 2, the values expected below.
    data->ReplacePosKeys(animtest::LinearPositions({{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(4, 0, 0)}}), 2,
                         KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    NiPointer<NiNode> first = new NiNode;
    controller->SetTargetObject(first);
    controller->UpdateAtTime(0.25f);
    EXPECT_EQ(first->GetTranslate(), NiPoint3(1, 0, 0));

    // The target dies: the update writes nothing and does not touch it.
    first = nullptr;
    // The test's pointer was the node's last owner. The controller does not keep its target alive,
    // and must see that it is gone.
    EXPECT_EQ(controller->GetTarget(), nullptr);
    controller->UpdateAtTime(0.5f);

    // A target that is no scene object takes no transform.
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    controller->SetTargetObject(material);
    controller->UpdateAtTime(0.75f);

    NiPointer<NiNode> second = new NiNode;
    controller->SetTargetObject(second);
    controller->UpdateAtTime(0.5f);
    // The target before this one took no transform; the update has to find the new node and not
    // keep that outcome.
    EXPECT_EQ(second->GetTranslate(), NiPoint3(2, 0, 0));
    controller->SetTargetObject(nullptr);
}

namespace {

struct Sample {
    NiQuaternion rot;
    NiPoint3 pos;
    float scale;
};

// Every array of the data sampled at a few times, with fresh hints.
std::vector<Sample> SampleAll(const NiKeyframeData* data)
{
    std::vector<Sample> samples;
    // Keys start at 0.5, so 0.0 lies before them. RandomData makes at most seven keys per track,
    // which end by 4.4, so 5.0 lies past them all.
    for (float t : {0.0f, 0.6f, 0.9f, 1.7f, 5.0f}) {
        // A track without keys keeps these defaults, so two data objects lacking the same track
        // still compare equal.
        Sample s = {NiQuaternion::IDENTITY, NiPoint3::ZERO, 0.0f};
        unsigned int count, hint = 0;
        NiKeyType type;
        if (NiRotKey* rot = data->GetRotKeys(count, type))
            NiRotKey::InterpolateAtTime(s.rot, t, rot, type, count, hint);
        // The hint left by the rotation lookup indexes another array with another count, so each
        // track starts again from 0.
        hint = 0;
        if (NiPosKey* pos = data->GetPosKeys(count, type))
            NiPosKey::InterpolateAtTime(s.pos, t, pos, type, count, hint);
        hint = 0;
        if (NiFloatKey* scale = data->GetScaleKeys(count, type))
            s.scale = NiFloatKey::InterpolateAtTime(t, scale, type, count, hint);
        samples.push_back(s);
    }
    return samples;
}

bool SameSamples(const std::vector<Sample>& a, const std::vector<Sample>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares member by member, so that any padding within Sample cannot affect the result.
        if (!SameBits(a[i].rot, b[i].rot) || !SameBits(a[i].pos, b[i].pos) ||
            !SameBits(a[i].scale, b[i].scale))
            return false;
    }
    return true;
}

// Returns a raw pointer with no owner yet; callers put it straight into a NiPointer. The tracks
// have different key counts, so a count taken from the wrong track is likely to show.
NiKeyframeData* RandomData(Keys& random, NiKeyType type, bool euler)
{
    NiKeyframeData* data = new NiKeyframeData;
    if (euler)
        data->ReplaceRotKeys(random.Euler(type, 5), 1, KEYTYPE_EULER);
    else
        data->ReplaceRotKeys(random.Rotations(type, 6), 6, type);
    data->ReplacePosKeys(random.Positions(type, 7), 7, type);
    data->ReplaceScaleKeys(random.Floats(type, 4), 4, type);
    return data;
}

} // namespace

TEST(KeySamplingTest, PackedKeysKeepTheirValuesAndOutliveEachOther)
{
    NiRegisterEngineClasses();
    Keys random(5);
    std::vector<NiPointer<NiKeyframeData>> data;
    std::vector<std::vector<Sample>> before;
    for (unsigned int i = 0; i < 6; ++i) {
        // Every flat type comes up twice. Object 4 takes the Euler route, with Bezier keys on its
        // axes as 4 % 3 is 1.
        data.push_back(RandomData(random, kFlatTypes[i % 3], i == 4));
        // Sampled before packing, as the reference that later checks compare with bit for bit.
        before.push_back(SampleAll(data.back()));
    }
    NiKeyframeData* list[] = {data[0], data[1], data[2], data[3], data[4], data[5], data[1]};
    NiKeyframeData::PackKeys(list, 7); // data[1] listed twice moves once

    unsigned int count;
    NiKeyType type;
    for (unsigned int i = 0; i < data.size(); ++i) {
        EXPECT_TRUE(SameSamples(before[i], SampleAll(data[i]))) << "data " << i;
        EXPECT_TRUE(NiAnimKey::IsPacked(data[i]->GetPosKeys(count, type)));
        EXPECT_EQ(NiAnimKey::IsPacked(data[i]->GetRotKeys(count, type)), i != 4) << "Euler keys stay";
    }
    // In update order, one after another.
    EXPECT_LT(static_cast<void*>(data[0]->GetScaleKeys(count, type)),
              static_cast<void*>(data[1]->GetRotKeys(count, type)));

    // One data object dies, another gets new keys in place of packed ones,
    // a third gets range keys inserted (its packed arrays are replaced):
    // the rest of the block stays readable.
    data[2] = nullptr;
    data[3]->ReplacePosKeys(random.Positions(KEYTYPE_LINEAR, 3), 3, KEYTYPE_LINEAR);
    data[0]->EnsureRangeKeys({0.7f, 1.1f});
    EXPECT_FALSE(NiAnimKey::IsPacked(data[0]->GetPosKeys(count, type)));
    // Objects 1 and 5 were not changed themselves; they show that releasing or replacing their
    // neighbours' arrays left the shared memory intact.
    EXPECT_TRUE(SameSamples(before[1], SampleAll(data[1])));
    EXPECT_TRUE(SameSamples(before[5], SampleAll(data[5])));

    // Packing again leaves packed arrays where they are and packs the rest.
    NiKeyframeData* again[] = {data[3], data[5]};
    // Object 3 is now mixed, with new loose positions beside rotations and scales that are still
    // packed, while object 5 is fully packed.
    NiKeyframeData::PackKeys(again, 2);
    EXPECT_TRUE(NiAnimKey::IsPacked(data[3]->GetPosKeys(count, type)));
    EXPECT_TRUE(SameSamples(before[5], SampleAll(data[5])));
    data.clear(); // the last arrays of both blocks go: the sanitizer build sees any leak
}

TEST(KeySamplingTest, ManagerPacksBoundSequencesSharingDataSafely)
{
    NiRegisterEngineClasses();
    Keys random(8);
    NiPointer<NiNode> root = new NiNode;
    root->SetName("root");
    const char* names[] = {"a", "b", "c"};
    std::vector<NiPointer<NiNode>> nodes;
    for (const char* name : names) {
        nodes.push_back(new NiNode);
        nodes.back()->SetName(name);
        // The children are attached in the order in which the sequences name them, because binding
        // by name follows the hierarchy's depth-first order.
        root->AttachChild(nodes.back());
    }
    std::vector<NiPointer<NiKeyframeData>> data;
    std::vector<std::vector<Sample>> before;
    for (unsigned int i = 0; i < 3; ++i) {
        // No Euler data here, so every track can be packed.
        data.push_back(RandomData(random, kFlatTypes[i], false));
        before.push_back(SampleAll(data.back()));
    }

    // Two managers bind sequences whose controllers share the data; a third
    // controller outside any manager shares it too.
    auto sequenceOver = [&](const char* name) {
        NiSequence* sequence = new NiSequence(name);
        // Each call makes new controllers over the same three data objects, so the sequences share
        // keys but no controllers.
        for (unsigned int i = 0; i < 3; ++i) {
            NiKeyframeController* controller = new NiKeyframeController;
            controller->SetData(data[i]);
            sequence->AddObject(names[i], controller);
        }
        return sequence;
    };
    NiPointer<NiKeyframeManager> first = new NiKeyframeManager;
    // The target comes before the sequences are added, since binding looks their object names up
    // below it.
    first->SetTargetObject(root);
    NiPointer<NiKeyframeManager> second = new NiKeyframeManager;
    second->SetTargetObject(root);
    ASSERT_TRUE(first->AddSequence(sequenceOver("one"), true));
    unsigned int count;
    NiKeyType type;
    // Kept to compare addresses: binding the second sequence must not move arrays that the first
    // one's controllers read.
    NiAnimKey* packed = data[1]->GetPosKeys(count, type);
    EXPECT_TRUE(NiAnimKey::IsPacked(packed));
    ASSERT_TRUE(second->AddSequence(sequenceOver("two"), true));
    EXPECT_EQ(data[1]->GetPosKeys(count, type), packed) << "already packed: left where it is";
    NiPointer<NiKeyframeController> loose = new NiKeyframeController;
    loose->SetData(data[2]);

    // The first manager and its sequence go, then the data's own pointers.
    first->SetTargetObject(nullptr);
    // The target was cleared first because the root's controller chain also holds the manager;
    // dropping this pointer alone would not release it.
    first = nullptr;
    data.clear();
    // A plain pointer owned by the second manager, valid only until that manager goes.
    NiSequence* two = second->GetSequence("two");
    ASSERT_NE(two, nullptr);
    // With the data vector empty, the keys of objects 0 and 1 are held only through this
    // sequence's controllers.
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameSamples(before[i], SampleAll(two->GetController(i)->GetData())));
    second->StartSequence(two, 0.0f);
    second->UpdateAtTime(0.8f);
    EXPECT_TRUE(SameSamples(before[2], SampleAll(loose->GetData())));

    // The sequence's controllers go; the loose controller keeps its data.
    second->SetTargetObject(nullptr);
    // From here only the loose controller's data remains, so its arrays must stay readable
    // although the other users of the block are gone.
    second = nullptr;
    EXPECT_TRUE(SameSamples(before[2], SampleAll(loose->GetData())));
}
