// The sound system on OpenAL Soft (with EFX for rooms) and libsndfile (decoding).
#include "platform/sound/SndSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <dlfcn.h>

const char* const kSndFast2DProviderName = "Miles Fast 2D";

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

namespace {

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

SndState& State()
{
    static SndState s;
    return s;
}

void Fail(const char* text) { State().lastError = text; }

// Volume and pan values 0..127 as OpenAL gain and as a position on the
// listener's left-right axis.
float GainOf(int volume) { return std::clamp(volume, 0, 127) / 127.0f; }

void ApplyPan(ALuint source, int pan)
{
    const float x = std::clamp((pan - 63) / 63.0f, -1.0f, 1.0f);
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
}

// Pitch as the ratio of the wanted rate to the data's own rate.
void ApplyRate(ALuint source, int rate, int nativeRate)
{
    if (nativeRate > 0 && rate > 0)
        alSourcef(source, AL_PITCH, static_cast<float>(rate) / static_cast<float>(nativeRate));
}

// The provider's frame is left-handed with z forward; OpenAL looks along -z.
void ToAl(float& z) { z = -z; }

// ---- libsndfile virtual I/O over memory and over the file callbacks ----

struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->pos : (whence == SEEK_END ? f->size : 0);
    sf_count_t pos = base + offset;
    if (pos < 0 || pos > f->size)
        return -1;
    f->pos = pos;
    return pos;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t n = std::min(count, f->size - f->pos);
    if (n <= 0)
        return 0;
    std::memcpy(out, f->data + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}
sf_count_t NoWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

sf_count_t CbSeek(sf_count_t offset, int whence, void* user)
{
    auto* s = static_cast<SndStreamRec*>(user);
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max())
        return -1;
    int origin = whence == SEEK_CUR ? 1 : (whence == SEEK_END ? 2 : 0);
    return State().seek(s->handle, static_cast<int>(offset), origin);
}
sf_count_t CbTell(void* user) { return CbSeek(0, SEEK_CUR, user); }
sf_count_t CbLength(void* user)
{
    sf_count_t here = CbTell(user);
    sf_count_t end = CbSeek(0, SEEK_END, user);
    CbSeek(here, SEEK_SET, user);
    return end;
}
sf_count_t CbRead(void* out, sf_count_t count, void* user)
{
    auto* s = static_cast<SndStreamRec*>(user);
    int n = State().read(s->handle, out, static_cast<int>(std::min<sf_count_t>(count, 1 << 30)));
    return n < 0 ? 0 : n;
}

