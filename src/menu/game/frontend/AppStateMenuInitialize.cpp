// The front end's menu state (see AppStateMenuInitialize.h).
#include "menu/game/frontend/AppStateMenuInitialize.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/game/AppCheats.h"
#include "menu/game/AppMenuSounds.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinProgress.h"
#include "menu/game/afterrace/WinChampionship.h"
#include "menu/game/afterrace/WinHighscore.h"
#include "menu/game/frontend/AppFrontEndRaceSetUp.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinCredits.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinLoadMenu.h"
#include "menu/game/frontend/WinMain.h"
#include "menu/game/frontend/WinMediaView.h"
#include "menu/game/frontend/WinRacerSetup.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "menu/game/frontend/WinSelectMedia.h"
#include "menu/game/frontend/WinSelectRole.h"
#include "menu/game/frontend/WinSelectTrack.h"
#include "menu/game/frontend/WinSound.h"

namespace {

using Self = CAppStateMenuInitialize;

// --- The windows: how each slot's window is made and its result read.

template <class W>
CAppStateWindowBase* MakeFrontEndWindow(CAppStateMenuBase* owner)
{
    // Gives each window class the same function type, so the table below can hold one plain
    // pointer per slot. The callers put the new window straight into a counted pointer of
    // m_aspWindows.
    return new W(owner);
}

// The window's own result code; the state's result for a window of another
// class (a stand-in) or one whose class reports through it.
template <class W>
std::int32_t ResultOf(CAppStateWindowBase* window)
{
    if (auto* typed = dynamic_cast<W*>(window))
        return typed->GetResult();
    // The qualified call reads the result kept by CAppState itself, past any GetResult that a
    // derived window class declares.
    return static_cast<std::int32_t>(window->CAppState::GetResult());
}

// For windows whose outcome is the state's own result; no cast is needed, so it works for any
// window class in the slot.
std::int32_t StateResult(CAppStateWindowBase* window)
{
    return static_cast<std::int32_t>(window->CAppState::GetResult());
}

// One entry per window slot: how to build the window and how to read its outcome once it has
// finished. OnWindowResult reads through this entry, so a new window needs the reader that fits
// its class.
struct SFrontEndWindowKind {
    CAppStateWindowBase* (*pfnMake)(CAppStateMenuBase* owner);
    std::int32_t (*pfnResult)(CAppStateWindowBase* window);
};

// By slot: the builder's sixteen windows, then the loading screen.
const SFrontEndWindowKind kFrontEndWindowKinds[Self::kWindowSlots] = {
    /* WINDOW_CHAMPIONSHIP  */ {&MakeFrontEndWindow<CWinChampionship>, &ResultOf<CWinChampionship>},
    /* WINDOW_CONTROLLER_PC */ {&MakeFrontEndWindow<CWinControllerPC>, &StateResult},
    /* WINDOW_CREDITS       */ {&MakeFrontEndWindow<CWinCredits>, &StateResult},
    /* WINDOW_DISPLAY       */ {&MakeFrontEndWindow<CWinDisplay>, &StateResult},
    /* WINDOW_HIGHSCORE     */ {&MakeFrontEndWindow<CWinHighscore>, &StateResult},
    /* WINDOW_LEAGUE        */ {&MakeFrontEndWindow<CWinLeague>, &ResultOf<CWinLeague>},
    /* WINDOW_PROGRESS      */ {&MakeFrontEndWindow<CWinProgress>, &StateResult},
    /* WINDOW_MAIN          */ {&MakeFrontEndWindow<CWinMain>, &ResultOf<CWinMain>},
    /* WINDOW_MEMORY_CARD   */ {&MakeFrontEndWindow<CWinMemoryCard>, &StateResult},
    /* WINDOW_RACER_SETUP   */ {&MakeFrontEndWindow<CWinRacerSetup>, &StateResult},
    /* WINDOW_SELECT_CAR    */ {&MakeFrontEndWindow<CWinSelectCar>, &StateResult},
    /* WINDOW_SELECT_MEDIA  */ {&MakeFrontEndWindow<CWinSelectMedia>, &ResultOf<CWinSelectMedia>},
    /* WINDOW_MEDIA_VIEW    */ {&MakeFrontEndWindow<CWinMediaView>, &ResultOf<CWinMediaView>},
    /* WINDOW_SELECT_ROLE   */ {&MakeFrontEndWindow<CWinSelectRole>, &StateResult},
    /* WINDOW_SELECT_TRACK  */ {&MakeFrontEndWindow<CWinSelectTrack>, &StateResult},
    /* WINDOW_SOUND         */ {&MakeFrontEndWindow<CWinSound>, &StateResult},
    /* WINDOW_LOAD_MENU     */ {&MakeFrontEndWindow<CWinLoadMenu>, &StateResult},
};

// The media kind the media selection chose (1 pictures, 2 series, 3 films).
std::int32_t ChosenMediaKind(CAppStateWindowBase* window)
{
    // A window of another class gives 0, which NextOfMedia treats as a result that leads nowhere.
    auto* media = dynamic_cast<CWinSelectMedia*>(window);
    return media ? media->GetChosenKind() : 0;
}

// --- The screens: window, settings before it opens, and transitions.

// No transition for the result: the front end goes back to the main menu.
constexpr std::int32_t kUnlisted = -1;

// One row per screen. SetScreen runs pfnSettings and then shows iWindow; OnWindowResult hands the
// result to pfnNext, which may also act, for example set up a race. Several screens can share one
// window and differ in settings and transitions.
struct SScreen {
    std::int32_t iWindow; // -1: no window
    void (*pfnSettings)(Self& self);
    // The next screen for the finished window's result r.
    std::int32_t (*pfnNext)(Self& self, CAppStateWindowBase* window, std::int32_t r);
};

// The same number as kUnlisted with another meaning: this one stands for a window slot, the other
// for the next screen.
constexpr std::int32_t kNoWindow = -1;

// For screens with a single way out; the result is taken so the call looks like the others, and is
// ignored.
std::int32_t Always(std::int32_t next, std::int32_t) { return next; }
// r 1 -> yes, r 2 -> no, others unlisted.
std::int32_t ChooseOrBack(std::int32_t r, std::int32_t yes, std::int32_t no)
{
    return r == 1 ? yes : r == 2 ? no : kUnlisted;
}

std::int32_t NextOfLoading(Self& self, CAppStateWindowBase*, std::int32_t)
{
    // The music starts when the loading screen has finished, whatever its result, and before the
    // next screen opens.
    self.StartMenuMusic();
    CAppDataManager* data = AppMenuDataManager();
    // After a race the player can land back in the championship menus: choice 4 opens the league
    // and 5 the championship. Other choices, or no data manager, lead to the main menu.
    const std::uint32_t choice = data ? data->GetAfterRaceChoice() : 0;
    return choice == 4 ? Self::SCREEN_LEAGUE : choice == 5 ? Self::SCREEN_CHAMPIONSHIP : Self::SCREEN_MAIN;
}

std::int32_t NextOfMain(Self& self, CAppStateWindowBase*, std::int32_t r)
{
    switch (r) {
    case 1:
    case 3:
        // Clears a category left over from an earlier chase before a normal race is chosen.
        self.SetVehicleCategory(0);
        return Self::SCREEN_TRACK;
    case 2:
        self.SetVehicleCategory(0);
        return Self::SCREEN_CHAMPIONSHIP;
    case 4:
        // The category is left alone here; NextOfTrack sets it from the play mode once a track is
        // confirmed.
        return Self::SCREEN_TRACK;
    case 5:
        return Self::SCREEN_DUEL_TRACK;
    case 6:
        self.SetControllerPlayer(0);
        return Self::SCREEN_ROLE;
    case 7:
        return Self::SCREEN_PICTURES;
    case 8:
        return Self::SCREEN_SERIES;
    case 9:
        return Self::SCREEN_FILMS;
    case 10:
    case 11:
        // One controller screen serves both players: result 10 edits player 0 and 11 edits player
        // 1.
        self.SetControllerPlayer(r == 10 ? 0 : 1);
        return Self::SCREEN_CONTROLLER;
    case 12:
        return Self::SCREEN_PROGRESS;
    case 13:
        return Self::SCREEN_SOUND;
    case 14:
        return Self::SCREEN_DISPLAY;
    case 15:
        return Self::SCREEN_HIGHSCORE;
    case 16:
        return Self::SCREEN_CREDITS;
    case CWinMain::RESULT_EXIT:
        // Result 2 means leaving the program's front end by the exit entry, 1 in FinishWithRace
        // means a race is ready. It is set before the done screen, whose settings mark the state
        // as finished.
        self.SetResult(2);
        return Self::SCREEN_DONE;
    default:
        return kUnlisted;
    }
}

std::int32_t NextOfTrack(Self& self, CAppStateWindowBase*, std::int32_t r)
{
    if (r == 1) {
        // The chase's player drives the police.
        CAppDataManager* data = AppMenuDataManager();
        // The play mode decides which cars are offered. Category 3 is also what SetUpQuickRace
        // demands for a one-player chase, so the two places must agree.
        const bool chase = data && data->GetGameData().GetQuickRace().m_uiPlayMode == 3;
        self.SetVehicleCategory(chase ? 3 : 0);
        return Self::SCREEN_CAR;
    }
    return r == 2 ? Self::SCREEN_MAIN : kUnlisted;
}

std::int32_t NextOfCar(Self& self, CAppStateWindowBase*, std::int32_t r)
{
    if (r == 2) {
        // Going back drops the category; NextOfTrack sets it afresh when a track is confirmed
        // again.
        self.SetVehicleCategory(0);
        return Self::SCREEN_TRACK;
    }
    return r == 1 ? Self::SCREEN_RACER_SETUP : kUnlisted;
}

std::int32_t NextOfQuickSetUp(Self& self, CAppStateWindowBase*, std::int32_t r, std::int32_t back)
{
    // Shared by the single race and the duel, which differ in the screen to go back to. The race
    // is set up only on confirmation, so going back leaves the league data alone.
    if (r == 1)
        return self.FinishWithRace(self.SetUpQuickRace());
    return r == 2 ? back : kUnlisted;
}

std::int32_t NextOfMedia(Self&, CAppStateWindowBase* window, std::int32_t r)
{
    // Going back is decided before the chosen kind is asked for; the kind matters for result 1
    // alone.
    if (r == 2)
        return Self::SCREEN_MAIN;
    if (r != 1)
        return kUnlisted;
    switch (ChosenMediaKind(window)) {
    case 1:
        return Self::SCREEN_PICTURE_VIEW;
    case 2:
        return Self::SCREEN_SERIES_VIEW;
    case 3:
        return Self::SCREEN_VIDEO;
    default:
        return kUnlisted;
    }
}

std::int32_t NextOfVideo(Self& self, CAppStateWindowBase*, std::int32_t)
{
    // Sound and sub state are restored before the film list opens. The film screen has no window
    // slot, so its result is passed as 0 and does not matter.
    self.EndVideo();
    return Self::SCREEN_FILMS;
}

// Reads the category when the screen opens, so the window shows the one NextOfTrack has just
// stored.
void CarScreenOfQuickRace(Self& self) { self.SetCarScreen(2701, 0, self.GetVehicleCategory()); }

// Indexed by screen number, so rows must stand in the order of the SCREEN_ constants; the compiler
// checks neither order nor completeness. A row left off the end would be filled with zeros, and
// window 0 is the championship window, not kNoWindow.
const SScreen kScreens[Self::SCREEN_COUNT] = {
    /* 0 */ {kNoWindow, nullptr, nullptr},
    /* 1 */ {Self::WINDOW_LOAD_MENU, nullptr, &NextOfLoading},
    /* 2 */ {Self::WINDOW_MAIN, nullptr, &NextOfMain},
    /* 3 */ {Self::WINDOW_PROGRESS, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MAIN, r); }},
    /* 4 */ {Self::WINDOW_SOUND, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MEMORY_CARD, r); }},
    /* 5 */ {Self::WINDOW_CONTROLLER_PC, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MEMORY_CARD, r); }},
    /* 6 */ {Self::WINDOW_DISPLAY, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MEMORY_CARD, r); }},
    /* 7 */ {Self::WINDOW_MEMORY_CARD, [](Self& self) { self.SetMemoryCardMode(3); },
             [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MAIN, r); }},
    /* 8 */ {Self::WINDOW_HIGHSCORE, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MAIN, r); }},
    /* 9 */ {Self::WINDOW_CREDITS, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_MAIN, r); }},
    /* 10 */ {Self::WINDOW_SELECT_TRACK, nullptr, &NextOfTrack},
    /* 11 */ {Self::WINDOW_SELECT_CAR, &CarScreenOfQuickRace, &NextOfCar},
    /* 12 */ {Self::WINDOW_RACER_SETUP, nullptr,
              [](Self& self, CAppStateWindowBase* w, std::int32_t r) { return NextOfQuickSetUp(self, w, r, Self::SCREEN_CAR); }},
    /* 13: reached by no transition */ {Self::WINDOW_SELECT_ROLE, nullptr, nullptr},
    /* 14 */ {Self::WINDOW_SELECT_TRACK, nullptr,
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_DUEL_CAR_1, Self::SCREEN_MAIN); }},
    /* 15 */ {Self::WINDOW_SELECT_CAR, [](Self& self) { self.SetCarScreen(2706, 0, 0); },
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_DUEL_CAR_2, Self::SCREEN_DUEL_TRACK); }},
    /* 16 */ {Self::WINDOW_SELECT_CAR, [](Self& self) { self.SetCarScreen(2707, 1, 0); },
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_DUEL_RACER_SETUP, Self::SCREEN_DUEL_CAR_1); }},
    /* 17 */ {Self::WINDOW_RACER_SETUP, nullptr,
              [](Self& self, CAppStateWindowBase* w, std::int32_t r) { return NextOfQuickSetUp(self, w, r, Self::SCREEN_DUEL_CAR_2); }},
    /* 18 */ {Self::WINDOW_CHAMPIONSHIP, nullptr,
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_LEAGUE, Self::SCREEN_MAIN); }},
    /* 19 */ {Self::WINDOW_LEAGUE, nullptr,
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_LEAGUE_CAR, Self::SCREEN_CHAMPIONSHIP); }},
    /* 20 */ {Self::WINDOW_SELECT_CAR,
              [](Self& self) { self.SetCarScreen(2701, 0, self.GetCarScreenSettings().m_uiVehicleCategory); },
              [](Self& self, CAppStateWindowBase*, std::int32_t r) {
                  // The league race is set up as soon as its car is confirmed; unlike the quick
                  // race there is no racer set-up screen in between.
                  return r == 1 ? self.FinishWithRace(self.SetUpLeagueRace()) : r == 2 ? Self::SCREEN_LEAGUE : kUnlisted;
              }},
    /* 21 */ {Self::WINDOW_SELECT_ROLE, nullptr,
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_CHASE_TRACK, Self::SCREEN_MAIN); }},
    /* 22 */ {Self::WINDOW_SELECT_TRACK, nullptr,
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_CHASE_CAR_1, Self::SCREEN_ROLE); }},
    /* 23 */ {Self::WINDOW_SELECT_CAR, [](Self& self) { self.SetCarScreen(2706, 0, self.GetVehicleCategory()); },
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_CHASE_CAR_2, Self::SCREEN_CHASE_TRACK); }},
    /* 24 */ {Self::WINDOW_SELECT_CAR,
              [](Self& self) {
                  // The second player drives the other side.
                  const std::uint32_t category = self.GetVehicleCategory();
                  // Category 3 for the first player gives 4 for the second and 4 gives 3. With any
                  // other category the one last given to the car screen stays.
                  self.SetCarScreen(2707, 1,
                                    category == 3   ? 4
                                    : category == 4 ? 3
                                                    : self.GetCarScreenSettings().m_uiVehicleCategory);
              },
              [](Self&, CAppStateWindowBase*, std::int32_t r) { return ChooseOrBack(r, Self::SCREEN_CHASE_RACER_SETUP, Self::SCREEN_CHASE_CAR_1); }},
    /* 25 */ {Self::WINDOW_RACER_SETUP, nullptr,
              [](Self& self, CAppStateWindowBase*, std::int32_t r) {
                  // Uses SetUpRoleRace rather than SetUpQuickRace, which would turn any two-player
                  // race into a duel.
                  return r == 1 ? self.FinishWithRace(self.SetUpRoleRace()) : r == 2 ? Self::SCREEN_CHASE_CAR_2 : kUnlisted;
              }},
    /* 26 */ {Self::WINDOW_SELECT_MEDIA, [](Self& self) { self.SetMediaMode(1); }, &NextOfMedia},
    /* 27 */ {Self::WINDOW_SELECT_MEDIA, [](Self& self) { self.SetMediaMode(2); }, &NextOfMedia},
    /* 28 */ {Self::WINDOW_SELECT_MEDIA, [](Self& self) { self.SetMediaMode(3); }, &NextOfMedia},
    /* 29 */ {Self::WINDOW_MEDIA_VIEW, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_PICTURES, r); }},
    /* 30 */ {Self::WINDOW_MEDIA_VIEW, nullptr, [](Self&, CAppStateWindowBase*, std::int32_t r) { return Always(Self::SCREEN_SERIES, r); }},
    /* 31: the film, made by its settings */ {kNoWindow, [](Self& self) { self.StartVideo(); }, &NextOfVideo},
    /* 32: the end */ {kNoWindow, [](Self& self) { self.SetFinished(true); }, nullptr},
};

} // namespace

