// Physical objects (see PhysicalObject.h).
#include "physics/PhysicalObject.h"

#include "foundation/VoskLog.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The partner still alive after the other's callback ran, or null.
CPhysicalObject* Alive(CPhysicalObject* object, PhysKitBody* body)
{
    // Without a body there is nothing to check against, and the object is returned as it came.
    if (!object || !body)
        return object;
    // DestroyBody clears the body's user pointer, so a destroyed partner no longer matches. Only
    // the address of the object is compared; its memory is not touched, since it may be gone
    // already.
    return PhysKitBodyGetUser(body) == object ? object : nullptr;
}

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void ToRows(const NiMatrix3& m, float out[9])
{
    // Row by row: row 1, column 2 lands in out[5]. FromRows reads the same order, so the two must
    // change together.
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            out[r * 3 + c] = m.GetEntry(r, c);
}

NiMatrix3 FromRows(const float r[9])
{
    return NiMatrix3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}

} // namespace

float CPhysicalCollisionEvent::GetRelativeSpeed() const { return m_kRelativeVelocity.Length(); }

// Templates -----------------------------------------------------------------------

CPhysicalObjectTemplate::CPhysicalObjectTemplate() = default;

void CPhysicalObjectTemplate::SetCollisionGroup(std::int32_t number)
{
    m_iCollisionGroup = number;
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", number);
    // Up to seven characters are kept, a minus sign included: 9999999 stays as it is, 12345678
    // becomes "###". CreateBody gives neither "###" nor "0" to the kit as a group name.
    m_kNoCollisionGroup = length < 8 ? VoskString(text) : VoskString("###");
}

void CPhysicalConstraintTemplate::SetUp(CPhysicalObject* body, const NiPoint3& anchor, const NiPoint3* axis,
                                        std::int32_t fixedTranslations, std::int32_t fixedRotations)
{
    m_apkBodies[0] = body;
    // Only one body is named, and CreateConstraint uses the first slot that is filled. The limits
    // are not touched here, so SetBreakable may be called before or after.
    m_apkBodies[1] = nullptr;
    m_kAnchor = anchor;
    m_bHasAxis = axis != nullptr;
    m_kAxis = axis ? *axis : NiPoint3(0, 0, 0);
    m_iFixedTranslations = fixedTranslations;
    m_iFixedRotations = fixedRotations;
}

void CPhysicalConstraintTemplate::SetBreakable(float force)
{
    // CreateConstraint takes the smallest positive breakable limit, so setting all six to one
    // force makes that force the breaking force. A force of 0 or less leaves the constraint
    // without one.
    for (int i = 0; i < 6; ++i) {
        m_aiLimitMode[i] = LIMIT_BREAKABLE;
        m_afLimit[i] = force;
    }
}

// Physical object -------------------------------------------------------------------

CPhysicalObject::CPhysicalObject() = default;

CPhysicalObject::~CPhysicalObject()
{
    if (m_pkMotion) {
        // The controller may outlive the object. With its object pointer cleared, its destructor
        // has nothing left to undo.
        m_pkMotion->m_pkObject = nullptr;
        if (m_pkWorld && m_pkWorld->GetEnvironment() && m_pkMotion->m_pkKit)
            PhysKitDeleteMotion(m_pkWorld->GetEnvironment(), m_pkMotion->m_pkKit);
        m_pkMotion->m_pkKit = nullptr;
        m_pkMotion = nullptr;
    }
    for (CPhysicalActuatorForce* actuator : m_kActuators) {
        // Each actuator lets go of its kit part while the world pointer is still set. The
        // destructor's own Detach then finds nothing more to delete.
        actuator->Detach();
        delete actuator;
    }
    m_kActuators.RemoveAll();
    if (m_pkWorld && !m_pkWorld->IsShuttingDown()) {
        // The constraint goes with its body (on Bullet a constraint left on a
        // deleted body would be used after it is freed).
        if (m_pkConstraint && m_pkWorld->GetEnvironment())
            PhysKitDeleteConstraint(m_pkWorld->GetEnvironment(), m_pkConstraint);
        m_pkConstraint = nullptr;
        // Partners and phantoms hear of the end while they can still name us.
        if (m_pkBody && m_pkWorld->GetEnvironment())
            PhysKitBodyEndReports(m_pkWorld->GetEnvironment(), m_pkBody);
        // This only cuts the link from the body to the object. m_pkBody is still set when
        // DeleteObject receives the object.
        DestroyBody();
        m_pkWorld->DeleteObject(this);
    }
    // A phantom's listeners hear of its end even when the body outlives us.
    CVoskArray<CPhysicalPhantomListener*> listeners = m_kPhantomListeners;
    // The loop runs over a copy and the member list is emptied first, so a listener that removes
    // itself during the call does not disturb the loop.
    m_kPhantomListeners.RemoveAll();
    for (CPhysicalPhantomListener* listener : listeners)
        listener->OnPhantomDeleted(this);
}

