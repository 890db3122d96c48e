// A car on a loaded track until the vehicle core places and drives cars: the
// car model from its scene file becomes an entity of the race level with the
// vehicle physics component (the tuning of the car's parameter set), placed on
// a waypoint. Whoever drives it hands a control record to Drive every frame
// and calls FollowBody after the level's physics step.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CApplication;
class CGOPhysicalVehicle;
class CPhysicalVehicle;
class CVoskGameLevel;
class CVoskGameObjectWaypoint;
struct SVehicleControls;

class CRaceStandInCar {
public:
    struct SSettings {
        VoskString m_kModelFile; // the car's scene file, e.g. "data/nif/kestrel.nif"
        VoskString m_kCarName;   // names "<car>_<level>.ini" and so the parameter set
        std::int32_t m_iUpgradeLevel = 0;
        VoskString m_kObjectName = VoskString("PlayerCar");
    };

    CRaceStandInCar() = default;
    ~CRaceStandInCar();
    CRaceStandInCar(const CRaceStandInCar&) = delete;
    CRaceStandInCar& operator=(const CRaceStandInCar&) = delete;

    // Loads the model and builds the car at the pose; false with error.
    bool Create(CVoskGameLevel* level, CApplication* application, const SSettings& settings,
                const NiPoint3& position, const NiMatrix3& rotation, VoskString& error);
    // The pose on a waypoint: lifted by height above it, facing its next one.
    static void PoseOnWaypoint(const CVoskGameObjectWaypoint* waypoint, float height, NiPoint3& position,
                               NiMatrix3& rotation);

    // One handling step with the frame's controls (before the physics step).
    void Drive(const SVehicleControls& controls, float dt);
    // Moves the model and its wheels to the chassis and tells the visibility
    // manager (after the physics step).
    void FollowBody(float time);

    CVoskGameObject* GetObject() const { return m_kObject.Get(); }
    CGOPhysicalVehicle* GetComponent() const;
    CPhysicalVehicle* GetVehicle() const;
    NiNode* GetModel() const { return m_spModel; }

private:
    CVoskGameObjectWeak m_kObject;
    NiPointer<NiNode> m_spModel;
    NiPointer<NiAVObject> m_aspWheels[4];
};
