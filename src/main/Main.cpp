// The game's executable: installs the game's services and the message box,
// then runs the game's application object through the
// program entry. The data folders are found from the folder it is started in.
#include "app/frame/AppCommandLine.h"
#include "app/frame/AppState.h"
#include "app/frame/Game.h"
#include "app/frame/NiApplication.h"
#include "app/input/VoskInputNames.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"
#include "foundation/VoskResourceArchive.h"
#include "menu/flow/GameStartUp.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "platform/system/PlatformConsole.h"
#include "platform/system/PlatformFile.h"
#include "platform/window/PlatformWindow.h"
#include "race/RaceSwitches.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Turns the command line into options, checks that the game can start, and hands over to the
// application's entry. ReadOptions fills one global set of options, which main reads for its
// checks and race switches and CreateGame reads when the application object is made. Requests that
// only print text are answered before a display or a data set is looked for. A screenshot takes
// one of two paths, timed by the race or by the game's frames, and RaceTimeCapture decides between
// them for both places. The registrations and the factory must be in place before NiAppMain runs.
constexpr const char* kUsage =
    "Usage: korvu04 [options] [run mode]\n"
    "Starts the game on the data set in the current folder (data/ and korvu04.img).\n"
    "\n"
    "  -root FOLDER             also read game data from FOLDER (may be repeated)\n"
    "  PROVIEW, CD_ROM, TOOL, TOOL_CD, PC, NONE\n"
    "                           the run mode (one word; PC when none is given)\n"
    "  --screenshot FILE        write the frame shown after a few seconds to FILE\n"
    "                           as PNG, then quit\n"
    "  --screenshot-after SEC   seconds after the first frame to take it (default 3;\n"
    "                           a race counts from its first frame after loading;\n"
    "                           with --test-driver or --hold-keys, seconds of race\n"
    "                           time)\n"
    "  --screenshot-from-start  with --test-driver or --hold-keys, count those\n"
    "                           seconds from the first frame (the views before\n"
    "                           the race included)\n"
    "  --test-driver            the test driver drives the player's car in the\n"
    "                           player's race (for checks of the running game)\n"
    "  --hold-keys KEYS         holds the keys (UP, DOWN, LEFT, RIGHT, SPACE, LSHIFT,\n"
    "                           comma-separated) from the start, in place of the\n"
    "                           keyboard\n"
    "  --state-lines            print the car's place and speed every race second,\n"
    "                           each second played before the start, and when the\n"
    "                           race has loaded, begun and ended\n"
    "  --screen-lines           print a line as each state starts, each menu\n"
    "                           screen opens and an open screen takes a press\n"
    "  --capture-on-open SCREEN FILE\n"
    "                           write the frame shown a second after the menu\n"
    "                           screen SCREEN (as --screen-lines names it) first\n"
    "                           opens to FILE as PNG, and play on\n"
    "  --time-trial             a time trial (the player alone, with the ghost of the\n"
    "                           best lap) in place of a race\n"
    "  --laps N                 laps of the race (1 to 99; default 4)\n"
    "  --opponents N            computer opponents of the race (0 to 5; default 3)\n"
    "  --seed N                 seed of the race's random numbers (0 to 4294967295)\n"
    "  --autopilot              the autopilot drives the player's car\n"
    "  --two-players            a second player on the lower half of the screen\n"
    "  --demo-scene             show the engine's demo scene instead of the track\n"
    "  --scene-classes          list the classes scene files may hold, then quit\n"
    "  -h, --help               show this text and quit\n"
    "  --version                show the version and quit\n"
    "\n"
    "Without a display set SDL_VIDEODRIVER=offscreen to run without a window.\n"
    "Settings: $XDG_CONFIG_HOME/korvu04/korvu04.ini (~/.config/korvu04/ by default),\n"
    "made from the data set's copy on the first start.\n"
    "Logs: $XDG_STATE_HOME/korvu04/ (~/.local/state/korvu04/ by default).\n"
    "Graphics driver cache: $XDG_CACHE_HOME/korvu04/ (~/.cache/korvu04/ by default).\n";

