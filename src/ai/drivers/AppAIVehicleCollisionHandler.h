// The AI's memory of collisions: how often each other race car has hit this
// driver's car. Counts grow with collisions up to a maximum and fade by one
// every decay period, so the target goals can react to cars that keep
// hitting. The records hold weak handles: a car that leaves the level reads
// as gone, and its record is dropped at the next decay.
#pragma once

#include "foundation/VoskObject.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObject.h"

#include <cstdint>
#include <vector>

class CAppAIVehicleDriver;
class CVehicle;
struct CPhysicalCollisionEvent;

class CAppAIVehicleCollisionHandler : public CVoskObject {
public:
    struct SHitRecord {
        CVoskGameObjectWeak m_kCar;
        std::int32_t m_iCount = 0;
    };

    explicit CAppAIVehicleCollisionHandler(CAppAIVehicleDriver* owner) : m_pkOwner(owner) {}
    virtual ~CAppAIVehicleCollisionHandler() = default;

    // Records a hit by the other party when it is a race car.
    void OnCollision(const CPhysicalCollisionEvent& event);
    // A hit by that car (the recording step of OnCollision).
    void RecordHit(CVehicle* car);
    // The decay timer; every period the counts drop by one.
    virtual void Update(const CVoskGameFrameContext& context);
    std::int32_t GetHitCount(const CVehicle* car) const;
    void SetMaxHitCount(std::int32_t n);
    // Every count above 0 drops by 1; records of cars that are gone are dropped.
    void DecrementHitCounts();

    std::uint32_t GetRecordCount() const { return static_cast<std::uint32_t>(m_akRecords.size()); }
    const SHitRecord& GetRecord(std::uint32_t i) const { return m_akRecords[i]; }

    float m_fDecayTimer = 0.0f;
    float m_fDecayPeriod = 60.0f;
    float m_fMaxCount = 10.0f;

private:
    CAppAIVehicleDriver* m_pkOwner;
    std::vector<SHitRecord> m_akRecords;
};

// The game object owning the other partner of a collision of the car's body
// (null when neither partner belongs to the car or the other has no object).
CVoskGameObject* AICollisionOtherParty(const CPhysicalCollisionEvent& event, const CVoskGameObject* car);
