// The sound system's samples: sound files decoded into OpenAL buffers, and
// the sample handles that play them.
#include "platform/sound/SndSystem.h"

#include "platform/sound/SndSystemInternal.h"

#include <cstring>
#include <vector>

using namespace sndkit;

namespace {

// Reads a sound file held in memory through libsndfile's virtual I/O.
struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    // MemSeek and MemRead keep this within 0..size, so the remainder MemRead computes is never
    // negative.
    sf_count_t pos;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->pos : (whence == SEEK_END ? f->size : 0);
    sf_count_t pos = base + offset;
    // A position equal to size is allowed, as that is the end of the data. With size 100, offset
    // -10 from SEEK_END gives 90, while offset 1 gives 101 and is refused with pos left where it
    // was.
    if (pos < 0 || pos > f->size)
        return -1;
    f->pos = pos;
    return pos;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    // Near the end the read is cut short: with size 100, pos 90 and count 40 it copies 10 bytes,
    // and the next call returns 0.
    sf_count_t n = std::min(count, f->size - f->pos);
    if (n <= 0)
        return 0;
    std::memcpy(out, f->data + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// Stops every handle that plays this data and clears its pointer. SndFreeSample needs this first:
// OpenAL refuses to delete a buffer still attached to a source, and the handles would keep a
// pointer to freed memory.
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

} // namespace

namespace sndkit {

// Fills the write slot of the virtual I/O tables for samples and streams alike; both open their
// files with SFM_READ, so there is nothing to write.
sf_count_t NoWrite(const void*, sf_count_t, void*) { return 0; }

// Makes one OpenAL source and records it in State().samples. The record stays there until
// FreeSampleHandle, so DetachData can find it and closing the driver can free handles the caller
// still holds.
HSndSample NewSampleHandle(bool is3D, HSndProvider provider)
{
    SndState& st = State();
    if (!st.driver)
        return nullptr;
    // Clears an error left by an earlier call, so that the check below reports only on
    // alGenSources.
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
    // SndCloseDigitalDriver frees the last entry until the list is empty, so its loop ends only
    // because the handle is removed here.
    st.samples.erase(std::remove(st.samples.begin(), st.samples.end(), sample), st.samples.end());
    delete sample;
}

// A freshly set sample: its data attached, default volume, rate and pan.
bool SetFile(HSndSample sample, const SndSampleData* data)
{
    if (!sample || !data)
        return false;
    // OpenAL does not accept a new buffer on a playing source, so the stop has to come before the
    // attach.
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, static_cast<ALint>(data->buffer));
    // The handle only borrows the data: several handles may share it, and it must live until
    // SndFreeSample detaches it.
    sample->data = data;
    sample->rate = data->rate;
    sample->status = SND_STATUS_DONE;
    // Pitch 1.0 plays the buffer at its own rate, which matches the rate stored above. A playback
    // rate set before this call is therefore lost.
    alSourcef(sample->source, AL_PITCH, 1.0f);
    alSourcef(sample->source, AL_GAIN, 1.0f);
    return true;
}

void StartSample(HSndSample sample)
{
    if (!sample || !sample->data)
        return;
    alSourcei(sample->source, AL_LOOPING, sample->loopCount == 0 ? AL_TRUE : AL_FALSE);
    // Playing a paused source would resume it in the middle; the rewind makes each start begin at
    // the first frame.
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

// Nothing reports the end of a sound, so it is noticed here: a handle marked as playing asks its
// source and turns to done once that is neither playing nor paused. The other states are returned
// as stored, so a stopped sample stays stopped.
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

} // namespace sndkit

// Decodes the whole file to 16-bit samples and hands them to an OpenAL buffer. The file bytes are
// read only during the call, so the caller may release them afterwards; the result belongs to the
// caller until SndFreeSample.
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
    // Checked before the allocation below, since its size comes straight from the file's header.
    // The frame limit bounds both the vector and the byte count given to OpenAL.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 ||
        info.frames > kMaxSampleFrames) {
        sf_close(f);
        Fail("Unsupported sound format");
        return nullptr;
    }
    std::vector<short> pcm(static_cast<std::size_t>(info.frames) * info.channels);
    // Counts frames, not single values, and may return fewer than the header promised. Sizes below
    // therefore use got: 1000 stereo frames make 1000 * 2 * 2 = 4000 bytes.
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
    // Once the driver is closed there is no context to make OpenAL calls on, and only the record
    // is left to delete.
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
        // A position relative to the listener, together with no rolloff, keeps a 2D sample's
        // loudness independent of where the listener stands. Pan 63 is the middle of 0..127.
        alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s->source, AL_ROLLOFF_FACTOR, 0.0f);
        ApplyPan(s->source, 63);
    }
    return s;
}

void SndReleaseSampleHandle(HSndSample sample) { FreeSampleHandle(sample); }

// Takes the handle back to an empty state without giving up its source. StartSample does nothing
// on it until a file is set again.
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
    // The rate is applied relative to the data's own rate, so without data the call is ignored.
    // Set the file first, then the rate.
    if (!sample || !sample->data)
        return;
    sample->rate = rate;
    ApplyRate(sample->source, rate, sample->data->rate);
}
int SndSamplePlaybackRate(HSndSample sample) { return sample ? sample->rate : 0; }
void SndStartSample(HSndSample sample) { StartSample(sample); }
void SndStopSample(HSndSample sample) { StopSample(sample); }
int SndSampleStatus(HSndSample sample) { return SampleStatus(sample); }
