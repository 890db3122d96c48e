// The level side's hierarchical state: each state may hold one sub-state and
// knows its parent; input events go to the deepest current state and bubble up
// through the parents until one consumes them.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>

class CApplication;
class CVoskBindedAction;
class CVoskGameLevel;
class CVoskInputDevice;
class CVoskInputProperty;

class CVoskGameState : public CVoskRC {
public:
    // Flag bit: key, mouse and joystick events stop bubbling at this state.
    static constexpr std::uint32_t FLAG_STOP_BUBBLING = 1;

    CVoskGameState(std::int32_t stateNumber, CVoskGameState* subState);
    ~CVoskGameState() override;

    virtual void Update(const CVoskGameFrameContext& context);
    virtual void Render(const CVoskGameFrameContext& context, std::uint32_t pass);
    // Handlers return true when they consumed the event.
    virtual bool OnKeyPressed(CVoskInputDevice* device, CVoskInputProperty* control,
                              const CVoskGameFrameContext& context);
    virtual bool OnKeyReleased(CVoskInputDevice* device, CVoskInputProperty* control,
                               const CVoskGameFrameContext& context);
    virtual bool OnMouseButtonPressed(CVoskInputDevice* device, CVoskInputProperty* control,
                                      const CVoskGameFrameContext& context);
    virtual bool OnMouseButtonReleased(CVoskInputDevice* device, CVoskInputProperty* control,
                                       const CVoskGameFrameContext& context);
    virtual bool OnMouseMoved(CVoskInputDevice* device, CVoskInputProperty* control,
                              const CVoskGameFrameContext& context);
    virtual bool OnJoystickPressed(CVoskInputDevice* device, std::uint16_t joystick,
                                   CVoskInputProperty* control, const CVoskGameFrameContext& context);
    virtual bool OnJoystickReleased(CVoskInputDevice* device, std::uint16_t joystick,
                                    CVoskInputProperty* control, const CVoskGameFrameContext& context);
    virtual bool OnActionPressed(CVoskBindedAction* action, const CVoskGameFrameContext& context);
    virtual bool OnActionReleased(CVoskBindedAction* action, const CVoskGameFrameContext& context);

    // The old sub-state loses its parent link and is released; the new one is
    // held, gets this state as parent, and the state number becomes n.
    void SetState(std::int32_t n, CVoskGameState* subState);
    CVoskGameState* GetSubState() const { return m_spSubState.Get(); }
    CVoskGameState* GetParent() const { return m_pkParent; }
    std::int32_t GetStateNumber() const { return m_iStateNumber; }
    bool IsFinished() const { return m_ucFinished != 0; }
    void SetFinished(bool finished) { m_ucFinished = finished ? 1 : 0; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(std::uint32_t flags) { m_uiFlags = flags; }

    // Bubbling dispatch from the deepest state below root upward; true when a
    // state consumed the event. Actions ignore the stop-bubbling flag.
    static bool DispatchKeyPressed(CVoskGameState* root, CVoskInputDevice* device,
                                   CVoskInputProperty* control, const CVoskGameFrameContext& context);
    static bool DispatchKeyReleased(CVoskGameState* root, CVoskInputDevice* device,
                                    CVoskInputProperty* control, const CVoskGameFrameContext& context);
    static bool DispatchMouseButtonPressed(CVoskGameState* root, CVoskInputDevice* device,
                                           CVoskInputProperty* control, const CVoskGameFrameContext& context);
    static bool DispatchMouseButtonReleased(CVoskGameState* root, CVoskInputDevice* device,
                                            CVoskInputProperty* control,
                                            const CVoskGameFrameContext& context);
    static bool DispatchMouseMoved(CVoskGameState* root, CVoskInputDevice* device,
                                   CVoskInputProperty* control, const CVoskGameFrameContext& context);
    static bool DispatchJoystickPressed(CVoskGameState* root, CVoskInputDevice* device,
                                        std::uint16_t joystick, CVoskInputProperty* control,
                                        const CVoskGameFrameContext& context);
    static bool DispatchJoystickReleased(CVoskGameState* root, CVoskInputDevice* device,
                                         std::uint16_t joystick, CVoskInputProperty* control,
                                         const CVoskGameFrameContext& context);
    static bool DispatchActionPressed(CVoskGameState* root, CVoskBindedAction* action,
                                      const CVoskGameFrameContext& context);
    static bool DispatchActionReleased(CVoskGameState* root, CVoskBindedAction* action,
                                       const CVoskGameFrameContext& context);

private:
    template <class Call>
    static bool Bubble(CVoskGameState* root, bool honourStopFlag, Call&& call);

    // Not counted: the parent holds this state, and clears the link when it
    // lets it go.
    CVoskGameState* m_pkParent = nullptr;
    CVoskRCPtr<CVoskGameState> m_spSubState;
    std::int32_t m_iStateNumber;
    std::uint8_t m_ucFinished = 0;
    CVoskArray<VoskString> m_texts;
    std::uint32_t m_uiFlags = 0;
};
