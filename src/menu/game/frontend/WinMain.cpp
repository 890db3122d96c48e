// The main menu (see WinMain.h).
#include "menu/game/frontend/WinMain.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/VoskMenuProperty.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/WinPopups.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"

namespace {

// Offers the main menu as four carousels and an exit button, and turns the chosen item into game
// settings and a window result. The positions and the focused column live in the menu data:
// OnShowBegin and OnShowEnd restore them, and Select writes them back before it looks the item up
// in kChoices and closes. Leaving goes another way: the button and the back action both ask a
// question, and OnPopupResult closes with the exit result only on yes. The names below are indexed
// by column, so their order has to follow the column numbers.
constexpr const char* kCarouselNames[CWinMain::COLUMN_COUNT] = {"CrsSinglePlayer", "CrsMultiPlayer",
                                                                "CrsOptions", "CrsExtras"};
constexpr std::int32_t kExitQuestion = 2022;
constexpr std::int32_t kAcceptHint = 1001;

// One row of the selection table: what an item of a column sets (-1 leaves
// the value as it is) and the result it closes with.
struct SChoice {
    std::uint32_t uiColumn;
    std::int32_t iItem;
    // The next three go to the quick race's player mode, its play mode and the menu data's game
    // kind.
    std::int32_t iTwoPlayers;
    std::int32_t iPlayMode;
    std::int32_t iGameKind;
    std::int32_t iResult;
};
// Select searches by column and item, so the order of the rows is free, but each pair may appear
// only once. For example, item 1 of the multiplayer column sets player mode 1, play mode 3 and
// game kind 0 and closes with result 6; item 1 of the single-player column leaves the play mode
// alone.
constexpr SChoice kChoices[] = {
    {CWinMain::COLUMN_SINGLE_PLAYER, 0, 0, 0, 0, 1}, {CWinMain::COLUMN_SINGLE_PLAYER, 1, 0, -1, 1, 2},
    {CWinMain::COLUMN_SINGLE_PLAYER, 2, 0, 1, 0, 3}, {CWinMain::COLUMN_SINGLE_PLAYER, 3, 0, 3, 0, 4},
    {CWinMain::COLUMN_MULTIPLAYER, 0, 1, 2, 0, 5},   {CWinMain::COLUMN_MULTIPLAYER, 1, 1, 3, 0, 6},
    {CWinMain::COLUMN_EXTRAS, 0, -1, -1, -1, 7},     {CWinMain::COLUMN_EXTRAS, 1, -1, -1, -1, 8},
    {CWinMain::COLUMN_EXTRAS, 2, -1, -1, -1, 9},     {CWinMain::COLUMN_OPTIONS, 0, -1, -1, -1, 10},
    {CWinMain::COLUMN_OPTIONS, 1, -1, -1, -1, 11},   {CWinMain::COLUMN_OPTIONS, 2, -1, -1, -1, 12},
    {CWinMain::COLUMN_OPTIONS, 3, -1, -1, -1, 13},   {CWinMain::COLUMN_OPTIONS, 4, -1, -1, -1, 14},
    {CWinMain::COLUMN_OPTIONS, 5, -1, -1, -1, 15},
};

} // namespace

