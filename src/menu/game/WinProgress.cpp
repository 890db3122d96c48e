// The progress screen (see WinProgress.h).
#include "menu/game/WinProgress.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinPopups.h"

// Shows the saved game's completion and play time, follows the state of the card and carries out a
// reset. The reset runs in steps: OnReset() asks, OnPopupResult() resets the data in memory and
// raises m_bSavePending, and DoUpdate() then runs the memory-card window as sub-state and tidies
// up when it has finished. The card status in the menu data links the methods: UpdateCardStatus()
// writes it, OnActivate() and OnReset() read it.
CWinProgress::CWinProgress(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinProgress"), VoskString("ScrLoadSave.nif")),
      m_kReset(VoskString("BtnReset")), m_kCompleted(VoskString("LblCompletedValue")),
      m_kTimePlayed(VoskString("LblTimePlayedValue"))
{
    SetDress(MenuDress(Hint(1036), Hint(1004)));
}

CWinProgress::~CWinProgress()
{
    // The save's sub-state goes while this window is still one.
    Stop();
    m_spCardWindow = nullptr;
}

CWinMemoryCard* CWinProgress::GetCardWindow() const { return m_spCardWindow.Get(); }

void CWinProgress::SetCard(CVoskMemoryCard* card) { m_spCard = card; }

// The card is looked up on each call, so without one from SetCard() the screen works with whatever
// the manager returns for card 0 at that moment.
CVoskMemoryCard* CWinProgress::Card() const
{
    return m_spCard.IsValid() ? m_spCard.Get() : CVoskMemoryCardManager::GetCard(0);
}

void CWinProgress::OnStart()
{
    CAppStateWindow::OnStart();
    m_bSavePending = false;
    m_spCardWindow = new CWinMemoryCard(GetOwner());
    // The card is handed on only here, so SetCard() has to come before the start for the
    // memory-card window to use the same one.
    if (m_spCard.IsValid())
        m_spCardWindow->SetCard(m_spCard.Get());
    m_spCardWindow->LoadScene();
}

void CWinProgress::OnStop()
{
    CAppStateWindow::OnStop();
    // A save cut short gives the player's choice back.
    if (m_bSaving)
        if (CAppDataManager* data = AppMenuDataManager())
            data->GetMenuData().SetSaveEnabled(m_bSavedSaveEnabled);
    // Cleared after the restore above, which needs the flag to know that m_bSavedSaveEnabled holds
    // a stored choice. A second stop then restores nothing.
    m_bSaving = false;
    m_bSavePending = false;
    m_spCardWindow = nullptr;
}

void CWinProgress::BindControls()
{
    BindControl(m_kReset);
    BindControl(m_kCompleted);
    BindControl(m_kTimePlayed);
}

void CWinProgress::RegisterEvents()
{
    RegisterButton(m_kReset, CVoskMenuEvent::Bind(this, &CWinProgress::OnReset), FOCUS_SOUND_ON_ENTER);
}

void CWinProgress::OnShowEnd()
{
    UpdateCardStatus();
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* reset = m_kReset.GetControlAs<CVoskMenuControlButton>(); window && reset)
        window->SetFocus(reset);
}

// The first case that fits decides: no card, a changed card judged by its last error, an absent
// card, and last a lookup of the save file with its path and two parameters. Without game data the
// result stays CARD_NONE and is not stored.
std::int32_t CWinProgress::UpdateCardStatus()
{
    CAppDataManager* data = AppMenuDataManager();
    CVoskMemoryCard* card = Card();
    std::int32_t status = CARD_NONE;
    if (!card) {
        status = CARD_NONE;
    } else if (!card->IsUnchanged()) {
        const std::int32_t error = card->GetLastError();
        // These three errors still count as a card, only without a saved game, so OnReset() can
        // offer its question. Any other error is treated as no card.
        status = error == -14 || error == CVoskMemoryCard::ERROR_NOT_FOUND ||
                         error == CVoskMemoryCard::ERROR_SAVE_FAILED
                     ? CARD_NO_SAVED_GAME
                     : CARD_NONE;
    } else if (!card->IsPresent()) {
        status = CARD_NONE;
    } else if (data) {
        const CAppGameData& game = data->GetGameData();
        status =
            card->Exists(SavedGamePath(game).GetChars(), game.GetSaveParameterA(), game.GetSaveParameterB())
                ? CARD_SAVED_GAME
                : CARD_NO_SAVED_GAME;
    }
    if (data)
        data->GetMenuData().m_iCardStatus = status;
    return status;
}

