// Camera wrapper, camera list and viewport layouts.
#include "app/scene/VoskNiCamera.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"

#include <cmath>

namespace {

// Wraps scene cameras so that their field of view can be handled in degrees, and keeps the
// wrappers in a list with a current index. A wrapper takes its angles from the camera's frustum
// when built; later frustum changes reach those stored angles only through SetFieldOfView or
// UpdateFieldOfView. The list finds cameras with WalkScene, wraps them, then links each new one to
// its scene and renderer. Viewport layouts come from one table, and the split-screen function
// picks an index into it.
constexpr float kDegreesPerHalfRadian = 114.59155902616465f; // 360 / pi
// Half the angle is what tan needs, so degrees are halved and turned into radians in one factor:
// 90 * pi / 360 is pi / 4.
constexpr float kHalfRadiansPerDegree = 0.0087266462f;       // pi / 360

// Each row is left, right, top, bottom. Row order is fixed by the preset numbers that
// GetSplitScreenViewportPreset returns.
constexpr VoskViewportRect kPresets[7] = {
    {0.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 1.0f, 0.5f},
    {0.5f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.0f}, {0.5f, 1.0f, 0.5f, 0.0f},
};

} // namespace

CVoskNiCamera::CVoskNiCamera(NiCamera* camera, bool detach) : m_spCamera(camera)
{
    // The parent must be read before Detach, after which the camera has none; m_spScene keeps that
    // node either way.
    if (camera)
        m_spScene = camera->GetParent();
    if (detach)
        Detach();
    UpdateFieldOfView();
}

CVoskNiCamera::~CVoskNiCamera()
{
    // The camera's scene link may reach back to the camera through the tree.
    if (m_spCamera)
        m_spCamera->SetScene(nullptr);
}

// Makes the world transform the local one, so the camera stays where it was once no parent
// transform applies. False means there was no camera or parent, or the parent gave nothing back.
bool CVoskNiCamera::Detach()
{
    if (!m_spCamera)
        return false;
    // Brings the world transform up to date before it is copied; a stale one would move the
    // camera.
    m_spCamera->Update(-1.0f, true);
    const NiTransform world = m_spCamera->GetWorldTransform();
    // The camera's own parent detaches it, however deep it hangs.
    NiNode* parent = m_spCamera->GetParent();
    if (!parent)
        return false;
    NiPointer<NiAVObject> detached = parent->DetachChild(m_spCamera);
    if (!detached)
        return false;
    m_spCamera->SetLocalTransform(world);
    m_spCamera->Update(-1.0f, true);
    return true;
}

// The angles are stored even without a camera. Near and far survive because the current frustum is
// copied and only its four sides change.
void CVoskNiCamera::SetFieldOfView(float horizontal, float vertical)
{
    m_fHorizontalFov = horizontal;
    m_fVerticalFov = vertical;
    if (!m_spCamera)
        return;
    NiFrustum frustum = m_spCamera->GetFrustum();
    FieldOfViewToFrustum(frustum.m_fLeft, frustum.m_fRight, frustum.m_fTop, frustum.m_fBottom, horizontal,
                         vertical);
    m_spCamera->SetFrustum(frustum);
}

void CVoskNiCamera::UpdateFieldOfView()
{
    if (m_spCamera)
        FrustumToFieldOfView(m_spCamera->GetFrustum(), m_fHorizontalFov, m_fVerticalFov);
}

// Width over height of the frustum, 0 without a camera. Top and bottom must differ.
float CVoskNiCamera::GetAspect() const
{
    if (!m_spCamera)
        return 0.0f;
    const NiFrustum& f = m_spCamera->GetFrustum();
    return (f.m_fRight - f.m_fLeft) / (f.m_fTop - f.m_fBottom);
}

void CVoskNiCamera::ScaleFrustumForHalfScreen(int preset)
{
    if (!m_spCamera || (preset != 1 && preset != 2))
        return;
    NiFrustum f = m_spCamera->GetFrustum();
    // Width times the square root of 2 and height divided by it doubles the aspect and keeps the
    // area: 1.0 by 0.75 becomes about 1.414 by 0.530, aspect 1.333 to 2.667. Repeated calls
    // compound, and the stored angles are not refreshed here.
    f.m_fLeft *= 1.4142135f;
    f.m_fRight *= 1.4142135f;
    f.m_fTop *= 0.70710677f;
    f.m_fBottom *= 0.70710677f;
    m_spCamera->SetFrustum(f);
}

