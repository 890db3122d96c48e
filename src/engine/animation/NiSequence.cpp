// Sequences: binding by names, the loop transform, controller updates with
// root accumulation, pose snapshots, blends, morphs, sequence files and the
// scene-file record.
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

NiImplementTypeRecord(NiSequence, NiObject);
NiImplementTypeRecord(NiSequenceStreamHelper, NiObjectNET);

namespace {

// Stream files from this version on hold NiSequence records. LoadFromFile rebuilds sequences of
// older files from a NiSequenceStreamHelper.
constexpr unsigned int kSequenceRecordsSince = NiMakeVersion(4, 1, 0, 3);
// Upper limit for the object count in a record, so that a corrupt count is refused before the read
// loop starts.
constexpr unsigned int kMaxObjects = 0xFFFF;

// Two null texts are equal, but null and an empty string are not.
bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

NiQuaternion ToQuaternion(const NiMatrix3& rotate)
{
    NiQuaternion q;
    q.SetFromRotation(rotate);
    return q;
}

// Writes the blend of two poses into the object.
void BlendPose(NiAVObject* object, const NiMatrix3& r0, const NiPoint3& t0, float s0, const NiMatrix3& r1,
               const NiPoint3& t1, float s1, float f)
{
    NiQuaternion q0 = ToQuaternion(r0);
    const NiQuaternion q1 = ToQuaternion(r1);
    // q0 and -q0 are the same rotation; flipping one when the dot product is negative keeps the
    // slerp on the shorter arc.
    if (NiQuaternion::Dot(q0, q1) < 0.0f)
        q0 = -q0;
    NiMatrix3 rotate;
    NiQuaternion::FastSlerp(f, q0, q1).ToRotation(rotate);
    object->SetRotate(rotate);
    // f = 0 gives the first pose and f = 1 the second. Scales 1 and 3 at f = 0.25 give 1.5; fabs
    // keeps the result from being negative.
    object->SetTranslate((1.0f - f) * t0 + f * t1);
    object->SetScale(std::fabs((1.0f - f) * s0 + f * s1));
}

bool IsMorphKey(const NiTextKeyExtraData::Key& key)
{
    return key.m_pcText && std::strncmp(key.m_pcText, "morph:", 6) == 0;
}

} // namespace

// The last anchor time starts at -FLT_MAX because no mapped time is below it, so the first update
// is not mistaken for a loop wrap.
NiSequence::NiSequence(const char* name, unsigned int size, unsigned int growBy)
    : m_pcName(NiCopyText(name)), m_kObjectNames(size, growBy), m_kControllers(size, growBy),
      m_fLastAnchorTime(-FLT_MAX), m_kLoopRotate(NiMatrix3::IDENTITY), m_kLoopTranslate(NiPoint3::ZERO),
      m_kSavedRootRotate(NiMatrix3::IDENTITY), m_kSavedRootTranslate(NiPoint3::ZERO)
{
}

// The sequence owns its name strings and frees them with delete[], so whatever is stored in
// m_kObjectNames must be a new[] copy. Controllers are released by their smart pointers.
NiSequence::~NiSequence()
{
    delete[] m_pcName;
    delete[] m_pcFilename;
    for (unsigned int i = 0; i < m_kObjectNames.GetSize(); ++i)
        delete[] m_kObjectNames.GetAt(i);
}

// Copies before freeing, so that passing the sequence's current name works.
void NiSequence::SetName(const char* name)
{
    char* copy = NiCopyText(name);
    delete[] m_pcName;
    m_pcName = copy;
}

void NiSequence::SetFileName(const char* name)
{
    char* copy = NiCopyText(name);
    delete[] m_pcFilename;
    m_pcFilename = copy;
}

// Names and controllers are parallel arrays: entry i of one belongs to entry i of the other. A
// null controller is allowed and keeps the place of an object without keys.
void NiSequence::AddObject(const char* name, NiKeyframeController* controller)
{
    const unsigned int i = m_kObjectNames.GetSize();
    m_kObjectNames.SetAtGrow(i, NiCopyText(name));
    m_kControllers.SetAtGrow(i, controller);
}

NiKeyframeController* NiSequence::GetController(unsigned int i) const
{
    return i < m_kControllers.GetSize() ? m_kControllers.GetAt(i).Get() : nullptr;
}

// ---------------------------------------------------------------------------
// Binding and the loop transform

