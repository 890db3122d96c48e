// The description of one race as the race set-up reads it: track, modes,
// switches, one player info per participant, and the track's ini file (a
// two-entry cache, so moving between two tracks never re-reads either file).
// The data manager owns one and rebuilds it before each race from the menus'
// selection and the saved options.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CApplication;
class CAppFixedDatabase;
class CFDTrack;
template <class T>
class CVoskIterator;

// One participant: kind 1 and 2 are the human players, any other kind a
// computer driver.
class CPlayerInfo : public CVoskRC {
public:
    bool IsHuman() const { return m_uiKind == 1 || m_uiKind == 2; }

    std::uint32_t m_uiKind = 0;
    std::uint32_t m_uiCarId = 1;
    std::uint32_t m_uiStartPosition = 0; // P1
    std::uint32_t m_uiPaint = 0;         // P2
    float m_fTurboReserve = 1.0f;        // P3
    std::uint32_t m_uiValueP4 = 0;
    std::uint32_t m_uiDifficulty = 1;
    std::uint32_t m_uiRole = 0;   // P5: 3 cop, 4 fugitive, other values racers
    std::uint32_t m_uiPreset = 1; // P6: the human player's input preset
};

class CGameRunSettings : public CVoskRC {
public:
    enum EPlayMode : std::int32_t {
        PLAY_MODE_RACE = 0,
        PLAY_MODE_TIME_TRIAL = 1,
        PLAY_MODE_DUEL = 2,
        PLAY_MODE_VERSUS_COP = 3,
    };
    using PlayerInfoArray = CVoskArray<CVoskRCPtr<CPlayerInfo>>;
    using PlayerInfoIterator = CVoskIterator<CVoskRCPtr<CPlayerInfo>>;

    CGameRunSettings();
    ~CGameRunSettings() override;

    // The run settings of the application's data manager, or null (no
    // application, or a data manager of another kind).
    static CGameRunSettings* FromApplication(const CApplication* application);

    // The tables the track is looked up in (the data manager's; null clears).
    void SetDatabase(const CAppFixedDatabase* db) { m_pkDatabase = db; }

    // Defaults for a new run: track -1, no player infos, switches on; play
    // mode, traffic, police, options, volumes, value F and the track files
    // keep their values.
    void Reset();
    void AddPlayerInfo(CPlayerInfo* info);
    const PlayerInfoArray& GetPlayerInfos() const { return m_kPlayerInfos; }
    // The first player info of the kind, or null.
    CPlayerInfo* FindPlayerInfo(std::uint32_t kind) const;
    // Iterators over the human or the computer participants, before the
    // first one; the caller deletes them.
    PlayerInfoIterator* CreateHumanIterator() const;
    PlayerInfoIterator* CreateComputerIterator() const;

    // The run's track: for run types 0 and 1 the Track record of the track
    // id (the first record for an unknown id), for the others the track of
    // league race 1; null without tables.
    const CFDTrack* GetTrack() const;
    // Its settings file and scene names; empty without a track or for a name
    // that leaves the data folders.
    VoskString GetTrackIniFileName() const;
    VoskString GetTrackNifName() const;
    // The settings file resolved under the "Tracks" data kind.
    VoskString GetTrackIniPath() const;
    // The track's ini file (an empty file when it cannot be read; null
    // without a track).
    CVoskIniFile* GetTrackIniFile();

    std::int32_t GetPlayMode() const { return m_iPlayMode; }
    void SetPlayMode(std::int32_t mode) { m_iPlayMode = mode; }
    // Cars take damage exactly when this is 1 (the "value A" of the selection).
    std::uint32_t GetDamageSwitch() const { return m_uiValueA; }

    std::uint32_t m_uiRunType = 0;
    std::int32_t m_iTrackId = -1;
    std::uint32_t m_uiDifficulty = 1;
    std::uint32_t m_uiPlayerMode = 0;
    std::uint32_t m_uiLapCount = 3;
    std::uint8_t m_ucTraffic = 0;
    std::uint8_t m_ucPolice = 0;
    std::uint8_t m_ucOptionFlag1 = 1;
    std::uint8_t m_ucOptionFlag2 = 1;
    float m_fMusicVolume = 1.0f;
    float m_fEffectsVolume = 1.0f;
    float m_fValueF = 0.0f; // countdown seconds of a cop or fugitive run
    std::uint32_t m_uiTimeOfDay = 1;
    std::uint32_t m_uiValueA = 1; // damage
    std::uint32_t m_uiValueB = 1; // ghost car of a time trial
    std::uint32_t m_uiValueC = 1; // catch-up
    std::uint8_t m_ucMuteEffects = 0;

private:
    std::int32_t m_iPlayMode = PLAY_MODE_RACE;
    PlayerInfoArray m_kPlayerInfos;
    const CAppFixedDatabase* m_pkDatabase = nullptr;
    CVoskRCPtr<CVoskIniFile> m_spCurrentTrackFile;
    CVoskRCPtr<CVoskIniFile> m_spPreviousTrackFile;
};