constexpr const char* kVersion = "korvu04 0.4.0";

// The keys --hold-keys knows by name.
const struct {
    // Compared without regard to case, so "up" and "UP" name the same key.
    const char* name;
    std::int32_t key;
} kHoldableKeys[] = {{"UP", KEYB_UP},       {"DOWN", KEYB_DOWN},   {"LEFT", KEYB_LEFT},
                     {"RIGHT", KEYB_RIGHT}, {"SPACE", KEYB_SPACE}, {"LSHIFT", KEYB_LSHIFT}};

// What the command line asked for. A non-empty error means the parse stopped early, and the other
// fields are then incomplete.
struct Options {
    std::string screenshot;
    float screenshotAfter = 3.0f;
    bool screenshotFromStart = false;
    bool listClasses = false;
    bool testDriver = false;
    bool demoScene = false;
    bool help = false;
    bool version = false;
    bool stateLines = false;
    bool screenLines = false;
    std::string captureWindow;
    std::string captureFile;
    bool timeTrial = false;
    bool autopilot = false;
    bool twoPlayers = false;
    // Here and in opponents, -1 means not given; it is passed on as it stands in the race
    // switches. Zero could not serve for this, because 0 opponents is a valid choice.
    std::int32_t laps = -1;
    std::int32_t opponents = -1;
    bool hasSeed = false;
    std::uint32_t seed = 0;
    std::vector<std::int32_t> heldKeys;
    std::string error;
    // The words meant for the game itself, the run mode and each -root with its folder, in the
    // order they were given.
    std::vector<std::string> gameWords;
};

// Global because CreateGame is installed as a plain function pointer and gets no arguments. main
// must fill it before NiAppMain.
Options g_kOptions;

// Compares the word with the name GetRunModeName gives for each mode, ignoring case, so "pc" is
// accepted like "PC".
bool IsRunMode(const std::string& word)
{
    for (std::int32_t mode = 0; mode < RUNMODE_COUNT; ++mode) {
        VoskString name;
        GetRunModeName(name, mode);
        if (strcasecmp(name.GetChars(), word.c_str()) == 0)
            return true;
    }
    return false;
}

// A whole number from lowest to highest, written in decimal digits only.
bool ReadWholeNumber(const std::string& text, std::uint64_t lowest, std::uint64_t highest, std::uint64_t& out)
{
    // Ten digits are at most 9999999999, which fits 64 bits, so the conversion cannot overflow.
    // The digit test also keeps out signs and blanks, which strtoull would accept: it would turn
    // "-1" into a huge number.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoull(text.c_str(), nullptr, 10);
    // The value is stored even when it is out of range, so callers must look at the result first.
    // A seed of 4294967296 passes the digit test and is refused here.
    return out >= lowest && out <= highest;
}

