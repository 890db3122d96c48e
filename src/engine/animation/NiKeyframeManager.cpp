// Keyframe manager: sequences by name, the accumulated root transform, the
// per-state updates, starting calls, copies and both scene-file records.
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskVfs.h"

#include <cmath>
#include <cstring>

// Keeps sequences in a map by name and advances those in an active state on each update. A
// sequence enters through AddSequence, which makes this manager its owner; the Start calls then
// only store state, times and partner, and UpdateAtTime acts on these fields when it next runs.
// Loading is spread over three calls: ReadFromStream gathers links and older inline records,
// ResolveLinks turns them into sequences in the same order, and FinishStreamLoad binds them to the
// target. Copying is split in the same way, with CreateCopy filling the map unbound and FixUpCopy
// binding to the copy's target.
NiImplementTypeRecord(NiKeyframeManager, NiTimeController);

namespace {

// From this file version on, a sequence stored in the scene file is an object of its own reached
// by a link; earlier files hold its fields inline.
constexpr unsigned int kSequenceRecordsSince = NiMakeVersion(4, 1, 0, 3);
// Largest object count an inline record may claim, so a damaged count fails the stream instead of
// starting a huge run of reads.
constexpr unsigned int kMaxObjects = 0xFFFF;

// Names of sequence files come from scene files: like every name from data
// they stay below the data roots.
bool IsSafeDataName(const char* name) { return name && name[0] && VfsIsSafeRelative(name); }

} // namespace

NiKeyframeManager::NiKeyframeManager()
    : m_kSequences(37, true, NiTStringMap<NiPointer<NiSequence>>::EXACT), m_kAccumRotate(NiMatrix3::IDENTITY),
      m_kAccumTranslate(NiPoint3::ZERO)
{
}

NiKeyframeManager::~NiKeyframeManager()
{
    // Sequences that outlive the manager forget it.
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        // A sequence held elsewhere survives the map, so its owner pointer must not be left aimed
        // at this manager. Its partner may be destroyed along with the map, so that pointer goes
        // too.
        if (sequence && sequence->m_pkOwner == this) {
            sequence->m_pkOwner = nullptr;
            sequence->m_pkPartner = nullptr;
        }
    }
    FreePending();
}

// The records hold bare character arrays and have no destructor, so clearing the vector alone
// would leak them. The destructor calls this as well, for a load that ended between reading and
// linking; on an empty list it does nothing.
void NiKeyframeManager::FreePending()
{
    for (PendingSequence& pending : m_kPending) {
        delete[] pending.m_pcName;
        for (char* name : pending.m_kObjectNames)
            delete[] name;
    }
    m_kPending.clear();
}

bool NiKeyframeManager::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiAVObject>(target); }

NiAVObject* NiKeyframeManager::GetTargetObject() const { return NiDynamicCast<NiAVObject>(m_pTarget); }

// The result is a plain pointer whose reference stays with the map, so it is good only as long as
// something keeps the sequence alive. A null or unknown name gives null.
NiSequence* NiKeyframeManager::GetSequence(const char* name) const
{
    NiPointer<NiSequence> sequence;
    if (!name || !m_kSequences.GetAt(name, sequence))
        return nullptr;
    return sequence;
}

bool NiKeyframeManager::AddSequence(NiSequence* sequence, bool bind)
{
    // A sequence that already has an owner is refused, even when that owner is this manager.
    if (!sequence || sequence->m_pkOwner)
        return false;
    // A caller may pass a sequence that nothing references yet, as CreateCopy does with a fresh
    // copy. This reference keeps it alive until the map holds its own.
    NiPointer<NiSequence> hold = sequence;
    sequence->m_pkOwner = this;
    if (bind) {
        // The loop transform comes before the binding, the same order as in FixUpCopy and
        // FinishStreamLoad.
        sequence->ComputeLoopTransform();
        unsigned int index = 0;
        if (!sequence->BindToScene(GetTargetObject(), index)) {
            // Not kept: the sequence may be added again later.
            sequence->m_pkOwner = nullptr;
            return false;
        }
        PackKeys(sequence);
    }
    // Sequences without a name share the empty key, so adding a second one replaces the first.
    const char* name = sequence->GetName() ? sequence->GetName() : "";
    // The old sequence has to be released before SetAt, because overwriting the entry drops the
    // map's reference and may destroy it.
    if (NiSequence* old = GetSequence(name); old && old != sequence)
        Release(old);
    m_kSequences.SetAt(name, sequence);
    return true;
}

