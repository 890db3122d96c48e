// The sound of one vehicle (see AudibleVehicle.h).
#include "vehicle/sound/AudibleVehicle.h"

#include <cmath>
#include <limits>

CAudibleVehicle::~CAudibleVehicle() = default;

bool CAudibleVehicle::Load(const char* engineSoundFile, bool prefer2D, std::int32_t context)
{
    m_bStarted = false;
    return m_kLayers.Load(engineSoundFile, prefer2D, context);
}

void CAudibleVehicle::Start()
{
    if (!m_kLayers.IsLoaded())
        return;
    m_kLayers.Start();
    m_bStarted = true;
    m_bStopped = false;
}

void CAudibleVehicle::Update(std::int32_t gear, float engineSpeed, bool accelerating)
{
    if (!m_bStarted || m_bStopped)
        return;
    // The layers take whole revolutions; a speed out of range is held at its end.
    std::int32_t speed = 0;
    if (std::isfinite(engineSpeed))
        speed = engineSpeed >= 2.0e9f ? std::numeric_limits<std::int32_t>::max()
                                      : static_cast<std::int32_t>(std::fmax(engineSpeed, 0.0f));
    m_kLayers.Update(gear, speed, accelerating);
}

void CAudibleVehicle::SetPosition(const NiPoint3& position)
{
    if (m_bStarted)
        m_kLayers.SetPosition(position);
}

void CAudibleVehicle::SetVelocity(const NiPoint3& velocity)
{
    if (m_bStarted)
        m_kLayers.SetVelocity(velocity);
}

void CAudibleVehicle::Stop()
{
    if (!m_bStarted || m_bStopped)
        return;
    m_kLayers.SetRunning(false);
    m_bStopped = true;
}

void CAudibleVehicle::Resume()
{
    if (!m_bStarted || !m_bStopped)
        return;
    m_kLayers.SetRunning(true);
    m_bStopped = false;
}
