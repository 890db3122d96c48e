// Loading the game's thirteen tables at ten times the demo's size (about 250
// records, every column present) and resolving their keys, beside reading
// and parsing the same thirteen files with the ini file system alone, in the
// same run. Goal: at most 1.5 times the plain parse.
#include "../BenchMain.h"

#include "app/frame/AppDataPath.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppFixedDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Generates the ini text of thirteen tables, writes it to a temporary folder and times two ways of
// reading it: a full CAppFixedDatabase load and a bare parse through the ini file system. Both
// benchmarks reach the files through Folder(), which creates them on first use, so either can run
// alone. Each leaves its mean time in a global, from which main prints the ratio after the run.
struct STable {
    const char* name;
    int records;
    const char* columns; // name=value pairs, "%d" is the record's id
};

// Every column of every table, ids 1..n; keys point at existing records.
const STable kTables[] = {
    {"Race", 10, "TrackId=%d\nPlayMode=0\nLapCount=3\nRaceCarCount=6\nBestLapTime=6000\n"},
    {"Track", 10,
     "TextIdName=100\nNIFFolder=track%d\nNIFName=track%d.opt\nIniFilename=track%d.ini\nLocked=0\n"},
    {"Cars", 20, "TextIdName=200\nVehicleName=car%d\nLocked=0\n"},
    {"Preset", 20, "VirtualDeviceId=1\nPresetName=Preset%d\nPresetIniFileName=Presets.ini\n"},
    {"Controller", 10, "DeviceId=1\nDeviceIndex=0\n"},
    {"TrackBestLapTime", 30, "TrackId=%d\nBestLapTime=6000\nName=Driver%d\n"},
    {"LeagueRace", 40, "TrackId=%d\nTimeOfDay=1\nLaps=3\n"},
    {"League", 10,
     "DescriptionID=300\nRaceType=0\nAvailableCarIds=1,2,3,4,5\nOpponentCarIds=6,7,8\n"
     "RaceIds=1,2,3,4\nTarget=1\nPolice=0\nTraffic=1\nUnlockCarId=2\nUnlockTrackId=3\n"
     "UnlockThumbnailMovieId=1\nUnlockThumbnailPictureId=1\n"},
    {"Championship", 4,
     "NameId=400\nLeague1Id=1\nLeague2Id=2\nLeague3Id=3\nLeague4Id=4\nUnlockCarId=1\n"
     "UnlockTrackId=1\nUnlockThumbnailMovieId=1\nUnlockThumbnailPictureId=1\nCompletedId=401\n"},
    {"Picture", 30, "TitleID=500\nInformationList=1,2,3\nNIFName=picture%d.nif\n"},
    {"ThumbnailPicture", 30, "TitleID=501\nNIFName=thumb%d.nif\nPictureListIds=1,2,3\nLocked=0\n"},
    {"ThumbnailMovie", 20, "TitleID=502\nNIFName=movie%d.nif\nMovieName=movie%d.avi\nLocked=1\n"},
    {"Media", 10, "MovieIds=1,2,3,4\nCastIds=1,2\nSeriesIds=3,4\nExtraIds=5\n"},
};

// Mean microseconds per iteration. The benchmark library may call a function several times while
// it settles the iteration count, and each call overwrites the value, so the last one stays. Zero
// means that the benchmark has not run.
double g_fDatabase = 0.0;
double g_fPlain = 0.0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Builds a section with the record count, then one section per record. Section names count from 0
// and ids from 1, so Race starts with [Race] and RaceCount=10, followed by [Race0] with Id=1.
std::string TableText(const STable& table)
{
    std::string text = std::string("[") + table.name + "]\r\n" + table.name +
                       "Count=" + std::to_string(table.records) + "\r\n";
    for (int i = 0; i < table.records; ++i) {
        // Record 12 of LeagueRace gets Id=13 but TrackId=3, because Track has only ten records to
        // point at.
        const int id = i % 10 + 1; // keys and names stay within every table
        text +=
            std::string("[") + table.name + std::to_string(i) + "]\r\nId=" + std::to_string(i + 1) + "\r\n";
        std::string columns = table.columns;
        // The search can restart from the beginning each time because the digits put in never form
        // a new "%d".
        for (std::size_t at = columns.find("%d"); at != std::string::npos; at = columns.find("%d"))
            columns.replace(at, 2, std::to_string(id));
        // After the replacement the line feed sits at at + 1, so the search resumes at at + 2.
        // Starting any earlier would find the same line feed again and never end.
        for (std::size_t at = columns.find('\n'); at != std::string::npos; at = columns.find('\n', at + 2))
            columns.replace(at, 1, "\r\n");
        text += columns;
    }
    return text;
}