// Drops the kit pointers without a single call into the kit. Afterwards the methods that test
// m_pkBody or m_pkWorld do nothing or return their empty answer, and the destructor skips its
// world part.
void CPhysicalObject::DetachFromWorld()
{
    m_pkBody = nullptr;
    m_pkConstraint = nullptr;
    m_bHasCollisionListener = false;
    if (m_pkMotion)
        m_pkMotion->m_pkKit = nullptr;
    for (CPhysicalActuatorForce* actuator : m_kActuators)
        actuator->DetachFromWorld();
    m_pkWorld = nullptr;
}

// The kit body itself is not deleted here. Clearing the user pointer is what lets Alive notice
// that the object has ended, and clearing the flag stops further collision callbacks.
void CPhysicalObject::DestroyBody()
{
    m_bHasCollisionListener = false;
    if (m_pkBody)
        PhysKitBodySetUser(m_pkBody, nullptr);
}

// Fills a kit description from the template, converting lengths to physics units, and creates the
// body. An object gets one body at most: a second call returns false. A call that fails later may
// already have changed the name, the mass centre and the surface, but not the callbacks.
bool CPhysicalObject::CreateBody(const CPhysicalObjectTemplate& t, const NiPoint3& position)
{
    if (!m_pkWorld || !m_pkWorld->GetEnvironment() || m_pkBody)
        return false;
    const float scale = GetPhysicsUnitScale();
    PhysKitBodyDesc desc;
    m_kName = t.m_kKitName.IsEmpty() ? t.m_kName : t.m_kKitName;
    // Mass-centre shift.
    if (Finite(t.m_kMassCenterShift) && t.m_kMassCenterShift != NiPoint3(0, 0, 0) && t.m_pkSurface) {
        // The shift applies only when it is finite, not zero and the template has a surface, so a
        // ball without a surface keeps its centre.
        m_kMassCenter = t.m_kMassCenterShift * scale;
        m_kMassCenterCopy = m_kMassCenter;
        desc.m_bMassCentreShift = true;
        desc.m_afMassCentre[0] = m_kMassCenter.x;
        desc.m_afMassCentre[1] = m_kMassCenter.y;
        desc.m_afMassCentre[2] = m_kMassCenter.z;
    }
    // 2.-3. Shape and pose.
    m_pkSurface = t.m_pkSurface;
    if (!Finite(position))
        return false;
    desc.m_afPosition[0] = position.x * scale;
    desc.m_afPosition[1] = position.y * scale;
    desc.m_afPosition[2] = position.z * scale;
    ToRows(t.m_kRotation, desc.m_afRotation);
    desc.m_bBall = t.m_bIsBall;
    desc.m_fBallRadius = t.m_fBallRadius * scale;
    // Written as a negated test so that a radius that is not a number is refused along with 0,
    // negative and infinite ones.
    if (t.m_bIsBall && !(std::isfinite(t.m_fBallRadius) && t.m_fBallRadius > 0.0f))
        return false;
    if (!t.m_bIsBall) {
        if (!t.m_pkSurface || !t.m_pkSurface->GetShape())
            return false;
        desc.m_pkShape = t.m_pkSurface->GetShape();
    }
    desc.m_bUnmovable = t.m_bUnmovable;
    desc.m_fMass = t.m_fMass;
    // Zero, negative, infinite and not-a-number masses are replaced for movable bodies. An
    // unmovable body passes its mass on unchecked.
    if (!t.m_bUnmovable && !(std::isfinite(t.m_fMass) && t.m_fMass > 0.0f)) {
        VoskLogDebug(VoskString::Format("Physics: body '%s' has mass %g; 10 is used", t.m_kName.GetChars(),
                                        static_cast<double>(t.m_fMass))
                         .GetChars());
        desc.m_fMass = 10.0f;
    }
    desc.m_iInertiaMode = t.m_iInertiaMode;
    desc.m_afInertia[0] = t.m_kInertia.x;
    desc.m_afInertia[1] = t.m_kInertia.y;
    desc.m_afInertia[2] = t.m_kInertia.z;
    desc.m_fLinearDamping = t.m_fLinearDamping;
    desc.m_afRotationDamping[0] = t.m_kRotationDamping.x;
    desc.m_afRotationDamping[1] = t.m_kRotationDamping.y;
    desc.m_afRotationDamping[2] = t.m_kRotationDamping.z;
    if (t.m_pkMaterial) {
        desc.m_fFriction = t.m_pkMaterial->GetFriction();
        desc.m_fElasticity = t.m_pkMaterial->GetElasticity();
        desc.m_pvMaterial = t.m_pkMaterial;
    }
    // The kit keeps bodies of one no-collision text apart. Only a text that
    // names one group goes to it: group 0 is no group at all (the track and
    // its movable props are all made with 0 and must meet), and "###" stands
    // for every group too long to write. The group bits keep the rest apart.
    m_kNoCollisionGroup = t.m_kNoCollisionGroup;
    const bool namesOneGroup = !(m_kNoCollisionGroup == "0") && !(m_kNoCollisionGroup == "###");
    // The characters belong to the object's own copy of the text, so the pointer does not depend
    // on the template.
    desc.m_pcNoCollisionGroup = namesOneGroup ? m_kNoCollisionGroup.GetChars() : nullptr;
    desc.m_bCollisionEnabled = t.m_bCollisionDetection;
    desc.m_bStartActive = t.m_bStartActive;
    desc.m_bDrivable = t.m_bDrivable;
    // Linked to this object.
    desc.m_pvUser = this;
    m_pkBody = PhysKitCreateBody(m_pkWorld->GetEnvironment(), desc);
    if (!m_pkBody)
        return false;
    // 5.-7. Callbacks, bits, owner, activity.
    m_pfnCollision = t.m_pfnCollision;
    // A flag apart from the callback pointer, so that collision reports can be silenced while the
    // pointer stays.
    m_bHasCollisionListener = t.m_pfnCollision != nullptr;
    // The group number is used directly as a bit mask. Group 3 therefore shares a bit with groups
    // 1 and 2, and group 0 shares none, so ShouldPair does not turn it away.
    m_uiGroupBits = static_cast<std::uint32_t>(t.m_iCollisionGroup);
    m_pfnContactBegin = t.m_pfnContactBegin;
    m_pfnContactEnd = t.m_pfnContactEnd;
    m_pkOwner = t.m_pkOwner;
    // Taken from the description, not the template, so that a replaced mass shows here as 10.
    m_fMass = desc.m_fMass;
    m_bUnmovable = t.m_bUnmovable;
    m_bAwake = !t.m_bUnmovable && t.m_bStartActive;
    // A stamp of 0 makes RefreshTransform read the pose anew as soon as the world's step counter
    // is not 0.
    m_uiMotionStamp = 0;
    return true;
}

