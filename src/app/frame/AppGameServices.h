// The services of the game's higher subsystems (data manager, physics options
// and data, the root state's phase states) that the application frame calls.
// The frame lies below them, so the game installs its functions here once at
// start-up; a missing function leaves the frame's plain default.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManagerBase;
class CAppState;
class CVoskIniFile;

struct SAppGameServices {
    // A new data manager; its tables load later (default: one without tables).
    CAppDataManagerBase* (*pfnCreateDataManager)() = nullptr;
    // Reads the physics options from the main settings file.
    void (*pfnReadPhysicsOptions)(CVoskIniFile* mainSettings) = nullptr;
    // Releases the process-wide vehicle physics data (at application exit).
    void (*pfnReleasePhysicsData)() = nullptr;
    // The physics template name of a car (false when there is none).
    bool (*pfnReadPhysicsTemplateName)(VoskString& out, const VoskString& carName,
                                       std::int32_t carNumber) = nullptr;
    // The state of a phase (boot 0, initialise 1, run 2, finalise 3) of the
    // game's root state; leaves out empty when the phase has none.
    void (*pfnCreatePhaseState)(CVoskRCPtr<CAppState>& out, std::uint32_t phase) = nullptr;
};

// Replaces the installed services (all of them; zeroed fields are defaults).
void SetAppGameServices(const SAppGameServices& services);
const SAppGameServices& GetAppGameServices();
