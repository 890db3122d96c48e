// The sound engine's per-frame update with 64 sources, 32 of them playing 3D
// sources that cross their range as they move, on a back end whose device
// calls cost nothing: the engine's own work per frame, beside its goal of
// 200 microseconds. Then the same frame on the real back end with a loopback
// device that mixes a frame's worth of sound (1/60 s of 44.1 kHz stereo),
// beside a plain OpenAL program that moves 32 looping sources and mixes the
// same frames on its own loopback device.
#include "../BenchMain.h"
#include "../BenchSndEngine.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "platform/sound/SndSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench_snd::CBenchEngine;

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

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60; // one 60 Hz frame of sound

// One second of a 16-bit mono tone.
std::vector<std::int16_t> Tone()
{
    std::vector<std::int16_t> samples(kRate);
    for (int i = 0; i < kRate; ++i)
        samples[std::size_t(i)] =
            std::int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate)));
    return samples;
}

// Where the 3D source i is in frame f: circling at a radius that takes it in
// and out of a range of 100.
void Circle(int i, int frame, float p[3])
{
    const float a = 0.05f * static_cast<float>(frame + i * 7);
    const float r = 100.0f + 30.0f * std::sin(a);
    p[0] = r * std::cos(a);
    p[1] = r * std::sin(a);
    p[2] = 0.0f;
}

// The tone as a WAV file in a folder of its own, which becomes the current
// directory while the engine reads it.
class ToneFolder {
public:
    ToneFolder()
    {
        m_kOld = std::filesystem::current_path();
        char pattern[] = "/tmp/sndbench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_kDir = pattern;
        std::filesystem::create_directories(m_kDir / "data" / "Sound");
        const std::vector<std::int16_t> tone = Tone();
        std::ofstream out(m_kDir / "data" / "Sound" / "tone.wav", std::ios::binary);
        auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const std::uint32_t bytes = std::uint32_t(tone.size() * 2);
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(kRate);
        u32(kRate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(bytes);
        out.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(bytes));
        out.close();
        std::filesystem::current_path(m_kDir);
    }
    ~ToneFolder()
    {
        std::filesystem::current_path(m_kOld);
        if (!m_kDir.empty())
            std::filesystem::remove_all(m_kDir);
    }
    bool Ready() const { return !m_kDir.empty(); }

private:
    std::filesystem::path m_kDir, m_kOld;
};

void BM_SoundEngineLoopbackFrame(benchmark::State& state)
{
    ToneFolder folder;
    if (!folder.Ready() || VfsAddPrefixDirectory("file:", "./") != 0) {
        state.SkipWithError("no folder for the sound file");
        return;
    }
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    if (!engine || !engine->Initialize(2, 0x800000, false)) {
        CSndEngine::DestroyInstance();
        SndSetOutputTarget(SND_OUTPUT_DEVICE);
        state.SkipWithError("no sound engine on a loopback device");
        return;
    }
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        "t.ini",
        "[SndTypeGeneral]\nNrSndTypes=2\n[SndType0]\nName=CAR\nFileName=tone\nVolume=1\nMaxRange=100\n"
        "[SndType1]\nName=UI\nFileName=tone\nVolume=1\n"));
    engine->LoadSoundTypes(ini.Get(), "Sound", 0);
    std::vector<CVoskRCPtr<CSndSource>> sources;
    for (int i = 0; i < 32; ++i) {
        sources.push_back(engine->CreateSource("CAR", true, 0));
        if (sources.back().Get())
            sources.back()->Play(true);
    }
    for (int i = 0; i < 32; ++i)
        sources.push_back(engine->CreateSource("UI", false, 0));
    std::vector<float> mixed(std::size_t(kFrameSamples) * 2);
    int frame = 0;
    std::int64_t playing = 0;
    bool rendered = true;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) {
            float p[3];
            Circle(i, frame, p);
            if (sources[std::size_t(i)].Get())
                sources[std::size_t(i)]->SetPosition(p);
        }
        engine->Update();
        rendered = SndRenderLoopback(mixed.data(), kFrameSamples) && rendered;
        for (int i = 0; i < 32; ++i)
            playing += sources[std::size_t(i)].Get() && sources[std::size_t(i)]->IsPlaying() ? 1 : 0;
        ++frame;
    }
    if (!rendered)
        state.SkipWithError("the loopback device mixed nothing");
    // Sources out of range are not mixed: the plain program mixes all 32.
    state.counters["playing"] = double(playing) / double(frame > 0 ? frame : 1);
    sources.clear();
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}
BENCHMARK(BM_SoundEngineLoopbackFrame)->Unit(benchmark::kMicrosecond);

// The reference: looping OpenAL sources of the same tone (as many as the
// engine mixes, and all 32), moved as the engine's 3D sources are and clamped
// to the same range, mixed on a loopback device of the same format.
void BM_Reference_OpenALLoopbackFrame(benchmark::State& state)
{
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            kRate,
                            0};
    ALCcontext* context = device && render ? alcCreateContext(device, attrs) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    const std::vector<std::int16_t> tone = Tone();
    const int voices = int(state.range(0));
    ALuint buffer = 0, sources[32] = {};
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * 2), kRate);
    alGenSources(voices, sources);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    for (int i = 0; i < voices; ++i) {
        const ALuint source = sources[i];
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_MAX_DISTANCE, 100.0f);
        alSourcePlay(source);
    }
    std::vector<float> mixed(std::size_t(kFrameSamples) * 2);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < voices; ++i) {
            float p[3];
            Circle(i, frame, p);
            alSource3f(sources[i], AL_POSITION, p[0], p[1], p[2]);
        }
        render(device, mixed.data(), kFrameSamples);
        ++frame;
    }
    alDeleteSources(voices, sources);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_Reference_OpenALLoopbackFrame)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Sound engine update, 64 sources (32 playing 3D, crossing their range) per "
        "frame. Time is per frame; goal: under 200 us.\n"
        "BM_SoundEngineLoopbackFrame: the same frame on the real back end, mixing 1/60 s of 44.1 kHz\n"
        "stereo on a loopback device (counter: sources it mixes), beside BM_Reference_OpenALLoopbackFrame:\n"
        "plain OpenAL moving 8 or 32 looping sources of the same tone and mixing the same frames on its\n"
        "own loopback device.\n");
}
