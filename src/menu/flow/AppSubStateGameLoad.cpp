// The race's loading screen (see AppSubStateGameLoad.h).
#include "menu/flow/AppSubStateGameLoad.h"

#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/GameRunSettings.h"
#include "level/AppStateWrappingGameState.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/game/AppMenuTexts.h"
#include "race/AppStateDemoScene.h"
#include "race/RaceSwitches.h"
#include "race/control/GameControllerBase.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The steady clock never runs backwards when the system time is changed. Its epoch is arbitrary,
// so only the difference between two readings means anything.
double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Caps the request at kCallbackSpacing, so a larger argument still asks for a sleep of no more
// than 0.02 s.
void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::min(seconds, CWinLoadGame::kCallbackSpacing)));
}

CWinLoadGame::ClockFunction s_pfnClock = &MonotonicSeconds;
CWinLoadGame::WaitFunction s_pfnWait = &SleepSeconds;
// The window whose bar the progress callback ticks: set only around the two
// steps that call back.
CWinLoadGame* s_pkCallbackWindow = nullptr;
// The time of the previous callback (none yet: -1); kept across loads.
double s_dLastCallback = -1.0;

// Null when there is no application or when either object is of another type, so each caller
// checks the result before using it.
CAppDataManager* LoadDataManager()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
}

} // namespace

void CWinLoadGame::SetCallbackClock(ClockFunction clock, WaitFunction wait)
{
    // The two nulls differ: a null clock brings back the monotonic one, since Callback calls the
    // clock unchecked, while a null wait is kept and turns the waiting off.
    s_pfnClock = clock ? clock : &MonotonicSeconds;
    s_pfnWait = wait;
}

// With -1 the "greater than 0" test in Callback fails, so the next callback ticks without waiting.
void CWinLoadGame::ResetCallbackTime() { s_dLastCallback = -1.0; }

// Static because it is handed over as a plain function pointer; it reaches its window through
// s_pkCallbackWindow and only records the time when that is null.
void CWinLoadGame::Callback()
{
    double now = s_pfnClock();
    // The bar is seen to move: callbacks at least the spacing apart. The
    // wait sleeps the remainder once (never a busy loop, and never a hang on
    // a clock that stands still).
    if (s_dLastCallback > 0.0 && now - s_dLastCallback < kCallbackSpacing && s_pfnWait) {
        // With the last callback at 10.000 and now at 10.005, this waits the remaining 0.015 s.
        // Should a scripted clock step back, the difference counts as 0 and the wait is one full
        // spacing.
        s_pfnWait(kCallbackSpacing - std::max(0.0, now - s_dLastCallback));
        // Read again because the wait took time: the next spacing is measured from this tick, not
        // from the moment the callback was entered.
        now = s_pfnClock();
    }
    s_dLastCallback = now;
    if (s_pkCallbackWindow)
        s_pkCallbackWindow->Tick();
}

CWinLoadGame::CWinLoadGame(CAppStateMenuBase* owner, CGameControllerBase* controller)
    : CAppStateWindow(owner, VoskString("WinLoad"), VoskString("ScrLoadMenu.nif")),
      m_spController(controller), m_kLoadTitle(VoskString("LblLoadTitle")),
      m_kLoading(VoskString("LblLoading")), m_kInfo(VoskString("LblInfo")),
      m_kProgress(VoskString("SldProgress")), m_kChampionship(VoskString("LblChampionship")),
      m_kRace(VoskString("LblRace")), m_kTrack(VoskString("LblTrack"))
{
    SetDress(BareDress(NoHint(), NoHint()));
}

CWinLoadGame::~CWinLoadGame()
{
    // The pointer is static and outlives the window, so it is cleared here; otherwise a later
    // callback would tick a destroyed window. Another window's registration is left alone.
    if (s_pkCallbackWindow == this)
        s_pkCallbackWindow = nullptr;
}

void CWinLoadGame::BindControls()
{
    BindControl(m_kLoadTitle);
    BindControl(m_kLoading);
    BindControl(m_kInfo);
    BindControl(m_kProgress);
    BindControl(m_kChampionship);
    BindControl(m_kRace);
    BindControl(m_kTrack);
}

