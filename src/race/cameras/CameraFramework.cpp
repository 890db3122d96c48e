/*
 * Runs the camera modes of a view and supplies the vector and rotation helpers they share. The
 * director's update makes the pending mode current and then updates it; the mode runs its own hook
 * first and its properties after it, in update order, while the render passes walk a second list
 * in render order. A mode's property array owns the properties and the two order lists merely
 * point at them, so a swap has to change all three together. Properties are added first, then
 * FinishSetup builds the kind index that lookups by kind and replacements depend on.
 */
#include "race/cameras/CameraFramework.h"

#include "app/scene/VoskNiCamera.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cmath>

namespace {

// Binary search of a name-sorted array (case-insensitive): true with the
// slot when the name is there, else false with its insert position.
template <class Array, class NameOf>
bool SearchByName(const Array& array, const char* name, std::uint32_t& at, NameOf nameOf)
{
    // Entries below low sort before the name, those from high on do not. Looking for "Free" in
    // Chase, Finish, Intro tries Finish, then Intro, and ends with insert position 2. The array
    // must already be sorted by the same comparison.
    std::uint32_t low = 0;
    std::uint32_t high = array.GetSize();
    while (low < high) {
        const std::uint32_t mid = (low + high) / 2;
        const int c = VoskCompareText(nameOf(array[mid]), name, 0);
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

} // namespace

NiPoint3 CameraNormalize(const NiPoint3& v, float* length)
{
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). Squares can overflow to infinity long before
    // the components do; such a vector comes out as zero, which callers can test for as "no
    // direction".
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Too short, or too long to measure in floats.
    if (!(l > 1e-6f) || !std::isfinite(l)) {
        if (length)
            *length = 0.0f;
        return NiPoint3(0, 0, 0);
    }
    if (length)
        *length = l;
    return NiPoint3(v.x / l, v.y / l, v.z / l);
}

NiMatrix3 LookAtRotation(const NiPoint3& direction)
{
    const NiPoint3 d = CameraNormalize(direction);
    // Looking along (0, 1, 0) gives right (1, 0, 0) and up (0, 0, 1), so a level view has no roll.
    const NiPoint3 right = CameraNormalize(d.Cross(NiPoint3(0, 0, 1)));
    const NiPoint3 up = CameraNormalize(right.Cross(d));
    NiMatrix3 m;
    m.SetColumns(d, up, right);
    return m;
}

NiMatrix3 HeadingFrame(const NiPoint3& forward)
{
    NiPoint3 reference(0, 0, 1);
    // A vertical forward has no cross product with world Z, hence another reference. Its sign
    // follows forward.z, so right is (0, -1, 0) for both (0, 0, 1) and (0, 0, -1), and up is (-1,
    // 0, 0) or (1, 0, 0).
    if (std::fabs(forward.x) < 1e-6f && std::fabs(forward.y) < 1e-6f)
        reference = NiPoint3(-forward.z, 0, 0);
    const NiPoint3 right = CameraNormalize(forward.Cross(reference));
    const NiPoint3 up = CameraNormalize(right.Cross(forward));
    NiMatrix3 m;
    m.SetColumns(right, forward, up);
    return m;
}

// --- Properties.

CVoskCameraProperty::~CVoskCameraProperty() { FreeData(); }

// The property owns its settings, so CreateData must return an object made with new, or null. The
// destructor's call reaches this version even if a derived class overrides it, as virtual calls in
// a destructor do.
void CVoskCameraProperty::FreeData()
{
    delete m_pkData;
    m_pkData = nullptr;
}

void CVoskCameraProperty::Load(CVoskIniFile* ini)
{
    FreeData();
    m_pkData = CreateData();
    // A property of kind "Follow" named "Chase" reads the section "Follow_Chase". Without an ini
    // the new settings keep the values they were created with.
    if (m_pkData && ini)
        m_pkData->Read(ini->GetSection((VoskString(GetKindName()) + "_" + m_sName).GetChars()));
}

void CVoskCameraPropertyDynamicFollowOutside::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    CVoskGameObject* target = GetTarget();
    NiAVObject* node = target ? target->GetNode() : nullptr;
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    if (!node || !engineCamera)
        return;
    NiPoint3 forward;
    node->GetRotate().GetColumn(1, forward);
    forward = CameraNormalize(forward);
    const NiPoint3& origin = node->GetWorldTranslate();
    // The position offset turns with the heading, but not with the car's roll, because the frame
    // is built from the forward vector alone. The look-at offset below is added in world axes.
    const NiPoint3 eye = origin + HeadingFrame(forward) * m_kPositionOffset;
    const NiPoint3 look = origin + m_kLookAtOffset;
    // When the eye falls on the look-at point there is no direction between them, so the car's
    // forward is used instead.
    engineCamera->SetRotate(eye == look ? LookAtRotation(forward) : LookAtRotation(look - eye));
    engineCamera->SetTranslate(eye);
    engineCamera->Update(0.0f, true);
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
    // The object's forward, up and right become the camera's look, up and right columns. The whole
    // rotation is taken over, so the view rolls and pitches with the object.
    rotation.SetColumns(oy, oz, ox);
    engineCamera->SetRotate(rotation);
    engineCamera->SetTranslate(node->GetWorldTranslate() + r * m_kOffset);
    engineCamera->Update(0.0f, true);
}

