// The entity: a game object with an optional physics component and an
// optional sound property, the base of the race's own objects. It stays
// active only while its body moves or its sound plays.
#pragma once

#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameObjectPhysics;
class CVoskSoundProperty;

class CVoskGameObjectEntity : public CVoskGameObject {
public:
    CVoskGameObjectEntity(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectEntity() override;

    void Update(const CVoskGameFrameContext& context) override;
    void SetCollisionsEnabled(bool on) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    void OnLevelFinalized() override;
    virtual bool NeedsUpdate() const;

    CVoskGameObjectPhysics* GetPhysics() const { return m_pkPhysics; }
    // Takes the component over (deleting any earlier one).
    void SetPhysics(CVoskGameObjectPhysics* physics);
    CVoskSoundProperty* GetSound() const { return m_spSound.Get(); }
    void SetSound(CVoskSoundProperty* sound);

private:
    CVoskGameObjectPhysics* m_pkPhysics = nullptr;
    CVoskRCPtr<CVoskSoundProperty> m_spSound;
};

class CVoskGameObjectEntityType : public CVoskGameObjectType {
public:
    explicit CVoskGameObjectEntityType(const VoskString& name);

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectEntityType"; }
    virtual std::uint32_t GetPhysicsFlags() const { return 0; }
};

// Copies the body's pose into the node, updates the node and tells the
// visibility manager of a dynamic object (shared by entities and physics
// objects).
void VoskFollowBody(CVoskGameObject* object, CVoskGameObjectPhysics* physics);