void CWinProgress::OnActivate()
{
    CAppDataManager* data = AppMenuDataManager();
    auto* completed = m_kCompleted.GetControlAs<CVoskMenuControlLabel>();
    auto* played = m_kTimePlayed.GetControlAs<CVoskMenuControlLabel>();
    // The status comes from the menu data, not from the card, so UpdateCardStatus() has to run
    // before this for the labels to be current.
    if (data && data->GetMenuData().m_iCardStatus == CARD_SAVED_GAME) {
        const CAppGameDataInfo& info = data->GetGameData().GetInfo();
        SetLabelText(completed,
                     FormatTextNumber(GetText(2218), static_cast<std::int64_t>(info.m_uiCompletion)));
        SetLabelText(played, FormatPlayTime(info.m_fPlayTime));
    } else {
        SetLabelText(completed, VoskString("-"));
        SetLabelText(played, VoskString("-"));
    }
}

void CWinProgress::OnReset(CVoskMenuNode*)
{
    PlayConfirmSound();
    CAppDataManager* data = AppMenuDataManager();
    // With CARD_NONE no question opens and the press has no effect beyond its sound.
    const std::int32_t status = data ? data->GetMenuData().m_iCardStatus : CARD_NONE;
    if (status == CARD_NO_SAVED_GAME)
        ShowPopup(POPUP_YES_NO, 2216);
    else if (status == CARD_SAVED_GAME)
        ShowPopup(POPUP_YES_NO, 2210);
}

void CWinProgress::OnPopupResult(std::uint32_t answer)
{
    UpdateCardStatus();
    if (answer != CWinYesNo::RESULT_YES)
        return;
    CAppDataManager* data = AppMenuDataManager();
    if (!data || m_spCardWindow.IsNull())
        return;
    // Only the data in memory is reset here. The writing waits for DoUpdate(), which starts it
    // once no sub-state is running.
    data->GetGameData().ResetToDefaults(data->GetDatabase());
    m_spCardWindow->SetMode(CWinMemoryCard::MODE_SAVE);
    m_bSavePending = true;
}

void CWinProgress::DoUpdate()
{
    // Holds a reference for the length of the call, so the window stays alive even if the update
    // releases the last other one.
    CVoskRCPtr<CWinProgress> self(this);
    CAppStateWindow::DoUpdate();
    CAppDataManager* data = AppMenuDataManager();
    CAppState* running = GetSubState();
    if (!running && !m_bSavePending) {
        const std::int32_t status = UpdateCardStatus();
        // The labels are rebuilt only on a change: taking the card out turns 2 into 0,
        // OnActivate() writes the dashes once, and the following frames leave them alone.
        if (status != m_iShownStatus) {
            m_iShownStatus = status;
            OnActivate();
        }
    } else if (!running && m_bSavePending && m_spCardWindow.IsValid()) {
        // The player asked for this reset: it is saved even with saving
        // switched off, so the disk keeps what the screen shows; the choice
        // is given back afterwards.
        m_bSavedSaveEnabled = data ? data->GetMenuData().IsSaveEnabled() : true;
        if (data)
            data->GetMenuData().SetSaveEnabled(true);
        m_bSaving = true;
        SetSubState(m_spCardWindow.Get());
    } else if (running && running == m_spCardWindow.Get() && m_bSavePending && running->IsFinished()) {
        if (data)
            data->GetMenuData().SetSaveEnabled(m_bSavedSaveEnabled);
        m_bSaving = false;
        m_bSavePending = false;
        SetSubState(nullptr);
        // The status is taken as last stored, without asking the card again; the next idle frame
        // asks it and corrects the labels if it differs.
        m_iShownStatus = data ? data->GetMenuData().m_iCardStatus : CARD_NONE;
        OnActivate();
        Refresh();
    }
}

bool CWinProgress::OnActionReleased(std::int32_t action)
{
    if (action != CVoskMenuControl::ACTION_BACK)
        return false;
    return BackAndClose();
}
