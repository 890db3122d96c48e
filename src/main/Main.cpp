// The game's executable: installs the game's services and the message box,
// then runs the game's application object through the
// program entry. The data folders are found from the folder it is started in.
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Game.h"
#include "app/frame/NiApplication.h"
#include "app/scene/SceneClassRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"
#include "foundation/VoskResourceArchive.h"
#include "level/VoskGameObject.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "platform/system/PlatformFile.h"
#include "platform/window/PlatformWindow.h"
#include "race/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: korvu04 [options] [run mode]\n"
    "Starts the game on the data set in the current folder (data/ and korvu04.img).\n"
    "\n"
    "  -root FOLDER             also read game data from FOLDER (may be repeated)\n"
    "  PROVIEW, CD_ROM, TOOL, TOOL_CD, PC, NONE\n"
    "                           the run mode (one word; PC when none is given)\n"
    "  --screenshot FILE        write the frame shown after a few seconds to FILE\n"
    "                           as PNG, then quit\n"
    "  --screenshot-after SEC   seconds after the first frame to take it (default 3)\n"
    "  --test-driver            the test driver drives the car instead of the player\n"
    "  --demo-scene             show the engine's demo scene instead of the track\n"
    "  --scene-classes          list the classes scene files may hold, then quit\n"
    "  -h, --help               show this text and quit\n"
    "\n"
    "Without a display set SDL_VIDEODRIVER=offscreen to run without a window.\n"
    "Settings: $XDG_CONFIG_HOME/korvu04/korvu04.ini (~/.config/korvu04/ by default),\n"
    "made from the data set's copy on the first start.\n";

struct Options {
    std::string screenshot;
    float screenshotAfter = 3.0f;
    bool listClasses = false;
    bool testDriver = false;
    bool demoScene = false;
    bool help = false;
    std::string error;
    std::vector<std::string> gameWords;
};

Options g_kOptions;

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
                if (end == value.c_str() || *end || !(options.screenshotAfter >= 0.0f)) {
                    options.error = "--screenshot-after takes seconds, not \"" + value + "\"";
                    break;
                }
            }
        } else {
            options.gameWords.push_back(word);
        }
    }
    return options;
}

NiApplication* CreateGame()
{
    CGame* game = CGame::Create();
    if (game && !g_kOptions.screenshot.empty())
        game->RequestScreenCapture(VoskString(g_kOptions.screenshot.c_str()), g_kOptions.screenshotAfter);
    return game;
}

// The game's words as one command line: words with blanks keep their quotes.
std::string JoinArguments(const std::vector<std::string>& words)
{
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
    for (unsigned int i = 0; i < count && i < names.size(); ++i)
        std::printf("%s\n", names[i]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Every class a scene file may name is known before the game reads one,
    // the level's and the physics' records included.
    RegisterPhysicsSceneClasses();
    RegisterLevelSceneClasses();
    RegisterSceneFileClasses();
    g_kOptions = ReadOptions(argc, argv);
    if (!g_kOptions.error.empty()) {
        std::fprintf(stderr, "korvu04: %s\n%s", g_kOptions.error.c_str(), kUsage);
        return 2;
    }
    if (g_kOptions.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (g_kOptions.listClasses)
        return ListSceneClasses();
    if (!plat::HasDisplay()) {
        std::fprintf(stderr,
                     "korvu04: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it "
                     "on a desktop, or without a window through SDL_VIDEODRIVER=offscreen.\n");
        return 1;
    }
    // Without data/ or the archive here (and no -root) there is nothing to run.
    PlatformEntryInfo info;
    const bool hasData = PlatformPathInfo("data", info) && info.kind == PlatformEntryKind::Folder;
    const bool hasArchive = PlatformPathInfo("korvu04.img", info) && info.kind == PlatformEntryKind::File;
    const bool hasRoot = std::find(g_kOptions.gameWords.begin(), g_kOptions.gameWords.end(), "-root") !=
                         g_kOptions.gameWords.end();
    if (!hasData && !hasArchive && !hasRoot) {
        std::fprintf(stderr,
                     "korvu04: no data set in this folder (neither data/ nor korvu04.img); start it in "
                     "the data set's folder or name one with -root.\n");
        return 1;
    }
    // The archive alone holds the data set here: one that cannot be opened
    // leaves nothing to run.
    if (!hasData && hasArchive && !hasRoot) {
        CVoskResourceImage archive;
        if (archive.Open("korvu04.img", 0) != 0) {
            std::fprintf(stderr,
                         "korvu04: the data set cannot be mounted: korvu04.img: %s (and there is no data/ "
                         "folder).\n",
                         archive.GetErrorText());
            return 1;
        }
        archive.Close();
    }
    // The player's settings live in their own folder, never in the data set.
    AppSetSettingsFolder(AppDefaultSettingsFolder("korvu04"));
    NiSetMessageBoxHandler(&plat::MessageBox);
    RegisterGameServices();
    SStandInOptions standIn;
    standIn.m_bTestDriver = g_kOptions.testDriver;
    standIn.m_bDemoScene = g_kOptions.demoScene;
    SetStandInOptions(standIn);
    NiSetApplicationFactory(&CreateGame);
    return NiAppMain(JoinArguments(g_kOptions.gameWords).c_str(), 1);
}
