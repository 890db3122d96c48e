// Projected shadow quad: movement test, rectangle, gathering of the ground
// triangles from the shadow skin or the road nodes, texture coordinates and
// the alpha fade.
#include "effects/VoskNiDynamicProjectedShadowQuad.h"

#include "effects/VoskNiRuntimeLightingManager.h"
#include "effects/VoskShadowDecal.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "engine/texture/NiTexture.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Length of both result arrays in Gather; the counts that come back are clamped to it before they
// index anything.
constexpr std::int32_t kSetCapacity = 64;

} // namespace

CVoskNiDynamicProjectedShadowQuad::CVoskNiDynamicProjectedShadowQuad(NiTexture* texture,
                                                                     CVoskGameObject* owner,
                                                                     std::uint16_t capacity, bool shrinkToFit,
                                                                     std::int32_t minimumCapacity)
    : CVoskNiDynamicShadow(owner), m_usCapacity(capacity), m_spTexture(texture), m_bShrinkToFit(shrinkToFit),
      m_iMinimumCapacity(minimumCapacity)
{
    // The shape is made with as many vertices as m_usCapacity says. Clip takes that field as its
    // write limit, so shape and field must change together, as they do in Resize.
    m_spShape = MakeShadowShape("shadowquad", capacity, texture);
}

CVoskNiDynamicProjectedShadowQuad::~CVoskNiDynamicProjectedShadowQuad()
{
    // The decal leaves the scene with its shadow.
    if (m_spShape && m_spShape->GetParent())
        m_spShape->GetParent()->DetachChild(m_spShape);
}

void CVoskNiDynamicProjectedShadowQuad::SetVisible(bool visible)
{
    m_spShape->SetAppCulled(!visible);
    // Showing leaves the alpha alone; hiding clears it, so the next Finish blends up from 0 again.
    if (!visible)
        m_fAlpha = 0.0f;
}

void CVoskNiDynamicProjectedShadowQuad::Hide()
{
    m_spShape->SetAppCulled(true);
    m_fAlpha = 0.0f;
}

// Answers whether the decal needs a rebuild, at most once per level frame. Update has already
// turned away a null parent, which the position read below relies on.
bool CVoskNiDynamicProjectedShadowQuad::MovementTest()
{
    CVoskGameObject* owner = GetOwner();
    CVoskGameLevel* level = owner ? owner->GetLevel() : nullptr;
    // Without a level the number is one past the last one, so each call counts as a new frame.
    const std::int32_t frame = level ? level->GetFrameCounter() : m_iLastFrame + 1;
    if (frame == m_iLastFrame)
        return false;
    m_iLastFrame = frame;
    NiNode* parent = m_spCaster ? m_spCaster->GetParent() : nullptr;
    // A shape not yet under the caster's parent needs a rebuild however little it moved. The
    // position is not recorded here, so the next distance test still compares with the older one.
    if (m_spShape->GetParent() != parent)
        return true;
    const NiPoint3& p = parent->GetWorldTranslate();
    // The limit is 0.5 squared: a shift of (0.3, 0.3, 0) gives 0.18 and is ignored, (0.4, 0.4, 0)
    // gives 0.32 and rebuilds. The stored position changes only on a pass, so small steps add up.
    // Turning on the spot does not count.
    if ((p - m_kLastPosition).SqrLength() < 0.25f)
        return false;
    m_kLastPosition = p;
    return true;
}

void CVoskNiDynamicProjectedShadowQuad::Resize(std::uint16_t vertices)
{
    ResizeShadowShape(m_spShape, vertices);
    m_usCapacity = vertices;
    // Keeps the used count within the new arrays when the shape got smaller.
    m_usUsed = std::min(m_usUsed, vertices);
}

