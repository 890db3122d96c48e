// Shadow volume: light and re-attachment, the movement test, the clip of the
// shadow-skin triangles near the light axis against the silhouette frustums,
// the height fade and the softening duplicates.
#include "effects/VoskNiDynamicShadowVolume.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskNiPolygon.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "effects/VoskShadowDecal.h"
#include "effects/VoskShadowGeometry.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiTexture.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Both the size of the set array in GatherReceivers and the bound that its count is clamped to.
constexpr std::int32_t kSetCapacity = 256;

// Directions of the softening copies, scaled by m_fDuplicateOffset in Draw. Copy i takes entry i %
// 6, so a seventh copy uses the first entry again. Every entry has z = 1: each copy is raised as
// well as moved sideways.
const NiPoint3 kDuplicateOffsets[6] = {{1, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 1}, {-1, -1, 1}};

// An object that is null or has no parent is left as it is.
void Detach(NiAVObject* object)
{
    if (object && object->GetParent())
        object->GetParent()->DetachChild(object);
}

} // namespace

CVoskNiDynamicShadowVolume::CVoskNiDynamicShadowVolume(const VoskString& modelFile,
                                                       const VoskString& nodeName, float minimumHeight,
                                                       float maximumHeight, NiTexture* texture,
                                                       CVoskGameObject* owner)
    : CVoskNiDynamicShadow(owner), m_fMinimumHeight(minimumHeight), m_fMaximumHeight(maximumHeight),
      m_spTexture(texture)
{
    m_spCasterMesh = BuildCasterMesh(modelFile, nodeName, m_fWidth, m_fLength);
    // The silhouette works on the caster mesh, so the mesh has to be built first.
    m_pSilhouette = std::make_unique<CVoskShadowSilhouette>(m_spCasterMesh);
    m_spShape = MakeShadowShape("ShadowVolumeTris", kCapacity, texture);

    auto* vertexColor = new NiVertexColorProperty;
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spCasterMesh->AttachProperty(vertexColor);
    auto* depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(false);
    m_spCasterMesh->AttachProperty(depth);
    // The caster mesh is never drawn. It stays in the scene for its geometry and its world
    // transform, which the silhouette and the turn test in Update use.
    m_spCasterMesh->SetAppCulled(true);
    m_spCasterMesh->UpdateDownward(-1.0f, true);
}

CVoskNiDynamicShadowVolume::~CVoskNiDynamicShadowVolume()
{
    // Nothing of the shadow stays in the scene after it.
    for (NiPointer<NiTriShape>& duplicate : m_kDuplicates)
        Detach(duplicate);
    Detach(m_spCasterMesh);
    Detach(m_spShape);
}

// Null for an index past the slots as well as for a slot that is still empty.
NiTriShape* CVoskNiDynamicShadowVolume::GetDuplicate(std::uint32_t i) const
{
    return i < m_kDuplicates.size() ? static_cast<NiTriShape*>(m_kDuplicates[i]) : nullptr;
}

void CVoskNiDynamicShadowVolume::SetVisible(bool visible)
{
    m_spShape->SetAppCulled(!visible);
    // Hiding restarts the fade: the next Update that gets as far as the fade raises alpha from
    // zero again.
    if (!visible)
        m_fAlpha = 0.0f;
}

void CVoskNiDynamicShadowVolume::Hide()
{
    m_spShape->SetAppCulled(true);
    m_fAlpha = 0.0f;
}

