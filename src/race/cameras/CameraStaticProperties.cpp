/*
 * Draws a race view's sky, sun corona, visible level chunks and rear-view mirror, each from a
 * PostRender that acts on pass 0 alone. The two sky properties hold a weak link to the same kind
 * of sky object and let it do the drawing. The visibility manager builds its mirror on the first
 * frame that wants one, then runs the level's culling and drawing once for the mirror and once for
 * the view. Renderer clear colour, level fog and chunk culling are shared by both passes, so the
 * mirror code puts each back before the view or the next frame relies on it.
 */
#include "race/cameras/CameraStaticProperties.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskTrackSettingsFile.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>

void CVoskCameraPropertyStaticSkyBox::SetSkyBox(CVoskGameObjectSkyBox* sky) { m_kSkyBox = sky; }

CVoskGameObjectSkyBox* CVoskCameraPropertyStaticSkyBox::GetSkyBox() const
{
    // The weak link stores the base object type. The downcast holds because SetSkyBox, which
    // accepts only sky boxes, is the one place that writes it. Callers test the result for null.
    return static_cast<CVoskGameObjectSkyBox*>(m_kSkyBox.Get());
}

// Copies rotation, viewport, field of view and renderer from the view, but no position, so the sky
// never gets nearer as the car drives. The sky pointer must not be null; PostRender checks it
// before calling.
void CVoskCameraPropertyStaticSkyBox::Follow(CVoskGameObjectSkyBox* sky, CVoskNiCamera* camera) const
{
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    CVoskNiCamera* skyCamera = sky->GetSkyCamera();
    // On this early return the sky keeps the settings of its last successful call, and PostRender
    // still draws it with them.
    if (!view || !skyCamera || !skyCamera->GetCamera())
        return;
    sky->SetSkyRotation(view->GetRotate());
    const NiRect<float>& port = view->GetViewPort();
    sky->SetSkyViewport(port.m_left, port.m_right, port.m_top, port.m_bottom);
    float horizontal = 0.0f;
    float vertical = 0.0f;
    FrustumToFieldOfView(view->GetFrustum(), horizontal, vertical);
    // A frustum that yields no positive angles leaves the sky camera's earlier field of view in
    // place.
    if (horizontal > 0.0f && vertical > 0.0f)
        skyCamera->SetFieldOfView(horizontal, vertical);
    if (view->GetRenderer())
        sky->SetSkyRenderer(view->GetRenderer());
}

void CVoskCameraPropertyStaticSkyBox::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                 CVoskNiCamera* camera)
{
    CVoskGameObjectSkyBox* sky = GetSkyBox();
    if (pass != 0 || !sky || !sky->GetSkyCamera())
        return;
    // In step with the view only now, at drawing: properties updated after
    // this one (the crash camera's roll and zoom) may still have turned it.
    Follow(sky, camera);
    sky->UpdatePass(frame, 0);
}

void CVoskCameraPropertyStaticSunCorona::SetSkyBox(CVoskGameObjectSkyBox* sky) { m_kSkyBox = sky; }

void CVoskCameraPropertyStaticSunCorona::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                    CVoskNiCamera*)
{
    // The view camera is ignored here: the sky object draws the corona from its own state.
    if (pass != 0)
        return;
    if (auto* sky = static_cast<CVoskGameObjectSkyBox*>(m_kSkyBox.Get()))
        sky->RenderSunCorona(frame, 0);
}

// --- Visibility manager and rear-view mirror.

namespace {

// -1 until read, then 0 or 1.
std::int32_t g_iRearViewMirrorAllowed = -1;

// The order is left, right, top, bottom, as fractions of the screen with y growing upwards. The
// frame port encloses the image port by 0.0075 at the left and right and 0.006 at the top and
// bottom. Keep it larger, because clearing the frame port also has to cover the image area.
constexpr NiRect<float> kMirrorImagePort{0.33f, 0.77f, 0.97f, 0.81f};
constexpr NiRect<float> kMirrorFramePort{0.3225f, 0.7775f, 0.976f, 0.804f};

// With neither test nor write, a polygon shows whatever depth lies under it and leaves the depth
// buffer as it was. Like the helpers below, this returns a fresh object on each call, which the
// caller hands straight to SetProperty or to a smart pointer.
NiZBufferProperty* DepthOff()
{
    auto* z = new NiZBufferProperty;
    z->SetZBufferTest(false);
    z->SetZBufferWrite(false);
    return z;
}

// Standard blending: source times alpha plus what is on the screen times one minus alpha.
NiAlphaProperty* Blended()
{
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    return alpha;
}

NiTexturingProperty* Bilinear(NiTexture* texture)
{
    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_DEFAULT);
    texturing->SetBaseTexture(texture);
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    return texturing;
}

