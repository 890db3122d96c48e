// Phantoms: invisible trigger volumes. A node's geometry becomes an unmovable
// body turned into a kit phantom; bodies entering and leaving it reach the
// object's OnEnter and OnLeave, which the trigger types override.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskGameObjectType.h"
#include "physics/PhysicalObject.h"

#include <cstdint>

class CVoskGameObjectPhantom;

class CVoskGameObjectPhantomPhysics : public CVoskGameObjectPhysics {
public:
    ~CVoskGameObjectPhantomPhysics() override = default;
    // The template becomes unmovable whatever [Physics] "type" says.
    void MakeTemplateUnmovable();
    void SetOwner(CVoskGameObject* owner) { m_pkOwner = owner; }
    void NewTemplate();
    void DropTemplate();
};

// Hears the kit's reports for one phantom. It outlives its phantom object
// until the kit reports the phantom deleted, then deletes itself.
class CVoskGamePhantomListener : public CPhysicalPhantomListener {
public:
    explicit CVoskGamePhantomListener(CVoskGameObjectPhantom* phantom);

    void OnObjectEntered(CPhysicalObject* phantom, CPhysicalObject* other) override;
    void OnObjectLeft(CPhysicalObject* phantom, CPhysicalObject* other) override;
    void OnPhantomDeleted(CPhysicalObject* phantom) override;

    CVoskGameObjectPhantom* GetPhantom() const { return m_pkPhantom; }
    void ForgetPhantom() { m_pkPhantom = nullptr; }

    // Of the two bodies a report names, the one that is not the phantom's own
    // (the first when both qualify), or null.
    static CPhysicalObject* PickIntruder(const CPhysicalObject* own, CPhysicalObject* first,
                                         CPhysicalObject* second);

    static std::int32_t GetLiveCount();

private:
    ~CVoskGamePhantomListener() override;
    void Report(CPhysicalObject* first, CPhysicalObject* second, bool entered);

    CVoskGameObjectPhantom* m_pkPhantom;
};

class CVoskGameObjectPhantom : public CVoskGameObject {
public:
    CVoskGameObjectPhantom(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectPhantom() override;

    void Update(const CVoskGameFrameContext&) override {}
    // A body entered or left the volume; nothing here. The controller is the
    // kit's (none on this kit).
    virtual void OnEnter(CPhysicalObject* object, void* controller);
    virtual void OnLeave(CPhysicalObject* object, void* controller);
    virtual void MoveTo(const NiPoint3& translation, const NiMatrix3& rotation);
    virtual void MoveToEuler(const NiPoint3& translation, const NiPoint3& angles);

    CVoskGameObjectPhantomPhysics& GetPhysics() { return m_kPhysics; }
    CVoskGamePhantomListener* GetListener() const { return m_pkListener; }
    void SetListener(CVoskGamePhantomListener* listener) { m_pkListener = listener; }

protected:
    void* m_pvBlock = nullptr; // derived types' memory, freed with the object

private:
    void FollowBody();

    CVoskGameObjectPhantomPhysics m_kPhysics;
    CVoskGamePhantomListener* m_pkListener = nullptr;
};

class CVoskGameObjectPhantomType : public CVoskGameObjectType {
public:
    explicit CVoskGameObjectPhantomType(const VoskString& name);

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectPhantomType"; }
    virtual void CreatePhysics(CVoskGameObjectPhantom* object, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                               CApplication* application);
};