CAppStateMenuInitialize::CAppStateMenuInitialize(std::uint32_t id)
    : CAppStateMenu(VoskString("AppStateMenuInitialize"), id)
{
}

CAppStateMenuInitialize::~CAppStateMenuInitialize() = default;

CAppSoundManager* CAppStateMenuInitialize::GetSoundManager() const
{
    // The cast gives null when there is no application or one of another class, so the callers
    // test the pointer before each use.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? &app->GetSoundManager() : nullptr;
}

void CAppStateMenuInitialize::OnStart()
{
    // The context is written before the base class starts.
    if (CAppDataManager* data = AppMenuDataManager())
        data->GetMenuData().m_uiMenuContext = kMenuContext;
    CAppStateMenu::OnStart();
    SetActionHandler(new CAppMenuActionHandlerCheat());
    // Forgets the screen of an earlier run; otherwise SetScreen could take the loading screen for
    // the one already open and return without showing it.
    m_iScreen = SCREEN_NONE;
    // Made here directly because SetScreen shows only windows that already exist, and the loading
    // screen is the first to open.
    m_aspWindows[WINDOW_LOAD_MENU] = kFrontEndWindowKinds[WINDOW_LOAD_MENU].pfnMake(this);
    m_aspWindows[WINDOW_LOAD_MENU]->LoadScene();
    SetScreen(SCREEN_LOADING);
}

