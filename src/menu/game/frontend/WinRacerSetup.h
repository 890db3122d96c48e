// The racer set-up: the last screen before a quick race. Seven carousels
// (laps, difficulty, damage, traffic, police, ghost car, catch-up), shown by
// the play mode and the number of players, read and write the saved game's
// quick-race settings. Result 1 accepted, 2 back (nothing stored).
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinRacerSetup : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_NONE = 0,
        RESULT_ACCEPTED = 1,
        RESULT_BACK = 2,
    };
    enum Carousel : std::int32_t {
        CAROUSEL_LAPS,
        CAROUSEL_DIFFICULTY,
        CAROUSEL_DAMAGE,
        CAROUSEL_TRAFFIC,
        CAROUSEL_POLICE,
        CAROUSEL_GHOST_CAR,
        CAROUSEL_CATCH_UP,
        CAROUSEL_COUNT,
    };

    explicit CWinRacerSetup(CAppStateMenuBase* owner);
    ~CWinRacerSetup() override;

    void BindControls() override;
    void RegisterEvents() override;
    void Refresh() override;
    // The carousels shown and their items taken from the stored settings.
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Select stores the carousels' choice; back leaves.
    bool OnActionReleased(std::int32_t action) override;

    const CVoskMenuControlField& GetCarousel(std::int32_t which) const { return m_akCarousels[which]; }
    // Whether the last opening set the carousel visible.
    bool IsCarouselShown(std::int32_t which) const { return m_abShown[which]; }

private:
    void ShowCarousel(std::int32_t which, bool shown);
    std::int32_t Item(std::int32_t which) const;

    CVoskMenuControlField m_akCarousels[CAROUSEL_COUNT];
    bool m_abShown[CAROUSEL_COUNT] = {};
};
