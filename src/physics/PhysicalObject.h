// Physical objects: the program's wrapper around one kit body,
// its creation template, the listeners and filter through which the kit
// reports, force actuators, local constraints, phantoms, motion controllers
// and pinning. Game units in and out; velocities read back stay in kit units.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiQuaternion.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"

#include <cstdint>

struct PhysKitBody;
struct PhysKitConstraint;
struct PhysKitActuator;
struct PhysKitMotion;
class CPhysicalWorldManager;
class CPhysicalMaterial;
class CPhysicalSurface;
class CPhysicalObject;
class CVoskGameObject; // the owner (level library)

// The event record handed to collision and contact callbacks: the simulated
// time of the step first, then the two partners, the contact point, the
// normal and the relative velocity (game units).
struct CPhysicalCollisionEvent {
    float m_fTime = 0.0f;
    CPhysicalObject* m_pkObject0 = nullptr;
    CPhysicalObject* m_pkObject1 = nullptr;
    NiPoint3 m_kPoint = NiPoint3(0, 0, 0);
    NiPoint3 m_kNormal = NiPoint3(0, 0, 0);
    NiPoint3 m_kRelativeVelocity = NiPoint3(0, 0, 0);
    // The kit bodies: a partner deleted by the other's callback is seen as gone.
    PhysKitBody* m_pkBody0 = nullptr;
    PhysKitBody* m_pkBody1 = nullptr;

    CPhysicalObject* GetCollisionObject0() const { return m_pkObject0; }
    CPhysicalObject* GetCollisionObject1() const { return m_pkObject1; }
    const NiPoint3& GetContactPoint() const { return m_kPoint; }
    float GetRelativeSpeed() const;
    // The names the vehicle code reads an event by (world units).
    const NiPoint3& GetCollisionNormal() const { return m_kNormal; }
    const NiPoint3& GetCollisionVelocity() const { return m_kRelativeVelocity; }
    const NiPoint3& GetCollisionPoint() const { return m_kPoint; }
    float GetCollisionTime() const { return m_fTime; }
};

using PhysicalCollisionCallback = void (*)(const CPhysicalCollisionEvent& event, CPhysicalObject* object);
using PhysicalNotifyCallback = void (*)(int code, CPhysicalObject* object);
// True vetoes a collision with the other object.
using PhysicalFilterCallback = bool (*)(CPhysicalObject* object, CPhysicalObject* other, std::uint32_t* word);

// The kit's real-object template part and the program's own fields.
class CPhysicalObjectTemplate {
public:
    CPhysicalObjectTemplate();
    virtual ~CPhysicalObjectTemplate() = default;

    // Stores the number and the kit's no-collision group text: the decimal
    // number when shorter than 8 characters, else "###".
    void SetCollisionGroup(std::int32_t number);

    // Kit part.
    VoskString m_kKitName;
    float m_fMass = 10.0f;
    CPhysicalMaterial* m_pkMaterial = nullptr;
    bool m_bAutoInertia = true;      // the kit's automatic inertia check
    std::int32_t m_iInertiaMode = 0; // 0 from the shape, 1 factors, 2 absolute
    NiPoint3 m_kInertia = NiPoint3(1, 1, 1);
    float m_fLinearDamping = 0.0f;
    NiPoint3 m_kRotationDamping = NiPoint3(0, 0, 0);
    bool m_bUnmovable = false;
    bool m_bPiling = false;
    VoskString m_kNoCollisionGroup;
    // False when car wheels do not stand on the body.
    bool m_bDrivable = true;

    // Own fields.
    VoskString m_kName;
    std::int32_t m_iCollisionGroup = 0;
    bool m_bIsBall = false;
    float m_fBallRadius = 1.0f;
    CPhysicalSurface* m_pkSurface = nullptr;
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kMassCenterShift = NiPoint3(0, 0, 0);
    bool m_bCollisionDetection = false;
    bool m_bStartActive = false;
    PhysicalCollisionCallback m_pfnCollision = nullptr;
    CVoskGameObject* m_pkOwner = nullptr;
    PhysicalCollisionCallback m_pfnContactBegin = nullptr;
    PhysicalCollisionCallback m_pfnContactEnd = nullptr;
};

// The kit's constraint template between a body and a fixed anchor.
class CPhysicalConstraintTemplate {
public:
    enum {
        LIMIT_NONE = 0,
        LIMIT_BREAKABLE = 2
    };
    CPhysicalConstraintTemplate() = default;

