// How a car's controls come about. A driver sets its wishes through a
// CVehicleController, which forwards them to the car's strategy; once a frame
// the strategy runs its steering, gearbox, braking and drive-system parts
// (automatic shifting with a rev and speed limiter, ABS, a speed-dependent
// split of the drive between the axles, traction control) and writes the
// result into the car's control input and, clamped, its control record,
// which the car hands to the physics in its own update.
//
// A strategy made without a controller follows the car's control input as a
// driver wrote it directly (brake on every wheel, a quarter of the drive to
// each): the cars whose driver has no controller run it themselves.
#pragma once

#include "foundation/VoskFadeTimer.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameFrameContext.h"
#include "vehicle/physics/ControlWeightsRecord.h"

#include <cstdint>

class CVehicle;
class CVehicleController;
class CVehicleControllerStrategy;

// The parts of a strategy; each belongs to one strategy.
class CVehicleStrategyPart : public CVoskRC {
public:
    explicit CVehicleStrategyPart(CVehicleControllerStrategy* owner) : m_pkOwner(owner) {}
    ~CVehicleStrategyPart() override;
    virtual void Update(const CVoskGameFrameContext& context) { (void)context; }
    // Whether it intervened in its last update (braking and drive systems).
    virtual bool IsActive() const { return false; }

protected:
    CVehicleControllerStrategy* m_pkOwner;
};

class CSteeringStrategy : public CVehicleStrategyPart {
public:
    using CVehicleStrategyPart::CVehicleStrategyPart;
};
// Leaves the steering as the driver set it.
class CAdvancedSteeringStrategy : public CSteeringStrategy {
public:
    using CSteeringStrategy::CSteeringStrategy;
};
// Steering assist = |steering|.
class CAidedSteeringStrategy : public CSteeringStrategy {
public:
    using CSteeringStrategy::CSteeringStrategy;
    void Update(const CVoskGameFrameContext& context) override;
};

class CGearboxStrategy : public CVehicleStrategyPart {
public:
    using CVehicleStrategyPart::CVehicleStrategyPart;
};
// Keeps the driver's gear (a negative one becomes reverse).
class CManualGearboxStrategy : public CGearboxStrategy {
public:
    using CGearboxStrategy::CGearboxStrategy;
    void Update(const CVoskGameFrameContext& context) override;
};
// Shifts by engine speed, 0.75 s apart at least, and limits the speed
// forward and in reverse through the throttle.
class CAutomaticGearboxStrategy : public CGearboxStrategy {
public:
    static constexpr float kShiftPause = 0.75f;
    using CGearboxStrategy::CGearboxStrategy;
    void Update(const CVoskGameFrameContext& context) override;
    const VoskFadeTimer& GetShiftTimer() const { return m_kShiftTimer; }

private:
    VoskFadeTimer m_kShiftTimer;
};

class CBrakingStrategy : public CVehicleStrategyPart {
public:
    using CVehicleStrategyPart::CVehicleStrategyPart;
};
// The brake on all four wheels.
class CDefaultBrakingStrategy : public CBrakingStrategy {
public:
    using CBrakingStrategy::CBrakingStrategy;
    void Update(const CVoskGameFrameContext& context) override;
};
// Eases the brake of every wheel that turns slower than the ground, down to
// a fifth of the pedal at least.
class CABSBrakingStrategy : public CBrakingStrategy {
public:
    using CBrakingStrategy::CBrakingStrategy;
    void Update(const CVoskGameFrameContext& context) override;
    bool IsActive() const override { return m_bActive; }

private:
    bool m_bActive = false;
};

class CDriveSystemStrategy : public CVehicleStrategyPart {
public:
    using CVehicleStrategyPart::CVehicleStrategyPart;
};
// The front axle's share of the drive moves with the speed from the car's
// low-speed share to its high-speed share.
class CDefaultDriveSystemStrategy : public CDriveSystemStrategy {
public:
    using CDriveSystemStrategy::CDriveSystemStrategy;
    void Update(const CVoskGameFrameContext& context) override;
    // The four shares for a speed ratio (speed / top speed) and the car's
    // low and high shares and change start and stop ratios.
    static void Split(float q, float low, float high, float start, float stop, float out[4]);
};
// Starts from the default split and takes drive from slipping wheels,
// handing it to the gripping ones.
class CTCSDriveSystemStrategy : public CDriveSystemStrategy {
public:
    using CDriveSystemStrategy::CDriveSystemStrategy;
    void Update(const CVoskGameFrameContext& context) override;
    bool IsActive() const override { return m_bActive; }
    // The traction control of four drive values by the wheels' slips.
    static bool Apply(const float drive[4], const float slip[4], float out[4]);

private:
    bool m_bActive = false;
};

