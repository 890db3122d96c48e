// The after-race menu (see AppStateMenuFinalize.h).
#include "menu/game/afterrace/AppStateMenuFinalize.h"

#include "app/frame/NiApplication.h"
#include "engine/render/NiRenderer.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/afterrace/AfterRaceRun.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menu/game/afterrace/WinLeagueOutcome.h"
#include "menu/game/afterrace/WinRaceResults.h"
#include "menu/game/afterrace/WinRetry.h"

#include <iterator>

namespace {

using Menu = CAppStateMenuFinalize;

// How a window of a slot is made, and how its screen reads its result.
struct SAfterRaceWindowKind {
    // May be null: CreateWindows() then leaves the slot empty, and ShowWindow() deals with that
    // when a screen asks for it.
    CAppStateWindow* (*pfnMake)(CAppStateMenuBase* owner);
    // Has to be written for the same class as the maker beside it, since the readers cast the
    // window down without a check.
    std::int32_t (*pfnResult)(const CAppStateWindow* window);
};

// Gives the different constructors one signature, so that they fit in a table. The new window is
// kept by the counted pointer it is assigned to in CreateWindows().
template <class T>
CAppStateWindow* MakeAfterRaceWindow(CAppStateMenuBase* owner)
{
    return new T(owner);
}

template <class T>
std::int32_t ResultCodeOf(const CAppStateWindow* window)
{
    return static_cast<const T*>(window)->GetResultCode();
}

// The league's windows keep their result apart from the state's.
template <class T>
std::int32_t LeagueResultOf(const CAppStateWindow* window)
{
    // The qualified name selects the GetResult() of CWinLeagueWindow, even where another function
    // of that name would be found first.
    return static_cast<const T*>(window)->CWinLeagueWindow::GetResult();
}

// Windows whose screens take any result.
std::int32_t AnyResult(const CAppStateWindow*) { return 0; }

// The windows in the order they are made; a slot without a maker (or a
// window that could not be made) ends the run at its screen.
const SAfterRaceWindowKind kAfterRaceWindowKinds[Menu::WINDOW_COUNT] = {
    {&MakeAfterRaceWindow<CWinChampionshipCompleted>, &LeagueResultOf<CWinChampionshipCompleted>},
    {&MakeAfterRaceWindow<CWinChampionshipUnlock>, &LeagueResultOf<CWinChampionshipUnlock>},
    {&MakeAfterRaceWindow<CWinFinishRace>, &AnyResult},
    {&MakeAfterRaceWindow<CWinLeagueCompleted>, &LeagueResultOf<CWinLeagueCompleted>},
    {&MakeAfterRaceWindow<CWinLeagueResults>, &LeagueResultOf<CWinLeagueResults>},
    {&MakeAfterRaceWindow<CWinLeagueUnlock>, &LeagueResultOf<CWinLeagueUnlock>},
    {&MakeAfterRaceWindow<CWinMemoryCard>, &AnyResult},
    {&MakeAfterRaceWindow<CWinRaceResults>, &ResultCodeOf<CWinRaceResults>},
    {&MakeAfterRaceWindow<CWinRetry>, &ResultCodeOf<CWinRetry>},
    {&MakeAfterRaceWindow<CWinInputName>, &AnyResult},
};

// The window each screen shows.
const std::int32_t kScreenWindows[Menu::SCREEN_COUNT] = {
    Menu::WINDOW_NONE,
    Menu::WINDOW_FINISH_RACE,
    Menu::WINDOW_RACE_RESULTS,
    Menu::WINDOW_RETRY,
    Menu::WINDOW_LEAGUE_RESULTS,
    Menu::WINDOW_LEAGUE_COMPLETED,
    Menu::WINDOW_LEAGUE_UNLOCK,
    Menu::WINDOW_CHAMPIONSHIP_COMPLETED,
    Menu::WINDOW_CHAMPIONSHIP_UNLOCK,
    Menu::WINDOW_NONE,
    Menu::WINDOW_NONE,
    Menu::WINDOW_INPUT_NAME,
    Menu::WINDOW_INPUT_NAME,
    Menu::WINDOW_MEMORY_CARD,
    Menu::WINDOW_NONE,
};

// What happens besides the move.
enum class EStep : std::uint8_t {
    NONE,
    // Runs before the highscore checks, which is why those look up the race by m_uiLastRaceRun
    // instead of by the current one.
    SET_UP_NEXT_RACE,
    STORE_NAME_PLAYER1,
    STORE_NAME_PLAYER2,
};

// A finished window's result on a screen leads to the next screen, with a
// choice for the game flow (none: the choice is kept).
constexpr std::int32_t kAnyResult = -1;
// The screen after the save: the retry question after a single race.
constexpr std::int32_t kAfterSave = -1;

// One rule of the flow. OnWindowResult() takes the first row that fits, so a row with kAnyResult
// would hide later rows of the same screen.
struct STransition {
    std::int32_t m_iScreen;
    std::int32_t m_iResult;
    // Set before the highscore and save screens are reached; their rows carry CHOICE_NONE so that
    // it survives them.
    std::uint32_t m_uiChoice;
    // A screen, or kAfterSave, which is resolved only when the row is used because it depends on
    // the kind of run.
    std::int32_t m_iNext;
    EStep m_eStep;
};

// Two paths as examples. In a league, standings ending with 1 choose the next league race and set
// it up, then pass through the highscore checks and the save to SCREEN_DONE. In a single race,
// results ending with 1 go through the same checks and save, then to the retry question, whose 1
// or 2 makes the choice.
const STransition kTransitions[] = {
    {Menu::SCREEN_OUTCOME, kAnyResult, Menu::CHOICE_NONE, Menu::SCREEN_RESULTS, EStep::NONE},
    {Menu::SCREEN_RESULTS, 1, Menu::CHOICE_NONE, Menu::SCREEN_HIGHSCORE_PLAYER1, EStep::NONE},
    {Menu::SCREEN_RESULTS, 2, Menu::CHOICE_NONE, Menu::SCREEN_STANDINGS, EStep::NONE},
    {Menu::SCREEN_RESULTS, 3, Menu::CHOICE_NONE, Menu::SCREEN_LEAGUE_COMPLETED, EStep::NONE},
    {Menu::SCREEN_RETRY, 1, Menu::CHOICE_RETRY, Menu::SCREEN_DONE, EStep::NONE},
    {Menu::SCREEN_RETRY, 2, Menu::CHOICE_MENUS, Menu::SCREEN_DONE, EStep::NONE},
    {Menu::SCREEN_STANDINGS, 1, Menu::CHOICE_NEXT_LEAGUE_RACE, Menu::SCREEN_HIGHSCORE_PLAYER1,
     EStep::SET_UP_NEXT_RACE},
    {Menu::SCREEN_STANDINGS, 2, Menu::CHOICE_NONE, Menu::SCREEN_LEAGUE_COMPLETED, EStep::NONE},
    {Menu::SCREEN_LEAGUE_COMPLETED, 1, Menu::CHOICE_NONE, Menu::SCREEN_LEAGUE_UNLOCK, EStep::NONE},
    {Menu::SCREEN_LEAGUE_COMPLETED, 2, Menu::CHOICE_LEAGUE_COMPLETED, Menu::SCREEN_HIGHSCORE_PLAYER1,
     EStep::NONE},
    {Menu::SCREEN_LEAGUE_COMPLETED, 3, Menu::CHOICE_NONE, Menu::SCREEN_CHAMPIONSHIP_COMPLETED, EStep::NONE},
    {Menu::SCREEN_LEAGUE_UNLOCK, 2, Menu::CHOICE_LEAGUE_COMPLETED, Menu::SCREEN_HIGHSCORE_PLAYER1,
     EStep::NONE},
    {Menu::SCREEN_LEAGUE_UNLOCK, 3, Menu::CHOICE_NONE, Menu::SCREEN_CHAMPIONSHIP_COMPLETED, EStep::NONE},
    {Menu::SCREEN_CHAMPIONSHIP_COMPLETED, 1, Menu::CHOICE_NONE, Menu::SCREEN_CHAMPIONSHIP_UNLOCK,
     EStep::NONE},
    {Menu::SCREEN_CHAMPIONSHIP_COMPLETED, 2, Menu::CHOICE_CHAMPIONSHIP_COMPLETED,
     Menu::SCREEN_HIGHSCORE_PLAYER1, EStep::NONE},
    {Menu::SCREEN_CHAMPIONSHIP_UNLOCK, 2, Menu::CHOICE_CHAMPIONSHIP_COMPLETED, Menu::SCREEN_HIGHSCORE_PLAYER1,
     EStep::NONE},
    {Menu::SCREEN_NAME_PLAYER1, kAnyResult, Menu::CHOICE_NONE, Menu::SCREEN_HIGHSCORE_PLAYER2,
     EStep::STORE_NAME_PLAYER1},
    {Menu::SCREEN_NAME_PLAYER2, kAnyResult, Menu::CHOICE_NONE, Menu::SCREEN_SAVE, EStep::STORE_NAME_PLAYER2},
    {Menu::SCREEN_SAVE, kAnyResult, Menu::CHOICE_NONE, kAfterSave, EStep::NONE},
};

// Prompts of the name entry: one player, and each of two players.
constexpr std::int32_t kTextNamePrompt = 3054;
constexpr std::int32_t kTextNamePromptPlayer1 = 3055;
constexpr std::int32_t kTextNamePromptPlayer2 = 3056;

} // namespace