void CPhysicalObject::SetWeldedContacts(bool on) { PhysKitBodySetWeldedContacts(m_pkBody, on); }

void CPhysicalObject::SetCollisionEnabled(bool on)
{
    // The flag changes and the notify callback runs even when there is no body; the callback
    // already sees the new m_bAwake.
    m_bAwake = on;
    if (m_pfnNotify)
        m_pfnNotify(0, this);
    if (!m_pkBody || !m_pkWorld || !m_pkWorld->GetEnvironment())
        return;
    PhysKitBodySetCollisionEnabled(m_pkWorld->GetEnvironment(), m_pkBody, on);
    // Only a body in movement state 0 is also woken or frozen; in other states just the collision
    // switch changes.
    if (PhysKitBodyGetMovementState(m_pkBody) == 0) {
        if (on)
            PhysKitBodyWake(m_pkBody);
        else
            PhysKitBodyFreeze(m_pkBody);
    }
}

void CPhysicalObject::CreateConstraint(const CPhysicalConstraintTemplate& c)
{
    if (!m_pkWorld || !m_pkWorld->GetEnvironment())
        return;
    // An object holds one constraint at most. The old one is removed before the new template is
    // checked, so a refused template leaves the object with none.
    if (m_pkConstraint) {
        PhysKitDeleteConstraint(m_pkWorld->GetEnvironment(), m_pkConstraint);
        m_pkConstraint = nullptr;
    }
    CPhysicalObject* body = c.m_apkBodies[0] ? c.m_apkBodies[0] : c.m_apkBodies[1];
    if (!body || !body->m_pkBody || !Finite(c.m_kAnchor))
        return;
    // The anchor is a place and is scaled to physics units; the axis is a direction and is passed
    // as it is.
    NiPoint3 anchor = c.m_kAnchor * GetPhysicsUnitScale();
    const float a[3] = {anchor.x, anchor.y, anchor.z};
    const float axis[3] = {c.m_kAxis.x, c.m_kAxis.y, c.m_kAxis.z};
    float breakForce = 0.0f;
    // The weakest breakable limit wins, and limits of 0 or less are ignored: 500, 300 and 0 give
    // 300. With no usable limit the force stays 0.
    for (int i = 0; i < 6; ++i)
        if (c.m_aiLimitMode[i] == CPhysicalConstraintTemplate::LIMIT_BREAKABLE && c.m_afLimit[i] > 0.0f)
            breakForce = breakForce > 0.0f ? std::fmin(breakForce, c.m_afLimit[i]) : c.m_afLimit[i];
    m_pkConstraint = PhysKitCreateLocalConstraint(m_pkWorld->GetEnvironment(), body->m_pkBody, a,
                                                  c.m_bHasAxis ? axis : nullptr, c.m_iFixedTranslations,
                                                  c.m_iFixedRotations, breakForce);
}

