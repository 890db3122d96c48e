// The highscore screen: the best five laps stored for a track in one
// direction. The player turns the track and direction carousels and the table
// follows at once; the tracks are those of the main settings' [order]
// "tracks", the reverse direction being the track id + 20. Back closes it.
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <vector>

class CWinHighscore : public CAppStateWindow {
public:
    static constexpr std::uint32_t kRows = 5;

    explicit CWinHighscore(CAppStateMenuBase* owner);
    ~CWinHighscore() override;

    // Binds the controls and reads the listed tracks.
    void BindControls() override;
    void RegisterEvents() override;
    // Every carousel at its first item; the track carousel holds one item
    // per listed track.
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Fills the table of the chosen track and direction.
    void OnActivate() override;
    bool OnActionReleased(std::int32_t action) override;

    const std::vector<std::int32_t>& GetForwardIds() const { return m_kForward; }
    const std::vector<std::int32_t>& GetReverseIds() const { return m_kReverse; }

private:
    void Activate(CVoskMenuNode*) { OnActivate(); }

    CVoskMenuControlField m_akNames[kRows];
    CVoskMenuControlField m_akTimes[kRows];
    CVoskMenuControlField m_kType;
    CVoskMenuControlField m_kTrack;
    CVoskMenuControlField m_kDirection;
    std::vector<std::int32_t> m_kForward;
    std::vector<std::int32_t> m_kReverse;
};
