// Corona node and corona instances (see VoskNiCorona.h).
#include "effects/VoskNiCorona.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiTextureCache.h"
#include "effects/VoskNiOverlayFrame.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/core/NiPoint2.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "level/VoskTrackSettingsFile.h"

#include <cmath>
#include <cstring>

// Draws camera-facing glow sprites for light sources, with one instance for each pair of corona
// and camera. A corona's Draw only tests range and direction, then stamps its instance for that
// camera with the manager's frame counter or claims a free one. The instance's UpdateVisibility
// frees itself when the stamp is not current, otherwise fades by visibility; its own Draw then
// computes the sprite and renders it. So in a frame the corona's Draw must come before
// UpdateVisibility. Instances hold a counted reference to the corona, the corona holds plain
// pointers back, and Free clears both sides.
NiImplementTypeRecord(CVoskNiCorona, NiAVObject);

namespace {

constexpr float kCoronaPi = 3.14159265358979f;
// Blending on (source alpha, destination one), alpha test "greater" with
// reference 0.
constexpr std::uint16_t kGlowAlphaFlags = 0x120D;
// Texture coordinates run from 0.015625 to 0.984375, which keeps bilinear filtering from blending
// in texels across the texture's border.
constexpr float kTexelInset = 1.0f / 64.0f;
// The alpha sort group of the corona node itself (its sprites keep the default).
constexpr unsigned int kCoronaSortGroup = 3;

// The initial values double as the defaults when there is no settings file or no "Optimize"
// section.
struct SRayCastSettings {
    bool m_bRead = false;
    bool m_bAllowed = true;
    float m_fPercentage = 100.0f;
};

SRayCastSettings& RayCastSettings()
{
    static SRayCastSettings s_settings;
    return s_settings;
}

// Returns a new property each time: the corona changes the sort group of its own, which must not
// reach the sprites.
NiAlphaProperty* MakeGlowAlpha()
{
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(kGlowAlphaFlags);
    alpha->SetTestRef(0);
    return alpha;
}

NiTexturingProperty* MakeTexturing(NiTexture* texture)
{
    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_DEFAULT);
    texturing->SetBaseTexture(texture);
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    return texturing;
}

// Each row is quadratic, linear, constant: {0, -0.5, 1} at x = 1 gives 0.5.
float Curve(const float* row, float x) { return row[0] * x * x + row[1] * x + row[2]; }

} // namespace

// --- Instances.

CVoskNiCoronaInstance::CVoskNiCoronaInstance(CVoskNiRuntimeLightingManager* manager) : m_pkManager(manager)
{
    // The corners are only placeholders; Draw writes positions and colours into the polygon's
    // arrays each time.
    const NiPoint3 corners[4] = {NiPoint3::ZERO, NiPoint3::ZERO, NiPoint3::ZERO, NiPoint3::ZERO};
    const NiPoint2 uv[4] = {NiPoint2(kTexelInset, kTexelInset), NiPoint2(kTexelInset, 1.0f - kTexelInset),
                            NiPoint2(1.0f - kTexelInset, 1.0f - kTexelInset),
                            NiPoint2(1.0f - kTexelInset, kTexelInset)};
    const NiColorA white(1.0f, 1.0f, 1.0f, 1.0f);
    const NiColorA colors[4] = {white, white, white, white};
    m_spSprite = new NiScreenPolygon(4, corners, uv, colors);

    auto* z = new NiZBufferProperty;
    // Testing lets nearer geometry hide the sprite when Draw gives it a real depth; not writing
    // keeps the glow from hiding what is drawn after it.
    z->SetZBufferTest(true);
    z->SetZBufferWrite(false);
    m_spSprite->SetProperty(z);
    m_spSprite->SetProperty(MakeGlowAlpha());
    auto* fog = new NiFogProperty;
    fog->SetFog(false);
    m_spSprite->SetProperty(fog);
    auto* vertexColor = new NiVertexColorProperty;
    // The vertex colours act as emissive light, so the colour and alpha set in Draw show without
    // any scene light.
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spSprite->SetProperty(vertexColor);
    m_spSpriteTexturing = MakeTexturing(nullptr);
    m_spSprite->SetProperty(m_spSpriteTexturing);

    m_spSpriteCamera = new NiCamera;
    m_spSpriteCamera->AddScreenPolygon(m_spSprite);
}