bool NiSequence::BindToScene(NiAVObject* root, unsigned int& index)
{
    // Names are matched in one pass, so they must stand in the scene's depth-first order. With A
    // the parent of C, the names A, C both bind; with C, A only C does, as A has been passed by
    // then. index is in and out: it ends at the first unmatched name, and a later call with
    // another root can go on from there. A false result leaves the bindings made so far in place.
    const unsigned int count = m_kObjectNames.GetSize();
    if (!root)
        return false;
    // Depth-first pre-order with an explicit stack: hierarchies from files
    // may be deep.
    std::vector<std::pair<NiAVObject*, unsigned int>> stack;
    stack.push_back({root, 0});
    // Set only when an object is reached from its parent, so that returning to it from a child
    // does not match it against a second name.
    bool visit = true;
    while (!stack.empty()) {
        auto& [object, next] = stack.back();
        if (visit) {
            visit = false;
            const char* name = object->GetName();
            if (index < count && name && SameText(name, m_kObjectNames.GetAt(index))) {
                if (m_kObjects.size() <= index)
                    m_kObjects.resize(index + 1);
                m_kObjects[index] = object;
                if (NiKeyframeController* controller = GetController(index)) {
                    // Makes the object the controller's target, which is how UpdateController
                    // later finds it.
                    controller->SetTargetObject(object);
                    controller->SetActive(false); // runs only through the sequence
                }
                ++index;
            }
            if (index >= count)
                return true;
        }
        NiNode* node = NiDynamicCast<NiNode>(object);
        NiAVObject* child = nullptr;
        // Skips empty child slots. next lives in the stack entry and is advanced before push_back,
        // which may move the stack and invalidate the references to this entry.
        while (node && next < node->GetArrayCount() && !child)
            child = node->GetAt(next++);
        if (child) {
            stack.push_back({child, 0});
            visit = true;
        } else {
            stack.pop_back();
        }
    }
    return false;
}

// Computes the transform that carries the anchor's first key pose onto its last one.
// UpdateController appends it at each wrap, so a walking root goes on from where the cycle ended.
// Without anchor data the transform stays as it was.
void NiSequence::ComputeLoopTransform()
{
    NiKeyframeController* anchor = GetController(m_uiAnchorIndex);
    NiKeyframeData* data = anchor ? anchor->GetData() : nullptr;
    if (!data)
        return;
    unsigned int count;
    NiKeyType type;
    float ratio = 1.0f;
    if (NiFloatKey* scale = data->GetScaleKeys(count, type); scale && count) {
        const float first = scale->m_fValue;
        const float last = NiAnimKey::At(scale, count - 1)->m_fValue;
        if (first != 0.0f)
            ratio = last / first;
    }
    if (NiRotKey* rot = data->GetRotKeys(count, type); rot && count) {
        NiQuaternion first, last;
        if (type == KEYTYPE_EULER) {
            NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(rot);
            // The three Euler tracks may start and end at different times, so the cycle runs from
            // the earliest first key to the latest last key. If no axis has keys, lo stays above
            // hi and both become 0.
            float lo = FLT_MAX, hi = -FLT_MAX;
            for (int axis = 0; axis < 3; ++axis) {
                if (!euler->m_apkKeys[axis] || euler->m_uiNumKeys[axis] == 0)
                    continue;
                lo = std::fmin(lo, euler->m_apkKeys[axis]->m_fTime);
                hi = std::fmax(hi,
                               NiAnimKey::At(euler->m_apkKeys[axis], euler->m_uiNumKeys[axis] - 1)->m_fTime);
            }
            if (lo > hi)
                lo = hi = 0.0f;
            euler->Evaluate(lo, first);
            euler->Evaluate(hi, last);
        } else {
            first = rot->m_quat;
            last = NiAnimKey::At(rot, count - 1)->m_quat;
        }
        // last * inverse(first) turns the first orientation into the last. The scale ratio is
        // multiplied into the same matrix, so m_kLoopRotate is not a pure rotation.
        NiMatrix3 rotate;
        (last * first.UnitInverse()).ToRotation(rotate);
        m_kLoopRotate = rotate * ratio;
    }
    // Solves last = R * first + T for T and therefore needs m_kLoopRotate from above. With no
    // rotation, a first position of (1, 0, 0) and a last of (5, 0, 0) give a step of (4, 0, 0).
    if (NiPosKey* pos = data->GetPosKeys(count, type); pos && count)
        m_kLoopTranslate = NiAnimKey::At(pos, count - 1)->m_Pos - m_kLoopRotate * pos->m_Pos;
}

