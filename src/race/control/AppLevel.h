// The level of a race: the race level that also knows the race chunk at
// which the race starts, found once from the track's start line.
#pragma once

#include "level/RaceGameLevel.h"

#include <cstdint>

class CAppLevel : public CRaceGameLevel {
public:
    enum : std::int32_t {
        START_NOT_COMPUTED = -2,
        START_NONE = -1
    };

    CAppLevel(CVoskTrafficGeneratorBase* traffic, std::uint32_t word);
    ~CAppLevel() override;

    void Update(const CVoskGameFrameContext& context) override;
    // The chunk nearest to the last "Start" or "StartFinish" line of the
    // track, -1 when there is none. Computed at the first query once the
    // level has its race chunks; asked earlier it answers -1 and asks again
    // next time.
    std::int32_t GetStartChunkIndex() override;

private:
    std::int32_t m_iStartChunkIndex = START_NOT_COMPUTED;
};
