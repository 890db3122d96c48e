// A car's drawn effects: the graphical vehicle it owns, its skid marks and
// the hull effect (see CVehicle in Vehicle.h).
#include "level/VoskGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleEffect.h"
#include "vehicle/graphics/GraphicalVehicle.h"

void CVehicle::Initialize(CVoskGameObjectGraphicalVehicle* graphics)
{
    CVoskGameFrameContext context;
    // The car's own level comes first; the graphics' level stands in while the car is in none.
    context.m_pkLevel = GetLevel() ? GetLevel() : (graphics ? graphics->GetLevel() : nullptr);
    Initialize(graphics, context);
}

CVehicleEffect* CVehicle::CreateVehicleEffect()
{
    // A fresh effect starts with no held marks and zero timers on all wheels.
    m_spEffect = new CVehicleEffect;
    return m_spEffect.Get();
}

std::int32_t CVehicle::UpdateSkidMarks(std::int32_t mode, const CVoskGameFrameContext& context)
{
    return m_spEffect.IsValid() ? m_spEffect->Update(context, this, mode) : 0;
}

void CVehicle::UpdateHullEffect(const CVoskGameFrameContext& context)
{
    if (m_spHull.IsValid())
        m_spHull->Update(context);
}

void CVehicle::Initialize(CVoskGameObjectGraphicalVehicle* graphics, const CVoskGameFrameContext& context)
{
    m_kGraphicalVehicle = graphics;
    // Each call makes a new hull effect, so blinking starts over from hidden and nothing saved
    // from former graphics is carried along.
    m_spHull = new CVehicleEffectHull;
    m_spHull->Init(graphics, context);
    if (graphics)
        graphics->SetOwner(this);
    // Null graphics still clear the car's graphics handle above and leave a hull effect whose
    // Update does nothing.
    if (!graphics)
        return;
    for (std::uint32_t i = 0; i < graphics->GetAdapters().GetSize(); ++i)
        if (graphics->GetAdapters()[i].IsValid())
            graphics->GetAdapters()[i]->AttachVehicle(this);
}
