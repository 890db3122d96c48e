// The human player's driver: once a frame it reads the player's bound input
// actions and turns them into the controls of the car's controller (steering
// with key build-up and centring or from an axis, throttle and brake with a
// short ramp for keys, turbo from the car's reserve, horn and siren, the
// respawn key with its delay) and drives the force-feedback outputs of the
// player's pad (collision jolts, turbo, airborne, surface rumble).
#pragma once

#include "app/input/VoskInputAction.h"
#include "foundation/VoskRC.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"

#include <cstdint>

class CVoskIniFile;
class CVoskInputManager;

// The analog-control settings of the main settings file: [General]
// "AnalogControlType" picks the section "ANALOG_CONTROL<type>" with six
// parameters; 0 is the steering scale at top speed, 1 at standstill (the
// others are read, so they appear in the file, and have no effect).
struct CAppAnalogControlSettings {
    std::int32_t m_iType = 1;
    float m_afParameters[6] = {0.62f, 0.8f, 0.6f, 0.15f, 4.0f, 5.0f};

    // Reads (adding missing keys with their defaults); a null file keeps the
    // defaults; the file is saved when keys were added.
    void Read(CVoskIniFile* mainSettings);
};

// What a human driver reads with: the ids of its input actions and of its
// force-feedback outputs in the input manager, and the analog settings of the
// player's controller preset. The race's action handler fills it in.
struct CAppDriverInputConfig {
    std::int32_t m_iSteerLeft = -1;
    std::int32_t m_iSteerRight = -1;
    std::int32_t m_iThrottle = -1;
    std::int32_t m_iBrake = -1;
    std::int32_t m_iRespawn = -1;
    std::int32_t m_iHandBrake = -1;
    std::int32_t m_iTurbo = -1;
    std::int32_t m_iHorn = -1;
    std::int32_t m_iCollideOutput = -1;
    std::int32_t m_iSkidOutput = -1;
    std::int32_t m_iBoostOutput = -1;
    std::int32_t m_iInAirOutput = -1;
    bool m_bAnalogSteering = false;
    bool m_bAnalogThrottle = false;
    bool m_bAnalogBrake = false;
    // The player's controller is a joystick (device kind 3).
    bool m_bJoystick = false;
    float m_fAnalogSensitivity = 1.0f;
    float m_fPressureSensitiveFactor = 1.0f;

    // The ids of player 0 (actions 100..109; outputs collide 0, skid 3,
    // boost 1, in-air 2) or player 1 (110..119; 5, 8, 6, 7); digital controls.
    static CAppDriverInputConfig ForPlayer(std::int32_t player);
};

class CAppHumanVehicleDriver : public CVehicleDriver {
public:
    CAppHumanVehicleDriver(const VoskString& name, CVoskGameObjectType* type);
    ~CAppHumanVehicleDriver() override;

    // A driver for a human player's car (player 0 or 1): a controller with
    // the player car's strategy and the player's input ids; it joins the
    // car's level. Input and force feedback stay off until the race's action
    // handler binds the player's controls and sets them. Null without a car.
    static CAppHumanVehicleDriver* Create(CVehicle* vehicle, std::int32_t player);

    bool IsHuman() const override { return true; }

    // Input reading, then force feedback (when on), then the driver's frame.
    void Update(const CVoskGameFrameContext& context) override;
    // Before the start: the handbrake while rolling, the headlights by the
    // time of day, first gear and no drive.
    void PrepareStandingStart(const CVoskGameFrameContext& context) override;
    // A car left on its roof is put back by itself.
    void UpdateRacing(const CVoskGameFrameContext& context) override;
    void UpdateFinished(const CVoskGameFrameContext& context) override { (void)context; }
    void UpdateRaceOver(const CVoskGameFrameContext& context) override { StopDriving(context); }
    void UpdateWrecked(const CVoskGameFrameContext& context) override { StopDriving(context); }
    // Arms the force-feedback jolt of a collision.
    void OnCollision(const CPhysicalCollisionEvent& event) override;
    using CVehicleDriver::OnCollision;

