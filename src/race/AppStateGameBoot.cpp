// Boot phase (see AppStateGameBoot.h).
#include "race/AppStateGameBoot.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"

// Passes two start-up modes from the settings to the data manager, then steps through null
// sub-states with the ids 0 and 3. DoUpdate lets the base class update first and then checks the
// sub-state: a finished 0 leads to 3, and a finished 3 ends the boot.
CAppStateGameBoot::CAppStateGameBoot(std::uint32_t id) : CAppState(VoskString("AppStateGameBoot"), id) {}

void CAppStateGameBoot::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr) {
        if (CVoskIniSection* boot = settings->GetSection("Boot")) {
            // The member's current value is the default, so a missing key leaves the mode as it
            // was.
            m_iMenuMode = boot->GetOrAddInt("Menu Mode", m_iMenuMode);
            m_iGameMode = boot->GetOrAddInt("Game Mode", m_iGameMode);
        }
    }
    if (auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr)) {
        data->SetMenuMode(static_cast<std::uint32_t>(m_iMenuMode));
        data->SetGameMode(static_cast<std::uint32_t>(m_iGameMode));
        if (CVoskIniFile* settings = app->GetMainSettings())
            data->ApplyLanguageSetting(*settings);
    }
    SetPhase(0);
}

void CAppStateGameBoot::OnStop() { SetSubState(nullptr); }

void CAppStateGameBoot::SetPhase(std::uint32_t phase)
{
    // Any other phase number leaves the current sub-state in place.
    if (phase == 0 || phase == 3)
        SetSubState(new CAppStateNull(phase));
}

void CAppStateGameBoot::DoUpdate()
{
    CAppState::DoUpdate();
    // Holds a reference, so the finished sub-state outlives its replacement in SetPhase.
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsNull() || !sub->IsFinished())
        return;
    // The start-up show (language, saved game, intro, title screen) runs
    // between the markers once the menus exist; until then the boot goes
    // straight on.
    if (sub->GetId() == 0)
        SetPhase(3);
    else if (sub->GetId() == 3)
        SetFinished(true);
}
