// Information and yes/no pop-ups (see WinPopups.h).
#include "menu/game/WinPopups.h"

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"

// Turns select, back or a button press into a stored answer, a window result and a closed pop-up.
// The message pop-up binds no buttons: its answers come from released actions alone, read against
// the current mode. The question pop-up has two buttons, and back runs the same handler as its no
// button. Both set the result before Close(), so it is already in place when the window ends.
CWinInfo::CWinInfo(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinInfo"), VoskString("PupInfo.nif")),
      m_kMessage(VoskString("LblInfo"))
{
}

CWinInfo::~CWinInfo() = default;

void CWinInfo::BindControls() { BindControl(m_kMessage); }

CVoskMenuControlLabel* CWinInfo::GetMessageLabel() const
{
    return m_kMessage.GetControlAs<CVoskMenuControlLabel>();
}

void CWinInfo::Refresh()
{
    CAppStateWindow::Refresh();
    // The mode is read here and again when an action arrives, so a mode set after the last refresh
    // changes the answers at once but the hints only at the next refresh.
    if (m_iMode == MODE_ONE_CHOICE) {
        SetNavigationHint(HINT_ACCEPT, true, 1035);
        SetNavigationHintText(HINT_CANCEL, false, VoskString());
    } else if (m_iMode == MODE_TWO_CHOICES) {
        SetNavigationHint(HINT_ACCEPT, true, 1005);
        SetNavigationHint(HINT_CANCEL, true, 1006);
    }
}

void CWinInfo::Answer(std::int32_t choice)
{
    m_iChoice = choice;
    SetResult(static_cast<std::uint32_t>(choice));
    Close();
}

bool CWinInfo::OnActionReleased(std::int32_t action)
{
    // The action is taken whatever the mode, but a mode other than 0 or 2 gives no answer and
    // leaves the pop-up open.
    if (action == CVoskMenuControl::ACTION_SELECT) {
        if (m_iMode == MODE_ONE_CHOICE)
            Answer(1);
        else if (m_iMode == MODE_TWO_CHOICES)
            Answer(2);
        return true;
    }
    // Back is the cancel answer: the acknowledgement of a message, the
    // declining of two choices.
    if (action == CVoskMenuControl::ACTION_BACK) {
        if (m_iMode == MODE_ONE_CHOICE)
            Answer(1);
        else if (m_iMode == MODE_TWO_CHOICES)
            Answer(3);
        return true;
    }
    return false;
}

CWinYesNo::CWinYesNo(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinYesNo"), VoskString("PupYesNo.nif")),
      m_kYes(VoskString("BtnYes")), m_kNo(VoskString("BtnNo")), m_kQuestion(VoskString("LblInfo"))
{
}

CWinYesNo::~CWinYesNo() = default;

void CWinYesNo::BindControls()
{
    BindControl(m_kYes);
    BindControl(m_kNo);
    BindControl(m_kQuestion);
}

CVoskMenuControlLabel* CWinYesNo::GetQuestionLabel() const
{
    return m_kQuestion.GetControlAs<CVoskMenuControlLabel>();
}

void CWinYesNo::RegisterEvents()
{
    RegisterButton(m_kYes, CVoskMenuEvent::Bind(this, &CWinYesNo::OnYes), FOCUS_SOUND_ON_ENTER);
    RegisterButton(m_kNo, CVoskMenuEvent::Bind(this, &CWinYesNo::OnNo), FOCUS_SOUND_ON_ENTER);
}

void CWinYesNo::Refresh()
{
    CAppStateWindow::Refresh();
    SetNavigationHint(HINT_ACCEPT, true, 1036);
    SetNavigationHintText(HINT_CANCEL, false, VoskString());
}

void CWinYesNo::OnShowEnd()
{
    // The answer of an earlier showing is cleared, so that GetAnswer() does not report it for the
    // new question.
    m_iAnswer = ANSWER_OPEN;
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* no = m_kNo.GetControlAs<CVoskMenuControlButton>(); window && no)
        window->SetFocus(no);
}

bool CWinYesNo::OnActionReleased(std::int32_t action)
{
    // Back answers no, whichever button has the focus.
    if (action != CVoskMenuControl::ACTION_BACK)
        return false;
    // The handler ignores its node, so null is enough here.
    OnNo(nullptr);
    return true;
}

void CWinYesNo::OnYes(CVoskMenuNode*)
{
    PlayConfirmSound();
    // The two numberings differ: yes is 2 as the window's result but 1 in m_iAnswer, no is 3 and
    // 2. Code that receives the result must compare it with the RESULT_ values.
    SetResult(RESULT_YES);
    m_iAnswer = ANSWER_YES;
    Close();
}

void CWinYesNo::OnNo(CVoskMenuNode*)
{
    PlayDeniedSound();
    SetResult(RESULT_NO);
    m_iAnswer = ANSWER_NO;
    Close();
}
