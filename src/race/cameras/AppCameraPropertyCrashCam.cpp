/*
 * Turns the car's motion, controls and recent hits into levels, mostly between 0 and 1, and drives
 * the clock's time scale, the field of view, the view's roll and the sound groups from them.
 * OnActivate saves the values it is about to change, Update works on them each frame, and
 * OnDeactivate puts them back. The steps of Update depend on their order: the smoothed speed feeds
 * the slide, hit and control levels, these feed the slow motion, and its rate feeds the roll. The
 * turbo step likewise supplies the target and rate of the field of view. Clock, sound engine and
 * camera may each be absent, and the steps that need them are then passed over.
 */
#include "race/cameras/AppCameraPropertyCrashCam.h"

#include "app/scene/VoskNiCamera.h"
#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskClock.h"
#include "foundation/VoskIniFile.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleCollisionHandler.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

float CrashClamp(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

constexpr const char* kCrashWindGroup = "WIND";
constexpr const char* kCrashGameSoundGroup = "GAMESOUND";
constexpr const char* kCrashFxGroup = "GAMEFX";

} // namespace

CAppCameraPropertyCrashCam::CAppCameraPropertyCrashCam(CVehicle* vehicle, std::weak_ptr<CVoskClock> clock,
                                                       bool slowMotionAllowed)
    : CVoskCameraPropertyStatic(VoskString("CrashCam")), m_bSlowMotionAllowed(slowMotionAllowed),
      m_kVehicle(vehicle), m_kClock(std::move(clock))
{
}

// Defined here because the header only forward declares CSndSource, whose full type is known in
// this file when the sound pointers are destroyed.
CAppCameraPropertyCrashCam::~CAppCameraPropertyCrashCam() = default;

void CAppCameraPropertyCrashCam::Load(CVoskIniFile* ini)
{
    CVoskIniSection* section = ini ? ini->GetSection("CrashCamera") : nullptr;
    if (!section)
        return;
    // A missing "EnableEffect" keeps the current value, while a missing "UseTiltFactor" goes back
    // to 0.2 whatever the member held.
    m_bEnableEffect = section->GetOrAddBool("EnableEffect", m_bEnableEffect);
    m_fTiltFactor = section->GetOrAddFloat("UseTiltFactor", 0.2f);
}

void CAppCameraPropertyCrashCam::GetSpeedLimits(CVehicle* car, float& topSpeed, float& boost) const
{
    // The values without a physics car, 0 and 1, make UpdateOverSpeed return 0, so such a car gets
    // no effects of over-speed.
    CPhysicalVehicle* physics = car ? car->GetPhysicalVehicle() : nullptr;
    topSpeed = physics ? physics->GetTopSpeed() : 0.0f;
    boost = physics ? physics->m_fMaxTurboBoostFactor : 1.0f;
}

void CAppCameraPropertyCrashCam::StartSound(CSndSource* source, bool loop)
{
    // Some callers ask for the wind on every frame; the check keeps a running sound from starting
    // over.
    if (source && !source->IsPlaying())
        source->Play(loop);
}

void CAppCameraPropertyCrashCam::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    CSndEngine* sound = CSndEngine::GetInstance();
    const std::shared_ptr<CVoskClock> clock = m_kClock.lock();
    // The fallback of 1 stands for normal speed and full volume when there is no clock or sound
    // engine to ask.
    m_fSavedTimeScale = clock ? clock->GetTimeScale() : 1.0f;
    m_fSavedMasterVolume = sound ? sound->GetMasterVolume() : 1.0f;
    m_fSavedGameSoundVolume = sound ? sound->GetGroupVolume(kCrashGameSoundGroup) : 1.0f;
    if (sound) {
        sound->SetGroupVolume(kCrashWindGroup, 0.0f);
        if (!m_spWind.IsValid())
            m_spWind = sound->CreateSource("Wind_1", false, 0);
        if (!m_spKickIn.IsValid())
            m_spKickIn = sound->CreateSource("TurboKickIn", false, 0);
        if (!m_spKickOut.IsValid())
            m_spKickOut = sound->CreateSource("TurboKickOut", false, 0);
    }
    if (camera) {
        camera->UpdateFieldOfView();
        // -1 marks the term as unset, so the first UpdateFieldOfView jumps to its target instead
        // of easing in from an old value.
        m_fFovTerm = -1.0f;
        // The base angles are taken once only. Reading them on each activation could take an
        // already widened view as the new base.
        if (m_fBaseFovHorizontal == -1.0f) {
            m_fBaseFovHorizontal = camera->GetHorizontalFieldOfView();
            m_fBaseFovVertical = camera->GetVerticalFieldOfView();
        }
    }
    m_fRollSign = 1.0f;
    m_fControlLevel = 0.0f;
    m_fTurboLevel = 0.0f;
    m_fFlyingLevel = 0.0f;
    m_fCollisionShort = 0.0f;
    m_fCollisionLong = 0.0f;
    // A count of 0 is enough to forget the old speed samples, as UpdateSmoothedSpeed reads no slot
    // beyond the count.
    m_uiSampleCount = 0;
    if (sound)
        sound->SetGroupPitch(kCrashFxGroup, 1.0f);
}