CAppStateMenuFinalize::CAppStateMenuFinalize(std::uint32_t id)
    : CAppStateMenu(VoskString("AppStateMenuFinalize"), id)
{
}

CAppStateMenuFinalize::~CAppStateMenuFinalize()
{
    // The windows go while their owner is still this menu.
    Stop();
}

std::int32_t CAppStateMenuFinalize::WindowOfScreen(std::int32_t screen)
{
    return screen >= 0 && screen < SCREEN_COUNT ? kScreenWindows[screen] : WINDOW_NONE;
}

// Null for an index out of range, WINDOW_NONE included, and for an empty slot, so callers need
// only one test.
CAppStateWindow* CAppStateMenuFinalize::GetWindow(std::int32_t window) const
{
    return window >= 0 && window < WINDOW_COUNT ? m_aspWindows[window].Get() : nullptr;
}

// The cast here and in the getters below holds because each slot is filled by the table's maker
// for that class. The table's order therefore has to match the WINDOW_ numbers.
CWinFinishRace* CAppStateMenuFinalize::GetFinishRaceWindow() const
{
    return static_cast<CWinFinishRace*>(GetWindow(WINDOW_FINISH_RACE));
}

CWinRaceResults* CAppStateMenuFinalize::GetRaceResultsWindow() const
{
    return static_cast<CWinRaceResults*>(GetWindow(WINDOW_RACE_RESULTS));
}