// Clears partner pointers and ownership but leaves the map entry to the caller, who overwrites it.
// The old sequence must still be alive here. With its owner cleared, it can be added to a manager
// again.
void NiKeyframeManager::Release(NiSequence* old)
{
    // Partners are not counted: a blend still running from a replaced
    // temporary source must not keep pointing at it.
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        if (sequence && sequence->m_pkPartner == old)
            sequence->m_pkPartner = nullptr;
    }
    if (old->m_pkOwner == this) {
        old->m_pkOwner = nullptr;
        old->m_pkPartner = nullptr;
    }
}

void NiKeyframeManager::SetAccumulatedTransform(const NiMatrix3& rotate, const NiPoint3& translate)
{
    m_kAccumRotate = rotate;
    m_kAccumTranslate = translate;
    NiAVObject* target = GetTargetObject();
    const float scale = target ? target->GetScale() : 1.0f;
    // Rounding errors build up in a rotation accumulated over many loops, so the columns are
    // tested for drift. At scale 1 a column of length 1.01 has a squared length of 1.0201, more
    // than 0.01 off, and triggers the repair; a length of 1.004 gives about 1.008 and is left
    // alone. One repair covers the whole matrix, hence the break.
    for (unsigned int c = 0; c < 3; ++c) {
        NiPoint3 column;
        m_kAccumRotate.GetColumn(c, column);
        if (std::fabs(column.SqrLength() - scale) > 0.01f) {
            m_kAccumRotate.Reorthogonalize();
            break;
        }
    }
}

