// The front end's loading screen, shown first when the front end starts: it
// builds everything the menus need one stage per frame (the application's
// preload on the first start only, the two pop-ups, the menu data's track
// and car entries one per frame, the sixteen screens, the menu sounds),
// while a slider advances by the stages' weights. Input does nothing. The
// window closes once the last stage has run.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinLoadMenu : public CAppStateWindow {
public:
    static constexpr std::int32_t kStageCount = 30;
    // Stages with work of their own (the rest do nothing but count).
    enum Stage : std::int32_t {
        STAGE_PRELOAD_CHECK = 2,
        STAGE_PRELOAD = 3,
        STAGE_INFO_POPUP = 4,
        STAGE_YES_NO_POPUP = 6,
        STAGE_TRACK_ENTRIES = 7,
        STAGE_CAR_ENTRIES = 8,
        STAGE_FIRST_WINDOW = 9,
        STAGE_LAST_WINDOW = 24,
        STAGE_MENU_SOUNDS = 25,
        STAGE_PROGRESS_FULL = 26,
        STAGE_CLOSE = 28,
        STAGE_DONE = 29,
    };

    // The weights: the preload's only when the application has not run it.
    explicit CWinLoadMenu(CAppStateMenuBase* owner);
    ~CWinLoadMenu() override;

    // The loading window that exists now, if any.
    static CWinLoadMenu* GetCurrent();

    void BindControls() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // The window's update, then one stage (or one step of it).
    void DoUpdate() override;
    // Input does nothing here: a press is kept for the screen after it.
    bool TakesInput() const override { return false; }

    std::int32_t GetStage() const { return m_iStage; }
    std::int32_t GetWeight(std::int32_t stage) const { return m_aiWeights[stage]; }
    std::int32_t GetTotalWeight() const { return m_iTotalWeight; }
    std::int32_t GetSubStepCount() const { return m_iSubStepCount; }
    std::int32_t GetSubStepIndex() const { return m_iSubStepIndex; }
    // The slider's position the stages have reached (0 .. count).
    std::int32_t ProgressPosition(std::int32_t count) const;

    // Runs the current stage once and moves on (what DoUpdate does after the
    // window's own update).
    void RunStage();

private:
    void MoveTo(std::int32_t stage);
    void ShowProgress();

    std::int32_t m_iStage = 0;
    std::int32_t m_aiWeights[kStageCount] = {};
    std::int32_t m_iTotalWeight = 0;
    std::int32_t m_iSubStepCount = 1;
    std::int32_t m_iSubStepIndex = -1;
    // The cursor of the stepped loader of the current stage.
    std::int32_t m_iCursor = -1;
    CVoskMenuControlField m_kTitle;
    CVoskMenuControlField m_kLoading;
    CVoskMenuControlField m_kInfo;
    CVoskMenuControlField m_kProgress;
};
