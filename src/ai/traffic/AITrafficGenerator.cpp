// The traffic generator (see AITrafficGenerator.h).
#include "ai/traffic/AITrafficGenerator.h"

#include "ai/drivers/AICatchupSettings.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicsRay.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Kept as a square so that it compares directly with SqrLength(), without a root for each
// candidate.
constexpr float kTrafficMinDistance2 =
    CAITrafficGeneratorBase::kMinPlayerDistance * CAITrafficGeneratorBase::kMinPlayerDistance;

// a - b brought into [-n/2, n/2] (as the catch-up's ring distance), with
// the one step that chunk numbers below n need done inline.
std::int32_t TrafficRingDistance(std::int32_t a, std::int32_t b, std::int32_t n)
{
    // With n = 100, a = 98 and b = 2, d is 96. That is more than 50, so the step below gives 96 -
    // 100 = -4: a lies four chunks behind b across the seam.
    const std::int32_t d = a - b;
    const std::int32_t half = n / 2;
    if (d >= -half && d <= half)
        return d;
    if (d > half && d - n >= -half)
        return d - n;
    if (d < -half && d + n <= half)
        return d + n;
    // Reached when one step of n is not enough, as with numbers outside 0 to n - 1.
    return CAICatchupSettings::RingDistance(a, b, n);
}

// The waypoint must not be null; the callers test it first.
bool TrafficAllowed(const CVoskGameObjectWaypoint* w)
{
    return (w->m_usFlags & CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC) != 0;
}

// A whole number of a list item read as a float, cut toward zero (0 for
// text that is no finite number).
float TrafficWholeSpeed(float value) { return std::isfinite(value) ? std::trunc(value) : 0.0f; }

// Cuts spaces and tabs from both ends and leaves inner ones alone. Text of nothing but blanks
// gives an empty string, because begin then meets end.
VoskString TrafficTrimmed(const VoskString& text)
{
    const char* s = text.GetChars();
    std::size_t begin = 0, end = std::char_traits<char>::length(s);
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t'))
        ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    return VoskString(std::string(s + begin, end - begin).c_str());
}

} // namespace

// ------------------------------------------------------------------ base

CAITrafficGeneratorBase::CAITrafficGeneratorBase() = default;

CAITrafficGeneratorBase::~CAITrafficGeneratorBase() { m_aTypes.clear(); }

// The order matters. The seed comes first because CreateVehicles already draws cruising speeds
// from m_kRandom, and the settings come before the cars because the types they fill decide what is
// built. PostInitialize runs last, with the cars in place.
void CAITrafficGeneratorBase::Initialize(CVoskIniFile* trackIni, const CVoskGameFrameContext& context)
{
    // The race's seed decides the traffic: cruising speeds, choices, timing.
    m_kRandom.Seed(static_cast<std::uint32_t>(VoskRandomGlobal().Next()));
    ReadSettings(trackIni);
    CreateVehicles(context);
    PostInitialize(trackIni, context);
}

void CAITrafficGeneratorBase::PostInitialize(CVoskIniFile*, const CVoskGameFrameContext&) {}

void CAITrafficGeneratorBase::RemoveVehicles(const CVoskGameFrameContext&) {}

// The player's view is worked out once per frame and shared. Removal runs before spawning, so a
// car parked in this frame is back in the pool and can be placed again in the same frame. Removal
// does not wait for the race to run; spawning does.
void CAITrafficGeneratorBase::Update(const CVoskGameFrameContext& context)
{
    if (!m_bEnabled)
        return;
    // While this pointer equals the context, GetPlayerView answers from m_kView. It must be
    // cleared first, or the call below could hand back the old view instead of building a new one.
    m_pkViewContext = nullptr;
    m_bViewValid = GetPlayerView(context, m_kView);
    // From here until the end of the update, calls with this context get the stored view and its
    // validity.
    m_pkViewContext = &context;
    RemoveVehicles(context);
    // m_pkRace needs no test of its own: a valid view is returned only when the level is a race
    // level.
    if (m_bViewValid && m_kKinds.m_pkRace->GetRaceRunning() == 1)
        UpdateSpawning(context);
    // The cached view holds raw pointers into the level, so it must not answer calls made after
    // this frame's update.
    m_pkViewContext = nullptr;
}

