// The sound engine: one process-wide instance that owns the sound groups and
// types, creates sources by type name, follows 3D sources against their
// listeners, restarts re-triggered sources through a waiting list and plays
// fire-and-forget sounds. While the sound is off it hands out silent dummy
// sources and answers every request with a neutral value. The device side is
// reached through the virtual operations a back end implements.
#pragma once

#include "app/sound/SndSource.h"
#include "app/sound/SndType.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CSndMemoryMgr;
class CSndVoiceMgr;
class CVoskIniFile;

// Listener record: orientation rows, velocity and position in the game's frame.
struct SSndListener {
    float afOrientation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float afVelocity[3] = {0, 0, 0};
    float afPosition[3] = {0, 0, 0};
};

// What PollDeviceOpen reports.
enum : std::int32_t {
    SND_DEVICE_OPENING = 0,
    SND_DEVICE_OPEN = 1,
    SND_DEVICE_FAILED = 2,
};

class CSndEngine : public CVoskObjectNoCopy {
public:
    // A source that is to start again once it has stopped.
    class CWaitingToPlayEntry : public CVoskRC {
    public:
        CSndSource* m_pSource = nullptr; // cleared when the source dies or plays
        std::uint8_t m_ucLoop = 0;
        std::int32_t m_iDelay = 1;
        std::int32_t m_iRetries = 0;
    };

    CSndEngine();
    CSndEngine(const CSndEngine&) = delete;
    CSndEngine& operator=(const CSndEngine&) = delete;
    // Detaches the sources and types that outlive the engine.
    virtual ~CSndEngine();

    virtual bool StartDevice() { return true; }
    // A back end whose device can take long to open starts the open here,
    // away from the main thread, and answers true; Update then asks
    // PollDeviceOpen until it reports. False: StartDevice opens it at once.
    virtual bool BeginDeviceOpen() { return false; }
    // SND_DEVICE_OPENING while the open runs, then SND_DEVICE_OPEN or
    // SND_DEVICE_FAILED; asked on the main thread.
    virtual std::int32_t PollDeviceOpen() { return SND_DEVICE_FAILED; }
    virtual void ShutdownDevice() {}
    virtual CSndSource* CreateSourceForType(CSndType* type, bool is3D, std::int32_t listener) = 0;
    virtual CSndType* CreateType();
    virtual CSndMemoryMgr* CreateMemoryMgr() = 0;
    virtual CSndVoiceMgr* CreateVoiceMgr() = 0;
    virtual void UpdateDevice() {}
    virtual void SetRoomType(std::int32_t kind) = 0;
    virtual std::int32_t ChooseProvider() = 0;
    virtual bool SelectProvider(std::int32_t index) = 0;
    virtual void ApplyListener(std::int32_t) {}
    virtual void SetSpeakerType(std::int32_t) {}

    // The process-wide instance (made by the back end on first use).
    static CSndEngine* CreateInstance();
    static void DestroyInstance();
    static CSndEngine* GetInstance();
    // Makes an engine the process-wide instance (the back end's CreateInstance).
    static void InstallInstance(CSndEngine* engine);

    // Sound folders of types resolve to files through this rule (the
    // application installs its data-path rule; the default is data/<folder>/<name>).
    using DataPathFunction = VoskString (*)(const char* folder, const char* name);
    static void SetDataPathFunction(DataPathFunction function);
    static VoskString GetDataPath(const char* folder, const char* name);

    // Starts the device unless the sound is off. A device that cannot start
    // answers false and leaves the engine silent: it then runs disabled and
    // hands out dummy sources. A device opened in the background answers
    // true at once; until it is open, types, groups and sources are made as
    // usual, looping plays and preloads wait for the device, single plays
    // and one-shots are let go as on a silent engine, and a device that
    // fails leaves the engine silent.
    bool Initialize(std::int32_t quality, std::int32_t poolSize, bool soundOff);
    void Shutdown();
    // Also finishes a device opened in the background once it is ready.
    void Update();

    std::int32_t AddListener();
    void SetListener(std::int32_t index, const float orientation[3][3], const float position[3],
                     const float velocity[3]);
    const SSndListener* GetListener(std::int32_t index) const;

    CVoskRCPtr<CSndSource> CreateSource(const char* typeName, bool is3D, std::int32_t listener);
    bool PlayOneShot(const char* typeName);
    void SetMasterVolume(float volume);
    float GetMasterVolume() const { return m_fMasterVolume; }
    float GetMasterPitch() const { return m_fMasterPitch; }

