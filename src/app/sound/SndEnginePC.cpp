/*
 * Plays the game's sounds through the platform sound system, with one digital driver for 2D
 * samples and streams and one provider and listener for 3D. A type works out its file path and
 * size, the memory manager decodes that file into a block, the voice manager takes a device sample
 * handle, and DevicePlay joins data and handle and starts them. Streamed types carry no decoded
 * data or sample handle; DevicePlay opens a stream for them instead. Handles come from the driver
 * or the provider, so these are opened before voices are asked for.
 */
#include "app/sound/SndEnginePC.h"

#include "foundation/VoskLoadReport.h"
#include "foundation/VoskStringHash.h"
#include "foundation/VoskVfs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The cast drops the fraction, so 0.5 becomes 63.5 and then 63. Nothing is clamped here: a volume
// above 1 gives more than 127.
std::int32_t SndVolumeToDevice(float volume) { return static_cast<std::int32_t>(volume * 127.0f); }
// Shifts -1..1 to 0..2 before scaling, which puts the centre, pan 0, at 63 and full right at 126.
std::int32_t SndPanToDevice(float pan) { return static_cast<std::int32_t>((pan + 1.0f) * 63.0f); }
// A pitch of 1.5 on a 22050 Hz sound gives 33075 Hz. A native rate of 0, which NativeRate returns
// when it has no data to ask, gives 0.
std::int32_t SndRateFromPitch(std::int32_t nativeRate, float pitch)
{
    return static_cast<std::int32_t>(static_cast<float>(nativeRate) * pitch);
}

void SndPositionToDevice(const float in[3], float out[3])
{
    // All three inputs are read before the first write, so in and out may be the same array.
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = z;
    out[2] = y;
}

void SndVelocityToDevice(const float in[3], float out[3])
{
    const float x = in[0] * 0.001f, y = in[1] * 0.001f, z = in[2] * 0.001f;
    out[0] = x;
    out[1] = z;
    out[2] = y;
}

std::int32_t SndRoomEnvironmentOf(std::int32_t kind)
{
    static const std::int32_t kEnvironments[14] = {0, 2, 12, 7, 9, 12, 14, 15, 16, 8, 17, 19, 20, 22};
    // Kinds 2 and 5 both give 12, so a kind cannot be recovered from its environment.
    return kind >= 0 && kind < 14 ? kEnvironments[kind] : kind;
}

std::int32_t SndSpeakerTypeOf(std::int32_t kind)
{
    static const std::int32_t kSpeakers[4] = {0, 3, 1, 2};
    // Kind 1 gives 3 and kind 3 gives 2. A kind outside the table falls to 0 instead of passing
    // through as room kinds do.
    return kind >= 0 && kind < 4 ? kSpeakers[kind] : 0;
}

void SndOutputFormatOf(std::int32_t quality, std::int32_t* rate, std::int32_t* bits, std::int32_t* channels)
{
    switch (quality) {
    case 0:
        *rate = 22050, *bits = 8, *channels = 2;
        break;
    case 1:
        *rate = 22050, *bits = 16, *channels = 2;
        break;
    case 2:
        *rate = 44100, *bits = 16, *channels = 2;
        break;
    // Nothing is written here, so the caller's variables must already hold a usable format.
    default:
        break;
    }
}

// ---- engine ----

CSndEngine* CSndEngine::CreateInstance()
{
    // Builds the engine only when none is installed; later calls return the installed one.
    if (!GetInstance()) {
        SndSetFileCallbacks(&CSndEnginePC::FileOpenCallback, &CSndEnginePC::FileCloseCallback,
                            &CSndEnginePC::FileSeekCallback, &CSndEnginePC::FileReadCallback);
        InstallInstance(new CSndEnginePC);
    }
    return GetInstance();
}

CSndEnginePC::CSndEnginePC()
{
    // Repeats what CreateInstance does, so an engine constructed directly also reads its files
    // through the virtual file system.
    SndSetFileCallbacks(&FileOpenCallback, &FileCloseCallback, &FileSeekCallback, &FileReadCallback);
}