// The polygon's white vertex colours as its emitted light: the picture shows
// as it is, unlit.
NiVertexColorProperty* Unlit()
{
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    return v;
}

// The alpha set here is the polygon's overall opacity once it is combined with Blended.
// RenderMirrorView changes it each frame for the shine.
NiMaterialProperty* Material(const NiColor& color, float alpha)
{
    auto* material = new NiMaterialProperty;
    material->SetAmbientColor(color);
    material->SetDiffuseColor(color);
    material->SetEmittance(color);
    material->SetAlpha(alpha);
    return material;
}

// A quad over the part of the camera's viewport, corners (x0, y0), (x1, y0),
// (x1, y1), (x0, y1) with their texture coordinates (none when null).
NiScreenPolygon* Quad(float x0, float x1, float y0, float y1, const NiPoint2* uv)
{
    const NiPoint3 corners[4] = {NiPoint3(x0, y0, 0), NiPoint3(x1, y0, 0), NiPoint3(x1, y1, 0),
                                 NiPoint3(x0, y1, 0)};
    const NiColorA white(1.0f, 1.0f, 1.0f, 1.0f);
    const NiColorA colors[4] = {white, white, white, white};
    return new NiScreenPolygon(4, corners, uv, colors);
}

// An image of the "bitmaps" folder already in the cache (nothing is loaded).
NiTexture* FindMirrorImage(const CVoskNiTextureCache* cache, const char* name)
{
    if (!cache)
        return nullptr;
    VoskString path;
    AppGetDataPath(path, VoskString(name), "bitmaps");
    // Without an image BuildMirror leaves that decoration out. It stays out, since a successful
    // build is not repeated.
    return cache->Find(path.GetChars());
}

// Null when there is no level, no scene root or no fog property on that root. RenderMirrorView
// then skips every fog step.
NiFogProperty* LevelFog(const CVoskGameLevel* level)
{
    NiNode* root = level ? level->GetSceneRoot() : nullptr;
    return root ? NiDynamicCast<NiFogProperty>(root->GetProperty(NiProperty::FOG)) : nullptr;
}

} // namespace

CVoskCameraPropertyStaticVisibilityManager::CVoskCameraPropertyStaticVisibilityManager()
    : CVoskCameraPropertyStatic(VoskString("VizManager"))
{
}

CVoskCameraPropertyStaticVisibilityManager::~CVoskCameraPropertyStaticVisibilityManager()
{
    // The texture is purged while both smart pointers still hold their objects; the members are
    // released only after this body ends. The renderer is recorded only when a target was made, so
    // a mirror drawn straight to the screen has nothing to purge.
    if (m_spMirrorRenderer && m_spMirrorTexture)
        m_spMirrorRenderer->PurgeTexture(m_spMirrorTexture);
}

bool CVoskCameraPropertyStaticVisibilityManager::IsRearViewMirrorAllowed()
{
    if (g_iRearViewMirrorAllowed < 0) {
        // Set before the lookup, so a missing settings file or section means allowed, and the file
        // is not tried again.
        g_iRearViewMirrorAllowed = 1;
        if (CVoskIniFile* main = VoskGetMainSettingsFile()) {
            // Counted before GetOrAddBool, which may add the entry, so that VoskSaveIniDefaults
            // can compare the file with its earlier state.
            const std::uint32_t before = VoskCountIniEntries(main);
            if (CVoskIniSection* optimize = main->GetSection("Optimize"))
                g_iRearViewMirrorAllowed = optimize->GetOrAddBool("RearViewMirrorAllowed", true) ? 1 : 0;
            VoskSaveIniDefaults(main, before);
        }
    }
    return g_iRearViewMirrorAllowed == 1;
}

void CVoskCameraPropertyStaticVisibilityManager::SetRearViewMirrorAllowed(bool allowed)
{
    // Forces the first read, so the default entry is still added to the settings when the override
    // comes before any query. The override itself changes only the value in memory.
    IsRearViewMirrorAllowed();
    g_iRearViewMirrorAllowed = allowed ? 1 : 0;
}