// Fills the settings and the list of car types. With traffic off or no [TrafficTypes] section the
// list stays empty, and CreateVehicles then builds nothing.
void CAITrafficGeneratorBase::ReadSettings(CVoskIniFile* trackIni)
{
    // Emptied first so that a second read replaces the types instead of adding to them.
    m_aTypes.clear();
    CVoskIniSection* traffic = trackIni ? trackIni->GetSection("Traffic") : nullptr;
    if (traffic) {
        // Each member's current value is passed as the default, so the values set before the read
        // serve for keys the track does not give.
        m_bEnabled = traffic->GetOrAddBool("Enabled", m_bEnabled);
        m_bPaintVehicles = traffic->GetOrAddBool("PaintVehicles", m_bPaintVehicles);
        m_iSpawnDistance = traffic->GetOrAddInt("SpawnDistance", m_iSpawnDistance);
        m_iRemoveDistance = traffic->GetOrAddInt("RemoveDistance", m_iRemoveDistance);
        m_iMaxDensity = traffic->GetOrAddInt("MaxDensity", m_iMaxDensity);
        m_fMaxInvisibleTime = traffic->GetOrAddFloat("MaxInvisibleTime", m_fMaxInvisibleTime);
        m_fSpawnHeight = traffic->GetOrAddFloat("SpawnHeight", m_fSpawnHeight);
        m_fMinSpawnTime = traffic->GetOrAddFloat("MinSpawnTime", m_fMinSpawnTime);
        m_fMaxSpawnTime = traffic->GetOrAddFloat("MaxSpawnTime", m_fMaxSpawnTime);
    }
    if (m_iMaxDensity > kMaxDensity)
        m_iMaxDensity = kMaxDensity;
    // Times that are no numbers would stop the spawn timer for good.
    for (float* value : {&m_fMaxInvisibleTime, &m_fSpawnHeight, &m_fMinSpawnTime, &m_fMaxSpawnTime})
        if (!std::isfinite(*value)) {
            VoskLevelLog("Traffic: a [Traffic] time or height is no number; 0 is used");
            *value = 0.0f;
        }
    // A negative density ends up as 0 too. Clearing m_bEnabled here also makes the function return
    // before the types are read, and makes Update do nothing.
    if (m_iMaxDensity <= 0) {
        if (m_bEnabled)
            VoskLevelLog("Traffic: [Traffic] MaxDensity %d leaves no car on the road; no traffic",
                         static_cast<int>(m_iMaxDensity));
        m_iMaxDensity = 0;
        m_bEnabled = false;
    }

    CVoskIniSection* types = trackIni ? trackIni->GetSection("TrafficTypes") : nullptr;
    CVoskIniEntry* countEntry = types ? types->GetEntry("Count", "0") : nullptr;
    std::int32_t count = countEntry ? countEntry->GetInt() : 0;
    if (!m_bEnabled || !types)
        return;
    if (count > kMaxTypes) {
        VoskLevelLog("Traffic: [TrafficTypes] Count %d is more than %d; the first %d are read",
                     static_cast<int>(count), static_cast<int>(kMaxTypes), static_cast<int>(kMaxTypes));
        count = kMaxTypes;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // The entries are named by their index, "0", "1" and so on up to Count - 1. A gap in the
        // numbers is skipped and does not end the list.
        CVoskIniEntry* entry = types->GetEntry(VoskString::Format("%d", static_cast<int>(i)).GetChars(), "0");
        if (!entry)
            continue;
        TrafficType type;
        // The items are, in order: car name, count, lowest speed, highest speed, sound name. A
        // short list is accepted; what is left out becomes 0 or an empty string.
        const int items = entry->GetListCount();
        type.m_sCarName = items > 0 ? entry->GetListString(0) : VoskString();
        type.m_iCount = items > 1 ? entry->GetListInt(1) : 0;
        type.m_fMinSpeed = items > 2 ? TrafficWholeSpeed(entry->GetListFloat(2)) : 0.0f;
        type.m_fMaxSpeed = items > 3 ? TrafficWholeSpeed(entry->GetListFloat(3)) : 0.0f;
        type.m_sSoundName = items > 4 ? TrafficTrimmed(entry->GetListString(4)) : VoskString();
        // A count below 0 is no car (it would otherwise eat into the density
        // fill); a count is never lowered: the fleet's bound is kept where the
        // cars are built.
        type.m_iCount = std::max(type.m_iCount, 0);
        // Keeps the list sorted by car name while it grows. upper_bound places an equal name after
        // those already there, so entries of one car stay in file order.
        auto at = std::upper_bound(
            m_aTypes.begin(), m_aTypes.end(), type, [](const TrafficType& a, const TrafficType& b) {
                return VoskCompareText(a.m_sCarName.GetChars(), b.m_sCarName.GetChars(), 0) < 0;
            });
        m_aTypes.insert(at, type);
    }
    // The fill below takes an index modulo the number of types, which must not be 0.
    if (m_aTypes.empty())
        return;
    // Enough cars for the density: one more for each type in turn.
    std::int64_t sum = 0;
    // Summed in 64 bits, since several large counts from the file could overflow 32.
    for (const TrafficType& type : m_aTypes)
        sum += type.m_iCount;
    // With counts 2, 1, 0 and a density of 8, the sum is 3 and five cars are dealt out in turn:
    // the counts become 4, 3, 1. A sum already at the density or above is left as it is.
    for (std::size_t i = 0; sum < m_iMaxDensity; i = (i + 1) % m_aTypes.size(), ++sum)
        ++m_aTypes[i].m_iCount;
    // This only reports. CreateVehicles stops at kMaxFleet while walking the sorted list, so the
    // types at its end are the ones that go short.
    if (sum > kMaxFleet)
        VoskLevelLog("Traffic: [TrafficTypes] asks for %lld cars; %d are built", static_cast<long long>(sum),
                     static_cast<int>(kMaxFleet));
}

