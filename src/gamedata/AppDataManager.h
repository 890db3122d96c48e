// The owner of the game data: the language with its texts, the start-up modes
// that choose the game-flow states, the speed unit and the after-race choice.
// The fixed database, saved game and menu data join it as they are built.
#pragma once

#include "app/frame/AppDataManagerBase.h"
#include "foundation/VoskIntPair.h"
#include "foundation/VoskLanguage.h"
#include "foundation/VoskRC.h"
#include "gamedata/GameRunSettings.h"

#include <cstdint>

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

    // Sets loaded, then loads the texts of the current language.
    void Init() override;
    void Shutdown() override;

    // The name of the list entry whose id is the current language ("english"
    // for a value outside the list).
    VoskString GetLanguageName() const override;

    // Clears the game's text table and fills it from "Langstrings.INI" and
    // "Langstrings2.INI" of the current language; the memory-card texts from
    // "MCStrings.INI".
    void LoadLanguage();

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

    // The settings of the next (or running) race.
    CGameRunSettings* GetGameRunSettings() const { return m_spRunSettings.Get(); }

private:
    CVoskLanguage m_kMemoryCardTexts;
    std::uint32_t m_uiMenuMode = 2;
    std::uint32_t m_uiGameMode = 2;
    std::uint32_t m_uiLanguage = LANGUAGE_GERMAN;
    CVoskRCPtr<CVoskIntPairList> m_spLanguages;
    std::uint32_t m_uiMilesFlag = 0;
    std::uint32_t m_uiAfterRaceChoice = 0;
    CVoskRCPtr<CGameRunSettings> m_spRunSettings;
};
