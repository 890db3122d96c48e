// An AI driver's settings over mutated files, as the one-player race reads
// them: the input is split at NUL bytes into the game AI file ("AI.INI": goal
// list, [GoalDrive], [Handbrake], catch-up and [Phantom] sections), a racer's
// character file ("AICharacter3.ini"), the car's "CurveData.INI", the track's
// file (catch-up sections) and a track cop's file ("AICopsFBI_Normal.ini":
// its goals, [Cops] and the goal sections); parts left out are the data
// set's own files. A character racer and a cop load them and drive a hundred
// frames on a generated waypoint ring against a leading car; no control they
// send is not a number, and the counts they took stay within their bounds.
#include "AIData.h"
#include "FuzzCommon.h"
#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "ai/drivers/AppCopVehicleDriver.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kParts = 5;
const char* const kNames[kParts] = {"AI.INI", "AICharacter3.ini", "CurveData.INI", "track.ini",
                                    "AICopsFBI_Normal.ini"};
// The character racer's number (its kind on the grid).
constexpr std::uint32_t kCharacter = 3;

// The data set's text of each part (the track's catch-up sections are not
// the AI's files: a small set of them).
std::string s_defaultTexts[kParts];
const char* s_defaults[kParts];

void ReadDataSetTexts()
{
    s_defaultTexts[3] =
        "[CatchupDifficulty1]\n[CatchupDifficulty2]\nMaxChunksAhead=0\n[CatchupDifficulty3]\n";
    for (const auto& [name, ini] : content::AIFiles())
        for (int i = 0; i < kParts; ++i)
            if (name == std::string("data/ini/") + kNames[i])
                for (const content::IniText::Section& section : ini.sections) {
                    s_defaultTexts[i] += "[" + section.name + "]\r\n";
                    for (const auto& [key, value] : section.lines)
                        s_defaultTexts[i] += key + "=" + value + "\r\n";
                }
    for (int i = 0; i < kParts; ++i)
        s_defaults[i] = s_defaultTexts[i].c_str();
}

std::string s_folder;