CVoskNiCoronaInstance::~CVoskNiCoronaInstance()
{
    // Must run while the instance is still whole: it removes the plain pointer from the corona's
    // slot, which would otherwise dangle.
    Free();
    if (m_spSpriteCamera)
        m_spSpriteCamera->RemoveScreenPolygon(m_spSprite);
}

CVoskNiCorona* CVoskNiCoronaInstance::GetCorona() const { return m_spCorona; }

// Sets only the instance's side of the link; the caller stores the instance in its slot. The
// current stamp keeps the next UpdateVisibility from freeing it, and intensity 0 makes it fade in.
void CVoskNiCoronaInstance::Claim(CVoskNiCorona* corona, NiCamera* camera, std::uint32_t stamp)
{
    m_spCamera = camera;
    m_spCorona = corona;
    m_iState = STATE_FADING_IN;
    m_fIntensity = 0.0f;
    m_uiStamp = stamp;
}

void CVoskNiCoronaInstance::Free()
{
    // The corona may die with the last reference let go here: it is held
    // until its slot is cleared.
    NiPointer<CVoskNiCorona> corona = m_spCorona;
    if (corona)
        corona->RemoveInstance(this);
    m_fIntensity = 0.0f;
    m_spCorona = nullptr;
    m_spCamera = nullptr;
    m_iState = STATE_FREE;
}

void CVoskNiCoronaInstance::UpdateVisibility(float delta)
{
    if (m_iState == STATE_FREE)
        return;
    CVoskNiCorona* corona = m_spCorona;
    // A corona that is out of range, behind the camera or switched off is no longer stamped, so
    // its instance goes at once, without a fade-out. Free may delete the corona, so nothing may
    // use the pointer afterwards.
    if (!corona || !m_pkManager || m_uiStamp != m_pkManager->GetFrameCounter()) {
        Free();
        return;
    }
    // Only the ray cast test can hide an instance here; with the other tests it counts as visible.
    bool visible = true;
    if (corona->m_ucSwitchedOn && corona->GetVisibilityTest() == CVoskNiCorona::TEST_RAYCAST)
        visible = corona->DecideRayCastVisibility(m_spCamera, this);
    m_ucVisible = visible ? 1 : 0;
    // A glow that reappears halfway through its fade-out climbs again from its present intensity,
    // not from 0.
    if (visible && m_iState == STATE_FADING_OUT)
        m_iState = STATE_FADING_IN;
    else if (!visible)
        m_iState = STATE_FADING_OUT;

    // With a fade-in speed of 4 and a delta of 0.05 the intensity gains 0.2 per update and is full
    // after five.
    if (m_iState == STATE_FADING_IN) {
        m_fIntensity += corona->m_fFadeInSpeed * delta;
        // Held at full: a surplus would delay the next fade-out by its own
        // draining time.
        if (m_fIntensity >= 1.0f) {
            m_fIntensity = 1.0f;
            m_iState = STATE_ON;
        }
    } else if (m_iState == STATE_FADING_OUT) {
        m_fIntensity -= corona->m_fFadeOutSpeed * delta;
        // A corona that stays hidden claims an instance again at its next Draw; that one starts at
        // 0, is turned to fading out above and is freed here in the same update, so it never
        // shows.
        if (!(m_fIntensity > 0.0f))
            Free();
    }
}

