// The race while it is played: every frame the race ticks and is checked,
// the race actions drive the players' cars, and a pause request freezes the
// race under the pause menu (the players' driver flags saved and cleared,
// the devices' outputs stopped) until the menu resumes, restarts or quits
// it. Finishes with result 1 when the race is over (or a cheat forces its
// outcome), with 0 when the pause menu restarts or quits it.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"

#include <cstdint>
#include <vector>

class CAppDataManager;
class CGameControllerBase;

class CAppSubStateGamePlay : public CAppState {
public:
    static constexpr std::uint32_t kStateId = 5;
    static constexpr std::uint32_t kModeRacing = 0;
    static constexpr std::uint32_t kModePaused = 1;
    // The pause menu's results that end the race.
    static constexpr std::uint32_t kPauseRestart = 2;
    static constexpr std::uint32_t kPauseQuit = 3;

    // The controller is the run state's, which outlives this state.
    explicit CAppSubStateGamePlay(CGameControllerBase* controller);
    CAppSubStateGamePlay(std::uint32_t id, CGameControllerBase* controller);
    ~CAppSubStateGamePlay() override;

    void OnStart() override;
    void OnStop() override;
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;
    void DoPreUpdate() override;

    // Racing or paused.
    void SetMode(std::uint32_t mode);
    std::uint32_t GetMode() const { return m_uiMode; }

    // The pause menu made ahead by the run state (or at the first pause).
    void SetPauseMenu(CAppState* menu) { m_spPauseMenu = menu; }
    CAppState* GetPauseMenu() const { return m_spPauseMenu.Get(); }
    void ReleasePauseMenu() { m_spPauseMenu.Release(); }
    CGameControllerBase* GetController() const { return m_pkController; }

private:
    // One human player's driver flags as they were when the race paused.
    struct SSavedInput {
        CVoskGameObjectWeak m_kDriver;
        bool m_bReadInput = false;
        bool m_bDriveOutputs = false;
    };

    bool Pause();
    void Resume();
    void SaveAndClearInputs();
    void RestoreInputs();
    // Acts on the pause menu's choice once it has finished.
    void OnPauseMenuFinished();
    // Restart or quit: the after-race choice for the menus, the race halted.
    void EndRace(std::uint32_t afterRaceChoice);
    CAppDataManager* GetDataManager() const;

    CGameControllerBase* m_pkController;
    CVoskRCPtr<CAppState> m_spPauseMenu;
    std::vector<SSavedInput> m_aSavedInputs;
    std::uint32_t m_uiMode = kModeRacing;
    bool m_bNoPauseMenuTold = false;
};