void CAppCameraPropertyCrashCam::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    CSndEngine* sound = CSndEngine::GetInstance();
    // -1 means that no activation has saved a value yet, so there is nothing to hand back. The
    // clock may also have gone in the meantime.
    if (const std::shared_ptr<CVoskClock> clock = m_kClock.lock(); clock && m_fSavedTimeScale != -1.0f)
        clock->SetTimeScale(m_fSavedTimeScale);
    if (sound) {
        sound->SetGroupVolume(kCrashGameSoundGroup, m_fSavedGameSoundVolume);
        sound->SetGroupVolume(kCrashWindGroup, 0.0f);
    }
    // Each source is stopped before its reference is dropped. The next activation finds the
    // pointers empty and creates them again.
    for (CVoskRCPtr<CSndSource>* source : {&m_spWind, &m_spKickIn, &m_spKickOut})
        if (source->IsValid()) {
            (*source)->Stop();
            source->Release();
        }
    if (sound) {
        if (m_fSavedMasterVolume != -1.0f)
            sound->SetMasterVolume(CrashClamp(m_fSavedMasterVolume));
        sound->SetGroupPitch(kCrashFxGroup, 1.0f);
    }
    if (camera && m_fBaseFovHorizontal != -1.0f) {
        camera->SetFieldOfView(m_fBaseFovHorizontal, m_fBaseFovVertical);
        if (NiCamera* view = camera->GetCamera())
            view->Update(-1.0f, true);
    }
}

std::uint32_t CAppCameraPropertyCrashCam::GetHits(CVehicle* car, SHit* hits) const
{
    // A source set from outside replaces the registration altogether. Its count is capped, as
    // callers provide room for kMaxHits entries and loop up to the result.
    if (m_kHits)
        return std::min(m_kHits(car, hits), kMaxHits);
    const CVehicleCollisionHandler* handler = car ? car->GetCollisionHandler() : nullptr;
    if (!handler)
        return 0;
    // Only the records written so far: the ring's unwritten slots are no hits.
    const CVehicleDamageRegistration& registration = handler->GetRegistration();
    const std::uint32_t count =
        std::min(static_cast<std::uint32_t>(std::max(registration.GetRecordCount(), 0)), kMaxHits);
    for (std::uint32_t k = 0; k < count; ++k) {
        const DamageRecord& record = registration.GetRecord(static_cast<std::int32_t>(k));
        hits[k].m_fTime = record.m_fTime;
        hits[k].m_fDamage = record.m_fDamage;
        hits[k].m_fImpact = record.m_fImpact;
        hits[k].m_bApplied = record.m_ucApplied != 0;
        hits[k].m_fSideShare = record.m_fSideShare;
    }
    return count;
}