// --- Controllers.

CVoskCameraController::~CVoskCameraController() = default;

void CVoskCameraController::InsertOrdered(CVoskArray<SOrdered>& list, CVoskCameraProperty* property,
                                          std::int32_t order)
{
    // Ascending orders; after the entries of an equal order, so that equal
    // requests run in the order added and distinct ones by their order.
    std::uint32_t low = 0;
    std::uint32_t high = list.GetSize();
    // A new 20 among orders 10, 20, 20, 30 moves past both equal entries and ends at slot 3,
    // before the 30.
    while (low < high) {
        const std::uint32_t mid = (low + high) / 2;
        if (list[mid].m_iOrder <= order)
            low = mid + 1;
        else
            high = mid;
    }
    SOrdered entry;
    entry.m_pkProperty = property;
    entry.m_iOrder = order;
    list.Insert(low, 1, entry);
}

void CVoskCameraController::AddProperty(CVoskCameraProperty* property, std::int32_t updateOrder,
                                        std::int32_t renderOrder)
{
    if (!property)
        return;
    // Held first: the order lists do not own.
    CVoskRCPtr<CVoskCameraProperty> held(property);
    // If the array does not take the property, the order lists must not get it either, or they
    // would point at something the controller does not own.
    if (!m_aProperties.Add(held))
        return;
    InsertOrdered(m_aUpdate, property, updateOrder);
    InsertOrdered(m_aRender, property, renderOrder);
}

bool CVoskCameraController::SearchKind(const char* kind, std::uint32_t& at) const
{
    return SearchByName(m_aKinds, kind, at, [](const SKind& entry) { return entry.m_sKind.GetChars(); });
}

void CVoskCameraController::FinishSetup()
{
    m_aKinds.RemoveAll();
    for (std::uint32_t i = 0; i < m_aProperties.GetSize(); ++i) {
        CVoskCameraProperty* property = m_aProperties[i].Get();
        if (!dynamic_cast<CVoskCameraPropertyDynamic*>(property))
            continue;
        std::uint32_t at = 0;
        // The first dynamic property of a kind takes the index entry. Later ones of that kind
        // still run in the order lists but cannot be reached by kind.
        if (SearchKind(property->GetKindName(), at))
            continue;
        SKind kind;
        kind.m_sKind = VoskString(property->GetKindName());
        // The index stays good after a swap, since ReplaceProperty writes the new property into
        // the same place of m_aProperties.
        kind.m_uiIndex = i;
        m_aKinds.Insert(at, 1, kind);
    }
    // Called after the index is built, because an override may look up properties by kind, as the
    // replay controller does for "Follow".
    OnSetupFinished();
    m_bSetUp = true;
}

CVoskCameraProperty* CVoskCameraController::FindPropertyByKind(const char* kind) const
{
    std::uint32_t at = 0;
    return kind && SearchKind(kind, at) ? m_aProperties[m_aKinds[at].m_uiIndex].Get() : nullptr;
}

CVoskCameraProperty* CVoskCameraController::FindPropertyByName(const char* name) const
{
    for (std::uint32_t i = 0; name && i < m_aProperties.GetSize(); ++i)
        if (VoskCompareText(m_aProperties[i]->GetName().GetChars(), name, 0) == 0)
            return m_aProperties[i].Get();
    return nullptr;
}

