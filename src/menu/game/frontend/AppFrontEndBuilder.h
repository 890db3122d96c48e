// What the front end's loading screen asks of the menu state it loads for:
// the front end's windows, one per loading stage, and the menu sounds. The
// windows are the state's own; a window class the state does not know is
// simply not made.
#pragma once

#include <cstdint>

class CAppFrontEndBuilder {
public:
    // The windows the loading screen creates, in its order (stages 9..24).
    enum Window : std::int32_t {
        WINDOW_CHAMPIONSHIP,
        WINDOW_CONTROLLER_PC,
        WINDOW_CREDITS,
        WINDOW_DISPLAY,
        WINDOW_HIGHSCORE,
        WINDOW_LEAGUE,
        WINDOW_PROGRESS,
        WINDOW_MAIN,
        WINDOW_MEMORY_CARD,
        WINDOW_RACER_SETUP,
        WINDOW_SELECT_CAR,
        WINDOW_SELECT_MEDIA,
        WINDOW_MEDIA_VIEW,
        WINDOW_SELECT_ROLE,
        WINDOW_SELECT_TRACK,
        WINDOW_SOUND,
        WINDOW_COUNT
    };
    virtual ~CAppFrontEndBuilder() = default;
    // Creates that window with the builder (the menu state) as owner, keeps
    // it in its reference and loads its scene (LoadScene). A window class not
    // built yet: nothing.
    virtual void CreateFrontEndWindow(std::int32_t window) = 0;
    // The menu sounds (group volumes, "SoundMenu.ini", "SoundMusic.ini").
    virtual void SetUpMenuSounds() = 0;
};
