// Start-up of the game's process measured from outside: from the exec of
// korvu04 on the demo data set to the line it writes once its first frame is
// presented, its processor time (all threads) by then, and its resident
// memory then and a second later, beside a minimal SDL2 and OpenGL program (a
// program of its own that links nothing of the project's) that opens a window
// of the same size, clears it and presents it. Both run on the same video
// driver, alternately, nine times each; medians are printed, with the median
// of each round's ratio and the machine's load (the time varies with the load
// far more than the ratio does). The game keeps what it learns of the GL
// driver in its cache folder (one of the benchmark's own): one start with
// that folder empty comes first and is printed apart, as a player's first
// start.
// Goals: at most 1.5x the minimal program's time to the first frame: 1.07 to
// 1.67 over eight runs at load 12-25 on 8 cores (one run's ratio of medians
// 2.02, its rounds' median ratio 1.29: the times themselves vary twice over
// between rounds at that load), 1.92 before the first present
// cleared the window in place of copying a picture with nothing drawn (whose
// first copy made the software driver build its copying code); 1.3-1.6 in
// processor time, of which the sound device's opening on its worker is about
// 100 ms. What keeps it from a steady 1.5: on the main thread the font
// textures (read, converted and copied, 35-70 ms), the renderer's creation
// (about 35 ms), the game's set-up (about 18 ms) and the loading of 14 more
// libraries (15-30 ms). At most 1.3x the minimal program's resident memory
// plus the data the demo scene holds: 1.23.
#include "../BenchProcessTimes.h"
#include "DataSet.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kMarker = "first frame presented";
constexpr int kRuns = 9;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0.0;
}

struct Run {
    double seconds = 0.0;   // exec to the marker; negative when it never came
    double processor = 0.0; // processor seconds of all its threads by then
    double residentAtFirst = 0.0;
    double residentLater = 0.0;
};

// Starts the program with stderr on a pipe, waits for the marker, samples its
// memory, then stops it (this process started it: it is ended by its id).
Run Measure(const std::vector<std::string>& args, const std::string& folder)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    std::filesystem::current_path(before);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        run.seconds = -1.0;
        return run;
    }
    std::string text;
    char buffer[4096];
    run.seconds = -1.0;
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find(kMarker) != std::string::npos) {
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.processor = ProcessorSeconds(pid);
            break;
        }
    }
    if (run.seconds > 0.0) {
        run.residentAtFirst = ResidentMiB(pid);
        // Keep reading its errors meanwhile, so that it never blocks on them.
        fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            while (read(pipeFds[0], buffer, sizeof(buffer)) > 0) {
            }
            usleep(20000);
        }
        run.residentLater = ResidentMiB(pid);
    } else {
        std::fprintf(stderr, "%s ended without presenting a frame:\n%s\n", args[0].c_str(), text.c_str());
    }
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

// The machine's load average over the last minute.
double LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0.0;
    file >> load;
    return load;
}

} // namespace

int main()
{
    std::printf("Start-up from outside the process: exec to the first presented frame and resident memory,\n"
                "korvu04 on the demo data set beside a minimal SDL2+GL program opening a %dx%d window.\n"
                "Goals: time at most 1.5x, memory at most 1.3x plus the demo scene's data.\n",
                kWidth, kHeight);
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The data set and the game's folders, this process's own, gone when it ends.
    struct SFolder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("korvu-firstframe-process-" + std::to_string(::getpid()));
        ~SFolder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } const kFolder;
    const auto& folder = kFolder.path;
    std::string error;
    if (!content::MakeDataSet(folder.string(), error)) {
        std::fprintf(stderr, "demo data: %s\n", error.c_str());
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KORVU_TELL_FIRST_FRAME", "1", 1);
    setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    const Run cold = Measure({KORVU_GAME_PATH}, folder.string());
    if (cold.seconds < 0.0)
        return 1;
    const std::string size[2] = {std::to_string(kWidth), std::to_string(kHeight)};
    std::vector<double> gameTimes, minimalTimes, ratios, gameFirst, gameLater, minimalFirst, minimalLater;
    std::vector<double> gameProcessor, minimalProcessor;
    const double loadBefore = LoadAverage();
    for (int i = 0; i < kRuns; ++i) {
        Run game = Measure({KORVU_GAME_PATH}, folder.string());
        Run minimal = Measure({KORVU_MINIMAL_WINDOW_PATH, size[0], size[1], kMarker}, folder.string());
        if (game.seconds < 0.0 || minimal.seconds < 0.0)
            return 1;
        gameTimes.push_back(game.seconds);
        minimalTimes.push_back(minimal.seconds);
        ratios.push_back(game.seconds / minimal.seconds);
        gameProcessor.push_back(game.processor);
        minimalProcessor.push_back(minimal.processor);
        gameFirst.push_back(game.residentAtFirst);
        gameLater.push_back(game.residentLater);
        minimalFirst.push_back(minimal.residentAtFirst);
        minimalLater.push_back(minimal.residentLater);
    }
    const double gt = Median(gameTimes), mt = Median(minimalTimes);
    std::printf(
        "first frame   korvu04 %7.0f ms   minimal %7.0f ms   ratio %.2f (of medians), %.2f (median of "
        "the rounds' ratios); load %.1f to %.1f on %u cores\n",
        gt * 1e3, mt * 1e3, gt / mt, Median(ratios), loadBefore, LoadAverage(),
        std::thread::hardware_concurrency());
    const double gp = Median(gameProcessor), mp = Median(minimalProcessor);
    std::printf(
        "processor     korvu04 %7.0f ms   minimal %7.0f ms   ratio %.2f (all threads, exec to the first "
        "frame: steadier than the time on a busy machine)\n",
        gp * 1e3, mp * 1e3, mp > 0.0 ? gp / mp : 0.0);
    std::printf("first start   korvu04 %7.0f ms (its cache folder empty)\n", cold.seconds * 1e3);
    std::printf("resident      korvu04 %7.1f MiB  minimal %7.1f MiB  ratio %.2f (at the first frame)\n",
                Median(gameFirst), Median(minimalFirst), Median(gameFirst) / Median(minimalFirst));
    std::printf("resident      korvu04 %7.1f MiB  minimal %7.1f MiB  ratio %.2f (a second later)\n",
                Median(gameLater), Median(minimalLater), Median(gameLater) / Median(minimalLater));
    std::printf("runs (ms): korvu04");
    for (double t : gameTimes)
        std::printf(" %.0f", t * 1e3);
    std::printf("; minimal");
    for (double t : minimalTimes)
        std::printf(" %.0f", t * 1e3);
    std::printf("\n");
    return 0;
}