void CVoskCameraPropertyStaticVisibilityManager::ResetRearViewMirrorAllowed()
{
    g_iRearViewMirrorAllowed = -1;
}

// Rises linearly from 0.2 to 0.4 as a unit forward axis turns from -Y to +Y. With forward.y = 0, d
// is 1 and the result is 0.2 * 1.5 = 0.3.
float CVoskCameraPropertyStaticVisibilityManager::ShineAlpha(const NiPoint3& forward)
{
    const float d = 1.0f + forward.y;
    // Written as a negated comparison so that a NaN also ends here with 0.2. Together with the
    // next test it keeps the result within 0.2 to 0.4 when rounding pushes forward.y slightly past
    // -1 or 1.
    if (!(d > 0.0f))
        return 0.2f;
    if (d >= 2.0f)
        return 0.4f;
    return 0.2f * (1.0f + d / 2.0f);
}

// SetClearColor only stores the colour; it reaches the renderer here, or when the mirror code
// restores it after its own clears.
void CVoskCameraPropertyStaticVisibilityManager::OnActivate(const CVoskGameFrameContext& frame,
                                                            CVoskNiCamera*)
{
    if (frame.m_pkApplication && frame.m_pkApplication->GetRenderer())
        frame.m_pkApplication->GetRenderer()->SetClearColor(m_kClearColor);
}

void CVoskCameraPropertyStaticVisibilityManager::PostRender(const CVoskGameFrameContext& frame,
                                                            std::int32_t pass, CVoskNiCamera* camera)
{
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    CVoskGameLevelVizMgr* manager = frame.m_pkLevel ? frame.m_pkLevel->GetVizMgr() : nullptr;
    // RenderMirrorView uses the camera and the level without testing them again, so these checks
    // must stay ahead of both of its calls.
    if (pass != 0 || !view || !manager)
        return;
    const bool mirror = m_bMirrorEnabled && !m_bMirrorUnavailable;
    // The mirror's texture is drawn before the view, so that the view's
    // culling (chunk roots and objects shown or hidden, the chunk system's
    // current chunk and camera direction) is what stays in place for
    // whatever is drawn after and for the next frame.
    const bool mirrorDrawn = mirror && m_bRenderToTexture && RenderMirrorView(frame, camera);
    // This replaces the culling the mirror pass left behind, so it has to run between
    // RenderMirrorView and the drawing of the view's chunks.
    manager->UpdateVisibility(view, nullptr, frame.m_fTime);
    manager->RenderVisibleChunks(view, nullptr);
    if (mirrorDrawn) {
        ShowMirrorTexture(view->GetRenderer());
    } else if (mirror && !m_bRenderToTexture && RenderMirrorView(frame, camera)) {
        // Straight onto the screen it can only come after the view: the
        // view's culling is made again.
        manager->UpdateVisibility(view, nullptr, frame.m_fTime);
    }
}