bool CPhysicalObject::IsConstraintBroken() const
{
    return m_pkConstraint && PhysKitConstraintIsBroken(m_pkConstraint);
}

void CPhysicalObject::BeamTo(const NiPoint3& position, const NiMatrix3& rotation)
{
    if (!m_pkBody || !Finite(position))
        return;
    const float zero[3] = {0, 0, 0};
    // The velocities are cleared so that the body does not carry its old motion on from the new
    // place. Phantoms and bodies in movement state 4 are moved without this.
    if (!PhysKitBodyIsPhantom(m_pkBody) && PhysKitBodyGetMovementState(m_pkBody) != 4)
        PhysKitBodySetVelocities(m_pkBody, zero, zero);
    const NiPoint3 p = position * GetPhysicsUnitScale();
    const float pos[3] = {p.x, p.y, p.z};
    float rows[9];
    ToRows(rotation, rows);
    PhysKitBodySetPose(m_pkBody, pos, rows);
    // The cached position and rotation are now out of date, so the stamp is reset for the next
    // RefreshTransform.
    m_uiMotionStamp = 0;
}

void CPhysicalObject::BeamToEuler(const NiPoint3& position, const NiPoint3& angles)
{
    NiMatrix3 x, y, z;
    x.SetRotationX(angles.x);
    y.SetRotationY(angles.y);
    z.SetRotationZ(angles.z);
    // The order matters, because matrix products do not commute: applied to a vector, this product
    // turns about z first, then y, then x.
    BeamTo(position, x * y * z);
}

