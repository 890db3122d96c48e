// A sound engine whose device calls cost nothing, for the benchmarks that
// measure the engine's own work: sources that only keep their playing flag,
// sample memory that hands out blocks without reading, and a voice per source.
#pragma once

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"

#include <cstdint>

namespace bench_snd {

// Stands in for a sound device beneath the real engine code. CBenchEngine's create methods hand
// the base engine the source, memory and voice types defined here, so its calls end in a flag, a
// block allocation or a small heap object. No sample data is read on the way.
class CBenchSource : public CSndSource {
public:
    using CSndSource::CSndSource;
    bool DevicePlay(bool) override { return playing = true; }
    void DeviceStop() override
    {
        // The flag drops before the voices go back, so IsPlaying is already false during the
        // release.
        playing = false;
        ReleaseVoices();
    }
    void SetDeviceVolume(float) override {}
    void SetDevicePitch(float) override {}
    void SetDevicePan(float) override {}
    bool IsPlaying() override { return playing; }
    bool playing = false;
};

class CBenchMemory : public CSndMemoryMgr {
public:
    using CSndMemoryMgr::CSndMemoryMgr;
    SSndSampleBlock* Load(CSndType* type, bool* loaded) override
    {
        // Each type gets 64 KiB whatever its real sample size; a null block is reported through
        // loaded as false.
        SSndSampleBlock* b = Allocate(64 * 1024, type);
        *loaded = b != nullptr;
        return b;
    }
    void Free(CSndType*, SSndSampleBlock*) override {}
    void MergeFreeRanges() override
    {
        // Sizes are summed before each range is deleted, then one range of the total replaces
        // them: 64 KiB and 32 KiB become 96 KiB.
        std::uint32_t total = 0;
        for (CSndMemoryBlock* r : m_freeRanges) {
            total += r->m_uiSize;
            delete r;
        }
        m_freeRanges.RemoveAll();
        m_freeRanges.Add(NewRange(total));
    }
};

class CBenchVoices : public CSndVoiceMgr {
public:
    CSndVoice* Allocate(CSndSource* s, CSndType*) override { return new CSndVoice(s); }
    void Release(CSndVoice* v) override { delete v; }
};

class CBenchEngine : public CSndEngine {
public:
    // Shutdown runs here because virtual calls made from the base destructor would no longer reach
    // this class's overrides.
    ~CBenchEngine() override { Shutdown(); }
    CSndSource* CreateSourceForType(CSndType* t, bool is3D, std::int32_t l) override
    {
        return new CBenchSource(this, t, is3D, l);
    }
    CSndMemoryMgr* CreateMemoryMgr() override { return new CBenchMemory(this); }
    CSndVoiceMgr* CreateVoiceMgr() override { return new CBenchVoices; }
    void SetRoomType(std::int32_t) override {}
    std::int32_t ChooseProvider() override { return 0; }
    bool SelectProvider(std::int32_t) override { return true; }
};

} // namespace bench_snd
