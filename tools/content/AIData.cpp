// The computer drivers' settings (see AIData.h). The demo road is narrow and
// its curves tight: cornering speeds rise 4 km/h per curve class (a radius of
// (2i)^2 scene units), at least 30 km/h, a lateral grip of about 3 m/s^2 that
// keeps the cars in their lane; planned braking is 3 m/s^2 (a negative
// deceleration of 0.3 per scene unit), six waypoints are looked ahead.
#include "AIData.h"

#include "CarMaker.h"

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

    IniText curves;
    for (const char* car : {kCarName, kSecondCarName}) {
        Lines lines = {{"CurveSpeedCount", "40"}, {"CurveSpeedFactor", "1.0"}};
        for (int i = 0; i < 40; ++i)
            lines.push_back({"CurveSpeed" + std::to_string(i), std::to_string(std::max(30, 4 * i))});
        const Lines rest = {{"MaxDeceleration", "-0.3"},      {"WPLookAheadCount", "6"},
                            {"MaxStraightAheadDot", "0.95"},  {"DampingMinSpeedForward", "100"},
                            {"DampingMinSpeedBackward", "3"}, {"DriveSystemType", "1"},
                            {"MaxCurveRadius", "5000.000000"}};
        lines.insert(lines.end(), rest.begin(), rest.end());
        curves.Add(car).lines = lines;
    }
    files.push_back({folder + "CurveData.INI", curves});
    return files;
}

} // namespace content