bool CVoskCameraController::ReplaceProperty(CVoskCameraProperty* property)
{
    std::uint32_t at = 0;
    if (!property || !SearchKind(property->GetKindName(), at))
        return false;
    const std::uint32_t index = m_aKinds[at].m_uiIndex;
    CVoskRCPtr<CVoskCameraProperty> old = m_aProperties[index];
    // Put back in its own place it is attached again all the same: a camera
    // moved since (the replay's next fixed point) starts from there.
    if (old.Get() == property) {
        property->OnAttach();
        return true;
    }
    // The newcomer takes over the old entry in both lists and so keeps its orders; no sorting is
    // needed. The old property is held meanwhile, so its pointer stays good for the comparison.
    for (CVoskArray<SOrdered>* list : {&m_aRender, &m_aUpdate})
        for (std::uint32_t i = 0; i < list->GetSize(); ++i)
            if ((*list)[i].m_pkProperty == old.Get()) {
                (*list)[i].m_pkProperty = property;
                break;
            }
    m_aProperties[index] = property;
    // Just OnAttach runs on a swap: the new property gets no OnActivate here and the old one no
    // OnDeactivate.
    property->OnAttach();
    return true;
}

void CVoskCameraController::Activate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    m_bSuspended = false;
    OnActivate(frame, camera);
    for (std::uint32_t i = 0; i < m_aUpdate.GetSize(); ++i)
        m_aUpdate[i].m_pkProperty->OnActivate(frame, camera);
}

void CVoskCameraController::Deactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    // The controller's hook comes last here and first in Activate, but the properties run in
    // ascending update order both times.
    for (std::uint32_t i = 0; i < m_aUpdate.GetSize(); ++i)
        m_aUpdate[i].m_pkProperty->OnDeactivate(frame, camera);
    OnDeactivate(frame, camera);
    m_bSuspended = true;
}

void CVoskCameraController::UpdateProperties(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    if (m_bSuspended)
        return;
    // The hook runs before the loop so that a property it swaps in is updated in this same frame.
    OnUpdate(frame, camera);
    for (std::uint32_t i = 0; i < m_aUpdate.GetSize(); ++i)
        m_aUpdate[i].m_pkProperty->Update(frame, camera);
}

void CVoskCameraController::PostRenderProperties(const CVoskGameFrameContext& frame, std::int32_t pass,
                                                 CVoskNiCamera* camera)
{
    OnPostRender(frame, pass, camera);
    for (std::uint32_t i = 0; i < m_aRender.GetSize(); ++i)
        m_aRender[i].m_pkProperty->PostRender(frame, pass, camera);
}

// --- Director.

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

void CVoskGameObjectCinematicDirector::DeactivateCurrentController(const CVoskGameFrameContext& frame)
{
    if (CVoskCameraController* current = GetCurrentController())
        current->Deactivate(frame, m_spCamera.Get());
}

void CVoskGameObjectCinematicDirector::ReleaseControllers(const CVoskGameFrameContext& frame)
{
    DeactivateCurrentController(frame);
    // Reset after the deactivation, which still needs the current index, and before the array is
    // emptied, so that neither index points at a removed mode.
    m_iCurrent = -1;
    m_iPending = -1;
    m_aControllers.RemoveAll(true);
}

void CVoskGameObjectCinematicDirector::SetCamera(CVoskNiCamera* camera) { m_spCamera = camera; }

NiCamera* CVoskGameObjectCinematicDirector::GetEngineCamera() const
{
    return m_spCamera.IsValid() ? m_spCamera->GetCamera() : nullptr;
}

bool CVoskGameObjectCinematicDirector::Search(const char* name, std::uint32_t& at) const
{
    return SearchByName(m_aControllers, name, at, [](const CVoskRCPtr<CVoskCameraController>& controller) {
        return controller->GetName().GetChars();
    });
}

void CVoskGameObjectCinematicDirector::AddController(CVoskCameraController* controller)
{
    if (!controller)
        return;
    CVoskRCPtr<CVoskCameraController> held(controller);
    std::uint32_t at = 0;
    if (Search(controller->GetName().GetChars(), at))
        return;
    if (!m_aControllers.Insert(at, 1, held))
        return;
    // Indices at or past the insert point move up by one.
    const auto inserted = static_cast<std::int32_t>(at);
    // With Finish current at 0, adding Chase inserts at 0 and moves Finish to 1, so the index must
    // follow. Both indices move by the same rule; otherwise the next Update would see a switch
    // nobody asked for.
    if (m_iCurrent >= inserted)
        ++m_iCurrent;
    if (m_iPending >= inserted)
        ++m_iPending;
    // The first mode added becomes the starting one, and the shifts above keep pointing at it as
    // others are sorted in before it.
    if (m_iPending < 0)
        m_iPending = 0;
}

