// The front end's race set-ups: the player's choices (the saved game's
// quick-race settings, the chosen championship league and league car) turned
// into the league data of the next race, with opponents drawn from the car
// groups of the main settings file. Every car and track id that reaches the
// league data names a record of the tables; a choice that cannot make a
// sound race is refused with a message and leaves the league data empty.
#pragma once

#include "foundation/VoskString.h"
#include "level/VoskRandom.h"

#include <cstdint>
#include <vector>

class CAppFixedDatabase;
class CAppGameData;
class CAppLeagueData;
class CAppMenuData;
class CVoskIniFile;

class CAppFrontEndRaceSetUp {
public:
    // Racers after the two human players are numbered from here.
    static constexpr std::int32_t kFirstComputerRacer = 3;
    // The human player stands behind the three opponents.
    static constexpr std::int32_t kPlayerStartPosition = 3;
    static constexpr std::int32_t kOpponentGroups = 4;

    // settings: the main settings file ([QuickRaceGroup], [FugitiveVehicles]);
    // null reads every list as empty. seed: the draws of this set-up.
    CAppFrontEndRaceSetUp(const CAppFixedDatabase& db, const CAppGameData& game, const CAppMenuData& menu,
                          CVoskIniFile* settings, std::uint32_t seed);

    // A single race from the quick-race settings (one or two players).
    bool SetUpQuickRace(CAppLeagueData& league);
    // The current league of the current championship, with the league car.
    bool SetUpLeagueRace(CAppLeagueData& league);
    // The two-player police chase.
    bool SetUpRoleRace(CAppLeagueData& league);

    // "group<i>" of [QuickRaceGroup]: the car ids that name a Cars record
    // (others dropped with a diagnostic); empty when the key is missing.
    std::vector<std::int32_t> ReadOpponentGroup(std::int32_t group) const;
    // count computer racers drawn from the list (filled up with the player's
    // car first when short), colours running on from colour.
    void AddOpponents(CAppLeagueData& league, std::int32_t count, std::vector<std::int32_t>& list,
                      std::int32_t playerCarId, std::int32_t colour);
    // At least one fugitive from [FugitiveVehicles] "order" when the player
    // drives the police; false (nothing added) otherwise or for an empty list.
    bool AddFugitives(CAppLeagueData& league, std::int32_t count);

    // Laps of a lap choice: 0 -> 2, 1 -> 4, 2 -> 6, 3 -> 8, 4 -> 8, 5 -> 3,
    // any other 0.
    static std::uint32_t LapsOfChoice(std::uint32_t choice);
    // The chase's time by difficulty: 300, 240, 210 s; 0 for others.
    static float ChaseTargetTime(std::uint32_t difficulty);

    // Why the last set-up was refused (empty after one that worked).
    const VoskString& GetRefusal() const { return m_kRefusal; }

private:
    // The common start of the single races: reset, switches, the one track
    // and the target time. False when the track has no record.
    bool SetUpSingleRace(CAppLeagueData& league);
    // A human racer of the quick race (player 0 or 1).
    void AddPlayer(CAppLeagueData& league, std::uint32_t player, std::int32_t role, std::int32_t start);
    bool IsCar(std::int32_t id) const;
    bool IsTrack(std::int32_t id) const;
    // The ids of the main settings file's section and key that name Cars
    // records.
    std::vector<std::int32_t> ReadCarList(const char* section, const char* key) const;
    // Leaves the league data empty and keeps the reason: false.
    bool Refuse(CAppLeagueData& league, const VoskString& why);
    std::int32_t Draw(std::int32_t size) { return m_kRandom.Next() % size; }

    const CAppFixedDatabase& m_kDatabase;
    const CAppGameData& m_kGame;
    const CAppMenuData& m_kMenu;
    CVoskIniFile* m_pkSettings;
    CVoskRandom m_kRandom;
    VoskString m_kRefusal;
};
