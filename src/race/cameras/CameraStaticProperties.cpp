#include "race/cameras/CameraStaticProperties.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"

void CVoskCameraPropertyStaticSkyBox::SetSkyBox(CVoskGameObjectSkyBox* sky) { m_kSkyBox = sky; }

CVoskGameObjectSkyBox* CVoskCameraPropertyStaticSkyBox::GetSkyBox() const
{
    return static_cast<CVoskGameObjectSkyBox*>(m_kSkyBox.Get());
}

void CVoskCameraPropertyStaticSkyBox::Follow(CVoskGameObjectSkyBox* sky, CVoskNiCamera* camera) const
{
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    CVoskNiCamera* skyCamera = sky->GetSkyCamera();
    if (!view || !skyCamera || !skyCamera->GetCamera())
        return;
    sky->SetSkyRotation(view->GetRotate());
    const NiRect<float>& port = view->GetViewPort();
    sky->SetSkyViewport(port.m_left, port.m_right, port.m_top, port.m_bottom);
    float horizontal = 0.0f;
    float vertical = 0.0f;
    FrustumToFieldOfView(view->GetFrustum(), horizontal, vertical);
    if (horizontal > 0.0f && vertical > 0.0f)
        skyCamera->SetFieldOfView(horizontal, vertical);
    if (view->GetRenderer())
        sky->SetSkyRenderer(view->GetRenderer());
}

void CVoskCameraPropertyStaticSkyBox::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    if (CVoskGameObjectSkyBox* sky = GetSkyBox())
        Follow(sky, camera);
}

void CVoskCameraPropertyStaticSkyBox::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                 CVoskNiCamera* camera)
{
    CVoskGameObjectSkyBox* sky = GetSkyBox();
    if (pass != 0 || !sky || !sky->GetSkyCamera())
        return;
    // Again at drawing: properties updated after this one may still have
    // turned the view.
    Follow(sky, camera);
    sky->UpdatePass(frame, 0);
}

void CVoskCameraPropertyStaticSunCorona::SetSkyBox(CVoskGameObjectSkyBox* sky) { m_kSkyBox = sky; }

void CVoskCameraPropertyStaticSunCorona::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                    CVoskNiCamera*)
{
    if (pass != 0)
        return;
    if (auto* sky = static_cast<CVoskGameObjectSkyBox*>(m_kSkyBox.Get()))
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
    if (pass != 0 || !view || !manager)
        return;
    manager->UpdateVisibility(view, nullptr, frame.m_fTime);
    manager->RenderVisibleChunks(view, nullptr);
}