CSndEnginePC::~CSndEnginePC()
{
    // Sources let go of their device voices while the device is still there.
    Shutdown();
    if (m_hDriver)
        ShutdownDevice();
    // An open started by BeginDeviceOpen leaves m_hDriver null until PollDeviceOpen takes the
    // result, so ShutdownDevice may have been skipped above. This call is made in either case.
    SndAbandonDigitalDriver();
}

bool CSndEnginePC::FileOpenCallback(const char* name, std::uintptr_t* handle)
{
    const int h = VfsOpen(name, VFS_MODE_READ);
    // Only negative values mean failure; 0 counts as a good handle. On failure *handle stays
    // unwritten.
    if (h < 0)
        return false;
    *handle = static_cast<std::uintptr_t>(h);
    return true;
}

void CSndEnginePC::FileCloseCallback(std::uintptr_t handle) { VfsClose(static_cast<int>(handle)); }

int CSndEnginePC::FileSeekCallback(std::uintptr_t handle, int offset, int origin)
{
    return VfsSeek(static_cast<int>(handle), offset, origin);
}

int CSndEnginePC::FileReadCallback(std::uintptr_t handle, void* buffer, int bytes)
{
    return VfsRead(static_cast<int>(handle), buffer, bytes);
}

namespace {

bool StartSoundSystem()
{
    static bool s_bExitHook = false;
    // SndStartup runs for each device open, because ShutdownDevice ends with SndShutdown, but the
    // exit hook is registered just once. That happens before startup, so the hook stands even when
    // startup fails.
    if (!s_bExitHook) {
        s_bExitHook = true;
        std::atexit(SndShutdown);
    }
    return SndStartup();
}

// A sound file's path as the player finds it: without the data roots'
// "file:" prefix.
const char* ShownPath(const VoskString& name)
{
    const char* path = name.GetChars();
    // "file:a.wav" is shown as "a.wav". The result points into the string's own characters, so it
    // must not outlive name.
    return std::strncmp(path, "file:", 5) == 0 ? path + 5 : path;
}

void SayRunningSilent()
{
    static bool s_bSaid = false;
    // One message per run of the program, however often the device is tried again. SndLastError is
    // read here, so this belongs straight after the failed open.
    if (!s_bSaid) {
        s_bSaid = true;
        VoskTellPlayer(VoskString::Format("Sound: %s; the game runs silent.", SndLastError()).GetChars());
    }
}

} // namespace

// True means only that the open has begun. PollDeviceOpen has to be called until it stops
// answering SND_DEVICE_OPENING, and it is what fills m_hDriver.
bool CSndEnginePC::BeginDeviceOpen()
{
    if (!StartSoundSystem())
        return false;
    SndOutputFormatOf(m_iQuality, &m_iRate, &m_iBits, &m_iChannels);
    return SndBeginOpenDigitalDriver(m_iRate, m_iBits, m_iChannels);
}

std::int32_t CSndEnginePC::PollDeviceOpen()
{
    // Two answers are combined: false means the open is still under way, while true with a null
    // driver means it has ended in failure.
    if (!SndPollDigitalDriver(&m_hDriver))
        return SND_DEVICE_OPENING;
    if (!m_hDriver) {
        SayRunningSilent();
        return SND_DEVICE_FAILED;
    }
    return SND_DEVICE_OPEN;
}

bool CSndEnginePC::StartDevice()
{
    if (!StartSoundSystem())
        return false;
    SndOutputFormatOf(m_iQuality, &m_iRate, &m_iBits, &m_iChannels);
    m_hDriver = SndOpenDigitalDriver(m_iRate, m_iBits, m_iChannels);
    if (!m_hDriver) {
        SayRunningSilent();
        return false;
    }
    // On an engine already running, the speaker and room kinds go back to 0. Both setters store
    // the kind even when no provider is open.
    if (m_ucRunning) {
        SetSpeakerType(0);
        SetRoomType(0);
    }
    return true;
}

