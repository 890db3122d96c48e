// What the sound system's own files share: the records behind the handles,
// the one process-wide state, and the small conversions to OpenAL.
#pragma once

#include "platform/sound/SndSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

struct SndDriverRec {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 22050;
    int bits = 8;
    int channels = 2;
    bool loopback = false;
};

struct SndProviderRec {
    bool open = false;
    int roomType = 0;
    int speakerType = 0;
    int maxSamples = 16;
    int usedSamples = 0;
    bool efx = false;
    ALuint slot = 0;
    ALuint effect = 0;
};

struct SndListenerRec {
    HSndProvider provider = nullptr;
};

struct SndSampleData {
    ALuint buffer = 0;
    int rate = 0;
    int channels = 0;
    int frames = 0;
};

struct SndSampleRec {
    ALuint source = 0;
    bool is3D = false;
    HSndProvider provider = nullptr;
    const SndSampleData* data = nullptr;
    int loopCount = 1;
    int rate = 0;
    int status = SND_STATUS_DONE;
};

struct SndStreamRec {
    ALuint source = 0;
    ALuint buffers[4] = {};
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::uintptr_t handle = 0;
    bool handleOpen = false;
    int loopCount = 1;
    int loopsLeft = 1;
    int rate = 0;
    bool started = false;
    bool stopped = false;
    bool eof = false;
    std::vector<short> scratch;
};

namespace sndkit {

constexpr int kStreamBuffers = 4;
constexpr int kStreamFrames = 8192;
// Longest sample decoded into memory: 2^26 frames (about 25 minutes at 44.1 kHz).
constexpr sf_count_t kMaxSampleFrames = sf_count_t(1) << 26;

// A device open left to a worker thread: the worker fills in what it
// opened and then raises finished; the main thread takes it after joining.
struct SndPendingOpen {
    std::thread worker;
    std::atomic<bool> finished{false};
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 0, bits = 0, channels = 0;
};

struct SndState {
    SndFileOpenCallback open = nullptr;
    SndFileCloseCallback close = nullptr;
    SndFileSeekCallback seek = nullptr;
    SndFileReadCallback read = nullptr;
    int outputTarget = SND_OUTPUT_DEVICE;
    bool started = false;
    SndDriverRec* driver = nullptr;
    std::unique_ptr<SndPendingOpen> pending;
    SndProviderRec provider;
    SndListenerRec listener;
    bool listenerOpen = false;
    std::vector<SndSampleRec*> samples;
    std::vector<SndStreamRec*> streams;
    const char* lastError = "";

    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

inline SndState& State()
{
    static SndState s;
    return s;
}

inline void Fail(const char* text) { State().lastError = text; }

// Volume and pan values 0..127 as OpenAL gain and as a position on the
// listener's left-right axis.
inline float GainOf(int volume) { return std::clamp(volume, 0, 127) / 127.0f; }

inline void ApplyPan(ALuint source, int pan)
{
    const float x = std::clamp((pan - 63) / 63.0f, -1.0f, 1.0f);
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
}

// Pitch as the ratio of the wanted rate to the data's own rate.
inline void ApplyRate(ALuint source, int rate, int nativeRate)
{
    if (nativeRate > 0 && rate > 0)
        alSourcef(source, AL_PITCH, static_cast<float>(rate) / static_cast<float>(nativeRate));
}

// The provider's frame is left-handed with z forward; OpenAL looks along -z.
inline void ToAl(float& z) { z = -z; }

inline ALenum FormatOf(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// libsndfile's write hook for read-only virtual files.
sf_count_t NoWrite(const void*, sf_count_t, void*);

// Sample handles, 2D and 3D alike (SndSamples.cpp).
HSndSample NewSampleHandle(bool is3D, HSndProvider provider);
void FreeSampleHandle(HSndSample sample);
bool SetFile(HSndSample sample, const SndSampleData* data);
void StartSample(HSndSample sample);
void StopSample(HSndSample sample);
int SampleStatus(HSndSample sample);

} // namespace sndkit