void CAppStateMenuInitialize::OnStop()
{
    CAppStateMenu::OnStop();
    SetActionHandler(nullptr);
    // Lets go of the windows after the base class has stopped. A later start makes the loading
    // window anew.
    for (CVoskRCPtr<CAppStateWindowBase>& window : m_aspWindows)
        window = nullptr;
    m_spVideo = nullptr;
    if (CAppSoundManager* sound = GetSoundManager()) {
        // The music is stopped before it is released, then the remaining sounds are silenced.
        // Without a sound manager the rest of the clean-up still runs.
        sound->GetMusic().Stop();
        sound->GetMusic().Release();
        sound->StopAllSounds();
    }
    if (CAppDataManager* data = AppMenuDataManager()) {
        data->GetMenuData().ResetLeagueEntries();
        data->GetMenuData().ResetTrackEntries();
    }
}

void CAppStateMenuInitialize::DoUpdate()
{
    CAppStateMenu::DoUpdate();
    // The finished flag is looked at after the base update, once per update, so at most one screen
    // change through a window result happens per call. With no sub state, as on the done screen,
    // nothing is done.
    CAppState* current = GetSubState();
    if (current && current->IsFinished())
        OnWindowResult();
}

void CAppStateMenuInitialize::DoRender(std::uint32_t pass)
{
    // A film is drawn alone: the base class's drawing is skipped for as long as the video screen
    // is open.
    if (m_iScreen == SCREEN_VIDEO) {
        if (CAppState* video = GetSubState())
            video->Render(pass);
        return;
    }
    CAppStateMenu::DoRender(pass);
}