// Reads the words from left to right and stops at the first error, leaving its text in error. A
// repeated option overrides the earlier one, except that -root folders and held keys add up. The
// word after an option that takes a value is used as that value whatever it looks like, so "--laps
// --seed" complains that "--seed" is no number.
Options ReadOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            options.help = true;
        } else if (word == "--scene-classes") {
            options.listClasses = true;
        } else if (word == "--test-driver") {
            options.testDriver = true;
        } else if (word == "--demo-scene") {
            options.demoScene = true;
        } else if (word == "--version") {
            options.version = true;
        } else if (word == "--screenshot-from-start") {
            options.screenshotFromStart = true;
        } else if (word == "--state-lines") {
            options.stateLines = true;
        } else if (word == "--screen-lines") {
            options.screenLines = true;
        } else if (word == "--time-trial") {
            options.timeTrial = true;
        } else if (word == "--autopilot") {
            options.autopilot = true;
        } else if (word == "--two-players") {
            options.twoPlayers = true;
        } else if (word == "--laps" || word == "--opponents" || word == "--seed") {
            if (i + 1 >= argc) {
                options.error = word + " needs a value";
                break;
            }
            const std::string value = argv[++i];
            // These bounds are repeated in the usage text, so both have to change together. The
            // seed's limit is the largest 32-bit value, which keeps the cast below from losing
            // digits.
            const std::uint64_t highest = word == "--laps" ? 99 : word == "--opponents" ? 5 : 0xffffffffull;
            std::uint64_t number = 0;
            if (!ReadWholeNumber(value, word == "--laps" ? 1 : 0, highest, number)) {
                options.error = word + " takes a whole number from " + (word == "--laps" ? "1" : "0") +
                                " to " + std::to_string(highest) + ", not \"" + value + "\"";
                break;
            }
            if (word == "--laps")
                options.laps = std::int32_t(number);
            else if (word == "--opponents")
                options.opponents = std::int32_t(number);
            else {
                options.hasSeed = true;
                options.seed = std::uint32_t(number);
            }
        } else if (word == "--capture-on-open") {
            // Two words must follow, hence i + 2. With argc 3 and the option at index 1, only
            // index 2 is left and the request is refused.
            if (i + 2 >= argc) {
                options.error = word + " needs a screen and a file";
                break;
            }
            options.captureWindow = argv[++i];
            options.captureFile = argv[++i];
            if (options.captureWindow.empty() || options.captureFile.empty()) {
                options.error = word + " needs a screen and a file";
                break;
            }
        } else if (word == "-root" || word == "--hold-keys") {
            if (i + 1 >= argc) {
                options.error = word + " needs a value";
                break;
            }
            const std::string value = argv[++i];
            if (word == "-root") {
                // A folder that is not there gives the game nothing to read.
                PlatformEntryInfo info;
                if (!PlatformPathInfo(value.c_str(), info) || info.kind != PlatformEntryKind::Folder) {
                    options.error = "-root takes a folder of game data; \"" + value + "\" is no folder";
                    break;
                }
                // Both words are passed on for the game to read. main later looks for the literal
                // "-root" in this list to learn whether a folder was named.
                options.gameWords.push_back(word);
                options.gameWords.push_back(value);
                continue;
            }
            std::stringstream names(value);
            // "UP,LEFT" gives two keys. A blank name, as in "UP,,LEFT", is refused as unknown,
            // while a trailing comma adds no name, because getline finds nothing after it.
            for (std::string name; std::getline(names, name, ',');) {
                const auto* known =
                    std::find_if(std::begin(kHoldableKeys), std::end(kHoldableKeys),
                                 [&](const auto& k) { return strcasecmp(k.name, name.c_str()) == 0; });
                if (known == std::end(kHoldableKeys)) {
                    options.error = "--hold-keys knows no key \"" + name + "\"";
                    break;
                }
                options.heldKeys.push_back(known->key);
            }
            // The break in the inner loop leaves only the key names; this second test is what ends
            // the reading of the command line.
            if (!options.error.empty())
                break;
        } else if (word == "--screenshot" || word == "--screenshot-after") {
            if (i + 1 >= argc) {
                options.error = word + " needs a value";
                break;
            }
            const std::string value = argv[++i];
            if (word == "--screenshot") {
                options.screenshot = value;
            } else {
                char* end = nullptr;
                options.screenshotAfter = std::strtof(value.c_str(), &end);
                // Refuses text without a number, text with anything after the number such as
                // "2.5s", and negative values. Writing the comparison as a negated >= also refuses
                // NaN, which a plain < 0 test would let through.
                if (end == value.c_str() || *end || !(options.screenshotAfter >= 0.0f)) {
                    options.error = "--screenshot-after takes seconds, not \"" + value + "\"";
                    break;
                }
            }
        } else if (IsRunMode(word)) {
            // Tested after the options, so a word reaches this point only when it matched none of
            // them.
            options.gameWords.push_back(word);
        } else {
            options.error = "unknown option \"" + word + "\"";
            break;
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (options.error.empty() && !options.captureWindow.empty() && !options.screenshot.empty())
        options.error = "--capture-on-open and --screenshot take one capture each; give one of them";
    return options;
}