// Runs until it succeeds once or marks the mirror unavailable, which PostRender checks before
// trying again. Permission is asked only here, so a later change of the setting does not affect a
// mirror already built. The target, image polygon and mirror viewport all follow
// m_bRenderToTexture as it stands during this call.
bool CVoskCameraPropertyStaticVisibilityManager::BuildMirror(NiCamera* view)
{
    NiRenderer* renderer = view->GetRenderer();
    if (!IsRearViewMirrorAllowed() || !renderer) {
        m_bMirrorUnavailable = true;
        return false;
    }
    const unsigned int width = renderer->GetScreenWidth();
    // For example, a width of 640 gives level 1, 800 gives 2 and 1024 gives 3. The level picks the
    // target size below and the far plane further down.
    m_iMirrorDetail = width <= 640 ? 1 : (width < 1024 ? 2 : 3);
    m_spMirrorCamera = new CVoskNiCamera(new NiCamera, false);
    m_spImageCamera = new NiCamera;
    m_spFrameCamera = new NiCamera;
    if (m_bRenderToTexture) {
        unsigned int w = m_iMirrorDetail == 3 ? 512 : 256;
        unsigned int h = m_iMirrorDetail == 3 ? 256 : 128;
        // Smaller targets until one is made; the last try is 64 x 32.
        for (; w >= 64 && !m_spMirrorTexture; w /= 2, h /= 2)
            m_spMirrorTexture = NiRenderedTexture::Create(
                w, h, renderer,
                NiTexture::FormatPreferences(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                             NiTexture::FormatPreferences::MIPMAP_NO,
                                             NiTexture::FormatPreferences::ALPHA_DEFAULT));
        if (!m_spMirrorTexture) {
            m_bMirrorUnavailable = true;
            return false;
        }
        // Kept for the destructor, which needs the renderer to purge the texture.
        m_spMirrorRenderer = renderer;
    }
    m_spImageCamera->SetViewPort(kMirrorImagePort);
    if (m_bRenderToTexture) {
        // Mirrored left to right, as a real mirror shows the road behind.
        const NiPoint2 uv[4] = {NiPoint2(1, 1), NiPoint2(0, 1), NiPoint2(0, 0), NiPoint2(1, 0)};
        // Each corner gets u = 1 - x and v = 1 - y, so the left edge of the quad shows the right
        // edge of the texture.
        NiScreenPolygon* image = Quad(0, 1, 0, 1, uv);
        image->SetProperty(Bilinear(m_spMirrorTexture));
        image->SetProperty(DepthOff());
        image->SetProperty(Unlit());
        m_spImageCamera->AddScreenPolygon(image);
    }
    const NiPoint2 plain[4] = {NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(1, 1), NiPoint2(0, 1)};
    if (NiTexture* shine = FindMirrorImage(m_spMirrorTextureCache.Get(), "ImgMirrorShine.nif")) {
        m_spShineCamera = new NiCamera;
        m_spShineCamera->SetViewPort(kMirrorImagePort);
        NiScreenPolygon* polygon = Quad(0, 1, 0, 1, plain);
        polygon->SetProperty(Bilinear(shine));
        polygon->SetProperty(DepthOff());
        // The pointer is kept so that RenderMirrorView can alter the alpha of this same material
        // every frame. The 0.4 given here is replaced before the first drawing.
        m_spShineMaterial = Material(NiColor(1, 1, 1), 0.4f);
        polygon->SetProperty(m_spShineMaterial);
        polygon->SetProperty(Blended());
        m_spShineCamera->AddScreenPolygon(polygon);
    }
    m_spFrameCamera->SetViewPort(kMirrorFramePort);
    // A plain tint without texture. DrawMirrorDecorations draws it only when no shine image was
    // found, but its camera is needed in either case to clear the frame area.
    NiScreenPolygon* backing = Quad(0, 1, 0, 1, nullptr);
    backing->SetProperty(Material(NiColor(0.8f, 0.8f, 0.9f), 0.1f));
    backing->SetProperty(Blended());
    backing->SetProperty(DepthOff());
    m_spFrameCamera->AddScreenPolygon(backing);
    if (NiTexture* border = FindMirrorImage(m_spMirrorTextureCache.Get(), "ImgMirrorBorder.Nif")) {
        m_spBorderCamera = new NiCamera;
        m_spBorderCamera->SetViewPort(kMirrorFramePort);
        // One corner image, mirrored into the four quarters so the corners
        // meet, texture coordinates kept 0.02 inside its edges.
        const float lo = 0.02f;
        // In every quarter the low coordinates lie at the outer edges and the high ones at the
        // centre. The quads overlap between 0.49 and 0.51, so no gap opens along the seams.
        const float hi = 0.98f;
        const struct {
            float x0, x1, y0, y1;
            NiPoint2 uv[4];
        } quarters[4] = {
            {0.0f,
             0.51f,
             0.0f,
             0.51f,
             {NiPoint2(lo, lo), NiPoint2(hi, lo), NiPoint2(hi, hi), NiPoint2(lo, hi)}},
            {0.49f,
             1.0f,
             0.0f,
             0.51f,
             {NiPoint2(hi, lo), NiPoint2(lo, lo), NiPoint2(lo, hi), NiPoint2(hi, hi)}},
            {0.49f,
             1.0f,
             0.49f,
             1.0f,
             {NiPoint2(hi, hi), NiPoint2(lo, hi), NiPoint2(lo, lo), NiPoint2(hi, lo)}},
            {0.0f,
             0.51f,
             0.49f,
             1.0f,
             {NiPoint2(lo, hi), NiPoint2(hi, hi), NiPoint2(hi, lo), NiPoint2(lo, lo)}},
        };
        for (const auto& q : quarters) {
            NiScreenPolygon* polygon = Quad(q.x0, q.x1, q.y0, q.y1, q.uv);
            polygon->SetProperty(Bilinear(border));
            polygon->SetProperty(Blended());
            polygon->SetProperty(DepthOff());
            polygon->SetProperty(Unlit());
            m_spBorderCamera->AddScreenPolygon(polygon);
        }
    }
    NiCamera* mirror = m_spMirrorCamera->GetCamera();
    // Less detail in the small picture.
    mirror->SetLODAdjust(0.35f);
    // In texture mode the picture fills the whole target, and the image camera places it on the
    // screen later. Drawn directly, the mirror camera must aim at the screen area itself.
    mirror->SetViewPort(m_bRenderToTexture ? NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f} : kMirrorImagePort);
    // The view's frustum is copied once, at build time, so later zooming of the view does not
    // change the mirror. Only the far plane differs: 1250, 2000 or 3000 for detail 1, 2 or 3.
    NiFrustum frustum = view->GetFrustum();
    frustum.m_fFar = m_iMirrorDetail == 1 ? 1250.0f : (m_iMirrorDetail == 3 ? 3000.0f : 2000.0f);
    mirror->SetFrustum(frustum);
    float horizontal = 0.0f;
    float vertical = 0.0f;
    FrustumToFieldOfView(frustum, horizontal, vertical);
    m_spMirrorCamera->SetFieldOfView(horizontal, vertical);
    // Must come after the optional border and shine cameras are created, or they would be left
    // without a renderer.
    SetMirrorRenderer(renderer);
    m_bMirrorBuilt = true;
    return true;
}