// A car that rolls where its controls take it (no physics): heading turns
// with the steering, speed follows throttle and brake.
class FuzzAICar : public CAppPlayerVehicle {
public:
    FuzzAICar() : CAppPlayerVehicle(VoskString("fuzzcar"), nullptr) { SetInfoUpdateEnabled(false); }
    void Place(const NiPoint3& at, float heading, float speed, std::int32_t progress)
    {
        m_kPosition = at;
        m_fHeading = heading;
        m_fSpeed = speed;
        GetRaceInfo().m_iChunkProgress = progress;
        GetRaceInfo().m_iLapsOfRace = 2;
        Pose();
    }
    void Roll(const ControlWeightsRecord& r, CVoskWaypointSystem* waypoints)
    {
        m_fSpeed = std::fmax(0.0f, m_fSpeed + (r.m_fThrottle * 8.0f - r.m_afBrake[0] * 12.0f) / 60.0f);
        m_fHeading += r.m_fSteering * 0.04f;
        m_kPosition +=
            NiPoint3(std::sin(m_fHeading), std::cos(m_fHeading), 0.0f) * (m_fSpeed * 10.0f / 60.0f);
        Pose();
        m_pkCurrentWaypoint = waypoints->FindNearestWaypointAll(m_kPosition, 1);
    }
    void Update(const CVoskGameFrameContext&) override {}

private:
    void Pose()
    {
        const float s = std::sin(m_fHeading), c = std::cos(m_fHeading);
        m_kRotation = NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
        m_kVelocity = NiPoint3(s, c, 0) * m_fSpeed;
        m_kLocalVelocity = NiPoint3(0, m_fSpeed, 0);
    }
    float m_fHeading = 0.0f;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_folder = FuzzDataFolder("ai", "data/ini");
    ReadDataSetTexts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, s_defaults, kParts, parts);
    for (int i = 0; i < kParts; ++i) {
        FuzzWriteFile(s_folder + "/data/ini/" + kNames[i], parts[i]);
        CVoskIniFileSystem::CloseFile((std::string("data/ini/") + kNames[i]).c_str());
    }
    CVoskIniFileSystem::PurgeUnused();
    VoskRandomGlobal().Seed(7);
    {
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
        // A ring of 32 waypoints, radius 1500, every fourth a handbrake, a
        // cut-off stretch and an alternate branch.
        CVoskArray<CVoskGameObjectWaypoint*> ring;
        for (int i = 0; i < 32; ++i)
            ring.Add(new CVoskGameObjectWaypoint);
        for (int i = 0; i < 32; ++i) {
            CVoskGameObjectWaypoint* w = ring[static_cast<std::uint32_t>(i)];
            const float a = 6.2831853f * static_cast<float>(i) / 32.0f;
            w->m_sNumber = static_cast<std::int16_t>(i);
            w->m_sChunk = static_cast<std::int16_t>(i / 4);
            w->m_cRoad = 1;
            w->m_usFlags = CVoskGameObjectWaypoint::WT_ALLOW_RACERS |
                           (i % 4 == 0 ? CVoskGameObjectWaypoint::WT_ALLOW_RACER_HANDBRAKE : 0) |
                           (i >= 8 && i < 14 ? CVoskGameObjectWaypoint::WT_ALLOW_RACER_CUTOFF : 0) |
                           (i == 20 ? CVoskGameObjectWaypoint::WT_RACER_ALTERNATE_ROUTE : 0);
            w->m_kPosition = NiPoint3(1500.0f * std::cos(a), 1500.0f * std::sin(a), 0.0f);
            w->m_pkNext = ring[static_cast<std::uint32_t>((i + 1) % 32)];
            w->m_pkPrev = ring[static_cast<std::uint32_t>((i + 31) % 32)];
        }
        ring[18]->m_pkLeft = ring[20];
        for (CVoskGameObjectWaypoint* w : ring)
            w->ComputeTurnRadii(level.Get());
        level->GetWaypointSystem()->AdoptWaypoints(ring);

        CVoskRCPtr<CVoskIniFile> track;
        CVoskIniFileSystem::GetFile(track, "data/ini/track.ini");
        auto* driver = new CAIVehicleDriverOpponent(VoskString("Driver3"), nullptr, 1,
                                                    CAIVehicleDriverOpponent::KIND_CHARACTER, kCharacter);
        driver->SetTrackIniFile(track.Get());
        auto* car = new FuzzAICar;
        level->AddGameObject(car);
        driver->SetVehicle(car);
        level->AddGameObject(driver);
        auto* leader = new FuzzAICar;
        level->AddGameObject(leader);
        auto* human = new CAppHumanVehicleDriver(VoskString("leader"), nullptr);
        leader->SetHumanPlayer(true);
        CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
        controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
        driver->SetController(controller.Get());
        driver->LoadSettings(VoskString("car"));
        FUZZ_CHECK(driver->GetCurveSpeeds().size() <= std::size_t(CAIVehicleDriver::kMaxCurveSpeedCount));
        FUZZ_CHECK(driver->m_iLookAheadCount >= 0 &&
                   driver->m_iLookAheadCount <= CAIVehicleDriver::kMaxLookAheadCount);
        FUZZ_CHECK(driver->m_fMaxDeceleration < 0.0f);
        FUZZ_CHECK(driver->GetGoalManager().GetComposite() &&
                   driver->GetGoalManager().GetComposite()->GetCount() <=
                       std::uint32_t(CAIVehicleDriver::kMaxGoalCount));
        auto* cop =
            new CAppCopVehicleDriver(VoskString("Cop0"), nullptr, 1, CAppCopVehicleDriver::KIND_TRACK);
        auto* copCar = new FuzzAICar;
        level->AddGameObject(copCar);
        cop->SetVehicle(copCar);
        level->AddGameObject(cop);
        CVoskRCPtr<CVehicleController> copController = new CVehicleController(copCar);
        copController->SetStrategy(new CVehicleControllerStrategy(copController.Get(), 0, 1, 0, 1));
        cop->SetController(copController.Get());
        cop->LoadSettings(VoskString("car"));
        FUZZ_CHECK(cop->GetGoalManager().GetComposite() &&
                   cop->GetGoalManager().GetComposite()->GetCount() <=
                       std::uint32_t(CAIVehicleDriver::kMaxGoalCount));
        copCar->Place(NiPoint3(1450, 300, 0), 0.2f, 0.0f, 6);
        car->Place(NiPoint3(1500, -200, 0), 0.0f, 25.0f, 3);
        leader->Place(NiPoint3(1400, 500, 0), -0.3f, 15.0f, 8);
        human->SetVehicle(leader);
        level->AddGameObject(human);
        level->SetRaceRunning(1);
        level->SetPhysicsEnabled(true);
        for (int frame = 1; frame <= 100; ++frame) {
            CVoskGameFrameContext context;
            context.m_fTime = static_cast<float>(frame) / 60.0f;
            context.m_fDelta = 1.0f / 60.0f;
            context.m_pkLevel = level.Get();
            driver->Update(context);
            const CVehicleControllerStrategy& s = *controller->GetStrategy();
            for (float v : {s.m_fSteering, s.m_fThrottle, s.m_fBrake, s.m_fTurboAmount, s.m_fControlFactor})
                FUZZ_CHECK(std::isfinite(v));
            car->Roll(car->GetControlRecord(), level->GetWaypointSystem());
            cop->Update(context);
            const CVehicleControllerStrategy& c = *copController->GetStrategy();
            for (float v : {c.m_fSteering, c.m_fThrottle, c.m_fBrake, c.m_fTurboAmount, c.m_fControlFactor})
                FUZZ_CHECK(std::isfinite(v));
            copCar->Roll(copCar->GetControlRecord(), level->GetWaypointSystem());
            if (frame == 50)
                driver->CreateGoalManager(); // a reload between frames
            if (frame == 70)
                level->RemoveGameObject(human); // the chased car's driver leaves
        }
        level->RemoveGameObject(driver);
        level->RemoveGameObject(cop);
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
