/*
 * Runs one playing instance of a sound on top of device operations that a subclass supplies. Play
 * fetches the type's sample from the memory manager and voices from the voice manager, both kept
 * between plays, then starts the device; a 3D source also joins the engine's tracked list for the
 * range checks in Update3D. Setters store a value and push it to the device, volume and pitch
 * being multiplied by the group and master factors first. DetachEngine has to run before the
 * engine dies, because the pointers to it and its managers are not counted.
 */
#include "app/sound/SndSource.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndMemoryMgr.h"

#include <vector>

CSndSource::CSndSource(CSndEngine* engine, CSndType* type, bool is3D, std::int32_t listener)
    : m_uc3D(is3D ? 1 : 0), m_iListener(listener), m_pEngine(engine), m_spType(type)
{
    if (m_pEngine) {
        m_pMemoryMgr = m_pEngine->GetMemoryMgr();
        m_pVoiceMgr = m_pEngine->GetVoiceMgr();
        m_pEngine->RegisterSource(this, is3D);
    }
}

CSndSource::~CSndSource()
{
    m_ucDying = 1;
    // The type is still needed here for its unload flag, so its reference is dropped last. After
    // DetachEngine both pointers are null and this step is skipped.
    if (m_pSample && m_pMemoryMgr)
        m_pMemoryMgr->ReleaseSample(this, m_spType.Get(), m_pSample,
                                    m_spType.IsValid() && m_spType->m_ucUnload);
    m_pSample = nullptr;
    ReleaseVoices();
    if (m_pEngine)
        m_pEngine->UnregisterSource(this);
    m_spType.Release();
}

void CSndSource::DetachEngine()
{
    if (m_pEngine && m_pEngine->IsSounding())
        DeviceStop();
    // Must come before the manager pointer is cleared: without a manager ReleaseVoices deletes the
    // voices itself instead of handing them back.
    ReleaseVoices();
    m_pSample = nullptr;
    if (m_spType.IsValid())
        m_spType->DetachEngine();
    m_pEngine = nullptr;
    m_pMemoryMgr = nullptr;
    m_pVoiceMgr = nullptr;
    m_ucTracked = 0;
}

void CSndSource::ReleaseVoices()
{
    for (CSndVoice* v : m_voices)
        if (m_pVoiceMgr)
            m_pVoiceMgr->Release(v);
        else
            delete v;
    m_voices.RemoveAll();
}

void CSndSource::Untrack()
{
    m_ucTracked = 0;
    if (m_uc3D && m_pEngine)
        m_pEngine->Untrack(this);
}

bool CSndSource::Play(bool loop)
{
    if (!m_pEngine)
        return false;
    m_pEngine->ClearWaiting(this);
    // A disabled engine reports success although nothing starts.
    if (!m_pEngine->IsEnabled())
        return true;
    if (!m_pEngine->IsRunning() || m_spType.IsNull() || !m_pMemoryMgr)
        return false;
    if (m_pEngine->IsDeviceOpening()) {
        // No device yet: a looping sound starts once it opens; a single play
        // is let go, as on a silent engine.
        if (loop)
            m_pEngine->PlayWhenOpen(this);
        return true;
    }
    if (!IsPlaying()) {
        m_ucLoop = loop ? 1 : 0;
        if (!m_pSample) {
            bool loaded = false;
            m_pSample = m_pMemoryMgr->GetSample(this, m_spType.Get(), &loaded);
            if (!m_pSample)
                return false;
        }
        if (!AllocateVoices())
            return false; // "Unable to allocate voices for %s": not shown
        // The flag keeps a source from joining the list twice, as when Update3D restarts a loop
        // that stayed tracked while out of range.
        if (m_uc3D && !m_ucTracked) {
            m_ucTracked = 1;
            m_pEngine->Track(this);
        }
        return DevicePlay(loop);
    }
    // A loop asked to loop again is left alone; any other request ends the current sound. m_ucLoop
    // keeps the old mode here, so the same test below gives the same answer and queues the
    // restart.
    if ((m_ucLoop != 0) != loop || !m_ucLoop) {
        Untrack();
        DeviceStop();
    }
    if (m_pEngine->IsProcessingWaiting())
        return true;
    // Re-triggered while it sounds: it starts again once it has stopped.
    if ((m_ucLoop != 0) != loop || !m_ucLoop)
        m_pEngine->AddWaitingEntry(this, loop);
    return true;
}