// Detaches the controllers and forgets the bound objects, so the sequence must be bound again
// before it can play. Returns false if it was inactive already.
bool NiSequence::Deactivate(bool keepRoot)
{
    if (m_eState == INACTIVE)
        return false;
    NiAVObject* root = m_pkOwner ? m_pkOwner->GetTargetObject() : nullptr;
    // Hands the root's current pose to the owner, so that what plays next can start from it.
    // keepRoot leaves the owner's accumulated transform alone, as UpdateBlend wants at the end of
    // a blend out.
    if (m_bAccumulateRoot && !keepRoot && m_pkOwner && root)
        m_pkOwner->SetAccumulatedTransform(root->GetRotate() * root->GetScale(), root->GetTranslate());
    NiKeyframeController* anchor = GetController(m_uiAnchorIndex);
    // Folds the elapsed loops into the offset so that playback can resume at the same phase. If
    // the last time 12.5 maps to 2.5 at frequency 1, the offset changes by 2.5 - 12.5 = -10.
    // -FLT_MAX marks an anchor that has not run, and a zero frequency cannot be divided by.
    if (anchor && anchor->GetLastTime() != -FLT_MAX && anchor->GetFrequency() != 0.0f) {
        const float scaled = anchor->MapTime(anchor->GetLastTime());
        m_fOffset += scaled / anchor->GetFrequency() - anchor->GetLastTime();
    }
    for (unsigned int i = 0; i < m_kObjects.size(); ++i) {
        NiAVObject* object = m_kObjects[i];
        NiKeyframeController* controller = GetController(i);
        if (!object || !controller)
            continue;
        controller->SetTargetObject(nullptr); // leaves the object's chain
    }
    m_kObjects.clear();
    m_eState = INACTIVE;
    return true;
}

// ---------------------------------------------------------------------------
// Controller updates

void NiSequence::SaveRootFromOwner()
{
    if (!m_pkOwner)
        return;
    m_kSavedRootRotate = m_pkOwner->GetAccumRotate();
    m_kSavedRootTranslate = m_pkOwner->GetAccumTranslate();
}

void NiSequence::RestoreRootToOwner() const
{
    if (m_pkOwner)
        m_pkOwner->SetAccumulatedTransform(m_kSavedRootRotate, m_kSavedRootTranslate);
}

// Runs one controller and, for the anchor, moves its result into the accumulated root space.
// Returns true only if the controller wrote to its object, which UpdateMorph relies on.
bool NiSequence::UpdateController(float time, unsigned int i)
{
    NiKeyframeController* controller = GetController(i);
    if (!controller)
        return false;
    NiAVObject* object = NiDynamicCast<NiAVObject>(controller->GetTarget());
    if (!object)
        return false; // unbound or deactivated: nothing to write
    int highest = controller->GetPriority();
    // Other sequences can have controllers on the same object. A lower priority than the highest
    // one there means no write; at equal priority each one writes and the last to run wins.
    for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext()) {
        if (NiKeyframeController* k = NiDynamicCast<NiKeyframeController>(c); k && k->GetPriority() > highest)
            highest = k->GetPriority();
    }
    if (controller->GetPriority() < highest)
        return false;

    // Bound controllers are kept inactive, so this one is switched on only for the call. The
    // forced update makes it write the pose even if the object was changed by another sequence in
    // between.
    controller->SetActive(true);
    controller->SetForceUpdate(true);
    controller->UpdateAtTime(time);
    controller->SetActive(false);

    if (m_bAccumulateRoot && i == m_uiAnchorIndex && m_pkOwner) {
        const float s = controller->MapTime(time);
        NiMatrix3 r = m_pkOwner->GetAccumRotate();
        NiPoint3 t = m_pkOwner->GetAccumTranslate();
        // On a reset the accumulated transform A becomes A * inverse(O), so that A * O, computed
        // below, lands on the old A and the root does not jump. With A at (5, 0, 0) and a pose at
        // (2, 0, 0), the new A is (3, 0, 0) and the object ends at 5 again.
        if (m_bResetRoot) {
            // A x inverse(O) with O the object's current local transform.
            const float scale = object->GetScale();
            // The inverse of rotation times scale is the transpose divided by the scale. A zero
            // scale has no inverse and gives a zero matrix in place of a division by zero.
            const NiMatrix3 inverse =
                object->GetRotate().Transposed() * (scale != 0.0f ? 1.0f / scale : 0.0f);
            const NiPoint3 inverseTranslate = -(inverse * object->GetTranslate());
            t = r * inverseTranslate + t;
            r = r * inverse;
            m_bResetRoot = false;
        } else if (s < m_fLastAnchorTime) {
            // The mapped time went backwards, which is taken as a loop wrap, for example from 9.9
            // to 0.1. The translation must be updated first, because it needs r from before the
            // loop rotation is multiplied in.
            t = t + r * m_kLoopTranslate;
            r = r * m_kLoopRotate;
        }
        m_pkOwner->SetAccumulatedTransform(r, t);
        m_fLastAnchorTime = s;
        // Read back from the owner rather than reused, so the object gets the transform the owner
        // actually keeps.
        r = m_pkOwner->GetAccumRotate();
        t = m_pkOwner->GetAccumTranslate();
        object->SetRotate(r * object->GetRotate());
        object->SetTranslate(r * object->GetTranslate() + t);
    }
    return true;
}

// The root transform is saved right after the anchor, so this sequence's copy is current if a
// blend starts later.
void NiSequence::UpdateControllers(float time)
{
    for (unsigned int i = 0; i < m_kControllers.GetSize(); ++i) {
        UpdateController(time, i);
        if (m_bAccumulateRoot && i == m_uiAnchorIndex)
            SaveRootFromOwner();
    }
}

