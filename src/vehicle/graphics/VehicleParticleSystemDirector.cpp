// The particle director of a car's effect (see VehicleParticleSystemDirector.h).
#include "vehicle/graphics/VehicleParticleSystemDirector.h"

#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleSFXAdapter.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/WheelInfo.h"

#include <algorithm>

// Steers one particle system for one adapter. On each call the adapter's kind picks a condition on
// the car or the wheel; while it holds, the system gets the car's velocity scaled by its own
// factor, and otherwise the adapter is switched off. Engine fire and smoke are the only kinds
// switched on again from here. Direct makes the null and type checks that DirectSurface relies on,
// so the latter must not be called alone. The adapter is a plain pointer, and the adapter's
// destructor therefore takes the director away from the system first.
CVehicleParticleSystemDirector::CVehicleParticleSystemDirector(CVoskGameObject* vehicle,
                                                               CVehicleAbstractSFXAdapter* adapter)
    : m_kVehicle(vehicle), m_pkAdapter(adapter)
{
}

CVehicleParticleSystemDirector::~CVehicleParticleSystemDirector() = default;

void CVehicleParticleSystemDirector::Direct(CParticleSystem* system, const CVoskGameFrameContext& context)
{
    (void)context;
    // A car that is gone leaves nothing to direct.
    auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    if (!vehicle || !system || !m_pkAdapter)
        return;
    CVoskGameObjectGraphicalVehicle* graphics = vehicle->GetGraphicalVehicle();
    const std::int32_t w = m_pkAdapter->GetWheelRecord().m_iWheel;
    // Body effects (wheel -1) read no wheel's flags: the helpers answer false.
    auto skid = [graphics, w] { return graphics && graphics->IsWheelSkidding(w); };
    auto water = [graphics, w] { return graphics && graphics->IsWheelInWater(w); };
    auto dirt = [graphics, w] { return graphics && graphics->IsWheelOnDirt(w); };
    auto grass = [graphics, w] { return graphics && graphics->IsWheelOnGrass(w); };
    const NiPoint3 follow = vehicle->GetVelocity() * system->m_fVelocityFactor;
    const std::int32_t kind = m_pkAdapter->GetKind();
    switch (kind) {
    case VNK_SKID_SMOKE:
        // Tyre smoke needs a skid on a surface that is neither wet, dirt nor grass; leaving it for
        // any of these ends the smoke even if the skid goes on.
        if (skid() && !water() && !dirt() && !grass())
            system->SetEmitterVelocity(follow);
        else
            m_pkAdapter->SetOn(false);
        break;
    case VNK_TURBO_SPARKS:
        if (vehicle->GetControlRecord().m_fTurboAmount > 0.5f)
            system->SetEmitterVelocity(follow);
        else
            m_pkAdapter->SetOn(false);
        break;
    case VNK_WATER_SPLASH:
        if (water())
            system->SetEmitterVelocity(follow);
        else
            m_pkAdapter->SetOn(false);
        break;
    case VNK_GRASS:
    case VNK_TARMAC:
    case VNK_DUST:
        DirectSurface(system, kind, w);
        break;
    // Sparks have no condition of their own here: they just follow the car until something else
    // switches them off.
    case VNK_DAMAGE_SPARKS:
    case VNK_SCRATCH_SPARKS:
        system->SetEmitterVelocity(follow);
        break;
    case VNK_ENGINE_FIRE:
    case VNK_ENGINE_SMOKE: {
        system->SetEmitterVelocity(follow);
        const float damage = vehicle->GetDamageValue();
        if (damage >= 0.5f) {
            // Repeating this on each call costs nothing, because SetOn ignores a state that is
            // already set.
            m_pkAdapter->SetOn(true);
            // The smoke darkens as the damage grows.
            if (kind == VNK_ENGINE_SMOKE) {
                // Damage of 0.5 gives white smoke, 0.75 a grey of 0.5 and 1 black.
                const float f = std::clamp((damage - 0.5f) * 2.0f, 0.0f, 1.0f);
                system->SetColor(NiColor(1.0f - f, 1.0f - f, 1.0f - f));
            }
        } else {
            m_pkAdapter->SetOn(false);
        }
        break;
    }
    default:
        break;
    }
}

void CVehicleParticleSystemDirector::DirectSurface(CParticleSystem* system, std::int32_t kind, std::int32_t w)
{
    // A plain cast is enough, since Direct has just checked the type.
    auto* vehicle = static_cast<CVehicle*>(m_kVehicle.Get());
    CVoskGameObjectGraphicalVehicle* graphics = vehicle->GetGraphicalVehicle();
    bool wanted = false;
    if (graphics) {
        if (kind == VNK_GRASS)
            wanted = graphics->IsWheelOnGrass(w);
        else if (kind == VNK_TARMAC)
            wanted = graphics->IsWheelOnRoad(w);
        else
            wanted = graphics->IsWheelOnDirt(w) && !graphics->IsWheelInWater(w);
    }
    if (!wanted) {
        m_pkAdapter->SetOn(false);
        return;
    }
    if (w >= 0 && w < CVehicleBase::kWheelCount) {
        CPhysicalVehicle* physics = vehicle->GetPhysicalVehicle();
        // The car's physics may have fewer wheels than the fixed wheel count, so the index is
        // checked against both before the wheel is read.
        CWheelInfo* wheel = physics && w < physics->GetWheelCount() ? physics->GetWheelInfo(w) : nullptr;
        if (wheel && !wheel->IsOnGround())
            wanted = false;
    }
    // The factor maps the limit of 55.6 m/s to 1.0, so s runs from 0 to 1; a negative speed counts
    // as 0.
    const float s = std::clamp(vehicle->GetSpeed(), 0.0f, kSurfaceSpeedLimit) * kSurfaceSpeedFactor;
    const bool skids = w >= 0 && w < CVehicleBase::kWheelCount && vehicle->GetWheelState(w).m_fSlip > 0.2f;
    // Below 0.1, about 20 km/h, grass and dust need a slipping wheel. Tarmac needs one at any
    // speed.
    if ((s < 0.1f || kind == VNK_TARMAC) && !skids)
        wanted = false;
    // An s of 0.1 gives 0.4 squared, or 0.16, and with slip 0.65 squared, or about 0.42. Full
    // strength comes at s = 0.25, near 50 km/h. A wheel spinning at standstill still gets 0.0625.
    const float r = s * 4.0f + (skids ? 0.25f : 0.0f);
    const float strength = std::min(r * r, 1.0f);
    system->SetEmissionRateFactor(strength);
    system->SetSizeFactor(strength);
    system->SetEmitterVelocity(vehicle->GetVelocity() * system->m_fVelocityFactor * s);
    if (!wanted)
        m_pkAdapter->SetOn(false);
}