CWinRetry* CAppStateMenuFinalize::GetRetryWindow() const
{
    return static_cast<CWinRetry*>(GetWindow(WINDOW_RETRY));
}

CWinInputName* CAppStateMenuFinalize::GetInputNameWindow() const
{
    return static_cast<CWinInputName*>(GetWindow(WINDOW_INPUT_NAME));
}

CWinMemoryCard* CAppStateMenuFinalize::GetMemoryCardWindow() const
{
    return static_cast<CWinMemoryCard*>(GetWindow(WINDOW_MEMORY_CARD));
}

// Can run before OnStart(), when the menu is made with loading at once. It runs the base class's
// start itself, and m_bWindowsCreated keeps OnStart() from doing all this a second time.
void CAppStateMenuFinalize::CreateWindows()
{
    CAppStateMenu::OnStart();
    CreatePopups();
    for (std::int32_t i = 0; i < WINDOW_COUNT; ++i)
        m_aspWindows[i] = kAfterRaceWindowKinds[i].pfnMake ? kAfterRaceWindowKinds[i].pfnMake(this) : nullptr;
    for (CVoskRCPtr<CAppStateWindow>& window : m_aspWindows)
        if (window.IsValid())
            window->LoadScene();
    m_bWindowsCreated = true;
}

void CAppStateMenuFinalize::OnStart()
{
    if (CAppDataManager* data = AppMenuDataManager())
        data->GetMenuData().m_uiMenuContext = kMenuContext;
    if (!m_bWindowsCreated)
        CreateWindows();
    // SetScreen() ignores a move to the current screen, so the old value has to go first: a menu
    // stopped on SCREEN_OUTCOME would otherwise start again without showing a window.
    m_iScreen = SCREEN_NONE;
    m_iSaveCount = 0;
    SetScreen(SCREEN_OUTCOME);
}