// Always adds one entry, a placeholder with a null controller if there is no target. This keeps
// the saved lists parallel, so that BlendTransforms can pair them by index.
void NiSequence::AppendCurrent(NiKeyframeController* controller, std::vector<SavedTransform>& list) const
{
    NiAVObject* object = controller ? NiDynamicCast<NiAVObject>(controller->GetTarget()) : nullptr;
    if (object)
        list.push_back({controller, object->GetRotate(), object->GetTranslate(), object->GetScale()});
    else
        list.push_back({nullptr, NiMatrix3::IDENTITY, NiPoint3::ZERO, 1.0f});
}

void NiSequence::SaveTransforms()
{
    m_kSavedTransforms.clear();
    for (unsigned int i = 0; i < m_kControllers.GetSize(); ++i)
        AppendCurrent(GetController(i), m_kSavedTransforms);
}

// Samples by really moving the object and reading the pose back; the object is left in that pose.
// For the anchor the sequence's own root transform is swapped in first and stored afterwards, so
// that the partner's root motion does not mix with it.
void NiSequence::SampleInto(unsigned int i, float time, std::vector<SavedTransform>& list)
{
    const bool anchor = m_bAccumulateRoot && i == m_uiAnchorIndex;
    if (anchor)
        RestoreRootToOwner();
    UpdateController(time, i);
    AppendCurrent(GetController(i), list);
    if (anchor)
        SaveRootFromOwner();
}

void NiSequence::SampleDestination(float time)
{
    m_kSavedTransforms.clear();
    for (unsigned int i = 0; i < m_kControllers.GetSize(); ++i)
        SampleInto(i, time, m_kSavedTransforms);
}

// Mixes the partner's saved poses (f = 0) with this sequence's (f = 1) and writes them to the
// objects. Nothing is sampled here, so both lists must have been filled in matching order. Entries
// whose controller has no target are skipped.
void NiSequence::BlendTransforms(float f)
{
    if (!m_pkPartner)
        return;
    const std::vector<SavedTransform>& source = m_pkPartner->m_kSavedTransforms;
    const std::size_t n = std::min(source.size(), m_kSavedTransforms.size());
    for (std::size_t k = 0; k < n; ++k) {
        const SavedTransform& s = source[k];
        const SavedTransform& d = m_kSavedTransforms[k];
        NiKeyframeController* controller = d.m_spController;
        NiAVObject* object = controller ? NiDynamicCast<NiAVObject>(controller->GetTarget()) : nullptr;
        if (!object)
            continue;
        BlendPose(object, s.m_kRotate, s.m_kTranslate, s.m_fScale, d.m_kRotate, d.m_kTranslate, d.m_fScale,
                  f);
    }
}

// Drives a blend whose start is kept in the partner's m_fTransitionTime and whose end is in this
// sequence's own. Before the start the partner plays, after the end the state decides, and in
// between two fixed poses are mixed. Without a partner the start is t itself, so the blend begins
// at once.
void NiSequence::UpdateBlend(float t)
{
    const float start = m_pkPartner ? m_pkPartner->m_fTransitionTime : t;
    const float end = m_fTransitionTime;
    NiAVObject* root = m_pkOwner ? m_pkOwner->GetTargetObject() : nullptr;
    if (t < start) {
        if (m_pkPartner)
            m_pkPartner->UpdateControllers(m_pkPartner->m_fOffset + t);
        // Remembers where the partner has taken the root, so that this sequence's anchor starts
        // from there when it is first sampled.
        if (root) {
            m_kSavedRootRotate = root->GetRotate() * root->GetScale();
            m_kSavedRootTranslate = root->GetTranslate();
        }
        return;
    }
    if (t > end) {
        NiSequence* source = m_pkOwner ? m_pkOwner->GetSequence("TempBlendSource") : nullptr;
        // A finished blend in becomes normal play and is updated in the same call, so no frame is
        // lost. A finished blend out is deactivated with keepRoot, which leaves the owner's
        // accumulated transform unchanged.
        if (m_eState == BLEND_IN) {
            if (source)
                source->m_eState = INACTIVE;
            m_eState = PLAYING;
            UpdateControllers(m_fOffset + t);
        } else if (m_eState == BLEND_OUT) {
            if (source)
                source->m_eState = INACTIVE;
            Deactivate(true);
            m_eState = INACTIVE;
        } else {
            UpdateControllers(m_fOffset + t);
        }
        return;
    }
    // Both end poses are sampled once, on the first call inside the blend. Later calls only change
    // the weight.
    if (m_bStartBlend) {
        // With no partner, the objects' present pose becomes the source. It is stored in a
        // temporary sequence that shares this one's controllers, and its transition time t serves
        // as the blend start on later calls.
        if (!m_pkPartner) {
            NiPointer<NiSequence> source = new NiSequence("TempBlendSource", 12, 12);
            for (unsigned int i = 0; i < m_kControllers.GetSize(); ++i)
                source->m_kControllers.SetAtGrow(i, m_kControllers.GetAt(i));
            source->m_fTransitionTime = t;
            source->m_eState = BLEND_SOURCE;
            if (m_pkOwner)
                m_pkOwner->AddSequence(source, false); // replaces an earlier source
            m_pkPartner = source;
            // The present pose must be saved before SampleDestination, which moves the same
            // objects to their end pose.
            source->SaveTransforms();
            SampleDestination(m_eState == BLEND_OUT ? end : m_fOffset + end);
        } else if (m_bReblend) {
            ReblendFromSource(m_fOffset + end, m_pkPartner, m_pkPartner->m_fOffset + start);
            m_bReblend = false;
        } else {
            m_pkPartner->SampleDestination(m_pkPartner->m_fOffset + start);
            SampleDestination(m_fOffset + end);
        }
        m_bStartBlend = false;
    }
    // Read from the partner again because one may just have been created above. A blend from 10 to
    // 10.5 has weight 0.4 at t = 10.2; an empty span goes straight to the end pose.
    const float span = end - (m_pkPartner ? m_pkPartner->m_fTransitionTime : start);
    const float from = m_pkPartner ? m_pkPartner->m_fTransitionTime : start;
    BlendTransforms(span > 0.0f ? (t - from) / span : 1.0f);
}

