// Action handler that lets the player skip a sequence: the "Skip" action, bound to
// Backspace, Space, Return and Escape, requests a skip in the one update in which
// the last held skip key is let go.
#pragma once

#include "app/input/AppActionHandler.h"

#include <cstdint>

class CAppSkipActionHandler : public CAppActionHandler {
public:
    // Creates the "Skip" action and binds its keys on keyboard 0 when the
    // application has an input manager with a keyboard.
    CAppSkipActionHandler();
    // Takes the action out of the input manager.
    ~CAppSkipActionHandler() override;

    void ProcessInput() override;

    // One update of the edge logic with the action's pressed state.
    void ProcessSkipInput(bool pressed) { m_ucSkip = ReleasedEdge(pressed, m_bLatch) ? 1 : 0; }

    std::uint8_t IsSkipped() const { return m_ucSkip; }
    CVoskBindedAction* GetAction() const { return m_spAction.Get(); }

private:
    bool m_bLatch = false;
    std::uint8_t m_ucSkip = 0;
    CVoskRCPtr<CVoskBindedAction> m_spAction;
};
