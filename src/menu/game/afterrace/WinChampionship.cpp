// The championship and league selection (see WinChampionship.h).
#include "menu/game/afterrace/WinChampionship.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/afterrace/LeagueRules.h"

namespace {

// Runs the two selection screens, one for the championship and one for a league within it, and
// stores the picks in the menu data. In both windows the constructor names the controls,
// BindControls binds them, RegisterEvents ties each button to Select with its index, OnShowBegin
// fills the screen from the saved progress and OnShowEnd sets the focus. The league screen works
// on the championship index that the championship screen stored, so that index must be set before
// it is shown. A pick closes the window with result 1, going back with result 2.
constexpr std::int32_t kSelectTextBack = 1004;
constexpr std::int32_t kSelectTextConfirm = 1036;
constexpr std::int32_t kSelectTextLocked = 1037;
constexpr std::int32_t kSelectTextLeagueTitle = 2509;
constexpr std::int32_t kSelectTextLeagueNumber = 2635;

CVoskMenuControlLabel* SelectLabel(CVoskMenuControlField& field)
{
    return field.GetControlAs<CVoskMenuControlLabel>();
}

void FocusButton(CAppStateWindowBase& window, CVoskMenuControlField& field)
{
    // Does nothing when the window has no menu window or the field holds no button.
    CAppMenuWindow* menu = window.GetMenuWindow();
    if (auto* button = field.GetControlAs<CVoskMenuControlButton>(); menu && button)
        menu->SetFocus(button);
}

// The selection screens' dress.
constexpr CAppStateWindow::SDress kSelectionDress = CAppStateWindow::MenuDress(
    CAppStateWindow::Hint(kSelectTextConfirm), CAppStateWindow::Hint(kSelectTextBack));

// The progress of the saved game, or null without game data.
CAppGameDataChampionship* SavedProgress()
{
    // Points at the saved game's own progress. Callers take null as nothing locked and nothing
    // completed.
    CAppDataManager* data = AppMenuDataManager();
    return data ? &data->GetGameData().GetChampionship() : nullptr;
}

// Back closes with result 2.
bool BackCloses(CAppStateWindow& window, std::int32_t action, std::int32_t& result)
{
    if (action != CVoskMenuControl::ACTION_BACK)
        return false;
    // Taken by reference so that this shared helper can set either window's result, and set before
    // closing so that it is in place when the window goes. Other actions leave it unchanged.
    result = 2;
    return window.BackAndClose();
}

} // namespace

// ------------------------------------------------------------ championships

CWinChampionship::CWinChampionship(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinChampionship"), VoskString("ScrChampionship.nif"))
{
    SetDress(kSelectionDress);
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        // Control names count from 1 while the arrays count from 0: index 0 belongs to
        // BtnChampionship1.
        const int n = static_cast<int>(i + 1);
        m_akButtons[i].SetName(VoskString::Format("BtnChampionship%d", n));
        m_akValues[i].SetName(VoskString::Format("LblChampionship%dValue", n));
        m_akLocked[i].SetName(VoskString::Format("LblChampionship%dLocked", n));
    }
}

CWinChampionship::~CWinChampionship() = default;

void CWinChampionship::BindControls()
{
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        BindControl(m_akButtons[i]);
        BindControl(m_akValues[i]);
        BindControl(m_akLocked[i]);
    }
}

void CWinChampionship::RegisterEvents()
{
    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (std::uint32_t i = 0; i < kButtons; ++i)
        RegisterButton(m_akButtons[i],
                       CVoskMenuEvent::BindCallable(
                           this, [i](CWinChampionship& window, CVoskMenuNode*) { window.Select(i); }),
                       FOCUS_SOUND_ON_LEAVE);
}

void CWinChampionship::OnShowBegin()
{
    const CAppGameDataChampionship* progress = SavedProgress();
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        const bool locked = progress && progress->m_aucLocked[i] != 0;
        // Both branches write the label, so a championship unlocked since the last showing does
        // not keep its old locked text.
        if (locked)
            SetLabelTextId(SelectLabel(m_akLocked[i]), kSelectTextLocked);
        else
            SetLabelText(SelectLabel(m_akLocked[i]), VoskString());
        const std::uint32_t done = progress ? progress->CountCompletedRaces(i) : 0;
        // Two completed leagues read 2/4; without game data each button reads 0/4.
        SetLabelText(SelectLabel(m_akValues[i]), VoskString::Format("%u/4", done));
    }
}

void CWinChampionship::OnShowEnd()
{
    // 4 (every championship done) or anything past the four: the first.
    const CAppGameDataChampionship* progress = SavedProgress();
    // The saved value serves here as a championship index: 2 focuses the third button.
    const std::uint32_t last = progress ? progress->m_uiCurrentLeague : 0;
    FocusButton(*this, m_akButtons[last < kButtons ? last : 0]);
}

void CWinChampionship::Select(std::uint32_t index)
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data || index >= kButtons)
        return;
    // A locked championship only plays the denied sound: the window stays open and neither the
    // menu data nor the result changes.
    if (data->GetGameData().GetChampionship().m_aucLocked[index] != 0) {
        PlayDeniedSound();
        return;
    }
    // Stored before Close, so the new championship is already current when the window's closing is
    // acted on.
    data->GetMenuData().m_uiCurrentChampionship = index;
    PlayConfirmSound();
    m_iResult = 1;
    Close();
}

bool CWinChampionship::OnActionReleased(std::int32_t action) { return BackCloses(*this, action, m_iResult); }

// ------------------------------------------------------------------ leagues

