// The kit's ray-cast car: a chassis body with up to four wheels that are rays,
// not bodies. Bullet casts the rays and carries the suspension and the
// sideways tyre grip; each wheel's spin is a state of its own, driven by its
// torque and braked, fixed or freed, and the longitudinal tyre force comes
// from the slip between wheel surface and ground. Chassis axes: right 0
// (x), forward 1 (y), up 2 (z). All values in kit units (metres, seconds,
// kilograms, radians); a wheel's angular velocity is positive while it rolls
// forward.
#pragma once

#include <cstdint>

struct PhysKitEnvironment;
struct PhysKitBody;
struct PhysKitCar;

struct PhysKitCarWheelDesc {
    float m_afPosition[3] = {0, 0, 0}; // hard point in the chassis frame
    float m_fRadius = 0.5f;
    float m_fFriction = 1.0f;
    // Absolute spring and damper values (N/m, N s/m) and the largest force
    // the suspension may push with (N).
    float m_fSpringConstant = 15000.0f;
    float m_fReboundDampening = 8000.0f;
    float m_fCompressionDampening = 1600.0f;
    float m_fMaxBodyForce = 8000.0f;
};

struct PhysKitCarDesc {
    PhysKitBody* m_pkChassis = nullptr;
    std::int32_t m_iWheelCount = 4; // 1 .. 4; wheels 0, 1 front axle, 2, 3 rear
    PhysKitCarWheelDesc m_akWheels[4];
    float m_afStabilizer[2] = {0, 0};                   // per axle (N/m)
    float m_afMaxWheelRotation[2] = {1000.0f, 1000.0f}; // per axle (rad/s)
    // Force along the chassis' down axis (N), every step.
    float m_fExtraGravityForce = 0.0f;
    // Height of the downforce's point of action above the chassis origin.
    float m_fDownforceOffset = 0.0f;
    // Each ray starts this far above the hard point.
    float m_fRayStartHeight = 0.25f;
    // Suspension rest length and travel either way (metres).
    float m_fSuspensionRest = 0.3f;
    float m_fSuspensionTravel = 0.25f;
    // Largest steering angle of the front wheels at input 1 (radians).
    float m_fMaxSteerAngle = 0.55f;
    // Rotational inertia of each wheel (kg m^2).
    float m_fWheelInertia = 2.0f;
    // Called once each time a step finds a non-finite impulse or chassis state
    // and puts the car back to its last sane pose, at rest.
    void (*m_pfnOnReset)(void* user) = nullptr;
    void* m_pvResetUser = nullptr;
};

// Null when the chassis is missing or not a movable body, or a value is not finite.
PhysKitCar* PhysKitCreateRaycastCar(PhysKitEnvironment* env, const PhysKitCarDesc& desc);
void PhysKitDeleteCar(PhysKitEnvironment* env, PhysKitCar* car);

// Inputs (non-finite values are ignored).
void PhysKitCarSetSteering(PhysKitCar* car, float first, float second); // -1 .. 1, positive right
void PhysKitCarSetWheelTorque(PhysKitCar* car, std::int32_t wheel, float torque);
void PhysKitCarFixWheel(PhysKitCar* car, std::int32_t wheel, bool fixed);
void PhysKitCarSetBodyDownforce(PhysKitCar* car, float force);
void PhysKitCarSetSpring(PhysKitCar* car, std::int32_t wheel, float springConstant, float rebound,
                         float compression);
void PhysKitCarSetPreTension(PhysKitCar* car, std::int32_t wheel, float compression);
void PhysKitCarSetStabilizer(PhysKitCar* car, std::int32_t axle, float constant);
void PhysKitCarSetTorqueFactors(PhysKitCar* car, float pitch, float roll, float yaw);
// Chassis rotation speed (rad/s) and per-step change limits about its own axes;
// a zero limit leaves that axis free.
void PhysKitCarSetRotationLimits(PhysKitCar* car, const float speed[3], const float accel[3]);
// Chassis speed (m/s) along its own axes and the change the car's own forces
// may make to it per 1/60 s, in the rotation limits' convention; contacts
// with the world are not clipped. A zero limit leaves that axis free.
void PhysKitCarSetVelocityLimits(PhysKitCar* car, const float speed[3], const float accel[3]);
void PhysKitCarSetWheelFriction(PhysKitCar* car, std::int32_t wheel, float friction);

// State.
float PhysKitCarGetBodySpeed(const PhysKitCar* car, std::int32_t axis);
float PhysKitCarGetWheelAngularVelocity(const PhysKitCar* car, std::int32_t wheel);
float PhysKitCarGetWheelFriction(const PhysKitCar* car, std::int32_t wheel);
float PhysKitCarGetWheelRadius(const PhysKitCar* car, std::int32_t wheel);
bool PhysKitCarIsWheelFixed(const PhysKitCar* car, std::int32_t wheel);
// Contact value: the wheel's load share, 0 without ground contact.
float PhysKitCarGetWheelContact(const PhysKitCar* car, std::int32_t wheel);
void PhysKitCarGetWheelNormal(const PhysKitCar* car, std::int32_t wheel, float normal[3]);
// The body the wheel's ray hit in the last step (null for none) and the
// friction the wheel took from it.
PhysKitBody* PhysKitCarGetWheelHitBody(const PhysKitCar* car, std::int32_t wheel);
float PhysKitCarGetWheelGroundFriction(const PhysKitCar* car, std::int32_t wheel);
void PhysKitCarResetContacts(PhysKitCar* car);
// Recomputes the wheel transforms from the chassis' current pose.
void PhysKitCarUpdateWheelTransforms(PhysKitCar* car);
void PhysKitCarGetWheelTransform(const PhysKitCar* car, std::int32_t wheel, float position[3],
                                 float rotation[9]);
// Velocity of the chassis at a world point.
void PhysKitCarGetChassisVelocityAt(const PhysKitCar* car, const float point[3], float velocity[3]);
