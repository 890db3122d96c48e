// The overlay scene's controller (see OverlayController.h).
#include "menu/hud/OverlayController.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/texture/NiTextureServices.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskLevelLog.h"
#include "menu/hud/OverlayElement.h"

// Loads an overlay scene into its level, gathers the overlay elements made from its nodes, and
// draws it through the scene's current camera. Load has to succeed before Render draws, because
// the camera it finds is what Render checks for. The level pointer may be null, in which case the
// scene is still read but no objects are made.
COverlayController::COverlayController(CVoskGameLevel* level) : m_pkLevel(level) {}

COverlayController::~COverlayController()
{
    // Something else may still hold the camera, so its link to the scene is cut before the scene
    // is released.
    if (m_spCamera)
        m_spCamera->SetScene(nullptr);
    m_spCamera = nullptr;
    m_spScene.Release();
    m_aElements.clear();
}

bool COverlayController::Load(const VoskString& path)
{
    m_spScene = new CVoskNiScene;
    if (m_pkLevel)
        m_pkLevel->SetScene(m_spScene.Get());
    // Paired with the pop near the end. A failed load runs on to it as well; a return added in
    // between would leave the pushed quality in force.
    PushTextureQuality(2);
    VoskString error;
    bool loaded = m_spScene->Load(path.GetChars(), error, true);
    if (!loaded) {
        VoskLevelLog("Overlay: %s", error.GetChars());
    } else if (m_pkLevel) {
        // Elements may sit under other annotated nodes (a sign's parts under
        // the sign): every typed node of the scene is made.
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation =
            new CVoskGameLevelStateCreateObjects(m_pkLevel);
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(dynamic_cast<CApplication*>(GetApplication()));
        m_aElements.clear();
        // Slots are filtered by cast, since the level also holds objects that are not overlay
        // elements.
        for (std::uint32_t i = 0; i < m_pkLevel->GetObjectSlotCount(); ++i)
            if (auto* element = VoskMenuCast<CVGOOverlayElement>(m_pkLevel->GetObjectAt(i)))
                m_aElements.emplace_back(element);
    }
    CVoskNiCamera* camera = loaded ? m_spScene->GetCameras().GetCurrent() : nullptr;
    m_spCamera = camera ? camera->GetCamera() : nullptr;
    if (loaded && !m_spCamera)
        VoskLevelLog("Overlay: '%s' has no camera, nothing is shown", path.GetChars());
    PopTextureQuality();
    return m_spCamera != nullptr;
}

void COverlayController::Update(const CVoskGameFrameContext&) {}

// The index is not checked and has to be below GetElementCount.
CVGOOverlayElement* COverlayController::GetElementAt(std::uint32_t i) const { return m_aElements[i].Get(); }

void COverlayController::Render(bool clearDepth)
{
    if (!m_spCamera)
        return;
    // The camera's world place only: its animations, if any, are not run.
    m_spCamera->Update(-1.0f, false);
    if (clearDepth)
        m_spCamera->ClearViewport(NiRenderer::CLEAR_ZBUFFER);
    m_spCamera->RenderScene();
}
