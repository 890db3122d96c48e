// Particle drawing: the placeholder node, the per-camera visibility test that
// freezes far systems, and the camera-facing quads written into a pooled
// shape and drawn with back-face culling off.
#include "app/scene/VoskNiTextureCache.h"
#include "effects/ParticleNodes.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "level/VoskGameLevel.h"

#include <cmath>

// Turns a particle system into quads for one camera at a time. TestVisibility does the whole job:
// it applies the range tests, sets up a pooled shape on first use, has BuildBillboards fill it and
// draws it itself. BuildBillboards also measures the system's bound radius, which the placeholder
// node takes over at its next bound update, so the range tests work with the size from an earlier
// draw.
NiImplementTypeRecord(NiParticleSystemNode, NiNode);

NiParticleSystemNode::NiParticleSystemNode(CParticleSystem* system) : m_pkSystem(system) {}

void NiParticleSystemNode::FollowSystem()
{
    if (!m_pkSystem)
        return;
    SetWorldBound(NiBound(m_pkSystem->m_kEmitterPosition, m_pkSystem->m_fBoundRadius));
    // The node has no children, yet its bound is the system's: valid, so the
    // parents merge it and draw a subtree that holds nothing else.
    SetFlagBits(BOUND_VALID_MASK, true);
}

void NiParticleSystemNode::UpdateDownward(float time, bool runControllers)
{
    // The base pass runs first, so that the system's bound has the last word over whatever it
    // computes for a node without children.
    NiNode::UpdateDownward(time, runControllers);
    FollowSystem();
}

void NiParticleSystemNode::UpdateWorldBound() { FollowSystem(); }

