// The two standing pop-ups of every menu state: the information pop-up, a
// message with one choice (mode 0, answer 1) or two (mode 2, answers 2
// accept and 3 decline), and the yes/no question (answers 2 yes, 3 no), which
// opens with "No" focussed. Back gives each its cancel answer (1, 3, no). The window that asked gets the
// answer in OnPopupResult.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

class CVoskMenuControlLabel;

class CWinInfo : public CAppStateWindow {
public:
    enum Mode : std::int32_t {
        MODE_ONE_CHOICE = 0,
        MODE_TWO_CHOICES = 2,
    };

    explicit CWinInfo(CAppStateMenuBase* owner);
    ~CWinInfo() override;

    void BindControls() override;
    void Refresh() override;
    // Select answers (1 or 2) and closes; back acknowledges (1) in mode 0
    // and declines (3) in mode 2. Others are left to the controls.
    bool OnActionReleased(std::int32_t action) override;

    void SetMode(std::int32_t mode) { m_iMode = mode; }
    std::int32_t GetMode() const { return m_iMode; }
    std::int32_t GetChoice() const { return m_iChoice; }
    CVoskMenuControlLabel* GetMessageLabel() const;

private:
    void Answer(std::int32_t choice);

    std::int32_t m_iMode = MODE_ONE_CHOICE;
    std::int32_t m_iChoice = 0;
    CVoskMenuControlField m_kMessage;
};

class CWinYesNo : public CAppStateWindow {
public:
    enum Answer : std::int32_t {
        ANSWER_OPEN = 0,
        ANSWER_YES = 1,
        ANSWER_NO = 2,
    };
    enum Result : std::uint32_t {
        RESULT_YES = 2,
        RESULT_NO = 3,
    };

    explicit CWinYesNo(CAppStateMenuBase* owner);
    ~CWinYesNo() override;

    void BindControls() override;
    void RegisterEvents() override;
    void Refresh() override;
    void OnShowEnd() override;
    // Back answers no; other actions go to the buttons.
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetAnswer() const { return m_iAnswer; }
    CVoskMenuControlLabel* GetQuestionLabel() const;

private:
    void OnYes(CVoskMenuNode*);
    void OnNo(CVoskMenuNode*);

    std::int32_t m_iAnswer = ANSWER_OPEN;
    CVoskMenuControlField m_kYes;
    CVoskMenuControlField m_kNo;
    CVoskMenuControlField m_kQuestion;
};
