// The application frame of tests, benchmarks and fuzz targets: nothing is
// started, and its frame clock stands still until the caller moves it, so a
// run plays the same frame for frame on any machine.
#pragma once

#include "app/frame/Application.h"

class FixedClockApp : public CApplication {
public:
    FixedClockApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") { m_bTimerNotStarted = false; }
    // The frame's time and the step that led to it, in seconds.
    void SetFrame(float time, float delta)
    {
        m_kFrameTimer.m_fTime = time;
        m_kFrameTimer.m_fDelta = delta;
    }
    // The clock moved on by one step.
    void Advance(float delta) { SetFrame(m_kFrameTimer.m_fTime + delta, delta); }
};
