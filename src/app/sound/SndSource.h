// A playing instance of a sound type: volume, pitch, pan, 3D position and
// velocity, its share of the type's sample and its voices. The device side
// is left to the back end; the dummy source plays nothing and is what the
// engine hands out while the sound is switched off.
#pragma once

#include "app/sound/SndType.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CSndEngine;
class CSndMemoryMgr;
class CSndVoiceMgr;
class CSndVoice;
struct SSndSampleBlock;

class CSndSource : public CVoskRC {
public:
    // Registers the source in the engine's 2D or 3D list (engine may be null).
    CSndSource(CSndEngine* engine, CSndType* type, bool is3D, std::int32_t listener);
    ~CSndSource() override;

    virtual bool DevicePlay(bool loop) = 0;
    virtual void DeviceStop() = 0;
    virtual void SetDeviceVolume(float volume) = 0;
    virtual void SetDevicePitch(float pitch) = 0;
    virtual void SetDeviceVolume3D(float) {}
    virtual void SetDevicePitch3D(float) {}
    virtual void SetDevicePan(float pan) = 0;
    virtual void SetDevicePosition(const float*) {}
    virtual void SetDeviceVelocity(const float*) {}
    virtual void UpdateDevice3D() {}
    virtual bool IsPlaying() = 0;
    virtual void DeviceHook(std::int32_t) {}
    // Stops, leaves the sample (freeing it when no user is left) and gives
    // the voices back.
    virtual void StopAndUnload();
    // Stops and forgets the voices.
    virtual void StopAndDropVoices();
    virtual VoskString GetDescription() const { return "<no desc>"; }

    bool Play(bool loop);
    void Stop();
    void SetVolume(float volume);
    void SetPitch(float pitch);
    void SetPan(float pan);
    void SetPosition(const float* position);
    void SetVelocity(const float* velocity);
    float GetEffectiveVolume() const;
    float GetEffectivePitch() const;
    bool AllocateVoices();
    // Range check against the listener; runs for tracked 3D sources each update.
    void Update3D();
    // Re-sends the effective volume or pitch to the 2D or 3D setter.
    void ApplyVolume();
    void ApplyPitch();

    CSndType* GetType() const { return m_spType.Get(); }
    CSndEngine* GetEngine() const { return m_pEngine; }
    SSndSampleBlock* GetSample() const { return m_pSample; }
    void ClearSample() { m_pSample = nullptr; }
    bool Is3D() const { return m_uc3D != 0; }
    bool IsLooping() const { return m_ucLoop != 0; }
    bool IsTracked() const { return m_ucTracked != 0; }
    float GetVolume() const { return m_fVolume; }
    float GetPitch() const { return m_fPitch; }
    float GetPan() const { return m_fPan; }
    float GetRangeFactor() const { return m_fRangeFactor; }
    std::int32_t GetListener() const { return m_iListener; }
    const float* GetPosition() const { return m_afPosition; }
    const float* GetVelocity() const { return m_afVelocity; }
    CVoskArray<CSndVoice*>& GetVoices() { return m_voices; }
    // The engine is going away: forget it and everything it owns.
    void DetachEngine();

protected:
    void Untrack();
    void ReleaseVoices();

    float m_fVolume = 1.0f;
    float m_fRangeFactor = 1.0f; // 0 while a one-shot 3D source is out of range
    float m_fPitch = 1.0f;
    float m_fPan = 0.0f;
    std::uint8_t m_ucLoop = 0;
    std::uint8_t m_uc3D = 0;
    std::uint8_t m_ucTracked = 0;
    std::uint8_t m_ucDying = 0;
    float m_afPosition[3] = {0, 0, 0};
    float m_fLastDistance2 = 9999999.0f;
    float m_afVelocity[3] = {0, 0, 0};
    std::int32_t m_iListener = 0;
    // Not counted: the engine detaches its sources before it dies.
    CSndEngine* m_pEngine;
    CSndMemoryMgr* m_pMemoryMgr = nullptr;
    CSndVoiceMgr* m_pVoiceMgr = nullptr;
    CVoskRCPtr<CSndType> m_spType;
    SSndSampleBlock* m_pSample = nullptr; // owned by the memory manager
    CVoskArray<CSndVoice*> m_voices;
};

// The silent source: every device operation does nothing and it never plays.
class CSndSourceDummy : public CSndSource {
public:
    explicit CSndSourceDummy(CSndEngine* engine) : CSndSource(engine, nullptr, false, 0) {}
    bool DevicePlay(bool) override { return true; }
    void DeviceStop() override {}
    void SetDeviceVolume(float) override {}
    void SetDevicePitch(float) override {}
    void SetDevicePan(float) override {}
    bool IsPlaying() override { return false; }
};