// Builds the texts from the run settings alone and touches no control. Each m_b flag tells
// OnShowBegin whether to write that label; the information text has no flag because it is written
// even when empty.
CWinLoadGame::STexts CWinLoadGame::MakeTexts()
{
    STexts texts;
    CAppDataManager* data = LoadDataManager();
    CGameRunSettings* run = data ? data->GetGameRunSettings() : nullptr;
    if (!run)
        return texts;
    // The meaning of m_fValueF depends on the mode: a time for time trial and versus cop, but a
    // place number in a league race, where this formatted string goes unused.
    const VoskString targetTime = FormatRaceTime(run->m_fValueF);
    auto appendTime = [&](std::int32_t id) { texts.m_kInfo += GetText(id) + " " + targetTime; };
    auto set = [](VoskString& text, bool& set, const VoskString& value) {
        text = value;
        set = true;
    };
    const std::int32_t mode = run->GetPlayMode();
    // For run type 0 the race label shows the lap count, so 3 laps give text 2028 followed by "
    // 3". Versus cop replaces that label further down, and a mode not listed here leaves the
    // championship label unwritten.
    if (run->m_uiRunType == 0) {
        set(texts.m_kRace, texts.m_bRace, GetText(2028) + VoskString::Format(" %u", run->m_uiLapCount));
        set(texts.m_kTrack, texts.m_bTrack, GetTrackNameText(run->m_iTrackId));
        if (mode == CGameRunSettings::PLAY_MODE_RACE) {
            set(texts.m_kChampionship, texts.m_bChampionship, GetText(2025));
        } else if (mode == CGameRunSettings::PLAY_MODE_TIME_TRIAL) {
            set(texts.m_kChampionship, texts.m_bChampionship, GetText(2026));
            appendTime(3062);
        } else if (mode == CGameRunSettings::PLAY_MODE_DUEL) {
            set(texts.m_kChampionship, texts.m_bChampionship, GetText(2027));
        } else if (mode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
            set(texts.m_kChampionship, texts.m_bChampionship, GetText(2037));
            set(texts.m_kRace, texts.m_bRace, GetText(2032));
            appendTime(3075);
        }
        return texts;
    }
    // For other run types the flags stay false: the three labels keep what they show and the
    // information line becomes empty.
    if (run->m_uiRunType != 1)
        return texts;
    // A league race. A record that is missing (championship, current race)
    // leaves its text empty.
    CAppLeagueData& league = data->GetLeagueData();
    set(texts.m_kChampionship, texts.m_bChampionship, LeagueChampionshipText(*data));
    set(texts.m_kTrack, texts.m_bTrack, LeagueTrackText(league));
    set(texts.m_kRace, texts.m_bRace, LeagueRaceText(league));
    if (mode == CGameRunSettings::PLAY_MODE_RACE) {
        // Player one's place to reach, and the run's target: 1 to 4 name a
        // text each, any other value shows " --" (never indexing past them).
        const CAppLeagueRacerData* player = league.FindRacerData(1);
        // Without a record for racer 1 the place becomes 0, which lies outside 1 to 4 and so shows
        // as " --".
        const std::uint32_t place = player ? player->Get(11) : 0;
        texts.m_kInfo =
            GetText(3060) + (place >= 1 && place <= 4 ? " " + GetText(3014 + static_cast<std::int32_t>(place))
                                                      : VoskString(" --"));
        // The range is tested on the float before the cast, because converting NaN or a value too
        // large for the integer is undefined. The cast drops the fraction: 2.7 becomes 2, 4.9
        // becomes 4, and 0.9 fails the test and becomes 0.
        const float target = run->m_fValueF;
        const std::int32_t value =
            std::isfinite(target) && target >= 1.0f && target < 5.0f ? static_cast<std::int32_t>(target) : 0;
        // Values 1 to 4 select texts 3063 to 3066. A 0 must not reach the sum, since 3062 is the
        // text put before the time in a time trial.
        texts.m_kInfo += "~" + GetText(3061) + (value >= 1 ? " " + GetText(3062 + value) : VoskString(" --"));
    } else if (mode == CGameRunSettings::PLAY_MODE_TIME_TRIAL) {
        appendTime(3062);
    } else if (mode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
        set(texts.m_kRace, texts.m_bRace, GetText(2032));
        appendTime(3075);
    }
    return texts;
}