// Fills both saved lists for sequences that do not animate the same objects. It merges the two
// controller lists so that entry k means the same object in both; an object only one sequence
// animates gets its present pose on the other side.
void NiSequence::ReblendFromSource(float time, NiSequence* partner, float partnerTime)
{
    m_kSavedTransforms.clear();
    if (!partner)
        return;
    partner->m_kSavedTransforms.clear();
    auto targetOf = [](const NiSequence* s, unsigned int i) -> NiAVObject* {
        NiKeyframeController* c = s->GetController(i);
        return c ? NiDynamicCast<NiAVObject>(c->GetTarget()) : nullptr;
    };
    auto partnerAnimates = [&](NiAVObject* object) {
        for (unsigned int k = 0; k < partner->m_kControllers.GetSize(); ++k) {
            if (object && targetOf(partner, k) == object)
                return true;
        }
        return false;
    };
    unsigned int a = 0, b = 0;
    const unsigned int na = m_kControllers.GetSize();
    const unsigned int nb = partner->m_kControllers.GetSize();
    while (a < na || b < nb) {
        NiAVObject* oa = a < na ? targetOf(this, a) : nullptr;
        NiAVObject* ob = b < nb ? targetOf(partner, b) : nullptr;
        if (a < na && b >= nb) {
            // The present pose is taken before SampleInto, which overwrites it on the object.
            AppendCurrent(GetController(a), partner->m_kSavedTransforms);
            SampleInto(a++, time, m_kSavedTransforms);
        } else if (a >= na) {
            AppendCurrent(partner->GetController(b), m_kSavedTransforms);
            partner->SampleInto(b++, partnerTime, partner->m_kSavedTransforms);
        } else if (oa == ob) {
            SampleInto(a++, time, m_kSavedTransforms);
            partner->SampleInto(b++, partnerTime, partner->m_kSavedTransforms);
        } else if (partnerAnimates(oa)) {
            AppendCurrent(partner->GetController(b), m_kSavedTransforms);
            partner->SampleInto(b++, partnerTime, partner->m_kSavedTransforms);
        } else {
            AppendCurrent(GetController(a), partner->m_kSavedTransforms);
            SampleInto(a++, time, m_kSavedTransforms);
        }
    }
}

// Runs both sequences on the objects and blends the results live, with w = 0 for this sequence and
// w = 1 for the partner. Controllers are paired by index, so both sequences should list their
// objects in the same order.
void NiSequence::UpdateMorph(float t1, float t2, float w)
{
    if (!m_pkPartner)
        return;
    NiSequence* partner = m_pkPartner;
    const unsigned int count = m_kControllers.GetSize();
    for (unsigned int i = 0; i < count; ++i) {
        const bool anchor = m_bAccumulateRoot && i == m_uiAnchorIndex;
        if (anchor)
            RestoreRootToOwner();
        const bool ran = UpdateController(t1, i);
        NiKeyframeController* controller = GetController(i);
        NiAVObject* object = controller ? NiDynamicCast<NiAVObject>(controller->GetTarget()) : nullptr;
        NiMatrix3 r0 = NiMatrix3::IDENTITY;
        NiPoint3 p0 = NiPoint3::ZERO;
        float s0 = 1.0f;
        // The pose has to be copied out now, because the partner's update below writes to the same
        // object.
        if (ran && object) {
            r0 = object->GetRotate();
            p0 = object->GetTranslate();
            s0 = object->GetScale();
            if (anchor) {
                // Stores this sequence's root motion and puts the partner's in its place before
                // the partner moves the anchor.
                SaveRootFromOwner();
                partner->RestoreRootToOwner();
            }
        }
        const bool partnerRan = partner->UpdateController(t2, i);
        if (partnerRan && anchor)
            partner->SaveRootFromOwner();
        NiKeyframeController* other = partner->GetController(i);
        NiAVObject* otherObject = other ? NiDynamicCast<NiAVObject>(other->GetTarget()) : nullptr;
        if (ran && partnerRan && object && otherObject == object) {
            BlendPose(object, r0, p0, s0, object->GetRotate(), object->GetTranslate(), object->GetScale(), w);
        } else if (ran && object && !partnerRan) {
            object->SetRotate(r0);
            object->SetTranslate(p0);
            object->SetScale(s0);
        }
    }
}

