// Level-of-detail node: world centre and ranges, the choice of child at draw
// time, collision queries over the children, and the scene-file record.
#include "engine/scene/NiLODNode.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"

// Chooses one child per draw by the camera's distance. A world-transform update turns the centre
// and the stored ranges into a world centre and squared world distances; SelectChild compares the
// camera's squared distance with these squares and leaves the slot in m_iIndex, and Draw then has
// the inherited DrawActiveChild use it. A change of centre or ranges therefore takes effect only
// after the next world-transform update. Ranges and children are tied by slot index alone, so
// holes have to leave both arrays together.
NiImplementTypeRecord(NiLODNode, NiSwitchNode);

// The one range starts at (0, 0), which holds no distance because the far end is exclusive, so
// slot 0 is not chosen by distance until it gets a real range.
NiLODNode::NiLODNode()
    : m_kCenter(NiPoint3::ZERO), m_kWorldCenter(NiPoint3::ZERO),
      m_pkRanges(new Range[1]{{0.0f, 0.0f, 0.0f, 0.0f}}), m_uiRangeCount(1)
{
    m_iIndex = 0;
}

NiLODNode::~NiLODNode() { delete[] m_pkRanges; }

NiObject* NiLODNode::CreateObject() { return new NiLODNode; }

// The new array is made before the old one is freed, so an allocation that throws leaves the node
// as it was. The () zeroes the new ranges, and a count of 0 gives a null array.
void NiLODNode::SetRangeCount(unsigned int count)
{
    Range* ranges = count ? new Range[count]() : nullptr;
    delete[] m_pkRanges;
    m_pkRanges = ranges;
    m_uiRangeCount = count;
}

void NiLODNode::SetRange(unsigned int index, float nearDistance, float farDistance)
{
    // An index past the end is ignored, and the caller is not told.
    if (index >= m_uiRangeCount)
        return;
    m_pkRanges[index].m_fNear = nearDistance;
    m_pkRanges[index].m_fFar = farDistance;
}

void NiLODNode::UpdateWorldTransform()
{
    NiAVObject::UpdateWorldTransform();
    float scale = m_kWorld.m_fScale;
    // Scale, rotation, then translation: with scale 2, no rotation and translation (10,0,0), a
    // centre of (1,0,0) becomes (12,0,0).
    m_kWorldCenter = m_kWorld.m_Rotate * (scale * m_kCenter) + m_kWorld.m_Translate;
    // Slots without a range record keep no range and are never chosen.
    unsigned int count = m_kChildren.GetSize();
    if (count > m_uiRangeCount)
        count = m_uiRangeCount;
    for (unsigned int i = 0; i < count; ++i) {
        Range& range = m_pkRanges[i];
        float nearDistance = range.m_fNear * scale;
        float farDistance = range.m_fFar * scale;
        // Squares spare SelectChild a square root. Near 10 and far 50 at scale 2 become 400 and
        // 10000.
        range.m_fWorldNearSqr = nearDistance * nearDistance;
        range.m_fWorldFarSqr = farDistance * farDistance;
    }
}

void NiLODNode::SelectChild(NiCamera* camera)
{
    float adjust = camera->GetLODAdjust();
    // The adjustment multiplies the distance, so it is squared to fit a squared distance: 30 units
    // with an adjustment of 2 count as 60, giving 3600.
    float distanceSqr = (m_kWorldCenter - camera->GetWorldLocation()).SqrLength() * (adjust * adjust);
    // From the highest slot down: the highest qualifying range wins.
    for (int i = static_cast<int>(m_kChildren.GetSize()) - 1; i >= 0; --i) {
        if (static_cast<unsigned int>(i) >= m_uiRangeCount)
            continue;
        const Range& range = m_pkRanges[i];
        // Near is inclusive and far exclusive, so two ranges that meet at one distance do not both
        // claim it.
        if (range.m_fWorldNearSqr <= distanceSqr && distanceSqr < range.m_fWorldFarSqr) {
            m_iIndex = i;
            return;
        }
    }
    m_iIndex = -1;
}

void NiLODNode::Draw(NiCamera* camera)
{
    if (!camera)
        return;
    SelectChild(camera);
    DrawActiveChild(camera);
}

bool NiLODNode::FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    // With update-only-active set, just the active child is tested, and having none means no
    // collision. Otherwise the children are tried in slot order, whatever the camera distance, up
    // to the first hit.
    if (GetUpdateOnlyActive()) {
        NiAVObject* child = GetActiveChild();
        return child ? FindWithChild(time, child, side, other) : false;
    }
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child && FindWithChild(time, child, side, other))
            return true;
    }
    return false;
}