void CAppStateMenuFinalize::OnStop()
{
    // The shown window is taken out as sub-state before the slots below release their references.
    SetSubState(nullptr);
    CAppStateMenu::OnStop();
    // The windows are released next, so the following start has to make them again.
    m_bWindowsCreated = false;
    for (CVoskRCPtr<CAppStateWindow>& window : m_aspWindows)
        window = nullptr;
    if (CAppDataManager* data = AppMenuDataManager()) {
        data->GetMenuData().ResetLeagueEntries();
        data->GetMenuData().ResetTrackEntries();
    }
}

void CAppStateMenuFinalize::DoUpdate()
{
    CAppStateMenu::DoUpdate();
    // Read after the base update, so a window that has finished by then leads on in the same
    // frame.
    CAppState* current = GetSubState();
    if (current && current->IsFinished())
        OnWindowResult();
    else if (m_iScreen == SCREEN_DONE && !IsFinished())
        SetFinished(true); // reached while starting, which clears the flag after
}

void CAppStateMenuFinalize::DoRender(std::uint32_t pass)
{
    // The menu stands over the race's picture, not in its depth.
    if (NiApplication* app = GetApplication())
        if (NiRenderer* renderer = app->GetRenderer())
            renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_ZBUFFER);
    CAppStateMenu::DoRender(pass);
}

bool CAppStateMenuFinalize::IsSingleRace() const
{
    const CAppLeagueData* league = AfterRaceLeagueData();
    // Missing league data counts as a single race, which leads to the retry question and not to a
    // league screen.
    return !league || !IsLeagueRun(*league);
}

void CAppStateMenuFinalize::ShowWindow(std::int32_t window)
{
    CAppStateWindow* shown = GetWindow(window);
    if (!shown) {
        // A screen without its window could never finish: the run goes back
        // to the menus.
        VoskLevelLog("after race: screen %d has no window; back to the menus", m_iScreen);
        SetSubState(nullptr);
        // Replaces any choice an earlier row has made, such as the next league race, since the run
        // did not get through its screens.
        SetChoice(CHOICE_MENUS);
        SetScreen(SCREEN_DONE);
        return;
    }
    SetSubState(shown);
}

void CAppStateMenuFinalize::SetChoice(std::uint32_t choice)
{
    if (CAppDataManager* data = AppMenuDataManager())
        data->SetAfterRaceChoice(choice);
}