// Length of the anchor's key range, used as the cycle length when morph times wrap; 0 without an
// anchor.
float NiSequence::AnchorSpan() const
{
    NiKeyframeController* anchor = GetController(m_uiAnchorIndex);
    return anchor ? anchor->GetEndKeyTime() - anchor->GetBeginKeyTime() : 0.0f;
}

float NiSequence::FindMorphTime(NiSequence* source, float u)
{
    NiKeyframeController* anchor = source ? source->GetController(source->m_uiAnchorIndex) : nullptr;
    NiTextKeyExtraData* keys = source ? source->GetTextKeys() : nullptr;
    NiTextKeyExtraData* own = GetTextKeys();
    if (!anchor || !keys || !own)
        return 0.0f;
    const float s = anchor->MapTime(u);
    const float span = source->AnchorSpan();
    const NiTextKeyExtraData::Key* prev = nullptr;
    const NiTextKeyExtraData::Key* next = nullptr;
    const NiTextKeyExtraData::Key* firstMorph = nullptr;
    const NiTextKeyExtraData::Key* lastMorph = nullptr;
    for (unsigned int k = 0; k < keys->GetNumKeys(); ++k) {
        const NiTextKeyExtraData::Key& key = keys->GetKeys()[k];
        if (!IsMorphKey(key))
            continue;
        if (!firstMorph)
            firstMorph = &key;
        lastMorph = &key;
        // Relies on the keys being sorted by time: prev ends as the last one before s, and next is
        // the first one at or after it.
        if (key.m_fTime < s)
            prev = &key;
        else if (!next)
            next = &key;
    }
    // Without "morph:" keys there is no phase to match.
    if (!firstMorph)
        return 0.0f;
    // Outside the morph keys the cycle is continued: the last key is moved back by one span or the
    // first one forward. With span 1 and keys at 0.2 and 0.7, s = 0.95 lies between 0.7 and 1.2,
    // halfway.
    float prevTime = prev ? prev->m_fTime : lastMorph->m_fTime - span;
    float nextTime = next ? next->m_fTime : firstMorph->m_fTime + span;
    if (!prev)
        prev = lastMorph;
    if (!next)
        next = firstMorph;
    const float f = nextTime != prevTime ? (s - prevTime) / (nextTime - prevTime) : 0.0f;
    float p = 0.0f, n = 0.0f;
    bool foundP = false, foundN = false;
    for (unsigned int k = 0; k < own->GetNumKeys(); ++k) {
        const NiTextKeyExtraData::Key& key = own->GetKeys()[k];
        // Matches by the full text, and the first key with that text wins. A text this sequence
        // does not have leaves its time at 0.
        if (!foundP && SameText(key.m_pcText, prev->m_pcText)) {
            p = key.m_fTime;
            foundP = true;
        }
        if (!foundN && SameText(key.m_pcText, next->m_pcText)) {
            n = key.m_fTime;
            foundN = true;
        }
    }
    // The next key comes earlier in our cycle, so the interval crosses the loop end. With keys at
    // 1.4 and 0.4 and a span of 2, n becomes 2.4, and halfway is 1.9.
    if (n < p)
        n += AnchorSpan();
    return p + f * (n - p);
}

