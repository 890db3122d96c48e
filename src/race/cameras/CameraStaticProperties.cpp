#include "race/cameras/CameraStaticProperties.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"

CVoskCameraPropertyStaticSkyBox::CVoskCameraPropertyStaticSkyBox(CVoskGameObject* anchor)
    : CVoskCameraPropertyStatic(VoskString("SkyBox")), m_kAnchor(anchor)
{
}

// The sky object belongs to the level and goes with it (it does not draw on
// its own).
CVoskCameraPropertyStaticSkyBox::~CVoskCameraPropertyStaticSkyBox() = default;

CVoskGameObjectSkyBox* CVoskCameraPropertyStaticSkyBox::GetSky(const CVoskGameFrameContext& frame)
{
    if (!m_bTried && frame.m_pkLevel) {
        m_bTried = true;
        if (CVoskGameObjectSkyBox* sky = CVoskGameObjectSkyBox::Create(frame)) {
            // Drawn by this view only, first of all.
            sky->SetPassEnabled(false);
            if (CVoskGameObject* anchor = m_kAnchor.Get())
                sky->SetParent(anchor);
            m_kSky = sky;
        }
    }
    return dynamic_cast<CVoskGameObjectSkyBox*>(m_kSky.Get());
}

void CVoskCameraPropertyStaticSkyBox::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                 CVoskNiCamera* camera)
{
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    if (pass != 0 || !view)
        return;
    CVoskGameObjectSkyBox* sky = GetSky(frame);
    if (!sky)
        return;
    const NiRect<float>& port = view->GetViewPort();
    sky->SetSkyViewport(port.m_left, port.m_right, port.m_top, port.m_bottom);
    if (view->GetRenderer())
        sky->SetSkyRenderer(view->GetRenderer());
    sky->SetSkyRotation(view->GetWorldRotate());
    sky->UpdatePass(frame, 0);
}

CVoskCameraPropertyStaticSunCorona::CVoskCameraPropertyStaticSunCorona(CVoskGameObject* anchor,
                                                                       CVoskCameraPropertyStaticSkyBox* sky)
    : CVoskCameraPropertyStatic(VoskString("SunCorona")), m_kAnchor(anchor), m_spSky(sky)
{
}

void CVoskCameraPropertyStaticSunCorona::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                    CVoskNiCamera*)
{
    if (pass != 0 || !m_spSky.IsValid())
        return;
    if (CVoskGameObjectSkyBox* sky = m_spSky->GetSky(frame))
        sky->RenderSunCorona(frame, 0);
}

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
    if (pass != 0 || !m_bEnabled || !view || !manager)
        return;
    manager->UpdateVisibility(view, nullptr, frame.m_fTime);
    manager->RenderVisibleChunks(view, nullptr);
}