// Counts the spawn timer down and, when it runs out, makes one attempt to place a car. The timer
// is set anew whether or not the attempt succeeds, so a failed one waits like a successful one.
void CAITrafficGeneratorBase::UpdateSpawning(const CVoskGameFrameContext& context)
{
    // A context other than the one Update is working on has no stored view, so one is built here.
    // Just its success matters; SpawnVehicle asks for the view itself.
    if (&context != m_pkViewContext) [[unlikely]] {
        SPlayerView store;
        if (!GetPlayerView(context, store))
            return;
    } else if (!m_bViewValid) {
        return;
    }
    // A delta that is no number would turn the timer into one too, and no later subtraction could
    // bring it back.
    const float delta = std::isfinite(context.m_fDelta) ? context.m_fDelta : 0.0f;
    m_fSpawnTimer -= delta;
    if (m_fSpawnTimer > 0.0f)
        return;
    SpawnVehicle(context, m_iMaxDensity);
    // The draw gives a fraction from 0 to 0.9999. With times 2 and 6 and a draw of 2500, the wait
    // is 2 + 4 x 0.25 = 3.
    const float wait = m_fMinSpawnTime + (m_fMaxSpawnTime - m_fMinSpawnTime) *
                                             static_cast<float>(m_kRandom.Next() % 10000) * 0.0001f;
    // The fewer cars are out, the shorter the wait: with 3 of 12 on the road, a wait of 3 becomes
    // 0.75. With none out it is 0, so the next frame tries again and an empty road fills quickly.
    // The ratio is read after the attempt and so counts a car just placed.
    m_fSpawnTimer = wait * GetActiveRatio();
}