CWinLeague::CWinLeague(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinLeague"), VoskString("ScrLeague.nif")),
      m_kTitle(VoskString("LblLeagueTitle")), m_kLeagueInfo(VoskString("LblLeagueInfo")),
      m_kInfo(VoskString("LblInfo"))
{
    SetDress(kSelectionDress);
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        const int n = static_cast<int>(i + 1);
        m_akButtons[i].SetName(VoskString::Format("BtnLeague%d", n));
        m_akCompleted[i].SetName(VoskString::Format("LblLeagueCompleted%d", n));
    }
}

CWinLeague::~CWinLeague() = default;

void CWinLeague::BindControls()
{
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        BindControl(m_akButtons[i]);
        BindControl(m_akCompleted[i]);
    }
    BindControl(m_kTitle);
    BindControl(m_kLeagueInfo);
    BindControl(m_kInfo);
}

void CWinLeague::RegisterEvents()
{
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        RegisterButton(
            m_akButtons[i],
            CVoskMenuEvent::BindCallable(this, [i](CWinLeague& window, CVoskMenuNode*) { window.Select(i); }),
            FOCUS_SOUND_ON_LEAVE);
        // Entering focus also updates the info texts, through OnActivate. The cast gives null when
        // the control is missing or not a button, and that button then gets no such event.
        if (auto* button = m_akButtons[i].GetControlAs<CVoskMenuControlButton>())
            button->GetFocussed().AddEnteredTrue(CVoskMenuEvent::BindCallable(
                this, [](CWinLeague& window, CVoskMenuNode*) { window.OnActivate(); }));
    }
}

void CWinLeague::OnShowBegin()
{
    CAppDataManager* data = AppMenuDataManager();
    std::uint32_t c = 0;
    // The index c may be used only when known is true. The progress pointer below stays null
    // otherwise, which keeps a bad index away from the race table.
    const bool known = data && CurrentChampionshipIndex(*data, c);
    SetLabelText(SelectLabel(m_kTitle),
                 known ? FormatMenuText(kSelectTextLeagueTitle,
                                        ChampionshipNameText(data->GetDatabase(), c).GetChars())
                       : VoskString());
    const CAppGameDataChampionship* progress = known ? &data->GetGameData().GetChampionship() : nullptr;
    // Buttons are shown up to and including the first league not completed. With only league 1
    // completed, buttons 1 and 2 are visible and 3 and 4 hidden; without a valid championship only
    // button 1 is.
    bool reachable = true;
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        const bool completed = progress && progress->m_aaucRaceWon[c][i] != 0;
        if (CVoskMenuControl* label = m_akCompleted[i].GetControl())
            label->SetVisible(completed);
        if (CVoskMenuControl* button = m_akButtons[i].GetControl())
            button->SetVisible(reachable);
        // Cleared only after this button was shown, so the first uncompleted league itself can
        // still be chosen.
        if (!completed)
            reachable = false;
    }
}

void CWinLeague::OnShowEnd()
{
    CAppDataManager* data = AppMenuDataManager();
    std::uint32_t c = 0;
    if (!data || !CurrentChampionshipIndex(*data, c)) {
        FocusButton(*this, m_akButtons[0]);
        return;
    }
    const CAppGameDataChampionship& progress = data->GetGameData().GetChampionship();
    // Focus goes to the first league not yet completed, which is also the last button OnShowBegin
    // left visible.
    for (std::uint32_t i = 0; i < kButtons; ++i)
        if (progress.m_aaucRaceWon[c][i] == 0) {
            FocusButton(*this, m_akButtons[i]);
            return;
        }
    // Reached only when all four leagues are completed: the focus returns to the league last set
    // in the menu data, or to the first if that index is out of range.
    const std::uint32_t current = data->GetMenuData().GetChampionship(c).m_uiValue;
    FocusButton(*this, m_akButtons[current < kButtons ? current : 0]);
}

// The focus event brings no index, so the buttons are searched for the first one whose focus is
// requested, and the texts are set for that league.
void CWinLeague::OnActivate()
{
    CAppDataManager* data = AppMenuDataManager();
    for (std::uint32_t i = 0; i < kButtons; ++i) {
        auto* button = m_akButtons[i].GetControlAs<CVoskMenuControlButton>();
        if (!button || !button->GetFocussed().GetRequested())
            continue;
        // The league number texts have consecutive ids in button order: the third button (i = 2)
        // shows text 2637.
        SetLabelTextId(SelectLabel(m_kLeagueInfo), kSelectTextLeagueNumber + static_cast<std::int32_t>(i));
        std::uint32_t c = 0;
        // Without a valid championship the description label keeps its previous text.
        if (data && CurrentChampionshipIndex(*data, c))
            SetLabelTextId(SelectLabel(m_kInfo),
                           data->GetMenuData().GetChampionship(c).m_akLeagues[i].m_iDescriptionId);
        return;
    }
}

void CWinLeague::Select(std::uint32_t index)
{
    CAppDataManager* data = AppMenuDataManager();
    std::uint32_t c = 0;
    // No lock is tested here; the limit to reachable leagues rests on OnShowBegin hiding the later
    // buttons. The index is checked against the championship tables before the pick is stored as
    // that championship's current league.
    if (data && index < kButtons && CurrentChampionshipIndex(*data, c))
        data->GetMenuData().SetChampionshipCounter(c, index);
    m_iResult = 1;
    PlayConfirmSound();
    Close();
}

bool CWinLeague::OnActionReleased(std::int32_t action) { return BackCloses(*this, action, m_iResult); }
