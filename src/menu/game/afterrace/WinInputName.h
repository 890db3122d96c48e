// The name entry of a new best lap: the player turns a character wheel and
// types a name of at most eight characters ("~" deletes, ">" accepts a name
// that is not empty). It opens with the name entered last, the wheel on ">"
// so that select takes it at once. It may listen to one player's controls.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMenuControlEdit;
class CVoskMenuControlLabel;

class CWinInputName : public CAppStateWindow {
public:
    static constexpr std::int32_t kMaxNameLength = 8;
    static constexpr char kEndKey = '>';
    // The player whose controls the window takes: any, player 1 or 2.
    enum Binding : std::int32_t {
        BINDING_ANY = -1,
        BINDING_PLAYER1 = 0,
        BINDING_PLAYER2 = 1,
    };

    explicit CWinInputName(CAppStateMenuBase* owner);
    ~CWinInputName() override;

    // The window's start, then the handler of the bound player's controls.
    void OnStart() override;
    void BindControls() override;
    void RegisterEvents() override;
    void Refresh() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Select closes once a name was accepted; it is always taken.
    bool OnActionReleased(std::int32_t action) override;

    void SetPlayerBinding(std::int32_t binding) { m_iBinding = binding; }
    std::int32_t GetPlayerBinding() const { return m_iBinding; }
    // The name offered; after acceptance the accepted name.
    void SetDefaultName(const VoskString& name) { m_sName = name; }
    const VoskString& GetName() const { return m_sName; }
    bool IsNameAccepted() const { return m_bFinished; }
    // The text typed so far (the name label's text).
    VoskString GetTypedText() const;
    CVoskMenuControlLabel* GetInfoLabel() const;
    CVoskMenuControlEdit* GetNameEdit() const;

private:
    // Runs as the wheel types a character, before it is typed.
    void OnCharacterSelected(CVoskMenuNode*);

    bool m_bFinished = false;
    std::int32_t m_iBinding = BINDING_ANY;
    VoskString m_sName;
    CVoskMenuControlField m_kEdit;
    CVoskMenuControlField m_kName;
    CVoskMenuControlField m_kInfo;
    CVoskMenuControlField m_kTitle;
};