CAppStateWindowBase* CAppStateMenuInitialize::GetWindow(std::int32_t slot) const
{
    // Null stands both for a slot out of range and for a window not made yet.
    return slot >= 0 && slot < kWindowSlots ? m_aspWindows[slot].Get() : nullptr;
}

void CAppStateMenuInitialize::SetWindow(std::int32_t slot, CAppStateWindowBase* window)
{
    // Replaces whatever the slot held; a slot out of range is ignored.
    if (slot >= 0 && slot < kWindowSlots)
        m_aspWindows[slot] = window;
}

void CAppStateMenuInitialize::CreateFrontEndWindow(std::int32_t window)
{
    // A slot that already holds a window is left as it is, so repeated calls do not load a scene
    // twice and a window placed by SetWindow is kept.
    if (window < 0 || window >= WINDOW_COUNT || m_aspWindows[window].IsValid())
        return;
    m_aspWindows[window] = kFrontEndWindowKinds[window].pfnMake(this);
    m_aspWindows[window]->LoadScene();
}

void CAppStateMenuInitialize::SetScreen(std::int32_t screen)
{
    // Asking for the open screen does nothing, neither settings nor window restart. OnWindowResult
    // gets round this when a screen has to start over.
    if (screen == m_iScreen)
        return;
    if (screen < 0 || screen >= SCREEN_COUNT) {
        VoskLevelLog("Front end: screen %d does not exist; back to the main menu", screen);
        screen = SCREEN_MAIN;
        if (screen == m_iScreen)
            return;
    }
    m_iScreen = screen;
    const SScreen& entry = kScreens[screen];
    // The settings must run before the sub state is set: for the film they create the player that
    // the next lines show, and for the shared windows they set title, player or mode before the
    // window opens.
    if (entry.pfnSettings)
        entry.pfnSettings(*this);
    if (screen == SCREEN_VIDEO) {
        SetSubState(m_spVideo.Get());
        return;
    }
    // A window that was not made leaves the front end with background and
    // navigation only; the end has no window: the finished one is stopped.
    SetSubState(entry.iWindow >= 0 ? m_aspWindows[entry.iWindow].Get() : nullptr);
}

