// The pause pop-up (see WinPause.h).
#include "menu/game/WinPause.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppCarouselFields.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinPopups.h"

#include <cmath>

namespace {

CAppGameDataOptions* StoredOptions()
{
    CAppDataManager* data = AppMenuDataManager();
    return data ? &data->GetGameData().GetOptions() : nullptr;
}

void SetGroupVolume(std::int32_t group, float volume)
{
    if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
        app->GetSoundManager().SetGroupVolume(group, volume);
}

} // namespace

CWinPause::CWinPause(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinPause"), VoskString("PupEndRace.nif")),
      m_kExitLabel(VoskString("LblExit")), m_kResume(VoskString("BtnResume")), m_kExit(VoskString("BtnExit")),
      m_kRestart(VoskString("BtnRestart")), m_kMusic(VoskString("CrsMusic")), m_kSound(VoskString("CrsSound"))
{
}

CWinPause::~CWinPause() = default;

std::int32_t CWinPause::VolumeToItem(float volume)
{
    if (!std::isfinite(volume) || volume <= 0.0f)
        return 0;
    if (volume >= 1.0f)
        return 10;
    return static_cast<std::int32_t>(volume * 10.0f + 0.5f);
}

float CWinPause::ItemToVolume(std::int32_t item)
{
    return static_cast<float>(item < 0 ? 0 : item > 10 ? 10 : item) / 10.0f;
}

CVoskMenuPropertyInt* CWinPause::CarouselItem(const CVoskMenuControlField& field)
{
    return AppCarouselCurrentItem(field);
}

void CWinPause::ShowCarouselItem(const CVoskMenuControlField& field, std::int32_t item)
{
    // A text carousel also shows the item's text.
    if (auto* text = field.GetControlAs<CVoskMenuControlCarouselText>())
        text->SetCurrentItem(item);
    else if (CVoskMenuPropertyInt* current = CarouselItem(field))
        current->Set(item);
}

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
    struct SCarousel {
        CVoskMenuControlField* pkField;
        void (CWinPause::*pfnChanged)(CVoskMenuNode*);
    };
    const SCarousel carousels[] = {{&m_kMusic, &CWinPause::OnMusicChanged},
                                   {&m_kSound, &CWinPause::OnSoundChanged}};
    for (const SCarousel& entry : carousels) {
        auto* control = entry.pkField->GetControlAs<CVoskMenuControlInteractive>();
        CVoskMenuPropertyInt* item = CarouselItem(*entry.pkField);
        if (!control || !item)
            continue;
        control->GetFocussed().AddLeavingTrue(
            CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlayFocusSoundEvent));
        item->AddChangingEvent(
            CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlaySelectionSoundEvent));
        item->AddChangedEvent(CVoskMenuEvent::Bind(this, entry.pfnChanged));
    }
}

void CWinPause::Refresh()
{
    CAppStateWindow::Refresh();
    SetBackgroundElement(ELEMENT_PICTURE, false);
    SetBackgroundElement(ELEMENT_BORDER, true);
    SetBackgroundElement(ELEMENT_CONTROLLER, false);
    SetBackgroundElement(ELEMENT_SELECT_CAR, false);
    SetBackgroundElement(ELEMENT_TRANSPARENT, true);
    SetNavigationHint(HINT_ACCEPT, true, 1001);
    SetNavigationHintText(HINT_CANCEL, false, VoskString());
}

bool CWinPause::IsLeagueRace()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CGameRunSettings* run = CGameRunSettings::FromApplication(app);
    return run && run->m_uiRunType != 0;
}

void CWinPause::OnShowBegin()
{
    if (const CAppGameDataOptions* options = StoredOptions()) {
        ShowCarouselItem(m_kMusic, VolumeToItem(options->m_fMusicVolume));
        ShowCarouselItem(m_kSound, VolumeToItem(options->m_fEffectsVolume));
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

void CWinPause::OnPopupResult(std::uint32_t answer)
{
    if (answer == CWinYesNo::RESULT_YES)
        Close();
}

void CWinPause::OnResume(CVoskMenuNode*)
{
    PlayConfirmSound();
    m_uiResult = RESULT_RESUME;
    SetResult(m_uiResult);
    Close();
}

void CWinPause::OnRestart(CVoskMenuNode*)
{
    PlayConfirmSound();
    m_uiResult = RESULT_RESTART;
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

void CWinPause::StoreVolume(const CVoskMenuControlField& field, float& stored, std::int32_t group)
{
    CVoskMenuPropertyInt* item = CarouselItem(field);
    if (!item)
        return;
    stored = ItemToVolume(item->GetTarget());
    if (group == APP_SOUND_GROUP_MUSIC)
        SetMusicVolume(stored);
    else
        SetGroupVolume(group, stored);
}

void CWinPause::OnMusicChanged(CVoskMenuNode*)
{
    if (CAppGameDataOptions* options = StoredOptions())
        StoreVolume(m_kMusic, options->m_fMusicVolume, APP_SOUND_GROUP_MUSIC);
}

void CWinPause::OnSoundChanged(CVoskMenuNode*)
{
    if (CAppGameDataOptions* options = StoredOptions())
        StoreVolume(m_kSound, options->m_fEffectsVolume, APP_SOUND_GROUP_SFX);
}
