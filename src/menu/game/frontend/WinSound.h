// The sound options: music and effects volume on two carousels of eleven
// steps. Moving a carousel is heard at once; select stores both volumes in
// the saved game's options, back gives the groups the stored volumes again.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinSound : public CAppStateWindow {
public:
    explicit CWinSound(CAppStateMenuBase* owner);
    ~CWinSound() override;

    void BindControls() override;
    void RegisterEvents() override;
    // The carousels take the stored volumes.
    void OnShowBegin() override;
    void OnShowEnd() override;
    bool OnActionReleased(std::int32_t action) override;

private:
    void OnMusicChanged(CVoskMenuNode*);
    void OnSoundChanged(CVoskMenuNode*);

    CVoskMenuControlField m_kMusic;
    CVoskMenuControlField m_kSound;
    // Set while the screen fills its carousels: their changes are no
    // player's, so nothing is previewed.
    bool m_bFilling = false;
};
