// The start-up show (see AppStateMenuBootDemo.h).
#include "menu/flow/AppStateMenuBootDemo.h"

#include "app/frame/Application.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "menu/flow/AppSubStateIntro.h"
#include "menu/game/AppDisplaySwitch.h"
#include "menu/game/AppMenuSounds.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"

namespace {

// Runs the boot sequence as a state machine over m_iPhase. SetPhase does the entry work of a phase
// and NextPhase picks its follower. Phases that are done at once, such as the language, call
// NextPhase themselves, so one call can run through several phases. The others install a
// sub-state, and DoUpdate moves on when that reports it has finished. The card and title windows
// are held until OnStop and serve as the sub-states of their phases.
CApplication* BootDemoApp() { return dynamic_cast<CApplication*>(GetApplication()); }

// Null when there is no application or its data manager is of another type, so callers test the
// result.
CAppDataManager* BootDemoData()
{
    CApplication* app = BootDemoApp();
    return dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
}

} // namespace

CAppStateMenuBootDemo::CAppStateMenuBootDemo(std::uint32_t id)
    : CAppStateMenu(VoskString("AppStateMenuBootDemo"), id)
{
}

CAppStateMenuBootDemo::~CAppStateMenuBootDemo() = default;

void CAppStateMenuBootDemo::OnStart()
{
    if (CAppDataManager* data = BootDemoData())
        data->GetMenuData().m_uiMenuContext = 0;
    CAppStateMenu::OnStart();
    SetUpMenuSounds();
    m_spCardWindow = new CWinMemoryCard(this);
    m_spCardWindow->LoadScene();
    // The language phase has no sub-state, so this call runs on into the saved-game phase before
    // it returns. The card window must exist by now or that phase would be passed over, and
    // SetSavedGameOnly must be called before OnStart to reach the window.
    SetPhase(PHASE_LANGUAGE);
}

void CAppStateMenuBootDemo::OnStop()
{
    CAppStateMenu::OnStop();
    if (CApplication* app = BootDemoApp())
        app->GetSoundManager().StopAllSounds();
    // Released last, so the base class's OnStop still runs with both windows held.
    m_spCardWindow = nullptr;
    m_spSplashWindow = nullptr;
}

void CAppStateMenuBootDemo::SetUpMenuSounds()
{
    if (CApplication* app = BootDemoApp())
        app->GetSoundManager().StopAllSounds();
    AppSetUpMenuSounds();
}

void CAppStateMenuBootDemo::SetPhase(std::int32_t phase)
{
    // Entering the current phase again is ignored, so its sub-state is not restarted.
    if (phase == m_iPhase)
        return;
    // Stored before the switch because NextPhase reads it: on the first start the language phase
    // would otherwise still find phase 0 and go nowhere.
    m_iPhase = phase;
    switch (phase) {
    case PHASE_NONE:
        SetSubState(nullptr);
        break;
    case PHASE_LANGUAGE:
        SetLanguage();
        NextPhase();
        break;
    case PHASE_INTRO:
        SetSubState(nullptr);
        // With the videos disabled, the display check and the title are entered inside this same
        // call.
        if (CAppSubStateIntro::IsDisabled())
            NextPhase();
        else
            SetSubState(new CAppSubStateIntro(PHASE_INTRO));
        break;
    case PHASE_DISPLAY_CHECK:
        SetSubState(nullptr);
        CheckDisplay();
        NextPhase();
        break;
    case PHASE_SAVED_GAME:
        SetSubState(nullptr);
        if (m_spCardWindow.IsValid()) {
            m_spCardWindow->SetMode(CWinMemoryCard::MODE_STARTUP_LOAD);
            m_spCardWindow->SetUnattended(m_bSavedGameOnly);
            SetSubState(m_spCardWindow.Get());
        } else {
            NextPhase();
        }
        break;
    case PHASE_TITLE:
        SetSubState(nullptr);
        SetUpMenuSounds();
        // Made for the first title only; after a time-out the same window is shown again with its
        // scene already loaded.
        if (m_spSplashWindow.IsNull()) {
            m_spSplashWindow = new CWinSplash(this);
            m_spSplashWindow->LoadScene();
        }
        SetSubState(m_spSplashWindow.Get());
        break;
    case PHASE_END:
        SetSubState(nullptr);
        SetResult(1);
        SetFinished(true);
        break;
    default:
        break;
    }
}