float CAppCameraPropertyCrashCam::CollisionIntensity(CVehicle* car, float now, float window, float s) const
{
    // Written as a negated comparison so that a NaN speed also ends here with 0. A standing car
    // shows no crash effect.
    if (!(s > 0.01f))
        return 0.0f;
    SHit hits[kMaxHits];
    const std::uint32_t count = GetHits(car, hits);
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SHit& hit = hits[i];
        // The age runs from 0 for a new hit to 1 at the end of the window, where the hit's share
        // of the sum becomes 0.
        const float age = CrashClamp((now - hit.m_fTime) / window);
        const float strength =
            (hit.m_bApplied && hit.m_fDamage > hit.m_fImpact) ? hit.m_fDamage : hit.m_fImpact;
        // Hits with a high side share count less: a share of 1 leaves a at 0.2, and after squaring
        // only 0.04 of the strength's square.
        const float a = CrashClamp(1.0f - 0.8f * hit.m_fSideShare);
        sum += CrashClamp((a * strength) * (a * strength)) * (1.0f - age);
    }
    // One hit of strength 0.5 without side share, halfway through the window, adds 0.25 * 0.5 =
    // 0.125. At s = 0.5 the result is 4 * 0.5 * 0.125 = 0.25.
    return CrashClamp(4.0f * s * sum);
}

void CAppCameraPropertyCrashCam::Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    auto* car = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    if (!m_bEnableEffect || !car || !view)
        return;
    CSndEngine* sound = CSndEngine::GetInstance();
    const float now = frame.m_fTime;
    // Time steps: the effects keep their pace in slow motion.
    const float dt = CrashClamp(frame.m_fDelta);
    const std::shared_ptr<CVoskClock> clock = m_kClock.lock();
    const float scale = clock ? clock->GetTimeScale() : 1.0f;
    // Dividing by the time scale turns the slowed step back into real time: 0.01 s at scale 0.5
    // gives k = 0.02. A scale near zero would blow up the division, so k is then 1.
    const float k = scale > 0.01f ? CrashClamp(dt / scale) : 1.0f;
    // The car's state: its share of wheels on the ground (none without
    // wheels) and its cached motion (refreshed by the car every frame).
    CPhysicalVehicle* physics = car->GetPhysicalVehicle();
    const std::int32_t wheels = physics ? physics->GetWheelCount() : 0;
    const float w =
        wheels > 0 ? static_cast<float>(physics->GetWheelsOnGround()) / static_cast<float>(wheels) : 0.0f;
    const NiMatrix3 rotation = car->GetRotation();
    float v = 0.0f;
    // CameraNormalize also hands back the length, so v is the speed and u the direction of travel.
    const NiPoint3 u = CameraNormalize(car->GetVelocity(), &v);
    NiPoint3 forward;
    rotation.GetColumn(1, forward);
    const float over = UpdateOverSpeed(car, v);
    // 55.555557 m/s is 200 km/h, and times 0.018 it gives 1. The ratio is thus 0.5 at 100 km/h and
    // stays at 1 above 200.
    const float smoothed = UpdateSmoothedSpeed(CrashClamp(std::min(v, 55.555557f) * 0.018f), now);
    const float slide = UpdateSlide(u, forward, smoothed);
    // The short window drives slow motion and roll, the longer one the muffled sound, which
    // therefore outlasts them after a hit.
    m_fCollisionShort = CollisionIntensity(car, now, 0.5f, smoothed);
    m_fCollisionLong = CollisionIntensity(car, now, 2.25f, smoothed);
    const bool turbo = UpdateControlLevels(car->GetControls(), smoothed, k);
    UpdateFlying(smoothed, w, k);
    const float g = UpdateSlowMotion(clock.get(), slide, smoothed, over, scale, k);
    float fovTerm = 0.0f, fovRate = 6.0f;
    UpdateTurboSound(sound, car, over, turbo, dt, now, fovTerm, fovRate);
    UpdateFieldOfView(camera, fovTerm, fovRate, k);
    UpdateRoll(view, rotation, slide, w, g * k);
    view->UpdateDownward(-1.0f, true);
    UpdateMuffledSound(sound);
}

float CAppCameraPropertyCrashCam::UpdateOverSpeed(CVehicle* car, float v)
{
    float topSpeed = 0.0f;
    float boost = 1.0f;
    GetSpeedLimits(car, topSpeed, boost);
    // From km/h to m/s, the unit of v.
    const float vmax = topSpeed * 0.2777778f;
    float over = 0.0f;
    // With a top speed of 180 km/h (50 m/s) and a boost of 1.2, a speed of 55 m/s gives 0.1 / 0.2
    // = 0.5. The limit of 1.05 keeps the divisor away from zero.
    if (v > vmax && vmax > 0.0f && boost > 1.05f)
        over = CrashClamp((v / vmax - 1.0f) / (boost - 1.0f));
    m_fOverSpeed = over;
    return over;
}