// Tells, without changing anything, whether UpdateVisibility would ask for a ray cast decision in
// this frame; the conditions must be kept in step with that method.
bool CVoskNiCoronaInstance::WillProbe(std::uint32_t frame) const
{
    const CVoskNiCorona* corona = m_spCorona;
    return m_iState != STATE_FREE && corona && m_uiStamp == frame && corona->m_ucSwitchedOn &&
           corona->GetVisibilityTest() == CVoskNiCorona::TEST_RAYCAST;
}

void CVoskNiCoronaInstance::Draw(CVoskNiOverlayFrame* frame)
{
    if (m_iState == STATE_FREE || !m_spCorona || !m_spCamera)
        return;
    CVoskNiCorona* corona = m_spCorona;
    NiCamera* camera = m_spCamera;

    // Influence of distance and view angle.
    const NiPoint3& P = corona->GetWorldTranslate();
    const NiPoint3 D = camera->GetWorldLocation() - P;
    const float s2 = D.Dot(D);
    const float s = std::sqrt(s2);
    const NiPoint3 W = corona->GetWorldRotate() * corona->m_kDirection;
    // Compares the corona's direction with the camera's viewing direction, not with the line
    // between them: 0 when they face each other, pi when both point the same way. The clamp below
    // keeps rounding just past 1 from making acos return NaN.
    const float c = -W.Dot(camera->GetWorldDirection());
    // A zero direction gives c = 0: the angle pi/2.
    const float a = c <= -1.0f ? kCoronaPi : (c >= 1.0f ? 0.0f : std::acos(c));
    // View angle and distance contributions are added, so both constants count. With a zero view
    // curve and a distance curve {0, -0.01, 1}, a distance of 30 gives 0.7.
    float opacity = Curve(corona->GetCurve(CVoskNiCorona::VIEW_ON_OPACITY), a) +
                    corona->GetCurve(CVoskNiCorona::DISTANCE_ON_OPACITY)[0] * s2 +
                    corona->GetCurve(CVoskNiCorona::DISTANCE_ON_OPACITY)[1] * s +
                    corona->GetCurve(CVoskNiCorona::DISTANCE_ON_OPACITY)[2];
    // Written as a negated comparison so that a NaN from the curves also ends at the minimum.
    if (!(opacity >= corona->m_fMinOpacity))
        opacity = corona->m_fMinOpacity;
    float size = Curve(corona->GetCurve(CVoskNiCorona::VIEW_ON_SIZE), a) +
                 corona->GetCurve(CVoskNiCorona::DISTANCE_ON_SIZE)[0] * s2 +
                 corona->GetCurve(CVoskNiCorona::DISTANCE_ON_SIZE)[1] * s +
                 corona->GetCurve(CVoskNiCorona::DISTANCE_ON_SIZE)[2];
    if (!(size >= corona->m_fMinSize))
        size = corona->m_fMinSize;
    // The corners lie on the axes around the centre, so the added quarter of pi turns the sprite
    // upright when the curves give 0. Size is therefore half the diagonal: 0.2 gives edges of
    // about 0.283.
    const float angle = Curve(corona->GetCurve(CVoskNiCorona::VIEW_ON_ANGLE), a) +
                        corona->GetCurve(CVoskNiCorona::DISTANCE_ON_ANGLE)[0] * s2 +
                        corona->GetCurve(CVoskNiCorona::DISTANCE_ON_ANGLE)[1] * s +
                        corona->GetCurve(CVoskNiCorona::DISTANCE_ON_ANGLE)[2] + kCoronaPi / 4.0f;
    m_fOpacity = opacity;
    m_fSize = size;
    m_fAngle = angle;

    // Colour with the faded alpha, never above 1.
    float alpha = m_fIntensity * opacity;
    // Intensity 0.5 with opacity 3 gives 1.5 and is cut to 1; NaN fails both comparisons and
    // becomes 0.
    alpha = alpha > 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f);
    NiColorA* colors = m_spSprite->GetColors();
    for (unsigned int i = 0; i < 4; ++i)
        colors[i] = NiColorA(corona->m_kColor.r, corona->m_kColor.g, corona->m_kColor.b, alpha);

    // Placement on the screen.
    const float(&M)[4][4] = camera->GetWorldToClip();
    auto row = [&P](const float(&r)[4]) { return r[0] * P.x + r[1] * P.y + r[2] * P.z + r[3]; };
    const float w = row(M[3]);
    // Guards the divisions by w below; a point in the camera's own plane has no place on the
    // screen.
    if (!(std::fabs(w) > 1e-6f))
        return;
    // Maps clip range -1 to 1 onto 0 to 1, so the middle of the view is 0.5.
    const float sx = row(M[0]) / w * 0.5f + 0.5f;
    const float sy = row(M[1]) / w * 0.5f + 0.5f;
    const NiFrustum& frustum = camera->GetFrustum();
    // Depth 0 puts the sprite in front of the track. A real depth is needed when the depth buffer
    // must do the hiding, which includes ray cast coronas while ray casts are not allowed. It is
    // linear: near 1, far 101 and w 51 give 0.5.
    float z = 0.0f;
    const std::int32_t test = corona->GetVisibilityTest();
    if (test == CVoskNiCorona::TEST_ZBUFFER ||
        (test == CVoskNiCorona::TEST_RAYCAST && !CVoskNiCorona::IsRayCastAllowed()))
        z = frustum.m_fFar > frustum.m_fNear ? (w - frustum.m_fNear) / (frustum.m_fFar - frustum.m_fNear)
                                             : 0.0f;
    const NiRect<float>& port = camera->GetViewPort();
    const float pw = port.m_right - port.m_left, ph = port.m_top - port.m_bottom;
    // Dividing by the viewport's extent keeps the size relative to the whole target: size 0.1 in a
    // viewport 0.5 wide becomes 0.2 of that viewport. An empty viewport collapses the sprite
    // instead of dividing by zero.
    const float hx = pw != 0.0f ? size / pw : 0.0f;
    const float hy = ph != 0.0f ? size / ph : 0.0f;
    const float ct = std::cos(angle), st = std::sin(angle);
    NiPoint3* v = m_spSprite->GetVertices();
    v[0] = NiPoint3(sx + ct * hx, sy + st * hy, z);
    v[1] = NiPoint3(sx - st * hx, sy + ct * hy, z);
    v[2] = NiPoint3(sx - ct * hx, sy - st * hy, z);
    v[3] = NiPoint3(sx + st * hx, sy - ct * hy, z);

    if (!corona->m_ucSwitchedOn || !(m_fIntensity > 0.0f))
        return;
    // Set at each draw because a freed instance may be claimed next by a corona with another
    // texture.
    m_spSpriteTexturing->SetBaseTexture(corona->GetTexture());
    // An overlay frame that serves this camera takes the sprite directly, which saves setting up
    // the sprite camera below.
    if (frame && frame->Serves(camera)) {
        frame->Draw(m_spSprite);
        return;
    }
    m_spSpriteCamera->SetRenderer(camera->GetRenderer());
    m_spSpriteCamera->SetViewPort(camera->GetViewPort());
    m_spSpriteCamera->SetFrustum(frustum);
    m_spSpriteCamera->Update(0.0f);
    m_spSpriteCamera->RenderScene();
    // The renderer is only borrowed for this draw, so an idle instance does not keep it.
    m_spSpriteCamera->SetRenderer(nullptr);
}

