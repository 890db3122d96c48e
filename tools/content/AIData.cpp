// The computer drivers' settings (see AIData.h). The demo road is narrow and
// its curves tight: cornering speeds rise 4 km/h per curve class (a radius of
// (2i)^2 scene units), at least 30 km/h, a lateral grip of about 3 m/s^2 that
// keeps the cars in their lane; planned braking is 3 m/s^2 (a negative
// deceleration of 0.3 per scene unit), six waypoints are looked ahead.
#include "AIData.h"

#include "CarMaker.h"
#include "CarRoster.h"

#include <algorithm>

namespace content {

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// The goal list, hand brake, catch-up of the three difficulties and a name.
IniText DriverFile(const char* name, const char* catchupAhead)
{
    IniText ini;
    ini.Add("Goals").lines = {{"Count", "1"}, {"0", "Drive, 1.0"}};
    ini.Add("Handbrake").lines = {{"Use", "1"}, {"DurationSecs", "0.3"}, {"MinSpeedKmph", "90"}};
    // Every key the drivers read, so that loading adds none to the file.
    ini.Add("GoalDrive").lines = {{"UseCatchup", "1"},
                                  {"MinWeight", "0.350000"},
                                  {"MaxWeight", "0.700000"},
                                  {"MaxDistanceToWaypoint", "50.000000"},
                                  {"MinCornerSpeed", "20.000000"},
                                  {"MaxCornerSpeed", "100.000000"},
                                  {"UseOldCode", "0"},
                                  {"DebugFlag", "0"},
                                  {"CheckAllowRacerFlag", "1"}};
    for (int i = 1; i <= 3; ++i)
        ini.Add("CatchupDifficulty" + std::to_string(i)).lines = {
            {"MaxChunksAhead", catchupAhead},          {"MaxChunksBehind", "10"},
            {"CatchupVariableShiftTime", "20.00"},     {"CatchupVariableShiftRange", "12"},
            {"CatchupFinishShiftBonus", "2"},          {"CatchupStartShiftBonus", "2"},
            {"CatchupConsiderableChunkRange", "60"},   {"BoldnessMaxChunksAhead", "0.600000"},
            {"SpeedFactorMaxChunksAhead", "0.600000"}, {"BoldnessNearPlayer", "0.950000"},
            {"SpeedFactorNearPlayer", "0.950000"},     {"BoldnessMaxChunksBehind", "1.000000"},
            {"SpeedFactorMaxChunksBehind", "1.100000"}};
    ini.Add("General").lines = {{"Name", name}};
    return ini;
}

} // namespace

