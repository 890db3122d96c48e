// Action handlers and bindings (see AppActionHandler.h).
#include "app/input/AppActionHandler.h"

#include "app/input/VoskInputManager.h"

namespace {
// Handlers reach the input manager through this one unowned pointer, and new actions take their
// ids from the counter beside it. A binding turns a list of control ids into a combo on such an
// action. The manager has to be registered before a handler creates its actions, or
// CreateInputAction leaves them null.
CVoskInputManager* g_pkInputManager = nullptr;
std::int32_t g_iNextInputActionId = 2000;
} // namespace

CAppActionHandler::~CAppActionHandler()
{
    if (CVoskInputManager* manager = GetInputManager())
        manager->ResetOutputs();
}

CAppBinding::CAppBinding(CVoskInputDevice* device, const ControlList& controls)
    : m_pkDevice(device), m_controls(controls)
{
}

CAppBinding::~CAppBinding() = default;

void CAppBinding::ConfigureControl(CVoskInputProperty*) {}

void CAppBinding::InitControlList(ControlList& out, std::uint32_t firstControl)
{
    out.RemoveAll();
    out.Add(firstControl);
}

void CAppBinding::CopyControlList(ControlList& out, const ControlList& list) { out = list; }

// Ids are looked up on the device at each call, so ConfigureControl runs again on every fetch. The
// result is also null without a device or for an index past the list.
CVoskRCPtr<CVoskInputProperty> CAppBinding::GetControl(std::uint32_t index)
{
    CVoskRCPtr<CVoskInputProperty> control;
    if (m_pkDevice && index < m_controls.GetSize())
        control = m_pkDevice->FindControl(static_cast<std::int32_t>(m_controls[index]));
    if (control.IsValid())
        ConfigureControl(control.Get());
    return control;
}

void CAppBinding::BindAction(CVoskBindedAction* action, CAppBinding& binding)
{
    if (!action || binding.GetControlCount() == 0)
        return;
    // The first control opens a new combo and the others join it by the returned index. If
    // AddCombo fails with -1, AddControlToCombo ignores that index.
    const std::int32_t combo = action->AddCombo(binding.GetControl(0).Get());
    for (std::uint32_t i = 1; i < binding.GetControlCount(); ++i)
        action->AddControlToCombo(binding.GetControl(i).Get(), combo);
}

CVoskInputManager* GetInputManager() { return g_pkInputManager; }

void SetInputManager(CVoskInputManager* manager) { g_pkInputManager = manager; }

std::int32_t NextInputActionId() { return g_iNextInputActionId++; }

void CreateInputAction(CVoskRCPtr<CVoskBindedAction>& out, const VoskString& name)
{
    // Released first, so that the caller does not keep an old action when there is no manager.
    out.Release();
    if (CVoskInputManager* manager = GetInputManager())
        out = manager->CreateAction(NextInputActionId(), name);
}

void RemoveInputAction(CVoskBindedAction* action)
{
    // Keeps the action alive during the call, even if the manager held the last other reference.
    CVoskRCPtr<CVoskBindedAction> hold(action);
    if (CVoskInputManager* manager = GetInputManager())
        manager->RemoveAction(action);
}

// From a false latch, the inputs true, true, false, true return true, false, false, true. Starting
// with a true latch suppresses a button that is already down.
bool PressedEdge(bool pressed, bool& latch)
{
    if (!pressed) {
        latch = false;
        return false;
    }
    if (!latch) {
        latch = true;
        return true;
    }
    return false;
}

// Here the latch remembers that a press was seen: true, true, false, false returns false, false,
// true, false.
bool ReleasedEdge(bool pressed, bool& latch)
{
    if (pressed) {
        latch = true;
        return false;
    }
    if (latch) {
        latch = false;
        return true;
    }
    return false;
}