// Describes the first human driver's car and its place on the track. Returns false without a race
// level, a human driver, a car or any chunks; a false result may leave the fields partly filled,
// so callers must check it.
bool CAITrafficGeneratorBase::GetPlayerView(const CVoskGameFrameContext& context, SPlayerView& out)
{
    if (&context == m_pkViewContext) {
        out = m_kView;
        return m_bViewValid;
    }
    // Starts from an empty view so that nothing of an earlier frame survives an early return.
    out = SPlayerView();
    SKindCache& kinds = m_kKinds;
    // The level's kind is looked up again only when the level pointer differs from the remembered
    // one. kinds is a reference, so the line after this sees the refreshed value.
    if (context.m_pkLevel != kinds.m_pkLevel) [[unlikely]]
        RefreshLevelKinds(context.m_pkLevel);
    CRaceGameLevel* race = kinds.m_pkRace;
    if (!race || race->GetHumanDriverCount() == 0)
        return false;
    const CVehicleDriver* driver = kinds.m_kDriver.Cast(race->GetHumanDriver(0));
    out.m_pkCar = driver ? driver->GetVehicle() : nullptr;
    out.m_pkChunks = RaceChunkSystemOf(race);
    out.m_iChunkCount = out.m_pkChunks ? out.m_pkChunks->GetChunkCount() : 0;
    if (!out.m_pkCar || out.m_iChunkCount <= 0)
        return false;
    const CVoskGameObjectWaypoint* w = out.m_pkCar->GetCurrentWaypoint();
    // A car without a waypoint still gives a valid view, with chunk -1. FindSpawnWaypoint and
    // RemoveVehicles each check for that before they use the chunk.
    out.m_iChunk = w ? w->m_sChunk : -1;
    return true;
}

__attribute__((noinline)) void CAITrafficGeneratorBase::RefreshLevelKinds(CVoskGameLevel* level)
{
    // The whole cache is replaced so that nothing found for the previous level is kept. A null
    // level or one that is no race level leaves m_pkRace null.
    m_kKinds = SKindCache();
    m_kKinds.m_pkLevel = level;
    m_kKinds.m_pkRace = level ? level->AsRaceLevel() : nullptr;
}

CAppPlayerVehicle* CAITrafficGeneratorBase::RacerOf(CVehicle* car)
{
    return car ? car->AsPlayerVehicle() : nullptr;
}

// Picks one of four modes, which FindSpawnWaypoint decodes: 0 and 2 search forward along the
// chunks, 1 and 3 backward; 0 and 1 want road side 0, 2 and 3 side 1. The player's movement along
// the lane decides the direction, a coin toss the side.
std::int32_t CAITrafficGeneratorBase::ChooseSpawnMode(const CVoskGameFrameContext& context,
                                                      const SPlayerView& player)
{
    const CVoskGameObjectWaypoint* w = player.m_pkCar ? player.m_pkCar->GetCurrentWaypoint() : nullptr;
    NiPoint3 lane(0, 0, 0);
    if (w) {
        // The last waypoint of a lane has no next one, so the direction is taken from the one
        // before it.
        if (w->m_pkNext)
            lane = w->m_pkNext->m_kPosition - w->m_kPosition;
        else if (w->m_pkPrev)
            lane = w->m_kPosition - w->m_pkPrev->m_kPosition;
        const CVoskWaypointSystem* system =
            context.m_pkLevel ? context.m_pkLevel->GetWaypointSystem() : nullptr;
        // The side whose waypoint order is taken as it stands: 1 normally, 0 in British mode. On
        // the other side the direction is turned round before it is compared with the velocity.
        const std::int32_t keepRight = system && system->IsBritishMode() ? 0 : 1;
        if (w->m_cRoad != keepRight)
            lane = lane * -1.0f;
        const float length = lane.Length();
        // Two waypoints on one spot give a zero direction instead of a division by zero.
        lane = length > 1e-6f ? lane * (1.0f / length) : NiPoint3(0, 0, 0);
    }
    const NiPoint3 velocity = player.m_pkCar ? player.m_pkCar->GetVelocity() : NiPoint3(0, 0, 0);
    // A standing car, or one without a waypoint, gives exactly 0 here and so falls to the backward
    // modes.
    if (lane.Dot(velocity) > 0.0f)
        return m_kRandom.Next() % 2 == 0 ? 2 : 0;
    return m_kRandom.Next() % 2 == 0 ? 3 : 1;
}

