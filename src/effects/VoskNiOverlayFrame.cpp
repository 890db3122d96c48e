// Shared draw of screen polygons (see VoskNiOverlayFrame.h).
#include "effects/VoskNiOverlayFrame.h"

#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"

// A null camera gives a frame without renderer and view, on which Draw returns false.
CVoskNiOverlayFrame::CVoskNiOverlayFrame(NiCamera* camera)
    : m_spRenderer(camera ? camera->GetRenderer() : nullptr)
{
    if (!camera)
        return;
    // A private camera keeps the viewport and frustum as they were; Serves later compares against
    // this copy.
    m_spView = new NiCamera;
    m_spView->SetViewPort(camera->GetViewPort());
    m_spView->SetFrustum(camera->GetFrustum());
    // Brings the world vectors up to date that Draw hands to the renderer.
    m_spView->Update(0.0f);
}

CVoskNiOverlayFrame::~CVoskNiOverlayFrame() { Close(); }

bool CVoskNiOverlayFrame::Serves(const NiCamera* camera) const
{
    return camera && m_spView && camera->GetRenderer() == m_spRenderer &&
           camera->GetViewPort() == m_spView->GetViewPort() && camera->GetFrustum() == m_spView->GetFrustum();
}

bool CVoskNiOverlayFrame::Draw(NiScreenPolygon* polygon)
{
    if (!m_spRenderer || !m_spView || !polygon)
        return false;
    // Opened by the first polygon, so a frame that draws none never starts one on the renderer.
    if (!m_bOpen) {
        m_spRenderer->SetCameraView(m_spView->GetWorldLocation(), m_spView->GetWorldDirection(),
                                    m_spView->GetWorldUpVector(), m_spView->GetWorldRightVector(),
                                    m_spView->GetFrustum(), m_spView->GetViewPort());
        m_spRenderer->StartFrame();
        m_bOpen = true;
    }
    m_spRenderer->SetPropertyState(polygon->GetPropertyState());
    m_spRenderer->SetEffectState(nullptr);
    m_spRenderer->DrawScreenPolygon(polygon);
    return true;
}

void CVoskNiOverlayFrame::Close()
{
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_spRenderer->FinishFrame();
    // Leaves the renderer without the last polygon's property state.
    m_spRenderer->SetPropertyState(nullptr);
    m_spRenderer->SetEffectState(nullptr);
}