// Fills the labels and sets the count back, so a window shown again starts its bar afresh. No
// loading happens here; that waits for OnActivate.
void CWinLoadGame::OnShowBegin()
{
    const STexts texts = MakeTexts();
    auto label = [](CVoskMenuControlField& field, bool set, const VoskString& text) {
        if (set)
            SetLabelText(field.GetControlAs<CVoskMenuControlLabel>(), text);
    };
    label(m_kChampionship, texts.m_bChampionship, texts.m_kChampionship);
    label(m_kRace, texts.m_bRace, texts.m_kRace);
    label(m_kTrack, texts.m_bTrack, texts.m_kTrack);
    m_kInfoText = texts.m_kInfo;
    label(m_kInfo, true, m_kInfoText);
    m_uiTotal = kTotalTicks;
    // The bar starts one tick in, at 1 / 100 = 0.01, so that it is not empty when the window
    // appears.
    m_uiTicks = 1;
    m_fFraction = 1.0f / float(m_uiTotal);
    ShowProgress();
    if (auto* bar = m_kProgress.GetControlAs<CVoskMenuControlSlider>())
        bar->SetVisible(true);
}

void CWinLoadGame::OnShowEnd() { ClearFocus(); }

void CWinLoadGame::OnActivate() { SetStep(1); }

// Changes only the count and the fraction; the slider takes them over in ShowProgress. Going from
// 99 to 100 returns true, and a further call stays at 100 and returns false.
bool CWinLoadGame::Tick()
{
    const std::uint32_t before = m_uiTicks;
    m_uiTicks = std::min(m_uiTicks + 1, m_uiTotal);
    m_fFraction = m_uiTotal ? std::clamp(float(m_uiTicks) / float(m_uiTotal), 0.0f, 1.0f) : 0.0f;
    return m_uiTicks > before;
}

void CWinLoadGame::ShowProgress()
{
    auto* bar = m_kProgress.GetControlAs<CVoskMenuControlSlider>();
    if (!bar)
        return;
    // Positions run from 0 to the count less one. With 21 positions and a fraction of 0.37, 20 x
    // 0.37 + 0.5 = 7.9, which the cast cuts to position 7.
    const std::int32_t maximum = bar->GetPositionCount() - 1;
    bar->GetPosition().Set(static_cast<std::int32_t>(float(maximum) * m_fFraction + 0.5f));
}

// The step is not stored apart: it is the id of the current sub-state. 0 means that loading has
// not begun or that Fail has dropped the sub-state.
std::int32_t CWinLoadGame::GetStep() const
{
    return GetSubState() ? static_cast<std::int32_t>(GetSubState()->GetId()) : 0;
}

// Replaces the sub-state, whose id DoUpdate reads on the next frame to choose the case in RunStep.
// A new step therefore needs an id of its own and a case there.
void CWinLoadGame::SetStep(std::int32_t step)
{
    if (step != 6) {
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateNull(static_cast<std::uint32_t>(step))).Get());
        return;
    }
    CVoskGameLevel* level = m_spController.IsValid() ? m_spController->GetLevel() : nullptr;
    // With no level there is nothing to create, but the marker still carries id 6, so RunStep
    // reaches the same case.
    if (!level) {
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateNull(6)).Get());
        return;
    }
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation = new CVoskGameLevelStateCreateObjects(level);
    creation->SetStepsPerUpdate(kObjectsPerFrame);
    creation->AddPriorityTypeName(VoskString("Physics"));
    // The wrapper gives the level's creation state the id 6, and its IsFinished is what DoUpdate
    // passes to RunStep as "finished".
    SetSubState(CVoskRCPtr<CAppState>(new CAppStateWrappingGameState(6, creation.Get())).Get());
}

