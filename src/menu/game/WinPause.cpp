// The pause pop-up (see WinPause.h).
#include "menu/game/WinPause.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinPopups.h"

namespace {

// Without a CApplication the cast gives null and the call does nothing. The stored option is not
// touched here, so callers that change a volume must write it themselves.
void SetGroupVolume(std::int32_t group, float volume)
{
    if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
        app->GetSoundManager().SetGroupVolume(group, volume);
}

} // namespace

// The three buttons end in a result: resume sets it and closes at once, while restart and exit set
// it and close only after a yes in the question pop-up. The two carousels bypass the result and
// write the stored options directly.
CWinPause::CWinPause(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinPause"), VoskString("PupEndRace.nif")),
      m_kExitLabel(VoskString("LblExit")), m_kResume(VoskString("BtnResume")), m_kExit(VoskString("BtnExit")),
      m_kRestart(VoskString("BtnRestart")), m_kMusic(VoskString("CrsMusic")), m_kSound(VoskString("CrsSound"))
{
    // Back (Escape) goes back to the race, and the hints say so.
    SetDress(SDress{{false, true, false, false, true}, Hint(1001), Hint(1004)});
}

CWinPause::~CWinPause() = default;

void CWinPause::BindControls()
{
    BindControl(m_kExitLabel);
    BindControl(m_kResume);
    BindControl(m_kExit);
    BindControl(m_kRestart);
    BindControl(m_kMusic);
    BindControl(m_kSound);
}

void CWinPause::RegisterEvents()
{
    RegisterButton(m_kResume, CVoskMenuEvent::Bind(this, &CWinPause::OnResume), FOCUS_SOUND_ON_LEAVE);
    RegisterButton(m_kRestart, CVoskMenuEvent::Bind(this, &CWinPause::OnRestart), FOCUS_SOUND_ON_LEAVE);
    RegisterButton(m_kExit, CVoskMenuEvent::Bind(this, &CWinPause::OnExit), FOCUS_SOUND_ON_LEAVE);
    AppRegisterCarousel(this, m_kMusic, CVoskMenuEvent::Bind(this, &CWinPause::OnMusicChanged));
    AppRegisterCarousel(this, m_kSound, CVoskMenuEvent::Bind(this, &CWinPause::OnSoundChanged));
}

// True for any run type other than 0, false when there are no run settings. Type 0 thus gives
// label text 3103 and exit question 3110, any other type 3104 and 3113.
bool CWinPause::IsLeagueRace()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CGameRunSettings* run = CGameRunSettings::FromApplication(app);
    return run && run->m_uiRunType != 0;
}

// Brings the carousels and the sound groups in line with the stored options each time the window
// starts to show. Without options both stay as they were, but the exit label is still set.
void CWinPause::OnShowBegin()
{
    if (const CAppGameDataOptions* options = AppMenuStoredOptions()) {
        AppShowCarouselItem(m_kMusic, AppTenthsToItem(options->m_fMusicVolume));
        AppShowCarouselItem(m_kSound, AppTenthsToItem(options->m_fEffectsVolume));
        SetGroupVolume(APP_SOUND_GROUP_MUSIC, options->m_fMusicVolume);
        SetGroupVolume(APP_SOUND_GROUP_SFX, options->m_fEffectsVolume);
    }
    SetLabelTextId(m_kExitLabel.GetControlAs<CVoskMenuControlLabel>(), IsLeagueRace() ? 3104 : 3103);
}

void CWinPause::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* resume = m_kResume.GetControlAs<CVoskMenuControlButton>(); window && resume)
        window->SetFocus(resume);
}

// OnRestart or OnExit has already set the result, so a yes only has to close the window. Any other
// answer leaves it open, and the next choice overwrites that result.
void CWinPause::OnPopupResult(std::uint32_t answer)
{
    if (answer == CWinYesNo::RESULT_YES)
        Close();
}

void CWinPause::OnResume(CVoskMenuNode*)
{
    PlayConfirmSound();
    Resume();
}

// Shared by the resume button and the back action, which differ only in the sound they play first.
// The result is set before Close, so it is in place when the window goes.
void CWinPause::Resume()
{
    m_uiResult = RESULT_RESUME;
    SetResult(m_uiResult);
    Close();
}

bool CWinPause::OnActionReleased(std::int32_t action)
{
    // Back goes back to the race.
    if (action != CVoskMenuControl::ACTION_BACK)
        return false;
    PlayCancelSound();
    Resume();
    // True marks the action as taken; every action but back returns false above.
    return true;
}

void CWinPause::OnRestart(CVoskMenuNode*)
{
    PlayConfirmSound();
    m_uiResult = RESULT_RESTART;
    // Must be set before the question is shown, because OnPopupResult does not know which button
    // asked.
    SetResult(m_uiResult);
    ShowPopup(POPUP_YES_NO, 3108);
}

void CWinPause::OnExit(CVoskMenuNode*)
{
    PlayConfirmSound();
    m_uiResult = RESULT_EXIT;
    SetResult(m_uiResult);
    ShowPopup(POPUP_YES_NO, IsLeagueRace() ? 3113 : 3110);
}

// The reference points into the stored options, so the assignment itself updates them. The new
// value is written first and then applied to the sound; with no carousel item neither happens.
void CWinPause::StoreVolume(const CVoskMenuControlField& field, float& stored, std::int32_t group)
{
    CVoskMenuPropertyInt* item = AppCarouselItem(field);
    if (!item)
        return;
    stored = AppItemToTenths(item->GetTarget());
    if (group == APP_SOUND_GROUP_MUSIC)
        SetMusicVolume(stored);
    else
        SetGroupVolume(group, stored);
}

void CWinPause::OnMusicChanged(CVoskMenuNode*)
{
    // Without stored options the change is dropped and the music volume stays as it is.
    if (CAppGameDataOptions* options = AppMenuStoredOptions())
        StoreVolume(m_kMusic, options->m_fMusicVolume, APP_SOUND_GROUP_MUSIC);
}

void CWinPause::OnSoundChanged(CVoskMenuNode*)
{
    if (CAppGameDataOptions* options = AppMenuStoredOptions())
        StoreVolume(m_kSound, options->m_fEffectsVolume, APP_SOUND_GROUP_SFX);
}