void CVoskNiDynamicProjectedShadowQuad::Update(float delta)
{
    CVoskGameObject* owner = GetOwner();
    if (!owner || !owner->GetVizRecord())
        return;
    NiAVObject* node = owner->GetNode();
    const float radius = node ? node->GetWorldBound().GetRadius() : 0.0f;
    NiNode* parent = m_spCaster ? m_spCaster->GetParent() : nullptr;
    if (!parent)
        return;
    // A forced rebuild skips the movement test, so it records neither frame nor position.
    if (!m_bForceRebuild && !MovementTest())
        return;
    m_bForceRebuild = false;
    // A minimum of -1 never asks for growth. The cap keeps the cast to 16 bits from wrapping.
    if (m_iMinimumCapacity > m_usCapacity)
        Resize(static_cast<std::uint16_t>(std::min<std::int32_t>(m_iMinimumCapacity, 0xFFFF)));
    // Must be set before Build, because both Gather and the chunk shift read it.
    m_iHint = ShadowChunkHint(owner);
    Build(delta, radius);
    if (m_bShrinkToFit) {
        // At least one triangle's room is kept. With a minimum of 150 and 12 vertices used, the
        // shape shrinks to 12 here and grows to 150 again before the next rebuild.
        const std::uint16_t n = std::max<std::uint16_t>(m_usUsed, 3);
        if (m_usCapacity > n)
            Resize(n);
    }
}

void CVoskNiDynamicProjectedShadowQuad::Build(float delta, float radius)
{
    NiNode* parent = m_spCaster->GetParent();
    AttachShadowShape(m_spShape, parent);
    // The gathered vertices are not relative to the parent, so its transform must not be applied
    // to them.
    CancelParentTransform(m_spShape, parent);

    CVoskShadowQuadFrame frame;
    ComputeShadowQuadFrame(parent->GetWorldRotate(), parent->GetWorldTranslate(), m_kCentreOffset, m_fWidth,
                           m_fLength, frame);
    m_kSide = frame.m_kSide;
    m_kForward = frame.m_kForward;
    m_kCentre = frame.m_kCentre;
    std::copy(frame.m_akPlanes, frame.m_akPlanes + 4, m_akPlanes);
    m_iPlaneCount = 4;
    // Clip appends behind this count, so each rebuild starts by dropping the old triangles.
    m_usUsed = 0;

    // The answer is not needed: false means the vertices ran out, and the triangles cut until then
    // are still drawn.
    Gather(radius);

    NiGeometryData* data = m_spShape->GetModelData();
    CVoskGameLevelVizMgr* viz = m_pkManager ? m_pkManager->GetVizMgr() : nullptr;
    if (viz) {
        NiPoint3* v = data->GetVertices();
        NiPoint2* uv = data->GetTextures();
        float dx = 0.0f, dy = 0.0f;
        ShadowChunkShift(m_pkManager, parent->GetWorldTranslate(), m_iHint, dx, dy);
        // Texture coordinates measure the distance from the rectangle's centre along its two axes.
        // With a width of 50, a vertex 25 further along the side axis than the centre gets 25 / 50
        // + 0.5 = 1, the centre 0.5. A zero width or length would divide by zero, so the
        // coordinates then stay as they are.
        const float sideAt = m_kSide.Dot(m_kCentre), forwardAt = m_kForward.Dot(m_kCentre);
        for (std::uint16_t i = 0; i < m_usUsed; ++i) {
            if (uv && m_fWidth != 0.0f && m_fLength != 0.0f) {
                uv[i].x = (m_kSide.Dot(v[i]) - sideAt) / m_fWidth + 0.5f;
                uv[i].y = (m_kForward.Dot(v[i]) - forwardAt) / m_fLength + 0.5f;
            }
            // Comes after the texture coordinates, which need the unshifted position. The 1 in z
            // keeps the decal from lying in the same plane as the ground and flickering against
            // it.
            v[i] += NiPoint3(dx, dy, 1.0f);
        }
    }
    Finish(delta);
}

