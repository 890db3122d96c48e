// Physics options (see GlobalPhysicsOptions.h).
#include "physics/GlobalPhysicsOptions.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLog.h"

GlobalPhysicsOptions& GlobalPhysicsOptions::GetInstance()
{
    static GlobalPhysicsOptions s_options;
    return s_options;
}

void GlobalPhysicsOptions::Read(CVoskIniFile& file)
{
    CVoskIniSection* section = file.GetSection("GlobalPhysicsOptionsPC");
    if (!section)
        return;
    m_bRayCastCars = section->GetOrAddBool("RayCastCars", m_bRayCastCars);
    m_fPhysicsFrameRate = section->GetOrAddFloat("PhysicsFrameRate", m_fPhysicsFrameRate);
    m_fMinDeltaT = section->GetOrAddFloat("MinDeltaT", m_fMinDeltaT);
    m_fInitializeSimulationTime =
        section->GetOrAddFloat("InitializeSimulationTime", m_fInitializeSimulationTime);
    m_kSourceName = file.GetName();

    const float defaults[3] = {0.0f, 0.0f, -9.81f};
    CVoskIniEntry* gravity = section->GetEntry("Gravity", "0,0,-9.81");
    const bool three = gravity && gravity->GetListCount() == 3;
    for (int i = 0; i < 3; ++i)
        m_afGravity[i] = three ? gravity->GetListFloat(i) : defaults[i];

    m_bSimulateFixedTimeStep = section->GetOrAddBool("SimulateFixedTimeStep", m_bSimulateFixedTimeStep);
    m_fSecondAxisTorqueFactor = section->GetOrAddFloat("SecondAxisTorqueFactor", m_fSecondAxisTorqueFactor);
    // A main settings file that exists but could not be read is never
    // overwritten: the player's file stays as it is.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (!app || app->GetMainSettings() != &file || app->IsRootIniWritable()) {
        // The writer goes through a temporary file and a rename; a failed
        // save is logged and the start goes on.
        if (!file.Save())
            VoskLogError(
                VoskString::Format("GlobalPhysicsOptions: could not save '%s'", file.GetName().GetChars())
                    .GetChars());
    }
}