// Here this sequence is the one being left: it plays alone until its own transition time, then
// morphs until the partner's, after which only the partner runs. UpdateBlend uses the two roles
// the other way round.
void NiSequence::UpdateMorphTransition(float t)
{
    NiSequence* partner = m_pkPartner;
    if (!partner)
        return;
    if (t < m_fTransitionTime) {
        UpdateControllers(m_fOffset + t);
        if (NiAVObject* root = m_pkOwner ? m_pkOwner->GetTargetObject() : nullptr) {
            // Passes the root pose to the partner, so that its root motion continues from where
            // this sequence has brought the object.
            partner->m_kSavedRootRotate = root->GetRotate() * root->GetScale();
            partner->m_kSavedRootTranslate = root->GetTranslate();
        }
        return;
    }
    if (t > partner->m_fTransitionTime) {
        partner->UpdateControllers(partner->m_fOffset + t);
        return;
    }
    const float u = FindMorphTime(partner, partner->m_fOffset + t);
    NiKeyframeController* anchor = GetController(m_uiAnchorIndex);
    const float frequency = anchor && anchor->GetFrequency() != 0.0f ? anchor->GetFrequency() : 1.0f;
    // u is already a key time, but UpdateController expects a time before frequency and phase are
    // applied, so both are undone: u = 0.9 with phase 0.1 and frequency 2 gives 0.4.
    const float own = (u - (anchor ? anchor->GetPhase() : 0.0f)) / frequency;
    const float span = partner->m_fTransitionTime - m_fTransitionTime;
    UpdateMorph(own, partner->m_fOffset + t, span > 0.0f ? (t - m_fTransitionTime) / span : 1.0f);
}

// ---------------------------------------------------------------------------
// Sequence files

NiPointer<NiSequence> NiSequence::LoadFromFile(const char* fileName, unsigned int index, const char* newName)
{
    // Loads one sequence by its index in the file; null means a missing name, a failed load, an
    // index out of range or an object of the wrong kind. The stream is local, so whatever the
    // sequence needs must be held by its own references on return.
    if (!fileName)
        return nullptr;
    NiStream stream;
    if (!stream.Load(fileName) || index >= stream.GetObjectCount())
        return nullptr;
    NiPointer<NiSequence> sequence;
    if (stream.GetFileVersion() >= kSequenceRecordsSince) {
        sequence = NiDynamicCast<NiSequence>(stream.GetObjectAt(index));
        if (!sequence)
            return nullptr;
    } else {
        // Older files store a helper object whose extra data lists the object names and whose
        // controller chain holds the controllers in the same order. Text keys, if present, come
        // first in the extra data.
        NiSequenceStreamHelper* helper = NiDynamicCast<NiSequenceStreamHelper>(stream.GetObjectAt(index));
        if (!helper)
            return nullptr;
        sequence = new NiSequence(newName ? newName : helper->GetName(), 12, 12);
        NiPointer<NiExtraData> extra = helper->GetExtraData();
        if (NiTextKeyExtraData* keys = NiDynamicCast<NiTextKeyExtraData>(extra.Get())) {
            sequence->SetTextKeys(keys);
            // The next link is fetched before the keys are removed from the helper's list.
            extra = keys->GetNext();
            helper->RemoveExtraData(keys);
        }
        // Take the controllers off the stream object first: they must not
        // keep it as their target once the stream is gone.
        std::vector<NiPointer<NiTimeController>> controllers;
        // The whole chain is collected before any link is cut; clearing a next pointer during the
        // walk would end it after one controller.
        for (NiTimeController* c = helper->GetControllers(); c; c = c->GetNext())
            controllers.push_back(c);
        for (NiTimeController* c : controllers) {
            c->SetTargetObject(nullptr);
            c->SetNext(nullptr);
        }
        helper->SetControllers(nullptr);
        std::size_t next = 0;
        while (extra) {
            NiStringExtraData* name = NiDynamicCast<NiStringExtraData>(extra.Get());
            // Names and controllers come in pairs: anything else is no
            // sequence of this engine.
            if (!name || next >= controllers.size())
                return nullptr;
            // Holds the rest of the list by a smart pointer before the link is cut, so that it is
            // not released with it.
            NiPointer<NiExtraData> nextExtra = extra->GetNext();
            extra->SetNext(nullptr);
            // A controller of another kind is stored as null, which keeps the later names and
            // controllers in step.
            sequence->AddObject(name->GetValue(),
                                NiDynamicCast<NiKeyframeController>(controllers[next++].Get()));
            extra = nextExtra;
        }
    }
    if (newName)
        sequence->SetName(newName);
    return sequence;
}

// ---------------------------------------------------------------------------
// Copy, comparison and the scene-file record

