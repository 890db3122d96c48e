// The start-up show the boot phase runs: the language from the main
// settings, the saved game loaded through the memory-card window (not drawn:
// it shows only when it must ask), the intro videos, the display check
// (both shift keys held fall back to 640 x 480) and the title screen. A
// title screen left alone until it times out runs the videos, the check and
// the title again; a start press ends the show. The race switches' boot runs
// only the language and the saved game, the card window answering for the
// player nobody waits for.
#pragma once

#include "foundation/VoskRC.h"
#include "menu/game/AppStateMenu.h"

#include <cstdint>

class CWinMemoryCard;
class CWinSplash;

class CAppStateMenuBootDemo : public CAppStateMenu {
public:
    enum Phase : std::int32_t {
        PHASE_NONE = 0,
        PHASE_LANGUAGE = 1,
        PHASE_INTRO = 2,
        PHASE_DISPLAY_CHECK = 3,
        PHASE_SAVED_GAME = 5,
        PHASE_TITLE = 6,
        PHASE_END = 8,
    };

    explicit CAppStateMenuBootDemo(std::uint32_t id);
    ~CAppStateMenuBootDemo() override;

    // Menu context 0, the standing windows, the menu sounds, the card
    // window's scene; then the language.
    void OnStart() override;
    // Sounds stopped; the card and title windows released.
    void OnStop() override;
    // The menu's update, then the next phase once the sub-state has finished.
    void DoUpdate() override;
    // The videos alone; nothing while the saved game loads, unless the card
    // window waits for the player (a question or a message to acknowledge
    // must be seen to be answered); else the menu.
    void DoRender(std::uint32_t pass) override;

    // The language and the saved game alone, the card window unattended.
    void SetSavedGameOnly(bool only) { m_bSavedGameOnly = only; }

    // Enters a phase (nothing when it is the current one).
    void SetPhase(std::int32_t phase);
    void NextPhase();

    std::int32_t GetPhase() const { return m_iPhase; }
    CWinMemoryCard* GetCardWindow() const { return m_spCardWindow.Get(); }
    CWinSplash* GetSplashWindow() const { return m_spSplashWindow.Get(); }

protected:
    // Both shift keys of keyboard 0 held: the saved options take the video
    // mode; then the display goes to the saved mode.
    virtual void CheckDisplay();

private:
    // Every sound stopped, then the menus' sounds set up.
    void SetUpMenuSounds();
    void SetLanguage();
    bool CardWindowAsks() const;

    std::int32_t m_iPhase = PHASE_NONE;
    bool m_bSavedGameOnly = false;
    CVoskRCPtr<CWinMemoryCard> m_spCardWindow;
    CVoskRCPtr<CWinSplash> m_spSplashWindow;
};