void CPhysicalObject::FetchMotionState()
{
    if (!m_pkBody)
        return;
    float pos[3], rot[9], vel[3];
    PhysKitBodyGetPose(m_pkBody, pos, rot);
    PhysKitBodyGetVelocity(m_pkBody, vel);
    m_kKitPosition = NiPoint3(pos[0], pos[1], pos[2]);
    // Dividing undoes the scaling done when a pose is set, so m_kPosition is in scene units.
    // m_kKitPosition and m_kVelocity stay in the kit's units.
    m_kPosition = m_kKitPosition / GetPhysicsUnitScale();
    m_kRotation = FromRows(rot);
    m_kVelocity = NiPoint3(vel[0], vel[1], vel[2]);
    m_uiMotionStamp = m_pkWorld ? m_pkWorld->GetStepCounter() : 0;
}

void CPhysicalObject::RefreshTransform()
{
    // The kit is asked once per step at most: when the stamp equals the step counter, the cached
    // values are kept. Without a world there is no counter to compare, so each call fetches.
    if (!m_pkWorld || m_uiMotionStamp != m_pkWorld->GetStepCounter())
        FetchMotionState();
}

void CPhysicalObject::GetAngularVelocity(NiPoint3& out) const
{
    float w[3] = {0, 0, 0};
    if (m_pkBody)
        PhysKitBodyGetLocalAngularVelocity(m_pkBody, w);
    // The y component changes sign on the way out: (1, 2, 3) from the kit becomes (1, -2, 3). The
    // rate is in the body's own axes.
    out = NiPoint3(w[0], -w[1], w[2]);
}

void CPhysicalObject::ApplyImpulse(const NiPoint3& worldPoint, const NiPoint3& impulse)
{
    if (!m_pkBody)
        return;
    // Only the point is converted to physics units. The impulse goes to the kit unchanged, so
    // callers must give it in the kit's units.
    const NiPoint3 p = worldPoint * GetPhysicsUnitScale();
    const float pt[3] = {p.x, p.y, p.z};
    const float imp[3] = {impulse.x, impulse.y, impulse.z};
    PhysKitBodyApplyImpulse(m_pkBody, pt, imp);
}

void CPhysicalObject::ApplyImpulseLocal(const NiPoint3& localPoint, const NiPoint3& impulse)
{
    if (!m_pkBody)
        return;
    float pos[3], rot[9];
    // The pose is read from the kit, not from the cached members, which may be from an earlier
    // step.
    PhysKitBodyGetPose(m_pkBody, pos, rot);
    const NiMatrix3 r = FromRows(rot);
    // The body's position is already in physics units, so only the local point is scaled before it
    // is turned and added. The impulse below is turned the same way but not scaled.
    const NiPoint3 world = NiPoint3(pos[0], pos[1], pos[2]) + r * (localPoint * GetPhysicsUnitScale());
    const NiPoint3 imp = r * impulse;
    const float pt[3] = {world.x, world.y, world.z};
    const float im[3] = {imp.x, imp.y, imp.z};
    PhysKitBodyApplyImpulse(m_pkBody, pt, im);
}

std::int32_t CPhysicalObject::AddForceActuator(const NiPoint3& attach)
{
    if (!m_pkBody)
        return -1;
    auto* actuator = new CPhysicalActuatorForce(this, attach);
    if (!m_kActuators.Add(actuator)) {
        delete actuator;
        return -1;
    }
    // The index of the new actuator, 0 for the first. It is the handle for SetActuatorForce and
    // GetActuator.
    return static_cast<std::int32_t>(m_kActuators.GetSize()) - 1;
}

