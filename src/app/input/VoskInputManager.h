// The input manager: creates the keyboard, mouse and joystick devices, updates them
// once a frame, and keeps the actions bound to their controls with the list of
// actions whose pressed state changed in the last update.
#pragma once

#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputDevice.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskCreator.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskInputManager {
public:
    using ActionArray = CVoskArray<CVoskRCPtr<CVoskBindedAction>>;
    using OutputActionArray = CVoskArray<CVoskRCPtr<CVoskOutputAction>>;

    CVoskInputManager() = default;
    CVoskInputManager(const CVoskInputManager&) = delete;
    CVoskInputManager& operator=(const CVoskInputManager&) = delete;
    virtual ~CVoskInputManager();

    // Registers the keyboard, mouse and joystick creators (in this order) and asks
    // each for devices 0, 1, 2 ... until one cannot be opened. window: the platform
    // window, which must outlive the devices.
    void Initialize(void* instance, void* window);
    // The frame step: every enabled device reads its state, then the actions whose
    // pressed state changed are listed.
    void Update(float time);
    // Lets the devices and creators go, then every action. Safe to call again.
    void Shutdown();
    bool IsInitialized() const { return m_bInitialized; }

    // A new bound action appended to the list (null when the list is full).
    CVoskRCPtr<CVoskBindedAction> CreateAction(std::int32_t id, const VoskString& name);
    CVoskBindedAction* FindAction(std::int32_t id);
    CVoskRCPtr<CVoskBindedAction> FindOrCreateAction(std::int32_t id, const VoskString& name);
    // Removes the action with the same id and (case ignored) name; others shift up.
    void RemoveAction(CVoskBindedAction* action);

    bool AddOutputAction(CVoskOutputAction* action);
    CVoskOutputAction* FindOutputAction(std::int32_t id);
    void RemoveOutputAction(CVoskOutputAction* action);
    // Zeroes the raw value of every output control of every device.
    void ResetOutputs();

    bool HasDevice(std::uint16_t kind, std::uint16_t index) const;
    CVoskInputDevice* GetDevice(std::uint16_t kind, std::uint16_t index) const;

    std::uint32_t GetDeviceCount() const { return m_devices.GetSize(); }
    CVoskInputDevice* GetDeviceAt(std::uint32_t i) const { return m_devices[i]; }
    const ActionArray& GetActions() const { return m_actions; }
    const OutputActionArray& GetOutputActions() const { return m_outputActions; }
    // Actions whose pressed state changed in the last update; valid until the next.
    const ActionArray& GetChangedActions() const { return m_changedActions; }
    void* GetWindow() const { return m_pWindow; }
    // Changes whenever an action or output action is added or removed: what a
    // caller found by id stays valid while it stands.
    std::uint32_t GetActionGeneration() const { return m_uiActionGeneration; }

    // Registers a device creator for a kind (owned); Initialize registers the
    // standard three. Tests add their own devices this way.
    bool RegisterCreator(std::uint16_t kind, CBaseCreator<CVoskInputDevice>* creator);
    // Creates the devices of every registered creator.
    void CreateDevices();
    void ReleaseDevices();

private:
    struct CreatorEntry {
        std::uint16_t usKind;
        CBaseCreator<CVoskInputDevice>* pkCreator;
    };

    CVoskArray<CreatorEntry> m_creators;
    CVoskArray<CVoskInputDevice*> m_devices;
    ActionArray m_actions;
    std::uint32_t m_uiActionPos = 0;
    OutputActionArray m_outputActions;
    std::uint32_t m_uiOutputPos = 0;
    ActionArray m_changedActions;
    std::uint32_t m_uiActionGeneration = 0;
    bool m_bInitialized = false;
    void* m_pWindow = nullptr;
    void* m_pInstance = nullptr;
};
