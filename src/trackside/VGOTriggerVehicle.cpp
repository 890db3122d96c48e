// Triggers that act on cars (see VGOTriggerVehicle.h).
#include "trackside/VGOTriggerVehicle.h"

#include "foundation/VoskCompare.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"

namespace {

// Turns a body that enters or leaves a phantom volume into an effect on the car that owns the
// body. OnEnter and OnLeave resolve the body through VehicleOfBody, and the car triggers pass the
// result to a hook that their subclasses override; the sound trigger acts in OnEnter itself. The
// type classes build these objects while a level loads: the phantom type creates the object, then
// the trigger's own ini keys are copied into its members. The entry code reads those members
// without checking them again, so defaults and odd values are settled at creation.
bool EqualsNoCase(const VoskString& text, const char* word)
{
    return VoskCompareText(text.GetChars(), word, 0) == 0;
}

// Accepts a null section, so callers can pass the result of a section lookup unchecked; a null
// section and a null entry both end in defaultText.
VoskString EntryText(CVoskIniSection* section, const char* key, const char* defaultText)
{
    CVoskIniEntry* entry = section ? section->GetEntry(key, defaultText) : nullptr;
    return entry ? entry->GetValue() : VoskString(defaultText);
}

} // namespace

// Goes from the physical object to its body, to the game object that owns the body, to the car. A
// null at one step carries through to the end, because dynamic_cast of null is null, and an owner
// of another class gives null as well.
CVehicle* VehicleOfBody(CPhysicalObject* object)
{
    CVoskGameObject* owner =
        object ? CVoskGameObjectPhysics::GetGameObjectOfBody(object->GetBody()) : nullptr;
    return dynamic_cast<CVehicle*>(owner);
}

// Keeps no state and ignores the trigger argument, so one informant can serve many triggers.
bool CAppTriggerInformant::Accepts(CVoskGameObjectTrigger*, CPhysicalObject* intruder)
{
    CVehicle* vehicle = VehicleOfBody(intruder);
    return vehicle && vehicle->IsHumanPlayer();
}

// Car triggers ----------------------------------------------------------------------------

CVGOTriggerVehicle::CVGOTriggerVehicle(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectPhantom(name, type)
{
    SetFlag(FLAG_RACE_MARK, false);
}

// Bodies without a car stop here, so OnVehicleEnter can rely on a non-null vehicle. Human and
// other drivers are not told apart at this point; only the informant does that.
void CVGOTriggerVehicle::OnEnter(CPhysicalObject* object, void*)
{
    if (CVehicle* vehicle = VehicleOfBody(object))
        OnVehicleEnter(vehicle);
}

// A subclass that does not override OnVehicleLeave, such as the respawn trigger, gets the empty
// base hook.
void CVGOTriggerVehicle::OnLeave(CPhysicalObject* object, void*)
{
    if (CVehicle* vehicle = VehicleOfBody(object))
        OnVehicleLeave(vehicle);
}

CVoskGameObject* CVGOTriggerVehicleType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                      CVoskGameLevel* level, CApplication* application)
{
    // Owned by the handle from here on, so both refusals below are covered by one return. A failed
    // creation is caught by the cast, which yields null before ReadSettings is called.
    CVoskGameObjectHandle object(CVoskGameObjectPhantomType::CreateObject(node, nodeIni, level, application));
    if (!dynamic_cast<CVGOTriggerVehicle*>(object.Get()) || !ReadSettings(object.Get(), nodeIni))
        return nullptr; // the handle releases a refused object
    // Copied out first, because the handle lets go of the pointer on the next line.
    CVoskGameObject* made = object.Get();
    object.Forget(); // let go without deleting
    return made;
}

void CVGOTriggerVehicleRespawn::OnVehicleEnter(CVehicle* vehicle)
{
    vehicle->RequestRespawn(m_iWaypoint, m_ucForward != 0);
}

CVoskGameObject* CVGOTriggerVehicleRespawnType::NewObject(const VoskString& name)
{
    return new CVGOTriggerVehicleRespawn(name, this);
}