// Builds the mirror if needed, aims its camera backwards from the vehicle, then draws the chunks
// with changed fog and clear colour and restores both. Every false return comes before
// UpdateVisibility, so the culling is untouched then and PostRender need not make it again.
bool CVoskCameraPropertyStaticVisibilityManager::RenderMirrorView(const CVoskGameFrameContext& frame,
                                                                  CVoskNiCamera* camera)
{
    NiCamera* view = camera->GetCamera();
    if (!m_bMirrorBuilt && !BuildMirror(view))
        return false;
    // Nothing to look back from: no mirror this frame.
    CVoskGameObject* vehicle = m_kMirrorVehicle.Get();
    NiAVObject* node = vehicle ? vehicle->GetNode() : nullptr;
    NiRenderer* renderer = view->GetRenderer();
    CVoskGameLevelVizMgr* manager = frame.m_pkLevel->GetVizMgr();
    // Unlike a failed build, this does not mark the mirror unavailable, so it is tried again next
    // frame.
    if (!node || !renderer)
        return false;
    NiCamera* mirror = m_spMirrorCamera->GetCamera();
    NiPoint3 forward;
    NiPoint3 up;
    // Column 1 of the vehicle's world rotation serves as its forward axis and column 2 as its up
    // axis.
    node->GetWorldRotate().GetColumn(1, forward);
    node->GetWorldRotate().GetColumn(2, up);
    // The eye sits 15 units along the car's own up axis. The target lies 100 units behind that
    // eye, so the line of sight runs parallel to the car and tilts and rolls with it.
    const NiPoint3 eye = node->GetWorldTranslate() + up * 15.0f;
    mirror->SetTranslate(eye);
    mirror->Update(0.0f, true);
    mirror->LookAt(eye - forward * 100.0f, up);
    if (m_spShineMaterial) {
        m_spShineMaterial->SetAlpha(ShineAlpha(forward));
    }
    if (mirror->GetRenderer() != renderer)
        SetMirrorRenderer(renderer);
    // Taken from the view on each frame, so the mirror follows a change of scene.
    mirror->SetScene(NiDynamicCast<NiNode>(view->GetScene()));

    // The mirror sees further through the fog.
    NiFogProperty* fog = LevelFog(frame.m_pkLevel);
    const float fogDepth = fog ? fog->GetDepth() : 0.0f;
    const bool fogOn = fog && fog->GetFog();
    // This is the level's own fog property, which the view uses too. Its old depth and switch must
    // therefore be put back on every way out from here. The depth goes from 0.3 to 0.8, for
    // example, while 0.7 is held at 1.0.
    if (fog) {
        fog->SetDepth(std::clamp(fogDepth + 0.5f, 0.0f, 1.0f));
        fog->SetFog(true);
    }
    // Black stands for "not set", so an explicit black cannot be told apart from the default and
    // also gives the fog colour or the light grey.
    NiColor clear = m_kMirrorClearColor;
    if (clear == NiColor(0.0f, 0.0f, 0.0f))
        clear = fog ? fog->GetFogColor() : NiColor(0.8f, 0.8f, 0.9f);

    bool pushed = false;
    if (m_bRenderToTexture) {
        const unsigned int targets = renderer->GetRenderTargetCount();
        pushed = renderer->PushRenderTarget(m_spMirrorTexture);
        if (!pushed) {
            // The texture stays on the stack even when the switch to it was
            // refused: taken off again, and the mirror (drawn to the whole
            // screen otherwise) is off for good, as when it cannot be built.
            if (renderer->GetRenderTargetCount() > targets)
                renderer->PopRenderTarget();
            if (fog) {
                fog->SetDepth(fogDepth);
                fog->SetFog(fogOn);
            }
            m_bMirrorUnavailable = true;
            return false;
        }
        // The clear must follow the push, so that it falls on the texture and not on the screen.
        renderer->SetClearColor(clear);
        mirror->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    } else {
        // The frame area is cleared to black with its depth, then the image area inside it to the
        // mirror's colour. The second clear can leave depth out because the larger frame port has
        // already reset it.
        renderer->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
        m_spFrameCamera->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        renderer->SetClearColor(clear);
        mirror->ClearViewport(NiRenderer::CLEAR_BACKBUFFER);
        // The renderer's mirror mode flips the picture left to right and the
        // winding it culls by together; flipping the camera's right axis as
        // well would undo the picture's flip and leave the faces inside out.
        renderer->SetMirrorMode(true);
    }
    // The view's clear colour (the sky) is the renderer's again for the
    // next frame.
    renderer->SetClearColor(m_kClearColor);

    auto* car = dynamic_cast<CVehicle*>(vehicle);
    // A mirror vehicle that is not a CVehicle gives a null car and skips the flag. The flag is
    // raised only around the mirror's chunk pass and must be lowered afterwards, so that the
    // view's own pass does not run with it.
    const bool inside = car && !car->IsExteriorView();
    if (inside)
        car->SetCameraInside(true);
    manager->UpdateVisibility(mirror, nullptr, frame.m_fTime);
    manager->RenderVisibleChunks(mirror, nullptr);
    if (inside)
        car->SetCameraInside(false);
    if (fog) {
        fog->SetDepth(fogDepth);
        fog->SetFog(fogOn);
    }
    // Drawn after the fog is restored but before the target is popped or mirror mode ends, so it
    // lands in the same mirrored picture as the chunks.
    if (m_spMirrorExtraProperty.IsValid())
        m_spMirrorExtraProperty->PostRender(frame, 0, m_spMirrorCamera.Get());
    // In texture mode the decorations wait for ShowMirrorTexture, which draws them over the
    // picture on the screen. Drawn directly, mirror mode has to end first or they would be flipped
    // too.
    if (pushed) {
        renderer->PopRenderTarget();
    } else {
        renderer->SetMirrorMode(false);
        DrawMirrorDecorations();
    }
    return true;
}

