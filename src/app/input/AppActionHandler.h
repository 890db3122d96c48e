// The input side of an application state: the action-handler base the frame calls
// before and after the state's update, the bindings that tie actions to device
// controls, the ids of actions handlers create, and the edge helpers.
#pragma once

#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputDevice.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskInputManager;

class CAppActionHandler : public CVoskRC {
public:
    CAppActionHandler() = default;
    // Zeroes every device output of the input manager, so that outputs a handler
    // drove do not outlive it.
    ~CAppActionHandler() override;

    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void ProcessInput() {}
    virtual void PostProcessInput() {}
    virtual float GetRepeatDelay() { return 0.6f; }
    virtual float GetRepeatInterval() { return 0.2f; }
};

// One way of triggering an action: controls of one device that must be held
// together. The device must outlive the binding.
class CAppBinding : public CVoskObjectNoCopy {
public:
    using ControlList = CVoskArray<std::uint32_t>;

    CAppBinding(CVoskInputDevice* device, const ControlList& controls);
    virtual ~CAppBinding();

    // Called on each control as it is fetched; the base leaves it as it is.
    virtual void ConfigureControl(CVoskInputProperty* control);

    static void InitControlList(ControlList& out, std::uint32_t firstControl);
    static void CopyControlList(ControlList& out, const ControlList& list);

    // The device's control of the id at that index, after ConfigureControl; null
    // when the device has no such control.
    CVoskRCPtr<CVoskInputProperty> GetControl(std::uint32_t index);
    std::uint32_t GetControlCount() const { return m_controls.GetSize(); }
    CVoskInputDevice* GetDevice() const { return m_pkDevice; }

    // Gives the action one more combo made of the binding's controls. Several
    // bindings on one action are alternatives.
    static void BindAction(CVoskBindedAction* action, CAppBinding& binding);

private:
    CVoskInputDevice* m_pkDevice;
    ControlList m_controls;
};

// The application's input manager; null until the application registers it.
CVoskInputManager* GetInputManager();
// The application object registers its embedded manager when built and clears it
// (null) when it goes.
void SetInputManager(CVoskInputManager* manager);

// Ids of actions that handlers create: 2000, 2001, ... for the whole run.
std::int32_t NextInputActionId();
// A new bound action with the next id in the input manager; null without a manager.
void CreateInputAction(CVoskRCPtr<CVoskBindedAction>& out, const VoskString& name);
void RemoveInputAction(CVoskBindedAction* action);

// True once when pressed becomes true; latch keeps the state between calls.
bool PressedEdge(bool pressed, bool& latch);
// True once when pressed becomes false after being true.
bool ReleasedEdge(bool pressed, bool& latch);