void CPhysicalObject::SetActuatorForce(const NiPoint3& force, std::int32_t index)
{
    if (CPhysicalActuatorForce* actuator = GetActuator(index))
        actuator->SetForce(force);
}

CPhysicalActuatorForce* CPhysicalObject::GetActuator(std::int32_t index) const
{
    // Negative values are tested before the cast, so the -1 of a failed AddForceActuator gives
    // null and SetActuatorForce then does nothing.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_kActuators.GetSize())
        return nullptr;
    return m_kActuators[static_cast<std::uint32_t>(index)];
}

std::uint32_t CPhysicalObject::GetMovementState() const
{
    // The answer 0 is also a real movement state, so it does not prove that a body is missing.
    return m_pkBody ? PhysKitBodyGetMovementState(m_pkBody) : 0;
}

void CPhysicalObject::SetPinned(bool pinned)
{
    if (m_pkBody && m_pkWorld && m_pkWorld->GetEnvironment())
        PhysKitBodySetPinned(m_pkWorld->GetEnvironment(), m_pkBody, pinned);
    m_uiMotionStamp = 0;
}

void CPhysicalObject::Freeze()
{
    if (m_pkBody)
        PhysKitBodyFreeze(m_pkBody);
}

void CPhysicalObject::Wake()
{
    if (m_pkBody)
        PhysKitBodyWake(m_pkBody);
}

bool CPhysicalObject::IsSimulated() const { return m_pkBody && PhysKitBodyIsSimulated(m_pkBody); }

void CPhysicalObject::MakePhantom(const CPhysicalPhantomTemplate&)
{
    // The body must exist by now; without one only the awake flag is cleared.
    if (m_pkBody && m_pkWorld && m_pkWorld->GetEnvironment())
        PhysKitBodyMakePhantom(m_pkWorld->GetEnvironment(), m_pkBody);
    m_bAwake = false;
}

bool CPhysicalObject::IsPhantom() const { return m_pkBody && PhysKitBodyIsPhantom(m_pkBody); }

void CPhysicalObject::AddPhantomListener(CPhysicalPhantomListener* listener)
{
    // A listener is stored once however often it is added, so a single removal is enough and
    // OnPhantomDeleted reaches it once.
    if (listener && m_kPhantomListeners.Find(listener) < 0)
        m_kPhantomListeners.Add(listener);
}

void CPhysicalObject::RemovePhantomListener(CPhysicalPhantomListener* listener)
{
    const std::int32_t index = m_kPhantomListeners.Find(listener);
    if (index >= 0)
        m_kPhantomListeners.RemoveAt(static_cast<std::uint32_t>(index));
}

// Actuators -----------------------------------------------------------------------

CPhysicalActuatorForce::CPhysicalActuatorForce(CPhysicalObject* object, const NiPoint3& attach)
    : m_pkObject(object), m_pkWorld(object->GetWorld())
{
    const NiPoint3 a = attach * GetPhysicsUnitScale();
    const float at[3] = {a.x, a.y, a.z};
    if (m_pkWorld && m_pkWorld->GetEnvironment() && object->GetBody())
        m_pkKit = PhysKitCreateActuator(m_pkWorld->GetEnvironment(), object->GetBody(), at);
}

CPhysicalActuatorForce::~CPhysicalActuatorForce() { Detach(); }

void CPhysicalActuatorForce::Detach()
{
    // While the world shuts down the kit part is not deleted from here, only forgotten. A second
    // call does nothing more, which matters because the destructor calls this again.
    if (m_pkKit && m_pkWorld && m_pkWorld->GetEnvironment() && !m_pkWorld->IsShuttingDown())
        PhysKitDeleteActuator(m_pkWorld->GetEnvironment(), m_pkKit);
    m_pkKit = nullptr;
    m_pkObject = nullptr;
}

// With the kit pointer gone, a later Detach makes no call into the kit.
void CPhysicalActuatorForce::DetachFromWorld()
{
    m_pkKit = nullptr;
    m_pkWorld = nullptr;
}

