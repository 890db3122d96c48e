// The boot phase of the game flow: reads the start-up modes of [Boot] into the
// data manager, then runs its marker steps and finishes with result 0.
#pragma once

#include "app/frame/AppState.h"

#include <cstdint>

class CAppStateGameBoot : public CAppState {
public:
    explicit CAppStateGameBoot(std::uint32_t id);

    // [Boot] "Menu Mode" and "Game Mode" (added with 1 when missing) are kept
    // and copied to the data manager.
    void OnStart() override;
    void OnStop() override;
    // Moves through its steps as each marker finishes; the last one ends the
    // boot state.
    void DoUpdate() override;

    // Step 0 and 3 are empty markers.
    void SetPhase(std::uint32_t phase);

    std::int32_t GetMenuMode() const { return m_iMenuMode; }
    std::int32_t GetGameMode() const { return m_iGameMode; }

private:
    std::int32_t m_iMenuMode = 1;
    std::int32_t m_iGameMode = 1;
};