    bool LoadSoundGroups(CVoskIniFile* ini);
    bool LoadSoundTypes(CVoskIniFile* ini, const char* folder, std::int32_t mode);
    CVoskRCPtr<CSndType> FindType(const char* name) const;
    CSndGroup* FindGroup(const char* name) const;
    void SetGroupVolume(const char* group, float volume);
    float GetGroupVolume(const char* group) const;
    void SetGroupPitch(const char* group, float pitch);
    void ReleaseAllTypes();

    bool IsEnabled() const { return m_ucEnabled != 0; }
    bool IsRunning() const { return m_ucRunning != 0; }
    bool IsActive() const { return m_ucEnabled && m_ucRunning; }
    bool IsDeviceOpening() const { return m_ucOpening != 0; }
    // Active with its device open: what plays reaches the device.
    bool IsSounding() const { return IsActive() && !m_ucOpening; }
    std::int32_t GetQuality() const { return m_iQuality; }
    std::int32_t GetProviderIndex() const { return m_iProvider; }
    std::int32_t GetRoomType() const { return m_iRoomType; }
    std::int32_t GetSpeakerType() const { return m_iSpeakerType; }
    CSndMemoryMgr* GetMemoryMgr() const { return m_pMemoryMgr; }
    CSndVoiceMgr* GetVoiceMgr() const { return m_pVoiceMgr; }
    const CVoskArray<CVoskRCPtr<CSndGroup>>& GetGroups() const { return m_groups; }
    const CVoskArray<CVoskRCPtr<CSndType>>& GetTypes() const { return m_types; }
    const CVoskArray<CSndSource*>& GetSources2D() const { return m_sources2D; }
    const CVoskArray<CSndSource*>& GetSources3D() const { return m_sources3D; }
    const CVoskArray<CSndSource*>& GetTrackedSources() const { return m_tracked; }
    const CVoskArray<CVoskRCPtr<CSndSource>>& GetOneShots() const { return m_oneShots; }
    std::uint32_t GetWaitingCount() const { return m_waiting.GetSize(); }
    const CVoskArray<VoskString>& GetProviderNames() const { return m_providerNames; }

    // Called by sources.
    void RegisterSource(CSndSource* source, bool is3D);
    void UnregisterSource(CSndSource* source);
    void Track(CSndSource* source);
    void Untrack(CSndSource* source);
    void AddWaitingEntry(CSndSource* source, bool loop);
    // A looping play asked for before the device opened: it starts in the
    // update that finds the device open.
    void PlayWhenOpen(CSndSource* source);
    void ClearWaiting(CSndSource* source);
    bool IsProcessingWaiting() const { return m_ucProcessingWaiting != 0; }

protected:
    void ProcessWaitingList();
    void ApplyVolumes();
    void FinishDeviceOpen();
    // Loads a type's sample now when the type asks for it at creation.
    void Preload(CSndType* type);

    CVoskArray<CSndSource*> m_tracked; // playing 3D sources under range checks
    CVoskArray<CVoskRCPtr<CSndGroup>> m_groups;
    CVoskArray<CVoskRCPtr<CSndType>> m_types;
    CVoskArray<SSndListener> m_listeners;
    CVoskArray<VoskString> m_providerNames;
    CVoskArray<CVoskRCPtr<CSndSource>> m_oneShots;
    std::int32_t m_iProvider = -1;
    float m_fMasterVolume = 1.0f;
    float m_fMasterPitch = 1.0f;
    std::uint8_t m_ucEnabled = 1;
    std::uint8_t m_ucRunning = 0;
    std::uint8_t m_ucOpening = 0; // the device opens in the background
    std::int32_t m_iQuality = 0;
    std::int32_t m_iSpeakerType = 0;
    CVoskArray<CSndSource*> m_sources2D; // every living source, not counted
    CVoskArray<CSndSource*> m_sources3D;
    CSndMemoryMgr* m_pMemoryMgr = nullptr;
    CSndVoiceMgr* m_pVoiceMgr = nullptr;
    std::int32_t m_iRoomType = 0;
    CVoskArray<CVoskRCPtr<CWaitingToPlayEntry>> m_waiting;
    std::uint8_t m_ucProcessingWaiting = 0;
};

// The process-wide engine, created when needed.
CSndEngine* GetSoundEngine();
