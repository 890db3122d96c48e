// Action handler that lets the player skip a sequence: the skip byte is 1 in the
// one update in which the held "Skip" action is let go. Binding the action to
// its keys comes with the input code; this holds the edge logic.
#pragma once

#include <cstdint>

class CAppSkipActionHandler {
public:
    CAppSkipActionHandler() = default;

    // One update of the input processing with the action's pressed state.
    void ProcessSkipInput(bool pressed)
    {
        if (pressed) {
            m_ucHeld = 1;
            m_ucSkip = 0;
        } else if (m_ucHeld) {
            m_ucHeld = 0;
            m_ucSkip = 1;
        } else {
            m_ucSkip = 0;
        }
    }

    std::uint8_t IsSkipped() const { return m_ucSkip; }

private:
    std::uint8_t m_ucHeld = 0;
    std::uint8_t m_ucSkip = 0;
};