void CAppStateMenuInitialize::OnWindowResult()
{
    // Needs m_iScreen to name a row of the table, which SetScreen ensures by replacing unknown
    // numbers with the main menu.
    const SScreen& entry = kScreens[m_iScreen];
    // Screens 0, 13 and 32 have no transition, so a finished state there is left alone.
    if (!entry.pfnNext)
        return;
    CAppStateWindowBase* window = entry.iWindow >= 0 ? m_aspWindows[entry.iWindow].Get() : nullptr;
    // A screen without a window, such as the film, or an empty slot counts as result 0.
    const std::int32_t result = window ? kFrontEndWindowKinds[entry.iWindow].pfnResult(window) : 0;
    // The transition may do more than choose a screen: it can set up the race, change the category
    // or end the film. It must therefore be called once per finished window.
    std::int32_t next = entry.pfnNext(*this, window, result);
    if (next == kUnlisted) {
        // A finished screen with nowhere to go would hold the front end for
        // ever: the main menu opens again.
        VoskLevelLog(
            "Front end: screen %d finished with result %d, which leads nowhere; back to the main menu",
            m_iScreen, result);
        next = SCREEN_MAIN;
    }
    if (next == m_iScreen) {
        // The same screen again: its window starts over.
        m_iScreen = SCREEN_NONE;
    }
    // For example, an unlisted result in the main menu leads to the main menu; with the screen
    // number cleared above, SetScreen does not return early and opens the window again.
    SetScreen(next);
}

