// The sound parts of a car (see AudibleVehicleParts.h).
#include "vehicle/sound/AudibleVehicleParts.h"

#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"

#include <algorithm>
#include <cmath>

namespace {

// A null source is accepted and ignored, so the SetPosition methods can pass on a sound that was
// never made, such as one with an empty name in the settings.
void Place(CSndSource* source, const NiPoint3& p)
{
    if (!source)
        return;
    const float v[3] = {p.x, p.y, p.z};
    source->SetPosition(v);
}

void Move(CSndSource* source, const NiPoint3& p)
{
    if (!source)
        return;
    const float v[3] = {p.x, p.y, p.z};
    source->SetVelocity(v);
}

// Keeps NaN and infinity from a settings file out of the volume, pitch and threshold sums, where
// one NaN would spread to each result and make comparisons false.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The section of that name, added when missing; a full file gives a scratch
// section that is not kept.
CVoskIniSection& SectionOf(CVoskIniFile* file, const char* name)
{
    if (CVoskIniSection* section = file->GetSection(name))
        return *section;
    static CVoskIniSection* s_scratch = nullptr;
    // The previous scratch section dies here, so a reference from an earlier call may dangle after
    // the next one. Callers finish with one section before asking for another.
    delete s_scratch;
    s_scratch = new CVoskIniSection(VoskString(name));
    return *s_scratch;
}

} // namespace

CVoskRCPtr<CSndSource> MakeVehicleSound(const char* typeName, std::uint32_t listener)
{
    CSndEngine* engine = GetSoundEngine();
    // Without a sound engine the result is an empty pointer, the same as for an empty name.
    // Callers therefore test the pointer before they use it.
    if (!engine || !typeName || !*typeName)
        return {};
    return engine->CreateSource(typeName, true, static_cast<std::int32_t>(listener));
}

// ------------------------------------------------------------------ skid

CAudibleVehicleSkid::~CAudibleVehicleSkid() { Stop(); }

void CAudibleVehicleSkid::Load(CVoskIniFile* file, std::uint32_t listener)
{
    if (!file)
        return;
    // Counted before the first GetOrAdd call, because those calls can add entries and the report
    // at the end needs the earlier number.
    const std::uint32_t entriesBefore = VoskCountIniEntries(file);
    m_fThreshold = Finite(SectionOf(file, "General").GetOrAddFloat("SkidTreshold", 0.2f), 0.2f);
    CVoskIniSection* settings = &SectionOf(file, "SkidSettings");
    // The file holds percentages and the fields hold fractions, so 80 becomes 0.8. The threshold
    // above is not scaled, as it is compared directly with the level.
    m_fMinVolume = Finite(settings->GetOrAddFloat("SkidMinVolume", 0.0f), 0.0f) * 0.01f;
    m_fMaxVolume = Finite(settings->GetOrAddFloat("SkidMaxVolume", 100.0f), 100.0f) * 0.01f;
    m_fMinPitch = Finite(settings->GetOrAddFloat("SkidMinPitch", 0.0f), 0.0f) * 0.01f;
    m_fMaxPitch = Finite(settings->GetOrAddFloat("SkidMaxPitch", 100.0f), 100.0f) * 0.01f;
    const VoskString sound = SectionOf(file, "SkidSounds").GetOrAddString("Skidding", "");
    m_spSound = MakeVehicleSound(sound.GetChars(), listener);
    // Set even when no sound could be made: it tells that the settings were read, not that there
    // is something to play.
    m_ucLoaded = 1;
    VoskReportDefaultsUsed(file, entriesBefore);
}

void CAudibleVehicleSkid::Update(float dt)
{
    if (m_fTarget != m_fLevel) {
        // The clamp stops a long frame from overshooting: from 0.1 s on, the step is 1 and the
        // level lands on the target. With dt 0.016 the step is 0.16, so a level of 0 with target 1
        // goes to 0.16, then to about 0.29. A dt that is not finite leaves the level alone.
        const float step = std::isfinite(dt) ? std::clamp(10.0f * dt, 0.0f, 1.0f) : 0.0f;
        m_fLevel += step * (m_fTarget - m_fLevel);
    }
    if (!m_spSound.IsValid())
        return;
    // A level equal to the threshold is still silent. With the threshold at 0.2, the levels from
    // the example above stay silent on the first frame and sound on the second.
    if (m_fLevel <= m_fThreshold) {
        Stop();
        return;
    }
    // The level is used as it is, not rescaled from the threshold. With volumes 0.2 to 1.0, a skid
    // just above a 0.2 threshold starts at about 0.36, not at 0.2.
    m_spSound->SetVolume(m_fMinVolume + (m_fMaxVolume - m_fMinVolume) * m_fLevel);
    m_spSound->SetPitch(m_fMinPitch + (m_fMaxPitch - m_fMinPitch) * m_fLevel);
    // The source is asked as well as the flag, so a loop that ended by itself is started again.
    if (!m_ucPlaying || !m_spSound->IsPlaying()) {
        m_spSound->Play(true);
        m_ucPlaying = 1;
    }
}

