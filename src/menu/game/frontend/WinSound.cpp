// The sound options (see WinSound.h).
#include "menu/game/frontend/WinSound.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "gamedata/AppDataManager.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"

namespace {

// Lets the player preview and set the music and effects volumes. Filling the carousels when the
// screen opens raises a flag that mutes the change handlers. After that, each handler sends its
// carousel's volume straight to the sound side and leaves the stored options alone. The stored
// options are written only on select, so back can undo a preview by applying them again.
void SetEffectsVolume(float volume)
{
    if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
        app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_SFX, volume);
}

} // namespace

CWinSound::CWinSound(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSound"), VoskString("ScrSound.nif")),
      m_kMusic(VoskString("CrsMusic")), m_kSound(VoskString("CrsSound"))
{
    SetDress(MenuDress(Hint(1001), Hint(1002)));
}

CWinSound::~CWinSound() = default;

void CWinSound::BindControls()
{
    BindControl(m_kMusic);
    BindControl(m_kSound);
}

void CWinSound::RegisterEvents()
{
    AppRegisterCarousel(this, m_kMusic, CVoskMenuEvent::Bind(this, &CWinSound::OnMusicChanged),
                        FOCUS_SOUND_ON_ENTER);
    AppRegisterCarousel(this, m_kSound, CVoskMenuEvent::Bind(this, &CWinSound::OnSoundChanged),
                        FOCUS_SOUND_ON_ENTER);
}

void CWinSound::OnShowBegin()
{
    // Without stored options the carousels are left as they stand.
    const CAppGameDataOptions* options = AppMenuStoredOptions();
    if (!options)
        return;
    m_bFilling = true;
    AppShowCarouselItem(m_kMusic, AppTenthsToItem(options->m_fMusicVolume));
    AppShowCarouselItem(m_kSound, AppTenthsToItem(options->m_fEffectsVolume));
    // Must drop again before the player moves anything, or both handlers would stay silent.
    m_bFilling = false;
}

void CWinSound::OnShowEnd()
{
    // The focus is set only when there is a menu window and the music control is bound as an
    // interactive one.
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* music = m_kMusic.GetControlAs<CVoskMenuControlInteractive>(); window && music)
        window->SetFocus(music);
}

void CWinSound::OnMusicChanged(CVoskMenuNode*)
{
    // A preview only: the stored volume stays as it was, which back relies on.
    if (!m_bFilling)
        SetMusicVolume(AppItemToTenths(AppCarouselTarget(m_kMusic)));
}

void CWinSound::OnSoundChanged(CVoskMenuNode*)
{
    if (!m_bFilling)
        SetEffectsVolume(AppItemToTenths(AppCarouselTarget(m_kSound)));
}

bool CWinSound::OnActionReleased(std::int32_t action)
{
    CAppGameDataOptions* options = AppMenuStoredOptions();
    if (action == CVoskMenuControl::ACTION_SELECT) {
        if (options) {
            // A carousel the scene lacks keeps its volume.
            options->m_fMusicVolume =
                AppItemToTenths(AppCarouselTarget(m_kMusic, AppTenthsToItem(options->m_fMusicVolume)));
            options->m_fEffectsVolume =
                AppItemToTenths(AppCarouselTarget(m_kSound, AppTenthsToItem(options->m_fEffectsVolume)));
            // Applied from the options just written, so what is heard matches what is stored even
            // if no change handler ran.
            SetMusicVolume(options->m_fMusicVolume);
            SetEffectsVolume(options->m_fEffectsVolume);
        }
        return AcceptAndClose();
    }
    // The previews never wrote to the options, so these are still the volumes from before the
    // player's moves.
    if (action == CVoskMenuControl::ACTION_BACK) {
        if (options) {
            SetMusicVolume(options->m_fMusicVolume);
            SetEffectsVolume(options->m_fEffectsVolume);
        }
        return BackAndClose();
    }
    // Other actions are reported as not handled.
    return false;
}