// The listener was opened from the provider, so it closes first, and SndShutdown comes last
// because the other calls need the system up. Each handle is nulled once closed, so a second call
// does not close it again.
void CSndEnginePC::ShutdownDevice()
{
    SndAbandonDigitalDriver();
    if (m_hListener) {
        SndClose3DListener(m_hListener);
        m_hListener = nullptr;
    }
    if (m_hProvider) {
        SndClose3DProvider(m_hProvider);
        m_hProvider = nullptr;
    }
    if (m_hDriver) {
        SndCloseDigitalDriver(m_hDriver);
        m_hDriver = nullptr;
    }
    // ChooseProvider appends to both lists without clearing them, so entries left here would be
    // listed twice after a restart.
    m_providers.RemoveAll();
    m_providerNames.RemoveAll();
    SndShutdown();
}

// Gives the format asked for at the last open, or the members' starting values before one; nothing
// is read back from the device.
void CSndEnginePC::GetOutputFormat(std::int32_t* rate, std::int32_t* bits, std::int32_t* channels) const
{
    *rate = m_iRate;
    *bits = m_iBits;
    *channels = m_iChannels;
}

CSndSource* CSndEnginePC::CreateSourceForType(CSndType* type, bool is3D, std::int32_t listener)
{
    return new CSndSourcePC(this, type, is3D, listener);
}

void CSndEnginePC::UpdateDevice() { SndServiceStreams(); }

std::int32_t CSndEnginePC::ChooseProvider()
{
    std::int32_t chosen = -1;
    int next = 0;
    HSndProvider provider = nullptr;
    const char* name = nullptr;
    while (SndEnumerate3DProviders(&next, &provider, &name)) {
        // Name and provider are added together, so one index serves both lists.
        m_providerNames.Add(VoskString(name));
        m_providers.Add(provider);
        // The name only has to contain the wanted text, and a later match replaces an earlier one.
        // Without a match the result is -1 and SelectProvider is not called.
        if (std::strstr(name, kSndFast2DProviderName))
            chosen = static_cast<std::int32_t>(m_providers.GetSize()) - 1;
    }
    if (chosen != -1)
        SelectProvider(chosen);
    return chosen;
}

bool CSndEnginePC::SelectProvider(std::int32_t index)
{
    // The current provider is closed whatever the index, so an index out of range, such as -1,
    // leaves the engine with no provider.
    if (m_hProvider) {
        if (m_hListener)
            SndClose3DListener(m_hListener);
        m_hListener = nullptr;
        SndClose3DProvider(m_hProvider);
        m_hProvider = nullptr;
    }
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_providers.GetSize())
        return false;
    HSndProvider provider = m_providers[static_cast<std::uint32_t>(index)];
    if (SndOpen3DProvider(provider) != 0)
        return false;
    // Stored only after a successful open, so a non-null m_hProvider stands for an open provider.
    m_hProvider = provider;
    // A room type of -1 marks a provider without room effects.
    m_ucRoomSupport = Snd3DRoomType(provider) != -1;
    SndSet3DProviderPreference(provider, "Maximum supported samples", 16);
    m_hListener = SndOpen3DListener(provider);
    return true;
}

void CSndEnginePC::SetRoomType(std::int32_t kind)
{
    // m_ucRoomSupport keeps the answer of the last provider opened, even after that one is closed,
    // so the handle is tested as well.
    if (m_ucRoomSupport && m_hProvider)
        SndSet3DRoomType(m_hProvider, SndRoomEnvironmentOf(kind));
    m_iRoomType = kind;
}

void CSndEnginePC::SetSpeakerType(std::int32_t kind)
{
    if (m_hProvider)
        SndSet3DSpeakerType(m_hProvider, SndSpeakerTypeOf(kind));
    m_iSpeakerType = kind;
}

