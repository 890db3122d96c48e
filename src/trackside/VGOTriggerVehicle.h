// Triggers that act on cars: the respawn trigger ("TriggerVehicleRespawn")
// asks an entering car to respawn, the surface trigger
// ("TriggerVehicleSurface") marks its wheels as in water or dust while it is
// inside, and the environmental sound trigger ("EnvironmentalSoundTrigger")
// gives it a reverberation type. The game's trigger informant accepts the
// cars of human players.
#pragma once

#include "level/VoskGameObjectPhantom.h"
#include "trackside/VoskGameObjectTrigger.h"

#include <cstdint>

class CVehicle;

// Accepts intruders whose body belongs to a car of a human player.
class CAppTriggerInformant : public CTriggerInformant {
public:
    bool Accepts(CVoskGameObjectTrigger* trigger, CPhysicalObject* intruder) override;
};

// The car whose body the physical object is, or null.
CVehicle* VehicleOfBody(CPhysicalObject* object);

class CVGOTriggerVehicle : public CVoskGameObjectPhantom {
public:
    CVGOTriggerVehicle(const VoskString& name, CVoskGameObjectType* type);

    void OnEnter(CPhysicalObject* object, void* controller) override;
    void OnLeave(CPhysicalObject* object, void* controller) override;
    virtual void OnVehicleEnter(CVehicle*) {}
    virtual void OnVehicleLeave(CVehicle*) {}
    virtual bool IsVehicle(CPhysicalObject* object) { return VehicleOfBody(object) != nullptr; }
};

// The base of the car triggers' types: the phantom's creation, a class check,
// then the subclass's keys.
class CVGOTriggerVehicleType : public CVoskGameObjectPhantomType {
public:
    explicit CVGOTriggerVehicleType(const VoskString& name) : CVoskGameObjectPhantomType(name) {}

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVGOTriggerVehicleType"; }

protected:
    // Reads the trigger's own keys; false refuses the object.
    virtual bool ReadSettings(CVoskGameObject* object, CVoskIniFile* nodeIni) = 0;
};

class CVGOTriggerVehicleRespawn : public CVGOTriggerVehicle {
public:
    using CVGOTriggerVehicle::CVGOTriggerVehicle;
    void OnVehicleEnter(CVehicle* vehicle) override;

    // -1: no waypoint given.
    std::int32_t m_iWaypoint = -1;
    std::uint8_t m_ucForward = 1;
};

class CVGOTriggerVehicleRespawnType : public CVGOTriggerVehicleType {
public:
    CVGOTriggerVehicleRespawnType() : CVGOTriggerVehicleType(VoskString("TriggerVehicleRespawn")) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVGOTriggerVehicleRespawnType"; }

protected:
    bool ReadSettings(CVoskGameObject* object, CVoskIniFile* nodeIni) override;
};

class CVGOTriggerVehicleSurface : public CVGOTriggerVehicle {
public:
    enum ESurface : std::int32_t {
        SURFACE_NONE = 0,
        SURFACE_WATER = 1,
        SURFACE_DUST = 2,
    };
    using CVGOTriggerVehicle::CVGOTriggerVehicle;
    void OnVehicleEnter(CVehicle* vehicle) override;
    void OnVehicleLeave(CVehicle* vehicle) override;

    std::int32_t m_iSurface = SURFACE_NONE;
};

class CVGOTriggerVehicleSurfaceType : public CVGOTriggerVehicleType {
public:
    CVGOTriggerVehicleSurfaceType() : CVGOTriggerVehicleType(VoskString("TriggerVehicleSurface")) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVGOTriggerVehicleSurfaceType"; }

protected:
    bool ReadSettings(CVoskGameObject* object, CVoskIniFile* nodeIni) override;
};

class CEnvironmentalSoundTrigger : public CVoskGameObjectPhantom {
public:
    using CVoskGameObjectPhantom::CVoskGameObjectPhantom;
    void OnEnter(CPhysicalObject* object, void* controller) override;

    std::int32_t m_iReverbType = 0;
};

class CEnvironmentalSoundTriggerType : public CVoskGameObjectPhantomType {
public:
    CEnvironmentalSoundTriggerType() : CVoskGameObjectPhantomType(VoskString("EnvironmentalSoundTrigger")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CEnvironmentalSoundTriggerType"; }
};
