// Game root state (see AppStateGame.h).
#include "app/frame/AppStateGame.h"

#include "app/frame/AppGameServices.h"

// Connects the installed game flow to the base's phase machine. The four overridden factories
// share one helper, which hands over the phase number; the state made should carry it as its id,
// since the base's DoUpdate chooses the next phase by that id.
CAppStateGame::CAppStateGame() : CAppStateApplication(VoskString("CAppStateGame"), 0) {}

void CAppStateGame::CreateGameState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    // Looked up at each phase change, so the flow must be installed before the root state starts
    // to supply the boot state.
    if (auto create = GetAppGameServices().pfnCreatePhaseState)
        create(out, phase);
    else
        out = new CAppStateNull(phase);
}

void CAppStateGame::CreateBootState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    CreateGameState(out, phase);
}

void CAppStateGame::CreateInitializeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    CreateGameState(out, phase);
}

void CAppStateGame::CreateRunState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    CreateGameState(out, phase);
}

void CAppStateGame::CreateFinalizeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    CreateGameState(out, phase);
}