NiObject* NiSequence::CreateCopy()
{
    NiSequence* copy = new NiSequence(nullptr, 12, 12);
    // Entered in the copy map before the controllers are copied, so that a path leading back here
    // finds this copy instead of starting another.
    AddToCopyMap(copy);
    if (m_pcName) {
        switch (GetCopyNameMode()) {
        case COPY_NAME_SAME:
            copy->SetName(m_pcName);
            break;
        case COPY_NAME_UNIQUE: {
            // Adds a suffix, so "walk" becomes "walk$".
            std::string unique = std::string(m_pcName) + "$";
            copy->SetName(unique.c_str());
            break;
        }
        default:
            break;
        }
    }
    copy->SetFileName(m_pcFilename);
    copy->m_uiFileIndex = m_uiFileIndex;
    copy->m_spTextKeys = m_spTextKeys;
    copy->m_uiAnchorIndex = m_uiAnchorIndex;
    const unsigned int mode = GetCopyNameMode();
    // The name mode is switched for the nested copies, which keep their names unchanged, and
    // restored afterwards for the rest of the copy operation.
    SetCopyNameMode(COPY_NAME_SAME);
    for (unsigned int i = 0; i < m_kObjectNames.GetSize(); ++i) {
        // A bound controller may be copied already, from its target's chain,
        // and may itself lead back here through the manager after it.
        NiKeyframeController* controller = GetController(i);
        NiObject* made = controller ? GetCopyOf(controller) : nullptr;
        if (controller && !made)
            made = controller->CreateCopy();
        NiKeyframeController* controllerCopy = NiDynamicCast<NiKeyframeController>(made);
        copy->AddObject(m_kObjectNames.GetAt(i), controllerCopy);
    }
    SetCopyNameMode(mode);
    return copy;
}

// Compares the stored content only; state, offsets and saved poses are ignored. The base check has
// to pass before the cast to NiSequence.
bool NiSequence::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiSequence* s = static_cast<const NiSequence*>(other);
    if (!SameText(m_pcName, s->m_pcName) || !SameText(m_pcFilename, s->m_pcFilename) ||
        m_uiFileIndex != s->m_uiFileIndex || m_uiAnchorIndex != s->m_uiAnchorIndex)
        return false;
    if ((m_spTextKeys == nullptr) != (s->m_spTextKeys == nullptr))
        return false;
    if (m_spTextKeys && !m_spTextKeys->IsSameAs(s->m_spTextKeys))
        return false;
    if (m_kObjectNames.GetSize() != s->m_kObjectNames.GetSize() ||
        m_kControllers.GetSize() != s->m_kControllers.GetSize())
        return false;
    for (unsigned int i = 0; i < m_kObjectNames.GetSize(); ++i) {
        if (!SameText(m_kObjectNames.GetAt(i), s->m_kObjectNames.GetAt(i)))
            return false;
        NiKeyframeController* a = GetController(i);
        NiKeyframeController* b = s->GetController(i);
        // If one controller is missing, the two are equal only if both are; this also keeps null
        // out of IsSameAs.
        if (!a || !b) {
            if (a != b)
                return false;
        } else if (!a->IsSameAs(b)) {
            return false;
        }
    }
    return true;
}

// Links are read as IDs and resolved later, so their order here (text keys, then one controller
// for each object) must match ResolveLinks and WriteToStream.
void NiSequence::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    delete[] m_pcName;
    m_pcName = stream.ReadString();
    stream.Read(m_uiAnchorIndex);
    stream.ReadLinkID(); // text keys
    unsigned int count = 0;
    stream.Read(count);
    if (stream.HasFailed())
        return;
    if (count > kMaxObjects) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "sequence of %u objects (at most %u)", count, kMaxObjects);
        return;
    }
    for (unsigned int i = 0; i < count && !stream.HasFailed(); ++i) {
        // The array takes ownership of the string, which the destructor frees.
        m_kObjectNames.SetAtGrow(i, stream.ReadString());
        stream.ReadLinkID();
    }
    // Leaves the number of controller links for ResolveLinks, which cannot see it otherwise.
    stream.PushLinkIDCount(count);
}

void NiSequence::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spTextKeys = stream.GetNextLinkedObject<NiTextKeyExtraData>();
    const unsigned int count = stream.TakeLinkIDCount();
    for (unsigned int i = 0; i < count; ++i)
        m_kControllers.SetAtGrow(i, stream.GetNextLinkedObject<NiKeyframeController>());
}

bool NiSequence::RegisterForSave(NiStream& stream)
{
    // False from the base class ends the call, so that objects reached on several paths are not
    // walked again.
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spTextKeys)
        m_spTextKeys->RegisterForSave(stream);
    for (unsigned int i = 0; i < m_kControllers.GetSize(); ++i) {
        if (NiKeyframeController* controller = GetController(i))
            controller->RegisterForSave(stream);
    }
    return true;
}

// Writes the fields in the order ReadFromStream expects. The name count also governs the
// controllers, and a missing one is written as a null link. The file name and file index are not
// part of the record.
void NiSequence::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.WriteString(m_pcName);
    stream.Write(m_uiAnchorIndex);
    stream.WriteLinkID(m_spTextKeys);
    const unsigned int count = m_kObjectNames.GetSize();
    stream.Write(count);
    for (unsigned int i = 0; i < count; ++i) {
        stream.WriteString(m_kObjectNames.GetAt(i));
        stream.WriteLinkID(GetController(i));
    }
}

NiObject* NiSequenceStreamHelper::CreateCopy()
{
    NiSequenceStreamHelper* copy = new NiSequenceStreamHelper;
    CopyInto(copy);
    return copy;
}
