// The kit's real-wheel car joints: a wheel body held to the chassis by a
// hinge-2 joint. Its first axis (the chassis' up axis) steers and carries the
// suspension spring along itself; its second axis (the chassis' right axis) is
// the axle, which takes drive torque and has a motor that brakes or holds the
// wheel. A joint goes with either of its bodies. Kit units (metres, newtons,
// seconds, radians).
#pragma once

struct PhysKitBody;
struct PhysKitEnvironment;
struct PhysKitWheelJoint;

struct PhysKitWheelJointDesc {
    PhysKitBody* m_pkChassis = nullptr;
    PhysKitBody* m_pkWheel = nullptr;
    float m_afAnchor[3] = {0, 0, 0}; // world: the wheel's centre
    float m_afUp[3] = {0, 0, 1};     // world: the steering axis
    float m_afAxle[3] = {1, 0, 0};   // world: the axle, perpendicular to up
    float m_fSpring = 15000.0f;      // N/m
    float m_fDamping = 1600.0f;      // N s/m
    float m_fTravel = 0.25f;         // suspension travel either way
};

// Null when a body is missing, not movable, or a value is not finite.
PhysKitWheelJoint* PhysKitCreateWheelJoint(PhysKitEnvironment* env, const PhysKitWheelJointDesc& desc);
void PhysKitDeleteWheelJoint(PhysKitEnvironment* env, PhysKitWheelJoint* joint);
// Deletes the joints that hold the body (every joint of the environment for null).
void PhysKitDeleteWheelJointsOf(PhysKitEnvironment* env, PhysKitBody* body);
bool PhysKitWheelJointExists(PhysKitEnvironment* env, const PhysKitWheelJoint* joint);

// Steering angle about the up axis (radians; non-finite values are ignored).
void PhysKitWheelJointSetSteering(PhysKitWheelJoint* joint, float angle);
void PhysKitWheelJointSetSpring(PhysKitWheelJoint* joint, float spring, float damping);
// Torque about the axle for the next step: on the wheel, and its reaction on
// the chassis.
void PhysKitWheelJointApplyTorque(PhysKitWheelJoint* joint, float torque);
// The axle motor: holds the wheel's spin relative to the chassis at 0 with at
// most this torque (0 frees the wheel).
void PhysKitWheelJointSetBrake(PhysKitWheelJoint* joint, float maxTorque);
// Spin about the axle relative to the chassis (rad/s).
float PhysKitWheelJointGetAxleSpeed(const PhysKitWheelJoint* joint);
// The wheel body's friction (the tyre's grip on whatever it touches).
void PhysKitWheelJointSetFriction(PhysKitWheelJoint* joint, float friction);
// Ground under the wheel: a ray from its centre down the chassis' up axis, as
// long as the radius plus the margin. The contact value is 1 on the ground and
// 0 in the air; the normal and the body hit are given back (null for none).
float PhysKitWheelJointGetContact(const PhysKitEnvironment* env, const PhysKitWheelJoint* joint, float radius,
                                  float margin, float normal[3], PhysKitBody** hit);
// The axle's current world direction.
void PhysKitWheelJointGetAxle(const PhysKitWheelJoint* joint, float axle[3]);
