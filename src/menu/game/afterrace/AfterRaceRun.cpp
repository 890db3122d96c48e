// The run's data as the after-race screens read it (see AfterRaceRun.h).
#include "menu/game/afterrace/AfterRaceRun.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "menu/game/AppMenuTexts.h"

CAppLeagueData* AfterRaceLeagueData()
{
    CAppDataManager* data = AppMenuDataManager();
    return data ? &data->GetLeagueData() : nullptr;
}

VoskString AfterRaceChampionshipText()
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data)
        return VoskString();
    const CAppMenuData& menu = data->GetMenuData();
    const std::uint32_t current = menu.m_uiCurrentChampionship;
    CFixedTable* championships = data->GetDatabase().GetChampionshipTable();
    const auto* championship =
        championships && current < championships->GetRecordCount() && current < CAppMenuData::kChampionships
            ? dynamic_cast<const CChampionship*>(championships->GetRecordAt(current))
            : nullptr;
    if (!championship)
        return VoskString();
    return FormatMenuText(3046, GetText(championship->GetNameId()).GetChars(),
                          static_cast<std::int32_t>(menu.GetChampionship(current).m_uiValue) + 1);
}

VoskString AfterRaceTrackText(const CAppLeagueData& league)
{
    const CAppLeagueTrackData* race = league.GetRace(league.m_uiCurrentRace);
    return race ? FormatMenuText(3074,
                                 GetTrackNameText(static_cast<std::int32_t>(race->m_uiTrackId)).GetChars())
                : VoskString();
}

VoskString AfterRaceRaceText(const CAppLeagueData& league)
{
    if (!league.GetRace(league.m_uiCurrentRace))
        return VoskString();
    return FormatMenuText(3047, static_cast<std::int32_t>(league.m_uiCurrentRace) + 1,
                          static_cast<std::int32_t>(league.GetRaceCount()));
}
