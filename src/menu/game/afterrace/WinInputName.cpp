// The name entry (see WinInputName.h).
#include "menu/game/afterrace/WinInputName.h"

#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuActionHandler.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/afterrace/AfterRaceRun.h"

CWinInputName::CWinInputName(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinInputName"), VoskString("EdtSelectionName.nif")),
      m_kEdit(VoskString("EdtSelectionName")), m_kName(VoskString("LblSelectionName")),
      m_kInfo(VoskString("LblInfo")), m_kTitle(VoskString("LblTitle"))
{
}

CWinInputName::~CWinInputName() = default;

void CWinInputName::OnStart()
{
    CAppStateWindow::OnStart();
    // The binding is read here, so SetPlayerBinding has to be called before the window starts.
    // BINDING_ANY sets no handler of its own.
    if (m_iBinding == BINDING_PLAYER1)
        SetActionHandler(new CAppMenuActionHandlerCtrl1(this));
    else if (m_iBinding == BINDING_PLAYER2)
        SetActionHandler(new CAppMenuActionHandlerCtrl2(this));
}

void CWinInputName::BindControls()
{
    for (CVoskMenuControlField* field : {&m_kEdit, &m_kName, &m_kInfo, &m_kTitle})
        BindControl(*field);
}

CVoskMenuControlEdit* CWinInputName::GetNameEdit() const
{
    return m_kEdit.GetControlAs<CVoskMenuControlEdit>();
}

CVoskMenuControlLabel* CWinInputName::GetInfoLabel() const
{
    return m_kInfo.GetControlAs<CVoskMenuControlLabel>();
}

VoskString CWinInputName::GetTypedText() const
{
    // The typed name is kept in the label and not in a member. The requested text is read, so a
    // change just asked for already counts.
    auto* label = m_kName.GetControlAs<CVoskMenuControlLabel>();
    return label ? label->GetText().GetRequested() : VoskString();
}

void CWinInputName::RegisterEvents()
{
    CVoskMenuControlEdit* edit = GetNameEdit();
    if (!edit)
        return;
    // Without this event the edit would type the end key and go past the length limit, as both are
    // handled in OnCharacterSelected.
    edit->AddSelectEvent(CVoskMenuEvent::Bind(this, &CWinInputName::OnCharacterSelected));
    edit->GetCurrentItem().AddChangingEvent(
        CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlaySelectionSoundEvent));
}

void CWinInputName::Refresh()
{
    CAppStateWindow::Refresh();
    // The hints say what the keys do: type and accept, or keep the name
    // offered.
    ShowAfterRaceFrame(*this, kTextNameTypeHint, kTextNameDefaultHint);
}

void CWinInputName::OnShowBegin()
{
    SetLabelText(m_kName.GetControlAs<CVoskMenuControlLabel>(), m_sName);
    // With no name to offer the wheel starts on a letter, since the end key accepts nothing while
    // the label is empty.
    if (CVoskMenuControlEdit* edit = GetNameEdit())
        edit->TurnTo(m_sName.IsEmpty() ? 'a' : kEndKey);
    // Cleared for each showing; a flag left from the last one would let the first release of
    // select close the window.
    m_bFinished = false;
}

void CWinInputName::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (CVoskMenuControlEdit* edit = GetNameEdit(); window && edit)
        window->SetFocus(edit);
}

void CWinInputName::OnCharacterSelected(CVoskMenuNode*)
{
    CVoskMenuControlEdit* edit = GetNameEdit();
    if (!edit)
        return;
    PlayConfirmSound();
    // The character is still pending at this point. Writing another one back changes what is
    // typed, and writing 0 types nothing.
    char last = edit->GetLastChar();
    if (last >= 'A' && last <= 'Z') {
        // Upper case becomes lower case by its distance from 'A': 'Q' is 16 places on and gives
        // 'q'.
        last = static_cast<char>(last - 'A' + 'a');
        edit->SetLastChar(last);
    }
    // This is the text without the pending character. With seven characters an eighth is still let
    // through; with eight it is refused. The backspace character is exempt, so that a full name
    // can be shortened.
    const VoskString typed = GetTypedText();
    if (last == kEndKey) {
        // The end key is never typed; it accepts a name that is not empty.
        edit->SetLastChar(0);
        if (!typed.IsEmpty())
            Accept(typed);
    } else if (last != edit->GetBackSpace().GetRequested() && typed.GetLength() >= kMaxNameLength) {
        // The name is full: nothing more is typed, and the wheel offers the
        // end key.
        edit->SetLastChar(0);
        edit->TurnTo(kEndKey);
    }
}

void CWinInputName::Accept(const VoskString& name)
{
    // The accepted name replaces the one offered, so it is also what the next showing starts with
    // unless SetDefaultName is called.
    m_sName = name;
    SetResult(1);
    // Accepting does not close the window. After the end key or Return, the release of select does
    // that in OnActionReleased; the back action closes it itself.
    m_bFinished = true;
}

VoskString CWinInputName::FallbackName() const
{
    if (m_iBinding == BINDING_PLAYER1)
        return VoskString("player1");
    if (m_iBinding == BINDING_PLAYER2)
        return VoskString("player2");
    return VoskString("player");
}

bool CWinInputName::OnActionPressed(std::int32_t action)
{
    // Once a name is accepted, further presses are left alone and only the release matters.
    if (action != CVoskMenuControl::ACTION_SELECT || m_bFinished)
        return false;
    // Return and Enter accept the name typed; Space (the other select
    // key) is left to the wheel.
    CVoskInputManager* input = GetInputManager();
    CVoskInputDevice* keyboard = input ? input->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    // A key counts as held above half of its range. Without a keyboard, or with neither key held,
    // the press is not taken and remains for the wheel.
    if (!keyboard ||
        (keyboard->GetControlValue(KEYB_RETURN) <= 0.5f && keyboard->GetControlValue(KEYB_ENTER) <= 0.5f))
        return false;
    const VoskString typed = GetTypedText();
    if (typed.IsEmpty()) {
        PlayDeniedSound();
        // The press is reported as taken although nothing was accepted, so that Return does not
        // also type the character under the wheel.
        return true;
    }
    PlayConfirmSound();
    Accept(typed);
    return true;
}

bool CWinInputName::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_BACK) {
        // The name offered is accepted as it is shown.
        const VoskString name = m_sName.IsEmpty() ? FallbackName() : m_sName;
        SetLabelText(m_kName.GetControlAs<CVoskMenuControlLabel>(), name);
        PlayCancelSound();
        Accept(name);
        Close();
        return true;
    }
    if (action != CVoskMenuControl::ACTION_SELECT)
        return false;
    // A release after an ordinary character leaves the window open but is still reported as taken.
    if (m_bFinished)
        Close();
    return true;
}