struct SDataFolder {
    // Initialised before the constructor body changes the working directory, so it holds the
    // folder to return to.
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    std::vector<std::string> files;
    int records = 0;

    SDataFolder()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/korvu_bench_tables_XXXXXX";
        dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir / "data" / "Common");
        // Comes before the mapping below, whose "./" is relative to the working directory.
        std::filesystem::current_path(dir);
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        for (const STable& table : kTables) {
            const std::string name = std::string(table.name) + ".ini";
            // The temporary stream closes at the end of this statement, so the file is complete
            // before anything reads it.
            std::ofstream(dir / "data" / "Common" / name, std::ios::binary) << TableText(table);
            VoskString path;
            AppGetDataPath(path, VoskString(name.c_str()), "Common");
            files.push_back(path.GetChars());
            records += table.records;
        }
    }
    ~SDataFolder()
    {
        // Leaves the folder before deleting it, so the process does not end up in a directory that
        // no longer exists.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// The static is built on the first call and destroyed at program exit, so repeated benchmark calls
// share one set of files. Both benchmarks call this before their timed loop, which keeps the file
// writing out of the figures.
SDataFolder& Folder()
{
    static SDataFolder s_kFolder;
    return s_kFolder;
}

void BM_LoadDatabase(benchmark::State& state)
{
    const int expected = Folder().records;
    int records = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner scope ends before the clock is read, so destroying the database counts
            // towards the time, as releasing the held files does in the plain parse.
            CAppFixedDatabase db;
            db.Load();
            // Reset for each load, so the check after the loop compares a single load with the
            // expected 244 records and not a running sum.
            records = 0;
            for (std::uint32_t t = 0; t < db.GetTableCount(); ++t)
                records += static_cast<int>(db.GetTableAt(t)->GetRecordCount());
        }
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        // The purge runs after the database is gone, with the library's timer paused and the local
        // time already taken, so neither figure includes it.
        state.PauseTiming();
        CVoskIniFileSystem::PurgeUnused();
        state.ResumeTiming();
    }
    if (records != expected)
        state.SkipWithError("the database did not load every record");
    state.counters["records"] = records;
    g_fDatabase = 1e6 * seconds / static_cast<double>(state.iterations());
}

void BM_ParseSameFilesOnly(benchmark::State& state)
{
    SDataFolder& folder = Folder();
    std::uint32_t sections = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // Holds a reference to all the files until the scope ends, so none is released while
            // the others are still being parsed.
            std::vector<CVoskRCPtr<CVoskIniFile>> held(folder.files.size());
            for (std::size_t i = 0; i < folder.files.size(); ++i) {
                CVoskIniFileSystem::GetFile(held[i], folder.files[i].c_str());
                // A running total over all iterations, used only to keep the parse results
                // observable to the optimiser.
                sections += held[i].IsValid() ? held[i]->GetSectionCount() : 0;
            }
        }
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        CVoskIniFileSystem::PurgeUnused();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sections);
    g_fPlain = 1e6 * seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSameFilesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The thirteen game tables (about 250 records, every column) loaded and their keys resolved, beside\n"
        "reading and parsing the same files with the ini file system alone. Goal: BM_LoadDatabase at most\n"
        "1.5 x BM_ParseSameFilesOnly.\n");
    // A command-line filter can leave one benchmark out and its global at zero; the test then
    // skips the line and avoids dividing by zero. The ratio is only printed, so missing the goal
    // does not change the exit code.
    if (g_fDatabase > 0.0 && g_fPlain > 0.0)
        std::printf("database load %.1f us, plain parse %.1f us: %.2f x (goal at most 1.5 x)\n", g_fDatabase,
                    g_fPlain, g_fDatabase / g_fPlain);
    return result;
}
