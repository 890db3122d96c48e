// The game's executable: installs the game's services and the message box,
// then runs the game's application object through the
// program entry. The data folders are found from the folder it is started in.
#include "app/frame/Game.h"
#include "app/frame/NiApplication.h"
#include "engine/core/NiSystem.h"
#include "platform/window/PlatformWindow.h"
#include "race/GameServices.h"

#include <cstdio>
#include <string>

namespace {

NiApplication* CreateGame() { return CGame::Create(); }

// The command line as one text: words with blanks keep their quotes.
std::string JoinArguments(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (!text.empty())
            text += ' ';
        const std::string word = argv[i];
        if (word.find_first_of(" \t") != std::string::npos)
            text += '"' + word + '"';
        else
            text += word;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (!plat::HasDisplay()) {
        std::fprintf(stderr, "korvu04: no display found. Start it on a desktop, or without a window "
                             "through SDL_VIDEODRIVER=offscreen.\n");
        return 1;
    }
    NiSetMessageBoxHandler(&plat::MessageBox);
    RegisterGameServices();
    NiSetApplicationFactory(&CreateGame);
    return NiAppMain(JoinArguments(argc, argv).c_str(), 1);
}
