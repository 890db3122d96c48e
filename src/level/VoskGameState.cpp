// Level-side hierarchical state (see VoskGameState.h).
#include "level/VoskGameState.h"

// Keeps a chain of states, each holding its sub-state by a counted pointer and pointing back to
// its parent by a plain one, and carries input events along that chain. SetState is where links
// are made and replaced, and the constructor uses it too, so both directions are set together. The
// Dispatch functions wrap one handler call each in a lambda and hand it to Bubble, which walks
// down to the deepest state and then climbs. The default handlers return false, so a state that
// overrides nothing lets events pass.
CVoskGameState::CVoskGameState(std::int32_t stateNumber, CVoskGameState* subState)
    : m_iStateNumber(stateNumber)
{
    SetState(stateNumber, subState);
}

// The sub-state may be held elsewhere and outlive this state. Its parent link is not counted, so
// it is cleared here, or a later climb would follow a pointer to a destroyed state.
CVoskGameState::~CVoskGameState()
{
    if (m_spSubState.IsValid())
        m_spSubState->m_pkParent = nullptr;
}

void CVoskGameState::Update(const CVoskGameFrameContext&) {}
void CVoskGameState::Render(const CVoskGameFrameContext&, std::uint32_t) {}
bool CVoskGameState::OnKeyPressed(CVoskInputDevice*, CVoskInputProperty*, const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnKeyReleased(CVoskInputDevice*, CVoskInputProperty*, const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnMouseButtonPressed(CVoskInputDevice*, CVoskInputProperty*,
                                          const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnMouseButtonReleased(CVoskInputDevice*, CVoskInputProperty*,
                                           const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnMouseMoved(CVoskInputDevice*, CVoskInputProperty*, const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnJoystickPressed(CVoskInputDevice*, std::uint16_t, CVoskInputProperty*,
                                       const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnJoystickReleased(CVoskInputDevice*, std::uint16_t, CVoskInputProperty*,
                                        const CVoskGameFrameContext&)
{
    return false;
}
bool CVoskGameState::OnActionPressed(CVoskBindedAction*, const CVoskGameFrameContext&) { return false; }
bool CVoskGameState::OnActionReleased(CVoskBindedAction*, const CVoskGameFrameContext&) { return false; }

void CVoskGameState::SetState(std::int32_t n, CVoskGameState* subState)
{
    // Held before the old sub-state is released, because the old one may be the only holder of the
    // new. If this state holds B and B holds C, SetState(n, C) releases B, and without this
    // reference C would go with it.
    CVoskRCPtr<CVoskGameState> incoming(subState);
    // Passing the current sub-state again skips the release, so only the state number changes.
    if (m_spSubState.IsValid() && m_spSubState != incoming) {
        m_spSubState->m_pkParent = nullptr;
        m_spSubState.Release();
    }
    m_spSubState = incoming;
    m_iStateNumber = n;
    // Must come after the release: an old sub-state destroyed there clears the parent link of
    // whatever it held, which may be this very state.
    if (incoming.IsValid())
        incoming->m_pkParent = this;
}

// Shared walk of the Dispatch functions; a null root consumes nothing. Say the root holds A and A
// holds B, and A has the stop flag: B is asked first, then A, and the root is not asked. With
// honourStopFlag false the root is asked as well.
template <class Call>
bool CVoskGameState::Bubble(CVoskGameState* root, bool honourStopFlag, Call&& call)
{
    if (!root)
        return false;
    // A counted pointer, so the state being asked survives a handler that makes its parent drop
    // it.
    CVoskRCPtr<CVoskGameState> state(root);
    // Ends at the state without a sub-state, so the chain must not loop back on itself.
    while (state->m_spSubState.IsValid())
        state = state->m_spSubState;
    while (state.IsValid()) {
        // The handler runs before the flag is tested: a flagged state still gets the event itself
        // and only keeps it from its parents.
        if (call(*state))
            return true;
        if (honourStopFlag && (state->m_uiFlags & FLAG_STOP_BUBBLING))
            return false;
        // Read after the handler has run. A state that was replaced during the call has no parent
        // any more, so the climb ends there. The climb follows parent links and does not compare
        // with root.
        state = state->m_pkParent;
    }
    return false;
}

bool CVoskGameState::DispatchKeyPressed(CVoskGameState* root, CVoskInputDevice* device,
                                        CVoskInputProperty* control, const CVoskGameFrameContext& context)
{
    return Bubble(root, true, [&](CVoskGameState& s) { return s.OnKeyPressed(device, control, context); });
}

bool CVoskGameState::DispatchKeyReleased(CVoskGameState* root, CVoskInputDevice* device,
                                         CVoskInputProperty* control, const CVoskGameFrameContext& context)
{
    return Bubble(root, true, [&](CVoskGameState& s) { return s.OnKeyReleased(device, control, context); });
}

bool CVoskGameState::DispatchMouseButtonPressed(CVoskGameState* root, CVoskInputDevice* device,
                                                CVoskInputProperty* control,
                                                const CVoskGameFrameContext& context)
{
    return Bubble(root, true,
                  [&](CVoskGameState& s) { return s.OnMouseButtonPressed(device, control, context); });
}

bool CVoskGameState::DispatchMouseButtonReleased(CVoskGameState* root, CVoskInputDevice* device,
                                                 CVoskInputProperty* control,
                                                 const CVoskGameFrameContext& context)
{
    return Bubble(root, true,
                  [&](CVoskGameState& s) { return s.OnMouseButtonReleased(device, control, context); });
}

bool CVoskGameState::DispatchMouseMoved(CVoskGameState* root, CVoskInputDevice* device,
                                        CVoskInputProperty* control, const CVoskGameFrameContext& context)
{
    return Bubble(root, true, [&](CVoskGameState& s) { return s.OnMouseMoved(device, control, context); });
}

bool CVoskGameState::DispatchJoystickPressed(CVoskGameState* root, CVoskInputDevice* device,
                                             std::uint16_t joystick, CVoskInputProperty* control,
                                             const CVoskGameFrameContext& context)
{
    return Bubble(root, true,
                  [&](CVoskGameState& s) { return s.OnJoystickPressed(device, joystick, control, context); });
}

bool CVoskGameState::DispatchJoystickReleased(CVoskGameState* root, CVoskInputDevice* device,
                                              std::uint16_t joystick, CVoskInputProperty* control,
                                              const CVoskGameFrameContext& context)
{
    return Bubble(root, true, [&](CVoskGameState& s) {
        return s.OnJoystickReleased(device, joystick, control, context);
    });
}

// Passes false for the flag, so an action climbs past states that hold back keys, mouse and
// joystick.
bool CVoskGameState::DispatchActionPressed(CVoskGameState* root, CVoskBindedAction* action,
                                           const CVoskGameFrameContext& context)
{
    return Bubble(root, false, [&](CVoskGameState& s) { return s.OnActionPressed(action, context); });
}

bool CVoskGameState::DispatchActionReleased(CVoskGameState* root, CVoskBindedAction* action,
                                            const CVoskGameFrameContext& context)
{
    return Bubble(root, false, [&](CVoskGameState& s) { return s.OnActionReleased(action, context); });
}
