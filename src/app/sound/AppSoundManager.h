// The application's front of the sound engine: starts it with the program's
// output quality and sample pool, builds the eight sound groups with their
// volumes and pitches, loads batches of sound types, ticks the engine each
// frame and stops everything between screens. It also holds the music channel
// (fades on its own bus, restarts music that ended by itself) and the speech
// channel.
#pragma once

#include "app/sound/SndSource.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CAppSoundManager;
class CVoskIniFile;

enum : std::int32_t {
    APP_SOUND_GROUP_SFX = 0,
    APP_SOUND_GROUP_MUSIC = 1,
    APP_SOUND_GROUP_WIND = 2,
    APP_SOUND_GROUP_GAMESOUND = 3,
    APP_SOUND_GROUP_TURBO = 4,
    APP_SOUND_GROUP_VOICES = 5,
    APP_SOUND_GROUP_GAMEFX = 6,
    APP_SOUND_GROUP_MUSIC_FADE = 7,
    APP_SOUND_GROUP_COUNT = 8,
};

class CAppSoundMusic : public CVoskObjectNoCopy {
public:
    explicit CAppSoundMusic(CAppSoundManager* owner) : m_pOwner(owner) {}

    void SetTrack(const char* typeName);
    // Plays the track looping and fades it in over one second.
    void Play();
    void Stop();
    void Release();
    void StartFade(float from, float to, float seconds);
    // Fades the music bus from its current level to the target over the time.
    void ApplyFadeLevel(float to, float seconds);
    void UpdateFade(float frameTime);

    CSndSource* GetSource() const { return m_spSource.Get(); }
    bool IsFading() const { return m_ucFading != 0; }
    float GetFadeTarget() const { return m_fFadeTarget; }
    float GetFadeRate() const { return m_fFadeRate; }

private:
    [[maybe_unused]] CAppSoundManager* m_pOwner; // owns this channel
    CVoskRCPtr<CSndSource> m_spSource;
    std::uint8_t m_ucFading = 0;
    float m_fFadeTarget = 1.0f;
    float m_fFadeRate = 0.0f;
    std::uint8_t m_ucWasPlaying = 0;
    std::uint8_t m_ucIsPlaying = 0;
    std::uint8_t m_ucStoppedOnRequest = 0;
};

// Sets the MUSIC group volume, clamped to 0..1.
void SetMusicVolume(float volume);

// The speech channel: nothing gives it a source yet, so its calls find nothing to do.
class CAppSoundSpeech : public CVoskObjectNoCopy {
public:
    explicit CAppSoundSpeech(CAppSoundManager* owner) : m_pOwner(owner) {}
    void Stop();
    void Update();

private:
    [[maybe_unused]] CAppSoundManager* m_pOwner;
    CVoskRCPtr<CSndSource> m_spSource;
    [[maybe_unused]] float m_fMusicFade = 1.0f;
};

class CAppSoundManager : public CVoskObjectNoCopy {
public:
    CAppSoundManager();
    virtual ~CAppSoundManager();

    // Starts the engine (44.1 kHz 16-bit stereo, 8 MiB of samples), reads the
    // groups and their volumes and pitches. The header load mode is read from
    // the main settings file when one is given. The window is not needed by
    // this platform's sound system.
    void Initialize(CVoskIniFile* groupsIni, void* window, CVoskIniFile* settings = nullptr);
    void Disable();
    // For each ini file of the list (null-terminated), the engine's type loader.
    void LoadSoundTypes(CVoskIniFile* const* files, const char* folder);
    void Update(float frameTime);
    void SetGroupVolume(std::int32_t id, float volume);
    float GetGroupVolume(std::int32_t id) const;
    void SetGroupPitch(std::int32_t id, float pitch);
    void StopAllSounds();
    void Shutdown();

    static const char* GetGroupName(std::int32_t id);

    bool IsEnabled() const { return m_ucEnabled != 0; }
    bool IsInitialized() const { return m_ucInitialized != 0; }
    std::int32_t GetHeaderLoadMode() const { return m_iHeaderLoadMode; }
    CAppSoundMusic& GetMusic() { return m_music; }
    CAppSoundSpeech& GetSpeech() { return m_speech; }

private:
    void StopEverySource();

    std::uint8_t m_ucEnabled = 1;
    std::uint8_t m_ucInitialized = 0;
    CAppSoundMusic m_music;
    CAppSoundSpeech m_speech;
    std::int32_t m_iHeaderLoadMode = 0;
};
