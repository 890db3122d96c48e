// Wheel infos: how the rest of the game talks to one wheel of a physical
// vehicle without knowing whether it is a ray or a body. The ray-cast kind
// caches its pose and contact for one physics step.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class CPhysicalObject;
class CPhysicalVehicle;

class CWheelInfo : public CVoskObjectNoCopy {
public:
    CWheelInfo(CPhysicalVehicle* owner, std::int32_t index) : m_pkOwner(owner), m_iIndex(index) {}
    virtual ~CWheelInfo() = default;

    virtual void ResetCache() = 0;
    virtual const NiPoint3& GetPosition() = 0; // world, game units
    virtual const NiMatrix3& GetRotation() = 0;
    virtual const NiPoint3& GetVelocity() = 0; // kit units
    // Negative while the wheel rolls forward.
    virtual float GetAngularVelocity() = 0;
    virtual bool IsOnGround() = 0;
    virtual float GetMass() = 0;
    virtual float GetRadius() = 0; // kit units
    virtual float GetFriction() = 0;
    virtual std::int32_t GetCollisionGroup() = 0;
    virtual std::int32_t GetUserValue() = 0;
    virtual void SetUserValue(std::int32_t value) = 0;
    virtual void SetCollisionGroup(std::int32_t bits) = 0;
    virtual void SetFriction(float friction) = 0;
    virtual void ApplyFriction() = 0;
    virtual void SetTransform(const NiPoint3& position, const NiMatrix3& rotation) = 0;

    CPhysicalVehicle* GetOwner() const { return m_pkOwner; }
    std::int32_t GetIndex() const { return m_iIndex; }

protected:
    CPhysicalVehicle* m_pkOwner;
    std::int32_t m_iIndex;
};

class CRayCastWheelInfo : public CWheelInfo {
public:
    using CWheelInfo::CWheelInfo;

    void ResetCache() override;
    const NiPoint3& GetPosition() override;
    const NiMatrix3& GetRotation() override;
    const NiPoint3& GetVelocity() override;
    float GetAngularVelocity() override;
    bool IsOnGround() override;
    float GetMass() override;
    float GetRadius() override;
    float GetFriction() override;
    std::int32_t GetCollisionGroup() override { return -1; }
    std::int32_t GetUserValue() override { return m_iUserValue; }
    void SetUserValue(std::int32_t value) override { m_iUserValue = value; }
    void SetCollisionGroup(std::int32_t) override {}
    void SetFriction(float friction) override;
    void ApplyFriction() override {}
    void SetTransform(const NiPoint3& position, const NiMatrix3& rotation) override;

    const NiPoint3& GetGroundNormal();

private:
    void FetchPose();
    void FetchContact();

    std::int32_t m_iUserValue = 0;
    bool m_bPositionCached = false;
    bool m_bContactCached = false;
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kVelocity = NiPoint3(0, 0, 0);
    NiPoint3 m_kGroundNormal = NiPoint3(0, 0, 1);
    bool m_bOnGround = false;
};

// A wheel that is a body (the real-wheel car): pose and contact read through
// the car system as for a ray-cast wheel; the mass and the collision group
// are the wheel body's own, and the body's pose is never set from outside.
class CRealWheelInfo : public CRayCastWheelInfo {
public:
    using CRayCastWheelInfo::CRayCastWheelInfo;

    float GetMass() override;
    // The wheel body's group bits, which the collision filter reads.
    std::int32_t GetCollisionGroup() override;
    void SetCollisionGroup(std::int32_t bits) override;
    void SetTransform(const NiPoint3&, const NiMatrix3&) override {}

private:
    CPhysicalObject* GetWheelObject() const;
};
