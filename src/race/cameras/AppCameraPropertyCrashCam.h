// The effects layer of the race view: slow motion in dramatic moments
// (collisions, hard sliding, speed), a roll of the view after hits and
// while sliding, a wider view with wind and kick sounds under turbo beyond
// top speed, and the muffled sound of slow motion. Everything it changes
// on the clock, the camera and the sound it hands back on deactivation.
#pragma once

#include "race/cameras/CameraFramework.h"

#include <functional>
#include <memory>

class CSndEngine;
class CSndSource;
class CVehicle;
class CVoskClock;
struct SVehicleControlsSimple;

class CAppCameraPropertyCrashCam : public CVoskCameraPropertyStatic {
public:
    // One recent hit of the car (newest first), as the damage registration
    // keeps them.
    struct SHit {
        float m_fTime = 0.0f;
        float m_fDamage = 0.0f;
        float m_fImpact = 0.0f;
        bool m_bApplied = false;
        float m_fSideShare = 0.0f;
    };
    static constexpr std::uint32_t kMaxHits = 10;
    // Fills up to kMaxHits hits of the car, newest first; returns the count.
    using HitSource = std::function<std::uint32_t(CVehicle* car, SHit* hits)>;

    // The clock is the race's: held weakly, as the race's controller that
    // owns it may go before the level that holds this camera (then there is
    // no time scale to move or hand back).
    CAppCameraPropertyCrashCam(CVehicle* vehicle, std::weak_ptr<CVoskClock> clock, bool slowMotionAllowed);
    ~CAppCameraPropertyCrashCam() override;

    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Section "CrashCamera": "EnableEffect", "UseTiltFactor".
    void Load(CVoskIniFile* ini) override;

    // Where the car's recent hits come from (without one: the records its
    // damage registration has written).
    void SetHitSource(HitSource source) { m_kHits = std::move(source); }
    // The car's recent hits, newest first, at most kMaxHits.
    std::uint32_t GetHits(CVehicle* car, SHit* hits) const;

    float m_fTiltFactor = 0.2f;
    float m_fRollLevel = 0.0f;
    float m_fRollSign = 1.0f;
    float m_fFlyingLevel = 0.0f;
    float m_fControlLevel = 0.0f;
    float m_fTurboLevel = 0.0f;
    float m_fCollisionShort = 0.0f;
    float m_fCollisionLong = 0.0f;
    float m_fSavedTimeScale = -1.0f;
    float m_fSavedMasterVolume = -1.0f;
    std::uint32_t m_uiSampleCount = 0;
    float m_afSampleValue[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    float m_afSampleTime[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_bEnableEffect = true;
    float m_fFovTermTarget = 0.0f;
    float m_fFovTerm = -1.0f;
    float m_fBaseFovHorizontal = -1.0f;
    float m_fBaseFovVertical = -1.0f;
    float m_fLastKickInTime = 0.0f;
    std::int32_t m_iTurboSoundState = 0;
    bool m_bSlowMotionAllowed = true;
    float m_fSavedGameSoundVolume = 1.0f;
    // This frame's figures (tests and the benchmark read them).
    float m_fSlide = 0.0f;
    float m_fOverSpeed = 0.0f;
    float m_fSmoothedSpeed = 0.0f;

    CSndSource* GetWindSound() const { return m_spWind.Get(); }
    CSndSource* GetKickInSound() const { return m_spKickIn.Get(); }
    CSndSource* GetKickOutSound() const { return m_spKickOut.Get(); }

protected:
    // The car's top speed (km/h) and largest turbo boost factor, from its
    // physics car (0 and 1 without one).
    virtual void GetSpeedLimits(CVehicle* car, float& topSpeed, float& boost) const;

private:
    // The steps of a frame, in their order.
    // How far the car is over its top speed towards its boosted one (0..1).
    float UpdateOverSpeed(CVehicle* car, float speed);
    // The speed ratio s (0..1) smoothed over the last 0.2 s.
    float UpdateSmoothedSpeed(float s, float now);
    // How much the car slides: its motion against its heading, at speed.
    float UpdateSlide(const NiPoint3& direction, const NiPoint3& forward, float smoothed);
    // The control and turbo levels; true while the turbo is pulled.
    bool UpdateControlLevels(const SVehicleControlsSimple& controls, float smoothed, float k);
    void UpdateFlying(float smoothed, float onGround, float k);
    // Moves the clock's time scale (when there is a clock); returns the rate
    // factor the roll shares.
    float UpdateSlowMotion(CVoskClock* clock, float slide, float smoothed, float over, float scale, float k);
    void UpdateTurboSound(CSndEngine* sound, CVehicle* car, float over, bool turbo, float dt, float now,
                          float& fovTerm, float& fovRate);
    void UpdateFieldOfView(CVoskNiCamera* camera, float fovTerm, float rate, float k);
    void UpdateRoll(NiCamera* view, const NiMatrix3& rotation, float slide, float onGround, float rate);
    void UpdateMuffledSound(CSndEngine* sound);

    float CollisionIntensity(CVehicle* car, float now, float window, float s) const;
    static void StartSound(CSndSource* source, bool loop);

    CVoskGameObjectWeak m_kVehicle;
    std::weak_ptr<CVoskClock> m_kClock;
    CVoskRCPtr<CSndSource> m_spWind;
    CVoskRCPtr<CSndSource> m_spKickIn;
    CVoskRCPtr<CSndSource> m_spKickOut;
    HitSource m_kHits;
};
