// Launch to the race's first frame, measured from outside the game's process:
// korvu04 started straight into a race on the demo data set (--state-lines),
// from its exec to its first presented frame (the loading screen) and to the
// line it prints on the race's first frame. Its cache folder is filled by one
// start first, so the runs are a player's second start. The loading (first
// frame to the race's first frame) is printed beside the reference: reading
// the track's scene file through the scene-file stream and reading every
// texture it names through the game's image reader, in this process. The
// loading screen's bar is paced (each of its progress calls waits at least
// 0.02 s after the one before), and frames are presented at most 26 times a
// second: the paced waits are printed as the floor no load can go under, and
// the processor time the game spent in its loading beside the time it took.
// Goal: loading at most 1.5x the reference.
#include "../BenchProcessTimes.h"
#include "../BenchSceneRead.h"
#include "../BenchScratch.h"
#include "DataSet.h"
#include "TrackMaker.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/image/NiDevImageConverter.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskVfs.h"
#include "menu/flow/AppSubStateGameLoad.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 5;
constexpr const char* kFirstFrame = "first frame presented";
constexpr const char* kRaceFrame = "race loaded";

using Clock = std::chrono::steady_clock;

struct SLaunch {
    double firstFrame = -1.0; // seconds after the exec
    double raceFrame = -1.0;
    double loadingProcessor = 0.0; // processor seconds of all its threads between the two
};

// Starts the game with both its output streams on one pipe and reads it until
// the race's first frame, then stops it (this process started it: it is ended
// by its id).
SLaunch Launch(const std::string& folder)
{
    SLaunch run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string game = KORVU_GAME_PATH, lines = "--state-lines";
    char* argv[] = {game.data(), lines.data(), nullptr};
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    std::filesystem::current_path(before);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    std::string text;
    char buffer[4096];
    double processorAtFirst = 0.0;
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (run.firstFrame < 0.0 && text.find(kFirstFrame) != std::string::npos) {
            run.firstFrame = now;
            processorAtFirst = ProcessorSeconds(pid);
        }
        if (text.find(kRaceFrame) != std::string::npos) {
            run.raceFrame = now;
            run.loadingProcessor = ProcessorSeconds(pid) - processorAtFirst;
            break;
        }
    }
    if (run.raceFrame < 0.0 || run.firstFrame < 0.0)
        std::fprintf(stderr, "the game ended before its race's first frame:\n%s\n", text.c_str());
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main()
{
    std::printf(
        "Launch to the race's first frame from outside the process: korvu04 --state-lines on the demo\n"
        "data set (a second start), its loading (first frame to the race's first frame) beside reading\n"
        "the track's scene file and the pixels of its textures in this process. Goal: loading at most\n"
        "1.5x the reference.\n");
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const auto folder = BenchScratchPath("korvu-race-launch-process");
    std::filesystem::remove_all(folder);
    std::string error;
    if (!content::MakeDataSet(folder.string(), error)) {
        std::fprintf(stderr, "demo data: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("KORVU_TELL_FIRST_FRAME", "1", 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);

    NiRegisterEngineClasses();
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiImageConverter::SetConverter(new NiDevImageConverter);
    const std::filesystem::path old = std::filesystem::current_path();

    const SLaunch first = Launch(folder.string()); // fills the cache folder
    if (first.raceFrame < 0.0)
        return 1;
    std::vector<double> firstFrames, races, loads, references, processor;
    std::size_t textures = 0;
    for (int i = 0; i < kRuns; ++i) {
        const SLaunch run = Launch(folder.string());
        std::filesystem::current_path(folder);
        VfsShutdown();
        VfsAddPrefixDirectory("file:", "./");
        const double reference = ReadTrackSceneAndTextures(textures);
        std::filesystem::current_path(old);
        if (run.raceFrame < 0.0 || reference <= 0.0) {
            std::fprintf(stderr, "%s\n", reference <= 0.0 ? "cannot read the track's scene file" : "");
            return 1;
        }
        firstFrames.push_back(run.firstFrame);
        races.push_back(run.raceFrame);
        loads.push_back(run.raceFrame - run.firstFrame);
        processor.push_back(run.loadingProcessor);
        references.push_back(reference);
    }
    const double paced =
        CWinLoadGame::kCallbackSpacing *
        (CWinLoadGame::kObjectCallbacks + CWinLoadGame::kTextureCallbacks + CWinLoadGame::kPlayerCallbacks);
    const double load = Median(loads), reference = Median(references);
    std::printf("exec to the first frame        %7.0f ms\n", 1e3 * Median(firstFrames));
    std::printf("exec to the race's first frame %7.0f ms (first start, cache empty: %.0f ms)\n",
                1e3 * Median(races), 1e3 * first.raceFrame);
    std::printf("loading                        %7.0f ms   reference %7.1f ms (scene and %zu textures)   "
                "ratio %.1f\n",
                1e3 * load, 1e3 * reference, textures, load / reference);
    std::printf("  of which the loading bar's paced waits at least %.0f ms; beyond them %.0f ms, %.1fx the "
                "reference\n",
                1e3 * paced, 1e3 * (load - paced), (load - paced) / reference);
    std::printf("  the game's processor time in the loading (all its threads) %.0f ms: the rest is waiting\n"
                "  (the paced bar, and presents at most 26 a second, one a load step)\n",
                1e3 * Median(processor));
    std::printf("runs (ms): loading");
    for (double t : loads)
        std::printf(" %.0f", 1e3 * t);
    std::printf("; reference");
    for (double t : references)
        std::printf(" %.1f", 1e3 * t);
    std::printf("\n");
    std::filesystem::remove_all(folder);
    return 0;
}