// --- Corona node.

CVoskNiCorona::CVoskNiCorona(NiNode* parent, const char* textureName, CVoskNiRuntimeLightingManager* manager)
    : m_kManager(manager)
{
    ReadRayCastSettings();
    // The texture name comes from data: it must stay below the data roots.
    const char* name = textureName ? textureName : "";
    // Without a manager, with an empty name or with a refused one the corona is still built, just
    // without a texture.
    if (manager && *name) {
        if (VfsIsSafeRelative(name) && !std::strchr(name, ':')) {
            VoskString path;
            AppGetDataPath(path, VoskString(name), "Bitmaps");
            m_spTexture = manager->GetTextureCache()->Load(path.GetChars());
        } else {
            VoskLevelLog("Corona texture '%s' lies outside the data folders", name);
        }
    }
    NiAlphaProperty* alpha = MakeGlowAlpha();
    alpha->SetSortGroup(kCoronaSortGroup);
    AttachProperty(alpha);
    AttachProperty(MakeTexturing(m_spTexture));
    UpdatePropertyState();
    // Attaching comes last, once the properties are in place; the downward update then gives the
    // node its world position, which Draw and the visibility probe read.
    if (parent) {
        parent->AttachChild(this);
        parent->UpdateDownward(-1.0f, true);
    }
}

