// The pause menu state (see AppStateMenuPause.h).
#include "menu/game/AppStateMenuPause.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/AppDataManager.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/WinPause.h"

namespace {

// Runs the pause pop-up as the sub-state of a menu state and passes its choice on as the state's
// result. The windows are built once, either ahead of time by the registered maker or at the first
// start, and serve every later pause. Start and stop mute and restore the game effects group as a
// pair, tied together by one flag.
CAppSoundManager* PauseSoundManager()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? &app->GetSoundManager() : nullptr;
}

} // namespace

CAppStateMenuPause::CAppStateMenuPause(std::uint32_t id) : CAppStateMenu(VoskString("AppStateMenuPause"), id)
{
}

CAppStateMenuPause::~CAppStateMenuPause()
{
    // The pop-up goes first, while its owner is still a pause menu; the menu
    // state's own stop then closes the standing windows.
    Stop();
    m_spPause = nullptr;
}

CWinPause* CAppStateMenuPause::GetPauseWindow() const { return m_spPause.Get(); }

void CAppStateMenuPause::CreateWindows()
{
    // The base start is called here and not from OnStart, so the standing windows are made only
    // once; OnStop in turn leaves out the base stop, which would release them.
    CAppStateMenu::OnStart();
    CreatePopups();
    m_spPause = new CWinPause(this);
    m_spPause->LoadScene();
    m_bWindowsCreated = true;
}

void CAppStateMenuPause::OnStart()
{
    if (CAppDataManager* data = AppMenuDataManager())
        data->GetMenuData().m_uiMenuContext = kMenuContext;
    if (!m_bWindowsCreated)
        CreateWindows();
    // Without the flag, a second start with no stop between would save the muted 0 as the volume
    // to restore.
    if (CAppSoundManager* sound = PauseSoundManager(); sound && !m_bEffectsSilenced) {
        m_fSavedEffectsVolume = sound->GetGroupVolume(APP_SOUND_GROUP_GAMEFX);
        sound->SetGroupVolume(APP_SOUND_GROUP_GAMEFX, 0.0f);
        m_bEffectsSilenced = true;
    }
    SetSubState(m_spPause.Get());
}

void CAppStateMenuPause::OnStop()
{
    SetSubState(nullptr);
    if (CAppSoundManager* sound = PauseSoundManager(); sound && m_bEffectsSilenced)
        sound->SetGroupVolume(APP_SOUND_GROUP_GAMEFX, m_fSavedEffectsVolume);
    m_bEffectsSilenced = false;
}

void CAppStateMenuPause::DoUpdate()
{
    CAppStateMenu::DoUpdate();
    CVoskRCPtr<CWinPause> pause(m_spPause);
    // A finished pop-up counts only while it is the current sub-state.
    if (pause.IsNull() || !pause->IsFinished() || GetSubState() != pause.Get())
        return;
    const std::uint32_t result = pause->GetResultCode();
    // With any other result the state goes on running.
    if (result == CWinPause::RESULT_RESUME || result == CWinPause::RESULT_RESTART ||
        result == CWinPause::RESULT_EXIT) {
        SetResult(result);
        SetFinished(true);
    }
}

void AppRegisterPauseMenu()
{
    CAppRaceMenus::SetPauseMenuMaker([](std::uint32_t id, bool loadNow, CGameControllerBase*) -> CAppState* {
        auto* menu = new CAppStateMenuPause(id);
        // Loading now spares the first pause the wait; otherwise OnStart builds the windows.
        if (loadNow)
            menu->CreateWindows();
        return menu;
    });
}
