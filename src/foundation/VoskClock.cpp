// Framework clock (see VoskClock.h).
#include "foundation/VoskClock.h"

#include <chrono>

namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point ProcessStart()
{
    // Set on the first call only; every later call returns that same point, so all clocks measure
    // from one origin.
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// Pins the start point during start-up rather than at the first clock read.
const SteadyClock::time_point g_pinStart = ProcessStart();

} // namespace

CVoskClock::CVoskClock()
    : m_uiPaused(0), m_dTime(-1.0), m_dLastSystemTime(-1.0), m_fTimeScale(1.0f), m_fMinTimeScale(0.0f),
      m_fMaxTimeScale(25.0f)
{
}

CVoskClock::~CVoskClock() = default;

double CVoskClock::GetSystemTime()
{
    std::chrono::duration<double, std::milli> elapsed = SteadyClock::now() - ProcessStart();
    return elapsed.count();
}

double CVoskClock::Update()
{
    double now = GetSystemTime();
    // -1 marks a clock not yet updated: the first call adopts the system time instead of adding a
    // step.
    if (m_dLastSystemTime == -1.0) {
        m_dLastSystemTime = now;
        m_dTime = now;
        return m_dTime;
    }
    // With scale 2, a step from 100 to 116 ms adds 32 ms.
    if (!m_uiPaused)
        m_dTime += (now - m_dLastSystemTime) * static_cast<double>(m_fTimeScale);
    // Moved on even while paused; otherwise the first update after a resume would add the whole
    // pause to the clock.
    m_dLastSystemTime = now;
    return m_dTime;
}

void CVoskClock::SetTimeScale(float scale)
{
    if (scale < m_fMinTimeScale)
        scale = m_fMinTimeScale;
    else if (scale > m_fMaxTimeScale)
        scale = m_fMaxTimeScale;
    m_fTimeScale = scale;
}

void CVoskClock::AddTimeScale(float delta) { SetTimeScale(m_fTimeScale + delta); }
