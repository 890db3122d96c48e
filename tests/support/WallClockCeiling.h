// A wall-clock ceiling over the calls of a headless game or race that run
// its frames. Their loops are bounded by frames, but a frame that never ends
// (a wait nobody answers, a read that blocks, a loop inside one update)
// would hold the test program until ctest's own limit, with nothing said. A
// watcher thread waits out each timed call; when one is still running at the
// ceiling, it says which fixture it was, how many frames the call ended
// and how long its current frame has run, and ends the program with exit
// code 1: a stuck frame cannot be left any other way.
//
//   WallClockCeiling ceiling("HeadlessGame", 120.0);
//   {
//       WallClockCeiling::Timed timed(ceiling); // nested calls are timed as one
//       ... frames ...
//       ceiling.FrameEnded();
//   }
//
// A ceiling of 0 times nothing and starts no thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// The test programs' ceiling for a headless game's or race's call, in
// seconds (set per build by tests/CMakeLists.txt); programs without one
// (fuzz targets, which have their own limit) time nothing.
#ifndef KORVU_HEADLESS_CEILING_SECONDS
#define KORVU_HEADLESS_CEILING_SECONDS 0
#endif

class WallClockCeiling {
public:
    using Clock = std::chrono::steady_clock;

    WallClockCeiling(const char* what, double seconds) : m_pcWhat(what), m_dSeconds(seconds) {}
    ~WallClockCeiling()
    {
        {
            std::lock_guard<std::mutex> lock(m_kMutex);
            m_bQuit = true;
        }
        m_kWake.notify_all();
        if (m_kWatcher.joinable())
            m_kWatcher.join();
    }
    WallClockCeiling(const WallClockCeiling&) = delete;
    WallClockCeiling& operator=(const WallClockCeiling&) = delete;

    // The ceiling of the calls timed from the next one on.
    void SetSeconds(double seconds) { m_dSeconds = seconds; }
    double GetSeconds() const { return m_dSeconds; }

    // Times a call for as long as it lives; a call made inside a timed one
    // is part of it.
    class Timed {
    public:
        explicit Timed(WallClockCeiling& ceiling) : m_kCeiling(ceiling) { m_kCeiling.Enter(); }
        ~Timed() { m_kCeiling.Leave(); }
        Timed(const Timed&) = delete;
        Timed& operator=(const Timed&) = delete;

    private:
        WallClockCeiling& m_kCeiling;
    };

    // A frame of the timed call has ended.
    void FrameEnded()
    {
        if (!m_bTimedHere)
            return;
        std::lock_guard<std::mutex> lock(m_kMutex);
        ++m_uiFrames;
        m_kFrameStart = Clock::now();
    }

private:
    void Enter()
    {
        if (m_iDepth++ > 0 || m_dSeconds <= 0.0)
            return;
        m_bTimedHere = true;
        {
            std::lock_guard<std::mutex> lock(m_kMutex);
            m_kFrameStart = Clock::now();
            m_kDeadline = m_kFrameStart + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(m_dSeconds));
            m_dTimedSeconds = m_dSeconds;
            m_uiFrames = 0;
            m_bTiming = true;
        }
        if (!m_kWatcher.joinable())
            m_kWatcher = std::thread([this] { Watch(); });
        else
            m_kWake.notify_all();
    }
    void Leave()
    {
        if (--m_iDepth > 0 || !m_bTimedHere)
            return;
        m_bTimedHere = false;
        std::lock_guard<std::mutex> lock(m_kMutex);
        m_bTiming = false;
    }

    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_kMutex);
        while (!m_bQuit) {
            if (!m_bTiming) {
                m_kWake.wait(lock);
                continue;
            }
            const Clock::time_point deadline = m_kDeadline;
            if (m_kWake.wait_until(lock, deadline) == std::cv_status::no_timeout || m_bQuit || !m_bTiming ||
                m_kDeadline != deadline)
                continue;
            const double frameSeconds = std::chrono::duration<double>(Clock::now() - m_kFrameStart).count();
            std::fprintf(
                stderr,
                "%s: a call that runs frames went past its ceiling of %.0f s of real time (%u frames "
                "ended in it; the current one has run %.1f s): the game is stuck, the test program "
                "ends\n",
                m_pcWhat, m_dTimedSeconds, m_uiFrames, frameSeconds);
            std::fflush(stderr);
            std::fflush(stdout);
            std::_Exit(1);
        }
    }

    const char* m_pcWhat;
    double m_dSeconds;
    // The caller's side: its nesting of timed calls, and whether the
    // outermost one is timed.
    int m_iDepth = 0;
    bool m_bTimedHere = false;
    std::mutex m_kMutex;
    std::condition_variable m_kWake;
    std::thread m_kWatcher;
    // Under m_kMutex:
    bool m_bTiming = false;
    bool m_bQuit = false;
    double m_dTimedSeconds = 0.0;
    Clock::time_point m_kFrameStart;
    Clock::time_point m_kDeadline;
    unsigned m_uiFrames = 0;
};
