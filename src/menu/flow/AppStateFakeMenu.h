// The quick-start menus of the testers' start-up: the first picks the play
// mode, track, time of day, laps, racers and cars, the second traffic,
// police, music and, in a police chase, who is the cop. The choices are kept
// in [Fake Menu] and [Fake Menu Options] of the main settings file and
// written straight into the game-run settings of the next race.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskIntPair.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "foundation/VoskValueList.h"
#include "menu/game/quickstart/SimpleMenuBase.h"

#include <array>
#include <cstdint>

class CAppFixedDatabase;
class CGameRunSettings;

namespace AppDataType {

// "TimeOfDay": "Morning" 0, "Noon" 1, "Evening" 2, "Night" 3.
class CTimeOfDayPairList : public CVoskIntPairList {
public:
    CTimeOfDayPairList();
};

} // namespace AppDataType

class CAppStateFakeMenu : public CSimpleMenuBase {
public:
    // The most ids a list of [Active Data] offers; more are left out.
    static constexpr std::uint32_t kMaxListIds = 256;
    // The car the computer cop drives, when the car table holds it.
    static constexpr std::int32_t kCopCarId = 20;

    CAppStateFakeMenu();
    ~CAppStateFakeMenu() override;

    // Once finished, the result is 1.
    void DoUpdate() override;

    VoskString GetIniSection() override { return VoskString("Fake Menu"); }
    VoskString GetTitle() override;
    void BuildMenu() override;
    void LoadSettings() override;
    void SaveSettings() override;
    // Fills the game-run settings from the choices; a choice that names no
    // track or car the tables hold takes the list's first one that they do.
    // Without a track, a car or (in a police chase) a cop car the race is
    // refused and the settings keep no participants.
    void ApplySettings() override;

    // Why the race was refused ("" when it was not).
    const VoskString& GetRefusal() const { return m_refusal; }

    // The ids of a list text in order, at most kMaxListIds of them.
    static void ReadIdList(const VoskString& text, CVoskArray<std::int32_t>& out);

private:
    CSimpleMenuDefItem* AddList(const VoskString& name, const CVoskArray<std::int32_t>& ids, bool tracks);
    // The id at the position of the line's text among its choices; 0 when
    // the text is not among them.
    static std::int32_t IdOfChoice(const CSimpleMenuDefItem* item, const CVoskArray<std::int32_t>& ids);
    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The lines kept in the settings, in order.
    std::array<CSimpleMenuDefItem*, 10> SavedItems() const;

    CVoskRCPtr<CVoskIntPairList> m_spPlayModes;
    CVoskRCPtr<CVoskIntPairList> m_spTimesOfDay;
    CVoskValueList m_trackIds;
    CVoskValueList m_carIds;
    CVoskArray<std::int32_t> m_trackIdArray;
    CVoskArray<std::int32_t> m_carIdArray;
    CSimpleMenuDefItem* m_pkPlayModeItem = nullptr;
    CSimpleMenuDefItem* m_pkRaceItem = nullptr;
    CSimpleMenuDefItem* m_pkTimeOfDayItem = nullptr;
    CSimpleMenuDefItem* m_pkLapCountItem = nullptr;
    CSimpleMenuDefItem* m_pkRacerCountItem = nullptr;
    CSimpleMenuDefItem* m_pkPlayer1CarItem = nullptr;
    CSimpleMenuDefItem* m_pkPlayer2CarItem = nullptr;
    CSimpleMenuDefItem* m_pkOpponent1CarItem = nullptr;
    CSimpleMenuDefItem* m_pkOpponent2CarItem = nullptr;
    CSimpleMenuDefItem* m_pkOpponent3CarItem = nullptr;
    VoskString m_refusal;
};

class CAppStateFakeMenuOptions : public CSimpleMenuBase {
public:
    CAppStateFakeMenuOptions();
    ~CAppStateFakeMenuOptions() override;

    // Every ending but "Back" reports 1.
    void OnStart() override;

    VoskString GetIniSection() override { return VoskString("Fake Menu Options"); }
    VoskString GetTitle() override;
    void BuildMenu() override;
    void LoadSettings() override;
    void SaveSettings() override;
    // Traffic, police and music into the game-run settings; in a police
    // chase the roles of who is cop and who flees.
    void ApplySettings() override;

private:
    // The lines kept in the settings; the last is empty outside a chase.
    std::array<CSimpleMenuDefItem*, 4> SavedItems() const;

    CSimpleMenuDefItem* m_pkTrafficItem = nullptr;
    CSimpleMenuDefItem* m_pkPoliceItem = nullptr;
    CSimpleMenuDefItem* m_pkMusicItem = nullptr;
    CSimpleMenuDefItem* m_pkPlayer1IsCopItem = nullptr;
};

// The game-run settings of the application's data manager, or null.
CGameRunSettings* QuickStartRunSettings();
// The application's fixed database when loaded, or null.
const CAppFixedDatabase* QuickStartDatabase();