// Walks outward from the player's chunk in random strides and returns the first free waypoint on
// the wanted side, or null when the range is used up.
CVoskGameObjectWaypoint* CAITrafficGeneratorBase::FindSpawnWaypoint(std::int32_t mode,
                                                                    std::int32_t spawnDistance,
                                                                    const CVoskGameFrameContext& context,
                                                                    const SPlayerView& player)
{
    const std::int32_t n = player.m_iChunkCount;
    const std::int32_t c = player.m_iChunk;
    if (n <= 0 || c < 0 || !player.m_pkChunks || !player.m_pkCar)
        return nullptr;
    const NiPoint3 p = player.m_pkCar->GetPosition();
    bool forward = mode == 0 || mode == 2;
    const std::int32_t side = mode == 2 || mode == 3 ? 1 : 0;
    // Forward searches reach twice as far as backward ones; the doubling is done in 64 bits so
    // that a large setting cannot overflow.
    std::int64_t range = forward ? 2 * static_cast<std::int64_t>(spawnDistance) : spawnDistance;
    // Half the ring is the farthest a chunk can be; beyond it the search would come round on the
    // player's other side. With n = 100 and a distance of 40, forward reaches 50 instead of 80,
    // and backward 40.
    if (range > n / 2)
        range = n / 2;
    const CVoskWaypointSystem* system = context.m_pkLevel ? context.m_pkLevel->GetWaypointSystem() : nullptr;
    // Flipped after the range is set, so the range still follows the mode and not the final
    // direction.
    if (system && system->IsFlipRoadSide())
        forward = !forward;
    // The first candidate is 9 to 11 chunks away and each next one 1 to 3 further. With a range of
    // 9 or less there is no candidate at all.
    for (std::int32_t k = m_kRandom.Next() % 3 + 9; k < range; k += 1 + m_kRandom.Next() % 3) {
        std::int32_t index = forward ? c + k : c - k;
        // The second modulo brings negative results back into the ring: chunk 5 going back 12 with
        // n = 100 is -7, which becomes 93.
        index = ((index % n) + n) % n;
        const CVoskRaceChunk* chunk = player.m_pkChunks->GetChunk(index);
        // Many chunks away along the track can still be close in space where the road bends back,
        // so the straight distance is tested as well.
        if (!chunk || (chunk->m_kOrigin - p).SqrLength() <= kTrafficMinDistance2)
            continue;
        if (CVoskGameObjectWaypoint* found = FindLaneWaypoint(chunk, side, &p))
            return found;
    }
    return nullptr;
}

CVoskGameObjectWaypoint* CAITrafficGeneratorBase::FindLaneWaypoint(const CVoskRaceChunk* chunk,
                                                                   std::int32_t side, const NiPoint3* point)
{
    if (!chunk)
        return nullptr;
    for (std::uint32_t i = 0; i < chunk->m_aWaypoints.GetSize(); ++i) {
        CVoskGameObjectWaypoint* w = chunk->m_aWaypoints[i];
        if (!w || w->m_cRoad != side || !w->IsAvailableFor(nullptr) || !TrafficAllowed(w))
            continue;
        // The chunk's origin may be far enough away while one of its waypoints is not, so each
        // waypoint is measured too. A null point skips this test.
        if (point && (w->m_kPosition - *point).SqrLength() <= kTrafficMinDistance2)
            continue;
        // Two waypoints of room each way keep a new car from appearing right against another one.
        if (CheckAhead(w, 2) && CheckBehind(w, 2))
            return w;
    }
    return nullptr;
}

// Needs at least one waypoint ahead, so a car is not put at the very end of a lane. A lane that
// ends before all the steps are done still passes.
bool CAITrafficGeneratorBase::CheckAhead(const CVoskGameObjectWaypoint* waypoint, std::int32_t steps)
{
    const CVoskGameObjectWaypoint* next = waypoint ? waypoint->m_pkNext : nullptr;
    if (!next)
        return false;
    for (std::int32_t i = 0; i < steps && next; ++i, next = next->m_pkNext)
        if (!TrafficAllowed(next) || !next->IsAvailableFor(nullptr))
            return false;
    return true;
}

// More lenient than CheckAhead: a lane that begins here passes, and the traffic flag is not asked,
// since the car will not drive over these waypoints.
bool CAITrafficGeneratorBase::CheckBehind(const CVoskGameObjectWaypoint* waypoint, std::int32_t steps)
{
    const CVoskGameObjectWaypoint* prev = waypoint ? waypoint->m_pkPrev : nullptr;
    for (std::int32_t i = 0; i < steps && prev; ++i, prev = prev->m_pkPrev)
        if (!prev->IsAvailableFor(nullptr))
            return false;
    return true;
}

// ------------------------------------------------------------------ generator