void CSndSource::Stop()
{
    if (!m_pEngine || !m_pEngine->IsEnabled())
        return;
    if (m_pEngine->IsDeviceOpening()) {
        m_pEngine->ClearWaiting(this);
        return;
    }
    Untrack();
    DeviceStop();
}

void CSndSource::SetVolume(float volume)
{
    m_fVolume = volume;
    ApplyVolume();
}

void CSndSource::ApplyVolume()
{
    if (m_uc3D)
        SetDeviceVolume3D(GetEffectiveVolume());
    else
        SetDeviceVolume(GetEffectiveVolume());
}

void CSndSource::SetPitch(float pitch)
{
    m_fPitch = SndGetPitchRange().Clamp(pitch);
    ApplyPitch();
}

void CSndSource::ApplyPitch()
{
    if (m_uc3D)
        SetDevicePitch3D(GetEffectivePitch());
    else
        SetDevicePitch(GetEffectivePitch());
}

void CSndSource::SetPan(float pan)
{
    m_fPan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    SetDevicePan(m_fPan);
}

void CSndSource::SetPosition(const float* position)
{
    for (int k = 0; k < 3; ++k)
        m_afPosition[k] = position[k];
    SetDevicePosition(m_afPosition);
}

void CSndSource::SetVelocity(const float* velocity)
{
    for (int k = 0; k < 3; ++k)
        m_afVelocity[k] = velocity[k];
    SetDeviceVelocity(m_afVelocity);
}

float CSndSource::GetEffectiveVolume() const
{
    const float group = m_spType.IsValid() ? m_spType->GetGroupVolume() : 1.0f;
    const float type = m_spType.IsValid() ? m_spType->m_fVolume : 1.0f;
    const float master = m_pEngine ? m_pEngine->GetMasterVolume() : 1.0f;
    // Group 0.5, type 0.8, range 1, own volume 0.5 and master 1 give 0.2. A range factor of 0
    // silences the source whatever the others are.
    return group * type * m_fRangeFactor * m_fVolume * master;
}

float CSndSource::GetEffectivePitch() const
{
    const float group = m_spType.IsValid() ? m_spType->GetGroupPitch() : 1.0f;
    const float master = m_pEngine ? m_pEngine->GetMasterPitch() : 1.0f;
    return group * m_fPitch * master;
}

bool CSndSource::AllocateVoices()
{
    if (!m_voices.IsEmpty())
        return true;
    if (!m_pVoiceMgr || m_spType.IsNull())
        return false;
    for (std::int32_t i = 0; i < m_spType->m_iVoicesPerSource; ++i) {
        CSndVoice* v = m_pVoiceMgr->Allocate(this, m_spType.Get());
        if (!v) {
            // All or nothing: if the third voice of four is refused, the two already taken go
            // back, and the next try starts from an empty list.
            ReleaseVoices(); // "CSndSource::AllocateVoices() fails": discarded
            return false;
        }
        m_voices.Add(v);
    }
    return true;
}

void CSndSource::Update3D()
{
    if (!m_pEngine || m_spType.IsNull())
        return;
    // A one-shot that has ended leaves the tracked list; a loop stays, since it may only be
    // stopped for being out of range.
    if (!m_ucLoop && !IsPlaying()) {
        Untrack();
        DeviceStop();
        return;
    }
    const SSndListener* l = m_pEngine->GetListener(m_iListener);
    if (!l)
        return;
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = m_afPosition[k] - l->afPosition[k];
        d2 += d * d;
    }
    const float m2 = m_spType->m_fMaxRange2;
    // Acts on crossings of the squared limit, so no root is needed: with a limit of 25, going from
    // 16 to 36 leaves the range, while 25 itself is still inside. Leaving stops a loop but keeps
    // it tracked, so that coming back can restart it through Play.
    if (!(m_fLastDistance2 > m2)) {
        if (d2 > m2) {
            if (m_ucLoop)
                DeviceStop();
            else
                m_fRangeFactor = 0.0f;
        } else {
            UpdateDevice3D();
        }
    } else if (d2 <= m2) {
        if (m_ucLoop)
            Play(true);
        else
            m_fRangeFactor = 1.0f;
    }
    m_fLastDistance2 = d2;
}

void CSndSource::StopAndUnload()
{
    Stop();
    if (m_pSample && m_pMemoryMgr)
        m_pMemoryMgr->ReleaseSample(this, m_spType.Get(), m_pSample, true);
    m_pSample = nullptr;
    ReleaseVoices();
}

void CSndSource::StopAndDropVoices()
{
    Stop();
    m_voices.RemoveAll();
}
