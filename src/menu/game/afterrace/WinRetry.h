// The question after a single race: race it again (select, result 1) or go
// back to the menus (back, result 2). Shown on the information pop-up's
// scene.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinRetry : public CAppStateWindow {
public:
    enum Result : std::int32_t {
        RESULT_NONE = 0,
        RESULT_RETRY = 1,
        RESULT_MENUS = 2,
    };

    explicit CWinRetry(CAppStateMenuBase* owner);
    ~CWinRetry() override;

    void BindControls() override;
    void Refresh() override;
    void OnShowBegin() override;
    // Select and back answer and close (taken); nothing else is taken.
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResultCode() const { return m_iResult; }

private:
    std::int32_t m_iResult = RESULT_NONE;
    CVoskMenuControlField m_kInfo;
};
