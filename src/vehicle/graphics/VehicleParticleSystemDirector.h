// The director a car's particle system asks at the start of every update: it
// keeps the emission matched to the car (velocity, surface under the wheel,
// wheel slip, turbo, damage) and switches the adapter off when the effect's
// condition lapses. Switching the surface effects on is the graphical
// vehicle's business.
#pragma once

#include "effects/ParticleSystem.h"
#include "level/VoskGameObject.h"

class CVehicleAbstractSFXAdapter;

class CVehicleParticleSystemDirector : public CParticleSystemDirector {
public:
    // The vehicle is held weakly; the adapter owns the director.
    CVehicleParticleSystemDirector(CVoskGameObject* vehicle, CVehicleAbstractSFXAdapter* adapter);
    ~CVehicleParticleSystemDirector() override;

    void Direct(CParticleSystem* system, const CVoskGameFrameContext& context) override;

    // Top speed of the surface effects' scale (200 km/h) and its factor.
    static constexpr float kSurfaceSpeedLimit = 200.0f / 3.6f;
    static constexpr float kSurfaceSpeedFactor = 0.018f;

private:
    void DirectSurface(CParticleSystem* system, std::int32_t kind, std::int32_t wheel);

    CVoskGameObjectWeak m_kVehicle;
    CVehicleAbstractSFXAdapter* m_pkAdapter;
};
