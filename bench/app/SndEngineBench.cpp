// The sound engine's per-frame update with 64 sources, 32 of them playing 3D
// sources that cross their range as they move, on a back end whose device
// calls cost nothing: the engine's own work per frame, beside its goal of
// 200 microseconds.
#include "../BenchMain.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"

#include <cmath>
#include <vector>

namespace {

class CBenchSource : public CSndSource {
public:
    using CSndSource::CSndSource;
    bool DevicePlay(bool) override { return playing = true; }
    void DeviceStop() override
    {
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
        SSndSampleBlock* b = Allocate(64 * 1024, type);
        *loaded = b != nullptr;
        return b;
    }
    void Free(CSndType*, SSndSampleBlock*) override {}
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
};

class CBenchVoices : public CSndVoiceMgr {
public:
    CSndVoice* Allocate(CSndSource* s, CSndType*) override { return new CSndVoice(s); }
    void Release(CSndVoice* v) override { delete v; }
};

class CBenchEngine : public CSndEngine {
public:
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

void BM_SoundEngineUpdate64Sources(benchmark::State& state)
{
    CBenchEngine engine;
    engine.Initialize(2, 0x800000, false);
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        "t.ini",
        "[SndTypeGeneral]\nNrSndTypes=2\n[SndType0]\nName=CAR\nFileName=car\nVolume=1\nMaxRange=100\n"
        "PreloadOnSndTypeCreate=0\n[SndType1]\nName=UI\nFileName=ui\nVolume=1\nPreloadOnSndTypeCreate=0\n"));
    engine.LoadSoundTypes(ini.Get(), "Sound", 0);
    std::vector<CVoskRCPtr<CSndSource>> sources;
    for (int i = 0; i < 32; ++i) {
        sources.push_back(engine.CreateSource("CAR", true, 0));
        sources.back()->Play(true);
    }
    for (int i = 0; i < 32; ++i)
        sources.push_back(engine.CreateSource("UI", false, 0));
    int frame = 0;
    for (auto _ : state) {
        // Each 3D source circles at a radius that takes it in and out of range.
        for (int i = 0; i < 32; ++i) {
            const float a = 0.05f * static_cast<float>(frame + i * 7);
            const float r = 100.0f + 30.0f * std::sin(a);
            const float p[3] = {r * std::cos(a), r * std::sin(a), 0.0f};
            sources[static_cast<std::size_t>(i)]->SetPosition(p);
        }
        engine.Update();
        ++frame;
    }
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundEngineUpdate64Sources);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Sound engine update, 64 sources (32 playing 3D, crossing their range) per "
        "frame. Time is per frame; goal: under 200 us.\n");
}