CWinMain::CWinMain(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinMain"), VoskString("ScrMainMenu.nif")),
      m_akCarousels{CVoskMenuControlField(VoskString(kCarouselNames[0])),
                    CVoskMenuControlField(VoskString(kCarouselNames[1])),
                    CVoskMenuControlField(VoskString(kCarouselNames[2])),
                    CVoskMenuControlField(VoskString(kCarouselNames[3]))},
      m_kExit(VoskString("BtnExit"))
{
    SetDress(MenuDress(Hint(kAcceptHint), NoHint()));
}

CWinMain::~CWinMain() = default;

void CWinMain::BindControls()
{
    for (CVoskMenuControlField& carousel : m_akCarousels)
        BindControl(carousel);
    BindControl(m_kExit);
}

void CWinMain::RegisterEvents()
{
    for (const CVoskMenuControlField& field : m_akCarousels)
        AppRegisterCarousel(this, field, nullptr);
    RegisterButton(m_kExit, CVoskMenuEvent::Bind(this, &CWinMain::OnExit), FOCUS_SOUND_ON_LEAVE);
}

void CWinMain::OnShowBegin()
{
    CAppDataManager* data = AppMenuDataManager();
    // Without data the carousels keep the items they have.
    if (!data)
        return;
    const CAppMenuData& menu = data->GetMenuData();
    // A carousel ignores an item outside its range.
    for (std::uint32_t column = 0; column < COLUMN_COUNT; ++column)
        AppShowCarouselItem(m_akCarousels[column],
                            static_cast<std::int32_t>(menu.m_auiMainMenuPositions[column]));
}

void CWinMain::OnShowEnd()
{
    CAppDataManager* data = AppMenuDataManager();
    CAppMenuWindow* window = GetMenuWindow();
    // Returns before a pending message is taken, so it is not lost when there is no window to show
    // it in.
    if (!window)
        return;
    auto focus = [&](std::uint32_t column) {
        if (auto* control = m_akCarousels[column].GetControlAs<CVoskMenuControlInteractive>())
            window->SetFocus(control);
    };
    // Without data, or with a stored number that is no column, the focus goes to the single-player
    // column.
    const std::uint32_t column = data ? data->GetMenuData().m_uiMainMenuGroup : COLUMN_SINGLE_PLAYER;
    switch (column) {
    case COLUMN_MULTIPLAYER:
        // Through the single-player column, so moving back left lands there.
        focus(COLUMN_SINGLE_PLAYER);
        focus(COLUMN_MULTIPLAYER);
        break;
    case COLUMN_OPTIONS:
    case COLUMN_EXTRAS:
        focus(column);
        break;
    default:
        focus(COLUMN_SINGLE_PLAYER);
        break;
    }
    // A race the front end could not set up is explained here.
    if (auto* front = dynamic_cast<CAppStateMenuInitialize*>(GetOwner()))
        if (const std::int32_t message = front->TakePendingMessage())
            ShowPopup(POPUP_INFO, message);
}

void CWinMain::OnPopupResult(std::uint32_t answer)
{
    const bool exitAsked = m_bAskingExit;
    // Cleared on every answer, so a yes counts only for the question just asked. Any other answer
    // leaves the menu open.
    m_bAskingExit = false;
    if (!exitAsked || answer != CWinYesNo::RESULT_YES)
        return;
    m_iResult = RESULT_EXIT;
    SetResult(static_cast<std::uint32_t>(m_iResult));
    Close();
}

void CWinMain::OnExit(CVoskMenuNode*)
{
    PlayConfirmSound();
    AskExit();
}

void CWinMain::AskExit()
{
    // Set before the popup opens; without it OnPopupResult would ignore the answer.
    m_bAskingExit = true;
    ShowPopup(POPUP_YES_NO, kExitQuestion);
}

bool CWinMain::OnActionPressed(std::int32_t) { return false; }

bool CWinMain::OnActionReleased(std::int32_t action)
{
    // Back from the main menu is the exit button's question.
    if (action == CVoskMenuControl::ACTION_BACK) {
        PlayCancelSound();
        AskExit();
        return true;
    }
    if (action != CVoskMenuControl::ACTION_SELECT)
        return false;
    CAppMenuWindow* window = GetMenuWindow();
    const CVoskMenuControlInteractive* focus = window ? window->GetFocus() : nullptr;
    // The exit button takes its own click.
    if (focus && focus == m_kExit.GetControlAs<CVoskMenuControlInteractive>())
        return false;
    Select();
    PlayConfirmSound();
    return true;
}

void CWinMain::Select()
{
    CAppDataManager* data = AppMenuDataManager();
    // Without data the menu stays open, as there is nowhere to put the choice.
    if (!data)
        return;
    CAppMenuData& menu = data->GetMenuData();
    CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
    // The positions of all four columns are kept, not just the focused one, so the menu comes back
    // as it was left. A column without an item keeps its old position.
    for (std::uint32_t column = 0; column < COLUMN_COUNT; ++column)
        if (const CVoskMenuPropertyInt* item = AppCarouselItem(m_akCarousels[column]))
            menu.m_auiMainMenuPositions[column] = static_cast<std::uint32_t>(item->GetTarget());

    CAppMenuWindow* window = GetMenuWindow();
    const CVoskMenuControlInteractive* focus = window ? window->GetFocus() : nullptr;
    for (std::uint32_t column = 0; column < COLUMN_COUNT; ++column) {
        if (!focus || focus != m_akCarousels[column].GetControlAs<CVoskMenuControlInteractive>())
            continue;
        // The -1 stands for a carousel without an item and matches no row of the table.
        const std::int32_t item = AppCarouselTarget(m_akCarousels[column], -1);
        // OnShowEnd reads this to put the focus back on the same column.
        menu.m_uiMainMenuGroup = column;
        for (const SChoice& choice : kChoices) {
            if (choice.uiColumn != column || choice.iItem != item)
                continue;
            // A negative entry is skipped before the cast, which would otherwise store it as a
            // huge unsigned number.
            if (choice.iTwoPlayers >= 0)
                quick.m_uiPlayerMode = static_cast<std::uint32_t>(choice.iTwoPlayers);
            if (choice.iPlayMode >= 0)
                quick.m_uiPlayMode = static_cast<std::uint32_t>(choice.iPlayMode);
            if (choice.iGameKind >= 0)
                menu.SetGameKind(static_cast<std::uint32_t>(choice.iGameKind));
            m_iResult = choice.iResult;
            SetResult(static_cast<std::uint32_t>(m_iResult));
        }
        // Only one control holds the focus, so the remaining columns need no look.
        break;
    }
    // Reached without a matching row as well: the window then closes with no result set here.
    Close();
}
