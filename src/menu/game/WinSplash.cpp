// The title screen (see WinSplash.h).
#include "menu/game/WinSplash.h"

#include "app/frame/Application.h"
#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "level/AppStateWrappingGameState.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/game/AppMenuTexts.h"

#include <cmath>

namespace {

// A positive finite time from the settings, else the default.
float SettingTime(CVoskIniSection* section, const char* key, float fallback)
{
    const float value = section ? section->GetOrAddFloat(key, fallback) : fallback;
    // Zero passes as well. With a default of 30, a setting of 0 gives 0, while -1, infinity or a
    // value that is not a number gives 30.
    return std::isfinite(value) && value >= 0.0f ? value : fallback;
}

} // namespace

CWinSplash::CWinSplash(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSplash"), VoskString("ScrSplashScreen.nif")),
      m_kPressStart(VoskString("LblPressStart"))
{
    // Each link may be missing: a null application, settings file or section ends in SettingTime()
    // returning the default.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr;
    CVoskIniSection* section = settings ? settings->GetSection("SplashScreen") : nullptr;
    m_fWaitTime = SettingTime(section, "WaitTime", 30.0f);
    m_fFadeTime = SettingTime(section, "FadeTime", 1.5f);
}

CWinSplash::~CWinSplash() = default;

void CWinSplash::BindControls() { BindControl(m_kPressStart); }

void CWinSplash::Refresh()
{
    CAppStateWindow::Refresh();
    CAppDataManager* data = AppMenuDataManager();
    const std::uint32_t language = data ? data->GetLanguage() : CAppDataManager::LANGUAGE_ENGLISH;
    // Only the first flag depends on the language, being set for values above LANGUAGE_GERMAN; the
    // other four parts and both hints stay off.
    ApplyDress(
        {{language > CAppDataManager::LANGUAGE_GERMAN, false, false, false, false}, NoHint(), NoHint()});
}

void CWinSplash::OnShowBegin()
{
    // Clears what an earlier showing left behind. Without the new result, a window that had timed
    // out would go straight to the closing case in DoUpdate().
    m_spStartSound = nullptr;
    m_kTimer.Restart(m_fWaitTime);
    GetFade().Stop();
    SetResult(RESULT_WAITING);
}

bool CWinSplash::OnActionReleased(std::int32_t action)
{
    // A select during the fade-out still counts and turns result 2 into 1. Once the result is 1,
    // further selects neither replay the sound nor restart its timer.
    if (action == CVoskMenuControl::ACTION_SELECT && GetResult() != RESULT_START) {
        if (CSndEngine* engine = CSndEngine::GetInstance()) {
            m_spStartSound = engine->CreateSource("Start", false, 0);
            if (m_spStartSound.IsValid())
                m_spStartSound->Play(false);
        }
        m_kSoundTimer.Restart(kMaxStartSoundWait);
        SetResult(RESULT_START);
    }
    return true;
}

void CWinSplash::DoUpdate()
{
    CAppStateWindow::DoUpdate();
    const float now = AppFrameContext().m_fTime;
    switch (GetResult()) {
    case RESULT_WAITING:
        if (!UpdateFadeTimer(m_kTimer, now)) {
            SetResult(RESULT_TIMED_OUT);
            // The fade only starts here; the window closes in a later update, when the timed-out
            // case finds the fade no longer running.
            GetFade().Start(1, NiColorA(0.0f, 0.0f, 0.0f, 0.0f), m_fFadeTime);
        }
        break;
    case RESULT_START: {
        // The sound's end, or the longest wait for it.
        const bool waiting = UpdateFadeTimer(m_kSoundTimer, now);
        // Whichever comes first ends the wait: no source, a finished sound or the time limit. A
        // sound of two seconds closes the screen after two, a looping one is stopped after five.
        if (m_spStartSound.IsNull() || !m_spStartSound->IsPlaying() || !waiting) {
            if (m_spStartSound.IsValid())
                m_spStartSound->Stop();
            m_spStartSound = nullptr;
            Close();
        }
        break;
    }
    case RESULT_TIMED_OUT:
        if (!GetFade().IsRunning())
            Close();
        break;
    default:
        break;
    }
}