    // body, anchor (game units, world), optional axis vector, counts of fixed
    // translation and rotation axes.
    void SetUp(CPhysicalObject* body, const NiPoint3& anchor, const NiPoint3* axis,
               std::int32_t fixedTranslations, std::int32_t fixedRotations);
    // Every axis breakable at that force.
    void SetBreakable(float force);

    CPhysicalObject* m_apkBodies[2] = {nullptr, nullptr};
    NiPoint3 m_kAnchor = NiPoint3(0, 0, 0);
    bool m_bHasAxis = false;
    NiPoint3 m_kAxis = NiPoint3(0, 0, 0);
    std::int32_t m_iFixedTranslations = 3;
    std::int32_t m_iFixedRotations = 3;
    std::int32_t m_aiLimitMode[6] = {0, 0, 0, 0, 0, 0};
    float m_afLimit[6] = {0, 0, 0, 0, 0, 0};
};

// A force actuator: pushes its body at the attach point each kit step.
class CPhysicalActuatorForce {
public:
    CPhysicalActuatorForce(CPhysicalObject* object, const NiPoint3& attach);
    ~CPhysicalActuatorForce();
    CPhysicalActuatorForce(const CPhysicalActuatorForce&) = delete;
    CPhysicalActuatorForce& operator=(const CPhysicalActuatorForce&) = delete;

    // A changed force (or an inactive actuator) is stored and activates the
    // actuator when |force| >= 1e-10; the body is always woken.
    void SetForce(const NiPoint3& force);
    bool IsActive() const { return m_bActive; }
    const NiPoint3& GetForce() const { return m_kForce; }
    void Detach();          // the body went
    void DetachFromWorld(); // the world went: nothing of it is touched again

private:
    CPhysicalObject* m_pkObject;
    CPhysicalWorldManager* m_pkWorld;
    NiPoint3 m_kForce = NiPoint3(0, 0, 0);
    NiPoint3 m_kSimForce = NiPoint3(0, 0, 0);
    bool m_bActive = false;
    PhysKitActuator* m_pkKit = nullptr;
};

// The kit's motion-controller template: force, damp, torque, angular damp.
struct CPhysicalMotionTemplate {
    float m_fForceFactor = 0.5f;
    float m_fDampFactor = 1.5f;
    float m_fTorqueFactor = 0.0f;
    float m_fAngularDampFactor = 1.5f;
};

// Drives a body towards a target pose (a spring-damper per step; a torque
// factor of 0 uses the force factor for the orientation).
class CPhysicalMotionController {
public:
    CPhysicalMotionController(CPhysicalObject* object, const CPhysicalMotionTemplate& motionTemplate);
    virtual ~CPhysicalMotionController();
    CPhysicalMotionController(const CPhysicalMotionController&) = delete;
    CPhysicalMotionController& operator=(const CPhysicalMotionController&) = delete;

    void SetTargetPosition(const NiPoint3& position); // game units
    void SetTargetOrientation(const NiQuaternion& orientation);
    void SetTargetOrientation(const NiMatrix3& rotation);
    CPhysicalObject* GetObject() const { return m_pkObject; }

private:
    friend class CPhysicalObject;
    CPhysicalObject* m_pkObject;
    PhysKitMotion* m_pkKit = nullptr;
};

// Listener of a phantom: bodies entering and leaving, and the phantom's end.
class CPhysicalPhantomListener {
public:
    virtual ~CPhysicalPhantomListener() = default;
    virtual void OnObjectEntered(CPhysicalObject* phantom, CPhysicalObject* other) = 0;
    virtual void OnObjectLeft(CPhysicalObject* phantom, CPhysicalObject* other) = 0;
    // The phantom is being deleted; the listener is told once and is no longer
    // referenced (it may delete itself).
    virtual void OnPhantomDeleted(CPhysicalObject* phantom) = 0;
};