void CSndEnginePC::ApplyListener(std::int32_t index)
{
    const SSndListener* l = GetListener(index);
    if (!l)
        return;
    // Only listener 0 has a device listener to move. A change to another listener reaches the
    // device by sending source positions and velocities again.
    if (index == 0) {
        if (!m_hListener)
            return;
        float p[3], v[3];
        SndPositionToDevice(l->afPosition, p);
        SndVelocityToDevice(l->afVelocity, v);
        SndSet3DListenerPosition(m_hListener, p[0], p[1], p[2]);
        SndSet3DListenerVelocity(m_hListener, v[0], v[1], v[2]);
        const float(*m)[3] = l->afOrientation;
        // Columns 1 and 2 of the matrix go out, each with its second and third components swapped
        // to match SndPositionToDevice.
        SndSet3DListenerOrientation(m_hListener, m[0][1], m[2][1], m[1][1], m[0][2], m[2][2], m[1][2]);
        return;
    }
    for (CSndSource* s : m_sources3D)
        if (s->GetListener() != 0) {
            s->SetDevicePosition(s->GetPosition());
            s->SetDeviceVelocity(s->GetVelocity());
        }
}

// Keeps a source's offset from its own listener and applies it to listener 0. With both
// orientations identity, listener 0 at the origin and listener 1 at (100, 0, 0), a source at (105,
// 0, 0) has d = (5, 0, 0) and comes out at (5, 0, 0). For velocities the listeners' velocities
// replace their positions, so relative motion is kept.
void CSndEnginePC::ToListenerZero(std::int32_t listener, const float in[3], float out[3], bool velocity) const
{
    const SSndListener* l0 = GetListener(0);
    const SSndListener* ll = GetListener(listener);
    // Without both listeners there are no two frames to convert between, so the input passes
    // unchanged.
    if (listener == 0 || !l0 || !ll) {
        for (int k = 0; k < 3; ++k)
            out[k] = in[k];
        return;
    }
    const float* o0 = velocity ? l0->afVelocity : l0->afPosition;
    const float* oL = velocity ? ll->afVelocity : ll->afPosition;
    float d[3], r[3];
    for (int k = 0; k < 3; ++k)
        d[k] = in[k] - oL[k];
    // r = RL d, then out = o0 + transpose(R0) r.
    for (int i = 0; i < 3; ++i)
        r[i] =
            ll->afOrientation[i][0] * d[0] + ll->afOrientation[i][1] * d[1] + ll->afOrientation[i][2] * d[2];
    // The matrix indices are exchanged compared with the step above. The transpose undoes a
    // rotation, which holds only while the orientation is orthonormal.
    for (int i = 0; i < 3; ++i)
        out[i] = o0[i] + l0->afOrientation[0][i] * r[0] + l0->afOrientation[1][i] * r[1] +
                 l0->afOrientation[2][i] * r[2];
}

// ---- types ----

bool CSndTypePC::Load(const CVoskIniSection* section, const char* folder, std::int32_t mode)
{
    CSndType::Load(section, folder, mode);
    // Has to follow the base Load, since it extends the name found there. The finished path is
    // used to open the file and is also the key by which FindBlock shares samples.
    VoskString file = m_fileName + ".wav";
    m_fileName = VoskString("file:") + CSndEngine::GetDataPath(folder, file.GetChars());
    const int size = SndFileSize(m_fileName.GetChars());
    // A size that is not positive becomes 0, which CSndMemoryMgrPC::Load refuses for samples held
    // in memory. The type itself still loads.
    m_iFileSize = size > 0 ? size : 0;
    return true;
}

// ---- sources ----

CSndSourcePC::CSndSourcePC(CSndEnginePC* engine, CSndType* type, bool is3D, std::int32_t listener)
    : CSndSource(engine, type, is3D, listener)
{
}

CSndSourcePC::~CSndSourcePC()
{
    if (m_hStream)
        SndCloseStream(m_hStream);
    m_hStream = nullptr;
}

// The constructor accepts only a CSndEnginePC, which is what makes this static cast valid.
CSndEnginePC* CSndSourcePC::EnginePC() const { return static_cast<CSndEnginePC*>(m_pEngine); }

