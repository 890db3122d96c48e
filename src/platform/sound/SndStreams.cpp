// The sound system's streams: sound files decoded buffer by buffer as they
// play, read through the game's file callbacks.
#include "platform/sound/SndSystem.h"

#include "platform/sound/SndSystemInternal.h"

#include <limits>
#include <vector>

using namespace sndkit;

namespace {

// Reads a stream's file through the game's file callbacks.
sf_count_t CbSeek(sf_count_t offset, int whence, void* user)
{
    auto* s = static_cast<SndStreamRec*>(user);
    // The game's callback takes an int offset; a larger one is refused rather than cut down to a
    // wrong position.
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max())
        return -1;
    int origin = whence == SEEK_CUR ? 1 : (whence == SEEK_END ? 2 : 0);
    return State().seek(s->handle, static_cast<int>(offset), origin);
}
sf_count_t CbTell(void* user) { return CbSeek(0, SEEK_CUR, user); }
// There is no size callback, so the length is found by seeking to the end. The old position is
// restored because the decoder goes on reading from there.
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
    // The callback counts in int, so a request is capped at 1 << 30 bytes; a larger one simply
    // gets a short read.
    int n = State().read(s->handle, out, static_cast<int>(std::min<sf_count_t>(count, 1 << 30)));
    // A failed read (-1) is passed on as 0 bytes, so the decoder takes it for the end of the file.
    return n < 0 ? 0 : n;
}

// Decodes the next buffer of a stream, rewinding for its loops; false at its end.
bool FillStreamBuffer(SndStreamRec* s, ALuint buffer)
{
    const int channels = s->info.channels;
    s->scratch.resize(static_cast<std::size_t>(kStreamFrames) * channels);
    sf_count_t got = 0;
    bool rewound = false;
    while (got < kStreamFrames && !s->eof) {
        // The offset into scratch counts single values, the limit counts frames: after 100 stereo
        // frames the next ones go to index 200. A loop's end and its new beginning thus join
        // within one buffer, without a gap.
        sf_count_t n = sf_readf_short(s->file, s->scratch.data() + got * channels, kStreamFrames - got);
        if (n > 0) {
            got += n;
            rewound = false;
            continue;
        }
        // End of the file: another pass when loops are left (a file that gives
        // nothing after a rewind ends the stream).
        bool again = s->loopCount == 0 || --s->loopsLeft > 0;
        // With loopsLeft at 2, the first end lowers it to 1 and rewinds, the second lowers it to 0
        // and sets eof: two passes in all. A loopCount of 0 skips the countdown and goes on
        // without end.
        if (!again || rewound || sf_seek(s->file, 0, SEEK_SET) < 0) {
            s->eof = true;
            break;
        }
        rewound = true;
    }
    // A last, partly filled buffer still counts as filled, even though eof is already set; only
    // one with no frames at all is turned down.
    if (got == 0)
        return false;
    alBufferData(buffer, FormatOf(channels), s->scratch.data(),
                 static_cast<ALsizei>(got * channels * static_cast<sf_count_t>(sizeof(short))),
                 s->info.samplerate);
    return true;
}

// Takes back the buffers the source has finished, refills them and queues them again behind the
// rest. After eof they are left out, so the queue runs down to nothing and the sound ends.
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
    // Asked again after the refill, because the loop above has changed the queue. With nothing
    // queued the source is left alone, so a finished stream does not restart.
    ALint queued = 0, state = 0;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // A source that ran dry between two services starts again.
    if (queued > 0 && state != AL_PLAYING)
        alSourcePlay(s->source);
}

} // namespace

HSndStream SndOpenStream(HSndDriver driver, const char* name, int /*memory*/)
{
    SndState& st = State();
    if (!driver || !name || !st.open)
        return nullptr;
    auto* s = new SndStreamRec;
    // The handle must be in place before sf_open_virtual, which already reads the header through
    // the callbacks.
    if (!st.open(name, &s->handle)) {
        delete s;
        Fail("Stream file not found");
        return nullptr;
    }
    s->handleOpen = true;
    SF_VIRTUAL_IO io{CbLength, CbSeek, CbRead, NoWrite, CbTell};
    // The decoder keeps s as its user pointer, so the record must stay at this address until
    // sf_close.
    s->file = sf_open_virtual(&io, SFM_READ, &s->info, s);
    if (!s->file || s->info.channels < 1 || s->info.channels > 2 || s->info.samplerate <= 0) {
        if (s->file)
            sf_close(s->file);
        st.close(s->handle);
        delete s;
        Fail("Stream file is not a readable sound");
        return nullptr;
    }
    // One check covers both calls below, after any older error has been cleared.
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
    // The order matters: the source must be stopped before setting buffer 0 empties its queue, and
    // the buffers can be deleted only once no source holds them.
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    alDeleteSources(1, &stream->source);
    alDeleteBuffers(kStreamBuffers, stream->buffers);
    // The decoder is closed before the file handle its callbacks use.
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
        // Restarts the countdown, so a call during playback counts its passes from the current
        // one.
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
    // The base is the file's own rate, known since the open, so this works before the stream is
    // started.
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
    // A stream starts only once; later calls do nothing.
    if (!stream || stream->started)
        return;
    stream->started = true;
    int queued = 0;
    // A short file may run out before all buffers are filled. Only the queued ones take part from
    // then on, as ServiceStream refills just what the source gives back.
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
    // A silent source alone does not mean the end: it may have run dry and be waiting for
    // ServiceStream to restart it. The stream is done only when the file is used up as well and no
    // queued buffer is left unplayed.
    if (state != AL_PLAYING && (queued == processed) && stream->eof)
        return SND_STATUS_DONE;
    return SND_STATUS_PLAYING;
}

void SndServiceStreams()
{
    for (SndStreamRec* s : State().streams)
        ServiceStream(s);
}
