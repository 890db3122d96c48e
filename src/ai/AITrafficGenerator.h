// The race's traffic generator: owned by the race level and updated after
// each of its frames. It spawns nothing yet; traffic cars come with the AI
// drivers.
#pragma once

#include "level/RaceGameLevel.h"

class CAITrafficGenerator : public CVoskTrafficGeneratorBase {
public:
    CAITrafficGenerator() = default;
    ~CAITrafficGenerator() override = default;

    void Update(const CVoskGameFrameContext& context) override;

    std::uint32_t GetUpdateCount() const { return m_uiUpdates; }

private:
    std::uint32_t m_uiUpdates = 0;
};