ALenum FormatOf(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// ---- streams ----

// Decodes the next buffer of a stream, rewinding for its loops; false at its end.
bool FillStreamBuffer(SndStreamRec* s, ALuint buffer)
{
    const int channels = s->info.channels;
    s->scratch.resize(static_cast<std::size_t>(kStreamFrames) * channels);
    sf_count_t got = 0;
    bool rewound = false;
    while (got < kStreamFrames && !s->eof) {
        sf_count_t n = sf_readf_short(s->file, s->scratch.data() + got * channels, kStreamFrames - got);
        if (n > 0) {
            got += n;
            rewound = false;
            continue;
        }
        // End of the file: another pass when loops are left (a file that gives
        // nothing after a rewind ends the stream).
        bool again = s->loopCount == 0 || --s->loopsLeft > 0;
        if (!again || rewound || sf_seek(s->file, 0, SEEK_SET) < 0) {
            s->eof = true;
            break;
        }
        rewound = true;
    }
    if (got == 0)
        return false;
    alBufferData(buffer, FormatOf(channels), s->scratch.data(),
                 static_cast<ALsizei>(got * channels * static_cast<sf_count_t>(sizeof(short))),
                 s->info.samplerate);
    return true;
}

void ServiceStream(SndStreamRec* s)
{
    if (!s->started || s->stopped)
        return;
    ALint processed = 0;
    alGetSourcei(s->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(s->source, 1, &buffer);
        if (!s->eof && FillStreamBuffer(s, buffer))
            alSourceQueueBuffers(s->source, 1, &buffer);
    }
    ALint queued = 0, state = 0;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // A source that ran dry between two services starts again.
    if (queued > 0 && state != AL_PLAYING)
        alSourcePlay(s->source);
}

void DetachData(const SndSampleData* data)
{
    for (SndSampleRec* r : State().samples)
        if (r->data == data) {
            alSourceStop(r->source);
            alSourcei(r->source, AL_BUFFER, 0);
            r->data = nullptr;
            r->status = SND_STATUS_DONE;
        }
}

// ---- rooms ----

const EFXEAXREVERBPROPERTIES kRoomPresets[] = {
    EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,   EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,      EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,     EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,  EFX_REVERB_PRESET_UNDERWATER,    EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,      EFX_REVERB_PRESET_PSYCHOTIC,
};

void LoadReverb(SndState& st, const EFXEAXREVERBPROPERTIES& p)
{
    ALuint e = st.provider.effect;
    st.effecti(e, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    st.effectf(e, AL_EAXREVERB_DENSITY, p.flDensity);
    st.effectf(e, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
    st.effectf(e, AL_EAXREVERB_GAIN, p.flGain);
    st.effectf(e, AL_EAXREVERB_GAINHF, p.flGainHF);
    st.effectf(e, AL_EAXREVERB_GAINLF, p.flGainLF);
    st.effectf(e, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
    st.effectf(e, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
    st.effectf(e, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
    st.effectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
    st.effectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
    st.effectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
    st.effectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
    st.effectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
    st.effectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
    st.effectf(e, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
    st.effectf(e, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
    st.effectf(e, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
    st.effectf(e, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
    st.effectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
    st.effectf(e, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
    st.effectf(e, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
    st.effectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
    st.effecti(e, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
}

template <class F>
bool LoadProc(F& out, const char* name)
{
    out = reinterpret_cast<F>(alGetProcAddress(name));
    return out != nullptr;
}

HSndSample NewSampleHandle(bool is3D, HSndProvider provider)
{
    SndState& st = State();
    if (!st.driver)
        return nullptr;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        Fail("No sample handle left");
        return nullptr;
    }
    auto* r = new SndSampleRec;
    r->source = source;
    r->is3D = is3D;
    r->provider = provider;
    st.samples.push_back(r);
    return r;
}

void FreeSampleHandle(HSndSample sample)
{
    if (!sample)
        return;
    SndState& st = State();
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    alDeleteSources(1, &sample->source);
    st.samples.erase(std::remove(st.samples.begin(), st.samples.end(), sample), st.samples.end());
    delete sample;
}

// A freshly set sample: its data attached, default volume, rate and pan.
bool SetFile(HSndSample sample, const SndSampleData* data)
{
    if (!sample || !data)
        return false;
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, static_cast<ALint>(data->buffer));
    sample->data = data;
    sample->rate = data->rate;
    sample->status = SND_STATUS_DONE;
    alSourcef(sample->source, AL_PITCH, 1.0f);
    alSourcef(sample->source, AL_GAIN, 1.0f);
    return true;
}

void StartSample(HSndSample sample)
{
    if (!sample || !sample->data)
        return;
    alSourcei(sample->source, AL_LOOPING, sample->loopCount == 0 ? AL_TRUE : AL_FALSE);
    alSourceRewind(sample->source);
    alSourcePlay(sample->source);
    sample->status = SND_STATUS_PLAYING;
}

void StopSample(HSndSample sample)
{
    if (!sample)
        return;
    alSourceStop(sample->source);
    sample->status = SND_STATUS_STOPPED;
}

int SampleStatus(HSndSample sample)
{
    if (!sample)
        return SND_STATUS_FREE;
    if (sample->status == SND_STATUS_PLAYING) {
        ALint state = 0;
        alGetSourcei(sample->source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED)
            sample->status = SND_STATUS_DONE;
    }
    return sample->status;
}

} // namespace

void SndSetFileCallbacks(SndFileOpenCallback open, SndFileCloseCallback close, SndFileSeekCallback seek,
                         SndFileReadCallback read)
{
    SndState& st = State();
    st.open = open;
    st.close = close;
    st.seek = seek;
    st.read = read;
}

int SndFileSize(const char* name)
{
    SndState& st = State();
    std::uintptr_t h = 0;
    if (!st.open || !name || !st.open(name, &h))
        return -1;
    int size = st.seek(h, 0, 2);
    st.close(h);
    return size;
}

bool SndFileRead(const char* name, void* dest, int bytes)
{
    SndState& st = State();
    std::uintptr_t h = 0;
    if (!st.open || !name || bytes < 0 || !st.open(name, &h))
        return false;
    int got = 0;
    while (got < bytes) {
        int n = st.read(h, static_cast<char*>(dest) + got, bytes - got);
        if (n <= 0)
            break;
        got += n;
    }
    st.close(h);
    return got == bytes;
}

void SndSetOutputTarget(int target) { State().outputTarget = target; }

bool SndRenderLoopback(float* out, int frames)
{
    SndState& st = State();
    if (!st.driver || !st.driver->loopback || !st.renderSamples || frames <= 0)
        return false;
    st.renderSamples(st.driver->device, out, frames);
    return true;
}

namespace {

// ALSA's own error lines (a missing "default" device and the like) say
// nothing a player can act on; the game says once that it runs silent.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Keeps the audio libraries' own log lines off the terminal: OpenAL's log
// level (unless the user set one) and the error handler of the ALSA library
// it loads.
void QuietAudioLibraries()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(ErrorHandler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&SilentAlsaError);
        // Kept loaded: the handler stays installed while OpenAL uses it.
    }
}

} // namespace

bool SndStartup()
{
    QuietAudioLibraries();
    State().started = true;
    return true;
}

void SndShutdown()
{
    SndState& st = State();
    SndAbandonDigitalDriver();
    if (st.driver)
        SndCloseDigitalDriver(st.driver);
    st.started = false;
}

const char* SndLastError() { return State().lastError; }

namespace {

// The system's default device and a context on it; both null, or the device
// without a context, when it cannot be opened. Touches no shared state: it
// runs on the worker of SndBeginOpenDigitalDriver.
void OpenSystemDevice(int rate, ALCdevice*& device, ALCcontext*& context)
{
    device = alcOpenDevice(nullptr);
    const ALCint attrs[] = {ALC_FREQUENCY, rate, 0};
    context = device ? alcCreateContext(device, attrs) : nullptr;
}

// Makes an opened device the driver, or closes it and says why not.
HSndDriver AdoptDevice(SndDriverRec* d)
{
    if (!d->device || !d->context || !alcMakeContextCurrent(d->context)) {
        if (d->context)
            alcDestroyContext(d->context);
        if (d->device)
            alcCloseDevice(d->device);
        delete d;
        Fail("No audio device");
        return nullptr;
    }
    State().driver = d;
    return d;
}

bool CanOpenDriver()
{
    SndState& st = State();
    if (!st.started) {
        Fail("Sound system not started");
        return false;
    }
    if (st.driver || st.pending) {
        Fail("Driver already open");
        return false;
    }
    return true;
}

} // namespace

HSndDriver SndOpenDigitalDriver(int rate, int bits, int channels)
{
    SndState& st = State();
    if (!CanOpenDriver())
        return nullptr;
    auto* d = new SndDriverRec;
    d->rate = rate;
    d->bits = bits;
    d->channels = channels;
    d->loopback = st.outputTarget == SND_OUTPUT_LOOPBACK;
    if (d->loopback) {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        st.renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback && st.renderSamples)
            d->device = openLoopback(nullptr);
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                rate,
                                ALC_HRTF_SOFT,
                                ALC_FALSE,
                                0};
        if (d->device)
            d->context = alcCreateContext(d->device, attrs);
    } else {
        OpenSystemDevice(rate, d->device, d->context);
    }
    return AdoptDevice(d);
}

bool SndBeginOpenDigitalDriver(int rate, int bits, int channels)
{
    SndState& st = State();
    if (st.outputTarget == SND_OUTPUT_LOOPBACK || !CanOpenDriver())
        return false;
    // The audio library's own data goes away as the process exits: a worker
    // still opening then is waited for first.
    static bool s_bExitWait = false;
    if (!s_bExitWait) {
        s_bExitWait = true;
        std::atexit(SndAbandonDigitalDriver);
    }
    auto pending = std::make_unique<SndPendingOpen>();
    pending->rate = rate;
    pending->bits = bits;
    pending->channels = channels;
    SndPendingOpen* p = pending.get();
    p->worker = std::thread([p] {
        OpenSystemDevice(p->rate, p->device, p->context);
        p->finished.store(true, std::memory_order_release);
    });
    st.pending = std::move(pending);
    return true;
}

bool SndPollDigitalDriver(HSndDriver* driver)
{
    SndState& st = State();
    *driver = nullptr;
    if (!st.pending) {
        Fail("No driver is opening");
        return true;
    }
    if (!st.pending->finished.load(std::memory_order_acquire))
        return false;
    st.pending->worker.join();
    auto* d = new SndDriverRec;
    d->device = st.pending->device;
    d->context = st.pending->context;
    d->rate = st.pending->rate;
    d->bits = st.pending->bits;
    d->channels = st.pending->channels;
    st.pending.reset();
    *driver = AdoptDevice(d);
    return true;
}

void SndAbandonDigitalDriver()
{
    SndState& st = State();
    if (!st.pending)
        return;
    st.pending->worker.join();
    if (st.pending->context)
        alcDestroyContext(st.pending->context);
    if (st.pending->device)
        alcCloseDevice(st.pending->device);
    st.pending.reset();
}

void SndCloseDigitalDriver(HSndDriver driver)
{
    SndState& st = State();
    if (!driver || driver != st.driver)
        return;
    while (!st.streams.empty())
        SndCloseStream(st.streams.back());
    while (!st.samples.empty())
        FreeSampleHandle(st.samples.back());
    if (st.provider.open)
        SndClose3DProvider(&st.provider);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(driver->context);
    alcCloseDevice(driver->device);
    delete driver;
    st.driver = nullptr;
}

void SndDriverFormat(HSndDriver driver, int* rate, int* bits, int* channels)
{
    if (!driver)
        return;
    if (rate)
        *rate = driver->rate;
    if (bits)
        *bits = driver->bits;
    if (channels)
        *channels = driver->channels;
}

bool SndEnumerate3DProviders(int* next, HSndProvider* provider, const char** name)
{
    if (!next || *next != 0 || !State().driver)
        return false;
    *next = 1;
    if (provider)
        *provider = &State().provider;
    if (name)
        *name = "Miles Fast 2D (OpenAL Soft)";
    return true;
}

int SndOpen3DProvider(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !st.driver)
        return 1;
    if (provider->open)
        return 0;
    *provider = SndProviderRec{};
    provider->open = true;
    // Rooms need the effect extension; without it the provider has none.
    if (alcIsExtensionPresent(st.driver->device, "ALC_EXT_EFX") && LoadProc(st.genEffects, "alGenEffects") &&
        LoadProc(st.deleteEffects, "alDeleteEffects") && LoadProc(st.effecti, "alEffecti") &&
        LoadProc(st.effectf, "alEffectf") && LoadProc(st.effectfv, "alEffectfv") &&
        LoadProc(st.genSlots, "alGenAuxiliaryEffectSlots") &&
        LoadProc(st.deleteSlots, "alDeleteAuxiliaryEffectSlots") &&
        LoadProc(st.sloti, "alAuxiliaryEffectSloti")) {
        alGetError();
        st.genSlots(1, &provider->slot);
        st.genEffects(1, &provider->effect);
        provider->efx = alGetError() == AL_NO_ERROR;
    }
    return 0;
}

void SndClose3DProvider(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !provider->open)
        return;
    for (SndSampleRec* r : st.samples)
        if (r->is3D && provider->efx)
            alSource3i(r->source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    if (provider->efx) {
        st.sloti(provider->slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        st.deleteSlots(1, &provider->slot);
        st.deleteEffects(1, &provider->effect);
    }
    provider->open = false;
    provider->efx = false;
}

int Snd3DRoomType(HSndProvider provider)
{
    if (!provider || !provider->open || !provider->efx)
        return -1;
    return provider->roomType;
}

void SndSet3DRoomType(HSndProvider provider, int environment)
{
    SndState& st = State();
    if (!provider || !provider->open || !provider->efx)
        return;
    if (environment < 0 || environment >= static_cast<int>(std::size(kRoomPresets)))
        return;
    provider->roomType = environment;
    LoadReverb(st, kRoomPresets[environment]);
    st.sloti(provider->slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(provider->effect));
}

int Snd3DSpeakerType(HSndProvider provider) { return provider ? provider->speakerType : 0; }

void SndSet3DSpeakerType(HSndProvider provider, int speakerType)
{
    // OpenAL Soft picks its speaker layout from the device and its configuration;
    // the choice is kept for those who ask.
    if (provider && provider->open)
        provider->speakerType = speakerType;
}

void SndSet3DProviderPreference(HSndProvider provider, const char* name, int value)
{
    if (provider && name && std::strcmp(name, "Maximum supported samples") == 0 && value > 0)
        provider->maxSamples = value;
}

HSndListener SndOpen3DListener(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !provider->open)
        return nullptr;
    st.listener.provider = provider;
    st.listenerOpen = true;
    alListener3f(AL_POSITION, 0, 0, 0);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    const float orient[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orient);
    return &st.listener;
}

void SndClose3DListener(HSndListener listener)
{
    if (listener)
        State().listenerOpen = false;
}

void SndSet3DListenerPosition(HSndListener listener, float x, float y, float z)
{
    if (!listener || !State().listenerOpen)
        return;
    ToAl(z);
    alListener3f(AL_POSITION, x, y, z);
}

void SndSet3DListenerVelocity(HSndListener listener, float x, float y, float z)
{
    if (!listener || !State().listenerOpen)
        return;
    ToAl(z);
    alListener3f(AL_VELOCITY, x, y, z);
}

void SndSet3DListenerOrientation(HSndListener listener, float faceX, float faceY, float faceZ, float upX,
                                 float upY, float upZ)
{
    if (!listener || !State().listenerOpen)
        return;
    ToAl(faceZ);
    ToAl(upZ);
    const float orient[6] = {faceX, faceY, faceZ, upX, upY, upZ};
    alListenerfv(AL_ORIENTATION, orient);
}

SndSampleData* SndDecodeSample(const void* fileData, int bytes)
{
    if (!State().driver || !fileData || bytes <= 0) {
        Fail("No sample data");
        return nullptr;
    }
    MemoryFile mem{static_cast<const unsigned char*>(fileData), bytes, 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, NoWrite, MemTell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!f) {
        Fail("Not a readable sound file");
        return nullptr;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > kMaxSampleFrames) {
        sf_close(f);
        Fail("Unsupported sound format");
        return nullptr;
    }
    std::vector<short> pcm(static_cast<std::size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_short(f, pcm.data(), info.frames);
    sf_close(f);
    if (got <= 0) {
        Fail("Sound file holds no samples");
        return nullptr;
    }
    auto* data = new SndSampleData;
    alGetError();
    alGenBuffers(1, &data->buffer);
    alBufferData(data->buffer, FormatOf(info.channels), pcm.data(),
                 static_cast<ALsizei>(got * info.channels * static_cast<sf_count_t>(sizeof(short))),
                 info.samplerate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &data->buffer);
        delete data;
        Fail("Out of sample memory");
        return nullptr;
    }
    data->rate = info.samplerate;
    data->channels = info.channels;
    data->frames = static_cast<int>(got);
    return data;
}

void SndFreeSample(SndSampleData* data)
{
    if (!data)
        return;
    DetachData(data);
    if (State().driver)
        alDeleteBuffers(1, &data->buffer);
    delete data;
}

void SndSampleInfo(const SndSampleData* data, int* rate, int* channels, int* frames)
{
    if (rate)
        *rate = data ? data->rate : 0;
    if (channels)
        *channels = data ? data->channels : 0;
    if (frames)
        *frames = data ? data->frames : 0;
}

HSndSample SndAllocateSampleHandle(HSndDriver driver)
{
    if (!driver)
        return nullptr;
    HSndSample s = NewSampleHandle(false, nullptr);
    if (s) {
        alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s->source, AL_ROLLOFF_FACTOR, 0.0f);
        ApplyPan(s->source, 63);
    }
    return s;
}

void SndReleaseSampleHandle(HSndSample sample) { FreeSampleHandle(sample); }

void SndInitSample(HSndSample sample)
{
    if (!sample)
        return;
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    sample->data = nullptr;
    sample->loopCount = 1;
    sample->status = SND_STATUS_DONE;
    ApplyPan(sample->source, 63);
}

bool SndSetSampleFile(HSndSample sample, const SndSampleData* data) { return SetFile(sample, data); }
void SndSetSampleLoopCount(HSndSample sample, int count)
{
    if (sample)
        sample->loopCount = count;
}
void SndSetSampleVolume(HSndSample sample, int volume)
{
    if (sample)
        alSourcef(sample->source, AL_GAIN, GainOf(volume));
}
void SndSetSamplePan(HSndSample sample, int pan)
{
    if (sample)
        ApplyPan(sample->source, pan);
}
void SndSetSamplePlaybackRate(HSndSample sample, int rate)
{
    if (!sample || !sample->data)
        return;
    sample->rate = rate;
    ApplyRate(sample->source, rate, sample->data->rate);
}
int SndSamplePlaybackRate(HSndSample sample) { return sample ? sample->rate : 0; }
void SndStartSample(HSndSample sample) { StartSample(sample); }
void SndStopSample(HSndSample sample) { StopSample(sample); }
int SndSampleStatus(HSndSample sample) { return SampleStatus(sample); }

HSndSample SndAllocate3DSampleHandle(HSndProvider provider)
{
    if (!provider || !provider->open) {
        Fail("No 3D provider open");
        return nullptr;
    }
    if (provider->usedSamples >= provider->maxSamples) {
        Fail("All 3D sample handles are in use");
        return nullptr;
    }
    HSndSample s = NewSampleHandle(true, provider);
    if (!s)
        return nullptr;
    ++provider->usedSamples;
    alSourcei(s->source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s->source, AL_ROLLOFF_FACTOR, 1.0f);
    if (provider->efx)
        alSource3i(s->source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(provider->slot), 0,
                   AL_FILTER_NULL);
    return s;
}

void SndRelease3DSampleHandle(HSndSample sample)
{
    if (!sample)
        return;
    if (sample->provider && sample->provider->usedSamples > 0)
        --sample->provider->usedSamples;
    FreeSampleHandle(sample);
}

bool SndSet3DSampleFile(HSndSample sample, const SndSampleData* data) { return SetFile(sample, data); }
void SndSet3DSampleLoopCount(HSndSample sample, int count) { SndSetSampleLoopCount(sample, count); }

void SndSet3DSampleDistances(HSndSample sample, float maxDistance, float minDistance)
{
    if (!sample)
        return;
    // Ranges missing from the data are negative; OpenAL needs them positive.
    const float minD = std::max(minDistance, 0.001f);
    const float maxD = std::max(maxDistance, minD);
    alSourcef(sample->source, AL_REFERENCE_DISTANCE, minD);
    alSourcef(sample->source, AL_MAX_DISTANCE, maxD);
}

void SndSet3DSampleVolume(HSndSample sample, int volume) { SndSetSampleVolume(sample, volume); }
void SndSet3DSamplePlaybackRate(HSndSample sample, int rate) { SndSetSamplePlaybackRate(sample, rate); }

void SndSet3DPosition(HSndSample sample, float x, float y, float z)
{
    if (!sample)
        return;
    ToAl(z);
    alSource3f(sample->source, AL_POSITION, x, y, z);
}

void SndSet3DVelocityVector(HSndSample sample, float x, float y, float z)
{
    if (!sample)
        return;
    ToAl(z);
    alSource3f(sample->source, AL_VELOCITY, x, y, z);
}

void SndStart3DSample(HSndSample sample) { StartSample(sample); }
void SndStop3DSample(HSndSample sample) { StopSample(sample); }
int Snd3DSampleStatus(HSndSample sample) { return SampleStatus(sample); }

HSndStream SndOpenStream(HSndDriver driver, const char* name, int /*memory*/)
{
    SndState& st = State();
    if (!driver || !name || !st.open)
        return nullptr;
    auto* s = new SndStreamRec;
    if (!st.open(name, &s->handle)) {
        delete s;
        Fail("Stream file not found");
        return nullptr;
    }
    s->handleOpen = true;
    SF_VIRTUAL_IO io{CbLength, CbSeek, CbRead, NoWrite, CbTell};
    s->file = sf_open_virtual(&io, SFM_READ, &s->info, s);
    if (!s->file || s->info.channels < 1 || s->info.channels > 2 || s->info.samplerate <= 0) {
        if (s->file)
            sf_close(s->file);
        st.close(s->handle);
        delete s;
        Fail("Stream file is not a readable sound");
        return nullptr;
    }
    alGetError();
    alGenSources(1, &s->source);
    alGenBuffers(kStreamBuffers, s->buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(kStreamBuffers, s->buffers);
        alDeleteSources(1, &s->source);
        sf_close(s->file);
        st.close(s->handle);
        delete s;
        Fail("No stream handle left");
        return nullptr;
    }
    alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s->source, AL_ROLLOFF_FACTOR, 0.0f);
    ApplyPan(s->source, 63);
    s->rate = s->info.samplerate;
    st.streams.push_back(s);
    return s;
}

void SndCloseStream(HSndStream stream)
{
    SndState& st = State();
    if (!stream)
        return;
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    alDeleteSources(1, &stream->source);
    alDeleteBuffers(kStreamBuffers, stream->buffers);
    sf_close(stream->file);
    if (stream->handleOpen)
        st.close(stream->handle);
    st.streams.erase(std::remove(st.streams.begin(), st.streams.end(), stream), st.streams.end());
    delete stream;
}

void SndSetStreamLoopCount(HSndStream stream, int count)
{
    if (stream) {
        stream->loopCount = count;
        stream->loopsLeft = count;
    }
}
void SndSetStreamVolume(HSndStream stream, int volume)
{
    if (stream)
        alSourcef(stream->source, AL_GAIN, GainOf(volume));
}
void SndSetStreamPan(HSndStream stream, int pan)
{
    if (stream)
        ApplyPan(stream->source, pan);
}
void SndSetStreamPlaybackRate(HSndStream stream, int rate)
{
    if (stream)
        ApplyRate(stream->source, rate, stream->info.samplerate);
}
void SndStreamInfo(HSndStream stream, int* rate, int* channels)
{
    if (rate)
        *rate = stream ? stream->info.samplerate : 0;
    if (channels)
        *channels = stream ? stream->info.channels : 0;
}

void SndStartStream(HSndStream stream)
{
    if (!stream || stream->started)
        return;
    stream->started = true;
    int queued = 0;
    for (ALuint b : stream->buffers) {
        if (!FillStreamBuffer(stream, b))
            break;
        alSourceQueueBuffers(stream->source, 1, &b);
        ++queued;
    }
    if (queued > 0)
        alSourcePlay(stream->source);
}

int SndStreamStatus(HSndStream stream)
{
    if (!stream || !stream->started)
        return SND_STATUS_DONE;
    if (stream->stopped)
        return SND_STATUS_STOPPED;
    ALint state = 0, queued = 0, processed = 0;
    alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
    alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    if (state != AL_PLAYING && (queued == processed) && stream->eof)
        return SND_STATUS_DONE;
    return SND_STATUS_PLAYING;
}

void SndServiceStreams()
{
    for (SndStreamRec* s : State().streams)
        ServiceStream(s);
}
