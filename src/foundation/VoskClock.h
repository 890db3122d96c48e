// The framework clock: milliseconds that follow the system time scaled by a time
// factor, can be paused without a jump on resume, and start on the first update.
#pragma once

#include <cstdint>

class CVoskClock {
public:
    CVoskClock();
    virtual ~CVoskClock();

    // Milliseconds of a steady system timer counted from process start. Derived
    // clocks (and tests) may supply their own time source.
    virtual double GetSystemTime();

    // Advances the clock by the system time passed since the last update, times the
    // time scale (nothing while paused), and returns the clock time in milliseconds.
    // The first update starts the clock at the system time.
    double Update();

    // Current clock time without advancing it; -1 before the first update.
    double GetTime() const { return m_dTime; }

    void SetPaused(bool paused) { m_uiPaused = paused ? 1u : 0u; }
    bool IsPaused() const { return m_uiPaused != 0; }

    // The scale is kept within [minimum, maximum] (0 and 25).
    void SetTimeScale(float scale);
    void AddTimeScale(float delta);
    float GetTimeScale() const { return m_fTimeScale; }
    float GetMinTimeScale() const { return m_fMinTimeScale; }
    float GetMaxTimeScale() const { return m_fMaxTimeScale; }

protected:
    std::uint32_t m_uiPaused;
    // Clock and system times are held in double milliseconds so that a long session
    // loses no precision.
    double m_dTime;
    double m_dLastSystemTime;
    float m_fTimeScale;
    float m_fMinTimeScale;
    float m_fMaxTimeScale;
};
