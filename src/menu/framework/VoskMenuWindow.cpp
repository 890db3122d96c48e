// Menu window (see VoskMenuWindow.h).
#include "menu/framework/VoskMenuWindow.h"

#include "app/frame/Application.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskArrayRemove.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuLevel.h"

#include <vector>

// Runs the root control of a menu screen. Direction actions and Tab lead to MoveFocus, which looks
// for a control that can take the focus and asks it to do so; SetFocus makes the switch, tells
// both controls and then fires the focus events. Showing or hiding the window keeps the lights and
// the level's active list in step, and UpdatePass draws through the cameras that CollectCameras
// has gathered. Controls and handlers called on the way may remove objects, even the window, so
// weak handles are tested after such calls.
VoskMenuImplementTypeRecord(CVoskMenuWindow, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuWindowType, CVoskMenuControlType);

namespace {

// Focus moves give up after this many further steps along a chain of
// controls that cannot take the focus.
constexpr std::int32_t kMaxFocusSteps = 100;

// Callback for WalkScene: context points to the wanted bool, and objects other than lights are
// passed over.
void SwitchLight(NiObject* object, void* context, SceneWalkRecord*)
{
    if (auto* light = NiDynamicCast<NiLight>(object))
        light->SetSwitch(*static_cast<const bool*>(context));
}

CVoskMenuControlInteractive* InteractiveOf(CVoskMenuControl* control)
{
    return VoskMenuCast<CVoskMenuControlInteractive>(control);
}

} // namespace