void NiKeyframeManager::UpdateAtTime(float t)
{
    // A blend can add its temporary source while the map is walked: collect
    // first.
    std::vector<NiPointer<NiSequence>> sequences;
    // The collected pointers are counted, so a sequence replaced in the map during the loop below
    // still lives until the loop ends.
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        sequences.push_back(sequence);
    }
    for (NiSequence* sequence : sequences) {
        if (!sequence)
            continue;
        // Only PLAYING and MORPHING shift the time by an offset: with an offset of 0.5, time 2
        // samples the sequence at 2.5. The blend and transition updates receive the unshifted
        // time. A sequence in another state is left untouched.
        switch (sequence->m_eState) {
        case NiSequence::PLAYING:
            sequence->UpdateControllers(t + sequence->m_fOffset);
            break;
        case NiSequence::BLEND_IN:
        case NiSequence::BLEND_OUT:
        case NiSequence::BLENDING:
            sequence->UpdateBlend(t);
            break;
        case NiSequence::MORPH_TRANSITION:
            sequence->UpdateMorphTransition(t);
            break;
        case NiSequence::MORPHING:
            // Release can have cleared the partner since StartMorph ran; the sequence then holds
            // its pose. Each side is sampled at its own offset.
            if (sequence->m_pkPartner) {
                sequence->UpdateMorph(t + sequence->m_fOffset, t + sequence->m_pkPartner->m_fOffset,
                                      m_fMorphWeight);
            }
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Starting states

void NiKeyframeManager::StartSequence(NiSequence* sequence, float offset)
{
    if (!sequence || sequence->m_pkOwner != this)
        return;
    // The offset is added to the manager's time, so passing the negated current time starts the
    // sequence at its beginning: started at 10 with offset -10, it is sampled at 0.
    sequence->m_fOffset = offset;
    sequence->m_eState = NiSequence::PLAYING;
}

void NiKeyframeManager::StartBlend(NiSequence* sequence, unsigned int state, float endTime,
                                   NiSequence* partner, float startTime)
{
    if (!sequence || sequence->m_pkOwner != this)
        return;
    // Other states have their own starting calls, so a wrong value leaves the sequence as it was.
    if (state != NiSequence::BLEND_IN && state != NiSequence::BLEND_OUT && state != NiSequence::BLENDING)
        return;
    sequence->m_eState = state;
    // One field per sequence carries both ends of the blend: the blended sequence holds the end
    // time and the partner the start time. A blend from 2 to 3 stores 3 here and 2 in the partner.
    sequence->m_fTransitionTime = endTime;
    sequence->m_pkPartner = partner;
    if (partner)
        partner->m_fTransitionTime = startTime;
    // Tells UpdateBlend that its next call is the first of a new blend.
    sequence->m_bStartBlend = true;
}

void NiKeyframeManager::StartMorph(NiSequence* sequence, NiSequence* partner, float weight)
{
    // Only the first sequence must belong to this manager. The partner's state is not changed, so
    // it takes part through the first one's update.
    if (!sequence || !partner || sequence->m_pkOwner != this)
        return;
    sequence->m_eState = NiSequence::MORPHING;
    sequence->m_pkPartner = partner;
    // The weight is kept in the manager and not in the sequence, so the latest call sets it for
    // every sequence that is morphing here.
    m_fMorphWeight = weight;
}

void NiKeyframeManager::StartMorphTransition(NiSequence* sequence, NiSequence* partner, float startTime,
                                             float endTime)
{
    if (!sequence || !partner || sequence->m_pkOwner != this)
        return;
    sequence->m_eState = NiSequence::MORPH_TRANSITION;
    sequence->m_pkPartner = partner;
    // The two times are stored the other way round from StartBlend: here the sequence holds the
    // start and the partner the end.
    sequence->m_fTransitionTime = startTime;
    partner->m_fTransitionTime = endTime;
}

// ---------------------------------------------------------------------------
// Copies and comparison

NiObject* NiKeyframeManager::CreateCopy()
{
    NiKeyframeManager* copy = new NiKeyframeManager;
    CopyInto(copy);
    // The accumulated transform is not handed over; the copy starts from identity and zero.
    copy->m_fMorphWeight = m_fMorphWeight;
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        if (!sequence)
            continue;
        // Copied already when the copy started from one of its controllers.
        NiObject* made = GetCopyOf(sequence);
        // Added without binding, since FixUpCopy does that against the copy's own target.
        copy->AddSequence(static_cast<NiSequence*>(made ? made : sequence->CreateCopy()), false);
    }
    return copy;
}

// Runs on the original but works on its copy. Sequences are bound to the copy's target, never to
// this one's, so that the copy does not drive the original hierarchy.
void NiKeyframeManager::FixUpCopy()
{
    NiTimeController::FixUpCopy();
    NiKeyframeManager* copy = NiDynamicCast<NiKeyframeManager>(GetCopyOf(this));
    if (!copy)
        return;
    for (NiTMapIterator pos = copy->m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        copy->m_kSequences.GetNext(pos, name, sequence);
        if (!sequence)
            continue;
        sequence->ComputeLoopTransform();
        unsigned int index = 0;
        sequence->BindToScene(copy->GetTargetObject(), index);
    }
}

// Makes up for the binding and packing that AddSequence skipped while the file was being read.
// Unlike there, a sequence that fails to bind stays in the map.
void NiKeyframeManager::FinishStreamLoad()
{
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        if (!sequence)
            continue;
        sequence->ComputeLoopTransform();
        unsigned int index = 0;
        sequence->BindToScene(GetTargetObject(), index); // a failed binding is ignored
        PackKeys(sequence);
    }
}

// Objects without a controller are skipped, so the list can be shorter than the object count, or
// empty.
void NiKeyframeManager::PackKeys(NiSequence* sequence)
{
    std::vector<NiKeyframeData*> data;
    for (unsigned int i = 0; i < sequence->GetObjectCount(); ++i) {
        if (NiKeyframeController* controller = sequence->GetController(i))
            data.push_back(controller->GetData());
    }
    NiKeyframeData::PackKeys(data.data(), unsigned(data.size()));
}

