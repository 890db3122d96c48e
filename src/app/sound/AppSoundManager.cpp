/*
 * Passes the program's sound calls on to the one sound engine, addressing groups by number and
 * turning each number into the group's name. The helpers at the top look the engine up on every
 * call, so without an engine a volume write is dropped and a read gives 1. Music fades live in the
 * MUSIC_FADE group's volume, which UpdateFade reads back, steps and writes again. Initialize must
 * come before loading and ticking, and Shutdown, also run by the destructor, undoes it.
 */
#include "app/sound/AppSoundManager.h"

#include "app/sound/SndEngine.h"
#include "foundation/VoskIniFile.h"

#include <vector>

namespace {

CSndEngine* Engine() { return CSndEngine::GetInstance(); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void SetEngineGroupVolume(std::int32_t id, float volume)
{
    if (CSndEngine* e = Engine())
        e->SetGroupVolume(CAppSoundManager::GetGroupName(id), volume);
}

float GetEngineGroupVolume(std::int32_t id)
{
    CSndEngine* e = Engine();
    return e ? e->GetGroupVolume(CAppSoundManager::GetGroupName(id)) : 1.0f;
}

} // namespace

// ---- music ----

void CAppSoundMusic::SetTrack(const char* typeName)
{
    // Stopping the old track sets the fade bus back to full and ends a running fade, so the new
    // track does not inherit them.
    Stop();
    CSndEngine* e = Engine();
    m_spSource = e ? e->CreateSource(typeName, false, 0) : CVoskRCPtr<CSndSource>();
    m_fFadeTarget = 1.0f;
    m_fFadeRate = 0.0f;
}

void CAppSoundMusic::Play()
{
    if (m_spSource.IsNull())
        return;
    m_spSource->Play(true);
    // With the request flag down, UpdateFade may restart the track; with both playing flags at 0
    // it must first see the track play before it can take silence for an ending.
    m_ucWasPlaying = m_ucIsPlaying = m_ucStoppedOnRequest = 0;
    StartFade(0.0f, 1.0f, 1.0f);
}

void CAppSoundMusic::Stop()
{
    if (m_spSource.IsValid()) {
        SetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE, 1.0f);
        m_spSource->Stop();
    }
    m_ucWasPlaying = m_ucIsPlaying = 0;
    m_ucStoppedOnRequest = 1;
    m_ucFading = 0;
}

void CAppSoundMusic::Release()
{
    Stop();
    m_spSource.Release();
}

// Sets up a linear fade in level per second: from 1 to 0.25 over 3 seconds gives a rate of -0.25.
// Times under a millisecond, zero and negative ones included, jump straight to the target, which
// also keeps the division away from zero.
void CAppSoundMusic::StartFade(float from, float to, float seconds)
{
    from = Clamp01(from);
    to = Clamp01(to);
    m_fFadeTarget = to;
    if (seconds >= 0.001f) {
        m_fFadeRate = (to - from) / seconds;
        m_ucFading = 1;
        SetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE, from);
    } else {
        m_fFadeRate = 0.0f;
        m_ucFading = 0;
        SetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE, to);
    }
}

void CAppSoundMusic::ApplyFadeLevel(float to, float seconds)
{
    StartFade(GetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE), to, seconds);
}

void CAppSoundMusic::UpdateFade(float frameTime)
{
    if (m_ucFading) {
        float v = GetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE) + frameTime * m_fFadeRate;
        // The sign of the rate tells which side of the target is too far: at 0.95 with a rate of 1
        // and a frame of 0.1 s, the sum 1.05 becomes 1. Storing the target itself makes the
        // equality test below exact.
        if ((m_fFadeRate > 0.0f && v > m_fFadeTarget) || (m_fFadeRate < 0.0f && v < m_fFadeTarget))
            v = m_fFadeTarget;
        SetEngineGroupVolume(APP_SOUND_GROUP_MUSIC_FADE, v);
        if (v == m_fFadeTarget)
            m_ucFading = 0;
    }
    if (m_spSource.IsValid()) {
        m_ucWasPlaying = m_ucIsPlaying;
        m_ucIsPlaying = m_spSource->IsPlaying() ? 1 : 0;
        // Music that ended by itself (not on request) starts again.
        if (m_ucWasPlaying && !m_ucIsPlaying && !m_ucStoppedOnRequest)
            m_spSource->Play(true);
    }
}

void SetMusicVolume(float volume) { SetEngineGroupVolume(APP_SOUND_GROUP_MUSIC, Clamp01(volume)); }

// ---- speech ----

void CAppSoundSpeech::Stop()
{
    if (m_spSource.IsValid())
        m_spSource->Stop();
}

void CAppSoundSpeech::Update() {}

// ---- manager ----

