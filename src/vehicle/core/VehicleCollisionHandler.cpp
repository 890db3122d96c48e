// Damage registration and collision handling (see VehicleCollisionHandler.h).
#include "vehicle/core/VehicleCollisionHandler.h"

#include "engine/scene/NiAVObject.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A vector shorter than 1e-6 gives zero instead of a division by almost nothing. In Evaluate a
// zero velocity then makes both dot products 0, so such a hit keeps its full "along" weight of 1
// and a side share of 0.
NiPoint3 DamageUnit(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 1e-6f ? v / length : NiPoint3(0, 0, 0);
}

} // namespace

void CVehicleDamageRegistration::Write(const DamageRecord& record)
{
    // The count keeps running past ten and only the modulo wraps, so the eleventh record
    // overwrites the oldest one in slot 0.
    m_akRecords[m_iCount % kRecordCount] = record;
    ++m_iCount;
}

const DamageRecord& CVehicleDamageRegistration::GetRecord(std::int32_t k) const
{
    // Static, so the returned reference stays valid after the call.
    static const DamageRecord s_kNone;
    if (k < 0 || k >= GetRecordCount())
        return s_kNone;
    // The count is one past the newest record. After 12 writes, k = 0 gives (12 - 0 - 1) % 10 =
    // slot 1, where the twelfth record went.
    const std::int32_t at = ((m_iCount - k - 1) % kRecordCount + kRecordCount) % kRecordCount;
    return m_akRecords[at];
}