bool NiKeyframeManager::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiKeyframeManager* m = static_cast<const NiKeyframeManager*>(other);
    if (m_kSequences.GetCount() != m->m_kSequences.GetCount())
        return false;
    // Names are unique within a map, so with equal counts it is enough to find each name of one
    // side in the other. A null entry makes the managers unequal.
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        NiSequence* match = m->GetSequence(name);
        if (!sequence || !match || !sequence->IsSameAs(match))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiKeyframeManager::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    unsigned int count = 0;
    stream.Read(count);
    const bool current = stream.GetFileVersion() >= kSequenceRecordsSince;
    m_uiInlineLinks = 0;
    // The count itself is not capped; the loop ends as soon as the stream has failed.
    for (unsigned int i = 0; i < count && !stream.HasFailed(); ++i) {
        unsigned char external = 0;
        stream.Read(external);
        // Older files store the name in front of both kinds of entry; newer ones store it only for
        // external entries, where it is read below.
        char* name = current ? nullptr : stream.ReadString();
        if (external) {
            if (current)
                name = stream.ReadString();
            char* file = stream.ReadString();
            unsigned int index = 0;
            stream.Read(index);
            // A refused path or a failed load drops just this entry, and reading goes on with the
            // next.
            if (!stream.HasFailed() && IsSafeDataName(file)) {
                if (NiPointer<NiSequence> sequence = NiSequence::LoadFromFile(file, index, name)) {
                    // With the file name and index set, WriteToStream later writes a reference
                    // again and not the sequence itself.
                    sequence->SetFileName(file);
                    sequence->SetFileIndex(index);
                    AddSequence(sequence, false);
                }
            }
            delete[] name;
            delete[] file;
            continue;
        }
        if (current) {
            // The link is only noted here; ResolveLinks needs the number of such links to know how
            // many to take.
            stream.ReadLinkID();
            ++m_uiInlineLinks;
            continue;
        }
        // Older files: the sequence's fields inline, built when linking.
        PendingSequence pending{name, 0, {}};
        stream.Read(pending.m_uiAnchorIndex);
        // Links are resolved in the order they are read: text keys first, then one controller per
        // object. ResolveLinks has to take them in just this order.
        stream.ReadLinkID(); // text keys
        unsigned int objects = 0;
        stream.Read(objects);
        if (!stream.HasFailed() && objects > kMaxObjects)
            stream.Fail(NiStream::ERROR_BAD_RECORD, "sequence of %u objects (at most %u)", objects,
                        kMaxObjects);
        for (unsigned int k = 0; k < objects && !stream.HasFailed(); ++k) {
            pending.m_kObjectNames.push_back(stream.ReadString());
            stream.ReadLinkID();
        }
        // Stored even after a failed read, so that FreePending still finds and frees the strings.
        m_kPending.push_back(std::move(pending));
    }
}

// The file version is the same for all entries, so a load fills either the link count or the
// pending list, not both. That is why two separate loops still take the links in file order.
void NiKeyframeManager::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    for (unsigned int i = 0; i < m_uiInlineLinks; ++i) {
        if (NiSequence* sequence = stream.GetNextLinkedObject<NiSequence>())
            AddSequence(sequence, false);
    }
    m_uiInlineLinks = 0;
    for (PendingSequence& pending : m_kPending) {
        NiPointer<NiSequence> sequence = new NiSequence(pending.m_pcName, 12, 12);
        sequence->SetAnchorIndex(pending.m_uiAnchorIndex);
        sequence->SetTextKeys(stream.GetNextLinkedObject<NiTextKeyExtraData>());
        for (char* name : pending.m_kObjectNames)
            sequence->AddObject(name, stream.GetNextLinkedObject<NiKeyframeController>());
        AddSequence(sequence, false);
    }
    FreePending();
}

bool NiKeyframeManager::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        // Sequences with a file name are left out because WriteToStream stores only a reference to
        // them. Both tests must agree, or a link would be written to an object that was never
        // registered.
        if (sequence && !sequence->GetFileName())
            sequence->RegisterForSave(stream);
    }
    return true;
}

void NiKeyframeManager::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    // The count covers null entries too, so each pass below has to write one full record; a null
    // sequence goes out as flag 0 with a null link.
    stream.Write(m_kSequences.GetCount());
    for (NiTMapIterator pos = m_kSequences.GetFirstPos(); pos;) {
        const char* name;
        NiPointer<NiSequence> sequence;
        m_kSequences.GetNext(pos, name, sequence);
        if (sequence && sequence->GetFileName()) {
            stream.Write(static_cast<unsigned char>(1));
            stream.WriteString(sequence->GetName());
            stream.WriteString(sequence->GetFileName());
            stream.Write(sequence->GetFileIndex());
        } else {
            stream.Write(static_cast<unsigned char>(0));
            stream.WriteLinkID(sequence);
        }
    }
}