void CPhysicalActuatorForce::SetForce(const NiPoint3& force)
{
    // An unchanged force on an active actuator is not sent again; an inactive one is sent every
    // time.
    if (!m_bActive || force != m_kForce) {
        // A force that is not finite counts as zero, which switches the actuator off through the
        // length test below.
        m_kForce = Finite(force) ? force : NiPoint3(0, 0, 0);
        m_kSimForce = m_kForce;
        m_bActive = m_kForce.Length() >= 1e-10f;
        const float f[3] = {m_kSimForce.x, m_kSimForce.y, m_kSimForce.z};
        PhysKitActuatorSetForce(m_pkKit, f, m_bActive);
    }
    // Runs even when the force did not change, since a body that has come to rest must be awake
    // for the force to move it.
    if (m_pkObject)
        m_pkObject->Wake();
}

// Motion controller -----------------------------------------------------------------

CPhysicalMotionController::CPhysicalMotionController(CPhysicalObject* object,
                                                     const CPhysicalMotionTemplate& t)
    : m_pkObject(object)
{
    if (!object || !object->GetBody() || !object->GetWorld() || !object->GetWorld()->GetEnvironment())
        return;
    // The kit takes the gains by position: force, damping, torque, angular damping.
    const float gains[4] = {t.m_fForceFactor, t.m_fDampFactor, t.m_fTorqueFactor, t.m_fAngularDampFactor};
    m_pkKit = PhysKitCreateMotion(object->GetWorld()->GetEnvironment(), object->GetBody(), gains);
    // Object and controller point at each other, and each destructor clears the other's pointer,
    // so either may be deleted first.
    object->m_pkMotion = this;
}

CPhysicalMotionController::~CPhysicalMotionController()
{
    // A null object means it was deleted first and has already removed the kit part.
    if (m_pkObject) {
        if (m_pkKit && m_pkObject->GetWorld() && m_pkObject->GetWorld()->GetEnvironment())
            PhysKitDeleteMotion(m_pkObject->GetWorld()->GetEnvironment(), m_pkKit);
        m_pkObject->m_pkMotion = nullptr;
    }
}

void CPhysicalMotionController::SetTargetPosition(const NiPoint3& position)
{
    const NiPoint3 p = position * GetPhysicsUnitScale();
    const float pos[3] = {p.x, p.y, p.z};
    PhysKitMotionSetTargetPosition(m_pkKit, pos);
    // A resting body would not follow the new target, so it is woken; the orientation setter does
    // the same.
    if (m_pkObject)
        m_pkObject->Wake();
}

void CPhysicalMotionController::SetTargetOrientation(const NiQuaternion& q)
{
    // The scalar part w goes first, then x, y and z.
    const float quat[4] = {q.w, q.x, q.y, q.z};
    PhysKitMotionSetTargetOrientation(m_pkKit, quat);
    if (m_pkObject)
        m_pkObject->Wake();
}

void CPhysicalMotionController::SetTargetOrientation(const NiMatrix3& rotation)
{
    NiQuaternion q;
    q.SetFromRotation(rotation);
    SetTargetOrientation(q);
}

// Listeners and filter ---------------------------------------------------------------

void CListenerObject::OnRevived(CPhysicalObject* object)
{
    // Set before the callback, which gets 0 both here and in OnFrozen and can tell the two apart
    // only by m_bAwake.
    object->m_bAwake = true;
    if (object->m_pfnNotify)
        object->m_pfnNotify(0, object);
}

void CListenerObject::OnFrozen(CPhysicalObject* object)
{
    object->m_bAwake = false;
    if (object->m_pfnNotify)
        object->m_pfnNotify(0, object);
}

CListenerObject& CListenerObject::Instance()
{
    static CListenerObject s_kListener;
    return s_kListener;
}