void CAudibleVehicleSkid::SetPosition(const NiPoint3& p) { Place(m_spSound.Get(), p); }
void CAudibleVehicleSkid::SetVelocity(const NiPoint3& v) { Move(m_spSound.Get(), v); }

void CAudibleVehicleSkid::Stop()
{
    if (m_ucPlaying && m_spSound.IsValid())
        m_spSound->Stop();
    // The level is kept, so a later Update with the level above the threshold starts the loop
    // again.
    m_ucPlaying = 0;
}

// ------------------------------------------------------------------ horn

CAudibleVehicleHorn::~CAudibleVehicleHorn() { Stop(); }

void CAudibleVehicleHorn::Load(CVoskIniFile* file, std::uint32_t listener)
{
    if (!file)
        return;
    const std::uint32_t entriesBefore = VoskCountIniEntries(file);
    const VoskString sound = SectionOf(file, "HornSound").GetOrAddString("Horn", "");
    m_spSound = MakeVehicleSound(sound.GetChars(), listener);
    m_ucLoaded = 1;
    VoskReportDefaultsUsed(file, entriesBefore);
}

void CAudibleVehicleHorn::SetPosition(const NiPoint3& p) { Place(m_spSound.Get(), p); }
void CAudibleVehicleHorn::SetVelocity(const NiPoint3& v) { Move(m_spSound.Get(), v); }

void CAudibleVehicleHorn::Sound()
{
    if (!m_spSound.IsValid())
        return;
    // Stopping first makes a repeated call begin the horn anew instead of calling Play on a source
    // that is still sounding.
    if (m_spSound->IsPlaying())
        m_spSound->Stop();
    m_spSound->Play(false);
}

void CAudibleVehicleHorn::Stop()
{
    if (m_spSound.IsValid() && m_spSound->IsPlaying())
        m_spSound->Stop();
}

// ------------------------------------------------------------------ fire

CAudibleVehicleEngineOnFire::~CAudibleVehicleEngineOnFire()
{
    // The array holds plain pointers and owns the steps, so they are freed here, each after its
    // sound has been stopped.
    for (SStep* step : m_aSteps) {
        if (step->m_spSound.IsValid() && step->m_spSound->IsPlaying())
            step->m_spSound->Stop();
        delete step;
    }
    m_aSteps.RemoveAll();
}

void CAudibleVehicleEngineOnFire::Load(CVoskIniFile* file, std::uint32_t listener)
{
    if (!file)
        return;
    const std::uint32_t entriesBefore = VoskCountIniEntries(file);
    CVoskIniSection* steps = &SectionOf(file, "EngineOnFireSteps");
    const std::uint32_t lines = steps->GetEntryCount();
    std::int32_t count = steps->GetOrAddInt("COUNT", static_cast<int>(lines));
    // Only the lines present can name a step.
    count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(lines));
    for (std::int32_t i = 0; i < count; ++i) {
        const VoskString name =
            steps->GetString(VoskString::Format("%d", static_cast<int>(i)).GetChars(), "");
        if (name.IsEmpty())
            continue;
        // Looked up without adding, so a name that has no section is skipped. Skipped steps leave
        // no gap, so an index in m_aSteps can differ from the number in the file.
        CVoskIniSection* section = file->GetSection(name.GetChars());
        if (!section)
            continue;
        auto* step = new SStep;
        const VoskString sound = section->GetOrAddString("Sound", "");
        step->m_fVolume = Finite(section->GetOrAddFloat("Volume", 100.0f), 100.0f) * 0.01f;
        step->m_fMinimalDamage = Finite(section->GetOrAddFloat("MinimalDamage", 1.0f), 1.0f);
        step->m_spSound = MakeVehicleSound(sound.GetChars(), listener);
        m_aSteps.Add(step);
    }
    m_ucLoaded = 1;
    VoskReportDefaultsUsed(file, entriesBefore);
}

