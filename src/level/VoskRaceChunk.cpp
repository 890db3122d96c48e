// Race chunks, delimiters and road nodes (see VoskRaceChunk.h).
#include "level/VoskRaceChunk.h"

#include "app/scene/2DShape.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiNode.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskBatchMgr.h"

// ---------------------------------------------------------------- road node

CRoadNode::CRoadNode(NiNode* node) : m_spNode(node)
{
    // Takes the first direct child that is geometry; deeper levels are not searched.
    for (unsigned int i = 0; i < node->GetArrayCount() && !m_spGeometry; ++i)
        if (auto* geometry = NiDynamicCast<NiGeometry>(node->GetAt(i)))
            m_spGeometry = geometry;
    m_spShape = new C2DShape;
    // Without geometry the shape stays empty and is not finished.
    if (!m_spGeometry)
        return;
    if (m_spShape->ReadFromNode(m_spGeometry, false))
        return;
    // No complete outline in the text: build it from the geometry's vertices
    // in world space.
    NiGeometryData* data = m_spGeometry->GetModelData();
    if (data && data->GetVertices() && data->GetVertexCount()) {
        // Each vertex is rotated, scaled and then moved, in that order. The node's world transform
        // must be up to date when the road node is built, since the outline is not recomputed here
        // later.
        const NiMatrix3& rotate = m_spGeometry->GetWorldRotate();
        const NiPoint3& translate = m_spGeometry->GetWorldTranslate();
        const float scale = m_spGeometry->GetWorldScale();
        CVoskArray<NiPoint3> points;
        points.Reserve(data->GetVertexCount());
        for (unsigned int v = 0; v < data->GetVertexCount(); ++v)
            points.Add(rotate * data->GetVertices()[v] * scale + translate);
        m_spShape->AddPoints(points.GetData(), points.GetSize(), false);
    }
    m_spShape->Finish(true);
}

CRoadNode::~CRoadNode() = default;

// ---------------------------------------------------------------- delimiter

void CVoskRaceChunkDelimiter::PushState()
{
    // The order of the four values must match the indices PopState reads.
    m_aSaved.Add(
        SLookValues{{m_iLookAheadUntil, m_iLookAheadNrChunks, m_iLookBackUntil, m_iLookBackNrChunks}});
}

void CVoskRaceChunkDelimiter::PopState()
{
    if (m_aSaved.IsEmpty()) {
        // Popping with nothing saved resets all four values to kNoChange instead of failing.
        m_iLookAheadUntil = m_iLookAheadNrChunks = m_iLookBackUntil = m_iLookBackNrChunks = kNoChange;
        return;
    }
    const SLookValues saved = m_aSaved[m_aSaved.GetSize() - 1];
    m_aSaved.RemoveAt(m_aSaved.GetSize() - 1);
    m_iLookAheadUntil = saved.m_aiValues[0];
    m_iLookAheadNrChunks = saved.m_aiValues[1];
    m_iLookBackUntil = saved.m_aiValues[2];
    m_iLookBackNrChunks = saved.m_aiValues[3];
}

// ---------------------------------------------------------------- chunk

CVoskRaceChunk::CVoskRaceChunk(std::int32_t index, const NiPoint3& origin, NiNode* root)
    : m_iIndex(index), m_kOrigin(origin), m_spRoot(root)
{
    // A chunk made without a root gets an empty node of its own, named for example ChunkRoot[7]
    // for index 7, so the other methods can use m_spRoot without a null check.
    if (!m_spRoot) {
        m_spRoot = new NiNode;
        m_spRoot->SetName(VoskString::Format("%s[%d]", "ChunkRoot", index).GetChars());
    }
}

CVoskRaceChunk::~CVoskRaceChunk() { delete m_pkDelimiter; }

// Takes ownership of the delimiter, and null just removes the old one. Passing the current one
// must return early, or it would be deleted and then kept.
void CVoskRaceChunk::SetDelimiter(CVoskRaceChunkDelimiter* delimiter)
{
    if (delimiter == m_pkDelimiter)
        return;
    delete m_pkDelimiter;
    m_pkDelimiter = delimiter;
}

bool CVoskRaceChunk::IsPointInFront(const NiPoint3& point) const
{
    // The sign of a 2D cross product; z is ignored. With origin 0, 0 and m_kNormal 0, 1, the point
    // 2, 5 gives 2 and is in front, while -2, 5 gives -2 and is not. A point on the line gives 0
    // and is not in front.
    return (point.x - m_kOrigin.x) * m_kNormal.y - (point.y - m_kOrigin.y) * m_kNormal.x > 0.0f;
}

// Only records the wish; ApplyVisibility carries it out on the nodes. A call that changes nothing
// returns early, so the last visible time is the moment of turning visible, not of the latest
// call. A time of -1 leaves it untouched.
void CVoskRaceChunk::SetHidden(bool hidden, float time)
{
    const std::uint8_t value = hidden ? 1 : 0;
    if (value == m_ucHidden)
        return;
    m_ucHidden = value;
    m_ucVisibilityChanged = 1;
    if (!hidden && time != -1.0f)
        m_fLastVisibleTime = time;
}

void CVoskRaceChunk::ApplyVisibility()
{
    // Done before the test for a change, so a chunk whose visibility was never switched still gets
    // its first update.
    if (m_ucNeedsFirstUpdate) {
        m_ucNeedsFirstUpdate = 0;
        m_spRoot->Update(-1.0f, false);
        m_spRoot->UpdatePropertyState();
        m_spRoot->UpdateEffectState();
    }
    if (!m_ucVisibilityChanged)
        return;
    const bool hidden = m_ucHidden != 0;
    m_spRoot->SetAppCulled(hidden);
    for (const CVoskGameObjectWeak& handle : m_aObjects) {
        CVoskGameObject* object = handle.Get();
        // The handles are weak: an object may be gone by now, or have no node.
        if (!object || !object->GetNode())
            continue;
        object->GetNode()->SetAppCulled(hidden);
        // Set only on the change from hidden to shown, and only for objects that asked for it.
        if (!hidden && object->HasFlag(CVoskGameObject::FLAG_VISIBILITY_NOTIFY))
            object->SetFlag(CVoskGameObject::FLAG_VISIBLE_THIS_FRAME, true);
    }
    m_ucVisibilityChanged = 0;
}

void CVoskRaceChunk::CollectRoadNodes()
{
    // Gathered into a list first, because detaching changes the tree being searched. The list's
    // counted pointers also keep each node alive while it is taken out of its parent.
    CVoskArray<NiPointer<NiObject>> found;
    CollectObjectsByName(m_spRoot, "Road_Node", found, 1);
    for (const NiPointer<NiObject>& object : found) {
        auto* node = NiDynamicCast<NiNode>(object.Get());
        if (!node)
            continue;
        CVoskRCPtr<CRoadNode> road = new CRoadNode(node);
        m_aRoadNodes.Add(road);
        DetachFromParent(node);
    }
}
