// Global vehicle options and tyre settings (see GlobalVehicleOptions.h).
#include "vehicle/core/GlobalVehicleOptions.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLog.h"

#include <cmath>
#include <memory>

namespace {

// Holds one set of vehicle options for the whole program, loaded from the main settings on first
// access and kept until it is reset. Both accessors lead to this same object, so a change made
// through the editing one is seen by all readers. Tyre settings are separate: they are read afresh
// from the given ini file on each call and returned by value.
std::unique_ptr<GlobalVehicleOptions> s_options;

// Accepts a tenth to ten times the fallback: for a fallback of 0.5, values from 0.05 to 5 pass.
// The fallback has to be positive, since a negative one leaves no value that passes.
float InRange(float value, float fallback)
{
    return std::isfinite(value) && value >= fallback * 0.1f && value <= fallback * 10.0f ? value : fallback;
}

} // namespace

// With a null file or section the members stay as they are.
void GlobalVehicleOptions::Read(CVoskIniFile* file)
{
    CVoskIniSection* s = file ? file->GetSection("GlobalVehicleOptions") : nullptr;
    if (!s)
        return;
    // Each member's present value is the default for its key, so a key missing from the file is
    // added with that value and the member does not change.
    m_bVehicleLights = s->GetOrAddBool("VehicleLights", m_bVehicleLights);
    m_bRecalcNormals = s->GetOrAddBool("RecalcNormalsAfterDamage", m_bRecalcNormals);
    m_bParticleSystems = s->GetOrAddBool("ParticleSystems", m_bParticleSystems);
    m_bMorphing = s->GetOrAddBool("Morphing", m_bMorphing);
    m_fMorphDelay = s->GetOrAddFloat("GlobalMorphDelay", m_fMorphDelay);
    m_bUseDamageModel = s->GetOrAddBool("m_UseDamageModel", m_bUseDamageModel);
    m_bShadows = s->GetOrAddBool("Shadows", m_bShadows);
    m_bUsePhysicsSkin = s->GetOrAddBool("UsePhysicsSkin", m_bUsePhysicsSkin);
    m_bDumpSceneGraph = s->GetOrAddBool("DumpSG", m_bDumpSceneGraph);
    m_bSkipCulling = s->GetOrAddBool("SkipCulling", m_bSkipCulling);
    m_bCheapNodeUpdate = s->GetOrAddBool("m_UseCheapNodeUpdate", m_bCheapNodeUpdate);
    m_bTrackEnvMaps = s->GetOrAddBool("UseTrackSpecificEnvMaps", m_bTrackEnvMaps);
    m_iScratchParticleCount = s->GetOrAddInt("ScratchParticleSystemCount", m_iScratchParticleCount);
    m_sScratchParticleIni = s->GetOrAddString("ScratchParticleSystemIniFileName", m_sScratchParticleIni);
    m_bSurfaceDetection = s->GetOrAddBool("SurfaceDetection", m_bSurfaceDetection);
    m_bUseUnmovableMass = s->GetOrAddBool("UseUnmovableMassForDamageCalculations", m_bUseUnmovableMass);
    m_fUnmovableMass = s->GetOrAddFloat("UnmovableMassForDamageCalculations", m_fUnmovableMass);
    m_fAIUnmovableMultiplier = s->GetOrAddFloat("AIUnmovableDamageMultiplier", m_fAIUnmovableMultiplier);
    m_bRespawnRayCast = s->GetOrAddBool("UseRaycastWithRespawnVehicle", m_bRespawnRayCast);
    m_fRespawnRayMargin = s->GetOrAddFloat("RaycastRespawnMargin", m_fRespawnRayMargin);
    m_fRespawnRayLength = s->GetOrAddFloat("RaycastRespawnLength", m_fRespawnRayLength);
    m_fHumanRespawnDelay = s->GetOrAddFloat("HumanRespawnDelayInSeconds", m_fHumanRespawnDelay);
    m_bStripEmptyNodes = s->GetOrAddBool("GraphicalVehicleStripEmptyNodes", m_bStripEmptyNodes);
    m_bCleanupEnvMaps = s->GetOrAddBool("m_CleanupEnvMapsPC", m_bCleanupEnvMaps);
    // A main settings file that exists but could not be read stays as it is.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    // Holds back only the save; the values read above stay in force. A file other than the main
    // settings is saved regardless.
    if (app && app->GetMainSettings() == file && !app->IsRootIniWritable())
        return;
    // A failed save is logged and otherwise ignored, as the options in memory are already
    // complete.
    if (!file->Save())
        VoskLogError(
            VoskString::Format("GlobalVehicleOptions: could not save '%s'", file->GetName().GetChars())
                .GetChars());
}

const GlobalVehicleOptions& GetGlobalVehicleOptions() { return EditGlobalVehicleOptions(); }

GlobalVehicleOptions& EditGlobalVehicleOptions()
{
    if (!s_options) {
        // Stored before Read runs, so a request for the options during the reading finds this
        // object instead of creating another.
        s_options = std::make_unique<GlobalVehicleOptions>();
        auto* app = dynamic_cast<CApplication*>(GetApplication());
        // Without an application the built-in defaults stand, and later calls do not try again
        // until ResetGlobalVehicleOptions, because s_options is then set.
        if (app)
            s_options->Read(app->GetMainSettings());
    }
    return *s_options;
}

// Destroys the object, so references obtained earlier must not be used afterwards; the next access
// loads the settings again.
void ResetGlobalVehicleOptions() { s_options.reset(); }

// Adds missing keys to the ini object but does not save it here. A null file or section returns
// the defaults.
TireSettings ReadTireSettings(CVoskIniFile* ini)
{
    TireSettings tire;
    CVoskIniSection* s = ini ? ini->GetSection("TireSettings") : nullptr;
    if (!s)
        return tire;
    // A width out of range is replaced only in the result; the value in the ini object is left
    // alone.
    tire.m_fWidth =
        InRange(s->GetOrAddFloat("Width", TireSettings::kDefaultWidth), TireSettings::kDefaultWidth);
    tire.m_fRadius =
        InRange(s->GetOrAddFloat("Radius", TireSettings::kDefaultRadius), TireSettings::kDefaultRadius);
    return tire;
}
