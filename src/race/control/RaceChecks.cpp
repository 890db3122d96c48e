// The race's checks after every frame (see RaceChecks.h).
#include "race/control/RaceChecks.h"

#include "gamedata/GameRunSettings.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool RaceCheckIsHuman(const CAppPlayerVehicleInfo& info)
{
    return info.m_iPlayerNumber == 1 || info.m_iPlayerNumber == 2;
}

NiPoint3 RaceCheckDirection(const NiPoint3& from, const NiPoint3& to)
{
    NiPoint3 d = to - from;
    const float length = d.Length();
    return length > 1e-6f ? d / length : NiPoint3(0, 0, 0);
}

// A table of one entry per racer, null at first: on the stack for a field of
// the usual size, on the heap beyond it.
template <class T>
class RaceCheckTable {
public:
    explicit RaceCheckTable(std::size_t n) : m_pkAt(n <= kInline ? m_akInline : nullptr)
    {
        if (!m_pkAt) {
            m_aHeap.assign(n, nullptr);
            m_pkAt = m_aHeap.data();
        } else
            std::fill(m_akInline, m_akInline + n, nullptr);
    }
    RaceCheckTable(const RaceCheckTable&) = delete;
    RaceCheckTable& operator=(const RaceCheckTable&) = delete;
    T& operator[](std::size_t i) { return m_pkAt[i]; }
    T* begin() { return m_pkAt; }

private:
    static constexpr std::size_t kInline = 16;
    T m_akInline[kInline];
    std::vector<T> m_aHeap;
    T* m_pkAt;
};

// A car's ranking key copied out of its race info, IsAheadOf's order in
// two numbers: the rank (larger is ahead: every finished car above every
// running one, running cars by laps, then checkpoints passed, then chunks
// driven, packed in that order) and the second key (smaller is ahead: the
// total time of a finished car, the distance to the next chunk of a running
// one), with the record itself deciding exact ties.
struct SRaceCheckKey {
    std::int64_t m_iRank;
    float m_fSecond;
    CAppPlayerVehicleInfo* m_pkInfo;
};

SRaceCheckKey RaceCheckKeyOf(CAppPlayerVehicleInfo& info)
{
    if (info.m_bFinished)
        return SRaceCheckKey{INT64_MAX, info.m_fTotalTime, &info};
    // Laps from -1 (before the first crossing), checkpoints in 16 bits, the
    // signed progress shifted to an unsigned order.
    const std::int64_t laps = std::clamp<std::int64_t>(std::int64_t(info.m_iLapsDone) + 1, 0, 0x7FFE);
    const std::int64_t checkpoints = std::clamp<std::int64_t>(info.GetCheckpointsPassed(), 0, 0xFFFF);
    const std::int64_t progress = std::int64_t(std::uint32_t(info.m_iChunkProgress) ^ 0x80000000u);
    return SRaceCheckKey{(laps << 48) | (checkpoints << 32) | progress, info.m_fDistanceToNext, &info};
}

// CAppPlayerVehicleInfo::IsAheadOf on the copied keys.
inline bool RaceCheckAhead(const SRaceCheckKey& a, const SRaceCheckKey& b)
{
    if (a.m_iRank != b.m_iRank)
        return a.m_iRank > b.m_iRank;
    if (a.m_fSecond != b.m_fSecond)
        return a.m_fSecond < b.m_fSecond;
    return a.m_pkInfo < b.m_pkInfo;
}

// The running cars' keys: a slot per place of the field, empty at first,
// then room for as many cars again that have no place of their own yet. On
// the stack for a field of the usual size, on the heap beyond it.
class RaceCheckKeys {
public:
    explicit RaceCheckKeys(std::size_t n)
    {
        if (2 * n > kInline) {
            m_aHeap.resize(2 * n);
            m_pkAt = m_aHeap.data();
        }
        for (std::size_t i = 0; i < n; ++i)
            m_pkAt[i].m_pkInfo = nullptr;
    }
    RaceCheckKeys(const RaceCheckKeys&) = delete;
    RaceCheckKeys& operator=(const RaceCheckKeys&) = delete;
    SRaceCheckKey& operator[](std::size_t i) { return m_pkAt[i]; }
    SRaceCheckKey* begin() { return m_pkAt; }

private:
    static constexpr std::size_t kInline = 32;
    SRaceCheckKey m_akInline[kInline];
    std::vector<SRaceCheckKey> m_aHeap;
    SRaceCheckKey* m_pkAt = m_akInline;
};

} // namespace