    void SetInputConfig(const CAppDriverInputConfig& config)
    {
        m_kInput = config;
        m_pkResolvedFrom = nullptr;
    }
    const CAppDriverInputConfig& GetInputConfig() const { return m_kInput; }
    // The input flag: the driver reads its input actions.
    void SetInputEnabled(bool on) { m_bInputEnabled = on; }
    bool IsInputEnabled() const { return m_bInputEnabled; }
    // The output flag: the driver drives its force-feedback outputs.
    void SetForceFeedbackEnabled(bool on) { m_bForceFeedbackEnabled = on; }
    bool IsForceFeedbackEnabled() const { return m_bForceFeedbackEnabled; }

    // One frame of input into the controller (nothing without a controller).
    void ReadInput(const CVoskGameFrameContext& context);
    // One frame of the force-feedback outputs.
    void UpdateForceFeedback(const CVoskGameFrameContext& context);

    // What the follow camera and the tests read.
    bool IsRespawning() const { return m_bRespawning; }
    float GetRespawnCountdown() const { return m_fRespawnCountdown; }
    // The steering state (-1 .. 1, positive right), as sent to the controller.
    float GetSteeringState() const { return m_fSteeringState; }
    bool IsCounterSteering() const { return m_bCounterSteering; }
    const CAppAnalogControlSettings& GetAnalogSettings() const { return m_kAnalog; }

private:
    // The car's steering tuning as the driver reads it.
    struct SteeringTuning {
        float fBuildUp = 0.15f;    // T0: build-up time from the centre (s)
        float fRate = 1.0f;        // R: steering per second
        float fMaxLock0 = 1.0f;    // largest lock at standstill
        float fMaxLock1 = 1.0f;    // ... at top speed
        float fMinLock0 = 0.0f;    // least held lock at standstill
        float fMinLock1 = 0.0f;    // ... at top speed
        float fSteerIn = 1.0f;     // Ki: axis steer-in rate
        float fReturn = 1.0f;      // Ko: axis return rate
        float fExponent = 1.0f;    // E: axis response exponent
        float fSpeedOffset = 0.0f; // Voff: axis speed offset (m/s)
        float fApplied = 0.0f;     // S: the steering the car applies now
    };
    static SteeringTuning TuningOf(const CVehicle* vehicle);

    float KeySteering(bool left, bool right, float dt, float speedShare, const SteeringTuning& tuning);
    float AnalogSteering(float left, float right, const CVehicle& vehicle);
    float JoystickSteering(float left, float right, float dt, float speedShare, const CVehicle& vehicle,
                           const SteeringTuning& tuning);
    void UpdateRespawn(CVehicle& vehicle, float dt);
    // The actions and outputs of the set as the manager has them by id, found
    // again whenever the manager's actions change.
    enum {
        kSteerLeft,
        kSteerRight,
        kThrottle,
        kBrake,
        kRespawn,
        kHandBrake,
        kTurbo,
        kHorn,
        kActionCount
    };
    enum {
        kCollisionOutput,
        kSurfaceOutput,
        kTurboOutput,
        kAirborneOutput,
        kOutputCount
    };
    void ResolveActions(CVoskInputManager* manager);
    void SetOutput(std::int32_t output, float value);

    CAppAnalogControlSettings m_kAnalog;
    bool m_bTurboWasActive = false;
    float m_fHoldTime = 0.0f;
    float m_fReleaseTime = 0.0f;
    float m_fSteeringState = 0.0f;
    float m_fSteeringAtChange = 0.0f;
    std::int32_t m_iHeldDirection = 0;
    float m_fBrakeRampTime = 0.0f;
    float m_fThrottleRampTime = 0.0f;
    bool m_bCounterSteering = false;
    float m_fRespawnCountdown = -1.0f;
    bool m_bRespawning = false;
    bool m_bHornLastFrame = false;
    float m_fLastAxis = 0.0f;
    CAppDriverInputConfig m_kInput;
    bool m_bInputEnabled = false;
    bool m_bForceFeedbackEnabled = false;
    bool m_bPulsePending = false;
    float m_fPulseStrength = 0.0f;
    float m_fPulseAge = 0.0f;
    float m_fAirborneTime = 0.0f;
    float m_fRumblePhase = 0.0f;
    CVoskInputManager* m_pkResolvedFrom = nullptr;
    std::uint32_t m_uiResolvedGeneration = 0;
    CVoskRCPtr<CVoskBindedAction> m_aspActions[kActionCount];
    CVoskRCPtr<CVoskOutputAction> m_aspOutputs[kOutputCount];
};