class CVehicleControllerStrategy : public CVoskRC {
public:
    enum {
        kDriveSystemCount = 2
    };

    // Follows the car's control input (see above).
    CVehicleControllerStrategy() = default;
    // Steering mode 0 advanced, 2 aided, else none; gearbox 1 automatic, 0
    // manual, else none; braking 0 ABS, else plain; drive system 0 default
    // split, 1 traction control.
    CVehicleControllerStrategy(CVehicleController* controller, std::int32_t steeringMode,
                               std::int32_t gearboxMode, std::int32_t brakingMode, std::int32_t driveSystem);
    ~CVehicleControllerStrategy() override;

    // One frame: the parts in order, then the car's input and record.
    virtual void Update(const CVoskGameFrameContext& context);
    // The record from the car's control input (a strategy without controller).
    void UpdateFromInput(CVehicle& vehicle);

    virtual void SetSteering(float value) { m_fSteering = value; }
    virtual void SetSecondAxis(float value) { m_fSecondAxis = value; }
    virtual void SetThrottle(float value) { m_fThrottle = value; }
    virtual void SetBrake(float value);
    virtual void SetTurbo(bool on) { SetTurboAmount(on ? 1.0f : 0.0f); }
    virtual void SetTurboAmount(float value) { m_fTurboAmount = value; }
    virtual void SetControlFactor(float value) { m_fControlFactor = value; }
    virtual void SetGear(std::int32_t gear) { m_iGear = gear; }
    virtual void SetControlFlagA(std::uint8_t on) { m_ucFlagA = on; }
    virtual void SetControlFlagB(std::uint8_t on) { m_ucFlagB = on; }
    virtual void SetHandbrakeFlag(std::uint8_t on) { m_ucHandbrake = on; }
    virtual bool UsesBrakeAsReverse() const { return false; }

    // Makes drive system i active (an empty entry or a bad index selects 1).
    void SelectDriveSystem(std::int32_t index);
    std::int32_t GetActiveDriveSystem() const { return m_iActiveDriveSystem; }
    CSteeringStrategy* GetSteeringStrategy() const { return m_spSteering.Get(); }
    CGearboxStrategy* GetGearboxStrategy() const { return m_spGearbox.Get(); }
    CBrakingStrategy* GetBrakingStrategy() const { return m_spBraking.Get(); }
    CDriveSystemStrategy* GetDriveSystem(std::int32_t i) const
    {
        return i >= 0 && i < kDriveSystemCount ? m_aspDriveSystems[i].Get() : nullptr;
    }

    // The car the strategy writes into (null without controller or once the car is gone).
    CVehicle* GetVehicle() const;
    CVehicleController* GetController() const { return m_pkController; }
    // The controller dies first: it clears its link here.
    void ForgetController() { m_pkController = nullptr; }

    // The record limited to its ranges (a value that is not a number takes
    // its resting value).
    static void Clamp(ControlWeightsRecord& record);

    // The wishes, as set; the parts read and change them.
    float m_fSteering = 0.0f;
    float m_fSecondAxis = 0.0f;
    float m_fThrottle = 0.0f;
    float m_fBrake = 0.0f;
    float m_fTurboAmount = 0.0f;
    float m_fControlFactor = 1.0f;
    std::int32_t m_iGear = 0;
    std::uint8_t m_ucFlagA = 0;
    std::uint8_t m_ucFlagB = 0;
    std::uint8_t m_ucHandbrake = 0;
    // Steering assist, brakes and drive shares the parts work out.
    ControlWeightsRecord m_kWorking;

protected:
    CVehicleController* m_pkController = nullptr;
    CVoskRCPtr<CSteeringStrategy> m_spSteering;
    CVoskRCPtr<CGearboxStrategy> m_spGearbox;
    CVoskRCPtr<CBrakingStrategy> m_spBraking;
    std::int32_t m_iActiveDriveSystem = 1;
    CVoskRCPtr<CDriveSystemStrategy> m_aspDriveSystems[kDriveSystemCount];
};
