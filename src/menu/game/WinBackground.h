// The two standing windows of every menu state, drawn under each screen and
// never started (they take no input): the background with its picture,
// border and decoration elements, and the navigation bar with the accept and
// cancel hints at the bottom of the screen.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

class CWinBackground : public CAppStateWindow {
public:
    explicit CWinBackground(CAppStateMenuBase* owner);
    ~CWinBackground() override;

    void BindControls() override;

    // Shows or hides the picture element; a name that is not empty and not
    // the current picture's (case ignored) is loaded from the data folder of
    // kind "menu/Img" and put on it: true. A name that cannot be loaded (or
    // is refused) keeps the old picture and name: false.
    bool SetPicture(const VoskString& name, bool visible);
    // Elements 0 picture, 1 border, 2 controller, 3 select car, 4
    // transparent; null for others or before the scene is loaded.
    CVoskMenuControl* GetElement(std::int32_t element) const;
    void SetElementVisible(std::int32_t element, bool visible);
    const VoskString& GetPictureName() const { return m_sPicture; }

private:
    VoskString m_sPicture;
    CVoskMenuControlField m_akElements[ELEMENT_COUNT];
};

class CWinNavigation : public CAppStateWindow {
public:
    explicit CWinNavigation(CAppStateMenuBase* owner);
    ~CWinNavigation() override;

    void BindControls() override;

    // Slot 0: "LblAccept" and "FrmAccept" shown as visible. Slot 1:
    // "LblCancel" shown as visible with the French icon in French and the
    // other one otherwise. The label then shows the text of *textId, or
    // *text. Other slots do nothing.
    void SetHint(std::int32_t slot, bool visible, const std::int32_t* textId, const VoskString* text);

    CVoskMenuControlField& GetAcceptLabel() { return m_kAcceptLabel; }
    CVoskMenuControlField& GetCancelLabel() { return m_kCancelLabel; }
    CVoskMenuControlField& GetAcceptIcon() { return m_kAcceptIcon; }
    CVoskMenuControlField& GetCancelIconUK() { return m_kCancelUK; }
    CVoskMenuControlField& GetCancelIconFR() { return m_kCancelFR; }

private:
    CVoskMenuControlField m_kAcceptLabel;
    CVoskMenuControlField m_kCancelLabel;
    CVoskMenuControlField m_kAcceptIcon;
    CVoskMenuControlField m_kCancelUK;
    CVoskMenuControlField m_kCancelFR;
};
