// The base of every computer driver: a vehicle driver that owns a goal
// manager, reads its goal list and handbrake settings from its own ini file
// and its car's cornering table from "CurveData.INI", and each racing frame
// lets the best goal drive. The driving itself (a path over the waypoints, a
// speed plan from the cornering table and the braking distance, the steering
// and pedal law) lives here too and is what the goals call.
//
// Each driver keeps its path and what its speed plan needs of it from frame to
// frame, building it again only when the car has moved on to another
// waypoint or the waypoints' registrations have changed (no allocation once
// grown).
#pragma once

#include "ai/goals/AIGoal.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "vehicle/core/VehicleDriver.h"

#include <cstdint>
#include <vector>

class CRaceGameLevel;
class CVoskGameObjectWaypoint;
class CVehicle;

class CAIVehicleDriver : public CVehicleDriver {
public:
    // Bounds for the counts the settings files give.
    static constexpr std::int32_t kMaxGoalCount = 64;
    static constexpr std::int32_t kMaxCurveSpeedCount = 64;
    static constexpr std::int32_t kMaxLookAheadCount = 64;
    // The cornering speed used when a car's table is empty (km/h).
    static constexpr float kDefaultCurveSpeedKmph = 100.0f;

    // Path-point kinds: how the point was reached.
    enum : std::uint32_t {
        PATH_NEXT = 1,
        PATH_FIRST_BRANCH = 2,
        PATH_SECOND_BRANCH = 3,
        PATH_CUTOFF = 4,
        PATH_ALTERNATE = 5
    };
    struct SPathPoint {
        std::uint32_t m_uiKind = 0;
        float m_fRadius = 0.0f;
        NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    };

    CAIVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::uint32_t ownerValue = 0);
    ~CAIVehicleDriver() override;

    // Collisions on, the handbrake timer, then the driver base's update.
    void Update(const CVoskGameFrameContext& context) override;
    // The goal switch.
    void UpdateRacing(const CVoskGameFrameContext& context) override;

    // Builds the goal composite from the goal list and gives it to the manager.
    virtual void CreateGoalManager();
    // "Drive" makes the plain drive goal; any other name gives null.
    virtual CAIGoal* CreateGoal(const VoskString& name, float weight);
    // "AI.ini" of the "ini" kind.
    virtual CVoskIniFile* GetIniFile();
    // The section of the driver's file holding the goal list ("Goals").
    virtual CVoskIniSection* GetGoalsSectionName();
    // The steering and pedal law towards the point P along the direction T.
    virtual void FollowPath(const CVoskGameFrameContext& context, const NiPoint3& point,
                            const NiPoint3& direction, float speedOffset, float targetSpeed,
                            bool boostAllowed, bool tightTurns, float throttleLimit, float throttleScale);

    // Goals, the car's section of "CurveData.INI", [Handbrake]; defaults the
    // driver's file lacked are reported once. False when the driver has no
    // named settings file.
    bool LoadSettings(const VoskString& carSection);
    void ReadCurveData(const VoskString& carSection);
    void ReadHandbrakeSettings();

    // Follows the road: path, speed plan, slower cars ahead, then FollowPath.
    void DriveAlongPath(const CVoskGameFrameContext& context, std::int32_t side, std::uint32_t pathFlags,
                        bool boostAnywhere, float speedAggression, float throttleLimit, float speedCap,
                        bool avoidOccupied);
    void BuildPath(const CVoskGameObjectWaypoint* start, std::vector<SPathPoint>& path, std::int32_t wanted,
                   std::uint32_t pathFlags, bool avoidOccupied, const CVoskGameObject* vehicle) const;
    // The highest speed (m/s) at the waypoint from which the car still brakes
    // to every cornering speed ahead.
    float ComputeCornerSpeed(const CVoskGameObjectWaypoint* waypoint) const;
    std::int32_t CurveClassOfRadius(float radius, bool clamp) const;
    float RadiusOfCurveClass(std::int32_t curveClass, bool clamp) const;
    // The cornering speed (m/s) of a class (clamped to the table).
    float CurveSpeedOfClass(std::int32_t curveClass) const;
    // Wanted path points for the forward speed.
    std::int32_t LookAheadPoints(float forwardSpeed) const;

    // The race chunk of the car's current waypoint, -1 without one.
    std::int32_t GetCurrentWaypointNumber() const;
    // True unless the waypoint system is in "BritishMode".
    bool KeepsRightSide() const;
    // The driver's level as a race level (null for another kind).
    CRaceGameLevel* GetRaceLevel() const;

    CAIGoalManager& GetGoalManager() { return m_kGoalManager; }
    const std::vector<float>& GetCurveSpeeds() const { return m_afCurveSpeeds; }
    bool IsLoaded() const { return m_bLoaded; }
    // The last path the driver planned (a copy of the shared storage).
    const std::vector<SPathPoint>& GetLastPath() const { return m_akLastPath; }
    // How often the kept path was built (a diagnostic of the plan's reuse).
    std::uint32_t GetPathBuildCount() const { return m_uiPathBuilds; }
    float GetLastTargetSpeed() const { return m_fLastTargetSpeed; }
    bool WasHeldBehind() const { return m_bLastHeld; }
    bool WasStraight() const { return m_bLastStraight; }

    float m_fMaxStraightAheadDot = 0.95f;
    float m_fMaxCurveRadius = 0.0f;
    float m_fMaxDeceleration = 0.0f;
    float m_fDampingMinSpeedBackward = 2.5f;
    float m_fDampingMinSpeedForward = 20.0f;
    std::int32_t m_iDriveSystemType = 0;
    std::int32_t m_iLookAheadCount = 0;
    float m_fRandomPhase = 0.0f;
    float m_fLastHornTime = -1.0f;
    std::int32_t m_aiLinkOrder[3] = {0, 1, 2};
    bool m_bHandbrakeUse = true;
    float m_fHandbrakeDuration = 0.25f;
    float m_fHandbrakeMinSpeed = 120.0f / 3.6f;
    float m_fHandbrakeTimerDuration = 0.0f;
    float m_fHandbrakeTimerEnd = -1.0f;
    float m_fHandbrakeTimerFraction = 1.0f;
    bool m_bHandbrakeTimerActive = true;

