// The game's root state: the five-phase application state whose boot,
// initialise, run and finalise states come from the game flow installed in the
// game services; the end phase keeps the null state.
#pragma once

#include "app/frame/AppState.h"

class CAppStateGame : public CAppStateApplication {
public:
    // Named "CAppStateGame" with id 0.
    CAppStateGame();

    void CreateBootState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override;
    void CreateInitializeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override;
    void CreateRunState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override;
    void CreateFinalizeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase) override;

private:
    // The installed game flow's state, or the base's null state without one.
    void CreateGameState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);
};