std::uint32_t CAppStateMenuInitialize::GetVehicleCategory() const
{
    CAppDataManager* data = AppMenuDataManager();
    // The category lives in the saved game's quick-race role and not in this state, so the race
    // set-ups read the very value the menus wrote. Without data it reads as 0.
    return data ? data->GetGameData().GetQuickRace().m_uiRole : 0;
}

void CAppStateMenuInitialize::SetVehicleCategory(std::uint32_t category)
{
    if (CAppDataManager* data = AppMenuDataManager())
        data->GetGameData().GetQuickRace().m_uiRole = category;
}

void CAppStateMenuInitialize::SetCarScreen(std::int32_t titleTextId, std::int32_t player,
                                           std::uint32_t category)
{
    // Kept here as well as passed to the window, so the settings are remembered even if the window
    // does not exist, and screens 20 and 24 can fall back on the last category.
    m_kCarScreen.m_iTitleTextId = titleTextId;
    m_kCarScreen.m_iPlayer = player;
    m_kCarScreen.m_uiVehicleCategory = category;
    // Screens 11, 15, 16, 20, 23 and 24 share this one window, so title, player and category are
    // all written each time; one left out would carry over from the screen before.
    if (auto* car = dynamic_cast<CWinSelectCar*>(m_aspWindows[WINDOW_SELECT_CAR].Get())) {
        SetLabelTextId(car->GetTitleLabel(), titleTextId);
        car->SetPlayer(player);
        car->SetVehicleCategory(static_cast<std::int32_t>(category));
    }
}

