// The race's results in the league records (see RaceRanking.h).
#include "menu/flow/RaceRanking.h"

#include "level/VoskLevelLog.h"

#include <algorithm>

// Turns the end of a race into positions, statuses and times in the league records. Rank is the
// way in: a forced result of 1 to 5 is written straight to the records, while any other value lets
// RankRacers sort the racers and copy their results to the records with their ids. ReferenceLap
// works out a lap time for the caller to pass to Rank, which uses it only for forced results 2 and
// 4 outside a chase.
float CAppRaceRanking::ReferenceLap(float trackReferenceLap, std::uint32_t playMode, float targetTime)
{
    float reference = 0.9f * trackReferenceLap;
    if (playMode == kPlayModeTimeTrial && targetTime > 0.0f)
        reference = std::min(reference, 0.9f * targetTime);
    return reference;
}

void CAppRaceRanking::Rank(std::span<SRaceRankingRacer> racers, CAppLeagueData& league, float referenceLap,
                           std::uint32_t laps)
{
    // A forced outcome does not fill the order again, so GetOrder is empty after one.
    m_aOrder.clear();
    if (racers.empty())
        return;
    const std::uint32_t forced = league.m_uiForcedResult;
    if (forced >= 1 && forced <= 5) {
        if (league.m_uiPlayMode == kPlayModeChase)
            ApplyForcedChase(league, forced);
        else
            ApplyForced(league, forced, referenceLap, laps);
    } else {
        RankRacers(racers, league);
    }
    // Cleared so that a forced result decides one race only. The early return for an empty race
    // leaves it waiting.
    league.m_uiForcedResult = 0;
}

// A chase decided by a cheat: 1 and 2 for the chaser, 3 to 5 for the chased.
// Places and times stay as they are.
void CAppRaceRanking::ApplyForcedChase(CAppLeagueData& league, std::uint32_t forced)
{
    const bool chaserWins = forced <= 2;
    for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i) {
        CAppLeagueRacerData* record = league.GetRacer(i);
        const bool chaser = record->GetRole() == kRoleChaser;
        // The two flags differ for the losing side: with forced 1 the chaser gets FINISHED and
        // every other record CHASE_LOST, with forced 4 the reverse.
        record->SetStatus(chaser != chaserWins ? CAppLeagueRacerData::STATUS_CHASE_LOST
                                               : CAppLeagueRacerData::STATUS_FINISHED);
    }
}

// An outcome chosen by a cheat: the human players (racers 1 and 2) at the top
// or the bottom of the table in record order, the others on the remaining
// places; "with highscore" gives the humans the reference lap on every lap.
void CAppRaceRanking::ApplyForced(CAppLeagueData& league, std::uint32_t forced, float referenceLap,
                                  std::uint32_t laps)
{
    const bool humansTop = forced <= 2;
    const bool withHighscore = forced == 2 || forced == 4;
    const std::uint32_t count = league.GetRacerCount();
    std::uint32_t top = 1;
    std::uint32_t bottom = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        CAppLeagueRacerData* record = league.GetRacer(i);
        const bool human = record->m_uiRacerId == 1 || record->m_uiRacerId == 2;
        // One group fills the table from the top, the other from the bottom. With ids 1 to 4 in
        // record order, forced 1 gives positions 1, 2, 4, 3 and forced 3 gives 4, 3, 1, 2.
        record->SetPosition(human == humansTop ? top++ : bottom--);
        record->SetStatus(human && forced == 5 ? CAppLeagueRacerData::STATUS_TOTAL_LOSS
                                               : CAppLeagueRacerData::STATUS_FINISHED);
        const bool timed = human && withHighscore;
        record->SetRaceTime(timed ? static_cast<float>(laps) * referenceLap : 0.0f);
        record->SetBestLap(timed ? referenceLap : 0.0f);
    }
}