void CPhysicalObjectCollisionCallback::OnCollision(const CPhysicalCollisionEvent& event)
{
    // Each partner's callback once, the first body's first.
    CPhysicalObject* a = event.m_pkObject0;
    CPhysicalObject* b = event.m_pkObject1;
    if (a && a->m_bHasCollisionListener && a->m_pfnCollision)
        a->m_pfnCollision(event, a);
    // The first callback may have destroyed the second object, so it is checked before anything in
    // it is read.
    b = Alive(b, event.m_pkBody1);
    // The test against a keeps an object that meets itself from being told twice.
    if (b && b != a && b->m_bHasCollisionListener && b->m_pfnCollision && b->m_pkBody)
        b->m_pfnCollision(event, b);
}

void CPhysicalObjectCollisionCallback::OnContactBegin(const CPhysicalCollisionEvent& event)
{
    CPhysicalObject* a = event.m_pkObject0;
    CPhysicalObject* b = event.m_pkObject1;
    if (a) {
        // Both counts and partners are updated before either callback runs, so the callbacks see
        // the finished state. The partner is the address of the other's body kept as a number, and
        // only the latest one is remembered.
        ++a->m_usContactCount;
        a->m_uiContactPartner = reinterpret_cast<std::uintptr_t>(b ? b->m_pkBody : nullptr);
    }
    if (b) {
        ++b->m_usContactCount;
        b->m_uiContactPartner = reinterpret_cast<std::uintptr_t>(a ? a->m_pkBody : nullptr);
    }
    if (a && a->m_pfnContactBegin)
        a->m_pfnContactBegin(event, a);
    b = Alive(b, event.m_pkBody1);
    if (b && b != a && b->m_pfnContactBegin)
        b->m_pfnContactBegin(event, b);
}

void CPhysicalObjectCollisionCallback::OnContactEnd(const CPhysicalCollisionEvent& event)
{
    CPhysicalObject* a = event.m_pkObject0;
    CPhysicalObject* b = event.m_pkObject1;
    for (CPhysicalObject* o : {a, b}) {
        // An end without a counted begin is ignored, so the count cannot drop below 0.
        if (!o || o->m_usContactCount == 0)
            continue;
        // The partner is cleared only with the last contact. Until then it names the contact that
        // began last, which may not be one that still lasts.
        if (--o->m_usContactCount == 0)
            o->m_uiContactPartner = 0;
    }
    if (a && a->m_pfnContactEnd)
        a->m_pfnContactEnd(event, a);
    b = Alive(b, event.m_pkBody1);
    if (b && b != a && b->m_pfnContactEnd)
        b->m_pfnContactEnd(event, b);
}

CPhysicalObjectCollisionCallback& CPhysicalObjectCollisionCallback::Instance()
{
    static CPhysicalObjectCollisionCallback s_kCallback;
    return s_kCallback;
}

bool CPhysicalCollisionFilter::ShouldPair(CPhysicalObject* a, CPhysicalObject* b)
{
    if (!a || !b)
        return false;
    // Masks matter only between objects that share a group bit. Groups 1 and 1 with masks 2 and 4
    // are refused, since 2 & 4 is 0; with masks 6 and 4 they pair. Groups 1 and 2 pair whatever
    // their masks.
    if ((a->GetGroupBits() & b->GetGroupBits()) != 0 && (a->GetMaskBits() & b->GetMaskBits()) == 0)
        return false;
    return true;
}

bool CPhysicalCollisionFilter::ShouldCollide(CPhysicalObject* a, CPhysicalObject* b)
{
    if (!ShouldPair(a, b))
        return false;
    std::uint32_t word = 0;
    // A filter callback returns true to refuse the pair. Each object's callback gets its own
    // object first, and the first refusal ends the test. What they put into word is not read here.
    if (PhysicalFilterCallback f = a->GetFilterCallback(); f && f(a, b, &word))
        return false;
    if (PhysicalFilterCallback f = b->GetFilterCallback(); f && f(b, a, &word))
        return false;
    return true;
}

CPhysicalCollisionFilter& CPhysicalCollisionFilter::Instance()
{
    static CPhysicalCollisionFilter s_kFilter;
    return s_kFilter;
}