void CAppStateMenuInitialize::SetControllerPlayer(std::int32_t player)
{
    // Remembered even when the controller window has not been made; the cast gives null then and
    // only the window's part is skipped.
    m_iControllerPlayer = player;
    if (auto* controller = dynamic_cast<CWinControllerPC*>(m_aspWindows[WINDOW_CONTROLLER_PC].Get()))
        controller->SetPlayer(player);
}

void CAppStateMenuInitialize::SetMediaMode(std::int32_t mode)
{
    // The three media lists share one window; the mode tells it which of them to show: 1, 2 or 3
    // for screens 26, 27 and 28.
    m_iMediaMode = mode;
    if (auto* media = dynamic_cast<CWinSelectMedia*>(m_aspWindows[WINDOW_SELECT_MEDIA].Get()))
        media->SetRequestedMode(mode);
}

void CAppStateMenuInitialize::SetMemoryCardMode(std::int32_t mode)
{
    // Unlike the controller player and the media mode, this mode is not kept in the state: without
    // the window the call has no effect.
    if (auto* card = dynamic_cast<CWinMemoryCard*>(m_aspWindows[WINDOW_MEMORY_CARD].Get()))
        card->SetMode(mode);
}

std::int32_t CAppStateMenuInitialize::TakePendingMessage()
{
    // Hands the message over once: the second call gives 0, which stands for no message, so a
    // refusal is not shown twice.
    const std::int32_t message = m_iPendingMessage;
    m_iPendingMessage = 0;
    return message;
}

void CAppStateMenuInitialize::StartVideo()
{
    if (CAppSoundManager* sound = GetSoundManager()) {
        // Silences music and effects for the film; EndVideo brings back the volumes from the
        // options, so the two must stay a pair.
        sound->SetGroupVolume(APP_SOUND_GROUP_MUSIC, 0.0f);
        sound->SetGroupVolume(APP_SOUND_GROUP_SFX, 0.0f);
        sound->GetMusic().Stop();
    }
    CAppDataManager* data = AppMenuDataManager();
    const VoskString name = data ? data->GetMenuData().GetSelectedVideoName() : VoskString();
    // Runs as the settings of the film screen, so the player exists when SetScreen makes it the
    // sub state a moment later. Without data the name is empty.
    m_spVideo = new CAppStateVideoPlayer(name, SCREEN_VIDEO, 0.0f, false);
}

