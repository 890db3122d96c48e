// Drivers: game objects that steer one vehicle by writing its short control
// record every frame (the level updates drivers before vehicles). A driver
// holds a reference handle to its vehicle, which reads null once the vehicle
// is gone, and enters itself into the race level's driver lists.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cstdint>

class CVehicle;
class CVoskBindedAction;
class CVoskInputDevice;

class CVehicleDriver : public CVoskGameObject {
public:
    CVehicleDriver(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicleDriver() override;

    // Fills the vehicle's short record (Drive) while the vehicle lives.
    void Update(const CVoskGameFrameContext& context) override;
    void OnAddedToLevel() override;
    void OnRemovedFromLevel() override;

    // Binds the driver to the vehicle (and the vehicle to the driver).
    void SetVehicle(CVehicle* vehicle);
    CVehicle* GetVehicle() const { return m_kVehicle.Get(); }
    // Human players' drivers go into the race level's human-driver list too.
    virtual bool IsHuman() const { return false; }

protected:
    // The controls for this frame; the base lets go of everything.
    virtual void Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float dt);

    CVoskRefPropPtr<CVehicle> m_kVehicle;
};

// The human player's driver: reads the driving actions of the application's
// input manager (arrow keys or W A S D, space for the handbrake, and the first
// pad's stick and buttons) and steers with the car's steering tuning.
class CAppHumanVehicleDriver : public CVehicleDriver {
public:
    // The actions it reads; made on first use in the input manager.
    enum Action {
        ACTION_LEFT,
        ACTION_RIGHT,
        ACTION_THROTTLE,
        ACTION_BRAKE,
        ACTION_HANDBRAKE,
        ACTION_TURBO,
        ACTION_COUNT
    };

    CAppHumanVehicleDriver(const VoskString& name, CVoskGameObjectType* type);
    ~CAppHumanVehicleDriver() override;

    bool IsHuman() const override { return true; }

    // Creates the actions and binds keyboard 0 and joystick 0 (when present).
    void BindInput();
    CVoskBindedAction* GetAction(Action action) const { return m_aspActions[action].Get(); }
    // The steering now (-1 .. 1, positive right).
    float GetSteering() const { return m_fSteering; }

    // One steering step: the target (-1 .. 1) met at the car's steering rates,
    // limited by its speed-dependent steering range (see the .cpp).
    static float SteerTowards(const CPhysicalVehicle* car, float current, float target, float dt);

protected:
    void Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float dt) override;
    void ReleaseInput();

    CVoskRCPtr<CVoskBindedAction> m_aspActions[ACTION_COUNT];
    float m_fSteering = 0.0f;
    bool m_bBound = false;
    // Reverse: braking at a standstill engages reverse until the throttle is pressed.
    bool m_bReverse = false;
    // Time left before the automatic gearbox may change gear again.
    float m_fShiftTimer = 0.0f;
};

// The drivers' kind ("VehicleDriver"): NewObject makes a human driver.
class CVehicleDriverType : public CVoskGameObjectType {
public:
    CVehicleDriverType();
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVehicleDriverType"; }
    // A human driver for the vehicle, added to the vehicle's level; the
    // vehicle becomes a human player's.
    CAppHumanVehicleDriver* CreateHumanDriver(CVehicle* vehicle);
};
