// The pause pop-up shown over the frozen race: resume, restart and leave the
// race (the last two confirmed by the yes/no question) and the music and
// sound volumes on two carousels of eleven steps (volume x 10). Its result
// is 1 resume, 2 restart, 3 leave.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinPause : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_NONE = 0,
        RESULT_RESUME = 1,
        RESULT_RESTART = 2,
        RESULT_EXIT = 3,
    };

    explicit CWinPause(CAppStateMenuBase* owner);
    ~CWinPause() override;

    void BindControls() override;
    void RegisterEvents() override;
    // The carousels take the stored volumes, which are applied to the music
    // and effects groups; the exit label names a league or a single race.
    void OnShowBegin() override;
    void OnShowEnd() override;
    // A yes closes the window with the result its button set; anything else
    // leaves it open.
    void OnPopupResult(std::uint32_t answer) override;
    // Back resumes the race, as the resume button does.
    bool OnActionReleased(std::int32_t action) override;

    std::uint32_t GetResultCode() const { return m_uiResult; }

private:
    // The carousel's new item as the stored volume, applied to the group.
    static void StoreVolume(const CVoskMenuControlField& field, float& stored, std::int32_t group);
    void OnResume(CVoskMenuNode*);
    void Resume();
    void OnRestart(CVoskMenuNode*);
    void OnExit(CVoskMenuNode*);
    void OnMusicChanged(CVoskMenuNode*);
    void OnSoundChanged(CVoskMenuNode*);
    static bool IsLeagueRace();

    std::uint32_t m_uiResult = RESULT_NONE;
    CVoskMenuControlField m_kExitLabel;
    CVoskMenuControlField m_kResume;
    CVoskMenuControlField m_kExit;
    CVoskMenuControlField m_kRestart;
    CVoskMenuControlField m_kMusic;
    CVoskMenuControlField m_kSound;
};