void CAudibleVehicleEngineOnFire::SetDamage(float damage)
{
    if (damage == m_fLastDamage)
        return;
    m_fLastDamage = damage;
    // Searches from the end, so the file should list steps by rising minimal damage. With steps at
    // 0.3, 0.6 and 0.9, a damage of 0.7 fails the last and picks index 1.
    for (std::int32_t i = static_cast<std::int32_t>(m_aSteps.GetSize()) - 1; i >= 0; --i) {
        SStep* step = m_aSteps[static_cast<std::uint32_t>(i)];
        if (step->m_fMinimalDamage <= damage) {
            if (i != m_iCurrent) {
                m_iCurrent = i;
                if (step->m_spSound.IsValid())
                    step->m_spSound->SetVolume(step->m_fVolume);
            }
            return;
        }
    }
    // The damage reaches no step: GetCurrentSound then gives null, and Update and the setters do
    // nothing.
    m_iCurrent = -1;
}

CSndSource* CAudibleVehicleEngineOnFire::GetCurrentSound() const
{
    if (m_iCurrent < 0 || static_cast<std::uint32_t>(m_iCurrent) >= m_aSteps.GetSize())
        return nullptr;
    // Null can also mean that the current step has no sound, so callers check the result even when
    // a step is current.
    return m_aSteps[static_cast<std::uint32_t>(m_iCurrent)]->m_spSound.Get();
}

void CAudibleVehicleEngineOnFire::Update(float)
{
    if (CSndSource* sound = GetCurrentSound())
        if (!sound->IsPlaying())
            sound->Play(true);
}

void CAudibleVehicleEngineOnFire::SetPosition(const NiPoint3& p) { Place(GetCurrentSound(), p); }
void CAudibleVehicleEngineOnFire::SetVelocity(const NiPoint3& v) { Move(GetCurrentSound(), v); }

// The current step stays chosen, so the next Update starts its loop again.
void CAudibleVehicleEngineOnFire::StopCurrent()
{
    if (CSndSource* sound = GetCurrentSound())
        if (sound->IsPlaying())
            sound->Stop();
}

// ------------------------------------------------------------------ turbo

CAudibleVehicleTurbo::~CAudibleVehicleTurbo() { Silence(); }

void CAudibleVehicleTurbo::Load(CVoskIniFile* file, std::uint32_t listener)
{
    if (!file)
        return;
    const std::uint32_t entriesBefore = VoskCountIniEntries(file);
    CVoskIniSection* sounds = &SectionOf(file, "Sounds");
    const VoskString igniting = sounds->GetOrAddString("Igniting", "");
    const VoskString streaming = sounds->GetOrAddString("Streaming", "");
    m_spIgniting = MakeVehicleSound(igniting.GetChars(), listener);
    m_spStreaming = MakeVehicleSound(streaming.GetChars(), listener);
    m_ucLoaded = 1;
    VoskReportDefaultsUsed(file, entriesBefore);
}

void CAudibleVehicleTurbo::Start()
{
    // Set even without an igniting sound; the next Update then goes straight to streaming.
    m_uiState = STATE_IGNITING;
    if (m_spIgniting.IsValid())
        m_spIgniting->Play(false);
}

void CAudibleVehicleTurbo::Update(float)
{
    // The end of ignition is found by polling the source. Once the state is streaming this returns
    // early, so the loop is started once per Start.
    if (m_uiState != STATE_IGNITING || (m_spIgniting.IsValid() && m_spIgniting->IsPlaying()))
        return;
    m_uiState = STATE_STREAMING;
    if (m_spStreaming.IsValid())
        m_spStreaming->Play(true);
}

void CAudibleVehicleTurbo::Stop()
{
    Silence();
    // Leaving the igniting state matters: otherwise the next Update would take the silenced
    // igniting sound for a finished one and start streaming.
    m_uiState = STATE_IDLE;
}

void CAudibleVehicleTurbo::Silence()
{
    for (CSndSource* sound : {m_spIgniting.Get(), m_spStreaming.Get()})
        if (sound && sound->IsPlaying())
            sound->Stop();
}

void CAudibleVehicleTurbo::SetPosition(const NiPoint3& p)
{
    // Both sources are moved whatever the state, so the streaming loop is already in place when it
    // takes over.
    Place(m_spIgniting.Get(), p);
    Place(m_spStreaming.Get(), p);
}

void CAudibleVehicleTurbo::SetVelocity(const NiPoint3& v)
{
    Move(m_spIgniting.Get(), v);
    Move(m_spStreaming.Get(), v);
}
