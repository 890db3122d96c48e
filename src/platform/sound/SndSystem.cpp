// The sound system on OpenAL Soft (with EFX for rooms) and libsndfile (decoding):
// start-up, the file callbacks and the output driver.
#include "platform/sound/SndSystem.h"

#include "platform/sound/SndSystemInternal.h"

#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

using namespace sndkit;

const char* const kSndFast2DProviderName = "Fast 2D";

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
// runs on the worker of SndBeginOpenDigitalDriver. Rooms use one effect slot,
// so each voice gets one send (the library keeps state per voice and send).
void OpenSystemDevice(int rate, ALCdevice*& device, ALCcontext*& context)
{
    device = alcOpenDevice(nullptr);
    const ALCint attrs[] = {ALC_FREQUENCY, rate, ALC_MAX_AUXILIARY_SENDS, 1, 0};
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
                                ALC_MAX_AUXILIARY_SENDS,
                                1,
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
