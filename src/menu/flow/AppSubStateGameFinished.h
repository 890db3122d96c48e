// The race after its end: the results go into the league data, an
// autopilot takes over every car that is not a total loss (the cars drive on
// behind the menus), the heads-up display and the mirror go, and the
// after-race menu shows. For its first 5 seconds (application time) the menu
// takes no input and the race cameras stay; then the finish cameras show and
// the menu takes input until it finishes. Without an after-race menu the
// state ends after that delay, leaving the choice to go back to the menus.
// On stop the race is halted: it is neither updated nor drawn any more.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskFadeTimer.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"
#include "level/VoskGameObject.h"
#include "menu/flow/RaceRanking.h"

#include <cstdint>
#include <vector>

class CAppAIAutoPilot;
class CAppDataManager;
class CGameControllerBase;
class CRaceGameLevel;
class CVehicleController;

class CAppSubStateGameFinished : public CAppState {
public:
    static constexpr std::uint32_t kStateId = 6;
    // The after-race menu without input, then taking it.
    static constexpr std::uint32_t kModeSettle = 0;
    static constexpr std::uint32_t kModeMenuWaits = 2;
    static constexpr std::uint32_t kModeMenuTakesInput = 1;
    static constexpr float kMenuInputDelay = 5.0f;
    // The after-race choice when there is no after-race menu: back to the menus.
    static constexpr std::uint32_t kChoiceWithoutMenu = 2;

    // The controller is the run state's, which outlives this state.
    CAppSubStateGameFinished(std::uint32_t id, CGameControllerBase* controller);
    ~CAppSubStateGameFinished() override;

    void OnStart() override;
    void OnStop() override;
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;
    void DoPreUpdate() override;

    // Made ahead (after loading): an autopilot and a vehicle controller per
    // racer, and the after-race menu when the menus run (menu and game mode
    // 0). Does nothing when prepared.
    void Prepare();
    void ReleasePrepared();
    bool IsPrepared() const { return m_bPrepared; }
    // The race's results into the league data.
    void ComputeResults();
    // Every car that is not a total loss to its prepared autopilot.
    void HandOverToAutopilots();
    // Heads-up display and mirror off on every view.
    void HideRaceDisplays();
    // Every view to its finish camera ("TotalLoss" for a wreck).
    void SelectFinishCameras();
    void SetMode(std::uint32_t mode);
    std::uint32_t GetMode() const { return m_uiMode; }

    CAppState* GetAfterRaceMenu() const { return m_spAfterRaceMenu.Get(); }
    const VoskFadeTimer& GetMenuTimer() const { return m_kMenuTimer; }
    const CAppRaceRanking& GetRanking() const { return m_kRanking; }

private:
    // One racer's prepared take-over, kept with the car it was made for, so
    // a racer list changed since is never handed the wrong car.
    struct SPrepared {
        CVoskRefPropPtr<CAppAIAutoPilot> m_spAutoPilot;
        CVoskRCPtr<CVehicleController> m_spController;
        CVoskGameObjectWeak m_kVehicle;
    };

    CRaceGameLevel* GetRaceLevel() const;
    CAppDataManager* GetDataManager() const;
    // The prepared slot of the car; null when none was made for it.
    SPrepared* FindPrepared(const CVoskGameObject* vehicle, std::uint32_t hint);
    float ApplicationTime() const;

    CGameControllerBase* m_pkController;
    std::vector<SPrepared> m_aPrepared;
    bool m_bPrepared = false;
    CVoskRCPtr<CAppState> m_spAfterRaceMenu;
    VoskFadeTimer m_kMenuTimer{-1.0f, -1.0f, 1.0f, 1};
    std::uint32_t m_uiMode = kModeSettle;
    CAppRaceRanking m_kRanking;
    std::vector<SRaceRankingRacer> m_aRacers;
};