CAppSoundManager::CAppSoundManager() : m_music(this), m_speech(this) {}

CAppSoundManager::~CAppSoundManager() { Shutdown(); }

const char* CAppSoundManager::GetGroupName(std::int32_t id)
{
    // The order must follow the APP_SOUND_GROUP_ numbers, since the id is the index.
    static const char* const kNames[APP_SOUND_GROUP_COUNT] = {"SFX",   "MUSIC",  "WIND",   "GAMESOUND",
                                                              "TURBO", "VOICES", "GAMEFX", "MUSIC_FADE"};
    return id >= 0 && id < APP_SOUND_GROUP_COUNT ? kNames[id] : "";
}

void CAppSoundManager::Initialize(CVoskIniFile* groupsIni, void* /*window*/, CVoskIniFile* settings)
{
    CSndEngine* engine = CSndEngine::CreateInstance();
    engine->Initialize(2, 0x800000, !m_ucEnabled);
    // Groups must exist before the loop sets volumes and pitches, because the engine drops values
    // for a name it does not find.
    engine->LoadSoundGroups(groupsIni);
    if (groupsIni) {
        CVoskIniSection* volumes = groupsIni->GetSection("SndGroupVolumes");
        CVoskIniSection* pitches = groupsIni->GetSection("SndGroupPitch");
        for (std::int32_t id = 0; id < APP_SOUND_GROUP_COUNT; ++id) {
            const float volume = volumes ? volumes->GetOrAddFloat(GetGroupName(id), 1.0f) : 1.0f;
            const float pitch = pitches ? pitches->GetOrAddFloat(GetGroupName(id), 1.0f) : 1.0f;
            SetGroupVolume(id, volume);
            SetGroupPitch(id, pitch);
        }
    }
    if (settings)
        if (CVoskIniSection* general = settings->GetSection("General"))
            m_iHeaderLoadMode = general->GetOrAddInt("VMSHdrLoadMode", m_iHeaderLoadMode);
    m_ucInitialized = 1;
}

void CAppSoundManager::Disable()
{
    if (m_ucInitialized) {
        m_music.Release();
        Shutdown();
    }
    // Cleared last: Update returns at once when this is 0, and Shutdown still needs its two ticks.
    // A later Initialize starts the engine with the sound off.
    m_ucEnabled = 0;
}

void CAppSoundManager::LoadSoundTypes(CVoskIniFile* const* files, const char* folder)
{
    CSndEngine* engine = Engine();
    if (!engine || !files)
        return;
    const std::int32_t mode = m_iHeaderLoadMode >= 1 && m_iHeaderLoadMode <= 3 ? m_iHeaderLoadMode : 0;
    for (CVoskIniFile* const* f = files; *f; ++f)
        engine->LoadSoundTypes(*f, folder, mode);
}

void CAppSoundManager::Update(float frameTime)
{
    if (!m_ucInitialized || !m_ucEnabled)
        return;
    m_speech.Update();
    m_music.UpdateFade(frameTime);
    if (CSndEngine* e = Engine())
        e->Update();
}

void CAppSoundManager::SetGroupVolume(std::int32_t id, float volume) { SetEngineGroupVolume(id, volume); }

float CAppSoundManager::GetGroupVolume(std::int32_t id) const { return GetEngineGroupVolume(id); }

void CAppSoundManager::SetGroupPitch(std::int32_t id, float pitch)
{
    if (CSndEngine* e = Engine())
        e->SetGroupPitch(GetGroupName(id), pitch);
}

void CAppSoundManager::StopEverySource()
{
    CSndEngine* e = Engine();
    if (!e)
        return;
    // Stopping can unregister nothing, but copies keep the walk safe.
    std::vector<CSndSource*> sources(e->GetSources2D().begin(), e->GetSources2D().end());
    sources.insert(sources.end(), e->GetSources3D().begin(), e->GetSources3D().end());
    for (CSndSource* s : sources)
        s->Stop();
}

void CAppSoundManager::StopAllSounds()
{
    m_music.Stop();
    m_music.Release();
    m_speech.Stop();
    StopEverySource();
    // This tick can start sources from the engine's waiting list, hence the second stop after it.
    Update(0.0f);
    StopEverySource();
    if (CSndEngine* e = Engine())
        e->ReleaseAllTypes();
    Update(0.0f);
}

void CAppSoundManager::Shutdown()
{
    if (!m_ucInitialized)
        return;
    StopAllSounds();
    if (CSndEngine* e = Engine()) {
        // Has to precede the engine's Shutdown, after which releasing types does nothing because
        // the engine no longer runs.
        e->ReleaseAllTypes();
        e->Shutdown();
    }
    CSndEngine::DestroyInstance();
    m_ucInitialized = 0;
}
