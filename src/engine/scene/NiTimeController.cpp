// Time-controller base: activation, time mapping, target and chain handling,
// copying, comparison, debug lines and the scene-file record.
#include "engine/scene/NiTimeController.h"

#include "engine/core/NiObjectNET.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiProperty.h"

#include <cmath>
#include <utility>

#include "engine/core/NiStream.h"

// Turns application time into controller time and keeps each controller linked to its target and
// to the other controllers in that target's chain. An update first asks PassesUpdateGuard, which
// calls MapTime; that sums frequency-scaled steps and leaves the cycle arithmetic to MapCycle
// unless the shared memo already holds the same inputs. The activation calls reset the time
// bookkeeping, so the next mapping starts its sum again. A chain owns its controllers through
// m_spNext, while the target pointer is uncounted. Loading runs in two passes: the record is read
// first, then the links are resolved in the order they were read.
NiImplementTypeRecord(NiTimeController, NiObject);

// Cycle type 3 never matches a first call.
constinit NiTimeController::MapTimeMemo NiTimeController::ms_kMapTimeMemo = {0.0f, 0.0f, 0.0f, 3, 0.0f};

// The flags start as 0x000C: CLAMP (2) shifted left by one gives 4, the active bit adds 8, and the
// clear low bit means APP_TIME. The key range starts inverted, low above high, so it is empty
// until real key times are set.
NiTimeController::NiTimeController()
    : m_usFlags(static_cast<std::uint16_t>((unsigned(CLAMP) << 1) | unsigned(ACTIVE_MASK))),
      m_fFrequency(1.0f), m_fPhase(0.0f), m_fLoKeyTime(FLT_MAX), m_fHiKeyTime(-FLT_MAX),
      m_fStartTime(NOT_RUN), m_fLastTime(NOT_RUN), m_fScaledTime(0.0f), m_fLastScaledTime(NOT_RUN),
      m_bSkipUnchanged(true), m_pTarget(nullptr)
{
}

NiTimeController::~NiTimeController()
{
    // Release the rest of the chain one controller at a time: a long chain
    // would otherwise be destroyed by one nested destructor call per element.
    NiPointer<NiTimeController> next = std::move(m_spNext);
    // A count of 1 means the local pointer is the only owner. The walk stops at the first
    // controller held elsewhere, because that one and everything behind it must stay linked.
    while (next && next->GetRefCount() == 1) {
        NiPointer<NiTimeController> after = std::move(next->m_spNext);
        // By now the old controller's own link is empty, so releasing it here destroys just that
        // one.
        next = std::move(after);
    }
}

void NiTimeController::SetAnimType(AnimType type)
{
    m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~ANIM_TYPE_MASK) | (unsigned(type) & ANIM_TYPE_MASK));
}

void NiTimeController::SetCycleType(CycleType type)
{
    // The type sits in bits 1 and 2, hence the shift; the mask keeps an oversized value out of the
    // active bit. Setting LOOP on flags 0x000C leaves 0x0008.
    m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~CYCLE_TYPE_MASK) | ((type << 1) & CYCLE_TYPE_MASK));
}

void NiTimeController::SetActive(bool active)
{
    if (active)
        m_usFlags = static_cast<std::uint16_t>(m_usFlags | ACTIVE_MASK);
    else
        m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~ACTIVE_MASK);
}

void NiTimeController::Activate(float time)
{
    SetActive(true);
    // With no last time, the next MapTime restarts the scaled sum at zero. At frequency 2 and
    // phase 0, a first update at time 10 gives 20 before cycling for APP_TIME but 0 for APP_INIT,
    // which then reaches 1 at time 10.5.
    m_fLastTime = NOT_RUN;
    if (GetAnimType() == APP_INIT)
        m_fStartTime = time;
}

void NiTimeController::Deactivate()
{
    SetActive(false);
    m_fLastTime = NOT_RUN;
    if (GetAnimType() == APP_INIT)
        m_fStartTime = NOT_RUN;
}

void NiTimeController::SetTargetObject(NiObjectNET* target)
{
    if (target == m_pTarget)
        return;
    // The old chain may hold the only reference to this controller.
    NiPointer<NiTimeController> self = this;
    // RemoveController may drop the old chain's reference, so nothing after this could touch
    // members without the local one. With a null target and no other owner, the controller is
    // destroyed on return.
    if (m_pTarget && m_pTarget->GetControllers())
        m_pTarget->RemoveController(this);
    m_pTarget = target;
    if (!target)
        return;
    // A controller already in the new target's chain keeps its place; linking it again would make
    // the chain run into itself.
    for (NiTimeController* c = target->GetControllers(); c; c = c->GetNext()) {
        if (c == this)
            return;
    }
    // The old head must be linked behind this controller before the head is replaced, or the rest
    // of the chain could lose its owner.
    m_spNext = target->GetControllers();
    target->SetControllers(this);
}