void CVoskNiCamera::SetViewportPreset(int preset)
{
    if (!m_spCamera)
        return;
    VoskViewportRect rect;
    GetViewportPreset(preset, rect);
    NiRect<float> port;
    port.m_left = rect.m_fLeft;
    port.m_right = rect.m_fRight;
    port.m_top = rect.m_fTop;
    port.m_bottom = rect.m_fBottom;
    m_spCamera->SetViewPort(port);
}

void FieldOfViewToFrustum(float& left, float& right, float& top, float& bottom, float horizontal,
                          float vertical)
{
    const float h = std::tan(horizontal * kHalfRadiansPerDegree);
    const float v = std::tan(vertical * kHalfRadiansPerDegree);
    left = -h;
    right = h;
    top = v;
    bottom = -v;
}

void FrustumToFieldOfView(const NiFrustum& frustum, float& horizontal, float& vertical)
{
    // Uses only the width, so an off-centre frustum reads like a centred one. A width of 2 gives
    // atan2(2, 2) = pi / 4, times 360 / pi = 90 degrees.
    horizontal = std::atan2(std::fabs(frustum.m_fRight - frustum.m_fLeft), 2.0f) * kDegreesPerHalfRadian;
    vertical = std::atan2(std::fabs(frustum.m_fTop - frustum.m_fBottom), 2.0f) * kDegreesPerHalfRadian;
}

void GetViewportPreset(int preset, VoskViewportRect& rect)
{
    rect = kPresets[preset >= 0 && preset <= 6 ? preset : 0];
}

int GetSplitScreenViewportPreset(int player, int players)
{
    switch (players) {
    case 1:
        return 0;
    case 2:
        return player == 0 ? 1 : 2;
    case 3:
        // With three players the first gets the upper half and the other two share the lower
        // quarters.
        return player == 0 ? 1 : player == 1 ? 5 : 6;
    case 4:
        return player <= 0 ? 3 : player == 1 ? 4 : player == 2 ? 5 : 6;
    default:
        return 0;
    }
}

void SetStandardCameraFrustum(CVoskNiCamera* camera)
{
    if (!camera || !camera->GetCamera())
        return;
    NiFrustum f = camera->GetCamera()->GetFrustum();
    f.m_fLeft = -0.5f;
    f.m_fRight = 0.5f;
    f.m_fTop = 0.375f;
    f.m_fBottom = -0.375f;
    camera->GetCamera()->SetFrustum(f);
    // Brings the stored angles in line with the new sides: about 53.1 by 41.1 degrees.
    camera->UpdateFieldOfView();
}

void CVoskNiCameraList::Init()
{
    Clear();
    // Clear leaves this flag alone, so only Init takes it back to false.
    m_bCollected = false;
}

namespace {

void CollectCamera(NiObject* object, void* context, SceneWalkRecord*)
{
    // The context must be exactly the array type that Collect passes, since the cast from void is
    // unchecked.
    if (NiCamera* camera = NiDynamicCast<NiCamera>(object))
        static_cast<CVoskArray<NiPointer<NiCamera>>*>(context)->Add(NiPointer<NiCamera>(camera));
}

} // namespace

void CVoskNiCameraList::Collect(NiNode* scene, NiRenderer* renderer, bool detach)
{
    // Found first and wrapped afterwards: wrapping may detach a camera from
    // the tree being walked.
    CVoskArray<NiPointer<NiCamera>> found;
    WalkScene(scene, CollectCamera, &found, nullptr);
    // Collect appends, so only wrappers from this index on are linked below; earlier ones keep
    // their scene and renderer.
    const std::uint32_t first = m_kCameras.GetSize();
    for (NiPointer<NiCamera>& camera : found)
        Add(new CVoskNiCamera(camera, detach));
    m_bCollected = true;
    for (std::uint32_t i = first; i < m_kCameras.GetSize(); ++i) {
        NiCamera* camera = m_kCameras[i]->GetCamera();
        camera->SetScene(scene);
        camera->SetRenderer(renderer);
        camera->Update(0.0f, true);
    }
}

void CVoskNiCameraList::Clear()
{
    m_kCameras.RemoveAll(true);
    m_uiCurrent = 0;
}

CVoskNiCamera* CVoskNiCameraList::GetCurrent() const
{
    // SetCurrentIndex does not check its argument, so the range is tested here.
    return m_uiCurrent < m_kCameras.GetSize() ? m_kCameras[m_uiCurrent].Get() : nullptr;
}

void CVoskNiCameraList::Add(CVoskNiCamera* camera)
{
    if (camera)
        m_kCameras.Add(CVoskRCPtr<CVoskNiCamera>(camera));
}