// Enters a screen and shows its window. Screens that only decide something call SetScreen() again,
// so one call can pass several: if neither player has a highscore, SCREEN_HIGHSCORE_PLAYER1 leads
// to SCREEN_HIGHSCORE_PLAYER2 and on to SCREEN_SAVE, and the call returns with the memory-card
// window shown.
void CAppStateMenuFinalize::SetScreen(std::int32_t screen)
{
    if (screen == m_iScreen)
        return;
    // Set before the switch, because the nested calls move it further and must not be overwritten
    // by the outer one on return.
    m_iScreen = screen;
    switch (screen) {
    case SCREEN_NONE:
        SetSubState(nullptr);
        break;
    case SCREEN_RESULTS: {
        // A chase has no results table.
        const CAppLeagueData* league = AfterRaceLeagueData();
        // A single chase goes straight to the retry question, past the name entry and the save; a
        // league chase goes on as if the results had ended with 3.
        if (league && league->m_uiPlayMode == CGameRunSettings::PLAY_MODE_VERSUS_COP)
            SetScreen(IsSingleRace() ? SCREEN_RETRY : SCREEN_LEAGUE_COMPLETED);
        else
            ShowWindow(WINDOW_RACE_RESULTS);
        break;
    }
    case SCREEN_HIGHSCORE_PLAYER1:
        SetScreen(QualifiesForHighscore(1) ? SCREEN_NAME_PLAYER1 : SCREEN_HIGHSCORE_PLAYER2);
        break;
    case SCREEN_HIGHSCORE_PLAYER2:
        SetScreen(QualifiesForHighscore(2) ? SCREEN_NAME_PLAYER2 : SCREEN_SAVE);
        break;
    case SCREEN_NAME_PLAYER1:
        ShowNameEntry(1);
        break;
    case SCREEN_NAME_PLAYER2:
        ShowNameEntry(2);
        break;
    case SCREEN_SAVE:
        if (CWinMemoryCard* card = GetMemoryCardWindow())
            card->SetMode(CWinMemoryCard::MODE_SAVE);
        ++m_iSaveCount;
        ShowWindow(WINDOW_MEMORY_CARD);
        break;
    case SCREEN_DONE:
        SetSubState(nullptr);
        // DoUpdate() sets this again if the screen was reached during the start.
        SetFinished(true);
        break;
    default:
        // Covers the screens with a fixed window. A number outside the table gives WINDOW_NONE,
        // which ShowWindow() turns into a return to the menus.
        ShowWindow(WindowOfScreen(screen));
        break;
    }
}

// Tells whether the player's best lap belongs in the list of the track just raced. Any missing
// piece, such as the second racer or the track's list, means no, and the flow goes on without a
// name entry.
bool CAppStateMenuFinalize::QualifiesForHighscore(std::uint32_t player) const
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data)
        return false;
    const CAppLeagueData& league = data->GetLeagueData();
    const CAppLeagueRacerData* racer = league.FindRacerData(player);
    // The race just run: the standings may have prepared the next one.
    const CAppLeagueTrackData* race = league.GetRace(league.m_uiLastRaceRun);
    if (!racer || !race)
        return false;
    const CAppGameDataTrackHighscores* list =
        data->GetGameData().GetHighscores().GetTrackHighscores(static_cast<std::int32_t>(race->m_uiTrackId));
    return list && list->IsHighscore(racer->GetBestLap());
}

void CAppStateMenuFinalize::ShowNameEntry(std::uint32_t player)
{
    CWinInputName* entry = GetInputNameWindow();
    CAppDataManager* data = AppMenuDataManager();
    if (entry && data) {
        const bool two = IsTwoPlayerRun(data->GetLeagueData());
        // Player 1 alone gets text 3054, player 1 of two gets 3055, and player 2 gets 3056.
        const std::int32_t prompt =
            player == 2 ? kTextNamePromptPlayer2 : (two ? kTextNamePromptPlayer1 : kTextNamePrompt);
        // The window's controls exist once its scene is loaded.
        entry->LoadScene();
        SetLabelTextId(entry->GetInfoLabel(), prompt);
        // Players count from 1 but stored names from 0, so player 2 is offered name 1.
        entry->SetDefaultName(data->GetGameData().GetName(player - 1));
        // A single player may type with any device; with two, each entry listens only to the
        // player it is for.
        entry->SetPlayerBinding(
            !two ? CWinInputName::BINDING_ANY
                 : (player == 2 ? CWinInputName::BINDING_PLAYER2 : CWinInputName::BINDING_PLAYER1));
    }
    // Also reached when the set-up was skipped: a missing window is then handled there, so the
    // flow cannot stall.
    ShowWindow(WINDOW_INPUT_NAME);
}