void CAppRaceRanking::RankRacers(std::span<SRaceRankingRacer> racers, CAppLeagueData& league)
{
    const auto last = static_cast<std::int32_t>(racers.size()) - 1;
    SRaceRankingRacer* chaser = nullptr;
    SRaceRankingRacer* chased = nullptr;
    m_afKeys.clear();
    // Total losses form the tail of both lists; their count marks where the tail begins.
    std::size_t wrecks = 0;
    for (std::uint32_t i = 0; i < racers.size(); ++i) {
        SRaceRankingRacer& racer = racers[i];
        if (racer.m_iRole == kRoleChaser) {
            chaser = &racer;
            racer.m_iPlace = racer.m_fRaceDistance > 0.0f ? 0 : last;
        } else if (racer.m_iRole == kRoleChased) {
            chased = &racer;
            racer.m_iPlace = !racer.m_bTotalLoss && racer.m_bFinished ? 0 : last;
        }
        // A finisher sorts by its place and the rest by race time, so places 0 and 1 and an
        // unfinished 95.5 s give the keys 0, 1 and 95.5.
        float key;
        if (racer.m_bTotalLoss)
            key = kTotalLossKey;
        else if (racer.m_bFinished)
            key = static_cast<float>(racer.m_iPlace);
        else
            key = racer.m_fRaceTime;
        // Equal keys keep the racers' order: each goes behind its equals. A
        // total loss goes behind every other racer whatever their times.
        const std::size_t others = m_afKeys.size() - wrecks;
        // The search covers only the racer's own group. With keys 0, 2 and one total loss, a new
        // key 1 searches the first two and goes in at offset 1.
        const auto first = m_afKeys.begin() + static_cast<std::ptrdiff_t>(racer.m_bTotalLoss ? others : 0);
        const auto end =
            m_afKeys.begin() + static_cast<std::ptrdiff_t>(racer.m_bTotalLoss ? m_afKeys.size() : others);
        const auto at = std::upper_bound(first, end, key);
        // Taken before the insert, which invalidates the iterator. The same offset keeps m_aOrder
        // in step with m_afKeys.
        const auto offset = at - m_afKeys.begin();
        m_afKeys.insert(at, key);
        m_aOrder.insert(m_aOrder.begin() + offset, i);
        wrecks += racer.m_bTotalLoss ? 1 : 0;
    }
    const bool chasedEscaped = chased && !chased->m_bTotalLoss && chased->m_bFinished;
    if (chaser && chased) {
        // With both sides present the chased alone decides, replacing the places set in the loop.
        // The order is already built and does not change.
        chased->m_iPlace = chasedEscaped ? 0 : last;
        chaser->m_iPlace = chasedEscaped ? last : 0;
    }
    for (std::uint32_t position = 1; position <= m_aOrder.size(); ++position) {
        const SRaceRankingRacer& racer = racers[m_aOrder[position - 1]];
        // A racer without a record still uses up its position, so the others keep theirs.
        CAppLeagueRacerData* record = league.FindRacerData(static_cast<std::uint32_t>(racer.m_iRacerId));
        if (!record) {
            VoskLevelLog("race results: racer %d has no league record; its result is not kept",
                         racer.m_iRacerId);
            continue;
        }
        record->SetPosition(position);
        if (racer.m_bTotalLoss) {
            record->SetStatus(CAppLeagueRacerData::STATUS_TOTAL_LOSS);
            record->SetRaceTime(0.0f);
            record->SetBestLap(racer.m_fBestLap);
            continue;
        }
        // Written as a negation so that a distance that is not a number also counts as stalled.
        const bool stalled = !(racer.m_fRaceDistance > 0.0f);
        bool lost = false;
        if (record->GetRole() == kRoleChaser)
            lost = stalled || chasedEscaped;
        else if (record->GetRole() == kRoleChased)
            lost = stalled;
        record->SetStatus(lost ? CAppLeagueRacerData::STATUS_CHASE_LOST
                               : CAppLeagueRacerData::STATUS_FINISHED);
        record->SetRaceTime(racer.m_fRaceTime);
        record->SetBestLap(racer.m_iFinishState == 3 || racer.m_iFinishState == 4 ? kUndrivenBestLap
                                                                                  : racer.m_fBestLap);
    }
}
