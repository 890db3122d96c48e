// Input events from the frame's edges (see AppInputEvents.h).
#include "app/input/AppInputEvents.h"

#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"

namespace {

// Calls down or up for every control with a pressed or released edge. The device
// and each control are held and the list is walked by index: a handler may change
// or release the device (its list then empties) or re-create the devices.
template <class Down, class Up>
void ForEachEdge(CVoskInputDevice& device, Down down, Up up)
{
    const CVoskInputDeviceRef hold(&device);
    const auto& controls = device.GetControls();
    for (std::uint32_t i = 0; i < controls.GetSize(); ++i) {
        CVoskRCPtr<CVoskInputProperty> control = controls[i];
        if (!control.IsValid())
            continue;
        if (control->IsNewlyPressed())
            down(control.Get());
        else if (control->IsNewlyReleased())
            up(control.Get());
    }
}

} // namespace

void DispatchInputEvents(CVoskInputManager& manager, CVoskInputEventSink& sink)
{
    if (CVoskInputDevice* keyboard = manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0)) {
        ForEachEdge(
            *keyboard, [&](CVoskInputProperty* c) { sink.OnKeyDown(keyboard, c); },
            [&](CVoskInputProperty* c) { sink.OnKeyUp(keyboard, c); });
    }
    if (CVoskInputDevice* mouse = manager.GetDevice(VOSK_DEVICE_MOUSE, 0)) {
        ForEachEdge(
            *mouse,
            [&](CVoskInputProperty* c) {
                if (c->GetId() == MOUSE_X_MOVE || c->GetId() == MOUSE_Y_MOVE)
                    sink.OnMouseMove(mouse, c);
                else
                    sink.OnMouseButtonDown(mouse, c);
            },
            [&](CVoskInputProperty* c) {
                if (c->GetId() != MOUSE_X_MOVE && c->GetId() != MOUSE_Y_MOVE)
                    sink.OnMouseButtonUp(mouse, c);
            });
    }
    for (std::uint16_t index = 0; index < 2; ++index) {
        if (CVoskInputDevice* joystick = manager.GetDevice(VOSK_DEVICE_JOYSTICK, index)) {
            ForEachEdge(
                *joystick, [&](CVoskInputProperty* c) { sink.OnJoystickButtonDown(joystick, index, c); },
                [&](CVoskInputProperty* c) { sink.OnJoystickButtonUp(joystick, index, c); });
        }
    }
    const auto& actions = manager.GetActions();
    for (std::uint32_t i = 0; i < actions.GetSize(); ++i) {
        CVoskRCPtr<CVoskBindedAction> action = actions[i];
        if (!action.IsValid())
            continue;
        if (action->IsNewlyPressed(VOSK_INPUT_THRESHOLD))
            sink.OnActionPressed(action.Get());
        else if (action->IsNewlyReleased(VOSK_INPUT_THRESHOLD))
            sink.OnActionReleased(action.Get());
    }
}
