// Loading the parameter library of 10 cars with 4 upgrade levels each (one
// car file per level with every key, five gears and the three curves) beside
// reading and parsing the same 41 files with the ini file system alone, in
// the same run. Goal: at most 1.5 times the plain parse.
#include "../BenchMain.h"

#include "app/frame/AppDataPath.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// 10 cars with 4 levels give 40 car files, and metaphysics.ini makes 41. The load benchmark also
// checks the library's set count against kCars.
constexpr int kCars = 10;
constexpr int kLevels = 4;

// One section of a car file. In the table below every string piece ends with a blank, because
// adjacent literals are joined and the last key of one line would otherwise run into the first of
// the next.
struct SSection {
    const char* name;
    const char* keys; // blank-separated
};

// Every key the library reads from a car file.
const SSection kSections[] = {
    {"GENERAL", "Mass CenterMassX CenterMassY CenterMassZ MaxSteerLo MaxSteerHi "
                "MaxTurboBoostFactor MaxSteerAngleLo MaxSteerAngleHi MinSteerAngleLo "
                "MinSteerAngleHi BodyExtraG FrontBrake RearBrake HandBrake DownforceA DownforceB "
                "DfOffset MinWheelD MaxWheelD GraphWheelOff StableWheelPos InertiaX InertiaY "
                "InertiaZ SteeringParamA SteeringParamB SteeringParamC SteeringParamD "},
    {"ENGINEDATA", "EngineHP MaxRPM MinRPM MaxSpeed MaxRevSpeed AxleTorqueRatio AxleRatio "
                   "LowSpeedRatio HighSpeedRatio StartChangeRatio StopChangeRatio "},
    {"WHEELDATA", "FwheelParA FwheelParB FwheelParC FwheelParD FwheelFactor RwheelParA RwheelParB "
                  "RwheelParC RwheelParD RwheelFactor WheelRadius FWheelFricFactor "
                  "RWheelFricFactor FWheelFricOffset RWheelFricOffset "},
    {"SUSPENSION", "FwheelSpringConst FwheelDampening FwheelStabilizer RwheelSpringConst "
                   "RwheelDampening RwheelStabilizer "},
    {"CLIPPING", "RotClipSpeedX RotClipSpeedY RotClipSpeedZ RotClipAccelX RotClipAccelY "
                 "RotClipAccelZ TransClipSpeedX TransClipSpeedY TransClipSpeedZ TransClipAccelX "
                 "TransClipAccelY TransClipAccelZ TorquePitchFactor TorqueRollFactor "
                 "TorqueYawFactor "},
    {"GEARBOXDATA", "GearCount "},
};

// Microseconds per load of each side, for the ratio printed at the end.
double g_fLibrary = 0.0;
// Stays 0 if the plain parse did not run, and main then leaves the ratio out.
double g_fPlain = 0.0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Makes the text of one car file from the car and level numbers alone, so each run parses the same
// input.
std::string CarFile(int car, int level)
{
    std::string s;
    char line[128];
    for (const SSection& section : kSections) {
        s += std::string("[") + section.name + "]\r\n";
        std::string keys = section.keys;
        std::size_t at = 0;
        int k = 0;
        // Cuts the key list at blanks. The last key may lack one, so a failed search takes the end
        // of the string, and an empty piece between two blanks is skipped.
        while (at < keys.size()) {
            std::size_t end = keys.find(' ', at);
            if (end == std::string::npos)
                end = keys.size();
            if (end > at) {
                // Values run from 1 to 15.43 in steps of 0.37, and k restarts in each section. The
                // first key of car 1, level 2 gets (31 + 14) % 40 = 5, hence 2.85.
                std::snprintf(line, sizeof line, "%s=%g\r\n", keys.substr(at, end - at).c_str(),
                              1.0 + 0.37 * ((car * 31 + level * 7 + k++) % 40));
                s += line;
            }
            at = end + 1;
        }
        // Joins the gear ratios to the section just written, so this has to happen before any
        // other header is added.
        if (std::string(section.name) == "GEARBOXDATA")
            s += "Gear0=-3.1\r\nGear1=3.2\r\nGear2=2.1\r\nGear3=1.5\r\nGear4=1.1\r\nGear5=0.9\r\n";
    }
    // The loop gave GearCount a generated number; it becomes 6 to match Gear0 to Gear5.
    // "GearCount=" is 10 characters long, so the replaced part starts 10 after the match and ends
    // at the line break.
    s.replace(s.find("GearCount=") + 10, s.find("\r\n", s.find("GearCount=")) - s.find("GearCount=") - 10,
              "6");
    for (const char* curve :
         {"SPLINE_FRONTWHEELFRICTION", "SPLINE_REARWHEELFRICTION", "SPLINE_ENGINEPOWER"}) {
        s += std::string("[") + curve + "]\r\nnumpoints=10\r\n";
        for (int i = 0; i < 10; ++i) {
            // Ten points with x from 0 to 0.9 and y from 0.2 to 0.92; point 5 is written as
            // "5=0.5,0.6".
            std::snprintf(line, sizeof line, "%d=%g,%g\r\n", i, 0.1 * i, 0.2 + 0.08 * i);
            s += line;
        }
    }
    return s;
}

