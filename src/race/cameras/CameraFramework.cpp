#include "race/cameras/CameraFramework.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/render/NiCamera.h"
#include "level/VoskGameLevel.h"

#include <cctype>
#include <cmath>

namespace {

int CompareCameraNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

} // namespace

NiPoint3 CameraNormalize(const NiPoint3& v, float* length)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 1e-6f)) {
        if (length)
            *length = 0.0f;
        return NiPoint3(0, 0, 0);
    }
    if (length)
        *length = l;
    return NiPoint3(v.x / l, v.y / l, v.z / l);
}

NiMatrix3 CameraOrientationFromDirection(const NiPoint3& direction)
{
    const NiPoint3 x = CameraNormalize(direction);
    const NiPoint3 z = CameraNormalize(direction.Cross(NiPoint3(0, 0, 1)));
    const NiPoint3 y = CameraNormalize(z.Cross(direction));
    NiMatrix3 m;
    m.SetColumns(x, y, z);
    return m;
}

NiMatrix3 FrameFromDirection(const NiPoint3& direction)
{
    NiPoint3 up(0, 0, 1);
    if (std::fabs(direction.x) < 1e-6f && std::fabs(direction.y) < 1e-6f)
        up = NiPoint3(-direction.z, 0, 0);
    const NiPoint3 x = CameraNormalize(direction.Cross(up));
    const NiPoint3 z = CameraNormalize(x.Cross(direction));
    NiMatrix3 m;
    m.SetColumns(x, direction, z);
    return m;
}

void CVoskCameraPropertyDynamicFollowInside::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    CVoskGameObject* target = GetTarget();
    NiAVObject* node = target ? target->GetNode() : nullptr;
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    if (!node || !engineCamera)
        return;
    const NiMatrix3& r = node->GetWorldRotate();
    NiPoint3 ox, oy, oz;
    r.GetColumn(0, ox);
    r.GetColumn(1, oy);
    r.GetColumn(2, oz);
    NiMatrix3 rotation;
    rotation.SetColumns(oy, oz, ox);
    engineCamera->SetRotate(rotation);
    engineCamera->SetTranslate(node->GetWorldTranslate() + r * m_kOffset);
    engineCamera->Update(0.0f, true);
}

CVoskCameraController::~CVoskCameraController() = default;

void CVoskCameraController::AddProperty(CVoskCameraProperty* property, std::int32_t updatePriority,
                                        std::int32_t renderPriority)
{
    if (!property)
        return;
    SEntry entry;
    entry.m_spProperty = property;
    entry.m_iUpdatePriority = updatePriority;
    entry.m_iRenderPriority = renderPriority;
    if (m_aEntries.Add(entry))
        Reorder();
}

void CVoskCameraController::Reorder()
{
    // Stable orders by priority: equal priorities run in the order added.
    const std::uint32_t count = m_aEntries.GetSize();
    m_aUpdateOrder.RemoveAll();
    m_aRenderOrder.RemoveAll();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t at = m_aUpdateOrder.GetSize();
        while (at > 0 &&
               m_aEntries[m_aUpdateOrder[at - 1]].m_iUpdatePriority > m_aEntries[i].m_iUpdatePriority)
            --at;
        m_aUpdateOrder.Insert(at, 1, i);
        at = m_aRenderOrder.GetSize();
        while (at > 0 &&
               m_aEntries[m_aRenderOrder[at - 1]].m_iRenderPriority > m_aEntries[i].m_iRenderPriority)
            --at;
        m_aRenderOrder.Insert(at, 1, i);
    }
}

void CVoskCameraController::InitializeProperties()
{
    for (std::uint32_t i = 0; i < m_aEntries.GetSize(); ++i)
        m_aEntries[i].m_spProperty->Initialize();
}

CVoskCameraProperty* CVoskCameraController::FindProperty(const char* name) const
{
    for (std::uint32_t i = 0; i < m_aEntries.GetSize(); ++i)
        if (CompareCameraNames(m_aEntries[i].m_spProperty->GetName().GetChars(), name) == 0)
            return m_aEntries[i].m_spProperty.Get();
    return nullptr;
}

bool CVoskCameraController::ReplaceProperty(CVoskCameraProperty* property)
{
    if (!property)
        return false;
    for (std::uint32_t i = 0; i < m_aEntries.GetSize(); ++i)
        if (CompareCameraNames(m_aEntries[i].m_spProperty->GetKindName(), property->GetKindName()) == 0) {
            m_aEntries[i].m_spProperty = property;
            property->Initialize();
            return true;
        }
    return false;
}

void CVoskCameraController::Activate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    m_bInactive = false;
    OnActivateHook(frame);
    for (std::uint32_t i = 0; i < m_aUpdateOrder.GetSize(); ++i)
        GetPropertyInUpdateOrder(i)->OnActivate(frame, camera);
}

void CVoskCameraController::Deactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    for (std::uint32_t i = 0; i < m_aUpdateOrder.GetSize(); ++i)
        GetPropertyInUpdateOrder(i)->OnDeactivate(frame, camera);
    OnDeactivateHook(frame);
    m_bInactive = true;
}

void CVoskCameraController::Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    if (m_bInactive)
        return;
    for (std::uint32_t i = 0; i < m_aUpdateOrder.GetSize(); ++i)
        GetPropertyInUpdateOrder(i)->Update(frame, camera);
}

