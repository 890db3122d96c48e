// The process-wide physics options of [GlobalPhysicsOptionsPC] in the main
// settings file: wheel model, fixed stepping, step limits, gravity and the
// pre-simulation time of a level.
#pragma once

#include "foundation/VoskString.h"

class CVoskIniFile;

class GlobalPhysicsOptions {
public:
    // The record, made with its defaults on the first call; the application
    // reads it from its main settings file at construction.
    static GlobalPhysicsOptions& GetInstance();

    // Reads the section into the record, adding missing keys with the current
    // values, and saves the file so that every default appears in it (not a
    // damaged main settings file).
    void Read(CVoskIniFile& file);

    VoskString m_kSourceName = VoskString("<not read from INI>");
    bool m_bRayCastCars = true;
    bool m_bSimulateFixedTimeStep = true;
    float m_fMinDeltaT = 0.01f;
    float m_fPhysicsFrameRate = 60.0f;
    float m_afGravity[3] = {0.0f, 0.0f, -9.81f};
    float m_fInitializeSimulationTime = -1.0f;
    // How much the race's catch-up axis of a car's controls (-1 .. 1) scales
    // its engine torque: by 1 + factor x axis.
    float m_fSecondAxisTorqueFactor = 0.25f;
};