int NiLODNode::TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    if (GetUpdateOnlyActive()) {
        NiAVObject* child = GetActiveChild();
        return child ? TestWithChild(time, child, side, other) : 0;
    }
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        // Only a result of exactly 1 ends the loop; after any other value the next child is tried.
        if (child && TestWithChild(time, child, side, other) == 1)
            return 1;
    }
    return 0;
}

NiObject* NiLODNode::CreateCopy()
{
    NiLODNode* copy = new NiLODNode;
    NiSwitchNode::CopyInto(copy);
    copy->m_kCenter = m_kCenter;
    // The count has to come first, since SetRange ignores indices beyond it. World centre and
    // squares are not copied, so the copy needs a world-transform update before a range can match.
    copy->SetRangeCount(m_uiRangeCount);
    for (unsigned int i = 0; i < m_uiRangeCount; ++i)
        copy->SetRange(i, m_pkRanges[i].m_fNear, m_pkRanges[i].m_fFar);
    return copy;
}

bool NiLODNode::IsSameAs(const NiObject* other) const
{
    if (!NiSwitchNode::IsSameAs(other))
        return false;
    const NiLODNode* node = static_cast<const NiLODNode*>(other);
    if (m_kCenter != node->m_kCenter || m_uiRangeCount != node->m_uiRangeCount)
        return false;
    for (unsigned int i = 0; i < m_uiRangeCount; ++i) {
        // The world squares are left out: they are derived and depend on when each node was last
        // updated.
        if (m_pkRanges[i].m_fNear != node->m_pkRanges[i].m_fNear ||
            m_pkRanges[i].m_fFar != node->m_pkRanges[i].m_fFar)
            return false;
    }
    return true;
}

void NiLODNode::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiSwitchNode::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = (%g,%g,%g)", "m_kCenter", m_kCenter.x, m_kCenter.y, m_kCenter.z);
    for (unsigned int i = 0; i < m_uiRangeCount; ++i) {
        const Range& range = m_pkRanges[i];
        NiAppendDebugString(strings, "N=%g,WN^2=%g,F=%g,WF^2=%g", range.m_fNear, range.m_fWorldNearSqr,
                            range.m_fFar, range.m_fWorldFarSqr);
    }
}

void NiLODNode::ReadFromStream(NiStream& stream)
{
    NiSwitchNode::ReadFromStream(stream);
    stream.Read(m_kCenter.x);
    stream.Read(m_kCenter.y);
    stream.Read(m_kCenter.z);
    std::uint32_t count = 0;
    stream.Read(count);
    if (stream.HasFailed())
        return;
    // Keeps count * 2 within 32 bits: 0x7FFFFFFF doubled is 0xFFFFFFFE, while one more would wrap
    // to 0.
    if (count > 0x7FFFFFFFu) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "NiLODNode: %u ranges", count);
        return;
    }
    // The distances arrive before the array is made, so a corrupt count
    // costs no more memory than the data present.
    float* distances = stream.ReadNewArray<float>(count * 2);
    // A null array is fine for a count of 0, which clears the ranges. With any other count the
    // node keeps the ranges it had.
    if (count && !distances)
        return;
    SetRangeCount(count);
    for (unsigned int i = 0; i < count; ++i)
        SetRange(i, distances[2 * i], distances[2 * i + 1]);
    delete[] distances;
}

void NiLODNode::CompactSwitchState()
{
    // Each range belongs to the child slot of the same index.
    const unsigned int count = GetArrayCount();
    unsigned int next = 0;
    // Drops the ranges of empty child slots and closes the gaps: for children A, empty, C, range 2
    // moves to index 1. Ranges beyond the last child slot are kept. This has to come before the
    // base call, because it needs the slots as they were.
    for (unsigned int i = 0; i < m_uiRangeCount; ++i) {
        if (i < count && !GetAt(i))
            continue;
        if (next != i)
            m_pkRanges[next] = m_pkRanges[i];
        ++next;
    }
    // Only the count drops; the array keeps its allocated size.
    m_uiRangeCount = next;
    NiSwitchNode::CompactSwitchState();
}

void NiLODNode::WriteToStream(NiStream& stream) const
{
    NiSwitchNode::WriteToStream(stream);
    stream.Write(m_kCenter.x);
    stream.Write(m_kCenter.y);
    stream.Write(m_kCenter.z);
    stream.Write(static_cast<std::uint32_t>(m_uiRangeCount));
    for (unsigned int i = 0; i < m_uiRangeCount; ++i) {
        stream.Write(m_pkRanges[i].m_fNear);
        stream.Write(m_pkRanges[i].m_fFar);
    }
}