bool CVehicleDamageRegistration::Evaluate(const CPhysicalCollisionEvent& event, float time)
{
    // Cleared before any early return, so a rejected hit leaves 0 here and not the rating of an
    // earlier one.
    m_fLastDamage = 0.0f;
    CPhysicalObject* first = event.GetCollisionObject0();
    CPhysicalObject* second = event.GetCollisionObject1();
    if (!first || !second)
        return false;
    const DamageSettings& s = m_kSettings;
    // Only counted hits open this window. The comparison includes equality, so even with a minimum
    // time of 0 a second contact at the same game time is dropped, without a record.
    if (m_bCounted && time - m_fLastTime <= s.m_fMinTime)
        return false;
    CVehicle* car = s.m_pkVehicle;
    // The other body: partner 0 unless partner 0 is this car (an owner
    // without a game object is never this car).
    CPhysicalObject* other = first;
    if (car && first->GetOwner() && first->GetOwner()->GetName() == car->GetName())
        other = second;
    const GlobalVehicleOptions& options = GetGlobalVehicleOptions();
    float mass = other->GetMass();
    bool unmovable = other->IsUnmovable();
    // Written as a negated test so that NaN is caught along with infinite and negative masses.
    if (!unmovable && !(std::isfinite(mass) && mass >= 0.0f)) {
        VoskLevelLog("Damage of '%s': the other body's mass %g is unusable; it counts as unmovable",
                     car ? car->GetName().GetChars() : "?", static_cast<double>(mass));
        unmovable = true;
        mass = options.m_fUnmovableMass;
    }
    float m1 = mass, m2 = mass, factor = 1.0f;
    // For a movable body m1 and m2 are equal, so both ratings agree. They can differ only here,
    // when the options let an unmovable body keep its own usable mass in m2.
    if (unmovable) {
        m1 = options.m_fUnmovableMass;
        m2 = options.m_bUseUnmovableMass || !std::isfinite(mass) || mass < 0.0f ? options.m_fUnmovableMass
                                                                                : mass;
        factor = car && car->IsPlayerControlled() ? 1.0f : options.m_fAIUnmovableMultiplier;
    }
    // The car's frame from its scene node.
    NiAVObject* node = car ? car->GetNode() : nullptr;
    // Without a node the frame is the identity at the origin, so the local contact equals the
    // world contact.
    const NiPoint3 p = node ? node->GetTranslate() : NiPoint3(0, 0, 0);
    const NiMatrix3 r = node ? node->GetRotate() : NiMatrix3::IDENTITY;
    const NiPoint3 w = node ? node->GetWorldTranslate() : NiPoint3(0, 0, 0);
    const NiMatrix3 rt = r.Transposed();
    const NiPoint3 contact = event.GetCollisionPoint();
    const NiPoint3 localContact = rt * (contact - p);
    NiPoint3 localNormal = rt * event.GetCollisionNormal();
    // Dropping z leaves only the horizontal part of the normal as weight: a normal of (0, 0.6,
    // 0.8) counts 0.6, and one straight up or down counts nothing.
    localNormal.z = 0.0f;
    // Only the direction of the relative speed counts, never its size.
    const NiPoint3 vn = DamageUnit(event.GetCollisionVelocity());
    NiPoint3 up, right;
    r.GetColumn(2, up);
    r.GetColumn(0, right);
    up = DamageUnit(up);
    right = DamageUnit(right);
    // Motion along the car's up axis gives 0, motion at right angles to it gives 1.
    const float along = 1.0f - std::fabs(up.Dot(vn));
    // Stored in the record only; it does not change the rating.
    const float side = std::fabs(right.Dot(vn));
    float zone = 1.0f;
    if (s.m_bUseDamageSection) {
        const NiMatrix3 physics = car ? car->GetRotation() : NiMatrix3::IDENTITY;
        const float y = (physics.Transposed() * (contact - w)).y;
        // A contact exactly on either line falls in the middle zone.
        zone =
            y > s.m_fFrontLine ? s.m_fFrontFactor : (y < s.m_fBackLine ? s.m_fBackFactor : s.m_fMiddleFactor);
    }
    const float g = localNormal.Length() * zone * along;
    m1 = std::min(m1, s.m_fMassCap);
    m2 = std::min(m2, s.m_fMassCap);
    // The cap keeps the rating from exceeding 1. With g = 1, a mass of 1500, factor 1 and
    // multiplier 0.1, d1 is 150; limits of 50 and 250 then rate it (150 - 50) / 200 = 0.5.
    const float d1 = std::min(g * m2 * factor * s.m_fDamageMultiplier, s.m_fMaxImpulse);
    const float d2 = std::min(g * m1 * factor * s.m_fDamageMultiplier, s.m_fMaxImpulse);
    const float range = s.m_fMaxImpulse - s.m_fMinImpulse;
    // Since d1 never exceeds the maximum, passing this test also proves that range is above zero
    // before it divides.
    if (d1 > s.m_fMinImpulse) {
        const float damage = (d1 - s.m_fMinImpulse) / range;
        const float impact = std::max((d2 - s.m_fMinImpulse) / range, 0.0f);
        m_kLastLocalContact = localContact;
        m_kLastWorldContact = contact;
        m_fLastTime = time;
        m_bCounted = true;
        m_fLastDamage = damage;
        Write(DamageRecord{localContact, contact, damage, impact, time, 1, side});
        m_fHighestDamage = std::max(m_fHighestDamage, damage);
        return true;
    }
    // A hit too weak to count can still leave a mark. Its spacing is measured from the newest
    // record of either kind, and it leaves m_fLastTime alone, so it does not delay the next
    // counted hit.
    if (d2 > s.m_fMinImpulse && (m_iCount == 0 || time - GetRecord(0).m_fTime > s.m_fMinTime))
        Write(DamageRecord{localContact, contact, 0.0f, (d2 - s.m_fMinImpulse) / range, time, 0, side});
    return false;
}

CVehicleCollisionHandler::CVehicleCollisionHandler(CVehicle* vehicle) : m_pkVehicle(vehicle)
{
    m_kSettings.m_pkVehicle = vehicle;
    // Until ReadSettings runs, this huge maximum makes ratings practically zero: an impulse of 150
    // rates about 1.5e-18.
    m_kSettings.m_fMaxImpulse = 1e20f;
    m_kSettings.m_fDamageMultiplier = 1.0f;
    m_kRegistration.SetSettings(m_kSettings);
}

CVehicleCollisionHandler::~CVehicleCollisionHandler() = default;