CAITrafficGenerator::CAITrafficGenerator() = default;

CAITrafficGenerator::~CAITrafficGenerator()
{
    // The cars belong to the level; only the lists go.
    m_aActive.clear();
    m_aPooled.clear();
    m_spGeometryCache.Release();
}

// Without any cars the ratio is 0, which avoids dividing by zero.
float CAITrafficGenerator::GetActiveRatio() const
{
    const std::size_t all = m_aActive.size() + m_aPooled.size();
    return all ? static_cast<float>(m_aActive.size()) / static_cast<float>(all) : 0.0f;
}

// Position and rotation stay at their defaults, because the car is parked at once and gets its
// real place in SpawnVehicle.
CAICheapTrafficVehicle* CAITrafficGenerator::CreateVehicle(const TrafficType& type,
                                                           const CVoskGameFrameContext& context)
{
    CheapTrafficCreateArgs args;
    args.m_sCarName = type.m_sCarName;
    args.m_sSoundName = type.m_sSoundName;
    args.m_spParentNode = context.m_pkLevel ? context.m_pkLevel->GetSceneRoot() : nullptr;
    args.m_iLevelOfDetail = 2;
    args.m_spGeometryCache = m_spGeometryCache;
    return CAICheapTrafficVehicleType::CreateFromLevel(args, context);
}

void CAITrafficGenerator::CreateVehicles(const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel;
    // One cache serves all the cars built below, so that cars of the same model can share their
    // geometry.
    m_spGeometryCache = new CVoskNiGeometryCache("CAITrafficGenerator", false, false);
    std::int32_t built = 0;
    for (const TrafficType& type : m_aTypes) {
        // built counts across all types, so the limit holds for the whole fleet and not per model.
        for (std::int32_t k = 0; k < type.m_iCount && built < kMaxFleet; ++k) {
            CAICheapTrafficVehicle* car = level ? CreateVehicle(type, context) : nullptr;
            if (!car) {
                // Its files are missing: no further car of this model.
                VoskLevelLog("Traffic: car '%s' could not be built; the model is left out",
                             type.m_sCarName.GetChars());
                // Leaves just the inner loop; the next type is still tried.
                break;
            }
            level->AddGameObject(car);
            car->Park();
            // Drawn once per car and kept through later parking and placing. With speeds 10 to 20
            // and a draw of 500 the car cruises at 15.
            car->SetTargetSpeed(type.m_fMinSpeed + (type.m_fMaxSpeed - type.m_fMinSpeed) *
                                                       static_cast<float>(m_kRandom.Next() % 1000) * 0.001f);
            // The list holds weak handles, as the level owns the car and may delete it first.
            m_aPooled.push_back(CVoskGameObjectWeak(car));
            ++built;
        }
    }
    // Needed only while building; this gives up the generator's own reference.
    m_spGeometryCache.Release();
}

// Moves one random car from the pool to the road. Each check that fails returns before the lists
// are touched, so the car stays in the pool for a later attempt.
bool CAITrafficGenerator::SpawnVehicle(const CVoskGameFrameContext& context, std::int32_t maxActive)
{
    // Deleted cars must go first, or they would count toward the limit and could be picked.
    DropDeadCars();
    if (static_cast<std::int64_t>(m_aActive.size()) >= maxActive || m_aPooled.empty())
        return false;
    SPlayerView player;
    if (!GetPlayerView(context, player))
        return false;
    const std::size_t pick = static_cast<std::size_t>(m_kRandom.Next()) % m_aPooled.size();
    auto* car = static_cast<CAICheapTrafficVehicle*>(m_aPooled[pick].Get());
    if (!car)
        return false;
    const std::int32_t mode = ChooseSpawnMode(context, player);
    CVoskGameObjectWaypoint* w = FindSpawnWaypoint(mode, m_iSpawnDistance, context, player);
    if (!w)
        return false;
    // At the end of a lane the car faces a neighbouring waypoint instead. With none at all there
    // is no direction to give it, and the attempt is dropped.
    const CVoskGameObjectWaypoint* look =
        w->m_pkNext ? w->m_pkNext : (w->m_pkLeft ? w->m_pkLeft : w->m_pkRight);
    if (!look)
        return false;
    // The ray starts m_fSpawnHeight above the waypoint, and the car goes where the ray ends up,
    // not on the waypoint itself.
    const NiPoint3 start = w->m_kPosition + NiPoint3(0, 0, m_fSpawnHeight);
    const NiPoint3 placement = CastPhysicsRay(
        start, 200.0f, 1.0f, context.m_pkLevel ? context.m_pkLevel->GetPhysicsWorld() : nullptr);
    car->SetLaneSide(w->m_cRoad);
    car->PlaceAt(placement, look->m_kPosition);
    // Copied before it is erased, because erasing shifts the entries behind it and pick would then
    // name another car.
    m_aActive.push_back(m_aPooled[pick]);
    m_aPooled.erase(m_aPooled.begin() + static_cast<std::ptrdiff_t>(pick));
    return true;
}

