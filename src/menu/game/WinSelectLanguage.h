// The language choice at first start: English (speeds in miles per hour) or
// German (kilometres per hour). The choice sets the data manager's language
// and speed unit and reloads the texts; the screen then closes.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

class CWinSelectLanguage : public CAppStateWindow {
public:
    explicit CWinSelectLanguage(CAppStateMenuBase* owner);
    ~CWinSelectLanguage() override;

    // German texts are loaded before the buttons are bound, so the screen
    // opens in the language its focus starts on.
    void BindControls() override;
    void RegisterEvents() override;
    void OnShowEnd() override;

private:
    void OnEnglish(CVoskMenuNode*);
    void OnGerman(CVoskMenuNode*);
    void Choose(std::uint32_t language, std::uint32_t miles);

    CVoskMenuControlField m_kEnglish;
    CVoskMenuControlField m_kGerman;
};
