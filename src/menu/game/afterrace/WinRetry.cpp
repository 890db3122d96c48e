// The retry question (see WinRetry.h).
#include "menu/game/afterrace/WinRetry.h"

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/afterrace/AfterRaceRun.h"

// Asks one question and turns the answer into a result code. Each showing clears the previous
// answer and sets the text; select or back then stores its result, plays its own sound and closes
// the window.
CWinRetry::CWinRetry(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinRetry"), VoskString("PupInfo.nif")),
      m_kInfo(VoskString("LblInfo"))
{
}

CWinRetry::~CWinRetry() = default;

void CWinRetry::BindControls() { BindControl(m_kInfo); }

void CWinRetry::Refresh()
{
    CAppStateWindow::Refresh();
    ShowAfterRaceFrame(*this, 1005, 1006);
}

void CWinRetry::OnShowBegin()
{
    m_iResult = RESULT_NONE;
    SetLabelTextId(m_kInfo.GetControlAs<CVoskMenuControlLabel>(), 3200);
}

bool CWinRetry::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        m_iResult = RESULT_RETRY;
        PlayConfirmSound();
    } else if (action == CVoskMenuControl::ACTION_BACK) {
        m_iResult = RESULT_MENUS;
        PlayCancelSound();
    } else {
        return false;
    }
    // Reached only once an answer is stored, so the result is already in place when the window
    // closes.
    Close();
    return true;
}