// The race's own capture, after race time: with the test driver or held keys
// the picture then does not depend on the machine's speed.
bool RaceTimeCapture()
{
    // Used by both CreateGame and main, so a screenshot request goes to exactly one of them. If
    // the two disagreed, the picture would be taken twice or not at all. The demo scene runs no
    // race, so it stays with the frame-based capture.
    return (g_kOptions.testDriver || !g_kOptions.heldKeys.empty()) && !g_kOptions.demoScene;
}

NiApplication* CreateGame()
{
    CGame* game = CGame::Create();
    // The test driver's race takes its own capture after that much race time.
    const bool raceCapture = RaceTimeCapture();
    // A null game is returned to the caller unchanged, without a capture request.
    if (game && !g_kOptions.screenshot.empty() && !raceCapture) {
        game->RequestScreenCapture(VoskString(g_kOptions.screenshot.c_str()), g_kOptions.screenshotAfter);
        // Held until the race (or the demo scene) has loaded or failed to,
        // and counted from there: the start-up frames before it show neither,
        // however long they take on a busy machine.
        game->HoldScreenCapture(true);
    }
    return game;
}

// The game's words as one command line: words with blanks keep their quotes.
std::string JoinArguments(const std::vector<std::string>& words)
{
    // The words -root, "my data" and PC become one line in which only the folder is quoted;
    // without the quotes its blank would split it into two words.
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty())
            text += ' ';
        if (word.find_first_of(" \t") != std::string::npos)
            text += '"' + word + '"';
        else
            text += word;
    }
    return text;
}

int ListSceneClasses()
{
    std::vector<const char*> names(256);
    const unsigned int count = NiStream::GetLoaderNames(names.data(), unsigned(names.size()));
    // The count is checked against the buffer as well, so a count above 256 cannot lead to reading
    // past the names array.
    for (unsigned int i = 0; i < count && i < names.size(); ++i)
        std::printf("%s\n", names[i]);
    return 0;
}

} // namespace