// Does the work of one step and then names its successor, in the order 1, 2, 3, 5, 6, 7, 9, 10,
// 11. Only step 6 looks at "finished". The controller is dereferenced unchecked, so DoUpdate must
// have found it valid.
void CWinLoadGame::RunStep(std::int32_t step, bool finished)
{
    CGameControllerBase& controller = *m_spController;
    switch (step) {
    case 1:
        // Step 1 runs again each frame while LoadStep returns true, so the scope is opened only
        // the first time round.
        if (!m_pkTexts)
            m_pkTexts = std::make_unique<CVoskIniTextCache::CScope>();
        // A false from LoadStep can mean done or failed. On a failure the step stays at 1, and
        // DoUpdate calls Fail in the same frame.
        if (!controller.LoadStep() && !controller.HasLoadFailed())
            SetStep(2);
        Tick();
        break;
    case 2:
        controller.LoadSounds();
        Tick();
        SetStep(3);
        break;
    case 3:
        // The window and the step counts must be in place before LoadEnvironment runs, as the
        // callbacks arrive from within that call.
        s_pkCallbackWindow = this;
        NiStream::SetLoadProgressSteps(kObjectCallbacks);
        VoskSetPrecacheProgressSteps(kTextureCallbacks);
        NiStream::SetLoadProgressCallback(&Callback);
        controller.LoadEnvironment();
        Tick();
        // Everything set for this step is taken back, so that streams read later neither tick this
        // window nor wait out the callback spacing.
        s_pkCallbackWindow = nullptr;
        NiStream::SetLoadProgressSteps(-1);
        VoskSetPrecacheProgressSteps(-1);
        NiStream::SetLoadProgressCallback(nullptr);
        SetStep(5);
        break;
    case 5:
        controller.InitializeTraffic();
        Tick();
        SetStep(6);
        break;
    case 6:
        if (!finished) {
            // One tick a frame while objects are created, stopping at 75. If earlier callbacks
            // have already passed 75, the bar stands still until the creation ends.
            if (m_uiTicks < kObjectsTickLimit)
                Tick();
            break;
        }
        // Ends at the bar's mark for the objects, even when the callbacks
        // took it further: it may move back here.
        m_uiTicks = std::min(m_uiTotal, kObjectsTickLimit) - 1;
        Tick();
        SetStep(7);
        break;
    case 7:
        s_pkCallbackWindow = this;
        // Set before the players are created and removed right after, for the same reason as in
        // step 3: the calls come from inside CreatePlayers.
        controller.SetPlayerProgressCallback(&Callback, kPlayerCallbacks);
        controller.CreatePlayers();
        m_pkTexts.reset();
        Tick();
        s_pkCallbackWindow = nullptr;
        controller.SetPlayerProgressCallback(nullptr, -1);
        SetStep(9);
        break;
    case 9:
        controller.CreateCameras();
        Tick();
        SetStep(10);
        break;
    case 10:
        controller.StartMusic();
        // The load's frames are no part of the race.
        if (CVoskGameLevel* level = controller.GetLevel())
            level->ResetClocks(true);
        controller.GetClock().Restart();
        SetStep(11);
        break;
    case 11:
        // The menu state looks for this finish in its own DoUpdate and then finishes too.
        SetFinished(true);
        break;
    default:
        break;
    }
}

void CWinLoadGame::DoUpdate()
{
    // Holds a reference for the whole update, so the window cannot be destroyed by something a
    // step sets off.
    CVoskRCPtr<CWinLoadGame> self(this);
    if (m_bFailed) {
        if (m_spQuit.IsValid() && m_spQuit->IsQuitRequested())
            SetFinished(true);
        return;
    }
    // RunStep replaces the sub-state through SetStep, so this reference keeps the old one alive
    // until the update is over. It is null until OnActivate has set step 1.
    CVoskRCPtr<CAppState> step(GetSubState());
    if (step.IsNull() || !m_spController.IsValid())
        return;
    step->Update();
    RunStep(static_cast<std::int32_t>(step->GetId()), step->IsFinished());
    ShowProgress();
    // Checked after the step, so a failure in any of them is caught in the same frame, even if
    // RunStep has already moved on; Fail then drops that next step.
    if (m_spController->HasLoadFailed())
        Fail();
}

