// Turns the edges of the frame's input into events, in the order the frame and the
// state-wrapping handler deliver them: keyboard 0, mouse 0, joysticks 0 and 1, then
// the bound actions. Each device, control or action is held while its events run.
#pragma once

#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputDevice.h"

#include <cstdint>

class CVoskInputManager;

// Receiver of the input events; every handler does nothing by default.
class CVoskInputEventSink {
public:
    virtual ~CVoskInputEventSink() = default;

    virtual void OnKeyDown(CVoskInputDevice* /*device*/, CVoskInputProperty* /*control*/) {}
    virtual void OnKeyUp(CVoskInputDevice* /*device*/, CVoskInputProperty* /*control*/) {}
    // The movement controls "X_MOVE" and "Y_MOVE" on their pressed edge.
    virtual void OnMouseMove(CVoskInputDevice* /*device*/, CVoskInputProperty* /*control*/) {}
    virtual void OnMouseButtonDown(CVoskInputDevice* /*device*/, CVoskInputProperty* /*control*/) {}
    virtual void OnMouseButtonUp(CVoskInputDevice* /*device*/, CVoskInputProperty* /*control*/) {}
    virtual void OnJoystickButtonDown(CVoskInputDevice* /*device*/, std::uint16_t /*index*/,
                                      CVoskInputProperty* /*control*/)
    {
    }
    virtual void OnJoystickButtonUp(CVoskInputDevice* /*device*/, std::uint16_t /*index*/,
                                    CVoskInputProperty* /*control*/)
    {
    }
    virtual void OnActionPressed(CVoskBindedAction* /*action*/) {}
    virtual void OnActionReleased(CVoskBindedAction* /*action*/) {}
};

// Delivers the edges of the last update to the sink. Missing devices are skipped.
void DispatchInputEvents(CVoskInputManager& manager, CVoskInputEventSink& sink);
