// Shadow maps: the projected effect and the ground quad, the pool's real maps
// with their render-target and software fills.
#include "effects/VoskNiDynamicShadowMap.h"

#include "effects/MasterPropertyAccumulator.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiRenderedTexture.h"
#include "engine/texture/NiSourceTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Read only while a real map is constructed: a change affects later maps, not those that exist.
bool s_bRenderTargetsAllowed = true;

// Matches the maker signature that InstallMaker hands to the lighting manager; the one size serves
// as width and height.
CVoskNiDynamicShadow* MakeRealMap(NiRenderer* renderer, CVoskGameObject* owner, std::uint32_t size)
{
    const auto side = static_cast<std::int32_t>(size);
    return new CVoskNiRealDynamicShadowMap(side, side, renderer, owner);
}

NiTexturingProperty* QuadTexturing(NiNode* node)
{
    return static_cast<NiTexturingProperty*>(node->GetProperty(NiProperty::TEXTURING));
}

} // namespace

// Shadow map -------------------------------------------------------------------

CVoskNiDynamicShadowMap::CVoskNiDynamicShadowMap(CVoskGameObject* owner) : CVoskNiDynamicShadow(owner)
{
    m_spEffect = new NiTextureEffect;
    m_spEffect->SetTextureMode(NiDynamicEffect::PROJECTED_SHADOW);
    m_spEffect->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    m_spEffect->SetTextureClamp(0);

    auto* positions = new NiPoint3[4]();
    auto* normals = new NiPoint3[4]();
    auto* colors = new NiColorA[4]{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // The order must match the corners in RenderQuad: u grows along e1 and v along e2, so the
    // corner at -e1 +e2 has (0, 1). The positions stay zero until that method writes them.
    auto* uv = new NiPoint2[4]{{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    m_spQuad = new NiTriStrip(positions, normals, colors, uv, 2);
    m_spQuadNode = new NiNode;
    m_spQuadNode->AttachChild(m_spQuad);

    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(0);
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    m_spQuadNode->AttachProperty(texturing);
    auto* depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    m_spQuadNode->AttachProperty(depth);
    // The quad multiplies the frame by the texture.
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x0029);
    m_spQuadNode->AttachProperty(alpha);
    m_spQuadNode->UpdatePropertyState();
    m_spQuadNode->Update(0.0f, true);
}

CVoskNiDynamicShadowMap::~CVoskNiDynamicShadowMap()
{
    // The receivers still list the effect, so it is taken off them before the map goes away.
    DetachFromReceivers();
    if (NiNode* parent = m_spQuadNode->GetParent())
        parent->DetachChild(m_spQuadNode);
}

// Takes the first empty slot and answers false when none is left. It only notes the node and does
// not attach the effect. A node added twice takes two slots, and each Update empties the list, so
// receivers have to be added again afterwards.
bool CVoskNiDynamicShadowMap::AddReceiver(NiNode* node)
{
    for (NiPointer<NiNode>& slot : m_aspReceivers) {
        if (!slot) {
            slot = node;
            return true;
        }
    }
    return false;
}

void CVoskNiDynamicShadowMap::DetachFromReceivers()
{
    for (NiPointer<NiNode>& receiver : m_aspReceivers) {
        // Slots fill from the front and are cleared together, so the first empty one ends the
        // list.
        if (!receiver)
            break;
        receiver->DetachEffect(m_spEffect);
        receiver->UpdateEffectState();
        receiver = nullptr;
    }
}

void CVoskNiDynamicShadowMap::Update(float)
{
    // Each update starts with no receivers and a hidden quad, so a disabled map or a change of
    // mode leaves nothing of the last frame behind.
    DetachFromReceivers();
    m_spQuadNode->SetAppCulled(true);
    if (!m_ucEnabled)
        return;
    if (m_uiMode == MODE_DYNAMIC_TEXTURE) {
        RenderDynamicTexture();
    } else {
        m_spQuadNode->SetAppCulled(false);
        RenderQuad();
    }
}

void CVoskNiDynamicShadowMap::SetVisible(bool visible)
{
    // In texture mode the effect stays on its receivers and is only switched off.
    if (m_uiMode == MODE_TEXTURED_QUAD)
        m_spQuadNode->SetAppCulled(!visible);
    else
        m_spEffect->SetSwitch(visible);
}

void CVoskNiDynamicShadowMap::Hide()
{
    DetachFromReceivers();
    m_spQuadNode->SetAppCulled(true);
}

// Real shadow map ----------------------------------------------------------------

CVoskNiRealDynamicShadowMap::CVoskNiRealDynamicShadowMap(std::int32_t width, std::int32_t height,
                                                         NiRenderer* renderer, CVoskGameObject* owner)
    : CVoskNiDynamicShadowMap(owner), m_iWidth(std::max(width, 1)), m_iHeight(std::max(height, 1))
{
    NiPointer<NiTexture> texture;
    // Picks how the map will be filled for its whole life: by the renderer if a target can be
    // made, otherwise by writing pixels. A failed creation falls through to the pixel buffer.
    if (renderer && s_bRenderTargetsAllowed) {
        NiPointer<NiRenderedTexture> target = NiRenderedTexture::Create(
            static_cast<unsigned int>(m_iWidth), static_cast<unsigned int>(m_iHeight), renderer);
        if (target) {
            m_bHasRenderTarget = true;
            texture = target;
            m_spRenderer = renderer;
            m_spCamera = new NiCamera;
            m_spCamera->SetRenderer(renderer);
            m_spCamera->SetViewPort(NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});
            m_spCamera->Update(0.0f);
            m_spAccumulator = new MasterPropertyAccumulator;
        }
    }
    if (!m_bHasRenderTarget) {
        m_spPixelData = new NiPixelData(static_cast<std::uint32_t>(m_iWidth),
                                        static_cast<std::uint32_t>(m_iHeight), NiPixelFormat::RGBA32, 1);
        // The quad multiplies the frame by the texture, so white changes nothing and an unfilled
        // map casts no shadow.
        std::fill_n(reinterpret_cast<std::uint32_t*>(m_spPixelData->GetPixels()),
                    std::size_t(m_iWidth) * std::size_t(m_iHeight), 0xFFFFFFFFu);
        NiPointer<NiSourceTexture> source = NiSourceTexture::CreateFromPixelData(m_spPixelData);
        if (source)
            source->SetFixedImage(false);
        texture = source;
    }
    m_spTexture = texture;
    // Quad and effect share the one texture, so either mode shows what FillTexture wrote.
    if (NiTexturingProperty* texturing = QuadTexturing(m_spQuadNode))
        texturing->SetBaseTexture(texture);
    m_spEffect->SetEffectTexture(texture);
}

CVoskNiRealDynamicShadowMap::~CVoskNiRealDynamicShadowMap()
{
    // The renderer is stored only along with a render target, so a pixel map skips this.
    if (m_spRenderer && m_spTexture)
        m_spRenderer->PurgeTexture(m_spTexture);
    // The cone has to go back to the manager that made it; if that one is gone, the pointer is
    // just dropped.
    if (m_pkCone && m_spVizMgr.IsValid())
        m_spVizMgr->DestroyEffectCone(m_pkCone);
    m_pkCone = nullptr;
    m_spAccumulator = nullptr;
    m_spCamera = nullptr;
}

void CVoskNiRealDynamicShadowMap::InstallMaker()
{
    CVoskNiRuntimeLightingManager::SetShadowMapMaker(&MakeRealMap);
}

void CVoskNiRealDynamicShadowMap::SetRenderTargetsAllowed(bool allowed) { s_bRenderTargetsAllowed = allowed; }

// Derives the light's axes and size from the caster's bound and the light position. It must run
// before FillTexture, whose two paths both read the frame; without a caster the frame returns to
// its defaults.
void CVoskNiRealDynamicShadowMap::ComputeFrame()
{
    if (!m_spCaster) {
        m_kFrame = CVoskShadowLightFrame();
        return;
    }
    const NiBound& bound = m_spCaster->GetWorldBound();
    ComputeShadowLightFrame(bound.GetCenter(), bound.GetRadius(), m_kLightPosition, m_kFrame);
}

void CVoskNiRealDynamicShadowMap::FillTexture()
{
    if (m_bHasRenderTarget) {
        RenderIntoTarget();
        return;
    }
    // The intensity goes into the texels here; the render-target path does not use it.
    FillShadowTexels(reinterpret_cast<std::uint32_t*>(m_spPixelData->GetPixels()), m_iWidth, m_iHeight,
                     m_spCaster, m_kFrame, m_fIntensity);
    m_spPixelData->MarkAsChanged();
}

void CVoskNiRealDynamicShadowMap::RenderIntoTarget()
{
    if (!m_spCaster || !m_spCamera || !m_spRenderer)
        return;
    const NiPoint3 centre = m_spCaster->GetWorldBound().GetCenter();
    const float radius = m_spCaster->GetWorldBound().GetRadius();
    // From this far off the rays through the caster are nearly parallel.
    const float distance = 65535.0f;
    m_spCamera->SetScene(m_spCaster);
    m_spCamera->SetTranslate(centre + m_kFrame.m_kDir * distance);
    m_spCamera->Update(0.0f);
    m_spCamera->LookAt(centre, -m_kFrame.m_kE2);
    m_spCamera->Update(0.0f);
    // Half the opening per unit of distance, with a margin of 5 percent. For radius 10 it is about
    // 0.00016, which at the caster spans 10.5 units to each side. The projection in
    // RenderDynamicTexture uses the same 1.05, and the two must agree or the shadow is scaled
    // wrongly.
    const float h = radius / distance * 1.05f;
    NiFrustum frustum = m_spCamera->GetFrustum();
    // Seen from the light the camera's right is -e1; the frustum is mirrored
    // so texel columns grow along e1, as the projection and the software
    // fill map them.
    frustum.m_fLeft = h;
    frustum.m_fRight = -h;
    frustum.m_fTop = h;
    frustum.m_fBottom = -h;
    // The camera stands far away: its depth range must reach the caster.
    frustum.m_fNear = std::max(1.0f, distance - radius - 1.0f);
    // With radius 10 the range runs from 65524 to 65546, one unit beyond the caster at both ends.
    frustum.m_fFar = distance + radius + 1.0f;
    m_spCamera->SetFrustum(frustum);
    m_spCamera->Update(0.0f);

    NiRenderer* renderer = m_spRenderer;
    // Popped below only if the push succeeded, so the renderer's target stack stays balanced.
    const bool pushed = renderer->PushRenderTarget(NiDynamicCast<NiRenderedTexture>(m_spTexture));
    // The caster is shown for the render; a caster the game hid stays hidden.
    const bool hidden = m_spCaster->GetAppCulled();
    m_spCaster->SetAppCulled(false);
    // White stands for unshadowed, as in the pixel buffer.
    renderer->SetClearColor(NiColor(1.0f, 1.0f, 1.0f));
    m_spCamera->ClearViewport(NiRenderer::CLEAR_ALL);
    // The counted pointer keeps the old accumulator alive while the map's own is set.
    NiPointer<NiAccumulator> previous = renderer->GetAccumulator();
    renderer->SetAccumulator(m_spAccumulator);
    m_spCamera->RenderScene();
    renderer->SetAccumulator(previous);
    m_spCaster->SetAppCulled(hidden);
    renderer->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
    if (pushed)
        renderer->PopRenderTarget();
    m_spCaster->Update(0.0f, false);
}

void CVoskNiRealDynamicShadowMap::RenderDynamicTexture()
{
    ComputeFrame();
    NiMatrix3 rotation;
    rotation.SetColumns(m_kFrame.m_kE1, m_kFrame.m_kE2, m_kFrame.m_kDir);
    m_spEffect->SetRotate(rotation);
    m_spEffect->SetTranslate(m_kLightPosition);
    m_spEffect->Update(0.0f);
    // Maps an offset along e1 or e2 to half a texture. At size 10 the scale is 0.5 / 10.5, so an
    // offset of 10.5 gives 0.5, and the shift of 0.5 below puts it on the texture's edge at 1. A
    // size of 0 gives scale 0 instead of a division by zero.
    const float s = m_kFrame.m_fSize > 0.0f ? 0.5f / (1.05f * m_kFrame.m_fSize) : 0.0f;
    m_spEffect->SetModelProjectionMatrix(NiMatrix3(s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f));
    m_spEffect->SetModelProjectionTranslation(NiPoint3(0.5f, 0.5f, 0.0f));
    m_spEffect->Update(0.0f);
    FillTexture();

    CVoskGameLevelVizMgr* viz = m_pkManager ? m_pkManager->GetVizMgr() : nullptr;
    // The cone is made on the first update that has a manager and then reused; the manager is kept
    // for the destructor.
    if (!m_pkCone && viz) {
        m_spVizMgr = viz;
        m_pkCone = viz->CreateEffectCone(nullptr);
    }
    if (m_pkCone && m_spCaster) {
        const NiPoint3 direction = m_spCaster->GetWorldTranslate() - m_kLightPosition;
        // Passes the address of x as the start of three floats, so this relies on x, y and z lying
        // next to each other.
        m_pkCone->SetPosition(&m_kLightPosition.x);
        m_pkCone->SetDirection(&direction.x);
        m_pkCone->SetParameter(100.0f);
    }
}

void CVoskNiRealDynamicShadowMap::RenderQuad()
{
    ComputeFrame();
    FillTexture();
    if (!m_spCaster)
        return;
    // The square starts one size from the caster's centre towards the light, and its corners are
    // then slid along the light onto the ground plane.
    const NiPoint3 centre = m_spCaster->GetWorldBound().GetCenter() + m_kFrame.m_kDir * m_kFrame.m_fSize;
    const float size = m_kFrame.m_fSize;
    const NiPoint3 corners[4] = {centre - m_kFrame.m_kE1 * size + m_kFrame.m_kE2 * size,
                                 centre - m_kFrame.m_kE1 * size - m_kFrame.m_kE2 * size,
                                 centre + m_kFrame.m_kE1 * size + m_kFrame.m_kE2 * size,
                                 centre + m_kFrame.m_kE1 * size - m_kFrame.m_kE2 * size};
    const NiPoint3& n = m_kGroundPlane.m_kNormal;
    const NiPoint3 down = -m_kFrame.m_kDir;
    const float facing = n.Dot(down);
    NiPoint3* positions = m_spQuad->GetModelData()->GetVertices();
    for (int i = 0; i < 4; ++i) {
        // A light level with the ground casts along it: the corner stays.
        float t = 0.0f;
        // Solves n.(corner + down * t) = constant. With normal (0, 0, 1), constant 0.3, a corner
        // at z 20.3 and light from straight above, facing is -1 and t is 20, so the corner lands
        // at 0.3. The lift of 0.1 along the normal then keeps the quad off the ground.
        if (std::abs(facing) > 1e-6f)
            t = (m_kGroundPlane.m_fConstant - n.Dot(corners[i])) / facing;
        positions[i] = corners[i] + down * t + n * 0.1f;
    }
    // The quad hangs under the topmost node of the caster's tree, so the caster's own movement is
    // not added to its corners. A caster without a parent leaves the quad where it was.
    NiNode* root = m_spCaster->GetParent();
    while (root && root->GetParent())
        root = root->GetParent();
    if (root && m_spQuadNode->GetParent() != root) {
        // A node has one parent at a time, so it leaves the old tree before it joins the new one.
        if (NiNode* old = m_spQuadNode->GetParent())
            old->DetachChild(m_spQuadNode);
        root->AttachChild(m_spQuadNode);
        m_spQuadNode->Update(0.0f, true);
    }
    // The corners were written in place, so the renderer must be told to take them over again.
    m_spQuad->GetModelData()->MarkChanged(NiGeometryData::ALL_MASK);
    m_spQuadNode->Update(0.0f, true);
}