float NiTimeController::MapTime(float time) { return MapTimeInline(time); }

float NiTimeController::MapCycle(float s)
{
    const unsigned int cycle = GetCycleType();
    const float lo = m_fLoKeyTime;
    const float hi = m_fHiKeyTime;
    float result;
    float span = hi - lo;
    switch (cycle) {
    case LOOP:
        if (span == 0.0f) {
            result = lo;
        } else {
            // The phased time counts from the start of the range, so 0 maps to lo. fmod keeps the
            // sign of s, so negative times need one span added: with keys 2 to 5 and s = -1, r
            // goes from -1 to 2 and the result is 4. The zero-span case is split off because fmod
            // by zero gives NaN.
            float r = std::fmod(s, span);
            if (r < 0.0f)
                r += span;
            result = lo + r;
        }
        break;
    case REVERSE:
        if (span == 0.0f) {
            result = lo;
        } else {
            // One full cycle runs forward and back, so it lasts two spans. With keys 0 to 3 and s
            // = 4, r is 4, past the span, and folds back to 6 - 4 = 2.
            float twoSpan = 2.0f * span;
            float r = std::fmod(s, twoSpan);
            if (r < 0.0f)
                r += twoSpan;
            if (r > span)
                r = twoSpan - r;
            result = lo + r;
        }
        break;
    default: // CLAMP, and 3 alike
        // Unlike the other cycles, s is taken as a key time itself and is not offset by lo.
        result = s;
        break;
    }
    if (result > hi)
        result = hi;
    else if (result < lo)
        result = lo;

    // The memo must hold every input the result depends on, since MapTimeInline returns the stored
    // result when all of them match.
    ms_kMapTimeMemo = {lo, hi, s, cycle, result};
    return result;
}

bool NiTimeController::PassesUpdateGuard(float time)
{
    if (!GetActive() || time == m_fLastTime)
        return false;
    // MapTime advances m_fLastTime and the scaled sum even when the next test rejects the update,
    // so time spent on a clamped end still counts.
    const float scaled = MapTime(time);
    if (m_bSkipUnchanged && scaled == m_fLastScaledTime)
        return false;
    m_fLastScaledTime = scaled;
    return true;
}

NiTimeController* NiTimeController::CreateRangeCopy(const NiControllerRange&) { return nullptr; }

void NiTimeController::EnsureRangeKeys(const NiControllerRange&) {}

void NiTimeController::ActivateSubtree(NiObjectNET* object)
{
    if (!object)
        return;
    // NOT_RUN as the time leaves the start time of APP_INIT controllers open, and the first
    // MapTime fills it in.
    for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
        c->Activate(NOT_RUN);

    NiAVObject* avObject = NiDynamicCast<NiAVObject>(object);
    if (!avObject)
        return;
    const NiAVObject::PropertyList& properties = avObject->GetPropertyList();
    for (NiTListIterator pos = properties.GetHeadPos(); pos;) {
        NiProperty* property = properties.GetNext(pos);
        if (property && property->GetControllers())
            ActivateSubtree(property);
    }

    NiNode* node = NiDynamicCast<NiNode>(object);
    if (!node)
        return;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (child)
            ActivateSubtree(child);
    }
}

void NiTimeController::CopyTimingTo(NiTimeController* other, const NiControllerRange& range) const
{
    if (!other)
        return;
    AnimType type = GetAnimType();
    other->SetAnimType(type);
    // An APP_INIT controller stays inactive until Activate is called.
    other->SetActive(type == APP_TIME);
    other->SetCycleType(range.m_ucLoop ? LOOP : GetCycleType());
    other->m_fFrequency = m_fFrequency;
    other->m_fPhase = m_fPhase;
    // The range is moved to begin at zero: 2 to 5 becomes 0 to 3. The receiver's keys must be
    // shifted to match.
    other->m_fLoKeyTime = 0.0f;
    other->m_fHiKeyTime = range.m_fEnd - range.m_fBegin;
}

