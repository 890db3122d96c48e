// Everything a car makes heard: its layered engine, tyre skid, impacts and
// scrapes chosen by strength and angle (at most four ordinary impacts at a
// time across all cars; the player's cars always sound), dust and water
// loops, the horn, the engine-on-fire loop that grows with damage and the
// two-stage turbo. Settings come from the car's sound settings file and the
// per-part files it names (data kind "Sound").
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"
#include "vehicle/sound/AudibleVehicleParts.h"

#include <cstdint>

class CSndSource;
class CVehicle;
class CVoskIniFile;
class CVoskIniSection;
struct CPhysicalCollisionEvent;

class CAudibleVehicle : public CVoskObjectNoCopy {
public:
    // The impacts sounding at once across all cars (the player's excepted).
    static constexpr std::int32_t kImpactLimit = 4;

    // One group of impact sounds: one per threshold, and the scrape.
    struct CMaterialBasedDamageSndHandleGroup {
        CVoskArray<CVoskRCPtr<CSndSource>> m_aImpacts;
        CVoskRCPtr<CSndSource> m_spSlide;
    };

    CAudibleVehicle(CVehicle* vehicle, std::uint32_t listener);
    virtual ~CAudibleVehicle();

    // Reads the car's sound settings file and the part files it names; false
    // (the car stays silent) when the damage or particle settings fail.
    virtual bool Load(CVoskIniFile* settings, std::uint32_t listener);
    virtual void Update(float dt);
    virtual void SetPosition(const NiPoint3& position);
    virtual void SetVelocity(const NiPoint3& velocity);
    virtual void OnCollision(const CPhysicalCollisionEvent& event);
    virtual void SetSurface(bool water);
    virtual void SetDustSurface(bool dust);

    // Loads and starts the engine layers named by the settings (human cars 1).
    bool LoadEngineSoundLayers(bool flag);
    // The engine layers of a file of its own, started at once (a car made
    // without sound settings).
    bool LoadEngineLayersFrom(const char* engineFile, bool prefer2D);
    void SetActive(bool on);
    void Suspend();
    void DisableTurbo();
    // The player's cars: their impacts are never dropped.
    void SetPriority(bool on) { m_ucImpactPriority = on ? 1 : 0; }
    void SoundHorn();
    void StartTurbo();
    void StopTurbo();

    bool LoadDamageSettings(CVoskIniFile* file);
    bool LoadParticleSettings(CVoskIniFile* file);

    bool IsLoaded() const { return m_ucLoaded != 0; }
    bool IsActive() const { return m_ucActive != 0; }
    bool IsSuspended() const { return m_ucSuspended != 0; }
    bool IsSounding() const { return m_ucLoaded && m_ucActive && !m_ucSuspended; }
    CSndSource* GetCurrentImpact() const { return m_spCurrentImpact.Get(); }
    const CMaterialBasedDamageSndHandleGroup* GetImpactGroup(std::uint32_t i) const
    {
        return i < m_aGroups.GetSize() ? m_aGroups[i] : nullptr;
    }
    std::uint32_t GetImpactThresholdCount() const { return m_aThresholds.GetSize(); }
    float GetImpactThreshold(std::uint32_t i) const { return m_aThresholds[i]; }
    CSndSource* GetDustSound() const { return m_spDust.Get(); }
    CSndSource* GetWaterSound() const { return m_spWater.Get(); }
    CVoskCarSoundLayerSet& GetLayers() { return m_kLayers; }
    CAudibleVehicleSkid& GetSkid() { return m_kSkid; }
    CAudibleVehicleHorn& GetHorn() { return m_kHorn; }
    CAudibleVehicleEngineOnFire& GetFire() { return m_kFire; }
    CAudibleVehicleTurbo& GetTurbo() { return m_kTurbo; }

    static std::int32_t GetImpactCount();
    // A new race starts with no impact sounding.
    static void ResetImpactCount();

private:
    // Stops and lets go of the current impact, giving its slot back.
    void ReleaseImpact();
    // A group of the damage file: impact sounds "0" .. impacts - 1 and "Slide".
    CMaterialBasedDamageSndHandleGroup* MakeImpactGroup(const CVoskIniSection* section,
                                                        std::uint32_t impacts) const;
    void StartLoop(CSndSource* sound, std::uint8_t flag, std::uint8_t& playing);
    void ApplySurface(CSndSource* sound, std::uint8_t flag, std::uint8_t& playing);

    std::uint8_t m_ucLoaded = 0;
    CVoskGameObjectWeak m_kVehicle;
    CVoskArray<CMaterialBasedDamageSndHandleGroup*> m_aGroups;
    std::uint8_t m_ucWaterOn = 0, m_ucDustOn = 0;
    std::uint8_t m_ucWaterPlaying = 0, m_ucDustPlaying = 0;
    CVoskRCPtr<CSndSource> m_spWater, m_spDust;
    float m_fSlideMaximum = 0.2f;
    CVoskArray<float> m_aThresholds;
    float m_fMinimalImpactTime = 0.5f;
    std::uint8_t m_ucLayeredEngine = 0;
    CVoskCarSoundLayerSet m_kLayers;
    bool m_bLayersInUse = false;
    VoskString m_sEnginePath;
    std::uint32_t m_uiListener = 0;
    CAudibleVehicleSkid m_kSkid;
    CAudibleVehicleHorn m_kHorn;
    CAudibleVehicleEngineOnFire m_kFire;
    CAudibleVehicleTurbo m_kTurbo;
    std::uint8_t m_ucActive = 1;
    std::uint8_t m_ucSuspended = 0;
    std::uint8_t m_ucTurboBlocked = 0;
    std::uint8_t m_ucDamageOn = 0, m_ucParticlesOn = 0, m_ucEngineOn = 0, m_ucSkidOn = 0, m_ucHornOn = 0,
                 m_ucFireOn = 0, m_ucTurboOn = 0;
    std::uint8_t m_ucImpactPriority = 0;
    CVoskRCPtr<CSndSource> m_spCurrentImpact;
    // Whether the current impact holds one of the process-wide slots.
    bool m_bImpactCounted = false;
    float m_fImpactTimer = 0.5f;
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
};
