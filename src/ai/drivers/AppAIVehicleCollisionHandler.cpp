// The AI's collision memory (see AppAIVehicleCollisionHandler.h).
#include "ai/drivers/AppAIVehicleCollisionHandler.h"

#include "ai/drivers/AppAIVehicleDriver.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>

// Keeps a fading count of hits for each other car that touches the driver's own. A collision event
// is first reduced to the partner that is not the own car, and only a CVehicle gets a record;
// RecordHit raises its count while Update lowers all counts on a timer. An event without the own
// car, or with the own car on both sides, yields null and leaves the records alone.
CVoskGameObject* AICollisionOtherParty(const CPhysicalCollisionEvent& event, const CVoskGameObject* car)
{
    CVoskGameObject* first = event.m_pkObject0 ? event.m_pkObject0->GetOwner() : nullptr;
    CVoskGameObject* second = event.m_pkObject1 ? event.m_pkObject1->GetOwner() : nullptr;
    if (!car)
        return nullptr;
    if (first == car)
        return second != car ? second : nullptr;
    if (second == car)
        return first;
    return nullptr;
}

void CAppAIVehicleCollisionHandler::OnCollision(const CPhysicalCollisionEvent& event)
{
    const CVehicle* own = m_pkOwner ? m_pkOwner->GetVehicle() : nullptr;
    // Traffic cars are no CVehicle; walls and the road have no vehicle.
    if (auto* other = dynamic_cast<CVehicle*>(AICollisionOtherParty(event, own)))
        RecordHit(other);
}

void CAppAIVehicleCollisionHandler::RecordHit(CVehicle* car)
{
    if (!car)
        return;
    for (SHitRecord& record : m_akRecords)
        if (record.m_kCar.Get() == car) {
            // At the maximum the count stands still, but the search still ends here, so a car
            // never gets a second record.
            if (static_cast<float>(record.m_iCount) < m_fMaxCount)
                ++record.m_iCount;
            return;
        }
    SHitRecord record;
    record.m_kCar = car;
    record.m_iCount = 1;
    m_akRecords.push_back(record);
}

void CAppAIVehicleCollisionHandler::Update(const CVoskGameFrameContext& context)
{
    if (std::isfinite(context.m_fDelta) && context.m_fDelta > 0.0f)
        m_fDecayTimer += context.m_fDelta;
    if (m_fDecayTimer > m_fDecayPeriod) {
        DecrementHitCounts();
        // The timer restarts from 0 and drops any overshoot, so even a very long frame lowers the
        // counts by one step only.
        m_fDecayTimer = 0.0f;
    }
}

std::int32_t CAppAIVehicleCollisionHandler::GetHitCount(const CVehicle* car) const
{
    if (!car)
        return 0;
    for (const SHitRecord& record : m_akRecords)
        if (record.m_kCar.Get() == car)
            return record.m_iCount;
    return 0;
}

void CAppAIVehicleCollisionHandler::SetMaxHitCount(std::int32_t n)
{
    m_fMaxCount = static_cast<float>(n);
    // A lower maximum applies at once: with n = 5, counts of 3 and 10 become 3 and 5.
    for (SHitRecord& record : m_akRecords)
        record.m_iCount = std::min(record.m_iCount, n);
}

void CAppAIVehicleCollisionHandler::DecrementHitCounts()
{
    m_akRecords.erase(std::remove_if(m_akRecords.begin(), m_akRecords.end(),
                                     [](const SHitRecord& r) { return r.m_kCar.Get() == nullptr; }),
                      m_akRecords.end());
    // A count that reaches 0 keeps its record while the car exists, and the next hit raises it to
    // 1 again.
    for (SHitRecord& record : m_akRecords)
        if (record.m_iCount > 0)
            --record.m_iCount;
}
