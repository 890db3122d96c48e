// The track screen of a quick race: the track (with its picture), the time
// of day and the driving direction, stored in the saved game's quick-race
// settings as track index id - 1 + 20 x direction. Locked tracks, and the
// reverse direction while the reverse lock holds, show the locked label and
// cannot be chosen. Result 1 chosen, 2 back.
#pragma once

#include "foundation/VoskArray.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinSelectTrack : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_NONE = 0,
        RESULT_CHOSEN = 1,
        RESULT_BACK = 2,
    };
    // The track ids the screen offers: the menu data keeps pictures for ids
    // 1 to this.
    static constexpr std::int32_t kMaxTrackId = 19;

    explicit CWinSelectTrack(CAppStateMenuBase* owner);
    ~CWinSelectTrack() override;

    void BindControls() override;
    void RegisterEvents() override;
    // Fills the carousels from [order] "tracks" and the stored choice.
    void OnShowBegin() override;
    void OnShowEnd() override;
    bool OnActionReleased(std::int32_t action) override;

    // The track shown now; 0 when the list is empty.
    std::int32_t GetCurrentTrackId() const;
    // Whether the shown track and direction cannot be chosen: locked, or a
    // track the Track table lacks.
    bool IsLocked() const;
    const CVoskArray<std::int32_t>& GetTrackIds() const { return m_aTrackIds; }

private:
    void UpdateLock();
    void UpdatePicture();
    void OnTrackChanged(CVoskMenuNode*);
    void OnDirectionChanged(CVoskMenuNode*);

    CVoskArray<std::int32_t> m_aTrackIds;
    CVoskMenuControlField m_kTrack;
    CVoskMenuControlField m_kTime;
    CVoskMenuControlField m_kDirection;
    CVoskMenuControlField m_kPicture;
    CVoskMenuControlField m_kLocked;
};