bool CVGOTriggerVehicleRespawnType::ReadSettings(CVoskGameObject* object, CVoskIniFile* nodeIni)
{
    auto* trigger = dynamic_cast<CVGOTriggerVehicleRespawn*>(object);
    if (!trigger)
        return false;
    // Without [Optional] the car respawns at the nearest waypoint, facing forward.
    trigger->m_iWaypoint = -1;
    trigger->m_ucForward = 1;
    // FindSection keeps "no section" apart from "section without keys". With [Optional] present
    // but no "RespawnAtWayPoint", the waypoint becomes 0, not -1.
    if (CVoskIniSection* optional = nodeIni ? nodeIni->FindSection("Optional") : nullptr) {
        trigger->m_iWaypoint = EntryText(optional, "RespawnAtWayPoint", "0").ToInt();
        // Any text that does not match "Forward" clears the flag, an empty value included.
        trigger->m_ucForward = EqualsNoCase(EntryText(optional, "Direction", "Forward"), "Forward") ? 1 : 0;
    }
    return true;
}

void CVGOTriggerVehicleSurface::OnVehicleEnter(CVehicle* vehicle)
{
    if (m_iSurface == SURFACE_WATER)
        vehicle->SetInWater(true);
    else if (m_iSurface == SURFACE_DUST)
        vehicle->SetInDust(true);
}

// Must handle the same surface kinds as OnVehicleEnter: a kind set there but not cleared here
// would leave the car marked after it has left. SURFACE_NONE does nothing on either side.
void CVGOTriggerVehicleSurface::OnVehicleLeave(CVehicle* vehicle)
{
    if (m_iSurface == SURFACE_WATER)
        vehicle->SetInWater(false);
    else if (m_iSurface == SURFACE_DUST)
        vehicle->SetInDust(false);
}

CVoskGameObject* CVGOTriggerVehicleSurfaceType::NewObject(const VoskString& name)
{
    return new CVGOTriggerVehicleSurface(name, this);
}

bool CVGOTriggerVehicleSurfaceType::ReadSettings(CVoskGameObject* object, CVoskIniFile* nodeIni)
{
    auto* trigger = dynamic_cast<CVGOTriggerVehicleSurface*>(object);
    if (!trigger)
        return false;
    // A missing "Type" means dust, but an unknown word means none: "Type" set to "Mud" still
    // creates the trigger, which then has no effect on cars.
    const VoskString kind = EntryText(nodeIni ? nodeIni->GetSection("Surface") : nullptr, "Type", "Dust");
    trigger->m_iSurface = EqualsNoCase(kind, "Dust")    ? CVGOTriggerVehicleSurface::SURFACE_DUST
                          : EqualsNoCase(kind, "Water") ? CVGOTriggerVehicleSurface::SURFACE_WATER
                                                        : CVGOTriggerVehicleSurface::SURFACE_NONE;
    return true;
}

// Environmental sound ---------------------------------------------------------------------

void CEnvironmentalSoundTrigger::OnEnter(CPhysicalObject* object, void*)
{
    // This class has no OnLeave of its own, so the car keeps this reverberation type until
    // something else sets another.
    if (CVehicle* vehicle = VehicleOfBody(object))
        vehicle->SetReverbType(m_iReverbType);
}

CVoskGameObject* CEnvironmentalSoundTriggerType::NewObject(const VoskString& name)
{
    return new CEnvironmentalSoundTrigger(name, this);
}

CVoskGameObject* CEnvironmentalSoundTriggerType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel* level,
                                                              CApplication* application)
{
    if (!nodeIni)
        return nullptr;
    // A pure sound zone: a body of its own, no graphics, nothing to drive on.
    auto force = [&](const char* section, const char* key, const char* value) {
        // The "0" is only the default that GetEntry asks for; SetValue then replaces whatever the
        // entry held, so the track's own values for these keys do not count.
        if (CVoskIniSection* s = nodeIni->GetSection(section))
            if (CVoskIniEntry* entry = s->GetEntry(key, "0"))
                entry->SetValue(value);
    };
    // These three must come before the phantom's creation, which is handed the same nodeIni; set
    // afterwards, they would come too late for it.
    force("General", "Physics", "1");
    force("Physics", "RemoveGraphics", "1");
    force("Physics", "IsDrivable", "0");
    CVoskGameObjectHandle object(CVoskGameObjectPhantomType::CreateObject(node, nodeIni, level, application));
    auto* trigger = dynamic_cast<CEnvironmentalSoundTrigger*>(object.Get());
    if (!trigger)
        return nullptr;
    trigger->m_iReverbType = EntryText(nodeIni->GetSection("Properties"), "ReverbType", "0").ToInt();
    object.Forget(); // let go without deleting
    return trigger;
}