float CAppCameraPropertyCrashCam::UpdateSmoothedSpeed(float s, float now)
{
    // A sample every 0.04 s at most, ten kept; each weighs less with age and
    // nothing after 0.2 s. A frame between samples counts with full weight.
    bool appended = false;
    // The slot before the next one to write; adding 9 instead of subtracting 1 avoids unsigned
    // wrap at a count of 0. A count of 12 gives slot 1.
    const std::uint32_t newest = (m_uiSampleCount + 9) % 10;
    if (m_uiSampleCount == 0 || m_afSampleTime[newest] + 0.04f < now) {
        const std::uint32_t slot = m_uiSampleCount % 10;
        m_afSampleValue[slot] = s;
        m_afSampleTime[slot] = now;
        ++m_uiSampleCount;
        appended = true;
    }
    float weights = 0.0f;
    float sum = 0.0f;
    const std::uint32_t samples = std::min(m_uiSampleCount, 10u);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const std::uint32_t slot = (m_uiSampleCount - 1 - i) % 10;
        // A sample 0.1 s old weighs 0.5. Ten samples at least 0.04 s apart reach back further than
        // the 0.2 s that count, so the ring loses none that matter.
        const float weight = 1.0f - CrashClamp(5.0f * (now - m_afSampleTime[slot]));
        weights += weight;
        sum += weight * m_afSampleValue[slot];
    }
    if (!appended) {
        weights += 1.0f;
        sum += s;
    }
    m_fSmoothedSpeed = weights > 0.0001f ? sum / weights : s;
    return m_fSmoothedSpeed;
}

float CAppCameraPropertyCrashCam::UpdateSlide(const NiPoint3& direction, const NiPoint3& forward,
                                              float smoothed)
{
    float slide = 0.0f;
    if (smoothed > 0.01f) {
        // Clamping makes backward motion count as 0, the same as moving square to the heading.
        const float c = CrashClamp(direction.Dot(forward));
        // At 30 degrees c * c is 0.75 and the slide equals the smoothed speed. From 45 degrees on
        // the floor of 0.5 holds it at twice that speed, capped at 1.
        slide = CrashClamp(4.0f * (1.0f - std::max(c * c, 0.5f)) * smoothed);
    }
    m_fSlide = slide;
    return slide;
}

bool CAppCameraPropertyCrashCam::UpdateControlLevels(const SVehicleControlsSimple& controls, float smoothed,
                                                     float k)
{
    // Steering, braking and the handbrake at speed, and the turbo; each
    // level rises twice as fast as it falls.
    float target = 0.0f;
    // Each control counts in full from 0.4 of its travel. Full steering alone at a smoothed speed
    // of 0.5 gives 1.33 * 0.5, about 0.67.
    if (smoothed > 0.01f)
        target = CrashClamp((CrashClamp(2.5f * std::fabs(controls.m_fSteering)) +
                             CrashClamp(2.5f * controls.m_fBrake) +
                             CrashClamp(2.5f * static_cast<float>(controls.m_ucHandbrake))) *
                            1.33f * smoothed);
    auto smooth = [k](float& level, float goal) {
        const float rate = goal > level ? CrashClamp(2.0f * k) : k;
        level = CrashClamp(level + rate * (goal - level));
    };
    smooth(m_fControlLevel, target);
    // The caller gets the turbo's raw state, so the sounds react at once while m_fTurboLevel still
    // eases.
    const bool turbo = controls.m_fTurbo > 0.5f;
    smooth(m_fTurboLevel, turbo ? 1.0f : 0.0f);
    return turbo;
}

void CAppCameraPropertyCrashCam::UpdateFlying(float smoothed, float onGround, float k)
{
    // Up to 95 percent of the wheels on the ground counts as airborne, so one lifted wheel out of
    // four is enough.
    const float airborne = (smoothed >= 0.05f && onGround <= 0.95f) ? 1.0f : 0.0f;
    const float f = airborne >= m_fFlyingLevel ? 0.5f : 1.0f;
    m_fFlyingLevel += CrashClamp(f * k) * (airborne - m_fFlyingLevel);
}