CVoskMenuWindow::CVoskMenuWindow(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_kFirstControl("FirstControl", false)
{
    m_kFirstControl.SetOwner(this);
}

CVoskMenuWindow::~CVoskMenuWindow()
{
    m_kFocusEvents.RemoveAll(true);
    m_kCameras.Clear();
    m_kFocus.Reset();
    // Fields are not owned and may outlive the window, so they must not keep a pointer to it. A
    // field that has since moved to another window keeps that one.
    for (CVoskMenuControlField* field : m_aFields)
        if (field && field->GetWindow() == this)
            field->SetWindow(nullptr);
}

bool CVoskMenuWindow::AddControlField(CVoskMenuControlField* field)
{
    if (!field)
        return false;
    // A field that does not fit keeps its old window pointer, so it never names a window that does
    // not list it because of this call.
    if (!m_aFields.Add(field)) {
        VoskLevelLog("Menu window '%s' has too many control fields: '%s' is left out", GetName().GetChars(),
                     field->GetName().GetChars());
        return false;
    }
    field->SetWindow(this);
    return true;
}

// Only the list entry goes; the field's own window pointer is not changed here.
void CVoskMenuWindow::RemoveControlField(CVoskMenuControlField* field) { VoskArrayRemove(m_aFields, field); }

void CVoskMenuWindow::CollectCameras(CApplication* application)
{
    // Climbs to the top of the scene graph, so cameras placed outside the window's own branch are
    // found too.
    NiAVObject* top = GetSceneNode();
    while (top && top->GetParent())
        top = top->GetParent();
    // Emptied first, so the list does not keep cameras of an earlier scene when the top is not an
    // NiNode.
    m_kCameras.Clear();
    if (auto* scene = NiDynamicCast<NiNode>(top))
        m_kCameras.Collect(scene, application ? application->GetRenderer() : nullptr, false);
}

CVoskMenuControlInteractive* CVoskMenuWindow::GetFocus() const
{
    // The cast holds because SetFocus alone stores a control in this handle, and it accepts only
    // interactive ones.
    return static_cast<CVoskMenuControlInteractive*>(m_kFocus.Get());
}

void CVoskMenuWindow::SetFocus(CVoskMenuControlInteractive* control)
{
    CVoskMenuControlInteractive* old = GetFocus();
    if (control == old)
        return;
    // A refused control leaves the old focus in place.
    if (control && !control->IsFocusable())
        return;
    // Hooks and property changes below may remove either control.
    CVoskGameObjectWeak newHandle(control);
    CVoskGameObjectWeak self(this);
    if (old) {
        CVoskGameObjectWeak oldHandle(old);
        // m_kFocus still names the old control while this hook runs. The property is then cleared
        // only if it still asks for the focus, so a change that is already requested is not made
        // twice.
        old->OnFocusChanged(false);
        if (oldHandle.Get() && old->GetFocussed().GetRequested())
            old->GetFocussed().Set(false);
        if (!self.Get())
            return;
    }
    // If the new control died during the old one's hook, the handle gives null: the window ends
    // without focus and the events below still fire.
    m_kFocus = newHandle;
    if (auto* now = static_cast<CVoskMenuControlInteractive*>(newHandle.Get())) {
        now->OnFocusChanged(true);
        if (newHandle.Get() && !now->GetFocussed().GetRequested())
            now->GetFocussed().Set(true);
        if (!self.Get())
            return;
    }
    InvokeMenuEvents(m_kFocusEvents, this, this);
}

void CVoskMenuWindow::MoveFocus(CVoskMenuControlInteractive::Link link)
{
    CVoskMenuControlInteractive* focus = GetFocus();
    if (focus) {
        CVoskMenuControlInteractive* candidate = InteractiveOf(focus->GetLink(link).GetControl(2));
        // Ends at a missing link, back at the focussed control, or after 101 candidates (steps 0
        // to 100). The limit is needed for chains such as A to B to C to B, which never return to
        // A.
        for (std::int32_t step = 0; candidate && candidate != focus && step <= kMaxFocusSteps; ++step) {
            if (candidate->IsFocusable()) {
                candidate->SetFocus(true);
                return;
            }
            candidate = InteractiveOf(candidate->GetLink(link).GetControl(2));
        }
        // No candidate could take the focus, so it stays where it is.
        return;
    }
    // A bound first control field rules out the search below, whether or not its control can be
    // focussed.
    if (m_kFirstControl.GetField(2)) {
        // A first control that cannot take the focus leaves it empty.
        if (CVoskMenuControlInteractive* first = InteractiveOf(m_kFirstControl.GetControl(2)))
            first->SetFocus(true);
        return;
    }
    for (std::uint32_t i = 0; i < m_aFields.GetSize(); ++i) {
        CVoskMenuControlField* field = m_aFields[i];
        CVoskMenuControlInteractive* control = field ? InteractiveOf(field->GetControl()) : nullptr;
        if (control && control->IsFocusable()) {
            control->SetFocus(true);
            return;
        }
    }
}

void CVoskMenuWindow::RefreshControls()
{
    // A control's Refresh may also remove this window, so the handle is tested before the field
    // list is read again.
    CVoskGameObjectWeak self(this);
    // Refreshes may add or remove fields: walk by index, count read each step.
    for (std::uint32_t i = 0; i < m_aFields.GetSize(); ++i) {
        CVoskMenuControlField* field = m_aFields[i];
        if (CVoskMenuControl* control = field ? field->GetControl() : nullptr)
            control->Refresh();
        if (!self.Get())
            return;
    }
    Refresh();
}

bool CVoskMenuWindow::OnActionPressed(std::int32_t action, std::int32_t)
{
    return VoskMenuMoveFocusForAction(this, action);
}

bool CVoskMenuWindow::HandleInputEvent(CVoskInputDevice*, std::int32_t key, bool shift)
{
    if (key != KEYB_TAB)
        return false;
    if (shift)
        FocusTabPrev();
    else
        FocusTabNext();
    // Tab counts as handled even when the focus had nowhere to go.
    return true;
}

void CVoskMenuWindow::OnNodeShown(bool shown)
{
    if (NiAVObject* node = GetSceneNode()) {
        bool on = shown;
        WalkScene(node, &SwitchLight, &on, nullptr);
        // The states are refreshed after the switches change, as lights reach the geometry through
        // the effect state.
        node->Update(0.0f, true);
        node->UpdatePropertyState();
        node->UpdateEffectState();
    }
    if (CVoskMenuLevel* level = GetMenuLevel()) {
        if (shown)
            level->AddActiveWindow(this);
        else
            level->RemoveActiveWindow(this);
    }
}

void CVoskMenuWindow::OnRemovedFromLevel()
{
    // The level is used up here, before the base class deals with the removal.
    if (CVoskMenuLevel* level = GetMenuLevel()) {
        level->ForgetActiveWindow(this);
        RemoveControlsFrom(level);
    }
    CVoskMenuControl::OnRemovedFromLevel();
}

void CVoskMenuWindow::RemoveControlsFrom(CVoskGameLevel* level)
{
    // Collected before any is removed: a removed control loses its parent
    // link, which is how the window's controls are told apart.
    std::vector<CVoskGameObjectHandle> mine;
    // Looks through the whole level and follows each control's parents upwards, so controls nested
    // at greater depth are found as well as direct children.
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i) {
        auto* control = VoskMenuCast<CVoskMenuControl>(level->GetObjectAt(i));
        if (!control || control == this)
            continue;
        // Parent chains are short; the walk is bounded anyway against a cycle.
        std::uint32_t steps = 0;
        for (CVoskMenuControl* at = control->GetParentControl(); at && steps < 4096;
             at = at->GetParentControl(), ++steps)
            if (at == this) {
                mine.emplace_back(control);
                break;
            }
    }
    // Removing one control may take others along, so each is asked for its level again; the
    // handles keep them alive until the loop is done.
    for (CVoskGameObjectHandle& control : mine)
        if (CVoskGameLevel* in = control->GetLevel())
            in->RemoveGameObject(control.Get());
}

void CVoskMenuWindow::UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass)
{
    // A hidden window skips the drawing, but the base class still gets the pass.
    if (pass == 0 && !IsNodeHidden()) {
        // A scene without a camera draws nothing.
        if (CVoskNiCamera* camera = m_kCameras.GetCurrent())
            if (NiCamera* engineCamera = camera->GetCamera())
                engineCamera->RenderScene();
    }
    CVoskMenuControl::UpdatePass(context, pass);
}

CVoskMenuWindowType::CVoskMenuWindowType(const VoskString& name) : CVoskMenuControlType(name) {}

CVoskMenuWindowType::~CVoskMenuWindowType() = default;