// Returns 2 for a bad command line, 1 when there is no display or data set to run with, 0 after
// printing requested text, and otherwise what NiAppMain returns. The order matters: an error is
// reported even if --help was also given, and --help comes before --version and --scene-classes.
int main(int argc, char** argv)
{
    // Every class a scene file may name is known before the game reads one.
    AppRegisterSceneClasses();
    g_kOptions = ReadOptions(argc, argv);
    if (!g_kOptions.error.empty()) {
        PlatformConsoleLine(g_kOptions.error.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (g_kOptions.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (g_kOptions.version) {
        std::printf("%s\n", kVersion);
        return 0;
    }
    // Relies on the scene classes having been registered at the top of main; asked any earlier,
    // the list would lack them.
    if (g_kOptions.listClasses)
        return ListSceneClasses();
    // Comes after the text-only requests, so help, the version and the class list also work on a
    // machine without a display.
    if (!plat::HasDisplay()) {
        PlatformConsoleLine("no display found (neither DISPLAY nor WAYLAND_DISPLAY names one that can be "
                            "opened). Start it on "
                            "a desktop, or without a window through SDL_VIDEODRIVER=offscreen.");
        return 1;
    }
    // Without data/ or the archive here (and no -root) there is nothing to run.
    PlatformEntryInfo info;
    // The kind is read only if the path lookup succeeded, which is why the same info can serve
    // both lookups. A plain file called data does not count as a data set.
    const bool hasData = PlatformPathInfo("data", info) && info.kind == PlatformEntryKind::Folder;
    const bool hasArchive = PlatformPathInfo("korvu04.img", info) && info.kind == PlatformEntryKind::File;
    const bool hasRoot = std::find(g_kOptions.gameWords.begin(), g_kOptions.gameWords.end(), "-root") !=
                         g_kOptions.gameWords.end();
    if (!hasData && !hasArchive && !hasRoot) {
        PlatformConsoleLine(
            "no data set in this folder (neither data/ nor korvu04.img); start it in the data "
            "set's folder or name one with -root.");
        return 1;
    }
    // The archive alone holds the data set here: one that cannot be opened
    // leaves nothing to run.
    if (!hasData && hasArchive && !hasRoot) {
        CVoskResourceImage archive;
        // Only a trial: the archive is closed again straight away, and Open reports success as 0.
        // With a data folder or a -root the trial is skipped, and a bad archive does not stop the
        // start here.
        if (archive.Open("korvu04.img", 0) != 0) {
            PlatformConsoleLine("the data set cannot be mounted: korvu04.img: ", archive.GetErrorText(),
                                " (and there is no data/ folder).");
            return 1;
        }
        archive.Close();
    }
    AppSetGameFolders();
    NiSetMessageBoxHandler(&plat::MessageBox);
    SRaceSwitches switches;
    // Any race switch (or a picture asked for) goes straight into the race.
    const Options& o = g_kOptions;
    // Laps are tested with > 0 and opponents with >= 0 because both use -1 for not given, while 0
    // opponents is a real request. --demo-scene, --screen-lines and --capture-on-open are not in
    // the list, so on their own they leave this switch off.
    switches.m_bStraightToRace = o.testDriver || !o.heldKeys.empty() || o.stateLines || o.timeTrial ||
                                 o.autopilot || o.twoPlayers || o.laps > 0 || o.opponents >= 0 || o.hasSeed ||
                                 !o.screenshot.empty();
    switches.m_bTestDriver = g_kOptions.testDriver;
    switches.m_bDemoScene = g_kOptions.demoScene;
    // The counterpart of the test in CreateGame: here the race gets the file name and the delay.
    // --screenshot-from-start is passed on only along this path, so it changes nothing without the
    // test driver or held keys.
    if (RaceTimeCapture() && !g_kOptions.screenshot.empty()) {
        switches.m_kCaptureFile = VoskString(g_kOptions.screenshot.c_str());
        switches.m_fCaptureAfter = g_kOptions.screenshotAfter;
        switches.m_bCaptureFromFirstFrame = g_kOptions.screenshotFromStart;
    }
    switches.m_bStateLines = g_kOptions.stateLines;
    CAppState::SetTellStarts(g_kOptions.screenLines);
    CAppState::SetCaptureOnOpen(VoskString(g_kOptions.captureWindow.c_str()),
                                VoskString(g_kOptions.captureFile.c_str()));
    switches.m_bTimeTrial = g_kOptions.timeTrial;
    switches.m_bAutopilot = g_kOptions.autopilot;
    switches.m_bTwoPlayers = g_kOptions.twoPlayers;
    switches.m_iLaps = g_kOptions.laps;
    switches.m_iOpponents = g_kOptions.opponents;
    switches.m_bHasSeed = g_kOptions.hasSeed;
    switches.m_uiSeed = g_kOptions.seed;
    // The switches must be complete by now, since this call hands them over before the application
    // starts.
    AppRegisterGame(switches);
    // Held keys stand in for the keyboard: the scripted device feeds the same
    // input path the keyboard does.
    static CInputScript s_kHeldKeys;
    if (!g_kOptions.heldKeys.empty()) {
        CInputScript::Device& keyboard = s_kHeldKeys.AddKeyboard();
        // Each key is pressed once and never released here, which is what holds it from the start.
        // The names were resolved to key codes while reading the options, and the scripted device
        // wants scan codes, hence the conversion.
        for (std::int32_t key : g_kOptions.heldKeys)
            keyboard.SetKey(VoskKeyScanCode(key), true);
        InputLayerUseScript(&s_kHeldKeys);
    }
    // Has to be installed before NiAppMain, which creates the game through it.
    NiSetApplicationFactory(&CreateGame);
    // The joined text is a temporary that lives until the whole call has returned, so the pointer
    // stays valid for as long as the game runs.
    return NiAppMain(JoinArguments(g_kOptions.gameWords).c_str(), 1);
}