void CRaceChecks::UpdatePositions(std::vector<SRaceCheckRacer>& racers, std::int32_t playMode)
{
    if (playMode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
        // The first cop judges the chase by its forward axis: the fugitives
        // ahead of it lead (in list order), the cops follow, then the
        // fugitives it has behind it. One fugitive: the cop is 0 with the
        // fugitive behind it, else 1.
        CAppPlayerVehicle* cop = nullptr;
        for (SRaceCheckRacer& racer : racers)
            if (racer.m_pkCar && racer.m_pkCar->GetRaceInfo().m_iRole == CAppPlayerVehicleInfo::ROLE_COP) {
                cop = racer.m_pkCar;
                break;
            }
        if (!cop)
            return;
        NiPoint3 forward;
        cop->GetRotation().GetColumn(1, forward);
        auto isFugitive = [](const SRaceCheckRacer& racer) {
            return racer.m_pkCar &&
                   racer.m_pkCar->GetRaceInfo().m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE;
        };
        auto behind = [&](const SRaceCheckRacer& racer) {
            return RaceCheckDirection(cop->GetPosition(), racer.m_pkCar->GetPosition()).Dot(forward) < 0.0f;
        };
        std::int32_t place = 0;
        for (SRaceCheckRacer& racer : racers)
            if (isFugitive(racer) && !behind(racer))
                racer.m_pkCar->GetRaceInfo().m_iPosition = place++;
        for (SRaceCheckRacer& racer : racers)
            if (racer.m_pkCar && racer.m_pkCar->GetRaceInfo().m_iRole == CAppPlayerVehicleInfo::ROLE_COP)
                racer.m_pkCar->GetRaceInfo().m_iPosition = place++;
        for (SRaceCheckRacer& racer : racers)
            if (isFugitive(racer) && behind(racer))
                racer.m_pkCar->GetRaceInfo().m_iPosition = place++;
        return;
    }
    // Every car ranked by race progress (finished cars first, by their
    // times). The keys start in last frame's order (the previous place as the
    // slot, the rest after the field) so the insertion pass below mostly just
    // confirms it.
    const std::size_t n = racers.size();
    RaceCheckKeys keys(n);
    std::size_t unplaced = n;
    for (const SRaceCheckRacer& racer : racers) {
        if (!racer.m_pkCar)
            continue;
        CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
        const std::int32_t place = info.m_iPosition;
        const SRaceCheckKey key = RaceCheckKeyOf(info);
        if (place >= 0 && static_cast<std::size_t>(place) < n &&
            !keys[static_cast<std::size_t>(place)].m_pkInfo)
            keys[static_cast<std::size_t>(place)] = key;
        else
            keys[unplaced++] = key;
    }
    // Close the gaps, keeping the order.
    std::size_t count = 0;
    for (std::size_t i = 0; i < unplaced; ++i)
        if (keys[i].m_pkInfo)
            keys[count++] = keys[i];
    // The order is total, so the result does not depend on the starting order.
    SRaceCheckKey* at = keys.begin();
    if (count > 32)
        std::sort(at, at + count, RaceCheckAhead);
    else
        for (std::size_t i = 1; i < count; ++i) {
            const SRaceCheckKey key = at[i];
            std::size_t j = i;
            for (; j > 0 && RaceCheckAhead(key, at[j - 1]); --j)
                at[j] = at[j - 1];
            at[j] = key;
        }
    for (std::size_t i = 0; i < count; ++i)
        at[i].m_pkInfo->m_iPosition = static_cast<std::int32_t>(i);
}

float CRaceChecks::CatchUpFactor(std::int32_t chunksBehind, const SRaceCatchUpSettings& settings)
{
    if (settings.m_iDistance <= 0)
        return chunksBehind > 0 ? 1.0f : 0.0f;
    const float gap = static_cast<float>(chunksBehind) / static_cast<float>(settings.m_iDistance);
    if (gap > 1.0f)
        return 1.0f;
    if (gap < settings.m_fMinimumRatio)
        return 0.0f;
    return gap;
}

bool CRaceChecks::UpdateCatchUp(std::vector<SRaceCheckRacer>& racers, const SRaceCatchUpSettings& settings,
                                std::uint32_t playerMode, std::uint32_t catchUpSwitch)
{
    if ((playerMode == 0 && !settings.m_bEnabled) || catchUpSwitch == 0 || racers.size() < 2)
        return false;
    // The racers by place; a place outside the field or taken twice is left out.
    const std::int32_t n = static_cast<std::int32_t>(racers.size());
    RaceCheckTable<SRaceCheckRacer*> byPlace(racers.size());
    for (SRaceCheckRacer& racer : racers) {
        if (!racer.m_pkCar)
            continue;
        const std::int32_t place = racer.m_pkCar->GetRaceInfo().m_iPosition;
        if (place >= 0 && place < n && !byPlace[static_cast<std::size_t>(place)])
            byPlace[static_cast<std::size_t>(place)] = &racer;
    }
    SRaceCheckRacer* leader = byPlace[0];
    if (!leader)
        return false;
    auto give = [](SRaceCheckRacer& racer, float factor) {
        racer.m_fCatchUp = factor;
        if (racer.m_pkController)
            racer.m_pkController->SetSecondAxis(factor);
    };
    give(*leader, 0.0f);
    const std::int32_t leaderProgress = leader->m_pkCar->GetRaceInfo().m_iChunkProgress;
    for (std::size_t p = 1; p < racers.size(); ++p) {
        SRaceCheckRacer* racer = byPlace[p];
        if (!racer)
            continue;
        const CAppPlayerVehicleInfo& info = racer->m_pkCar->GetRaceInfo();
        const float factor = CatchUpFactor(leaderProgress - info.m_iChunkProgress, settings);
        give(*racer, settings.m_bEnabled || RaceCheckIsHuman(info) ? factor : 0.0f);
    }
    return true;
}

bool CRaceChecks::CheckRaceEnd(const std::vector<SRaceCheckRacer>& racers)
{
    bool over = false;
    for (const SRaceCheckRacer& racer : racers) {
        CAppPlayerVehicle* car = racer.m_pkCar;
        if (!car)
            continue;
        const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
        bool out = false;
        switch (info.m_iRole) {
        case CAppPlayerVehicleInfo::ROLE_COP:
            out = info.GetRemainingTime() <= 0.0f;
            break;
        case CAppPlayerVehicleInfo::ROLE_FUGITIVE:
            out = info.GetRemainingTime() <= 0.0f || info.m_bFinished || car->IsTotalLoss();
            break;
        default:
            out = info.m_bFinished || car->IsTotalLoss();
            break;
        }
        if (!out)
            continue;
        car->SetCollisionEventsEnabled(false);
        if (RaceCheckIsHuman(info) || info.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE)
            over = true;
    }
    return over;
}