// Returns false on every path, even after drawing, because the quads are drawn from here and
// nothing is left for the caller to draw.
bool CParticleSystem::TestVisibility(NiAVObject* node, NiCamera* camera)
{
    if (!node || !camera || !m_ucEnabled || !m_ucDrawSwitch || m_aParticles.GetSize() < 2)
        return false;
    if (m_fMinCameraLODAdjust > 0.0f && camera->GetLODAdjust() < m_fMinCameraLODAdjust)
        return false;
    const NiBound& bound = node->GetWorldBound();
    const float d2 = (camera->GetWorldLocation() - bound.GetCenter()).SqrLength();
    const float radius = bound.GetRadius();
    // Compares squared distances to avoid a root. With radius 5 and range 100, a camera farther
    // than 105 from the centre, so a square above 11025, takes the system out of range.
    if (m_fMaxVisibleRange > 0.0f) {
        const float reach = radius + m_fMaxVisibleRange;
        if (d2 > reach * reach) {
            m_ucInRange = 0;
            return false;
        }
        if (!m_ucInRange) {
            m_ucInRange = 1; // re-armed: drawn from the next call on
            return false;
        }
    }
    if (m_fCullRange > 0.0f) {
        const float reach = radius + m_fCullRange * 10.0f;
        if (d2 > reach * reach)
            return false;
    }
    CVoskGameLevel* level = GetLevel();
    const float now = level ? level->GetFrameTime() : m_fLastStepTime;
    // Draws only particles stepped for the current frame. Without a level the last step time
    // stands in and the test passes.
    if (now != m_fLastStepTime)
        return false;
    m_fLastDrawTime = now;

    CNiDirectedTriangles* shape = m_aShapes.IsEmpty() ? nullptr : m_aShapes[0];
    if (!shape) {
        if (!m_pkType)
            return false;
        shape = m_pkType->AcquireShape(m_iVerticesPerShape);
        NiTexture* texture = m_pkType->GetTextureCache()->Load(m_sTexturePath.GetChars());
        // A pooled shape may still carry the properties of its previous user.
        shape->DetachAllProperties();
        shape->AttachProperty(m_pkType->GetTexturingProperty(texture));
        shape->AttachProperty(m_pkType->GetVertexColorProperty());
        shape->AttachProperty(m_pkType->GetZBufferProperty());
        shape->AttachProperty(m_pkType->GetAlphaProperty(m_iBlendMode));
        shape->AttachProperty(m_pkType->GetFadeProperty());
        shape->UpdatePropertyState();
        shape->UpdateEffectState();
        NiGeometryData* data = shape->GetModelData();
        NiPoint2* uv = data->GetTextures();
        const std::uint32_t groups = data->GetVertexCount() / 6u;
        // Texture corners are written once, as they are the same for every quad. Their order must
        // match the vertices BuildBillboards writes: top left, bottom left, top right, then top
        // right, bottom left, bottom right.
        for (std::uint32_t g = 0; g < groups; ++g, uv += 6) {
            uv[0] = NiPoint2(m_fTopLeftU, m_fTopLeftV);
            uv[1] = NiPoint2(m_fTopLeftU, m_fBottomRightV);
            uv[2] = NiPoint2(m_fBottomRightU, m_fTopLeftV);
            uv[3] = NiPoint2(m_fBottomRightU, m_fTopLeftV);
            uv[4] = NiPoint2(m_fTopLeftU, m_fBottomRightV);
            uv[5] = NiPoint2(m_fBottomRightU, m_fBottomRightV);
        }
        m_aShapes.Add(shape);
    }
    shape->SetAppCulled(false);

    NiMatrix3 facing;
    float nearDistance = -1.0f;
    // A face normal other than zero fixes the orientation of the quads; they then ignore the
    // camera's axes and skip the near-plane test.
    if (m_kFaceNormal.x != 0.0f || m_kFaceNormal.y != 0.0f || m_kFaceNormal.z != 0.0f) {
        facing = m_kFaceMatrix;
    } else {
        facing.SetColumns(camera->GetWorldDirection(), camera->GetWorldRightVector(),
                          camera->GetWorldUpVector());
        const NiPlane& plane = camera->GetPlane(NiCamera::NEAR_PLANE);
        // Particles are tested one by one only when the system may reach the near plane. With
        // radius 15 and an emitter 20 in front of it, 20 - 30 is negative, so particles closer
        // than 2 are left out.
        if (plane.Distance(m_kEmitterPosition) - 2.0f * m_fBoundRadius < 0.0f)
            nearDistance = 2.0f;
    }
    if (BuildBillboards(shape, camera, nearDistance, facing) > 0) {
        const int depth = NiDX7RenderState::GetCullOverrideDepth();
        const std::uint32_t mode = NiDX7RenderState::GetCullOverrideMode();
        NiDX7RenderState::SetCullOverrideDepth(depth + 1);
        NiDX7RenderState::SetCullOverrideMode(1); // no back-face culling
        const std::uint32_t planeState = camera->GetPlaneState();
        const unsigned int activePlanes = camera->GetActivePlaneCount();
        // Clears the plane results inherited from the parents, so the shape is tested against all
        // planes with the bound just computed. The old values are put back for whatever the camera
        // handles next.
        camera->SetPlaneState(0);
        camera->SetActivePlaneCount(camera->GetPlaneCount());
        shape->CullAndDraw(camera);
        camera->SetPlaneState(planeState);
        camera->SetActivePlaneCount(activePlanes);
        NiDX7RenderState::SetCullOverrideDepth(depth);
        NiDX7RenderState::SetCullOverrideMode(mode);
    }
    return false;
}

