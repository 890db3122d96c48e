// Scene loading.
#include "app/scene/VoskNiScene.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"

namespace {

// The application draws with the first renderer of the process-wide list.
NiRenderer* ApplicationRenderer()
{
    // Null when no renderer is registered; cameras are then linked to a null renderer.
    NiRendererListNode* head = NiRenderer::GetListHead();
    return head ? head->m_pkRenderer : nullptr;
}

} // namespace

CVoskNiScene::CVoskNiScene() = default;

CVoskNiScene::~CVoskNiScene()
{
    m_sFileName = "";
    m_spRootProperty = nullptr;
    // Wrappers are released while the root is still held, because their destructor calls into the
    // camera to clear its scene link.
    m_kCameras.Clear();
    m_spRoot = nullptr;
}

// Needs a root; both callers check for one first.
void CVoskNiScene::EmptyRoot()
{
    for (unsigned int i = 0; i < m_spRoot->GetArrayCount(); ++i)
        m_spRoot->DetachChildAt(i);
    m_kCameras.Clear();
}

bool CVoskNiScene::Load(const char* fileName, VoskString& error, bool detachCameras)
{
    // Set before reading, so after a failed load it names the file that was tried, not the one
    // still shown by the root.
    m_sFileName = fileName ? fileName : "";
    const char* name = m_sFileName.GetChars();
    NiStream stream;
    if (!stream.Load(name)) {
        error =
            VoskString::Format("Cannot load file %s (error %d, [%s])", name,
                               static_cast<int>(NiStream::GetLastError()), NiStream::GetLastErrorMessage());
        return false;
    }
    NiNode* node = stream.GetObjectCount() ? NiDynamicCast<NiNode>(stream.GetObjectAt(0)) : nullptr;
    if (!node) {
        error = VoskString::Format("Cannot load file %s; object[0] is not a NiNode", name);
        return false;
    }
    // The old scene is taken apart only now that the new root is known to be good, which is what
    // lets a failure leave it intact.
    if (m_spRoot) {
        EmptyRoot();
        // Someone else may still hold the old root, so the property is taken off it and not left
        // behind.
        if (m_spRootProperty)
            m_spRoot->DetachProperty(m_spRootProperty);
    }
    // This reference keeps the node alive when the local stream ends.
    m_spRoot = node;
    if (m_spRootProperty)
        m_spRoot->AttachProperty(m_spRootProperty);
    PrepareCameras(detachCameras);
    return true;
}

// Moves the root property from the old root to the new one. The camera list is not touched, so it
// still holds the cameras of the previous root. Null is accepted and leaves the property waiting
// for the next root.
void CVoskNiScene::SetRoot(NiNode* node)
{
    if (m_spRoot && m_spRootProperty)
        m_spRoot->DetachProperty(m_spRootProperty);
    m_spRoot = node;
    if (m_spRoot && m_spRootProperty)
        m_spRoot->AttachProperty(m_spRootProperty);
}

void CVoskNiScene::SetRootProperty(NiProperty* property)
{
    if (m_spRoot && m_spRootProperty)
        m_spRoot->DetachProperty(m_spRootProperty);
    m_spRootProperty = property;
    if (m_spRoot && m_spRootProperty)
        m_spRoot->AttachProperty(m_spRootProperty);
}

void CVoskNiScene::RemoveAllChildren()
{
    if (m_spRoot)
        EmptyRoot();
}

void CVoskNiScene::PrepareCameras(bool detachCameras)
{
    if (!m_spRoot)
        return;
    // World transforms, properties and effects are brought up to date before the cameras are
    // collected and perhaps detached.
    m_spRoot->Update(0.0f, true);
    m_spRoot->UpdatePropertyState();
    m_spRoot->UpdateEffectState();
    m_kCameras.Collect(m_spRoot, ApplicationRenderer(), detachCameras);
}

CVoskRCPtr<CVoskNiCamera> CVoskNiScene::AddDefaultCamera()
{
    // Without a root there is nothing to aim at.
    if (!m_spRoot)
        return nullptr;
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(ApplicationRenderer());
    camera->SetScene(m_spRoot);

    NiFrustum frustum;
    // A square frustum at distance 1, about 40.1 degrees in both directions.
    frustum.m_fLeft = -0.364983f;
    frustum.m_fRight = 0.364983f;
    frustum.m_fTop = 0.364983f;
    frustum.m_fBottom = -0.364983f;
    frustum.m_fNear = 1.0f;
    frustum.m_fFar = 5000.0f;
    camera->SetFrustum(frustum);
    NiMatrix3 rotation;
    rotation.SetRotationX(-1.5707964f);
    camera->SetRotate(rotation);
    camera->SetViewPort(NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});

    const NiBound& bound = m_spRoot->GetWorldBound();
    camera->SetTranslate(bound.m_kCenter);
    camera->Update(-1.0f, true);
    // For a tiny or empty bound the camera stays at its centre with the fixed rotation, as there
    // is no useful distance to look from.
    if (bound.m_fRadius > 0.1f) {
        // Half the radius along each axis: radius 10 moves the camera by 5, 5, 5, about 8.66 from
        // the centre and so inside the bound.
        const float offset = 0.5f * bound.m_fRadius;
        camera->SetTranslate(bound.m_kCenter + NiPoint3(offset, offset, offset));
        // LookAt comes after this update so that it works from the new position.
        camera->Update(-1.0f, true);
        camera->LookAt(bound.m_kCenter, NiPoint3::UNIT_Z);
        camera->Update(-1.0f, true);
    }
    // The camera was never attached to a node, so the wrapper's GetScene is null; the link to the
    // root is on the camera itself.
    CVoskRCPtr<CVoskNiCamera> wrapper = new CVoskNiCamera(camera, false);
    m_kCameras.Add(wrapper.Get());
    return wrapper;
}
