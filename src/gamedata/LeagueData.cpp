// The menus' race selection (see LeagueData.h).
#include "gamedata/LeagueData.h"

// The arrays hold plain pointers, so Reset has to do the deleting here as well.
CAppLeagueData::~CAppLeagueData() { Reset(); }

void CAppLeagueData::Reset()
{
    // Deleted before the array is emptied, as the array does not own them. Pointers handed out by
    // AddRace, AddRacer or the getters dangle after this.
    for (CAppLeagueTrackData* race : m_kRaces)
        delete race;
    m_kRaces.RemoveAll();
    for (CAppLeagueRacerData* racer : m_kRacers)
        delete racer;
    m_kRacers.RemoveAll();
    m_uiRunType = m_uiPlayMode = m_uiPlayerMode = 0;
    m_uiDifficulty = m_uiValueA = m_uiValueB = m_uiValueC = 1;
    m_ucTraffic = m_ucPolice = 0;
    m_uiLastRaceRun = m_uiCurrentRace = 0;
    m_iPendingCar = m_iPendingTrack = 0;
    m_ucPendingBonusA = m_ucPendingBonusB = 0;
    m_uiForcedResult = 0;
}

CAppLeagueTrackData* CAppLeagueData::AddRace()
{
    auto* race = new CAppLeagueTrackData;
    // A refused entry is in no list that Reset would walk, so it is deleted here.
    if (!m_kRaces.Add(race)) {
        delete race;
        return nullptr;
    }
    return race;
}

CAppLeagueRacerData* CAppLeagueData::AddRacer(std::uint32_t racerId)
{
    auto* racer = new CAppLeagueRacerData;
    // The other values keep the struct's defaults: R5 and R11 start at 1, the rest at 0.
    racer->m_uiRacerId = racerId;
    if (!m_kRacers.Add(racer)) {
        delete racer;
        return nullptr;
    }
    return racer;
}

CAppLeagueRacerData* CAppLeagueData::FindRacerData(std::uint32_t racerId) const
{
    // If an id was added twice, the earlier racer is found.
    for (CAppLeagueRacerData* racer : m_kRacers)
        if (racer->m_uiRacerId == racerId)
            return racer;
    return nullptr;
}
