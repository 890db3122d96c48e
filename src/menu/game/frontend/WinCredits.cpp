// The credits and attract screens (see WinCredits.h).
#include "menu/game/frontend/WinCredits.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskIniFile.h"
#include "level/AppStateWrappingGameState.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/game/frontend/FrontEndNodes.h"

#include <cmath>

// Runs two screens that wait for a key. The credits window closes on select or back and leaves
// other actions alone. The demo window is a phase machine: OnShowBegin enters the showing phase
// and starts its timer, the timer's end or a released key moves on to the fade, and DoUpdate
// closes the window once the fade has stopped. Its two durations are read once, in the
// constructor.
CWinCredits::CWinCredits(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinCredits"), VoskString("ScrCredits.nif"))
{
    SetDress(BareDress(TextHint(""), NoHint()));
}

CWinCredits::~CWinCredits() = default;

bool CWinCredits::OnActionReleased(std::int32_t action)
{
    if (action != CVoskMenuControl::ACTION_SELECT && action != CVoskMenuControl::ACTION_BACK)
        return false;
    return AcceptAndClose();
}

namespace {

// A time of [SplashScreen]: the default unless it is finite and not negative.
float DemoSplashTime(const char* key, float fallback)
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr;
    CVoskIniSection* section = settings ? settings->GetSection("SplashScreen") : nullptr;
    const float value = section ? section->GetOrAddFloat(key, fallback) : fallback;
    // A missing application, settings file or section has already given the fallback here. The
    // finite test also catches infinity, which would pass the sign test: a stored -2 becomes the
    // fallback, a stored 0 is kept.
    return std::isfinite(value) && value >= 0.0f ? value : fallback;
}

constexpr const char* kDemoLogoNames[4] = {"FrmLogoT5KDemo", "FrmLogoKVTDemo", "FrmLogoZNQDemo",
                                           "FrmLogoWQDemo"};

} // namespace

CWinPlayDemo::CWinPlayDemo(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinPlayDemo"), VoskString("ScrDemoMode.nif")),
      m_kPressStart(VoskString("LblPressStart"))
{
    for (std::int32_t i = 0; i < 4; ++i)
        m_akLogos[i].SetName(VoskString(kDemoLogoNames[i]));
    m_fFadeTime = DemoSplashTime("FadeTime", 1.5f);
    m_fDemoTime = DemoSplashTime("DemoTime", 60.0f);
}

CWinPlayDemo::~CWinPlayDemo() = default;

void CWinPlayDemo::BindControls()
{
    for (CVoskMenuControlField& logo : m_akLogos)
        BindControl(logo);
    BindControl(m_kPressStart);
}

void CWinPlayDemo::OnShowBegin()
{
    for (const CVoskMenuControlField& logo : m_akLogos)
        AppShowField(logo, false);
    AppShowField(m_kPressStart, true);
    SetPhase(PHASE_SHOWING);
}

void CWinPlayDemo::SetPhase(std::int32_t phase)
{
    m_iPhase = phase;
    switch (phase) {
    case PHASE_SHOWING:
        GetFade().Stop();
        // Reset together with the timer, because DoUpdate measures the timer against this elapsed
        // time.
        m_fElapsed = 0.0f;
        m_kTimer.Restart(m_fDemoTime);
        break;
    case PHASE_FADING:
        GetFade().Start(1, NiColorA(0.0f, 0.0f, 0.0f, 0.0f), m_fFadeTime);
        if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
            app->GetSoundManager().GetMusic().ApplyFadeLevel(0.0f, m_fFadeTime);
        break;
    case PHASE_CLOSING:
        Close();
        break;
    default:
        break;
    }
}

void CWinPlayDemo::DoUpdate()
{
    if (m_iPhase < PHASE_SHOWING || m_iPhase > PHASE_CLOSING)
        return;
    // Keeps the window alive to the end of this method, as Close may drop the last other
    // reference.
    CVoskRCPtr<CWinPlayDemo> self(this);
    CAppStateWindow::DoUpdate();
    if (m_iPhase == PHASE_SHOWING) {
        m_fElapsed += AppFrameContext().m_fDelta;
        // At most one phase change per update: a fade started here is first tested for its end in
        // the next frame.
        if (!UpdateFadeTimer(m_kTimer, m_fElapsed))
            SetPhase(PHASE_FADING);
    } else if (m_iPhase == PHASE_FADING && !GetFade().IsRunning()) {
        SetPhase(PHASE_CLOSING);
    }
}

bool CWinPlayDemo::OnActionReleased(std::int32_t)
{
    // Keys in the later phases change nothing, so a second key cannot restart the fade.
    if (m_iPhase == PHASE_SHOWING)
        SetPhase(PHASE_FADING);
    return false;
}
