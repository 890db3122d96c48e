// The physics component of game objects: reads a node's [Physics] section,
// builds a body template from it (shape, shared surface, material, mass) and
// has the level's physics world create the body; it also makes the node's
// [Constraint], answers the "apply_force" and "beam_to" events, and hands out
// the flag bits of the race set-up's physics types.
#pragma once

#include "foundation/VoskIniFile.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CApplication;
class CPhysicalConstraintTemplate;
class CPhysicalObject;
class CPhysicalObjectTemplate;
class CVoskGameLevel;
class CVoskGameObject;
class NiNode;
struct CPhysicalCollisionEvent;
struct PhysKitBody;

class CVoskGameObjectPhysics : public CVoskObjectNoCopy {
public:
    // Object-flag bits the [Physics] keys add.
    enum : std::uint32_t {
        FLAG_NOT_DRIVABLE = 0x2,
        FLAG_SOLID = 0x4,
    };
    // Bodies larger than this (game units) are refused: no scene has them, and
    // the kit misbehaves far beyond its working range.
    static constexpr float kMaxBodyRadius = 1.0e5f;

    CVoskGameObjectPhysics() = default;
    virtual ~CVoskGameObjectPhysics();

    virtual void CreatePhysicalObject(CVoskGameLevel* level);
    virtual void HandleEvent(CVoskGameObject* sender, const VoskString& event);
    virtual void ReadSettings(CVoskGameObject* owner, CVoskIniFile* ini, CVoskGameLevel* level,
                              CApplication* extra, std::uint32_t flags);
    virtual void Create(CVoskGameObject* owner, CVoskIniFile* ini, CVoskGameLevel* level, CApplication* extra,
                        std::uint32_t flags);
    virtual bool IsAwake() const;

    // The node's [Constraint] as a kit constraint (nothing for a static body).
    void CreateConstraint();
    // Puts the body at the owner node's local pose.
    void BeamToNode();
    bool IsStaticBody() const;
    void SetCollisionEnabled(bool on);

    CVoskGameObject* GetOwner() const { return m_pkOwner; }
    CPhysicalObject* GetPhysicalObject() const { return m_pkPhysicalObject; }
    CPhysicalObjectTemplate* GetTemplate() const { return m_pkTemplate; }
    // The surface name the last ReadSettings chose (tests and reports).
    const VoskString& GetSurfaceName() const { return m_sSurfaceName; }

    // The constraint template of a [Constraint] section for the body; false
    // when the section asks for none.
    static bool ReadConstraint(const CVoskIniSection* section, CPhysicalObject* body,
                               CPhysicalConstraintTemplate& out, const char* nodeName);
    // The game object that owns the kit body, or null.
    static CVoskGameObject* GetGameObjectOfBody(PhysKitBody* body);
    // The collision callback of every body the component makes.
    static void OnBodyCollision(const CPhysicalCollisionEvent& event, CPhysicalObject* object);

protected:
    // Deletes the physical object (its owner link cleared first) and the template.
    void DestroyPhysicalObject();

    CVoskGameObject* m_pkOwner = nullptr;
    CPhysicalObjectTemplate* m_pkTemplate = nullptr;
    CPhysicalObject* m_pkPhysicalObject = nullptr;
    VoskString m_sSurfaceName;
};

// The flag-bit allocators of the race set-up: A and B each hand out 0x800,
// 0x1000, ... and are reset apart, but neither hands out a bit the other
// holds (it passes on to the next), so every type's bit is its own; 0 once
// the word is used up.
void VoskResetFlagBits(bool both);
std::uint32_t VoskNextFlagBit();
std::uint32_t VoskNextFlagBitB();
// The collision-flag allocators back at their first bit (0x800): A, and B
// too with the flag.
inline void ResetCollisionFlagAllocators(bool both) { VoskResetFlagBits(both); }

// Prefix test without regard to ASCII case.
bool VoskStartsWithNoCase(const char* text, const char* prefix);