CVoskNiCorona::~CVoskNiCorona()
{
    for (CVoskNiCoronaInstance*& slot : m_apInstances) {
        CVoskNiCoronaInstance* instance = slot;
        // Emptied before Free, so that RemoveInstance, called back from there, no longer finds the
        // instance.
        slot = nullptr;
        if (instance)
            instance->Free();
    }
    m_spPropertyState = nullptr;
    m_spTexture = nullptr;
}

void CVoskNiCorona::SetPropertyState(NiPropertyState* state)
{
    m_spPropertyState = MergePropertyState(state, true);
}

void CVoskNiCorona::UpdateWorldBound()
{
    NiBound bound;
    bound.m_kCenter = GetWorldTranslate();
    // The bound follows only the node's scale (scale 2 gives radius 10), not the sprite's size on
    // the screen.
    bound.m_fRadius = 5.0f * GetWorldScale();
    SetWorldBound(bound);
}

// Source and target together choose one of six rows; an unknown pair changes nothing. The distance
// and view angle rows of one target are summed in the instance's Draw, so setting one leaves the
// other in force.
void CVoskNiCorona::SetInfluence(std::int32_t source, std::int32_t target, float quadratic, float linear,
                                 float constant)
{
    std::uint32_t row;
    if (source == SOURCE_DISTANCE && target == TARGET_SIZE)
        row = DISTANCE_ON_SIZE;
    else if (source == SOURCE_DISTANCE && target == TARGET_OPACITY)
        row = DISTANCE_ON_OPACITY;
    else if (source == SOURCE_DISTANCE && target == TARGET_ANGLE)
        row = DISTANCE_ON_ANGLE;
    else if (source == SOURCE_VIEW_ANGLE && target == TARGET_SIZE)
        row = VIEW_ON_SIZE;
    else if (source == SOURCE_VIEW_ANGLE && target == TARGET_OPACITY)
        row = VIEW_ON_OPACITY;
    else if (source == SOURCE_VIEW_ANGLE && target == TARGET_ANGLE)
        row = VIEW_ON_ANGLE;
    else
        return;
    m_aafCurves[row][0] = quadratic;
    m_aafCurves[row][1] = linear;
    m_aafCurves[row][2] = constant;
}

void CVoskNiCorona::SetTranslation(const NiPoint3& translation)
{
    SetTranslate(translation);
    // Brings the world position up to date at once, since range test, probe and sprite all use it.
    Update(0.0f);
}

void CVoskNiCorona::RemoveInstance(CVoskNiCoronaInstance* instance)
{
    for (CVoskNiCoronaInstance*& slot : m_apInstances)
        if (slot == instance)
            slot = nullptr;
}