void CAppStateMenuInitialize::EndVideo()
{
    if (CAppSoundManager* sound = GetSoundManager()) {
        // Plays on without naming a track; that was done by StartMenuMusic after the loading
        // screen.
        sound->GetMusic().Play();
        if (CAppDataManager* data = AppMenuDataManager()) {
            // The volumes come from the saved options because StartVideo overwrote the group
            // volumes without keeping them.
            const CAppGameDataOptions& options = data->GetGameData().GetOptions();
            sound->SetGroupVolume(APP_SOUND_GROUP_MUSIC, options.m_fMusicVolume);
            sound->SetGroupVolume(APP_SOUND_GROUP_SFX, options.m_fEffectsVolume);
        }
    }
    // The film is taken out as sub state first, and then the state gives up its own hold on it.
    SetSubState(nullptr);
    m_spVideo = nullptr;
}

void CAppStateMenuInitialize::SetUpMenuSounds() { AppSetUpMenuSounds(); }

void CAppStateMenuInitialize::StartMenuMusic()
{
    // Names the track before playing it. Without a sound manager the menus simply run silent.
    if (CAppSoundManager* sound = GetSoundManager()) {
        sound->GetMusic().SetTrack("menutrack");
        sound->GetMusic().Play();
    }
}

std::uint32_t CAppStateMenuInitialize::NextSeed()
{
    // A seed given from outside serves one set-up and is then used up; the next set-up draws from
    // the global generator again.
    if (m_bSeedGiven) {
        m_bSeedGiven = false;
        return m_uiSeed;
    }
    CVoskRandom& global = VoskRandomGlobal();
    // Two draws make one seed, the first moved up by 15 bits: draws 3 and 5 give 98304 ^ 5 =
    // 98309. Separate statements fix which draw comes first, which a single expression would leave
    // open.
    const std::uint32_t high = static_cast<std::uint32_t>(global.Next());
    return (high << 15) ^ static_cast<std::uint32_t>(global.Next());
}

namespace {

// A set-up over the application's data; false without it.
template <class SetUp>
bool RunSetUp(std::uint32_t seed, SetUp setUp)
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data)
        return false;
    // Without the application the settings are null and the lists from the settings file read as
    // empty: a quick race then fills up with the player's car and a one-player chase is refused.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    // Lives for this one call, so the text of GetRefusal is gone afterwards; what remains of a
    // refusal is the log line and the false result.
    CAppFrontEndRaceSetUp races(data->GetDatabase(), data->GetGameData(), data->GetMenuData(),
                                app ? app->GetMainSettings() : nullptr, seed);
    return setUp(races, data->GetLeagueData());
}

} // namespace

bool CAppStateMenuInitialize::SetUpQuickRace()
{
    // The seed is taken before the data manager is looked up, so a given seed is used up even when
    // the set-up cannot run. The same holds for the league and the chase below.
    return RunSetUp(NextSeed(), [](CAppFrontEndRaceSetUp& races, CAppLeagueData& league) {
        return races.SetUpQuickRace(league);
    });
}

bool CAppStateMenuInitialize::SetUpLeagueRace()
{
    return RunSetUp(NextSeed(), [](CAppFrontEndRaceSetUp& races, CAppLeagueData& league) {
        return races.SetUpLeagueRace(league);
    });
}

bool CAppStateMenuInitialize::SetUpRoleRace()
{
    return RunSetUp(NextSeed(), [](CAppFrontEndRaceSetUp& races, CAppLeagueData& league) {
        return races.SetUpRoleRace(league);
    });
}

std::int32_t CAppStateMenuInitialize::FinishWithRace(bool setUp)
{
    CAppDataManager* data = AppMenuDataManager();
    // The order matters: SetupGameRun is called only after the league data was filled, since a
    // refused set-up leaves it empty.
    if (setUp && data && data->SetupGameRun()) {
        SetResult(1);
        return SCREEN_DONE;
    }
    // Reached by a refused set-up, absent data or a failed SetupGameRun alike. The text waits
    // until TakePendingMessage fetches it, while the player is back in the main menu.
    m_iPendingMessage = kRaceRefusedText;
    return SCREEN_MAIN;
}

void AppRegisterFrontEnd()
{
    // Hands over a maker and builds nothing yet; a fresh state is created with the given id
    // whenever the maker is called.
    CAppGameFlowMenus::SetFrontEndMaker(
        [](std::uint32_t id) -> CAppState* { return new CAppStateMenuInitialize(id); });
}