void CWinLoadGame::Fail()
{
    m_bFailed = true;
    m_kError = m_spController->GetLoadError();
    // With no sub-state left no further step can run, and m_bFailed makes DoUpdate wait for the
    // quit request only.
    SetSubState(nullptr);
    m_pkTexts.reset();
    VoskLevelLog("race: the race could not be loaded: %s", m_kError.GetChars());
    VoskTellPlayer((m_kError + "; the race cannot start").GetChars());
    m_spErrorText = MakeLoadErrorText(m_kError + ". The race cannot start; press Escape to quit.");
    // The menus take the player back; the quick start and the race of the
    // switches end in failure.
    CAppDataManager* data = LoadDataManager();
    // The same choice that quitting from the pause menu sets.
    if (data)
        data->SetAfterRaceChoice(2);
    // The exit code stays untouched only when there is a data manager, its menu mode is 0 and the
    // switches did not ask to go straight to the race.
    if (!data || data->GetMenuMode() != 0 || GetRaceSwitches().m_bStraightToRace)
        if (NiApplication* application = GetApplication())
            application->SetExitCode(1);
    // Kept as a member as well as installed as the handler, because DoUpdate polls it for the quit
    // request that finishes the window.
    m_spQuit = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spQuit.Get());
}

void CWinLoadGame::DoRender(std::uint32_t pass)
{
    if (!m_bFailed) {
        CAppStateWindow::DoRender(pass);
        return;
    }
    // The reason is drawn in pass 1 only, so that it is not drawn again in the other passes.
    if (pass != 1)
        return;
    if (m_spErrorText.IsValid())
        m_spErrorText->Render();
}

CAppSubStateGameLoad::CAppSubStateGameLoad(std::uint32_t id, CGameControllerBase* controller)
    : CAppStateMenu(VoskString("AppSubStateGameLoad"), id), m_spController(controller)
{
}

CAppSubStateGameLoad::~CAppSubStateGameLoad() = default;

void CAppSubStateGameLoad::OnStart()
{
    CAppStateMenu::OnStart();
    // A capture asked for shows the race, not its loading.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->HoldScreenCapture(true);
    SetSubState(CVoskRCPtr<CAppState>(new CWinLoadGame(this, m_spController.Get())).Get());
}

void CAppSubStateGameLoad::OnStop()
{
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->HoldScreenCapture(false);
    CAppStateMenu::OnStop();
    // Comes after the menu state has stopped, so textures released by that stop can leave the map
    // too.
    NiPurgeTextureFileMap(false);
}

// Null before OnStart has set the window, or when the sub-state is of another type; callers check
// for it.
CWinLoadGame* CAppSubStateGameLoad::GetLoadWindow() const
{
    return dynamic_cast<CWinLoadGame*>(GetSubState());
}

bool CAppSubStateGameLoad::HasFailed() const
{
    const CWinLoadGame* window = GetLoadWindow();
    return window && window->HasFailed();
}

void CAppSubStateGameLoad::DoUpdate()
{
    CAppStateMenu::DoUpdate();
    CWinLoadGame* window = GetLoadWindow();
    // The flag lets this run once. Without it the capture would be requested again on each frame
    // until the player quits.
    if (window && window->HasFailed() && !m_bFailureShown) {
        // A capture shows why the race cannot start, at once when asked for.
        m_bFailureShown = true;
        if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication())) {
            // The hold from OnStart is lifted before the request; on a load that succeeds, OnStop
            // lifts it instead.
            app->HoldScreenCapture(false);
            if (!m_kFailureCapture.IsEmpty())
                app->RequestScreenCapture(m_kFailureCapture, 0.0f);
        }
    }
    // The window finishes after a completed load and also after the quit that follows a failure;
    // HasFailed tells the two apart.
    if (window && window->IsFinished())
        SetFinished(true);
}

void CAppSubStateGameLoad::DoRender(std::uint32_t pass)
{
    if (CWinLoadGame* window = GetLoadWindow(); window && window->HasFailed()) {
        window->Render(pass);
        return;
    }
    CAppStateMenu::DoRender(pass);
}
