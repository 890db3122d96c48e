// The name entry of a new best lap: the player turns a character wheel and
// types a name of at most eight characters ("~" deletes, ">" accepts a name
// that is not empty). It opens with the name entered last, the wheel on ">"
// so that select takes it at once. It may listen to one player's controls.
// On a keyboard the letter and digit keys type too (the wheel turns to
// them), Backspace deletes, Return accepts the name typed and Escape the
// name offered; Space types the character under the wheel.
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
    // The hints: type and accept, or keep the name offered.
    static constexpr std::int32_t kTextNameTypeHint = 2180;
    static constexpr std::int32_t kTextNameDefaultHint = 2181;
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
    // Select pressed with Return (not Space) accepts the name typed; a name
    // that is empty is refused with the denied sound. Taken either way.
    bool OnActionPressed(std::int32_t action) override;
    // Select closes once a name was accepted; it is always taken. Back
    // accepts the name offered, or without one the name of the player.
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
    // The name becomes the accepted one; the window closes on select's
    // release or at once.
    void Accept(const VoskString& name);
    // The name offered when the saved game has none: "player", or
    // "player1"/"player2" when the window listens to one player.
    VoskString FallbackName() const;

    bool m_bFinished = false;
    std::int32_t m_iBinding = BINDING_ANY;
    VoskString m_sName;
    CVoskMenuControlField m_kEdit;
    CVoskMenuControlField m_kName;
    CVoskMenuControlField m_kInfo;
    CVoskMenuControlField m_kTitle;
};
