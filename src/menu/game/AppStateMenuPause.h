// The in-race pause menu: a menu state whose one screen is the pause pop-up,
// drawn with the background and navigation over the frozen race. The race's
// game effects are silent while it runs. Its windows are made at the first
// start and kept, so pausing again reopens the same pop-up without loading.
// It finishes with the pop-up's choice: 1 resume, 2 restart, 3 leave.
#pragma once

#include "menu/game/AppStateMenu.h"

class CWinPause;

class CAppStateMenuPause : public CAppStateMenu {
public:
    static constexpr std::uint32_t kStateId = 1;
    static constexpr std::uint32_t kMenuContext = 3;

    // id: the state id its owner knows it by (the race's play state uses 1).
    explicit CAppStateMenuPause(std::uint32_t id = kStateId);
    ~CAppStateMenuPause() override;

    // Makes the windows on the first start, silences the game effects and
    // opens the pause pop-up.
    void OnStart() override;
    // Takes the pop-up off and gives the game effects their volume back;
    // background and navigation stay open.
    void OnStop() override;
    // Finishes with the pop-up's choice once it has closed with one.
    void DoUpdate() override;

    // Background and navigation, the two standing pop-ups and the pause
    // pop-up with its scene.
    void CreateWindows();

    CWinPause* GetPauseWindow() const;
    bool AreWindowsCreated() const { return m_bWindowsCreated; }

private:
    CVoskRCPtr<CWinPause> m_spPause;
    bool m_bWindowsCreated = false;
    // Whether the effects are silenced now (so a stop that follows no start
    // changes no volume).
    bool m_bEffectsSilenced = false;
    float m_fSavedEffectsVolume = 1.0f;
};

// Installs the pause menu as the one the race shows when it pauses.
void AppRegisterPauseMenu();