// Called only after RenderMirrorView returned true, which guarantees a renderer and built cameras.
// The frame port is wider than the image, so a black rim remains around the picture. The clear
// colour goes back to the sky's before anything else is drawn.
void CVoskCameraPropertyStaticVisibilityManager::ShowMirrorTexture(NiRenderer* renderer)
{
    // The view is cleared away where the mirror and its frame go.
    renderer->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
    m_spFrameCamera->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
    renderer->SetClearColor(m_kClearColor);
    m_spImageCamera->RenderScene();
    DrawMirrorDecorations();
}

void CVoskCameraPropertyStaticVisibilityManager::DrawMirrorDecorations()
{
    // The border and shine cameras exist only if their images were found. The shine or its
    // substitute tint comes last, so it blends over what is already there.
    if (m_spBorderCamera)
        m_spBorderCamera->RenderScene();
    if (m_spShineCamera)
        m_spShineCamera->RenderScene();
    else
        m_spFrameCamera->RenderScene();
}

void CVoskCameraPropertyStaticVisibilityManager::SetMirrorRenderer(NiRenderer* renderer)
{
    // Border and shine may be null and are skipped. The mirror camera's wrapper is used without a
    // test, so BuildMirror must have created it before this is called.
    NiCamera* const cameras[] = {m_spMirrorCamera->GetCamera(), m_spImageCamera, m_spFrameCamera,
                                 m_spBorderCamera, m_spShineCamera};
    for (NiCamera* c : cameras)
        if (c)
            c->SetRenderer(renderer);
}