void CVoskNiCorona::Draw(NiCamera* camera)
{
    CVoskNiRuntimeLightingManager* manager = m_kManager.Get();
    if (!m_ucSwitchedOn || !camera || !manager)
        return;
    const NiPoint3 d = GetWorldTranslate() - camera->GetWorldLocation();
    // A range of 0 or less means no limit. Squares are compared to save the root: range 100 tests
    // against 10000.
    if (m_fMaxRange > 0.0f && d.Dot(d) > m_fMaxRange * m_fMaxRange)
        return;
    if (d.Dot(camera->GetWorldDirection()) < 0.0f)
        return;
    // This search must come before claiming, or a camera would gain another instance each frame.
    for (CVoskNiCoronaInstance* instance : m_apInstances)
        if (instance && instance->GetCamera() == camera) {
            instance->m_uiStamp = manager->GetFrameCounter();
            return;
        }
    for (CVoskNiCoronaInstance*& slot : m_apInstances) {
        if (slot)
            continue;
        CVoskNiCoronaInstance* instance = manager->FindFreeCoronaInstance();
        // With no instance free the corona goes without a glow for this camera and tries again at
        // its next Draw.
        if (!instance)
            return;
        instance->Claim(this, camera, manager->GetFrameCounter());
        slot = instance;
        return;
    }
}

// --- Process-wide settings of the hidden-point test.

void CVoskNiCorona::ReadRayCastSettings()
{
    SRayCastSettings& settings = RayCastSettings();
    if (settings.m_bRead)
        return;
    // Set before the file is looked for, so a missing file is not tried again and the defaults
    // stay until ForgetRayCastSettings.
    settings.m_bRead = true;
    CVoskIniFile* main = VoskGetMainSettingsFile();
    if (!main)
        return;
    // Counted before the reads below, which may add missing keys; a later count would already
    // include them.
    const std::uint32_t before = VoskCountIniEntries(main);
    if (CVoskIniSection* optimize = main->GetSection("Optimize")) {
        settings.m_bAllowed = optimize->GetOrAddBool("CoronaRayCastAllowed", true);
        const float percentage = optimize->GetOrAddFloat("CoronaVisibilityPercentage", 100.0f);
        // A text such as "nan" or "inf" must not reach the comparisons in DecideRayCastVisibility.
        settings.m_fPercentage = std::isfinite(percentage) ? percentage : 100.0f;
    }
    VoskSaveIniDefaults(main, before);
}

bool CVoskNiCorona::IsRayCastAllowed()
{
    ReadRayCastSettings();
    return RayCastSettings().m_bAllowed;
}

float CVoskNiCorona::GetVisibilityPercentage()
{
    ReadRayCastSettings();
    return RayCastSettings().m_fPercentage;
}

void CVoskNiCorona::SetRayCastSettings(bool allowed, float percentage)
{
    SRayCastSettings& settings = RayCastSettings();
    // Marks the settings as read, so the file cannot overwrite the values given here.
    settings.m_bRead = true;
    settings.m_bAllowed = allowed;
    settings.m_fPercentage = percentage;
}

// Also clears the read mark, so the next query loads the file again.
void CVoskNiCorona::ForgetRayCastSettings() { RayCastSettings() = SRayCastSettings(); }

bool CVoskNiCorona::DecideRayCastVisibility(NiCamera* camera, const CVoskNiCoronaInstance* instance)
{
    if (IsRayCastAllowed()) {
        CVoskNiRuntimeLightingManager* manager = m_kManager.Get();
        // Without a manager nothing can be probed and the corona counts as hidden.
        return manager && manager->ProbeVisibility(instance, GetWorldTranslate(), m_fDepthBias, camera);
    }
    const float percentage = GetVisibilityPercentage();
    if (percentage <= 0.0f)
        return false;
    if (percentage >= 100.0f)
        return true;
    // The roll runs from 0 to 99.99 in steps of 0.01, so 25 shows the corona in about a quarter of
    // the calls. It is made anew at each update, which moves the instance back and forth between
    // fading in and out.
    return float(VoskRandomGlobal().Next() % 10000) * 0.01f < percentage;
}
