// What a collision does to a car: the damage registration rates each hit the
// physics reports (0..1 from the other body's mass, the direction of the hit
// and the car's damage zones), keeps the last ten hits in a ring, and the
// handler turns a counted hit into damage, shows the strongest impact on the
// drawn car and tells the driver.
#pragma once

#include "engine/core/NiPoint3.h"

#include <cstdint>

class CVehicle;
class CVoskIniFile;
struct CPhysicalCollisionEvent;

struct DamageRecord {
    NiPoint3 m_kLocalContact = NiPoint3(0, 0, 0);
    NiPoint3 m_kWorldContact = NiPoint3(0, 0, 0);
    // The rating counted (0 for a hit that only left a mark).
    float m_fDamage = -1.0f;
    // The rating of the same hit seen from the other body.
    float m_fImpact = -1.0f;
    float m_fTime = -1.0f;
    std::uint8_t m_ucApplied = 0;
    // 0 for a hit along the car, 1 for one from the side.
    float m_fSideShare = 0.0f;
};

// Section "DamageRegistration" of the car's settings file.
struct DamageSettings {
    CVehicle* m_pkVehicle = nullptr;
    float m_fMinImpulse = 0.0f;
    float m_fMaxImpulse = 0.0f;
    float m_fMassCap = 1e20f;
    float m_fMinTime = 0.0f;
    float m_fDamageMultiplier = 0.1f;
    bool m_bUseDamageSection = false;
    float m_fFrontLine = 0.0f;
    float m_fBackLine = 0.0f;
    float m_fFrontFactor = 1.0f;
    float m_fMiddleFactor = 1.0f;
    float m_fBackFactor = 1.0f;
};

class CVehicleDamageRegistration {
public:
    static constexpr std::int32_t kRecordCount = 10;

    CVehicleDamageRegistration() = default;
    virtual ~CVehicleDamageRegistration() = default;
    CVehicleDamageRegistration(const CVehicleDamageRegistration&) = delete;
    CVehicleDamageRegistration& operator=(const CVehicleDamageRegistration&) = delete;

    // Rates one hit at that game time; true when it counts as damage.
    bool Evaluate(const CPhysicalCollisionEvent& event, float time);
    // The k-th newest record (k = 0 the newest); a k outside 0..RecordCount-1
    // gives an empty record (time -1, never applied), not an old ring entry.
    const DamageRecord& GetRecord(std::int32_t k) const;
    std::int32_t GetCount() const { return m_iCount; }
    // Records held (at most ten).
    std::int32_t GetRecordCount() const { return m_iCount < kRecordCount ? m_iCount : kRecordCount; }
    const DamageRecord& GetRingEntry(std::int32_t i) const { return m_akRecords[i % kRecordCount]; }
    float GetLastDamage() const { return m_fLastDamage; }
    const NiPoint3& GetLastLocalContact() const { return m_kLastLocalContact; }
    const NiPoint3& GetLastWorldContact() const { return m_kLastWorldContact; }
    float GetHighestDamage() const { return m_fHighestDamage; }
    const DamageSettings& GetSettings() const { return m_kSettings; }
    void SetSettings(const DamageSettings& settings) { m_kSettings = settings; }

private:
    void Write(const DamageRecord& record);

    std::int32_t m_iCount = 0;
    DamageRecord m_akRecords[kRecordCount];
    NiPoint3 m_kLastLocalContact = NiPoint3(0, 0, 0);
    NiPoint3 m_kLastWorldContact = NiPoint3(0, 0, 0);
    float m_fLastDamage = 0.0f;
    DamageSettings m_kSettings;
    float m_fLastTime = 0.0f;
    // A counted hit has opened the minimum-time window (a hit at game time 0
    // does too, so the time alone cannot tell).
    bool m_bCounted = false;
    float m_fHighestDamage = 0.0f;
};

class CVehicleCollisionHandler {
public:
    // The creation role whose cars use "MaxAIDamage".
    static constexpr std::int32_t kComputerRole = 3;

    explicit CVehicleCollisionHandler(CVehicle* vehicle);
    virtual ~CVehicleCollisionHandler();
    CVehicleCollisionHandler(const CVehicleCollisionHandler&) = delete;
    CVehicleCollisionHandler& operator=(const CVehicleCollisionHandler&) = delete;

    // Section "DamageRegistration" of the car's settings (missing keys are
    // added with their defaults).
    virtual void ReadSettings(CVoskIniFile* ini, std::int32_t role);
    // One collision of the car, at the game time of its level.
    virtual void OnCollision(const CPhysicalCollisionEvent& event);
    // The same at a given game time.
    void OnCollision(const CPhysicalCollisionEvent& event, float time);

    CVehicleDamageRegistration& GetRegistration() { return m_kRegistration; }
    const CVehicleDamageRegistration& GetRegistration() const { return m_kRegistration; }
    float GetDamageScale() const { return m_fDamageScale; }
    void SetDamageScale(float scale) { m_fDamageScale = scale; }
    float GetAttackDamage() const { return m_fAttackDamage; }
    CVehicle* GetVehicle() const { return m_pkVehicle; }

protected:
    DamageSettings m_kSettings;
    CVehicleDamageRegistration m_kRegistration;
    CVehicle* m_pkVehicle;
    float m_fDamageScale = 1.0f;
    float m_fAttackDamage = 0.0f;
};