protected:
    // The controls for the car: the controller's vehicle.
    CVehicle* ControlledVehicle() const;

    bool m_bLoaded = false;
    // The forward gear the automatic gearbox last chose (the control reset
    // would leave the car in neutral).
    std::int32_t m_iDriveGear = 2;
    CAIGoalManager m_kGoalManager;
    std::vector<float> m_afCurveSpeeds;
    CVoskRCPtr<CVoskIniFile> m_spIniFile;
    CVoskRCPtr<CVoskIniFile> m_spCurveData;
    std::vector<SPathPoint> m_akLastPath;
    // The path as last built (before its first point slides), each point's
    // curve class and the length of the leg to it, and what it was built
    // from: kept between frames and built again only when the start
    // waypoint, the wanted length, the flags or the waypoint graph change,
    // or (for a path that keeps off occupied waypoints) a registration (so
    // it grows as the car moves on), never per frame.
    struct SPathPlan {
        const CVoskGameObjectWaypoint* m_pkStart = nullptr;
        const CVoskGameObject* m_pkVehicle = nullptr;
        std::uint32_t m_uiStructure = 0;
        std::uint32_t m_uiRegistrations = 0;
        std::uint32_t m_uiFlags = 0;
        std::int32_t m_iWanted = -1;
        bool m_bAvoid = false;
        bool m_bValid = false;
        std::vector<SPathPoint> m_akPoints;
        std::vector<std::int32_t> m_aiCurveClass;
        std::vector<float> m_afLeg;
    };
    SPathPlan m_kPlan;
    std::uint32_t m_uiPathBuilds = 0;
    float m_fLastTargetSpeed = 0.0f;
    bool m_bLastHeld = false;
    bool m_bLastStraight = false;
};

// The AI's diagnostics (bad settings values, clamped counts) go to the level's channel.
void AILog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A setting read as text: an existing key is parsed, a missing one is added
// with the value formatted as "%f" (or "%d") and read back.
float AIReadFloat(CVoskIniSection* section, const char* key, float value);
std::int32_t AIReadInt(CVoskIniSection* section, const char* key, std::int32_t value);
// The number of settings in a file (to tell afterwards whether defaults were added).
std::uint32_t AICountSettings(const CVoskIniFile* file);
// Says once that a settings file the AI filled with defaults lacks settings,
// when it holds more settings than the count taken before reading (a count
// of ~0u always: a value was rewritten). The defaults stay in memory; the
// data set is never written. False for a null or unnamed file (nothing to
// name), true otherwise.
bool AIReportDefaultsUsed(const CVoskIniFile* file, std::uint32_t countBefore);
// The project's generator (values 0..32767) the AI draws its random times and phases from.
std::int32_t AIRandom();
