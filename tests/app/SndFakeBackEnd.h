// A scriptable back end for the sound engine: sources that "play" until told
// to stop, a memory manager that sizes samples from a table, and a voice
// manager with a voice limit. Lets the engine's logic be tested without a device.
#pragma once

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CFakeSndSource : public CSndSource {
public:
    using CSndSource::CSndSource;
    bool DevicePlay(bool loop) override
    {
        playing = true;
        looping = loop;
        ++plays;
        return true;
    }
    void DeviceStop() override
    {
        playing = false;
        ++stops;
        ReleaseVoices();
    }
    void SetDeviceVolume(float v) override { sentVolume = v; }
    void SetDevicePitch(float p) override { sentPitch = p; }
    void SetDeviceVolume3D(float v) override { sentVolume = v; }
    void SetDevicePitch3D(float p) override { sentPitch = p; }
    void SetDevicePan(float) override {}
    bool IsPlaying() override { return playing; }

    bool playing = false;
    bool looping = false;
    int plays = 0;
    int stops = 0;
    float sentVolume = -1.0f;
    float sentPitch = -1.0f;
};

class CFakeSndMemoryMgr : public CSndMemoryMgr {
public:
    CFakeSndMemoryMgr(CSndEngine* engine, std::map<std::string, std::uint32_t>* sizes)
        : CSndMemoryMgr(engine), m_pSizes(sizes)
    {
    }
    SSndSampleBlock* Load(CSndType* type, bool* loaded) override
    {
        auto it = m_pSizes->find(type->GetFileName().GetChars());
        SSndSampleBlock* block = Allocate(it == m_pSizes->end() ? 1024 : it->second, type);
        *loaded = block != nullptr;
        if (block)
            ++loads;
        return block;
    }
    void Free(CSndType*, SSndSampleBlock*) override { ++frees; }
    void MergeFreeRanges() override
    {
        std::uint32_t total = 0;
        for (CSndMemoryBlock* r : m_freeRanges) {
            total += r->m_uiSize;
            delete r;
        }
        m_freeRanges.RemoveAll();
        m_freeRanges.Add(NewRange(total));
    }
    int loads = 0;
    int frees = 0;

private:
    std::map<std::string, std::uint32_t>* m_pSizes;
};

class CFakeSndVoiceMgr : public CSndVoiceMgr {
public:
    CSndVoice* Allocate(CSndSource* source, CSndType*) override
    {
        if (inUse >= limit)
            return nullptr;
        ++inUse;
        return new CSndVoice(source);
    }
    void Release(CSndVoice* voice) override
    {
        --inUse;
        delete voice;
    }
    int limit = 1000;
    int inUse = 0;
};

class CFakeSndEngine : public CSndEngine {
public:
    ~CFakeSndEngine() override { Shutdown(); }
    CSndSource* CreateSourceForType(CSndType* type, bool is3D, std::int32_t listener) override
    {
        return new CFakeSndSource(this, type, is3D, listener);
    }
    CSndMemoryMgr* CreateMemoryMgr() override { return new CFakeSndMemoryMgr(this, &sizes); }
    CSndVoiceMgr* CreateVoiceMgr() override { return new CFakeSndVoiceMgr; }
    void SetRoomType(std::int32_t kind) override { m_iRoomType = kind; }
    std::int32_t ChooseProvider() override { return providerIndex; }
    bool SelectProvider(std::int32_t) override { return true; }
    bool StartDevice() override { return deviceWorks; }
    bool BeginDeviceOpen() override { return opensAfterPolls >= 0; }
    std::int32_t PollDeviceOpen() override
    {
        if (polls++ < opensAfterPolls)
            return SND_DEVICE_OPENING;
        return deviceWorks ? SND_DEVICE_OPEN : SND_DEVICE_FAILED;
    }
    void ApplyListener(std::int32_t index) override { appliedListeners.push_back(index); }

    CFakeSndMemoryMgr* Memory() const { return static_cast<CFakeSndMemoryMgr*>(GetMemoryMgr()); }
    CFakeSndVoiceMgr* Voices() const { return static_cast<CFakeSndVoiceMgr*>(GetVoiceMgr()); }

    std::map<std::string, std::uint32_t> sizes; // sample bytes by file name
    std::int32_t providerIndex = 0;
    bool deviceWorks = true;
    // -1: the device opens at once; n >= 0: it opens in the background and
    // reports after n polls that it is still opening.
    std::int32_t opensAfterPolls = -1;
    std::int32_t polls = 0;
    std::vector<std::int32_t> appliedListeners;
};

inline CFakeSndSource* AsFake(const CVoskRCPtr<CSndSource>& s)
{
    return static_cast<CFakeSndSource*>(s.Get());
}

// The sound-type settings of (name, file name) pairs, as the engine reads
// them; none is preloaded.
inline std::string FakeSndTypesText(const std::vector<std::pair<std::string, std::string>>& types)
{
    std::string text = "[SndTypeGeneral]\nNrSndTypes=" + std::to_string(types.size()) + "\n";
    for (std::size_t i = 0; i < types.size(); ++i)
        text += "[SndType" + std::to_string(i) + "]\nName=" + types[i].first +
                "\nFileName=" + types[i].second + "\nVolume=1\nPreloadOnSndTypeCreate=0\n";
    return text;
}

// A fake engine installed as the process's sound engine (in place of any
// other) and started, with the sound types loaded; null when it does not
// start. CSndEngine::DestroyInstance() takes it down.
inline CFakeSndEngine*
InstallFakeSndEngine(const std::vector<std::pair<std::string, std::string>>& types = {})
{
    CSndEngine::DestroyInstance();
    auto* engine = new CFakeSndEngine;
    CSndEngine::InstallInstance(engine);
    if (!engine->Initialize(0, 1 << 20, false))
        return nullptr;
    if (!types.empty()) {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile("types.ini", FakeSndTypesText(types).c_str()));
        engine->LoadSoundTypes(ini.Get(), "Sound", 0);
    }
    return engine;
}
