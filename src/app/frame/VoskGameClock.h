// The game clock: seconds of the application's frame clock, ticked once per frame,
// with each step capped (at most 0.5 s) so that a long stall does not throw the
// game forward. The application's frame timer and every level run on one.
#pragma once

#include "foundation/VoskClock.h"

#include <cstdint>

class CVoskGameClock : public CVoskClock {
public:
    // A maximum step above 0.5 s is taken as 0.5 s; 0 holds the clock and a
    // negative one means no cap.
    explicit CVoskGameClock(float maxStep);

    // Seconds of the engine frame clock.
    double GetSystemTime() override;

    // The first tick starts the clock at the current time with delta 0; later
    // steps are capped at the maximum step and the cut-off time is summed apart.
    void Tick();
    // Starts the clock again: the next tick begins at the current time with
    // delta 0 (a load's frames do not count as a step).
    void Restart()
    {
        m_uiTicks = 0;
        m_fDelta = 0.0f;
        m_fExcess = 0.0f;
    }

    float GetGameTime() const { return m_fTime; }
    float GetDelta() const { return m_fDelta; }
    std::uint32_t GetTicks() const { return m_uiTicks; }
    float GetMaxStep() const { return m_fMaxStep; }
    float GetExcess() const { return m_fExcess; }

    float m_fTime = 0.0f;
    float m_fDelta = 0.0f;
    std::uint32_t m_uiTicks = 0;
    float m_fMaxStep;
    float m_fExcess = 0.0f;
    float m_fLastRawTime = 0.0f;
};
