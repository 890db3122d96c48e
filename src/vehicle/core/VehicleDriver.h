// Drivers: game objects that steer one vehicle. Every frame a driver works
// out the race situation (before the start, racing, finished, race over,
// wrecked) and runs its handler for it, keeps stuck and upside-down timers,
// sets the controls through its controller, runs the controller's strategy
// and then updates its car at once, so that the car hands this frame's
// controls to the physics. A driver without a controller writes the car's
// control input directly. A driver holds a reference handle to its vehicle,
// which reads null once the vehicle is gone, enters itself into the race
// level's driver lists and keeps the cars that chase it as targets.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cstdint>

class CVehicle;
class CVehicleController;
struct CPhysicalCollisionEvent;

// A car that chases or attacks a driver's car: the four fixed slots around
// it (front, right, back, left) and any number added by the AI.
struct DriverTarget {
    NiPoint3 m_kDirection = NiPoint3(0, 0, 0);
    float m_fLength = 0.0f;
    CVoskGameObjectWeak m_kTarget;
    std::uint8_t m_ucFlag = 0;
    bool IsFixed() const
    {
        return m_kDirection.x * m_fLength != 0.0f || m_kDirection.y * m_fLength != 0.0f ||
               m_kDirection.z * m_fLength != 0.0f;
    }
};
class CVoskInputDevice;

class CVehicleDriver : public CVoskGameObject {
public:
    enum State {
        STATE_NOT_RUNNING = 0,
        STATE_RACING = 1,
        STATE_FINISHED = 2,
        STATE_RACE_OVER = 3,
        STATE_WRECKED = 4
    };

    CVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::uint32_t ownerValue = 0);
    ~CVehicleDriver() override;

    // Timers, state and its handler, the controls (Drive, for a driver
    // without controller), the strategy, then the car's update.
    void Update(const CVoskGameFrameContext& context) override;
    void OnAddedToLevel() override;
    void OnRemovedFromLevel() override;

    // Binds the driver to the vehicle (and the vehicle to the driver).
    void SetVehicle(CVehicle* vehicle);
    CVehicle* GetVehicle() const;
    // Human players' drivers go into the race level's human-driver list too.
    virtual bool IsHuman() const { return false; }
    // Cops' drivers go into the race level's cop list instead of the racers'.
    virtual bool IsCop() const { return false; }

    // The car's controller (the driver holds it); its strategy decides.
    void SetController(CVehicleController* controller);
    CVehicleController* GetController() const { return m_spController.Get(); }
    bool HasStrategy() const;

    // The handlers of the five states (empty here) and the collision notice.
    virtual void PrepareStandingStart(const CVoskGameFrameContext& context) { (void)context; }
    virtual void UpdateRacing(const CVoskGameFrameContext& context) { (void)context; }
    virtual void UpdateFinished(const CVoskGameFrameContext& context) { (void)context; }
    virtual void UpdateRaceOver(const CVoskGameFrameContext& context) { (void)context; }
    virtual void UpdateWrecked(const CVoskGameFrameContext& context) { (void)context; }
    virtual void OnCollision(const CPhysicalCollisionEvent& event) { (void)event; }
    using CVoskGameObject::OnCollision;

    // The race situation of the car from the level's race and physics flags.
    std::int32_t ComputeState() const;
    std::int32_t GetState() const { return m_iState; }
    float GetStuckTime() const { return m_fStuckTime; }
    float GetUpsideDownTime() const { return m_fUpsideDownTime; }
    void UpdateStuckTimers(float dt);
    // A parked or freshly respawned car starts its stuck and upside-down counts afresh.
    void ResetStuckTimers()
    {
        m_fStuckTime = 0.0f;
        m_fUpsideDownTime = 0.0f;
    }

    bool VehicleHasFinished() const;
    bool IsVehicleWrecked() const;
    bool UsesBrakeAsReverse() const;
    // Controls at rest, the given steering, then the handbrake while the car
    // still rolls faster than 0.1 m/s, else the brake (unless it reverses).
    void StopVehicle(const CVoskGameFrameContext& context, float steering);
    void StopDriving(const CVoskGameFrameContext& context) { StopVehicle(context, 0.0f); }

    void AddTarget(CVoskGameObject* object);
    void RemoveTarget(CVoskGameObject* object);
    std::int32_t CountTargets() const;
    std::uint32_t GetTargetEntryCount() const { return m_aTargets.GetSize(); }
    const DriverTarget& GetTarget(std::uint32_t i) const { return *m_aTargets[i]; }

    float m_fUpsideDownLimit = 5.0f;
    float m_fStuckDistance = 33.0f;
    float m_fStuckLimit = 3.0f;
    float m_fStuckMargin = 0.0f;
    std::uint32_t m_uiOwnerValue = 0;

protected:
    // The controls for this frame of a driver without controller; the base
    // lets go of everything.
    virtual void Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float dt);

    CVoskRefPropPtr<CVehicle> m_kVehicle;
    CVoskRCPtr<CVehicleController> m_spController;
    std::int32_t m_iState = STATE_NOT_RUNNING;
    NiPoint3 m_kRememberedPoint = NiPoint3(0, 0, 0);
    float m_fStuckTime = 0.0f;
    float m_fUpsideDownTime = 0.0f;
    CVoskArray<DriverTarget*> m_aTargets;
};

// The drivers' kind ("VehicleDriver"): NewObject makes a plain driver.
class CVehicleDriverType : public CVoskGameObjectType {
public:
    CVehicleDriverType();
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVehicleDriverType"; }
};