float CAppCameraPropertyCrashCam::UpdateSlowMotion(CVoskClock* clock, float slide, float smoothed, float over,
                                                   float scale, float k)
{
    // Sliding, hard steering and crashes slow the clock, the turbo less so;
    // the clock slows three times faster than it speeds up again.
    float m = std::max(0.4f * CrashClamp(slide + m_fControlLevel), 0.1f * smoothed);
    // The strongest cause wins rather than the sum, so a hit during a slide does not slow the
    // clock twice.
    m = std::max(m_fCollisionShort, m);
    float e = CrashClamp(m + 0.1f * m_fControlLevel);
    e = CrashClamp(e - 0.25f * m_fTurboLevel);
    e = CrashClamp(e * (1.0f + 0.25f * over) + 0.0625f * over);
    // A full hit alone gives e = 1 and the lowest target, 0.5. A full slide alone gives e = 0.4
    // and a target of 0.8.
    const float targetScale = 1.0f - 0.5f * e;
    const float g = scale > targetScale ? 7.5f : 2.5f;
    const float r = CrashClamp(g * k);
    // Only a part of the gap is added per frame: from 1 towards 0.8 with k = 0.02, r is 0.15 and
    // the scale drops by 0.03.
    if (m_bSlowMotionAllowed && clock)
        clock->AddTimeScale((targetScale - scale) * r);
    // Returned even when the clock was not moved, as the roll needs its rate in that case too.
    return g;
}

void CAppCameraPropertyCrashCam::UpdateTurboSound(CSndEngine* sound, CVehicle* car, float over, bool turbo,
                                                  float dt, float now, float& fovTerm, float& fovRate)
{
    // The state: 0 no turbo over top speed, 1 just over, 2 rising, 3 well
    // over (2 falls back to 3, never to 2 from above).
    const std::int32_t old = m_iTurboSoundState;
    auto* player = dynamic_cast<CAppPlayerVehicle*>(car);
    std::int32_t state;
    if ((player && player->HasFinished()) || over <= 0.0f || !turbo)
        state = 0;
    else if (over < 0.08f)
        state = 1;
    else if (over < 0.2f)
        state = (old == 0 || old == 1) ? 2 : 3;
    else
        state = 3;
    m_iTurboSoundState = state;
    // The field-of-view term, and the wind and kick sounds of each state.
    fovTerm = 0.0f;
    fovRate = 6.0f;
    switch (state) {
    case 0:
        fovTerm = CrashClamp(over);
        fovRate = 2.0f;
        // The kick-out sound belongs to the one frame that leaves state 3; the fades begin on the
        // next.
        if (old == 3) {
            StartSound(m_spKickOut.Get(), false);
        } else if (sound) {
            // With dt as the step, game sound and wind fade by 1 per second of game time.
            sound->SetGroupVolume(kCrashGameSoundGroup,
                                  std::min(sound->GetGroupVolume(kCrashGameSoundGroup) + dt, 1.0f));
            const float wind = sound->GetGroupVolume(kCrashWindGroup) - dt;
            if (wind < 0.001f) {
                if (m_spWind.IsValid())
                    m_spWind->Stop();
                sound->SetGroupVolume(kCrashWindGroup, 0.0f);
            } else {
                sound->SetGroupVolume(kCrashWindGroup, wind);
            }
        }
        break;
    case 1:
        // Just over top speed the view first narrows, down to -0.12 at 0.08, which is where the
        // formula of state 2 takes over.
        fovTerm = -1.5f * over;
        if (sound) {
            // Fades the game sound from 1 at over = 0 (0.3 + 8.75 * 0.08) down to 0.3 at 0.08, the
            // level the higher states hold.
            sound->SetGroupVolume(kCrashGameSoundGroup, 0.3f + 8.75f * (0.08f - over));
            sound->SetGroupVolume(kCrashWindGroup, 1.0f);
        }
        break;
    case 2:
        fovTerm = std::min(-0.12f + (over - 0.08f) / 0.12f * 0.32f, 0.2f);
        if (old == 1) {
            StartSound(m_spWind.Get(), true);
            // Speed that wavers around the 0.08 limit would otherwise repeat the kick sound at
            // every crossing.
            if (now - m_fLastKickInTime > 2.0f) {
                StartSound(m_spKickIn.Get(), false);
                m_fLastKickInTime = now;
            }
            if (sound)
                sound->SetGroupVolume(kCrashGameSoundGroup, 0.3f);
        }
        break;
    default:
        fovTerm = std::min(0.2f + (over - 0.2f), 1.0f);
        StartSound(m_spWind.Get(), true);
        if (sound)
            sound->SetGroupVolume(kCrashGameSoundGroup, 0.3f);
        break;
    }
}