// Runs in a fixed order: light, re-attachment, movement test, rebuild, fade, draw. The later steps
// depend on the earlier ones, and an object that has neither moved nor turned enough leaves at the
// movement test with last time's geometry still in place.
void CVoskNiDynamicShadowVolume::Update(float delta)
{
    bool force = m_bForceRebuild;
    // The request is one-shot: reading it clears it, so each forced rebuild needs the flag set
    // again.
    m_bForceRebuild = false;
    CVoskGameObject* owner = GetOwner();
    if (!owner || !owner->GetVizRecord())
        return;
    NiAVObject* node = owner->GetNode();
    const float radius = node ? node->GetWorldBound().GetRadius() : 0.0f;

    NiNode* parent = m_spShape->GetParent();
    // The sun's translation is taken as an offset from the shadow's parent. With the sun at (0, 0,
    // 1000) and the parent at (10, 20, 5) the light is at (10, 20, 1005). Without a manager or a
    // sun the last light is kept, at first the default of the member.
    if (NiLight* sun = m_pkManager ? m_pkManager->GetSunLevel(1) : nullptr) {
        m_kLight = sun->GetTranslate();
        if (parent)
            m_kLight += parent->GetWorldTranslate();
    }

    NiNode* casterParent = m_spCaster ? m_spCaster->GetParent() : nullptr;
    if (!casterParent)
        return;
    // The shape has to hang under the same node as the caster. A new parent forces a rebuild,
    // because the old vertices and the cancelled transform belong to the former one.
    if (parent != casterParent) {
        force = true;
        AttachShadowShape(m_spShape, casterParent);
        if (m_spCasterMesh->GetParent() != casterParent) {
            NiPointer<NiTriShape> hold = m_spCasterMesh;
            Detach(m_spCasterMesh);
            casterParent->AttachChild(m_spCasterMesh);
            // The turn test below reads the mesh's world rotation, which must already be that
            // under the new parent.
            m_spCasterMesh->UpdateDownward(-1.0f, true);
        }
        parent = casterParent;
    }

    const NiPoint3& p = parent->GetWorldTranslate();
    const NiMatrix3& rotation = m_spCasterMesh->GetWorldRotate();
    // The limit is squared: 0.25 stands for half a unit. A move of (0.3, 0.3, 0) gives 0.18 and
    // still counts as resting, (0.4, 0.4, 0) gives 0.32 and rebuilds.
    if (!force && (p - m_kLastPosition).SqrLength() < 0.25f) {
        bool turned = false;
        // Compares each axis of the rotation with the same axis at the last rebuild. The dot
        // product of two unit axes is the cosine of the angle between them, and 0.99 is about 8
        // degrees.
        for (unsigned int c = 0; c < 3 && !turned; ++c) {
            NiPoint3 now, before;
            rotation.GetColumn(c, now);
            m_kLastRotation.GetColumn(c, before);
            turned = now.Dot(before) < 0.99f;
        }
        if (!turned)
            return;
    }
    // Stored only when a rebuild follows, so slow movement adds up over the frames until it passes
    // the limit.
    m_kLastPosition = p;
    m_kLastRotation = rotation;
    m_iHint = ShadowChunkHint(owner);
    Rebuild(parent, radius);

    // Fade with the height above the receivers; without any, alpha stays.
    if (m_uiUsed > 0) {
        const NiPoint3* v = m_spShape->GetModelData()->GetVertices();
        // Minus one marks that no distance has been taken yet; real distances are never negative.
        float nearest = -1.0f;
        for (std::uint32_t i = 0; i < m_uiUsed; ++i) {
            const float d = (v[i] - p).Length();
            nearest = nearest < 0.0f ? d : std::min(nearest, d);
        }
        // With heights 10 and 50 and the nearest vertex 30 away, h is 20 and the range 40, so the
        // factor is 0.5. At 10 or nearer it is 1, at 50 or farther 0.
        const float h = nearest - m_fMinimumHeight;
        const float range = m_fMaximumHeight - m_fMinimumHeight;
        float factor = 0.0f;
        if (h <= 0.0f)
            factor = 1.0f;
        else if (h < range)
            factor = 1.0f - h / range;
        const float target = std::clamp(factor * m_fIntensity * m_fOpacityFactor * m_fOpacity, 0.0f, 1.0f);
        // One step never passes the target, however long the frame.
        const float step = std::min(std::clamp(delta, 0.0f, 1.0f) * 5.0f, 1.0f);
        // With a delta of 0.1 the step is 0.5, and an alpha of 0.2 moves to 0.5 on its way to 0.8.
        // From a delta of 0.2 on, the target is reached at once.
        m_fAlpha += (target - m_fAlpha) * step;
    }
    if (m_uiUsed > 0 && m_fAlpha > 0.01f)
        Draw(parent);
    else
        HideAll(parent);
}