// The files under a temporary "data/vehicle/" folder, the current directory.
struct SDataFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    // Paths of the written files in the order of writing, with metaphysics.ini last. The plain
    // parse walks this list, so a file written past Write would be missing from it.
    std::vector<std::string> files;

    SDataFolder()
    {
        // mkdtemp fills in the X characters, so the pattern must be a writable array.
        char pattern[] = "/tmp/korvu_bench_vehicle_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir / "data" / "vehicle");
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        // The car names take a loop of their own, because the [VEHICLES] section has to be
        // complete before the first [Car0] header starts a new one.
        std::string meta = "[VEHICLES]\r\ncount=" + std::to_string(kCars) + "\r\n";
        for (int c = 0; c < kCars; ++c)
            meta += std::to_string(c) + "=Car" + std::to_string(c) + "\r\n";
        for (int c = 0; c < kCars; ++c) {
            meta += "[Car" + std::to_string(c) + "]\r\nnumupgrades=" + std::to_string(kLevels) + "\r\n";
            for (int l = 0; l < kLevels; ++l) {
                const std::string name = "car" + std::to_string(c) + "_" + std::to_string(l) + ".ini";
                meta += "upgrade" + std::to_string(l) + "=" + name + "\r\n";
                Write(name, CarFile(c, l));
            }
        }
        // Can only be written now that each car has added its upgrade file names.
        Write("metaphysics.ini", meta);
    }
    ~SDataFolder()
    {
        // Leaves the folder before deleting it, so the process does not stay in a removed
        // directory.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    // Writes through the absolute folder path but records the path AppGetDataPath builds for the
    // name, which is the one the plain parse opens. The temporary stream closes at the end of its
    // statement, so the text is complete by then.
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / "data" / "vehicle" / name, std::ios::binary) << text;
        VoskString path;
        AppGetDataPath(path, VoskString(name.c_str()), "vehicle");
        files.push_back(path.GetChars());
    }
};

// Created on first use and shared, so both benchmarks read the same files whichever runs first;
// the folder is removed at program exit.
SDataFolder& Folder()
{
    static SDataFolder s_kFolder;
    return s_kFolder;
}

// Times the creation of the library together with a lookup of the last upgrade level of the first
// car.
void BM_LoadParameterLibrary(benchmark::State& state)
{
    // Must come first: it makes the files and sets the directory they are looked up from.
    Folder();
    std::uint32_t sets = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CPhysicsDataLibrary* library = CPhysicsDataLibrary::GetOrCreate();
        sets = library->GetSetCount();
        benchmark::DoNotOptimize(library->GetSetAt(0)->GetTemplate(kLevels - 1));
        // The time is taken before the cleanup, so destroying the library counts neither here nor
        // in the library's own paused timer.
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        // Without both steps the next pass could find the library or its parsed files still in
        // memory and would not measure a load. The library goes first, so that files it may still
        // hold are free to be purged.
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        state.ResumeTiming();
    }
    // A load that finds fewer cars would look fast, so it is reported as an error.
    if (sets != kCars)
        state.SkipWithError("the library did not load every car");
    state.counters["cars"] = sets;
    g_fLibrary = 1e6 * seconds / static_cast<double>(state.iterations());
}

void BM_ParseSameFilesOnly(benchmark::State& state)
{
    SDataFolder& folder = Folder();
    std::uint32_t sections = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // Sized before the clock starts, so its allocation is not timed. It keeps all 41 files
        // referenced until the pass ends.
        std::vector<CVoskRCPtr<CVoskIniFile>> held(folder.files.size());
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < folder.files.size(); ++i) {
            CVoskIniFileSystem::GetFile(held[i], folder.files[i].c_str());
            // A file that could not be opened adds 0 instead of being dereferenced.
            sections += held[i].IsValid() ? held[i]->GetSectionCount() : 0;
        }
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        // The references have to go before the purge, since a file still held is not unused. The
        // next pass then reads from disk files again.
        held.clear();
        CVoskIniFileSystem::PurgeUnused();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sections);
    g_fPlain = 1e6 * seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LoadParameterLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSameFilesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Parameter library of 10 cars x 4 levels (41 files, every key) beside reading and parsing the same\n"
        "files with the ini file system alone. Goal: BM_LoadParameterLibrary at most 1.5 x "
        "BM_ParseSameFilesOnly.\n");
    // Both values are already microseconds per load, so their quotient is the figure to hold
    // against the goal.
    if (g_fLibrary > 0.0 && g_fPlain > 0.0)
        std::printf("library load %.1f us, plain parse %.1f us: %.2f x (goal at most 1.5 x)\n", g_fLibrary,
                    g_fPlain, g_fLibrary / g_fPlain);
    return result;
}