void CVoskCameraController::Render(const CVoskGameFrameContext& frame, std::int32_t pass,
                                   CVoskNiCamera* camera)
{
    if (m_bInactive)
        return;
    for (std::uint32_t i = 0; i < m_aRenderOrder.GetSize(); ++i)
        GetPropertyInRenderOrder(i)->PostRender(frame, pass, camera);
}

CVoskGameObjectCinematicDirector::CVoskGameObjectCinematicDirector(const VoskString& name,
                                                                   CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
    // The director draws when its race controller asks, not in the level's passes.
    SetFlag(FLAG_PASSES, false);
}

CVoskGameObjectCinematicDirector::~CVoskGameObjectCinematicDirector()
{
    ReleaseControllers(CVoskGameFrameContext{});
}

void CVoskGameObjectCinematicDirector::ReleaseControllers(const CVoskGameFrameContext& frame)
{
    if (CVoskCameraController* current = GetCurrentController())
        current->Deactivate(frame, m_spCamera.Get());
    m_uiCurrent = kNone;
    m_uiPending = kNone;
    m_aControllers.RemoveAll(true);
}

void CVoskGameObjectCinematicDirector::SetCamera(CVoskNiCamera* camera) { m_spCamera = camera; }

NiCamera* CVoskGameObjectCinematicDirector::GetEngineCamera() const
{
    return m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr;
}

bool CVoskGameObjectCinematicDirector::Search(const char* name, std::uint32_t& at) const
{
    std::uint32_t low = 0;
    std::uint32_t high = m_aControllers.GetSize();
    while (low < high) {
        const std::uint32_t mid = (low + high) / 2;
        const int c = CompareCameraNames(m_aControllers[mid]->GetName().GetChars(), name);
        if (c == 0) {
            at = mid;
            return true;
        }
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    at = low;
    return false;
}

void CVoskGameObjectCinematicDirector::AddController(CVoskCameraController* controller)
{
    if (!controller)
        return;
    std::uint32_t at = 0;
    Search(controller->GetName().GetChars(), at);
    if (!m_aControllers.Insert(at, 1, CVoskRCPtr<CVoskCameraController>(controller)))
        return;
    // Indices at or past the insert point move up by one.
    if (m_uiCurrent != kNone && m_uiCurrent >= at)
        ++m_uiCurrent;
    if (m_uiPending != kNone && m_uiPending >= at)
        ++m_uiPending;
}

bool CVoskGameObjectCinematicDirector::SelectControllerByName(const char* name)
{
    std::uint32_t at = 0;
    if (!name || !Search(name, at))
        return false;
    m_uiPending = at;
    return true;
}

void CVoskGameObjectCinematicDirector::NextCamera()
{
    const std::uint32_t count = m_aControllers.GetSize();
    if (count == 0)
        return;
    const std::uint32_t from = m_uiPending != kNone ? m_uiPending : (m_uiCurrent != kNone ? m_uiCurrent : 0);
    for (std::uint32_t step = 1; step <= count; ++step) {
        const std::uint32_t i = (from + step) % count;
        if (m_aControllers[i]->IsSelectable()) {
            m_uiPending = i;
            return;
        }
    }
}

CVoskCameraController* CVoskGameObjectCinematicDirector::GetCurrentController() const
{
    return m_uiCurrent < m_aControllers.GetSize() ? m_aControllers[m_uiCurrent].Get() : nullptr;
}

CVoskCameraController* CVoskGameObjectCinematicDirector::GetPendingController() const
{
    return m_uiPending < m_aControllers.GetSize() ? m_aControllers[m_uiPending].Get() : nullptr;
}

CVoskCameraController* CVoskGameObjectCinematicDirector::FindController(const char* name) const
{
    std::uint32_t at = 0;
    return name && Search(name, at) ? m_aControllers[at].Get() : nullptr;
}

void CVoskGameObjectCinematicDirector::Update(const CVoskGameFrameContext& frame)
{
    CVoskGameObject::Update(frame);
    if (m_uiPending != kNone) {
        const std::uint32_t next = m_uiPending;
        m_uiPending = kNone;
        if (next != m_uiCurrent) {
            // Held while switching: a hook may not drop the old mode under us.
            CVoskRCPtr<CVoskCameraController> old = GetCurrentController();
            if (old.IsValid())
                old->Deactivate(frame, m_spCamera.Get());
            m_uiCurrent = next;
            if (CVoskCameraController* current = GetCurrentController())
                current->Activate(frame, m_spCamera.Get());
        }
    }
    if (CVoskRCPtr<CVoskCameraController> current = GetCurrentController(); current.IsValid())
        current->Update(frame, m_spCamera.Get());
    UpdateListener(frame);
}

void CVoskGameObjectCinematicDirector::Render(const CVoskGameFrameContext& frame, std::int32_t pass)
{
    if (CVoskRCPtr<CVoskCameraController> current = GetCurrentController(); current.IsValid())
        current->Render(frame, pass, m_spCamera.Get());
}

CVoskGameObject* CVoskGameObjectCinematicDirector::CreateAnchor()
{
    CVoskGameLevel* level = GetLevel();
    if (!level)
        return nullptr;
    auto* anchor = new CVoskGameObject(GetName() + "_Anchor", GetType());
    level->AddGameObject(anchor);
    if (anchor->GetLevel() != level)
        return nullptr;
    anchor->SetParent(this);
    m_kAnchor = anchor;
    return anchor;
}