// Enters the typed name with the best lap in the highscore list and keeps it as the player's name.
// It finds the racer and race as QualifiesForHighscore() does, so the entry goes into the list
// that was tested.
void CAppStateMenuFinalize::StoreNameEntry(std::uint32_t player)
{
    CWinInputName* entry = GetInputNameWindow();
    CAppDataManager* data = AppMenuDataManager();
    if (!entry || !data)
        return;
    VoskString name = entry->GetTypedText();
    // The cut comes before both uses, so the list and the stored name hold the same text within
    // the limit.
    if (name.GetLength() > CWinInputName::kMaxNameLength)
        name = name.Mid(0, CWinInputName::kMaxNameLength);
    CAppGameData& game = data->GetGameData();
    const CAppLeagueData& league = data->GetLeagueData();
    if (const CAppLeagueRacerData* racer = league.FindRacerData(player))
        if (const CAppLeagueTrackData* race = league.GetRace(league.m_uiLastRaceRun))
            if (CAppGameDataTrackHighscores* list =
                    game.GetHighscores().GetTrackHighscores(static_cast<std::int32_t>(race->m_uiTrackId)))
                list->Insert(racer->GetBestLap(), name);
    // Done even if no list took the lap; ShowNameEntry() offers this name as the default next
    // time.
    game.SetName(player - 1, name);
}

// Without a window or reader the result is 0, which fits only the rows that accept any result.
std::int32_t CAppStateMenuFinalize::ResultOf(std::int32_t window) const
{
    const CAppStateWindow* shown = GetWindow(window);
    if (!shown || window < 0 || window >= WINDOW_COUNT || !kAfterRaceWindowKinds[window].pfnResult)
        return 0;
    return kAfterRaceWindowKinds[window].pfnResult(shown);
}

// Looks up the finished window's result in the table, then does the row's step, sets its choice
// and moves on, in that order.
void CAppStateMenuFinalize::OnWindowResult()
{
    const std::int32_t result = ResultOf(WindowOfScreen(m_iScreen));
    for (const STransition& move : kTransitions) {
        if (move.m_iScreen != m_iScreen || (move.m_iResult != kAnyResult && move.m_iResult != result))
            continue;
        // The step has to come before the move. Both players type into the same window, so player
        // 1's text must be stored before player 2's entry replaces it, and player 2's check should
        // already see player 1's lap in the list.
        switch (move.m_eStep) {
        case EStep::SET_UP_NEXT_RACE:
            if (CAppDataManager* data = AppMenuDataManager())
                data->SetupGameRun();
            break;
        case EStep::STORE_NAME_PLAYER1:
            StoreNameEntry(1);
            break;
        case EStep::STORE_NAME_PLAYER2:
            StoreNameEntry(2);
            break;
        case EStep::NONE:
            break;
        }
        if (move.m_uiChoice != CHOICE_NONE)
            SetChoice(move.m_uiChoice);
        // After the save, a single race goes on to the retry question, while a league run is done
        // with the choice it already has.
        SetScreen(move.m_iNext == kAfterSave ? (IsSingleRace() ? SCREEN_RETRY : SCREEN_DONE) : move.m_iNext);
        return;
    }
    // A result no screen expects would leave the finished window standing
    // for ever.
    VoskLevelLog("after race: screen %d ended with result %d, which leads nowhere; back to the menus",
                 m_iScreen, result);
    SetChoice(CHOICE_MENUS);
    SetScreen(SCREEN_DONE);
}

void AppRegisterAfterRaceMenu()
{
    CAppRaceMenus::SetAfterRaceMenuMaker(
        [](std::uint32_t id, bool loadNow, CGameControllerBase*) -> CAppState* {
            // With loadNow the windows and scenes are made here, ahead of the start; otherwise
            // OnStart() makes them. The controller argument is not used.
            auto* menu = new CAppStateMenuFinalize(id);
            if (loadNow)
                menu->CreateWindows();
            return menu;
        });
}
