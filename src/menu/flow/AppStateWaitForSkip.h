// One of the race's camera phases (introduction 2, line-up 3, countdown 4):
// the race level keeps running while every view plays its camera sequence.
// The phase ends when the player skips it (introduction and line-up only),
// when a view's sequence has finished or the view has none, or at once when
// the race has no view left.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CGameControllerBase;

class CAppStateWaitForSkip : public CAppState {
public:
    CAppStateWaitForSkip(std::uint32_t id, CGameControllerBase* controller);
    ~CAppStateWaitForSkip() override;

    // Phases 2 and 3 take the skip keys; the countdown cannot be skipped.
    void OnStart() override;
    void OnStop() override;
    // The race frame, then the end test.
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;

    CGameControllerBase* GetController() const { return m_spController.Get(); }

    // One race frame of a race state: unless the race is halted, the race
    // clock ticks (not while paused), the controller updates and runs its
    // per-frame checks.
    static void RaceFrame(CGameControllerBase& controller);
    // Whether a camera phase is over: no view left, or a view whose sequence
    // has finished or that has none.
    static bool AnyViewDone(const CGameControllerBase& controller);

private:
    CVoskRCPtr<CGameControllerBase> m_spController;
};