bool CVoskNiDynamicProjectedShadowQuad::Clip(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
{
    CVoskShadowClipOutput out;
    out.m_pkVertices = m_spShape->GetModelData()->GetVertices();
    out.m_uiUsed = m_usUsed;
    out.m_uiCapacity = m_usCapacity;
    // Writes the cut triangle straight into the shape's vertices. The new count is stored even
    // when the answer is false, so a full buffer keeps what it holds.
    const bool room = ShadowClipTriangle(a, b, c, m_akPlanes, m_iPlaneCount, 0, out);
    m_usUsed = static_cast<std::uint16_t>(out.m_uiUsed);
    return room;
}

// Answers false only when the vertices ran out, which ends the whole gathering; geometry that is
// empty or out of reach answers true.
bool CVoskNiDynamicProjectedShadowQuad::ClipGeometry(NiTriBasedGeom* geometry, bool boundTest,
                                                     bool worldVertices)
{
    auto* data = static_cast<NiTriBasedGeomData*>(geometry->GetModelData());
    if (!data || data->ArePositionsWithheld() || !data->GetVertices() || data->GetVertexCount() == 0)
        return true;
    if (boundTest) {
        const NiBound& bound = geometry->GetWorldBound();
        for (std::int32_t i = 0; i < m_iPlaneCount; ++i) {
            // The planes' positive side is outside. A sphere of radius 10 at distance 12 lies
            // wholly beyond the plane and is skipped; at distance 8 it reaches in and its
            // triangles are cut.
            if (m_akPlanes[i].Distance(bound.GetCenter()) >= bound.GetRadius())
                return true;
        }
    }
    const NiPoint3* v = data->GetVertices();
    const NiTransform& world = geometry->GetWorldTransform();
    const std::uint16_t count = data->GetVertexCount();
    const std::uint16_t triangles = data->GetTriangleCount();
    for (std::uint16_t t = 0; t < triangles; ++t) {
        std::uint16_t i[3];
        data->GetTriangleIndices(t, i[0], i[1], i[2]);
        // A triangle with an index past the vertex array is left out, since reading it would run
        // over the end.
        if (i[0] >= count || i[1] >= count || i[2] >= count)
            continue;
        NiPoint3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = worldVertices ? v[i[k]] : world * v[i[k]];
        if (!Clip(p[0], p[1], p[2]))
            return false;
    }
    return true;
}

bool CVoskNiDynamicProjectedShadowQuad::Gather(float radius)
{
    CVoskGameLevelVizMgr* viz = m_pkManager ? m_pkManager->GetVizMgr() : nullptr;
    if (!viz)
        return true;
    // The skin and the road nodes are the ground.
    const NiPoint3& p = m_spCaster->GetParent()->GetWorldTranslate();
    const NiPoint3 point(p.x, p.y, p.z - 1000.0f);
    const NiPoint3 offset(0.0f, 0.0f, -1000.0f);

    CShadowSkinTriangles* sets[kSetCapacity] = {};
    std::int32_t count = 0;
    viz->GetShadowSkinTriangles(point, offset, sets, count, m_iHint);
    count = std::clamp(count, 0, kSetCapacity);
    // Once the skin returns a set, the road nodes are not asked, even if no triangle of it reaches
    // the rectangle.
    if (count > 0) {
        for (std::int32_t s = count - 1; s >= 0; --s) {
            const CShadowSkinTriangles* set = sets[s];
            const CShadowSkin* skin = set ? set->GetSkin() : nullptr;
            if (!skin)
                continue;
            CVoskNiRuntimeLightingManager::AddShadowTriangles(set->m_aTriangles.GetSize());
            const std::int32_t vertices = static_cast<std::int32_t>(skin->m_aVertices.GetSize());
            for (std::int32_t t : set->m_aTriangles) {
                // An entry is the first of three consecutive vertices. With 9 vertices the last
                // valid start is 6; with fewer than 3 the limit is negative and each entry is
                // skipped.
                if (t < 0 || t > vertices - 3)
                    continue;
                if (!Clip(skin->m_aVertices[t], skin->m_aVertices[t + 1], skin->m_aVertices[t + 2]))
                    return false;
            }
        }
        return true;
    }

    NiNode* nodes[kSetCapacity] = {};
    viz->CollectRoadNodeObjects(point, offset, radius, kSetCapacity, nodes, count, m_iHint);
    count = std::clamp(count, 0, kSetCapacity);
    // With a race manager the road vertices are used as stored; otherwise each goes through its
    // geometry's world transform.
    const bool worldVertices = m_pkManager->GetRaceVizMgr() != nullptr;
    std::vector<NiAVObject*> stack;
    for (std::int32_t n = count - 1; n >= 0; --n) {
        if (!nodes[n])
            continue;
        // Walks the subtree with a stack of its own instead of recursion. Geometry is cut when its
        // parent is visited; other children are pushed and dropped later if they are not nodes.
        stack.assign(1, nodes[n]);
        while (!stack.empty()) {
            NiAVObject* object = stack.back();
            stack.pop_back();
            auto* node = NiDynamicCast<NiNode>(object);
            if (!node)
                continue;
            for (unsigned int i = node->GetArrayCount(); i-- > 0;) {
                NiAVObject* child = node->GetAt(i);
                if (auto* geometry = NiDynamicCast<NiTriBasedGeom>(child)) {
                    auto* data = static_cast<NiTriBasedGeomData*>(geometry->GetModelData());
                    CVoskNiRuntimeLightingManager::AddShadowTriangles(data ? data->GetTriangleCount() : 0);
                    if (!ClipGeometry(geometry, true, worldVertices))
                        return false;
                } else if (child) {
                    stack.push_back(child);
                }
            }
        }
    }
    return true;
}

void CVoskNiDynamicProjectedShadowQuad::Finish(float delta)
{
    auto* data = static_cast<NiTriShapeData*>(m_spShape->GetModelData());
    NiPoint3* v = data->GetVertices();
    if (m_usUsed > 0) {
        NiPoint3 centre(0.0f, 0.0f, 0.0f);
        for (std::uint16_t i = 0; i < m_usUsed; ++i)
            centre += v[i];
        centre = centre / static_cast<float>(m_usUsed);
        // Covers a share of the gap to the opacity: half of it at a delta of 0.001, all of it from
        // 0.002 on. This runs only on a rebuild, so a resting object keeps its alpha.
        m_fAlpha += (m_fOpacity - m_fAlpha) * std::clamp(500.0f * delta, 0.0f, 1.0f);
        if (m_fAlpha > 0.01f) {
            float radius = 0.0f;
            for (std::uint16_t i = 0; i < m_usUsed; ++i) {
                // The bound must reach the farthest vertex, or the decal could be culled while
                // part of it is in view.
                radius = std::max(radius, (v[i] - centre).Length());
                data->GetColors()[i] = NiColorA(0.0f, 0.0f, 0.0f, m_fAlpha);
            }
            data->SetBound(NiBound(centre, radius));
            // Three vertices make a triangle; those left in the buffer behind the used ones are
            // not drawn.
            data->SetActiveTriangleCount(static_cast<std::uint16_t>(m_usUsed / 3));
            data->MarkChanged(NiGeometryData::ALL_MASK);
            m_spShape->UpdateDownward(-1.0f, true);
            m_spShape->SetAppCulled(false);
            return;
        }
        data->SetBound(NiBound(centre, data->GetBound().GetRadius()));
    }
    NiNode* parent = m_spShape->GetParent();
    // Reached with no ground found or an alpha of 0.01 or less: the shape stays attached but
    // culled, with a stand-by bound at its parent.
    data->SetBound(NiBound(parent ? parent->GetWorldTranslate() : NiPoint3(0.0f, 0.0f, 0.0f), 50.0f));
    data->SetActiveTriangleCount(0);
    m_spShape->SetAppCulled(true);
}
