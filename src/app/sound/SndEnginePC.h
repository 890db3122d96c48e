// The sound engine's back end on the platform sound system: the digital
// driver and its one 3D provider and listener, 2D and 3D samples and streams,
// sample data read through the virtual file system, and the conversions of
// volumes, pans, pitches and the game's axes into the sound system's terms.
#pragma once

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"
#include "app/sound/SndType.h"
#include "platform/sound/SndSystem.h"

#include <cstdint>

// Conversions (truncating): volume 0..1 -> 0..127; pan -1..1 -> 0..126;
// playback rate from a native rate and a pitch; game position (x, y, z) ->
// sound system (x, z, y); velocities also scaled by 0.001.
std::int32_t SndVolumeToDevice(float volume);
std::int32_t SndPanToDevice(float pan);
std::int32_t SndRateFromPitch(std::int32_t nativeRate, float pitch);
void SndPositionToDevice(const float in[3], float out[3]);
void SndVelocityToDevice(const float in[3], float out[3]);
// Room kinds 0..13 -> room environments; other kinds pass unchanged.
std::int32_t SndRoomEnvironmentOf(std::int32_t kind);
// Speaker kinds 0..3 -> the sound system's speaker types.
std::int32_t SndSpeakerTypeOf(std::int32_t kind);
// Output format of a quality 0..2; other qualities leave the values as they are.
void SndOutputFormatOf(std::int32_t quality, std::int32_t* rate, std::int32_t* bits, std::int32_t* channels);

class CSndEnginePC;

class CSndTypePC : public CSndType {
public:
    explicit CSndTypePC(CSndEngine* engine) : CSndType(engine) {}
    // Also makes the file name the full "file:" path of the ".wav" and reads its size.
    bool Load(const CVoskIniSection* section, const char* folder, std::int32_t mode) override;
    std::int32_t m_iFileSize = 0;
};

class CSndSourcePC : public CSndSource {
public:
    CSndSourcePC(CSndEnginePC* engine, CSndType* type, bool is3D, std::int32_t listener);
    ~CSndSourcePC() override;

    bool DevicePlay(bool loop) override;
    void DeviceStop() override;
    void SetDeviceVolume(float volume) override;
    void SetDevicePitch(float pitch) override;
    void SetDeviceVolume3D(float volume) override;
    void SetDevicePitch3D(float pitch) override;
    void SetDevicePan(float pan) override;
    void SetDevicePosition(const float* position) override;
    void SetDeviceVelocity(const float* velocity) override;
    bool IsPlaying() override;
    VoskString GetDescription() const override;

    HSndStream GetStream() const { return m_hStream; }
    HSndSample GetSampleHandle() const;

private:
    bool IsStreamed() const;
    std::int32_t NativeRate() const;
    CSndEnginePC* EnginePC() const;

    HSndStream m_hStream = nullptr;
};

class CSndMemoryBlockPC : public CSndMemoryBlock {
public:
    using CSndMemoryBlock::CSndMemoryBlock;
};

class CSndMemoryMgrPC : public CSndMemoryMgr {
public:
    using CSndMemoryMgr::CSndMemoryMgr;
    ~CSndMemoryMgrPC() override;
    SSndSampleBlock* Load(CSndType* type, bool* loaded) override;
    void Free(CSndType* type, SSndSampleBlock* block) override;
    void MergeFreeRanges() override;
    CSndMemoryBlock* NewRange(std::uint32_t size) override { return new CSndMemoryBlockPC(size); }
};

class CSndVoicePC2D : public CSndVoice {
public:
    CSndVoicePC2D(CSndSource* source, HSndSample sample) : CSndVoice(source), m_hSample(sample) {}
    HSndSample m_hSample;
};

class CSndVoicePC3D : public CSndVoice {
public:
    CSndVoicePC3D(CSndSource* source, HSndSample sample) : CSndVoice(source), m_hSample(sample) {}
    HSndSample m_hSample;
};

class CSndVoiceMgrPC : public CSndVoiceMgr {
public:
    explicit CSndVoiceMgrPC(CSndEnginePC* engine) : m_pEngine(engine) {}
    CSndVoice* Allocate(CSndSource* source, CSndType* type) override;
    void Release(CSndVoice* voice) override;

private:
    CSndEnginePC* m_pEngine; // owns this manager
};

class CSndEnginePC : public CSndEngine {
public:
    CSndEnginePC();
    ~CSndEnginePC() override;

    // The system's device opens on a worker thread (the loopback device at once).
    bool StartDevice() override;
    bool BeginDeviceOpen() override;
    std::int32_t PollDeviceOpen() override;
    void ShutdownDevice() override;
    CSndSource* CreateSourceForType(CSndType* type, bool is3D, std::int32_t listener) override;
    CSndType* CreateType() override { return new CSndTypePC(this); }
    CSndMemoryMgr* CreateMemoryMgr() override { return new CSndMemoryMgrPC(this); }
    CSndVoiceMgr* CreateVoiceMgr() override { return new CSndVoiceMgrPC(this); }
    // Streams are refilled here, on the main thread.
    void UpdateDevice() override;
    void SetRoomType(std::int32_t kind) override;
    std::int32_t ChooseProvider() override;
    bool SelectProvider(std::int32_t index) override;
    void ApplyListener(std::int32_t index) override;
    void SetSpeakerType(std::int32_t kind) override;

    // The file callbacks: every sound file is read through the virtual file system.
    static bool FileOpenCallback(const char* name, std::uintptr_t* handle);
    static void FileCloseCallback(std::uintptr_t handle);
    static int FileSeekCallback(std::uintptr_t handle, int offset, int origin);
    static int FileReadCallback(std::uintptr_t handle, void* buffer, int bytes);

    HSndDriver GetDriver() const { return m_hDriver; }
    HSndProvider GetProvider() const { return m_hProvider; }
    bool HasRoomTypes() const { return m_ucRoomSupport != 0; }
    void GetOutputFormat(std::int32_t* rate, std::int32_t* bits, std::int32_t* channels) const;

    // A source's position or velocity as sent for its listener: unchanged on
    // listener 0, else carried from listener L's frame into listener 0's.
    void ToListenerZero(std::int32_t listener, const float in[3], float out[3], bool velocity) const;

private:
    HSndDriver m_hDriver = nullptr;
    CVoskArray<HSndProvider> m_providers;
    HSndProvider m_hProvider = nullptr;
    std::uint8_t m_ucRoomSupport = 0;
    std::int32_t m_iRate = 22050;
    std::int32_t m_iBits = 8;
    std::int32_t m_iChannels = 2;
    HSndListener m_hListener = nullptr;
};
