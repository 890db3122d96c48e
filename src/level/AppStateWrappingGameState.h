// Hosts a level-side game state inside the application's state tree: the
// wrapping state updates and draws it with the application's frame timer, its
// action handler forwards the frame's input events to it, and the wrapping
// state finishes when the game state does.
#pragma once

#include "app/frame/AppState.h"
#include "app/input/AppActionHandler.h"
#include "level/VoskGameState.h"

#include <cstdint>

// The frame context of the running application's frame timer (level none).
CVoskGameFrameContext AppFrameContext();

// Forwards keyboard 0, mouse 0, joysticks 0 and 1 and the bound actions, in
// this order, to the game state's bubbling dispatch.
class CAppWrappingStateActionHandler : public CAppActionHandler {
public:
    explicit CAppWrappingStateActionHandler(CVoskGameState* gameState);
    ~CAppWrappingStateActionHandler() override;

    void ProcessInput() override;

private:
    CVoskRCPtr<CVoskGameState> m_spGameState;
};

class CAppStateWrappingGameState : public CAppState {
public:
    CAppStateWrappingGameState(std::uint32_t id, CVoskGameState* gameState);
    ~CAppStateWrappingGameState() override;

    void OnStart() override;
    void OnStop() override;
    void DoUpdate() override;
    void DoRender(std::uint32_t pass) override;

    CVoskGameState* GetGameState() const { return m_spGameState.Get(); }

private:
    CVoskRCPtr<CVoskGameState> m_spGameState;
};
