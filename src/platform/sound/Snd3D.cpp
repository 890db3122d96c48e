// The sound system's 3D side: the provider with its rooms (EFX reverb), the
// listener, and 3D sample handles.
#include "platform/sound/SndSystem.h"

#include "platform/sound/SndSystemInternal.h"

#include <AL/efx-presets.h>
#include <cstring>
#include <iterator>

using namespace sndkit;

namespace {

// Maps a 3D sound interface with one provider and one listener onto OpenAL, with both records kept
// in the shared State(). The provider must be opened first; that also tries to create one reverb
// effect and one effect slot. 3D samples send to that slot, so changing the room means reloading a
// single effect instead of visiting the samples. This table is indexed by the room number callers
// pass, so its order must not change and its length sets the valid range. Playback itself is left
// to the common sample functions.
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

// Only fills the effect object. What is heard changes when the effect is attached to the slot
// again, as SndSet3DRoomType does afterwards. The type is set first because the parameters below
// exist only on an effect of that type.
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

// Looks up an extension function at run time. A name OpenAL does not know gives null, and the
// false result stops the chain of lookups in SndOpen3DProvider.
template <class F>
bool LoadProc(F& out, const char* name)
{
    out = reinterpret_cast<F>(alGetProcAddress(name));
    return out != nullptr;
}

} // namespace

// Works as an iterator: start with *next at 0, get the one provider and find *next at 1, and the
// following call returns false. It also returns false without a driver. Either output may be null.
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

// Returns 0 for success and 1 for failure. Opening an open provider succeeds and changes nothing;
// otherwise the record is reset to its defaults, which drops preferences set earlier.
int SndOpen3DProvider(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !st.driver)
        return 1;
    if (provider->open)
        return 0;
    *provider = SndProviderRec{};
    // Set before the effect setup, whose failure is not an error: the provider still opens and
    // plays, only without rooms.
    provider->open = true;
    // Rooms need the effect extension; without it the provider has none.
    if (alcIsExtensionPresent(st.driver->device, "ALC_EXT_EFX") && LoadProc(st.genEffects, "alGenEffects") &&
        LoadProc(st.deleteEffects, "alDeleteEffects") && LoadProc(st.effecti, "alEffecti") &&
        LoadProc(st.effectf, "alEffectf") && LoadProc(st.effectfv, "alEffectfv") &&
        LoadProc(st.genSlots, "alGenAuxiliaryEffectSlots") &&
        LoadProc(st.deleteSlots, "alDeleteAuxiliaryEffectSlots") &&
        LoadProc(st.sloti, "alAuxiliaryEffectSloti")) {
        // Clears any older error, so that the check below speaks only for the two objects made
        // here.
        alGetError();
        st.genSlots(1, &provider->slot);
        st.genEffects(1, &provider->effect);
        // The room functions, new sample sends and the clean-up on closing all depend on this
        // flag.
        provider->efx = alGetError() == AL_NO_ERROR;
    }
    return 0;
}

void SndClose3DProvider(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !provider->open)
        return;
    // OpenAL refuses to delete a slot that a source still feeds, so the sends are cut first. The
    // sample handles themselves stay allocated.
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

// Gives -1 when the provider is closed or has no effect support, which sets that case apart from
// room 0.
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
    // The table has 26 entries, so rooms 0 to 25 are accepted. Others leave the current room as it
    // is.
    if (environment < 0 || environment >= static_cast<int>(std::size(kRoomPresets)))
        return;
    provider->roomType = environment;
    LoadReverb(st, kRoomPresets[environment]);
    // Attaching copies the effect's parameters into the slot, so this must follow LoadReverb even
    // though the same effect is already attached.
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
    // The one preference acted on; other names and values below 1 are ignored. Opening the
    // provider resets its record, so set this after SndOpen3DProvider.
    if (provider && name && std::strcmp(name, "Maximum supported samples") == 0 && value > 0)
        provider->maxSamples = value;
}

// There is one listener record, so a second call returns the same handle and puts position,
// velocity and orientation back to their starting values.
HSndListener SndOpen3DListener(HSndProvider provider)
{
    SndState& st = State();
    if (!provider || !provider->open)
        return nullptr;
    st.listener.provider = provider;
    st.listenerOpen = true;
    alListener3f(AL_POSITION, 0, 0, 0);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    // Facing direction first, then up: looking along negative Z with Y up, which is OpenAL's
    // default.
    const float orient[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orient);
    return &st.listener;
}

void SndClose3DListener(HSndListener listener)
{
    // Only makes the setters below ignore further calls; OpenAL keeps the last listener values.
    if (listener)
        State().listenerOpen = false;
}

void SndSet3DListenerPosition(HSndListener listener, float x, float y, float z)
{
    if (!listener || !State().listenerOpen)
        return;
    // Only z goes through ToAl. Positions, velocities and directions, of listener and samples
    // alike, must get the same treatment or they would no longer share one coordinate system.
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

HSndSample SndAllocate3DSampleHandle(HSndProvider provider)
{
    if (!provider || !provider->open) {
        Fail("No 3D provider open");
        return nullptr;
    }
    // The limit is the provider's own count, separate from what OpenAL could still create.
    if (provider->usedSamples >= provider->maxSamples) {
        Fail("All 3D sample handles are in use");
        return nullptr;
    }
    HSndSample s = NewSampleHandle(true, provider);
    if (!s)
        return nullptr;
    // Counted only once the handle exists, so a failed allocation uses up nothing.
    ++provider->usedSamples;
    // Sample positions are world positions, not offsets from the listener.
    alSourcei(s->source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s->source, AL_ROLLOFF_FACTOR, 1.0f);
    // Joins the source's send 0 to the shared slot, so a new sample is heard in the current room
    // at once.
    if (provider->efx)
        alSource3i(s->source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(provider->slot), 0,
                   AL_FILTER_NULL);
    return s;
}

void SndRelease3DSampleHandle(HSndSample sample)
{
    if (!sample)
        return;
    // Reopening the provider resets its count while older handles may still exist, so the count is
    // held at zero or above.
    if (sample->provider && sample->provider->usedSamples > 0)
        --sample->provider->usedSamples;
    FreeSampleHandle(sample);
}

// A 3D handle is the same record as any other sample, marked by a flag, so file, loop count,
// volume and rate go through the common functions.
bool SndSet3DSampleFile(HSndSample sample, const SndSampleData* data) { return SetFile(sample, data); }
void SndSet3DSampleLoopCount(HSndSample sample, int count) { SndSetSampleLoopCount(sample, count); }

void SndSet3DSampleDistances(HSndSample sample, float maxDistance, float minDistance)
{
    if (!sample)
        return;
    // Ranges missing from the data are negative; OpenAL needs them positive.
    const float minD = std::max(minDistance, 0.001f);
    // The maximum is raised to the minimum when it is smaller. With -1 for both, the minimum
    // becomes 0.001 and the maximum follows it to 0.001.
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
