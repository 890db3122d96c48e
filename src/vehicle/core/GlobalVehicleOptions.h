// The process-wide switches every car reads, from section
// "GlobalVehicleOptions" of the main settings file (read once, on first use),
// and the tyre dimensions of the graphical wheels.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;

struct GlobalVehicleOptions {
    bool m_bRecalcNormals = true;
    bool m_bVehicleLights = true;
    bool m_bParticleSystems = true;
    bool m_bMorphing = true;
    bool m_bShadows = true;
    bool m_bUsePhysicsSkin = false;
    bool m_bDumpSceneGraph = false;
    bool m_bSkipCulling = false;
    bool m_bCheapNodeUpdate = false;
    bool m_bUseDamageModel = true;
    bool m_bTrackEnvMaps = true;
    bool m_bSurfaceDetection = true;
    bool m_bStripEmptyNodes = true;
    std::int32_t m_iScratchParticleCount = 3;
    VoskString m_sScratchParticleIni = VoskString("scratch_particles.ini");
    float m_fMorphDelay = 0.0f;
    bool m_bUseUnmovableMass = false;
    float m_fUnmovableMass = 2000.0f;
    float m_fAIUnmovableMultiplier = 0.25f;
    bool m_bRespawnRayCast = false;
    float m_fRespawnRayMargin = 3.0f;
    float m_fRespawnRayLength = 100.0f;
    float m_fHumanRespawnDelay = 1.0f;
    bool m_bCleanupEnvMaps = false;

    // Reads the section (adding every missing key with its default) and
    // saves the file once; a failed save is logged.
    void Read(CVoskIniFile* mainSettings);
};

// The options, made and read from the application's main settings file on
// the first call; the same object afterwards.
const GlobalVehicleOptions& GetGlobalVehicleOptions();
// The same object to change (tools and tests).
GlobalVehicleOptions& EditGlobalVehicleOptions();
// Tests start from the defaults again (the next call reads anew).
void ResetGlobalVehicleOptions();

struct TireSettings {
    static constexpr float kDefaultWidth = 3.0f;
    static constexpr float kDefaultRadius = 4.0f;
    float m_fWidth = kDefaultWidth;
    float m_fRadius = kDefaultRadius;
};

// "Width" and "Radius" of section "TireSettings" (added when missing); a
// value below a tenth or above ten times its default takes the default.
TireSettings ReadTireSettings(CVoskIniFile* ini);