void CAppStateMenuBootDemo::NextPhase()
{
    switch (m_iPhase) {
    case PHASE_LANGUAGE:
        SetPhase(PHASE_SAVED_GAME);
        break;
    case PHASE_SAVED_GAME:
        // With m_bSavedGameOnly the phase ids run 1, 5, 8. The full show runs 1, 5, 2, 3, 6, then
        // 8, or back to 2 after a time-out.
        SetPhase(m_bSavedGameOnly ? PHASE_END : PHASE_INTRO);
        // Whatever the card window left playing stops before the videos.
        if (CApplication* app = BootDemoApp())
            app->GetSoundManager().StopAllSounds();
        break;
    case PHASE_INTRO:
        SetPhase(PHASE_DISPLAY_CHECK);
        break;
    case PHASE_DISPLAY_CHECK:
        SetPhase(PHASE_TITLE);
        break;
    case PHASE_TITLE:
        // A title screen that timed out starts the show's loop again.
        if (m_spSplashWindow.IsValid() && m_spSplashWindow->GetResult() == CWinSplash::RESULT_TIMED_OUT)
            SetPhase(PHASE_INTRO);
        else
            SetPhase(PHASE_END);
        break;
    default:
        break;
    }
}

void CAppStateMenuBootDemo::SetLanguage()
{
    CApplication* app = BootDemoApp();
    CAppDataManager* data = BootDemoData();
    // If the settings or the data manager are missing, the language stays as it is and the show
    // still goes on.
    if (data && app && app->GetMainSettings())
        data->ApplyLanguageSetting(*app->GetMainSettings());
}

void CAppStateMenuBootDemo::CheckDisplay()
{
    CApplication* app = BootDemoApp();
    CVoskInputManager* input = GetInputManager();
    if (input && input->HasDevice(VOSK_DEVICE_KEYBOARD, 0)) {
        CVoskInputDevice* keyboard = input->GetDevice(VOSK_DEVICE_KEYBOARD, 0);
        // Both keys must read exactly 1.0; one alone leaves the options untouched. The options are
        // written before the display switch below, which goes to the saved mode.
        if (keyboard && keyboard->GetControlValue(KEYB_LSHIFT) == 1.0f &&
            keyboard->GetControlValue(KEYB_RSHIFT) == 1.0f)
            if (CAppDataManager* data = BootDemoData()) {
                CAppGameDataOptions& options = data->GetGameData().GetOptions();
                options.m_uiResolution = kAppVideoDisplayMode;
                options.m_uiColourDepth = kAppVideoColourDepth;
            }
    }
    if (app)
        AppSwitchDisplayToSavedMode();
}

void CAppStateMenuBootDemo::DoUpdate()
{
    CAppStateMenu::DoUpdate();
    // The counted pointer keeps the finished sub-state alive until this method returns, although
    // NextPhase may replace it.
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsValid() && sub->IsFinished())
        NextPhase();
}

bool CAppStateMenuBootDemo::CardWindowAsks() const
{
    if (m_iPhase != PHASE_SAVED_GAME || m_spCardWindow.IsNull())
        return false;
    const std::int32_t message = m_spCardWindow->GetPendingMessage();
    return message == CWinMemoryCard::MESSAGE_ACKNOWLEDGE || message == CWinMemoryCard::MESSAGE_QUESTION;
}

void CAppStateMenuBootDemo::DoRender(std::uint32_t pass)
{
    // The qualified call goes past the menu class's own DoRender.
    if (m_iPhase == PHASE_INTRO)
        CAppState::DoRender(pass);
    else if (m_iPhase != PHASE_SAVED_GAME || CardWindowAsks())
        CAppStateMenu::DoRender(pass);
}
