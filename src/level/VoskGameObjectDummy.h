// Marker types: the dummy type records marker nodes as named locators (world
// transform and bound, sorted by name) and by default takes the node out of
// the scene; the locator type is the camera code's dummy type; the wheel type
// turns wheel nodes of a vehicle scene into inert objects found by name.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiTransform.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameObjectDummy : public CVoskGameObject {
public:
    CVoskGameObjectDummy(const VoskString& name, CVoskGameObjectType* type);
};

class CVoskGameObjectDummyType : public CVoskGameObjectType {
public:
    class CEntry : public CVoskRC {
    public:
        VoskString m_sName;
        NiTransform m_kWorldTransform;
        NiBound m_kWorldBound;
        NiPointer<NiAVObject> m_spNode; // only with the keep-node option
    };

    explicit CVoskGameObjectDummyType(const VoskString& name);
    ~CVoskGameObjectDummyType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectDummyType"; }

    // One entry of that name (case ignored), or null.
    const CEntry* FindEntry(const VoskString& name) const;
    std::uint32_t GetEntryCount() const { return m_kEntries.GetSize(); }
    const CEntry* GetEntryAt(std::uint32_t index) const { return m_kEntries[index].Get(); }

    // The options (fixed by the constructor; derived types may change them).
    bool m_bDetachNode = true;
    bool m_bRecordEntry = true;
    bool m_bMarkStatic = false;
    bool m_bCreateObject = false;
    bool m_bKeepNode = false;
    bool m_bActivateObject = false;

private:
    CVoskArray<CVoskRCPtr<CEntry>> m_kEntries; // ascending by name, duplicates allowed
};

// The camera code's locators.
class CVoskGameObjectLocatorType : public CVoskGameObjectDummyType {
public:
    explicit CVoskGameObjectLocatorType(const VoskString& name = VoskString("LocatorType"))
        : CVoskGameObjectDummyType(name)
    {
    }
    const char* GetClassName() const override { return "CVoskGameObjectLocatorType"; }
};

class CVoskGameObjectWithVehiclePhysicsWheel : public CVoskGameObject {
public:
    using CVoskGameObject::CVoskGameObject;
};

class CVoskGameObjectWithVehiclePhysicsWheelType : public CVoskGameObjectType {
public:
    CVoskGameObjectWithVehiclePhysicsWheelType() : CVoskGameObjectType(VoskString("VEHICLEwheel")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVoskGameObjectWithVehiclePhysicsWheelType"; }
};

// A node with no controller and more than 100 children: updating it whole
// for one changed child costs too much.
bool VoskIsLargeUnanimatedNode(const NiNode* node);
