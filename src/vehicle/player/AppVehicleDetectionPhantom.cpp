/*
 * Turns marked nodes of a track into trigger volumes and reports a race car that enters one. The
 * play mode picks a settings section, which has to be set on the type before CreateObject runs.
 * CreateObject reads the number and function from that section into members of the type, and
 * NewObject copies them from there into the phantom. Each phantom made is also kept as a weak
 * entry, so the list can be walked after some of them are gone. On entry the phantom finds the
 * game object behind the physics body and passes its number and function to the car.
 */
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include "engine/scene/NiAVObject.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cstring>

CAppVehicleDetectionPhantomObject::CAppVehicleDetectionPhantomObject(const VoskString& name,
                                                                     CVoskGameObjectType* type,
                                                                     std::int32_t number,
                                                                     const VoskString& function)
    : CVoskGameObjectPhantom(name, type), m_iNumber(number), m_strFunction(function)
{
}

CAppVehicleDetectionPhantomObject::~CAppVehicleDetectionPhantomObject() = default;

void CAppVehicleDetectionPhantomObject::OnEnter(CPhysicalObject* object, void*)
{
    CVoskGameObject* owner =
        object ? CVoskGameObjectPhysics::GetGameObjectOfBody(object->GetBody()) : nullptr;
    // The cast also takes a null owner, so a missing object, a body without an owner and an owner
    // of another class all end here as null.
    auto* car = dynamic_cast<CAppPlayerVehicle*>(owner);
    if (car && !(m_strFunction == "None"))
        car->NotifyPhantom(m_iNumber, m_strFunction);
}

CAppVehicleDetectionPhantomObjectType::CAppVehicleDetectionPhantomObjectType()
    : CVoskGameObjectPhantomType(VoskString("VehicleDetectionPhantomObject"))
{
}

CAppVehicleDetectionPhantomObjectType::~CAppVehicleDetectionPhantomObjectType() = default;

VoskString CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode(const char* playMode)
{
    static const struct {
        const char* mode;
        const char* section;
    } kSections[] = {
        {"Race", "singlerace"}, {"TimeTrial", "TimeTrial"}, {"Duel", "duel"}, {"VersusCop", "copvsracer"}};
    // The comparison is case-sensitive; a null or unknown mode falls through to the empty string,
    // which makes CreateObject skip the settings.
    for (const auto& entry : kSections)
        if (playMode && std::strcmp(playMode, entry.mode) == 0)
            return VoskString(entry.section);
    return VoskString();
}

CAppVehicleDetectionPhantomObject* CAppVehicleDetectionPhantomObjectType::GetPhantom(std::uint32_t i) const
{
    // Null means either an index past the end or a phantom that is gone, so loops up to
    // GetPhantomCount must check each result.
    return i < m_aInstances.GetSize() ? static_cast<CAppVehicleDetectionPhantomObject*>(m_aInstances[i].Get())
                                      : nullptr;
}

CAppVehicleDetectionPhantomObjectType*
CAppVehicleDetectionPhantomObjectType::FindIn(const CVoskGameLevel* level)
{
    return level ? dynamic_cast<CAppVehicleDetectionPhantomObjectType*>(
                       level->FindType(VoskString("VehicleDetectionPhantomObject")))
                 : nullptr;
}

CVoskGameObject* CAppVehicleDetectionPhantomObjectType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                                     CVoskGameLevel* level,
                                                                     CApplication* application)
{
    // The volume's geometry goes: the phantom stays invisible.
    if (nodeIni)
        if (CVoskIniSection* physics = nodeIni->GetSection("Physics")) {
            // Must be set before the base class's CreateObject is handed the same node text below.
            if (CVoskIniEntry* entry = physics->FindEntry("RemoveGraphics"))
                entry->SetValue("1");
            else
                physics->AddEntry("RemoveGraphics", "1");
        }
    const CVoskIniSection* settings = nodeIni && !m_strPlayModeSection.IsEmpty()
                                          ? nodeIni->FindSection(m_strPlayModeSection.GetChars())
                                          : nullptr;
    // Both members are overwritten for every node, so a node without settings gets 0 and "None"
    // and not the values of the node before it.
    m_iCurrentNumber = settings ? settings->GetString("id", "0").ToInt() : 0;
    m_strCurrentFunction = settings ? settings->GetString("function", "None") : VoskString("None");
    m_bHasFunction = !(m_strCurrentFunction == "None");

    CVoskGameObject* made = CVoskGameObjectPhantomType::CreateObject(node, nodeIni, level, application);
    // An object of another class, or null, is handed back as it is and not listed.
    auto* phantom = dynamic_cast<CAppVehicleDetectionPhantomObject*>(made);
    if (!phantom)
        return made;
    m_aInstances.Add(CVoskGameObjectWeak(phantom));
    if (node)
        phantom->SetPosition(node->GetWorldTranslate());
    return phantom;
}

CVoskGameObject* CAppVehicleDetectionPhantomObjectType::NewObject(const VoskString& name)
{
    return new CAppVehicleDetectionPhantomObject(name, this, m_iCurrentNumber, m_strCurrentFunction);
}