void CAppCameraPropertyCrashCam::UpdateFieldOfView(CVoskNiCamera* camera, float fovTerm, float rate, float k)
{
    m_fFovTermTarget = 1.25f * fovTerm;
    // The targets do not go below 1.25 * -0.12 = -0.15, so -1 is free to mean unset.
    if (m_fFovTerm == -1.0f)
        m_fFovTerm = m_fFovTermTarget;
    m_fFovTerm += (m_fFovTermTarget - m_fFovTerm) * rate * CrashClamp(k);
    if (m_fBaseFovHorizontal != -1.0f) {
        // The factor applies to the saved base angles, not the current ones, so the widening does
        // not build up over the frames.
        const float factor = 1.0f + m_fFovTerm;
        camera->SetFieldOfView(m_fBaseFovHorizontal * factor, m_fBaseFovVertical * factor);
    }
}

void CAppCameraPropertyCrashCam::UpdateRoll(NiCamera* view, const NiMatrix3& rotation, float slide,
                                            float onGround, float rate)
{
    // Sliding and hard steering, or a crash with wheels off the ground, roll
    // the view about its axis, to the side the car leans.
    const float cs = CrashClamp(slide + m_fControlLevel);
    const float t1 = std::max(cs / 6.0f - 0.2f, 0.0f);
    // A full hit gives 0.7 with no wheel on the ground and 0.7 * 0.8 = 0.56 with all of them on
    // it.
    const float t2 = CrashClamp(0.7f * m_fCollisionShort) * CrashClamp(1.0f - 0.2f * onGround);
    const float rollTarget = std::max(t2, t1);
    // The side is chosen only while the view is level, so a roll under way does not flip when the
    // car leans the other way.
    if (rollTarget > 1e-6f && std::fabs(m_fRollLevel) <= 1e-6f)
        m_fRollSign = rotation.GetEntry(2, 0) < 0.0f ? -1.0f : 1.0f;
    m_fRollLevel += (rollTarget * m_fRollSign - m_fRollLevel) * CrashClamp(rate);
    if (m_fTiltFactor > 0.001f) {
        // A level of 0.7 with the default tilt factor of 0.2 gives an angle of about 0.11.
        const float angle = m_fRollLevel * m_fTiltFactor * 0.785f;
        NiPoint3 axis;
        view->GetWorldRotate().GetColumn(0, axis);
        axis = CameraNormalize(axis);
        if (axis.SqrLength() > 0.0f) {
            NiMatrix3 roll;
            roll.SetRotationAxis(angle, axis.x, axis.y, axis.z);
            // The roll goes on top of the rotation the view holds now, so that rotation has to be
            // set afresh for each frame or the angles would add up.
            view->SetRotate(roll * view->GetRotate());
            view->UpdateDownward(-1.0f, true);
        }
    }
}

void CAppCameraPropertyCrashCam::UpdateMuffledSound(CSndEngine* sound)
{
    // The effects' pitch and the master volume fall with a long crash.
    if (m_bSlowMotionAllowed && sound && m_fSavedMasterVolume >= 0.0f) {
        // A long level of 0.5 gives p = 0.75, and a saved master volume of 0.8 becomes 0.6.
        // Working from the saved volume keeps the reduction from compounding each frame.
        const float p = std::max(CrashClamp(1.0f - 0.5f * m_fCollisionLong), 0.25f);
        sound->SetGroupPitch(kCrashFxGroup, p);
        sound->SetMasterVolume(p * m_fSavedMasterVolume);
    }
}