void NiTimeController::CopyInto(NiTimeController* copy)
{
    // Registering the copy before following any links lets GetCopyOf find it while the rest of the
    // chain is being copied.
    AddToCopyMap(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_fFrequency = m_fFrequency;
    copy->m_fPhase = m_fPhase;
    copy->m_fLoKeyTime = m_fLoKeyTime;
    copy->m_fHiKeyTime = m_fHiKeyTime;
    copy->m_fStartTime = m_fStartTime;
    copy->m_fLastTime = m_fLastTime;
    // m_fLastScaledTime is not carried over, so a new copy still has NOT_RUN there and its first
    // mapped time is not taken for unchanged.
    copy->m_fScaledTime = m_fScaledTime;

    // Targets copy themselves before their controllers.
    copy->m_pTarget = nullptr;
    if (m_pTarget) {
        NiObject* targetCopy = GetCopyOf(m_pTarget);
        // The exact type match is what makes the static cast valid; without a matching copy the
        // target stays null.
        if (targetCopy && targetCopy->IsExactType(m_pTarget->GetTypeRecord()))
            copy->m_pTarget = static_cast<NiObjectNET*>(targetCopy);
    }
    // The rest of the chain, each controller copied once (a sequence may have
    // copied it before its target).
    NiObject* next = nullptr;
    if (m_spNext) {
        next = GetCopyOf(m_spNext);
        if (!next)
            next = m_spNext->CreateCopy();
    }
    copy->m_spNext = NiDynamicCast<NiTimeController>(next);
}

void NiTimeController::FixUpCopy()
{
    if (m_spNext)
        m_spNext->FixUpCopy();
}

bool NiTimeController::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiTimeController* c = static_cast<const NiTimeController*>(other);
    // Only the presence of a target is compared, not which one. The active flag, the running times
    // and the rest of the chain do not count.
    return GetAnimType() == c->GetAnimType() && GetCycleType() == c->GetCycleType() &&
           m_fFrequency == c->m_fFrequency && m_fPhase == c->m_fPhase && m_fLoKeyTime == c->m_fLoKeyTime &&
           m_fHiKeyTime == c->m_fHiKeyTime && (m_pTarget == nullptr) == (c->m_pTarget == nullptr);
}

void NiTimeController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %g", "m_fFrequency", m_fFrequency);
    NiAppendDebugString(strings, "%s = %g", "m_fPhase", m_fPhase);
    NiAppendDebugString(strings, "%s = %g", "m_fLoKeyTime", m_fLoKeyTime);
    NiAppendDebugString(strings, "%s = %g", "m_fHiKeyTime", m_fHiKeyTime);
    NiAppendDebugString(strings, "%s = %g", "m_fStartTime", m_fStartTime);
    NiAppendDebugString(strings, "%s = %g", "m_fLastTime", m_fLastTime);
    NiAppendDebugString(strings, "%s = %p", "m_pTarget", static_cast<const void*>(m_pTarget));
    NiAppendDebugString(strings, "%s = %s", "anim type", GetAnimType() == APP_TIME ? "APP_TIME" : "APP_INIT");
    // Cycle type 3 runs as CLAMP and prints so.
    static const char* const s_apcCycleNames[] = {"LOOP", "REVERSE", "CLAMP", "CLAMP"};
    // The cycle field is two bits wide, so the index stays within 0 to 3.
    NiAppendDebugString(strings, "%s = %s", "cycle type", s_apcCycleNames[GetCycleType()]);
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiTimeController::ReadFromStream(NiStream& stream)
{
    // The next link must be read before the target link, as ResolveLinks takes them back in that
    // order. Running times are not in the record.
    NiObject::ReadFromStream(stream);
    stream.ReadLinkID(); // next controller
    stream.Read(m_usFlags);
    stream.Read(m_fFrequency);
    stream.Read(m_fPhase);
    stream.Read(m_fLoKeyTime);
    stream.Read(m_fHiKeyTime);
    stream.ReadLinkID(); // target
}

void NiTimeController::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    // A chain owns its controllers: one in two chains, or a chain that runs
    // into itself, fails the load.
    m_spNext = stream.GetNextOwnedObject<NiTimeController>();
    // The target is not counted: it must be the object whose chain holds
    // this controller, which outlives the chain.
    m_pTarget = stream.GetNextChainHead<NiObjectNET>(&NiTimeController::ms_kTypeRecord);
}

bool NiTimeController::RegisterForSave(NiStream& stream)
{
    // A false result from the base ends the walk along the chain. The target is not registered
    // from here.
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spNext)
        m_spNext->RegisterForSave(stream);
    return true;
}

void NiTimeController::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.WriteLinkID(m_spNext);
    stream.Write(m_usFlags);
    stream.Write(m_fFrequency);
    stream.Write(m_fPhase);
    stream.Write(m_fLoKeyTime);
    stream.Write(m_fHiKeyTime);
    stream.WriteLinkID(m_pTarget);
}