bool CSndSourcePC::IsStreamed() const
{
    return m_spType.IsValid() && m_spType->GetPlaybackType() == SND_PLAYBACK_STREAMED;
}

// Looks only at the first voice. A streamed source's voice is a plain CSndVoice, so both casts
// fail and the result is null.
HSndSample CSndSourcePC::GetSampleHandle() const
{
    if (m_voices.IsEmpty())
        return nullptr;
    if (auto* v2 = dynamic_cast<CSndVoicePC2D*>(m_voices[0]))
        return v2->m_hSample;
    if (auto* v3 = dynamic_cast<CSndVoicePC3D*>(m_voices[0]))
        return v3->m_hSample;
    return nullptr;
}

std::int32_t CSndSourcePC::NativeRate() const
{
    int rate = 0;
    // A streamed block has no ranges, so its rate can come only from the open stream. With neither
    // source of data the rate stays 0.
    if (m_hStream) {
        SndStreamInfo(m_hStream, &rate, nullptr);
    } else if (m_pSample && !m_pSample->ranges.IsEmpty()) {
        SndSampleInfo(static_cast<const SndSampleData*>(m_pSample->ranges[0]->m_pData), &rate, nullptr,
                      nullptr);
    }
    return rate;
}

bool CSndSourcePC::DevicePlay(bool loop)
{
    CSndEnginePC* engine = EnginePC();
    if (!engine || m_spType.IsNull())
        return false;
    // The device takes a count: 1 plays once, and 0 is what stands for looping.
    const int loopCount = loop ? 0 : 1;
    // Tested before m_uc3D, so a streamed type on a 3D source plays as a plain stream, with pan
    // and without position.
    if (IsStreamed()) {
        if (!m_hStream)
            m_hStream = SndOpenStream(engine->GetDriver(), m_spType->GetFileName().GetChars(), 0);
        if (!m_hStream) {
            VoskReportLoadFailure("sound", ShownPath(m_spType->GetFileName()), SndLastError());
            return false;
        }
        SndSetStreamLoopCount(m_hStream, loopCount);
        // The setters pick their target by m_hStream, and the pitch needs the stream's own rate,
        // so these calls must follow the open.
        SetDeviceVolume(GetEffectiveVolume());
        SetDevicePan(m_fPan);
        SetDevicePitch(GetEffectivePitch());
        SndStartStream(m_hStream);
        return true;
    }
    HSndSample h = GetSampleHandle();
    if (!h || !m_pSample || m_pSample->ranges.IsEmpty())
        return false;
    // The decoded data hangs on the block's first range, where CSndMemoryMgrPC::Load puts it.
    const auto* data = static_cast<const SndSampleData*>(m_pSample->ranges[0]->m_pData);
    if (!m_uc3D) {
        SndInitSample(h);
        if (!SndSetSampleFile(h, data)) {
            VoskReportLoadFailure("sound", ShownPath(m_spType->GetFileName()), SndLastError());
            return false;
        }
        SndSetSampleLoopCount(h, loopCount);
        SetDeviceVolume(GetEffectiveVolume());
        SetDevicePan(m_fPan);
        SetDevicePitch(GetEffectivePitch());
        SndStartSample(h);
        return true;
    }
    if (!SndSet3DSampleFile(h, data)) {
        VoskReportLoadFailure("sound", ShownPath(m_spType->GetFileName()), SndLastError());
        return false;
    }
    SndSet3DSampleLoopCount(h, loopCount);
    // The maximum range is passed before the minimum.
    SndSet3DSampleDistances(h, m_spType->m_fMaxRange, m_spType->m_fMinRange);
    SetDeviceVolume3D(GetEffectiveVolume());
    SetDevicePitch3D(GetEffectivePitch());
    SetDevicePosition(m_afPosition);
    SetDeviceVelocity(m_afVelocity);
    SndStart3DSample(h);
    return true;
}

