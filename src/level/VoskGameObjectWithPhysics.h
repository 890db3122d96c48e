// The physics object (type "Physics"): a game object whose node follows its
// body. Unmovable bodies make permanent, never-updated objects; the start pose
// is stored by the level's notify pass and restored when events are enabled
// again (a restart).
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

// Pairs a game object with a physics body that it holds by value, so the body lives as long as the
// object and a reference from GetPhysics must not outlive it. NotifyTypesAndObjects ignores its
// argument and goes straight to StoreStartState. Until that has run, the start getters return the
// origin and the identity rotation. The type class below overrides both creation calls and
// Finalize, and keeps the list of static nodes.
class CVoskGameObjectWithPhysics : public CVoskGameObject {
public:
    CVoskGameObjectWithPhysics(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectWithPhysics() override;

    void Update(const CVoskGameFrameContext& context) override;
    void NotifyTypesAndObjects(std::uint32_t) override { StoreStartState(); }
    void EnableEvents(std::uint32_t word) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    void OnLevelFinalized() override;

    void StoreStartState();
    CVoskGameObjectPhysics& GetPhysics() { return m_kPhysics; }
    const CVoskGameObjectPhysics& GetPhysics() const { return m_kPhysics; }
    const NiPoint3& GetStartTranslation() const { return m_kStartTranslation; }
    const NiMatrix3& GetStartRotation() const { return m_kStartRotation; }

private:
    CVoskGameObjectPhysics m_kPhysics;
    NiPoint3 m_kStartTranslation = NiPoint3(0, 0, 0);
    NiMatrix3 m_kStartRotation = NiMatrix3::IDENTITY;
};

// The nodes in m_kStaticNodes are held by counted pointers, so they stay alive at least as long as
// they are listed here, even if the scene lets go of them.
class CVoskGameObjectWithPhysicsType : public CVoskGameObjectType {
public:
    CVoskGameObjectWithPhysicsType();
    explicit CVoskGameObjectWithPhysicsType(const VoskString& name);
    ~CVoskGameObjectWithPhysicsType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    void Finalize(const CVoskGameFrameContext& context) override;
    const char* GetClassName() const override { return "CVoskGameObjectWithPhysicsType"; }
    // The base value is no flags; a derived type overrides this to give its own.
    virtual std::uint32_t GetPhysicsFlags() const { return 0; }

    std::uint32_t GetStaticNodeCount() const { return m_kStaticNodes.GetSize(); }
    void SetMarkStatic(bool on) { m_ucMarkStatic = on ? 1 : 0; }

private:
    CVoskArray<NiPointer<NiNode>> m_kStaticNodes;
    // On unless SetMarkStatic(false) is called.
    std::uint8_t m_ucMarkStatic = 1;
};
