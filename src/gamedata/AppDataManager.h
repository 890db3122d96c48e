// The owner of the game data: the fixed database with its thirteen tables,
// the game-run settings, the saved game, the menu data, the menus' current
// race selection, the texts of the chosen language and a few global choices
// (start-up modes, language, speed unit, the after-race choice).
#pragma once

#include "app/frame/AppDataManagerBase.h"
#include "foundation/VoskIntPair.h"
#include "foundation/VoskLanguage.h"
#include "foundation/VoskRC.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"

#include <cstdint>

class CVoskIniFile;

class CAppDataManager : public CAppDataManagerBase {
public:
    enum ELanguage : std::uint32_t {
        LANGUAGE_DUTCH = 0,
        LANGUAGE_ENGLISH = 1,
        LANGUAGE_FRENCH = 2,
        LANGUAGE_GERMAN = 3,
    };

    CAppDataManager();
    ~CAppDataManager() override;

    // Loads the fixed database, sets loaded, loads the texts of the current
    // language and builds the new-game state and the menu data.
    void Init() override;
    // Deletes the highscore lists, unloads the menu data's championships and
    // clears loaded.
    void Shutdown() override;

    // The name of the list entry whose id is the current language ("english"
    // for a value outside the list).
    VoskString GetLanguageName() const override;

    // The Track table's scene names and folders, for the "Tracks" data kind.
    std::uint32_t GetTrackCount() const override;
    bool GetTrack(std::uint32_t index, VoskString& fileName, VoskString& folder) const override;

    // Clears the game's text table and fills it from "Langstrings.INI" and
    // "Langstrings2.INI" of the current language; the memory-card texts from
    // "MCStrings.INI". A text the files lack takes the game's own English
    // words (AppTextTable.h).
    void LoadLanguage();
    // The main settings file's [general] "Language" (0 when missing, not
    // added): 0 dutch, 1 english with miles per hour, 2 french, 3 german, any
    // other value english; only 1 touches the miles flag. Then the texts of
    // that language are loaded.
    void ApplyLanguageSetting(CVoskIniFile& mainSettings);

    // Turns the menus' selection and the saved options into fresh game-run
    // settings. False, with nothing changed, when the selection's current
    // race index names no race.
    bool SetupGameRun();
    // The VehicleName of the player info's car; empty for an unknown car.
    VoskString LookupAppDataEntry(const CPlayerInfo& info) const;

    std::uint32_t GetLanguage() const { return m_uiLanguage; }
    void SetLanguage(std::uint32_t language) { m_uiLanguage = language; }
    std::uint32_t GetMilesFlag() const { return m_uiMilesFlag; }
    void SetMilesFlag(std::uint32_t flag) { m_uiMilesFlag = flag; }
    const CVoskIntPairList& GetLanguageList() const { return *m_spLanguages; }
    const CVoskLanguage& GetMemoryCardTexts() const { return m_kMemoryCardTexts; }

    // Start-up modes written by the boot state: menu mode 0 full menus, 1 text
    // menus, 2 none yet; game mode 0 and 3 full race run, 1 no race, 2 none yet.
    std::uint32_t GetMenuMode() const { return m_uiMenuMode; }
    void SetMenuMode(std::uint32_t mode) { m_uiMenuMode = mode; }
    std::uint32_t GetGameMode() const { return m_uiGameMode; }
    void SetGameMode(std::uint32_t mode) { m_uiGameMode = mode; }

    // The player's choice after a race (1 retry, 3 next league race, 2 and 4 to
    // 6 back to the menus, 0 none), read by the finalise state.
    std::uint32_t GetAfterRaceChoice() const { return m_uiAfterRaceChoice; }
    void SetAfterRaceChoice(std::uint32_t choice) { m_uiAfterRaceChoice = choice; }

    CAppFixedDatabase& GetDatabase() { return m_kDatabase; }
    const CAppFixedDatabase& GetDatabase() const { return m_kDatabase; }
    // The settings of the next (or running) race.
    CGameRunSettings* GetGameRunSettings() const { return m_spRunSettings.Get(); }
    CAppGameData& GetGameData() { return m_kGameData; }
    CAppMenuData& GetMenuData() { return m_kMenuData; }
    CAppLeagueData& GetLeagueData() { return m_kLeagueData; }

private:
    CAppFixedDatabase m_kDatabase;
    CVoskRCPtr<CGameRunSettings> m_spRunSettings;
    CAppGameData m_kGameData;
    CAppMenuData m_kMenuData;
    CAppLeagueData m_kLeagueData;
    CVoskLanguage m_kMemoryCardTexts;
    std::uint32_t m_uiMenuMode = 2;
    std::uint32_t m_uiGameMode = 2;
    std::uint32_t m_uiLanguage = LANGUAGE_GERMAN;
    CVoskRCPtr<CVoskIntPairList> m_spLanguages;
    std::uint32_t m_uiMilesFlag = 0;
    std::uint32_t m_uiAfterRaceChoice = 0;
};