void CVehicleCollisionHandler::ReadSettings(CVoskIniFile* ini, std::int32_t role)
{
    CVoskIniSection* section = ini ? ini->GetSection("DamageRegistration") : nullptr;
    auto number = [section](const char* key, float fallback) {
        return section ? section->GetOrAddFloat(key, fallback) : fallback;
    };
    float maxDamage = number("MaxDamage", -1.0f);
    // The negated test also replaces NaN. The fallback of -1 ends up as 10.
    if (!(maxDamage > 0.0f))
        maxDamage = 10.0f;
    float maxAIDamage = number("MaxAIDamage", maxDamage);
    if (!(maxAIDamage > 0.0f))
        maxAIDamage = maxDamage;
    // With a maximum of 10 the scale is 0.1, so a hit rated 0.5 adds 0.05 to the car's damage.
    m_fDamageScale = 1.0f / (role == kComputerRole ? maxAIDamage : maxDamage);
    m_fAttackDamage = number("AttackDamage", 0.0f);
    // Starts from the struct defaults, so values not read below, such as the mass cap, do not
    // carry over from earlier settings.
    DamageSettings s;
    s.m_pkVehicle = m_pkVehicle;
    s.m_fMinImpulse = number("MinImpulse", 0.0f);
    // With minimum and maximum both 0, as without a section, the capped impulse never exceeds the
    // minimum and no hit counts.
    s.m_fMaxImpulse = number("MaxImpulse", 0.0f);
    s.m_fMinTime = number("MinTimeBetweenCollisions", 0.0f);
    s.m_fDamageMultiplier = number("DamageMultiplier", 0.1f);
    s.m_bUseDamageSection = section && section->GetOrAddBool("UseDamageSection", false);
    if (s.m_bUseDamageSection) {
        s.m_fFrontLine = number("FrontLine", 0.0f);
        s.m_fBackLine = number("BackLine", 0.0f);
        s.m_fFrontFactor = number("FrontDamageFactor", 1.0f);
        s.m_fMiddleFactor = number("MiddleDamageFactor", 1.0f);
        s.m_fBackFactor = number("BackDamageFactor", 1.0f);
    }
    m_kSettings = s;
    // The registration rates with its own copy, so a change to m_kSettings must be passed on.
    m_kRegistration.SetSettings(m_kSettings);
}

void CVehicleCollisionHandler::OnCollision(const CPhysicalCollisionEvent& event)
{
    CVoskGameLevel* level = m_pkVehicle ? m_pkVehicle->GetLevel() : nullptr;
    OnCollision(event, level ? level->GetCurrentFrameContext().m_fTime : 0.0f);
}

void CVehicleCollisionHandler::OnCollision(const CPhysicalCollisionEvent& event, float time)
{
    const std::int32_t before = m_kRegistration.GetRecordCount();
    CVoskGameObjectGraphicalVehicle* graphics = m_pkVehicle ? m_pkVehicle->GetGraphicalVehicle() : nullptr;
    auto offer = [graphics](float impact, const NiPoint3& point) {
        // Only a strictly stronger impact replaces the shown one, so strength and contact point
        // always come from the same hit.
        if (graphics && impact > graphics->m_fStrongestImpact) {
            graphics->m_fStrongestImpact = impact;
            graphics->m_kImpactVector = point;
            graphics->m_ucEffectInputsChanged = 1;
        }
    };
    if (m_kRegistration.Evaluate(event, time)) {
        const bool damageOn = m_pkVehicle && m_pkVehicle->IsDamageEnabled() && m_pkVehicle->GetDamage();
        if (damageOn) {
            SVehicleDamage* damage = m_pkVehicle->GetDamage();
            damage->m_fDamage += m_kRegistration.GetLastDamage() * m_fDamageScale;
            // Damage adds up over hits and is held at 1, where the car becomes a total loss.
            if (damage->m_fDamage >= 1.0f) {
                damage->m_ucTotalLoss = 1;
                damage->m_fDamage = 1.0f;
            }
            // The graphics get the unscaled rating, not the share added to the damage.
            offer(m_kRegistration.GetLastDamage(), m_kRegistration.GetLastLocalContact());
        }
        // The driver hears of a counted hit even when damage is switched off.
        if (CVehicleDriver* driver = m_pkVehicle ? m_pkVehicle->GetDriver() : nullptr)
            driver->OnCollision(event);
        // The rating has already been offered, so the record's impact must not compete with it for
        // the same hit.
        if (damageOn)
            return;
    }
    if (m_kRegistration.GetRecordCount() > before)
        offer(m_kRegistration.GetRecord(0).m_fImpact, m_kRegistration.GetRecord(0).m_kLocalContact);
}
