// Game clock (see VoskGameClock.h).
#include "app/frame/VoskGameClock.h"

#include "app/frame/NiAppFrameRateDisplay.h"

CVoskGameClock::CVoskGameClock(float maxStep) : m_fMaxStep(maxStep > 0.5f ? 0.5f : maxStep) {}

// The application's frame clock: a test that fixes it steps every game clock.
double CVoskGameClock::GetSystemTime() { return NiAppFrameClock(); }

void CVoskGameClock::Tick()
{
    const float raw = static_cast<float>(Update());
    if (m_uiTicks == 0) {
        m_fDelta = 0.0f;
        m_fTime = raw;
        m_fLastRawTime = raw;
        m_uiTicks = 1;
        return;
    }
    float step = raw - m_fLastRawTime;
    // A maximum of 0 holds the clock; a negative one means no cap (capping at
    // it would run the clock backwards).
    if (m_fMaxStep >= 0.0f && step > m_fMaxStep) {
        m_fExcess += step - m_fMaxStep;
        step = m_fMaxStep;
    }
    m_fDelta = step;
    ++m_uiTicks;
    m_fTime += step;
    m_fLastRawTime = raw;
}