// A handle turns null once its car is deleted. The loop in RemoveVehicles uses the cars without a
// null test and relies on this having run.
void CAITrafficGenerator::DropDeadCars()
{
    const auto dead = [](const CVoskGameObjectWeak& car) { return car.IsNull(); };
    std::erase_if(m_aActive, dead);
    std::erase_if(m_aPooled, dead);
}

void CAITrafficGenerator::RemoveVehicles(const CVoskGameFrameContext& context)
{
    DropDeadCars();
    if (m_aActive.empty())
        return;
    SPlayerView store;
    const SPlayerView* player = FrameView(context, store);
    if (!player || player->m_iChunk == -1)
        return;
    const std::int32_t n = player->m_iChunkCount;
    const std::int32_t c = player->m_iChunk;
    const CVoskWaypointSystem* system = context.m_pkLevel->GetWaypointSystem();
    // The sign of the race direction in chunk numbers: -1 on a flipped road, and reversed once
    // more while the player drives the wrong way. Behind then means behind the way the player is
    // heading.
    std::int32_t s = system && system->IsFlipRoadSide() ? -1 : 1;
    if (CAppPlayerVehicle* racer = RacerOf(player->m_pkCar))
        if (racer->GetRaceInfo().m_bWrongWay)
            s = -s;
    const std::int32_t removeDistance = m_iRemoveDistance;
    const float maxInvisible = m_fMaxInvisibleTime;
    const std::int32_t half = n / 2;
    auto due = [&](const CAICheapTrafficVehicle* car) {
        // Stuck, without a lane of its side, or lost from sight too long.
        const bool seen = car->IsSeen();
        // The unseen time counts against a car here only once it has been seen; a new car that has
        // not come into view yet is not removed for it.
        const float unseen = car->GetUnseenTime();
        if (car->GetStuckTime() > CAICheapTrafficVehicle::kStuckSeconds || car->IsLaneLost() ||
            (seen && unseen > maxInvisible))
            return true;
        // Far behind: negative e, the car lies behind the player in the
        // direction of the race. A car without a waypoint is judged by its
        // times alone.
        if (seen && !(unseen > 0.75f))
            return false;
        // Reached by cars not seen yet and by those out of sight for more than 0.75, so a car does
        // not vanish for its distance while it is in view.
        const std::int32_t chunk = car->GetChunkNumber();
        if (chunk < 0)
            return false;
        // With the player at chunk 10, a car at 95 and n = 100, d is 85 and becomes -15 on the
        // ring. With s = 1 the car is 15 behind and is due when the remove distance is 15 or less.
        std::int32_t d = chunk - c;
        if (d < -half || d > half)
            d = TrafficRingDistance(chunk, c, n);
        const std::int32_t e = d * s;
        return e < 0 && -e >= removeDistance;
    };
    // The index advances only past cars that stay; after an erase the next car has already moved
    // into slot i.
    for (std::size_t i = 0; i < m_aActive.size();) {
        auto* car = static_cast<CAICheapTrafficVehicle*>(m_aActive[i].Get());
        if (!due(car)) {
            ++i;
            continue;
        }
        car->Park();
        m_aPooled.push_back(m_aActive[i]);
        m_aActive.erase(m_aActive.begin() + static_cast<std::ptrdiff_t>(i));
        // Lets UpdateSpawning try for a replacement at its next call instead of waiting out the
        // old time.
        m_fSpawnTimer = 0.0f;
    }
}