std::uint32_t CParticleSystem::BuildBillboards(CNiDirectedTriangles* shape, const NiCamera* camera,
                                               float nearDistance, const NiMatrix3& facing)
{
    NiGeometryData* data = shape->GetModelData();
    NiMatrix3 rotation = shape->GetRotate();
    if (const NiNode* parent = shape->GetParent())
        rotation = parent->GetWorldRotate() * rotation;
    NiPoint3 f0, f1, f2;
    facing.GetColumn(0, f0);
    facing.GetColumn(1, f1);
    facing.GetColumn(2, f2);
    // A row vector times a rotation applies its inverse, which brings the world axes into the
    // shape's own space.
    f0 = f0 * rotation;
    f1 = f1 * rotation;
    f2 = f2 * rotation;

    const std::uint32_t capacity = data->GetVertexCount() / 6u;
    NiPoint3* vertex = data->GetVertices();
    NiColorA* color = data->GetColors();
    const NiPlane* nearPlane =
        (nearDistance > 0.0f && camera) ? &camera->GetPlane(NiCamera::NEAR_PLANE) : nullptr;
    std::uint32_t written = 0;
    // The bound's radius: the farthest corner from the emitter, taken while
    // the corners are at hand.
    float largest = 0.0f;
    const NiPoint3 centre = m_kEmitterPosition;
    auto reach = [&largest, &centre](const NiPoint3& corner) {
        const float d2 = (corner - centre).SqrLength();
        if (d2 > largest)
            largest = d2;
    };
    const std::uint32_t count = m_aParticles.GetSize();
    for (std::uint32_t at = 0; at < count; ++at) {
        const CParticleRecord* p = m_aParticles[at];
        if (at + kPrefetchAhead < count)
            __builtin_prefetch(m_aParticles[at + kPrefetchAhead]);
        // Particles beyond the shape's capacity are not drawn; 60 vertices hold 10 quads.
        if (written >= capacity)
            break;
        // Skipping leaves the write pointers where they are, so the quads stay packed from the
        // start of the buffer.
        if (nearPlane && nearPlane->Distance(p->m_kPosition) < nearDistance)
            continue;
        // These are half extents: size 2 with aspect ratio 0.5 gives a quad 4 high and 2 wide.
        NiPoint3 u = f2 * p->m_fSize;
        NiPoint3 v = f1 * (p->m_fAspectRatio * p->m_fSize);
        NiPoint3 top = p->m_kPosition;
        NiPoint3 bottom = p->m_kPosition;
        if (m_fStretchTime > 0.0f) {
            if (p->m_kTailPosition.z > p->m_kPosition.z) {
                top = p->m_kTailPosition;
                bottom = p->m_kPosition;
            } else {
                bottom = p->m_kTailPosition;
            }
            const NiPoint3 along = top - bottom;
            const float length = along.Length();
            // Points the height along the path and extends the quad by the particle's size past
            // both ends: a path of 4 with size 2 gives 8. The threshold avoids dividing by zero.
            u = length > 0.000001f ? along * (p->m_fSize / length) : NiPoint3(0.0f, 0.0f, 0.0f);
        } else if (std::fabs(p->m_fAngle) > 0.001f) {
            NiMatrix3 turn;
            turn.SetRotationAxis(p->m_fAngle, f0.x, f0.y, f0.z);
            u = u * turn;
            v = v * turn;
        }
        // The two triangles share c1 and c2 and run the same way round.
        const NiPoint3 c0 = top - v + u, c1 = bottom - v - u, c2 = top + v + u, c3 = bottom + v - u;
        vertex[0] = c0;
        vertex[1] = c1;
        vertex[2] = c2;
        vertex[3] = c2;
        vertex[4] = c1;
        vertex[5] = c3;
        reach(c0);
        reach(c1);
        reach(c2);
        reach(c3);
        const NiColorA c = p->m_kColor;
        for (int i = 0; i < 6; ++i)
            color[i] = c;
        vertex += 6;
        color += 6;
        ++written;
    }
    auto* dynamic = static_cast<NiTriShapeDynamicData*>(data);
    // Limits the draw to the quads just written: 10 quads make 20 triangles and 60 vertices, and
    // older data behind them is ignored.
    dynamic->SetActiveTriangleCount(static_cast<std::uint16_t>(2 * written));
    dynamic->SetActiveVertexCount(static_cast<std::uint16_t>(6 * written));
    data->SetChangeFlags(0xFFFF);

    // The largest value is a squared distance, hence the root. A farthest corner at 30 gives a
    // radius of 40, and with no quads written it is 10.
    m_fBoundRadius = std::sqrt(largest) + 10.0f;
    const NiBound bound(m_kEmitterPosition, m_fBoundRadius);
    shape->SetWorldBound(bound);
    data->SetBound(bound);
    return written;
}
