// A car's sounds: its engine, horn and turbo, and the wheels' water and dust
// (see CVehicle in Vehicle.h).
#include "app/sound/SndEngine.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/sound/AudibleVehicle.h"

void CVehicle::SoundHorn()
{
    if (m_pkAudible)
        m_pkAudible->SoundHorn();
}

// Marks all the wheels as in water or out of it, both on the drawn car and in the car's own
// records, then refreshes the sound.
void CVehicle::SetSurfaceSound(bool on)
{
    if (CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle())
        for (std::int32_t w = 0; w < kWheelCount; ++w)
            graphics->SetWheelFlag(graphics->m_aucWater, w, on);
    const std::uint8_t value = on ? 1 : 0;
    for (SVehicleWheelMarks& marks : m_akWheelMarks)
        if (marks.m_ucWater != value) {
            // The changed flag is raised only on a real difference, so repeating the same value
            // does not report a change.
            marks.m_ucWater = value;
            m_ucWheelMarksChanged = 1;
        }
    (void)on;
    // Runs even when no mark changed, because the surfaces detected by the graphics count too.
    UpdateSurfaceSound();
}

// Despite the name, true turns the dust marks on and false turns them off, just as SetSurfaceSound
// does for water.
void CVehicle::SetSurfaceSoundOff(bool on)
{
    if (CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle())
        for (std::int32_t w = 0; w < kWheelCount; ++w)
            graphics->SetWheelFlag(graphics->m_aucDust, w, on);
    const std::uint8_t value = on ? 1 : 0;
    for (SVehicleWheelMarks& marks : m_akWheelMarks)
        if (marks.m_ucDust != value) {
            marks.m_ucDust = value;
            m_ucWheelMarksChanged = 1;
        }
    (void)on;
    UpdateSurfaceSound();
}

void CVehicle::UpdateSurfaceSound()
{
    // The track's marks and the detected surfaces together: a wheel in water
    // or on dirt by either makes the sound.
    bool water = false, dust = false;
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphicalVehicle();
    for (std::int32_t w = 0; w < kWheelCount; ++w) {
        water = water || m_akWheelMarks[w].m_ucWater || (graphics && graphics->IsWheelInWater(w));
        dust = dust || m_akWheelMarks[w].m_ucDust || (graphics && graphics->IsWheelOnDirt(w));
    }
    CSndEngine* engine = GetSoundEngine();
    // Without a running sound engine the audible vehicle keeps its last surface settings.
    if (!m_pkAudible || !engine || !engine->IsRunning())
        return;
    m_pkAudible->SetSurface(water);
    m_pkAudible->SetDustSurface(dust);
}

// On failure the car ends up without any sound, since a former one is removed too.
bool CVehicle::CreateSound(const char* engineSoundFile, bool prefer2D, std::int32_t context)
{
    auto* audible = new CAudibleVehicle(this, static_cast<std::uint32_t>(context < 0 ? 0 : context));
    if (!audible->LoadEngineLayersFrom(engineSoundFile, prefer2D)) {
        VoskLevelLog("Vehicle '%s': engine sound '%s': %s", GetName().GetChars(),
                     engineSoundFile ? engineSoundFile : "",
                     CVoskCarSoundLayerSet::GetLastError().GetChars());
        // The failed object was never handed to the car, so it is deleted here; SetAudible then
        // drops the sound the car had before.
        delete audible;
        SetAudible(nullptr);
        return false;
    }
    SetAudible(audible);
    return true;
}

void CVehicle::SetAudible(CAudibleVehicle* audible)
{
    // The car owns its audible vehicle and deletes the old one below. Setting the same pointer
    // again must return first, or the car would keep a deleted object.
    if (audible == m_pkAudible)
        return;
    delete m_pkAudible;
    m_pkAudible = audible;
    if (m_pkAudible)
        m_pkAudible->SetPriority(m_ucHumanPlayer != 0);
}

void CVehicle::UpdateSound()
{
    UpdateSound(IsVisible(), GetLevel() ? GetLevel()->GetCurrentFrameContext() : CVoskGameFrameContext());
}

void CVehicle::UpdateSound(bool visible, const CVoskGameFrameContext& context)
{
    if (!m_pkAudible)
        return;
    auto* type = dynamic_cast<CVehicleType*>(GetType());
    // Only a type that asks for it silences an unseen car; a car whose type is not a CVehicleType
    // goes on sounding.
    if (!visible && type && type->IsSoundOnlyWhenVisible()) {
        m_pkAudible->SetActive(false);
        return;
    }
    m_pkAudible->SetActive(true);
    const float scale = GetLevel() ? GetLevel()->GetSceneScale() : 10.0f;
    // Turns scene units into sound units: at scale 10 a position of 250 becomes 25. A scale of
    // zero leaves values unscaled and avoids the division.
    const float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
    const NiPoint3 position = GetNode() ? GetNode()->GetWorldTranslate() : m_kPosition;
    m_pkAudible->SetPosition(position * inverse);
    m_pkAudible->SetVelocity(m_kVelocity * inverse);
    // The turbo sound once per pull above the middle.
    const float turbo = m_kControlRecord.m_fTurboAmount;
    // The latch makes each pull start the sound once. For amounts 0.4, 0.6, 0.7 and 0.5 it starts
    // at 0.6, does nothing at 0.7 and stops at 0.5.
    if (turbo > 0.5f && !m_ucTurboSoundLatch) {
        m_ucTurboSoundLatch = 1;
        m_pkAudible->StartTurbo();
    } else if (!(turbo > 0.5f) && m_ucTurboSoundLatch) {
        m_ucTurboSoundLatch = 0;
        m_pkAudible->StopTurbo();
    }
    // Comes last so that it works with this frame's position, velocity and turbo state.
    m_pkAudible->Update(context.m_fDelta);
}
