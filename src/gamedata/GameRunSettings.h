// The settings of the current game run as the race set-up and the track
// objects read them: the play mode, the option switches a reset turns on, and
// the current track's ini file (a two-entry cache, so that moving between two
// tracks never re-reads either file). The data manager owns one; the
// application reaches it through its data manager.
#pragma once

#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CApplication;

class CGameRunSettings : public CVoskRC {
public:
    enum EPlayMode : std::int32_t {
        PLAY_MODE_RACE = 0,
        PLAY_MODE_TIME_TRIAL = 1,
        PLAY_MODE_DUEL = 2,
        PLAY_MODE_VERSUS_COP = 3,
    };
    static constexpr std::uint32_t kOptionSwitchCount = 4;

    CGameRunSettings();
    ~CGameRunSettings() override;

    // The run settings of the application's data manager, or null (no
    // application, or a data manager of another kind).
    static CGameRunSettings* FromApplication(const CApplication* application);

    // Turns the option switches on; the play mode is kept.
    void Reset();

    std::int32_t GetPlayMode() const { return m_iPlayMode; }
    void SetPlayMode(std::int32_t mode) { m_iPlayMode = mode; }
    // Nonzero: on. An index outside 0..3 reads as off and is not written.
    std::uint32_t GetOptionSwitch(std::uint32_t index) const
    {
        return index < kOptionSwitchCount ? m_auiOptionSwitches[index] : 0;
    }
    void SetOptionSwitch(std::uint32_t index, std::uint32_t value)
    {
        if (index < kOptionSwitchCount)
            m_auiOptionSwitches[index] = value;
    }

    // The path of the current track's ini file (under the data roots).
    const VoskString& GetTrackIniPath() const { return m_sTrackIniPath; }
    void SetTrackIniPath(const VoskString& path) { m_sTrackIniPath = path; }
    // The current track's ini file, counted (an empty file when it cannot be
    // read; null without a track path).
    CVoskIniFile* GetTrackIniFile();

private:
    std::int32_t m_iPlayMode = PLAY_MODE_RACE;
    std::uint32_t m_auiOptionSwitches[kOptionSwitchCount] = {1, 1, 1, 1};
    VoskString m_sTrackIniPath;
    CVoskRCPtr<CVoskIniFile> m_spCurrentTrackFile;
    CVoskRCPtr<CVoskIniFile> m_spPreviousTrackFile;
};