// The kit's phantom template (its values are not used on this kit).
struct CPhysicalPhantomTemplate {
    std::int32_t m_iFirst = 1;
    float m_afValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class CPhysicalObject : public CVoskObjectNoCopy {
public:
    CPhysicalObject();

    virtual void DestroyBody();
    virtual ~CPhysicalObject();
    // Creates the kit body from the template at the position (game units).
    virtual bool CreateBody(const CPhysicalObjectTemplate& objectTemplate, const NiPoint3& position);
    virtual void SetCollisionEnabled(bool on);
    // For a body that slides on the ground without wheels: the seams between
    // the triangles of the ground's soups read as one flat surface.
    void SetWeldedContacts(bool on);
    virtual void CreateConstraint(const CPhysicalConstraintTemplate& constraintTemplate);
    virtual void BeamTo(const NiPoint3& position, const NiMatrix3& rotation);
    // The same from Euler angles; it beams through BeamTo, so what a derived
    // object does around a beam happens here too.
    virtual void BeamToEuler(const NiPoint3& position, const NiPoint3& angles);
    // Vehicles add the bits to their wheels' flags; nothing here.
    virtual void SetWheelFlags(std::uint32_t bits) { (void)bits; }
    // The vehicle force summation; nothing here.
    virtual void ApplyContributedForces(void* argument) { (void)argument; }

    void FetchMotionState();
    // Fetches when the stamp is stale; the cached pose.
    void RefreshTransform();
    const NiPoint3& GetPosition() const { return m_kPosition; }
    const NiMatrix3& GetRotation() const { return m_kRotation; }
    const NiPoint3& GetKitPosition() const { return m_kKitPosition; }
    // Linear velocity of the own origin, kit units.
    const NiPoint3& GetVelocity() const { return m_kVelocity; }
    std::uint32_t GetMotionStamp() const { return m_uiMotionStamp; }
    // Rotation speed about the own axes, written (x, -y, z), kit units.
    void GetAngularVelocity(NiPoint3& out) const;

    // Pushes (kit units; points in game units).
    void ApplyImpulse(const NiPoint3& worldPoint, const NiPoint3& impulse);
    void ApplyImpulseLocal(const NiPoint3& localPoint, const NiPoint3& impulse);

    std::int32_t AddForceActuator(const NiPoint3& attach);
    void SetActuatorForce(const NiPoint3& force, std::int32_t index);
    CPhysicalActuatorForce* GetActuator(std::int32_t index) const;
    // A constant push at a body point (body coordinates) that acts every step
    // until changed: the index of its actuator, and its force in body axes.
    std::int32_t AddForcePoint(const NiPoint3& bodyPoint) { return AddForceActuator(bodyPoint); }
    void SetPointForce(const NiPoint3& force, std::int32_t index) { SetActuatorForce(force, index); }
    std::uint32_t GetActuatorCount() const { return m_kActuators.GetSize(); }

    // Movement state bits: 0 movable, 1 pinned, 4 unmovable.
    std::uint32_t GetMovementState() const;
    void SetPinned(bool pinned);
    void Freeze();
    void Wake();
    bool IsSimulated() const;

    // Phantoms.
    void MakePhantom(const CPhysicalPhantomTemplate& phantomTemplate);
    bool IsPhantom() const;
    void AddPhantomListener(CPhysicalPhantomListener* listener);
    void RemovePhantomListener(CPhysicalPhantomListener* listener);

    // Accessors.
    PhysKitBody* GetBody() const { return m_pkBody; }
    CPhysicalSurface* GetSurface() const { return m_pkSurface; }
    PhysKitConstraint* GetConstraint() const { return m_pkConstraint; }
    bool IsConstraintBroken() const;
    CPhysicalWorldManager* GetWorld() const { return m_pkWorld; }
    void SetWorld(CPhysicalWorldManager* world) { m_pkWorld = world; }
    // Whether the world deletes the object at its shut-down (see ReleaseObject).
    bool IsOwnedByWorld() const { return m_bOwnedByWorld; }
    CVoskGameObject* GetOwner() const { return m_pkOwner; }
    void SetOwner(CVoskGameObject* owner) { m_pkOwner = owner; }
    const VoskString& GetName() const { return m_kName; }
    std::uint32_t GetGroupBits() const { return m_uiGroupBits; }
    std::uint32_t GetMaskBits() const { return m_uiMaskBits; }
    void SetGroupBits(std::uint32_t bits) { m_uiGroupBits = bits; }
    void SetMaskBits(std::uint32_t bits) { m_uiMaskBits = bits; }
    const char* GetNoCollisionGroup() const { return m_kNoCollisionGroup.GetChars(); }
    bool IsAwake() const { return m_bAwake; }
    std::uint16_t GetContactCount() const { return m_usContactCount; }
    std::uintptr_t GetContactPartner() const { return m_uiContactPartner; }
    void SetNotifyCallback(PhysicalNotifyCallback callback) { m_pfnNotify = callback; }
    void SetFilterCallback(PhysicalFilterCallback callback) { m_pfnFilter = callback; }
    PhysicalFilterCallback GetFilterCallback() const { return m_pfnFilter; }
    PhysicalCollisionCallback GetCollisionCallback() const { return m_pfnCollision; }
    void SetCollisionCallback(PhysicalCollisionCallback callback) { m_pfnCollision = callback; }
    void SetContactCallbacks(PhysicalCollisionCallback begin, PhysicalCollisionCallback end)
    {
        m_pfnContactBegin = begin;
        m_pfnContactEnd = end;
    }
    const NiPoint3& GetMassCenter() const { return m_kMassCenter; }
    // The mass the body was made with and whether it cannot move (the
    // damage of a car that hits it weighs them).
    float GetMass() const { return m_fMass; }
    bool IsUnmovable() const { return m_bUnmovable; }
    void SetMass(float mass, bool unmovable)
    {
        m_fMass = mass;
        m_bUnmovable = unmovable;
    }
    bool GetForcesApplied() const { return m_bForcesApplied; }
    void SetForcesApplied(bool on) { m_bForcesApplied = on; }

protected:
    friend class CPhysicalWorldManager;
    friend class CPhysicalWorldKitListener;
    friend class CListenerObject;
    friend class CPhysicalObjectCollisionCallback;
    friend class CPhysicalMotionController;

    PhysicalNotifyCallback m_pfnNotify = nullptr;
    PhysicalFilterCallback m_pfnFilter = nullptr;
    CPhysicalSurface* m_pkSurface = nullptr;
    PhysKitBody* m_pkBody = nullptr;
    PhysKitConstraint* m_pkConstraint = nullptr;
    CVoskArray<CPhysicalActuatorForce*> m_kActuators;
    PhysicalCollisionCallback m_pfnCollision = nullptr;
    bool m_bHasCollisionListener = false;
    std::uint32_t m_uiGroupBits = 0;
    std::uint32_t m_uiMaskBits = 0;
    CVoskGameObject* m_pkOwner = nullptr;
    NiPoint3 m_kMassCenter = NiPoint3(0, 0, 0);
    float m_fMass = 0.0f;
    bool m_bUnmovable = false;
    NiPoint3 m_kMassCenterCopy = NiPoint3(0, 0, 0);
    CVoskArray<void*> m_kForceContributors;
    NiPoint3 m_kKitPosition = NiPoint3(0, 0, 0);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiPoint3 m_kVelocity = NiPoint3(0, 0, 0);
    std::uint32_t m_uiMotionStamp = 0;
    PhysicalCollisionCallback m_pfnContactBegin = nullptr;
    PhysicalCollisionCallback m_pfnContactEnd = nullptr;
    std::uintptr_t m_uiContactPartner = 0;
    std::uint16_t m_usContactCount = 0;
    bool m_bAwake = false;
    bool m_bForcesApplied = false;
    CPhysicalWorldManager* m_pkWorld = nullptr;
    VoskString m_kName;
    VoskString m_kNoCollisionGroup;
    CVoskArray<CPhysicalPhantomListener*> m_kPhantomListeners;
    CPhysicalMotionController* m_pkMotion = nullptr; // not owned
    bool m_bOwnedByWorld = true;
    std::int32_t m_iWorldSlot = -1; // in its world's object list; -1 when not listed

private:
    // The world is going: every link into it is cut, nothing of it deleted.
    void DetachFromWorld();
};

// The two plain kinds: static level geometry and movable bodies (whether a
// body moves is the template's choice).
class CMapObject : public CPhysicalObject {};
class CRealObject : public CPhysicalObject {};

// The shared listener of every body: freezing and waking.
class CListenerObject {
public:
    virtual ~CListenerObject() = default;
    virtual void OnObjectDeleted(CPhysicalObject*) {}
    virtual void OnObjectCreated(CPhysicalObject*) {}
    virtual void OnRevived(CPhysicalObject* object);
    virtual void OnFrozen(CPhysicalObject* object);
    static CListenerObject& Instance();
};

// Collision and contact reports of a pair, delivered once per partner.
class CPhysicalObjectCollisionCallback {
public:
    virtual ~CPhysicalObjectCollisionCallback() = default;
    virtual void OnCollision(const CPhysicalCollisionEvent& event);
    virtual void OnContactBegin(const CPhysicalCollisionEvent& event);
    virtual void OnContactEnd(const CPhysicalCollisionEvent& event);
    static CPhysicalObjectCollisionCallback& Instance();
};

// The collision filter: no physical object, no collision; group and mask
// bits; the objects' veto callbacks.
class CPhysicalCollisionFilter {
public:
    virtual ~CPhysicalCollisionFilter() = default;
    // The lasting rules (asked when the kit pairs two bodies).
    virtual bool ShouldPair(CPhysicalObject* a, CPhysicalObject* b);
    // All rules, the vetoes included (asked every step).
    virtual bool ShouldCollide(CPhysicalObject* a, CPhysicalObject* b);
    virtual void OnEnvironmentDeleted() {}
    static CPhysicalCollisionFilter& Instance();
};
