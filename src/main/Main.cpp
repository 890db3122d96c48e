// The game's executable: installs the game's services, the renderer creation
// and the message box, then runs the game's application object through the
// program entry. The data folders are found from the folder it is started in.
#include "app/Game.h"
#include "app/NiApplication.h"
#include "engine/core/NiSystem.h"
#include "engine/render/NiDX7Renderer.h"
#include "platform/PlatformWindow.h"
#include "race/GameServices.h"

#include <cstdio>
#include <string>

namespace {

NiApplication* CreateGame() { return CGame::Create(); }

NiPointer<NiRenderer> CreateDeviceRenderer(bool fullScreen, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t flags, void* deviceWindow, void* focusWindow,
                                           const void* device)
{
    return NiDX7Renderer::Create(
        fullScreen ? 1u : 0u, width, height, flags, static_cast<gfx::Window>(deviceWindow),
        static_cast<gfx::Window>(focusWindow), static_cast<const NiDX7DeviceDesc*>(device));
}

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
    NiSetRendererCreateFunction(&CreateDeviceRenderer);
    return NiAppMain(JoinArguments(argc, argv).c_str(), 1);
}