void CSndSourcePC::DeviceStop()
{
    if (m_hStream) {
        // Closing, not pausing: the next DevicePlay opens the file again.
        SndCloseStream(m_hStream);
        m_hStream = nullptr;
    }
    // The handle lives in the voice, so it must be fetched and stopped before ReleaseVoices gives
    // it back.
    HSndSample h = GetSampleHandle();
    if (h) {
        if (m_uc3D)
            SndStop3DSample(h);
        else
            SndStopSample(h);
    }
    ReleaseVoices();
}

// This and SetDevicePitch do not test m_uc3D. For a 3D sample the caller must choose the 3D
// setters, since both kinds share one handle type.
void CSndSourcePC::SetDeviceVolume(float volume)
{
    if (m_hStream)
        SndSetStreamVolume(m_hStream, SndVolumeToDevice(volume));
    else if (HSndSample h = GetSampleHandle())
        SndSetSampleVolume(h, SndVolumeToDevice(volume));
}

void CSndSourcePC::SetDevicePitch(float pitch)
{
    if (m_hStream)
        SndSetStreamPlaybackRate(m_hStream, SndRateFromPitch(NativeRate(), pitch));
    else if (HSndSample h = GetSampleHandle())
        SndSetSamplePlaybackRate(h, SndRateFromPitch(NativeRate(), pitch));
}

void CSndSourcePC::SetDeviceVolume3D(float volume)
{
    if (HSndSample h = GetSampleHandle())
        SndSet3DSampleVolume(h, SndVolumeToDevice(volume));
}

void CSndSourcePC::SetDevicePitch3D(float pitch)
{
    if (HSndSample h = GetSampleHandle())
        SndSet3DSamplePlaybackRate(h, SndRateFromPitch(NativeRate(), pitch));
}

void CSndSourcePC::SetDevicePan(float pan)
{
    if (m_hStream)
        SndSetStreamPan(m_hStream, SndPanToDevice(pan));
    else if (HSndSample h = GetSampleHandle(); h && !m_uc3D)
        SndSetSamplePan(h, SndPanToDevice(pan));
}

void CSndSourcePC::SetDevicePosition(const float* position)
{
    HSndSample h = m_uc3D ? GetSampleHandle() : nullptr;
    if (!h || !EnginePC())
        return;
    float world[3], out[3];
    // The move into listener 0's frame works in game axes, so it comes before the axis swap.
    EnginePC()->ToListenerZero(m_iListener, position, world, false);
    SndPositionToDevice(world, out);
    SndSet3DPosition(h, out[0], out[1], out[2]);
}

void CSndSourcePC::SetDeviceVelocity(const float* velocity)
{
    HSndSample h = m_uc3D ? GetSampleHandle() : nullptr;
    if (!h || !EnginePC())
        return;
    float world[3], out[3];
    EnginePC()->ToListenerZero(m_iListener, velocity, world, true);
    SndVelocityToDevice(world, out);
    SndSet3DVelocityVector(h, out[0], out[1], out[2]);
}

// MakeRoom relies on this answer to tell idle blocks from playing ones.
bool CSndSourcePC::IsPlaying()
{
    if (m_hStream)
        return SndStreamStatus(m_hStream) == SND_STATUS_PLAYING;
    HSndSample h = GetSampleHandle();
    if (!h)
        return false;
    return (m_uc3D ? Snd3DSampleStatus(h) : SndSampleStatus(h)) == SND_STATUS_PLAYING;
}

VoskString CSndSourcePC::GetDescription() const
{
    return VoskString::Format(
        "%s %s vol %.2f pitch %.2f %s", m_spType.IsValid() ? m_spType->GetName().GetChars() : "<no type>",
        m_uc3D ? "3D" : "2D", static_cast<double>(m_fVolume), static_cast<double>(m_fPitch),
        m_spType.IsValid() ? m_spType->GetFileName().GetChars() : "<n/a>");
}

// ---- sample memory ----

CSndMemoryMgrPC::~CSndMemoryMgrPC() { FreeAll(); }

