// The parts of a car's sound that load from their own settings files: tyre
// skid, horn, the engine-on-fire loop that grows with damage, and the
// two-stage turbo (an igniting sound, then a streaming loop).
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CSndSource;
class CVoskIniFile;

// Makes a 3D source of a sound type for the listener; null for an empty name
// or a type the engine does not know.
CVoskRCPtr<CSndSource> MakeVehicleSound(const char* typeName, std::uint32_t listener);

class CAudibleVehicleSkid {
public:
    virtual ~CAudibleVehicleSkid();
    void Load(CVoskIniFile* file, std::uint32_t listener);
    // Follows the target level with a time constant of 0.1 s.
    void Update(float dt);
    void SetPosition(const NiPoint3& p);
    void SetVelocity(const NiPoint3& v);
    void Stop();

    CVoskRCPtr<CSndSource> m_spSound;
    std::uint8_t m_ucLoaded = 0;
    std::uint8_t m_ucPlaying = 0;
    float m_fLevel = 0.0f;
    float m_fTarget = 0.0f;
    float m_fMinVolume = 0.0f, m_fMaxVolume = 1.0f, m_fMinPitch = 0.0f, m_fMaxPitch = 1.0f;
    float m_fThreshold = 0.2f;
};

class CAudibleVehicleHorn {
public:
    virtual ~CAudibleVehicleHorn();
    virtual void Load(CVoskIniFile* file, std::uint32_t listener);
    virtual void Update(float dt) { (void)dt; }
    virtual void SetPosition(const NiPoint3& p);
    virtual void SetVelocity(const NiPoint3& v);
    virtual bool IsReady() const { return true; }
    // Stops the horn when it sounds and plays it once.
    void Sound();
    void Stop();

    CVoskRCPtr<CSndSource> m_spSound;
    std::uint8_t m_ucLoaded = 0;
};

class CAudibleVehicleEngineOnFire {
public:
    struct SStep {
        CVoskRCPtr<CSndSource> m_spSound;
        float m_fMinimalDamage = 1.0f;
        float m_fVolume = 1.0f;
    };

    virtual ~CAudibleVehicleEngineOnFire();
    virtual void Load(CVoskIniFile* file, std::uint32_t listener);
    // Starts the current step's loop when it is not playing.
    virtual void Update(float dt);
    virtual void SetPosition(const NiPoint3& p);
    virtual void SetVelocity(const NiPoint3& v);
    virtual bool IsReady() const { return true; }
    // The last step whose minimal damage the damage reaches becomes current.
    void SetDamage(float damage);
    void StopCurrent();
    CSndSource* GetCurrentSound() const;

    CVoskArray<SStep*> m_aSteps;
    std::int32_t m_iCurrent = -1;
    float m_fLastDamage = 0.0f;
    std::uint8_t m_ucLoaded = 0;
};

class CAudibleVehicleTurbo {
public:
    enum State : std::uint32_t {
        STATE_IDLE = 0,
        STATE_IGNITING = 1,
        STATE_STREAMING = 2
    };

    virtual ~CAudibleVehicleTurbo();
    virtual void Load(CVoskIniFile* file, std::uint32_t listener);
    // Igniting done: the streaming loop starts.
    virtual void Update(float dt);
    virtual void SetPosition(const NiPoint3& p);
    virtual void SetVelocity(const NiPoint3& v);
    virtual bool IsReady() const { return true; }
    void Start();
    void Stop();
    // Both sounds stopped, the state kept.
    void Silence();

    CVoskRCPtr<CSndSource> m_spIgniting;
    CVoskRCPtr<CSndSource> m_spStreaming;
    std::uint8_t m_ucLoaded = 0;
    std::uint32_t m_uiState = STATE_IDLE;
};
