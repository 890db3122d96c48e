// The racer set-up: the last screen before a quick race. Seven carousels
// (laps, difficulty, damage, traffic, police, ghost car, catch-up), shown by
// the play mode and the number of players, read and write the saved game's
// quick-race settings. Result 1 accepted, 2 back (nothing stored). The
// shown rows close up into the scene's first rows, so hidden ones leave no
// gap.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <vector>

class NiNode;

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
    // Where each row stands in the scene, for closing up.
    void OnSceneLoaded(CVoskNiScene& scene) override;
    void RegisterEvents() override;
    // The carousels shown and their items taken from the stored settings.
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Select stores the carousels' choice; back leaves.
    bool OnActionReleased(std::int32_t action) override;

    const CVoskMenuControlField& GetCarousel(std::int32_t which) const { return m_akCarousels[which]; }
    // Whether the last opening set the carousel visible.
    bool IsCarouselShown(std::int32_t which) const { return m_abShown[which]; }
    // The row a carousel is drawn in (its own, or a higher one when rows
    // above it are hidden); -1 when the scene lacks it.
    std::int32_t GetCarouselRow(std::int32_t which) const { return m_aiRow[which]; }

private:
    // A carousel's place: its centre in its own frame and the resting
    // offsets of its parts (its node's own offset belongs to its focus
    // animation, so the parts move instead).
    struct SRow {
        NiPointer<NiNode> m_spNode;
        NiPoint3 m_kCentre;
        std::vector<NiPoint3> m_kParts;
    };

    void ShowCarousel(std::int32_t which, bool shown);
    std::int32_t Item(std::int32_t which) const;
    // Moves each shown carousel into the next free row from the top.
    void CloseUpRows();

    CVoskMenuControlField m_akCarousels[CAROUSEL_COUNT];
    bool m_abShown[CAROUSEL_COUNT] = {};
    SRow m_akRows[CAROUSEL_COUNT];
    std::int32_t m_aiRow[CAROUSEL_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
};