SSndSampleBlock* CSndMemoryMgrPC::Load(CSndType* type, bool* loaded)
{
    if (loaded)
        *loaded = false;
    if (!type)
        return nullptr;
    if (type->GetPlaybackType() == SND_PLAYBACK_STREAMED) {
        // Streams read their file while they play: a record without data.
        auto* block = new SSndSampleBlock;
        // The name and its hash are still filled in, so FindBlock can share this record among
        // sources. It takes nothing from the pool.
        block->priority = type->m_iPriority;
        block->fileName = type->GetFileName();
        block->fileCrc = VoskStringHash(block->fileName.GetChars());
        m_blocks.Add(block);
        if (loaded)
            *loaded = true;
        return block;
    }
    const std::int32_t size = static_cast<CSndTypePC*>(type)->m_iFileSize;
    if (size <= 0)
        return nullptr;
    // The budget is taken before the disk is touched, so a sound that cannot fit costs no read. It
    // is the file's size that is charged, not the decoded size. The block is already listed, hence
    // DeleteBlock on failure.
    SSndSampleBlock* block = Allocate(static_cast<std::uint32_t>(size), type);
    if (!block)
        return nullptr;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    SndSampleData* data = nullptr;
    const bool read = SndFileRead(type->GetFileName().GetChars(), bytes.data(), size);
    if (read)
        data = SndDecodeSample(bytes.data(), size);
    if (!data) {
        // Short or damaged file: the budget goes back, nothing plays, and the
        // file is named once (unless there is no device to decode for).
        const auto* engine = static_cast<const CSndEnginePC*>(m_pEngine);
        if (!read || (engine && engine->GetDriver()))
            VoskReportDataFile(
                ShownPath(type->GetFileName()),
                VoskString::Format("damaged: %s", read ? SndLastError() : "it cannot be read whole")
                    .GetChars(),
                "the game plays on without this sound");
        DeleteBlock(type, block);
        return nullptr;
    }
    // From here the block holds the decoded data until Free releases it.
    block->ranges[0]->m_pData = data;
    if (loaded)
        *loaded = true;
    return block;
}

void CSndMemoryMgrPC::Free(CSndType*, SSndSampleBlock* block)
{
    for (CSndMemoryBlock* r : block->ranges) {
        SndFreeSample(static_cast<SndSampleData*>(r->m_pData));
        r->m_pData = nullptr;
    }
}

// Ranges are byte counts without addresses, so free ones can be joined in any order: 300 and 200
// become one of 500. Pointers to the old free ranges are invalid afterwards.
void CSndMemoryMgrPC::MergeFreeRanges()
{
    std::uint32_t total = 0;
    for (CSndMemoryBlock* r : m_freeRanges) {
        total += r->m_uiSize;
        delete r;
    }
    m_freeRanges.RemoveAll();
    m_freeRanges.Add(NewRange(total));
}

// ---- voices ----

CSndVoice* CSndVoiceMgrPC::Allocate(CSndSource* source, CSndType* type)
{
    // The voice only marks the source as having one; the stream itself is opened in DevicePlay.
    if (type && type->GetPlaybackType() == SND_PLAYBACK_STREAMED)
        return new CSndVoice(source);
    if (source->Is3D()) {
        HSndSample h = SndAllocate3DSampleHandle(m_pEngine->GetProvider());
        if (!h) {
            (void)SndLastError(); // taken and discarded
            return nullptr;
        }
        return new CSndVoicePC3D(source, h);
    }
    HSndSample h = SndAllocateSampleHandle(m_pEngine->GetDriver());
    return h ? new CSndVoicePC2D(source, h) : nullptr;
}

void CSndVoiceMgrPC::Release(CSndVoice* voice)
{
    // The voice's class is the only record of which release call its handle needs. A streamed
    // voice has no handle and is just deleted.
    if (auto* v3 = dynamic_cast<CSndVoicePC3D*>(voice))
        SndRelease3DSampleHandle(v3->m_hSample);
    else if (auto* v2 = dynamic_cast<CSndVoicePC2D*>(voice))
        SndReleaseSampleHandle(v2->m_hSample);
    delete voice;
}