bool CVoskGameObjectCinematicDirector::SelectControllerByName(const char* name)
{
    std::uint32_t at = 0;
    if (!name || !Search(name, at)) {
        // An unknown name also cancels an earlier request that has not been carried out yet.
        m_iPending = m_iCurrent;
        return false;
    }
    m_iPending = static_cast<std::int32_t>(at);
    return true;
}

void CVoskGameObjectCinematicDirector::SelectNextController()
{
    if (!IsValidIndex(m_iCurrent))
        return;
    const auto count = static_cast<std::int32_t>(m_aControllers.GetSize());
    std::int32_t next = m_iCurrent;
    // Counting starts from the current mode, not the pending one, so two calls before an update
    // choose the same mode. With three modes and 2 current it tries 0, then 1; back at 2 the loop
    // ends and no switch is pending.
    do
        next = (next + 1) % count;
    while (next != m_iCurrent && !m_aControllers[static_cast<std::uint32_t>(next)]->IsSelectable());
    m_iPending = next;
}

std::int32_t CVoskGameObjectCinematicDirector::GetControllerStatus() const
{
    const CVoskCameraController* current = GetCurrentController();
    if (!current)
        return STATUS_NONE;
    return current->IsFinished() ? STATUS_FINISHED : STATUS_RUNNING;
}

CVoskCameraController* CVoskGameObjectCinematicDirector::GetCurrentController() const
{
    return IsValidIndex(m_iCurrent) ? m_aControllers[static_cast<std::uint32_t>(m_iCurrent)].Get() : nullptr;
}

CVoskCameraController* CVoskGameObjectCinematicDirector::GetPendingController() const
{
    if (m_iPending == m_iCurrent || !IsValidIndex(m_iPending))
        return nullptr;
    return m_aControllers[static_cast<std::uint32_t>(m_iPending)].Get();
}

CVoskCameraController* CVoskGameObjectCinematicDirector::FindController(const char* name) const
{
    std::uint32_t at = 0;
    return name && Search(name, at) ? m_aControllers[at].Get() : nullptr;
}

void CVoskGameObjectCinematicDirector::Update(const CVoskGameFrameContext& frame)
{
    CVoskGameObject::Update(frame);
    const std::int32_t old = m_iCurrent;
    const bool switched = m_iPending != m_iCurrent;
    // Set before the hooks run, so that GetCurrentController already gives the new mode while the
    // old one is being deactivated.
    m_iCurrent = m_iPending;
    // Held while switching and updating: a hook may drop a mode under us.
    if (CVoskRCPtr<CVoskCameraController> current = GetCurrentController(); current.IsValid()) {
        if (switched) {
            if (IsValidIndex(old))
                CVoskRCPtr<CVoskCameraController>(m_aControllers[static_cast<std::uint32_t>(old)])
                    ->Deactivate(frame, m_spCamera.Get());
            current->Activate(frame, m_spCamera.Get());
        }
        current->UpdateProperties(frame, m_spCamera.Get());
    }
    // Comes after the mode has moved the camera, and runs even when there is no current mode.
    UpdateListener(frame);
}

void CVoskGameObjectCinematicDirector::UpdatePass(const CVoskGameFrameContext& frame, std::int32_t pass)
{
    if (CVoskRCPtr<CVoskCameraController> current = GetCurrentController(); current.IsValid())
        current->PostRenderProperties(frame, pass, m_spCamera.Get());
}

CVoskGameObjectSkyBox* CVoskGameObjectCinematicDirector::CreateSkyBox()
{
    // No frame is passed in here, so one is made that carries just the level for the sky box to be
    // created in.
    CVoskGameFrameContext frame;
    frame.m_pkLevel = GetLevel();
    CVoskGameObjectSkyBox* sky = CVoskGameObjectSkyBox::Create(frame);
    if (!sky)
        return nullptr;
    // Drawn by this view's sky-box property only, first of all; it updates
    // and draws under the view and goes with it.
    sky->SetPassEnabled(false);
    sky->SetParent(this);
    sky->SetPassParent(this);
    sky->SetOwner(this);
    return sky;
}
