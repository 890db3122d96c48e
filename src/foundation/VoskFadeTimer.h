// A fade or wait timer run by the frame time: a duration of -1 runs for ever,
// an end time of -1 starts it at the next query; while running it reports
// the fraction of its time still left.
#pragma once

#include <cstdint>

struct VoskFadeTimer {
    float m_fDuration = 0.0f;
    float m_fEndTime = -1.0f;
    float m_fFraction = 1.0f;
    std::uint8_t m_ucRunning = 1;

    // Restarts it for a duration, counted from its next query.
    void Restart(float duration)
    {
        m_fDuration = duration;
        m_fEndTime = -1.0f;
        m_fFraction = 1.0f;
        m_ucRunning = 1;
    }
};

// True while the timer runs at this time.
inline bool UpdateFadeTimer(VoskFadeTimer& timer, float time)
{
    if (timer.m_fDuration == -1.0f)
        return true;
    // The first query fixes the end and reports like every later one: the
    // whole span left, none for a span of no length.
    if (timer.m_fEndTime == -1.0f)
        timer.m_fEndTime = time + timer.m_fDuration;
    if (!(time > timer.m_fEndTime)) {
        timer.m_fFraction = timer.m_fDuration > 0.0f ? (timer.m_fEndTime - time) / timer.m_fDuration : 0.0f;
        return true;
    }
    timer.m_fFraction = 0.0f;
    timer.m_ucRunning = 0;
    return false;
}
