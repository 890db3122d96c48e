// The fade timer record of the track objects: a duration, an end time set by
// the first step, and a fraction that falls from 1 to 0 over the duration.
// Spawn points, time-controlled animations and water step one each frame.
#pragma once

#include <cstdint>

struct SFadeTimer {
    // -1: unset (the timer runs for ever, unchanged).
    float m_fDuration = -1.0f;
    // -1: not started; the first step sets it.
    float m_fEndTime = -1.0f;
    float m_fFraction = 1.0f;
    std::uint8_t m_ucRunning = 1;

    void Reset()
    {
        m_fDuration = -1.0f;
        m_fEndTime = -1.0f;
        m_fFraction = 1.0f;
        m_ucRunning = 1;
    }
    void Start(float duration)
    {
        m_fDuration = duration;
        m_fEndTime = -1.0f;
        m_fFraction = 1.0f;
        m_ucRunning = 1;
    }
    // One step at the time; true while the timer runs.
    bool Step(float time)
    {
        if (m_fDuration == -1.0f) {
            m_ucRunning = 1;
        } else if (m_fEndTime == -1.0f) {
            m_fFraction = 1.0f;
            m_fEndTime = time + m_fDuration;
            m_ucRunning = 1;
        } else if (time <= m_fEndTime) {
            m_fFraction = m_fDuration > 0.0f ? (m_fEndTime - time) / m_fDuration : 0.0f;
            m_ucRunning = 1;
        } else {
            m_fFraction = 0.0f;
            m_ucRunning = 0;
        }
        return m_ucRunning != 0;
    }
    bool IsRunning() const { return m_ucRunning != 0; }
};