void CVoskNiDynamicShadowVolume::Rebuild(NiNode* parent, float radius)
{
    ++m_uiRebuilds;
    // The clipped vertices are kept in world space, like the skin vertices they come from, so the
    // parent's transform must not be applied to them a second time.
    CancelParentTransform(m_spShape, parent);
    m_uiUsed = 0;
    // The caster follows the object: its world vertices are made current by
    // the search.
    m_spCasterMesh->UpdateWorldVertices();
    // GatherReceivers walks the polygon list of the pool, so the silhouettes for the current light
    // have to be built before it.
    m_pSilhouette->BuildSilhouettePolygons(m_kLight);
    GatherReceivers(parent, radius);
}

// Appends the pieces behind the m_uiUsed vertices already in the shape, within the planes that
// GatherReceivers put into m_akPlanes. The new count is taken over even when the result is false.
bool CVoskNiDynamicShadowVolume::ClipTriangle(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
{
    CVoskShadowClipOutput out;
    out.m_pkVertices = m_spShape->GetModelData()->GetVertices();
    out.m_uiUsed = m_uiUsed;
    out.m_uiCapacity = m_spShape->GetModelData()->GetVertexCount();
    out.m_bWholeQuads = true;
    const bool room = ShadowClipTriangle(a, b, c, m_akPlanes, m_iPlaneCount, 0, out);
    m_uiUsed = out.m_uiUsed;
    return room;
}

void CVoskNiDynamicShadowVolume::GatherReceivers(NiNode* parent, float)
{
    CVoskGameLevelVizMgr* viz = m_pkManager ? m_pkManager->GetVizMgr() : nullptr;
    if (!viz)
        return;
    const NiPoint3 p = parent->GetWorldTranslate();
    CShadowSkinTriangles* sets[kSetCapacity] = {};
    std::int32_t count = 0;
    viz->GetShadowSkinTriangles(NiPoint3(p.x, p.y, p.z - 1000.0f), NiPoint3(0.0f, 0.0f, -1000.0f), sets,
                                count, m_iHint);
    count = std::clamp(count, 0, kSetCapacity);
    if (count <= 0)
        return;
    // Points from the object to the light; the shadow axis runs the opposite way.
    NiPoint3 d = m_kLight - p;
    d.Normalize();
    m_kAxisDirection = -d;
    // Fifty units, squared to match the squared distance it is compared with.
    m_fAxisRadiusSquared = 2500.0f;
    m_kAxisOrigin = p;
    // The cap stands across the axis, on the light's side of the object at half the bound radius:
    // 10 units from p for a radius of 20.
    const NiPoint3 cap = p + d * (0.5f * parent->GetWorldBound().GetRadius());
    const NiPlane capPlane(d, cap);
    const std::uint32_t polygons = CVoskNiPolygonPool::GetListCount();

    for (std::int32_t s = 0; s < count; ++s) {
        const CShadowSkinTriangles* set = sets[s];
        const CShadowSkin* skin = set ? set->GetSkin() : nullptr;
        if (!skin)
            continue;
        const std::int32_t vertices = static_cast<std::int32_t>(skin->m_aVertices.GetSize());
        for (std::int32_t t : set->m_aTriangles) {
            // A triangle is named by its first vertex, and its other two follow directly. With 9
            // vertices the last valid t is 6. The count is signed, so a skin with fewer than 3
            // vertices gives a negative limit and refuses every t.
            if (t < 0 || t > vertices - 3)
                continue;
            const NiPoint3& a = skin->m_aVertices[t];
            const NiPoint3& b = skin->m_aVertices[t + 1];
            const NiPoint3& c = skin->m_aVertices[t + 2];
            const NiPoint3 x = ClosestPointOnTriangle(p, a, b, c) - p;
            // Taking away the part along the axis leaves the distance from the axis. For the axis
            // (0, 0, -1), x = (30, 30, -100) leaves 1800 and is kept; (40, 40, -100) leaves 3200
            // and is skipped.
            if ((x - m_kAxisDirection * x.Dot(m_kAxisDirection)).SqrLength() > m_fAxisRadiusSquared)
                continue;
            for (std::uint32_t k = 0; k < polygons; ++k) {
                const CVoskNiPolygonRecord* record = CVoskNiPolygonPool::GetListAt(k);
                const std::int32_t sides = record->m_pkPolygon->GetVertexCount();
                // One plane per side and the cap: a longer loop is refused.
                if (sides + 1 > kMaxPlanes)
                    continue;
                // The side planes fill the front of the array and the cap follows them: a
                // six-sided polygon uses entries 0 to 5, the cap entry 6, and the count is 7.
                std::copy(record->m_pkPlanes, record->m_pkPlanes + sides, m_akPlanes);
                m_akPlanes[sides] = capPlane;
                m_iPlaneCount = sides + 1;
                // A false result ends the polygons for this triangle only; the next triangle is
                // still tried.
                if (!ClipTriangle(a, b, c))
                    break;
            }
        }
    }
}

void CVoskNiDynamicShadowVolume::TextureAndLift(const NiPoint3& centre)
{
    NiGeometryData* data = m_spShape->GetModelData();
    NiPoint3* v = data->GetVertices();
    // The horizontal direction from the light to the centre is the length axis of the texture, and
    // side is its width axis.
    NiPoint3 h(centre.x - m_kLight.x, centre.y - m_kLight.y, 0.0f);
    h.Normalize();
    const NiPoint3 side = h.UnitCross(NiPoint3(0.0f, 0.0f, 1.0f));
    if (m_spTexture && data->GetTextures() && m_fWidth != 0.0f && m_fLength != 0.0f) {
        NiPoint2* uv = data->GetTextures();
        for (std::uint32_t i = 0; i < m_uiUsed; ++i) {
            // The texture spans m_fWidth to either side of the centre: with 50, a vertex 50 units
            // to the side gets 50 / 100 + 0.5 = 1. The second coordinate does the same with
            // m_fLength and is flipped.
            uv[i].x = (side.Dot(v[i]) - side.Dot(centre)) / (2.0f * m_fWidth) + 0.5f;
            uv[i].y = 1.0f - ((h.Dot(v[i]) - h.Dot(centre)) / (2.0f * m_fLength) + 0.5f);
        }
    }
    float dx = 0.0f, dy = 0.0f;
    ShadowChunkShift(m_pkManager,
                     m_spShape->GetParent() ? m_spShape->GetParent()->GetWorldTranslate() : centre, m_iHint,
                     dx, dy);
    // Moved only after the texture coordinates are taken, since those are measured from the
    // unshifted centre. The one unit in z lifts the pieces off the surface they were cut from.
    for (std::uint32_t i = 0; i < m_uiUsed; ++i)
        v[i] += NiPoint3(dx, dy, 1.0f);
}

void CVoskNiDynamicShadowVolume::Draw(NiNode* parent)
{
    auto* data = static_cast<NiTriShapeData*>(m_spShape->GetModelData());
    NiPoint3* v = data->GetVertices();
    float drawn = m_fAlpha;
    // The copies lie over the shape, so each layer is drawn weaker. With two copies the divisor is
    // 2, and an alpha of 0.8 is drawn as 0.4.
    if (m_bDuplicatesEnabled)
        drawn /= static_cast<float>(m_iDuplicateCount) * 0.5f + 1.0f;
    NiPoint3 centre(0.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i < m_uiUsed; ++i) {
        data->GetColors()[i] = NiColorA(0.0f, 0.0f, 0.0f, drawn);
        centre += v[i];
    }
    // Update calls Draw only with vertices in use, so the divisor is at least 1.
    centre = centre / static_cast<float>(m_uiUsed);
    float radius = 0.0f;
    for (std::uint32_t i = 0; i < m_uiUsed; ++i)
        radius = std::max(radius, (v[i] - centre).Length());
    data->SetBound(NiBound(centre, radius));
    TextureAndLift(parent->GetWorldTranslate());
    // The vertices form a plain triangle list, three for each triangle; the rest of the array
    // stays undrawn.
    data->SetActiveTriangleCount(static_cast<std::uint16_t>(m_uiUsed / 3));
    data->MarkChanged(NiGeometryData::ALL_MASK);
    m_spShape->UpdateDownward(-1.0f, true);
    m_spShape->SetAppCulled(false);

    if (!m_bDuplicatesEnabled) {
        // Copies made earlier are kept but culled, so they can be shown again without being
        // rebuilt.
        for (NiPointer<NiTriShape>& duplicate : m_kDuplicates) {
            if (duplicate)
                duplicate->SetAppCulled(true);
        }
        return;
    }
    const std::int32_t copies = std::clamp(m_iDuplicateCount, 0, 64);
    for (std::int32_t i = 0; i < copies; ++i) {
        NiTriShape* duplicate = MakeDuplicate(static_cast<std::uint32_t>(i));
        if (!duplicate)
            continue;
        const NiPoint3 offset = kDuplicateOffsets[i % 6] * m_fDuplicateOffset;
        duplicate->SetRotate(m_spShape->GetRotate());
        duplicate->SetTranslate(m_spShape->GetTranslate() +
                                m_spShape->GetWorldRotate().Transposed() * offset);
        duplicate->UpdateDownward(-1.0f, true);
        duplicate->SetAppCulled(false);
    }
}

void CVoskNiDynamicShadowVolume::HideAll(NiNode* parent)
{
    NiGeometryData* data = m_spShape->GetModelData();
    data->SetBound(NiBound(parent->GetWorldTranslate(), 50.0f));
    // With no active triangles the old pieces stay unseen even if SetVisible uncovers the shape
    // before the next rebuild.
    static_cast<NiTriShapeData*>(data)->SetActiveTriangleCount(0);
    m_spShape->SetAppCulled(true);
    for (NiPointer<NiTriShape>& duplicate : m_kDuplicates) {
        if (duplicate)
            duplicate->SetAppCulled(true);
    }
}

NiTriShape* CVoskNiDynamicShadowVolume::MakeDuplicate(std::uint32_t i)
{
    // Growing the vector leaves empty slots, which is why the loops over the duplicates test each
    // one for null.
    if (i >= m_kDuplicates.size())
        m_kDuplicates.resize(i + 1);
    if (m_kDuplicates[i])
        return m_kDuplicates[i];
    auto* data = NiDynamicCast<NiTriShapeData>(m_spShape->GetModelData());
    if (!data)
        return nullptr;
    // The duplicate uses the same geometry data as the shape. Vertices, colours and the triangle
    // count of a rebuild reach it without a copy, and only its transform and culling are its own.
    NiPointer<NiTriShape> duplicate = new NiTriShape(data);
    duplicate->SetName("ShadowDuplicate");
    if (NiNode* parent = m_spShape->GetParent())
        parent->AttachChild(duplicate);
    // The properties must be in place before the property state is built from them.
    CopyProperties(m_spShape, duplicate);
    duplicate->UpdatePropertyState();
    duplicate->UpdateEffectState();
    m_kDuplicates[i] = duplicate;
    return duplicate;
}