std::vector<std::pair<std::string, IniText>> AIFiles()
{
    const std::string folder = "data/ini/";
    std::vector<std::pair<std::string, IniText>> files;

    IniText shared;
    shared.Add("GoalsOfDefaultDriver").lines = {{"Count", "1"}, {"0", "Drive, 1.0"}};
    shared.Add("Handbrake").lines = {{"Use", "1"}, {"DurationSecs", "0.3"}, {"MinSpeedKmph", "90"}};
    shared.Add("GoalDrive").lines = {{"UseCatchup", "1"}};
    for (int i = 1; i <= 3; ++i)
        shared.Add("CatchupDifficulty" + std::to_string(i)).lines = {{"MaxChunksAhead", "15"},
                                                                     {"MaxChunksBehind", "10"}};
    shared.Add("Phantom").lines = {{"MaxSpeed", "20.0"}, {"MaxOffset", "100.0"}};
    files.push_back({folder + "AI.INI", shared});

    // Easier drivers let the player get further ahead before they catch up.
    const struct {
        const char* suffix;
        const char* ahead;
    } difficulties[3] = {{"_Easy", "20"}, {"_Normal", "15"}, {"_Hard", "10"}};
    for (const auto& d : difficulties) {
        files.push_back({folder + "AIOpponent" + d.suffix + ".ini", DriverFile("Rival", d.ahead)});
        files.push_back({folder + "AIFugitive" + d.suffix + ".ini", DriverFile("Runner", d.ahead)});
    }
    for (int kind = kFirstCharacterKind; kind <= kLastCharacterKind; ++kind)
        files.push_back({folder + "AICharacter" + std::to_string(kind) + ".ini",
                         DriverFile(("Racer " + std::to_string(kind)).c_str(), "15")});
    files.push_back({folder + "AIAutoPilot.ini", DriverFile("Pilot", "15")});

    // The cops: the track's cops wait at their place (stand still) until the
    // racers come, then patrol, push, bash and break free; the chase cops of
    // a cop chase drive after the fugitive from the start.
    for (const auto& d : difficulties)
        for (const char* kind : {"AICopsFBI", "AICopChase"}) {
            IniText cop = DriverFile("Officer", d.ahead);
            const bool track = std::string(kind) == "AICopsFBI";
            cop.sections.front().lines = {{"Count", "6"},     {"0", "Patrol, 0.4"}, {"1", "StandStill, 1.0"},
                                          {"2", "Push, 0.7"}, {"3", "Bash, 0.8"},   {"4", "BreakFree, 0.9"},
                                          {"5", "Drive, 0.5"}};
            cop.Add("Cops").lines = {{"StandStill", track ? "1" : "0"},  {"DebugDistance", "0"},
                                     {"ChanceSayClose", "0.300"},        {"ChanceSayLost", "0.300"},
                                     {"ChanceSayTargeted", "0.300"},     {"MaxActiveCount", "2"},
                                     {"MinVoiceTimeToPass", "5.000000"}, {"ViewingDistance", "3000.000000"}};
            cop.Add("Phantom").lines = {{"MaxSpeed", "20.000000"}, {"MaxOffset", "100.000000"}};
            // Every key of the cops' goals, so that loading adds none.
            cop.Add("GoalPatrol").lines = {{"SpeedFactor", "0.500000"}, {"StaticWeight", "0.350000"}};
            cop.Add("GoalPush").lines = {
                {"FollowTime", "5.000000"},          {"KeepSameTarget", "1"},
                {"MaxRange", "450.000000"},          {"MaxRememberedWeight", "0.500000"},
                {"MaxSpeedDifference", "20.000000"}, {"MaxSpeedFactor", "1.000000"},
                {"MaxTargetedCount", "3"},           {"MinDesiredSpeed", "15.000000"},
                {"MinRange", "20.000000"},           {"PlayerOffset", "2.000000"},
                {"SpeedFactor", "1.000000"},         {"StartRange", "100.000000"},
                {"StartRangeBack", "75.000000"},     {"TakeoverDistance", "10.000000"},
                {"MinTargetSpeed", "6.000000"},      {"TargetIgnoreTime", "20.000000"}};
            cop.Add("GoalBash").lines = {{"BashSpeed", "100.000000"},
                                         {"DecrementInterval", "20.000000"},
                                         {"AdvancedBashThreshold", "30.000000"},
                                         {"AdvancedBashInterval", "5.000000"},
                                         {"AdvancedBashRange", "50.000000"},
                                         {"AdvancedDecrementInterval", "5.000000"},
                                         {"MaxPlayerSpeed", "15.000000"},
                                         {"BashRange", "800.000000"}};
            cop.Add("GoalStandStill").lines = {{"ScanDistance", "50.000000"}, {"StaticWeight", "0.550000"}};
            cop.Add("GoalBreakFree").lines = {
                {"AttemptTime", "6.00"},         {"BreakFreeSpeed", "30.00"},   {"UseRespawn", "1"},
                {"RespawnChunksAhead", "15"},    {"RespawnChunksBehind", "13"}, {"RespawnTimeAhead", "15.00"},
                {"RespawnTimeInRange", "10.00"}, {"RespawnTimeBehind", "0.00"}, {"PerhapsStuckTime", "3.00"},
                {"MaxUpsideDownTime", "5.00"},   {"PerhapsStuckRange", "33.00"}};
            files.push_back({folder + kind + d.suffix + ".ini", cop});
        }

    IniText curves;
    // One table per tuning (the police car drives on the second car's).
    for (const RosterCar& roster : CarRoster()) {
        if (roster.id == kPoliceCarId)
            continue;
        const char* car = roster.vehicle;
        Lines lines = {{"CurveSpeedCount", "40"}, {"CurveSpeedFactor", "1.0"}};
        for (int i = 0; i < 40; ++i)
            lines.push_back({"CurveSpeed" + std::to_string(i), std::to_string(std::max(30, 4 * i))});
        const Lines rest = {{"MaxDeceleration", "-0.3"},      {"WPLookAheadCount", "6"},
                            {"MaxStraightAheadDot", "0.99"},  {"DampingMinSpeedForward", "100"},
                            {"DampingMinSpeedBackward", "3"}, {"DriveSystemType", "1"},
                            {"MaxCurveRadius", "5000.000000"}};
        lines.insert(lines.end(), rest.begin(), rest.end());
        curves.Add(car).lines = lines;
    }
    files.push_back({folder + "CurveData.INI", curves});
    return files;
}

} // namespace content
