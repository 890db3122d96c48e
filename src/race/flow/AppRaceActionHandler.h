// The race's input during play. The race handler makes one vehicle handler
// per human driver of the race level; each binds its player's controller
// preset to the player's input actions (ids 100..109 for player one, 110..119
// for player two), hands the driver the ids and the preset's analog settings,
// and itself reacts to the player's next-camera and pause presses. The driving
// actions are read by the human driver from the input manager by id.
#pragma once

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputDevice.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CAppFixedDatabase;
class CAppHumanVehicleDriver;
class CGameControllerBase;
class CPreset;
class CVehicle;
class CVoskInputDevice;
class CVoskOutputAction;

class CAppKVTVehicleActionHandler : public CAppActionHandler {
public:
    // The generic ids of the driving actions and their count (100..109).
    static constexpr std::int32_t kFirstActionId = 100;
    static constexpr std::int32_t kActionCount = 10;

    // database: where the preset is looked up (null: the application's).
    CAppKVTVehicleActionHandler(CVehicle* vehicle, CGameControllerBase* controller,
                                CAppFixedDatabase* database = nullptr);
    ~CAppKVTVehicleActionHandler() override;

    // For a race car of racer 1 or 2 (others: nothing): loads the car's
    // preset, takes the player's device (player two on a keyboard preset
    // shares keyboard 0; on another kind it takes index 1 when there is one),
    // makes or finds the player's ten actions on the preset's controls and
    // the outputs the preset names, and configures the car's human driver
    // (input and output on).
    void Activate() override;
    // Driver input and output off; removes every action and output activation
    // made or found; the preset's bindings cleared; preset id back to 1.
    void Deactivate() override;
    // Without a device: a pause request every frame (an unplugged controller
    // keeps the pause menu up). Otherwise next-camera steps this car's own
    // views, pause requests the pause menu, each once per press.
    void ProcessInput() override;

    // The player's id of a generic id: itself for player one; 110..119 for
    // 100..109 for player two (any other id unchanged).
    static std::int32_t GetPlayerActionId(std::int32_t genericId, bool secondPlayer);
    // The player's action of the generic id bound to the preset's controls
    // on the device (device kind of the preset, the index given): null when
    // the preset has no binding for it, no such device exists or the action
    // cannot be made. An existing action of the player's id is taken; a
    // control id the device lacks is left out of the combination.
    static CVoskRCPtr<CVoskBindedAction> CreateVehicleAction(std::uint16_t deviceIndex, const CPreset& preset,
                                                             std::int32_t genericId, std::int32_t playerId);
    // The driver's input configuration from the preset for the player.
    static void ConfigureDriver(CAppHumanVehicleDriver& driver, const CPreset& preset,
                                std::uint16_t deviceIndex, bool secondPlayer);

    std::int32_t GetPresetId() const { return m_iPresetId; }
    CVoskInputDevice* GetDevice() const { return static_cast<CVoskInputDevice*>(m_spDevice.Get()); }
    // The ten action slots in id order (null where unbound); empty when inactive.
    std::uint32_t GetActionCount() const { return m_aActions.GetSize(); }
    CVoskBindedAction* GetAction(std::uint32_t i) const { return m_aActions[i].Get(); }
    CVehicle* GetVehicle() const;

private:
    CAppFixedDatabase* Database() const;
    CAppHumanVehicleDriver* HumanDriver() const;
    void BindOutputs(const CPreset& preset, bool secondPlayer);

    CVoskGameObjectWeak m_kVehicle;
    CVoskRCPtr<CGameControllerBase> m_spController;
    CAppFixedDatabase* m_pkDatabase;
    std::int32_t m_iPresetId = 1;
    // Held, so a device the input manager lets go is not read freed.
    // The player's device, held by its count: a device's own Release lets go of
    // its controls, so a pointer typed as the device would never give its count back.
    CVoskRCPtr<CVoskRC> m_spDevice;
    bool m_bActive = false;
    CVoskArray<CVoskRCPtr<CVoskBindedAction>> m_aActions;
    // Output actions this handler added to the input manager.
    CVoskArray<CVoskRCPtr<CVoskOutputAction>> m_aOutputs;
};

class CAppRaceActionHandler : public CAppActionHandler {
public:
    explicit CAppRaceActionHandler(CGameControllerBase* controller, CAppFixedDatabase* database = nullptr);
    // Deactivates first.
    ~CAppRaceActionHandler() override;

    // One activated vehicle handler per entry of the race level's human-driver
    // list, in order.
    void Activate() override;
    // Each vehicle handler deactivated and let go.
    void Deactivate() override;
    // Each vehicle handler's input, then Escape's release asks for the pause
    // menu.
    void ProcessInput() override;
    void PostProcessInput() override;

    std::uint32_t GetVehicleHandlerCount() const { return m_aVehicleHandlers.GetSize(); }
    CAppKVTVehicleActionHandler* GetVehicleHandler(std::uint32_t i) const
    {
        return m_aVehicleHandlers[i].Get();
    }

private:
    CVoskRCPtr<CGameControllerBase> m_spController;
    CAppFixedDatabase* m_pkDatabase;
    CVoskArray<CVoskRCPtr<CAppKVTVehicleActionHandler>> m_aVehicleHandlers;
};
