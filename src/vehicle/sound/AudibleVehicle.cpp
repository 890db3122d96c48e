// The sound of one car (see AudibleVehicle.h).
#include "vehicle/sound/AudibleVehicle.h"

#include "app/frame/AppDataPath.h"
#include "app/sound/SndEngine.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Impact slots in use, shared by all cars: OnCollision takes one and ReleaseImpact gives it back.
std::int32_t s_iImpactCount = 0;

// A part's settings file (kind "Sound"); null when it cannot be opened.
CVoskRCPtr<CVoskIniFile> OpenSoundSettings(const VoskString& name)
{
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, name, "Sound");
    return file;
}

} // namespace

std::int32_t CAudibleVehicle::GetImpactCount() { return s_iImpactCount; }
// Cars that still hold a slot keep their own mark; the check for a count above 0 in ReleaseImpact
// stops their later release from taking the count below zero.
void CAudibleVehicle::ResetImpactCount() { s_iImpactCount = 0; }

CAudibleVehicle::CAudibleVehicle(CVehicle* vehicle, std::uint32_t listener)
    : m_kVehicle(vehicle), m_uiListener(listener)
{
}

CAudibleVehicle::~CAudibleVehicle()
{
    // A car that goes while its impact sounds gives the slot back.
    ReleaseImpact();
    if (m_bLayersInUse)
        m_kLayers.SetRunning(false);
    for (CSndSource* loop : {m_spDust.Get(), m_spWater.Get()})
        if (loop && loop->IsPlaying())
            loop->Stop();
    // The car owns its groups through plain pointers, so they are deleted by hand here and in
    // LoadDamageSettings.
    for (CMaterialBasedDamageSndHandleGroup* group : m_aGroups)
        delete group;
    m_aGroups.RemoveAll();
}

void CAudibleVehicle::ReleaseImpact()
{
    if (m_spCurrentImpact.IsValid() && m_spCurrentImpact->IsPlaying())
        m_spCurrentImpact->Stop();
    // Only a car that took a slot returns one, and clearing the mark below makes a second call
    // harmless to the count.
    if (m_bImpactCounted && s_iImpactCount > 0)
        --s_iImpactCount;
    m_bImpactCounted = false;
    m_spCurrentImpact.Release();
}

// Reads the car's main settings and then each part's own file. A missing "General" section or a
// failed damage or particle file ends the load with m_ucLoaded still 0; the results of the skid,
// horn, fire and turbo loads are not looked at. The layered engine only gets its path here, and
// LoadEngineSoundLayers loads it afterwards.
bool CAudibleVehicle::Load(CVoskIniFile* settings, std::uint32_t listener)
{
    m_ucLoaded = 0;
    // Set before any part loads, because the impact and particle sounds are made with it.
    m_uiListener = listener;
    // Counted before the GetOrAdd calls below can add keys, so the report at the end can tell
    // whether defaults were taken.
    const std::uint32_t entriesBefore = VoskCountIniEntries(settings);
    CVoskIniSection* general = settings ? settings->GetSection("General") : nullptr;
    if (!general)
        return false;
    m_ucDamageOn = general->GetOrAddBool("DamageSoundEnabled", true) ? 1 : 0;
    if (m_ucDamageOn) {
        const VoskString name = general->GetOrAddString("DamageSettings", "DamageSettings.ini");
        if (!LoadDamageSettings(OpenSoundSettings(name).Get()))
            return false;
    }
    m_ucParticlesOn = general->GetOrAddBool("ParticleSoundEnabled", true) ? 1 : 0;
    if (m_ucParticlesOn) {
        const VoskString name = general->GetOrAddString("ParticlesSettings", "ParticlesSettings.ini");
        if (!LoadParticleSettings(OpenSoundSettings(name).Get()))
            return false;
    }
    m_ucLayeredEngine = general->GetOrAddBool("UseNewCarEngineModel", false) ? 1 : 0;
    m_ucEngineOn = general->GetOrAddBool("EngineSoundEnabled", true) ? 1 : 0;
    if (m_ucEngineOn && m_ucLayeredEngine) {
        const VoskString name = general->GetOrAddString("EngineSettings", "DefCarSound.ini");
        AppResolveDataPath(m_sEnginePath, name, "Sound");
    }
    m_ucSkidOn = general->GetOrAddBool("SkidSoundEnabled", true) ? 1 : 0;
    if (m_ucSkidOn)
        m_kSkid.Load(OpenSoundSettings(general->GetOrAddString("SkidSettings", "SkidSettings.ini")).Get(),
                     listener);
    m_ucHornOn = general->GetOrAddBool("HornSoundEnabled", true) ? 1 : 0;
    if (m_ucHornOn)
        m_kHorn.Load(OpenSoundSettings(general->GetOrAddString("HornSettings", "HornSettings.ini")).Get(),
                     listener);
    m_ucFireOn = general->GetOrAddBool("EngineOnFireSoundEnabled", true) ? 1 : 0;
    if (m_ucFireOn)
        m_kFire.Load(
            OpenSoundSettings(general->GetOrAddString("EngineOnFireSettings", "EngineOnFireSettings.ini"))
                .Get(),
            listener);
    m_ucTurboOn = general->GetOrAddBool("TurboSoundEnabled", true) ? 1 : 0;
    if (m_ucTurboOn)
        m_kTurbo.Load(OpenSoundSettings(general->GetOrAddString("TurboSettings", "TurboSettings.ini")).Get(),
                      listener);
    // Defaults taken for missing keys stay in memory: the data set is never
    // written; the file is named once.
    VoskReportDefaultsUsed(settings, entriesBefore);
    m_ucLoaded = 1;
    return true;
}

bool CAudibleVehicle::LoadDamageSettings(CVoskIniFile* file)
{
    if (!file)
        return false;
    CVoskIniSection* general = file->GetSection("General");
    CVoskIniSection* thresholds = file->GetSection("DiscreteImpactTresholds");
    CVoskIniSection* defaults = file->GetSection("Default");
    if (!general || !thresholds || !defaults)
        return false;
    m_fSlideMaximum = general->GetOrAddFloat("SlideMaximumTreshold", 0.2f);
    // A NaN or an infinity in the file would upset every comparison in OnCollision, so the default
    // replaces it.
    if (!std::isfinite(m_fSlideMaximum))
        m_fSlideMaximum = 0.2f;
    m_fMinimalImpactTime = general->GetOrAddFloat("MinimalTimeTreshold", 0.5f);
    // The timer keeps the remainder of a division by it: never 0 or less.
    if (!(m_fMinimalImpactTime > 0.0f) || !std::isfinite(m_fMinimalImpactTime))
        m_fMinimalImpactTime = 0.5f;
    // Starts full, so the first collision can sound without a wait.
    m_fImpactTimer = m_fMinimalImpactTime;

    // Taken before COUNT may be added, so a section without COUNT uses all of its lines as
    // thresholds.
    const std::uint32_t lines = thresholds->GetEntryCount();
    const std::int32_t count = thresholds->GetOrAddInt("COUNT", static_cast<int>(lines));
    // The first lines of the section (the count itself aside); a count beyond
    // the lines present takes the lines present, a negative one none.
    m_aThresholds.RemoveAll();
    for (std::uint32_t i = 0;
         i < thresholds->GetEntryCount() && static_cast<std::int32_t>(m_aThresholds.GetSize()) < count; ++i) {
        CVoskIniEntry* entry = thresholds->GetEntryAt(i);
        if (entry->HasKey("COUNT", 5))
            continue;
        const float value = static_cast<float>(std::atof(entry->GetValue().GetChars()));
        // An unusable value becomes 0 and is not skipped, since threshold i belongs to impact
        // sound i and a gap would shift the later ones.
        m_aThresholds.Add(std::isfinite(value) ? value : 0.0f);
    }
    const std::uint32_t n = m_aThresholds.GetSize();

    // The "Default" group: one sound per threshold and the scrape.
    if (defaults->GetOrAddInt("COUNT", -1) != static_cast<int>(n + 1))
        return false;
    for (CMaterialBasedDamageSndHandleGroup* old : m_aGroups)
        delete old;
    m_aGroups.RemoveAll();
    m_aGroups.Add(MakeImpactGroup(defaults, n));
    // Further groups, one per material type m of the track objects (group
    // m + 1), from the sections "MaterialType0", "MaterialType1", ... laid out
    // as "Default"; the first missing or miscounted one ends the list.
    for (std::uint32_t m = 0;; ++m) {
        const CVoskIniSection* section =
            file->FindSection(VoskString::Format("MaterialType%u", m).GetChars());
        if (!section || section->GetInt("COUNT", -1) != static_cast<int>(n + 1))
            break;
        m_aGroups.Add(MakeImpactGroup(section, n));
    }
    return true;
}

// Builds one group with its impact sounds in threshold order, adding an entry for every index even
// when the section has no line for it. The caller owns the result.
CAudibleVehicle::CMaterialBasedDamageSndHandleGroup*
CAudibleVehicle::MakeImpactGroup(const CVoskIniSection* section, std::uint32_t impacts) const
{
    auto* group = new CMaterialBasedDamageSndHandleGroup;
    for (std::uint32_t i = 0; i < impacts; ++i) {
        const VoskString name = section->GetString(VoskString::Format("%u", i).GetChars(), "");
        group->m_aImpacts.Add(MakeVehicleSound(name.GetChars(), m_uiListener));
    }
    group->m_spSlide = MakeVehicleSound(section->GetString("Slide", "").GetChars(), m_uiListener);
    return group;
}

// Both keys must be present and both sounds must be made; otherwise the result is false and Load
// fails with it.
bool CAudibleVehicle::LoadParticleSettings(CVoskIniFile* file)
{
    const CVoskIniSection* general = file ? file->FindSection("General") : nullptr;
    if (!general || !general->FindEntry("Dust") || !general->FindEntry("Water"))
        return false;
    m_spDust = MakeVehicleSound(general->GetString("Dust", "").GetChars(), m_uiListener);
    m_spWater = MakeVehicleSound(general->GetString("Water", "").GetChars(), m_uiListener);
    return m_spDust.IsValid() && m_spWater.IsValid();
}

bool CAudibleVehicle::LoadEngineSoundLayers(bool flag)
{
    // A car without the layered engine has nothing to load, which counts as success.
    if (!m_ucLayeredEngine || !m_ucEngineOn)
        return true;
    // Uses the path that Load resolved, so Load has to come first.
    if (!m_kLayers.Load(m_sEnginePath.GetChars(), flag, static_cast<std::int32_t>(m_uiListener)))
        return false;
    m_kLayers.Start();
    m_bLayersInUse = true;
    return true;
}

bool CAudibleVehicle::LoadEngineLayersFrom(const char* engineFile, bool prefer2D)
{
    if (!m_kLayers.Load(engineFile, prefer2D, static_cast<std::int32_t>(m_uiListener)))
        return false;
    // This way in does not go through Load, so it sets the flags itself that Update and the
    // setters test before they touch the layers.
    m_ucLoaded = 1;
    m_ucLayeredEngine = m_ucEngineOn = 1;
    m_kLayers.Start();
    m_bLayersInUse = true;
    return true;
}

// Advances the car's sounds by one frame. A vehicle that is gone counts as standing still, without
// skid or damage, so its loops and levels fall away while the engine layers are simply not
// updated.
void CAudibleVehicle::Update(float dt)
{
    if (!IsSounding())
        return;
    // An impact that has played out gives its slot back here, which lets another car sound.
    if (m_spCurrentImpact.IsValid() && !m_spCurrentImpact->IsPlaying())
        ReleaseImpact();
    auto* vehicle = static_cast<CVehicle*>(m_kVehicle.Get());
    const float speed = vehicle ? vehicle->GetSpeed() : 0.0f;
    if (m_ucParticlesOn) {
        // Below 0.2 in either direction the car counts as standing. The surface flags are kept
        // meanwhile, so dust or water starts again once it moves.
        const bool moving = std::fabs(speed) >= 0.2f;
        for (int k = 0; k < 2; ++k) {
            CSndSource* sound = k == 0 ? m_spDust.Get() : m_spWater.Get();
            std::uint8_t& playing = k == 0 ? m_ucDustPlaying : m_ucWaterPlaying;
            const std::uint8_t on = k == 0 ? m_ucDustOn : m_ucWaterOn;
            if (!sound)
                continue;
            if (moving) {
                if (on == 1 && !sound->IsPlaying()) {
                    sound->Play(true);
                    playing = 1;
                }
            } else if (sound->IsPlaying()) {
                sound->Stop();
                playing = 0;
            }
        }
    }
    if (vehicle && m_ucEngineOn && m_bLayersInUse) {
        const float rpm = vehicle->GetEngineSpeed();
        std::int32_t whole = 0;
        // Converting a float outside the integer's range is undefined, so a NaN or an infinity
        // gives 0, a negative speed gives 0, and anything from 2.0e9 up gives the largest integer.
        if (std::isfinite(rpm))
            whole = rpm >= 2.0e9f ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<std::int32_t>(std::fmax(rpm, 0.0f));
        m_kLayers.Update(vehicle->GetCurrentGear(), whole, vehicle->GetControlRecord().m_fThrottle > 0.01f);
    }
    if (m_ucSkidOn) {
        float sum = 0.0f;
        for (int i = 0; vehicle && i < 4; ++i)
            sum += vehicle->GetWheelState(i).m_fSkidIntensity;
        // The mean of the four wheels, held to 0..1: intensities 1, 1, 0 and 0 give 0.5. A value
        // that is not finite counts as no skid.
        m_kSkid.m_fTarget = std::isfinite(sum) ? std::clamp(0.25f * sum, 0.0f, 1.0f) : 0.0f;
        m_kSkid.Update(dt);
    }
    m_kHorn.Update(dt);
    if (m_ucFireOn) {
        m_kFire.SetDamage(vehicle ? vehicle->GetDamageValue() : 0.0f);
        m_kFire.Update(dt);
    }
    if (m_ucTurboOn && !m_ucTurboBlocked)
        m_kTurbo.Update(dt);
}

void CAudibleVehicle::SetPosition(const NiPoint3& p)
{
    if (!IsSounding())
        return;
    // Kept because OnCollision starts a new impact sound at this place.
    m_kPosition = p;
    const float v[3] = {p.x, p.y, p.z};
    if (m_spCurrentImpact.IsValid())
        m_spCurrentImpact->SetPosition(v);
    if (m_ucParticlesOn)
        for (CSndSource* loop : {m_spDust.Get(), m_spWater.Get()})
            if (loop)
                loop->SetPosition(v);
    if (m_ucEngineOn && m_bLayersInUse)
        m_kLayers.SetPosition(p);
    if (m_ucSkidOn && m_kSkid.m_ucLoaded)
        m_kSkid.SetPosition(p);
    m_kHorn.SetPosition(p);
    if (m_ucFireOn)
        m_kFire.SetPosition(p);
    if (m_ucTurboOn && !m_ucTurboBlocked)
        m_kTurbo.SetPosition(p);
}

void CAudibleVehicle::SetVelocity(const NiPoint3& velocity)
{
    if (!IsSounding())
        return;
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    if (m_spCurrentImpact.IsValid())
        m_spCurrentImpact->SetVelocity(v);
    if (m_ucParticlesOn)
        for (CSndSource* loop : {m_spDust.Get(), m_spWater.Get()})
            if (loop)
                loop->SetVelocity(v);
    if (m_ucEngineOn && m_bLayersInUse)
        m_kLayers.SetVelocity(velocity);
    if (m_ucSkidOn && m_kSkid.m_ucLoaded)
        m_kSkid.SetVelocity(velocity);
    m_kHorn.SetVelocity(velocity);
    if (m_ucFireOn)
        m_kFire.SetVelocity(velocity);
    if (m_ucTurboOn && !m_ucTurboBlocked)
        m_kTurbo.SetVelocity(velocity);
}

// Picks and starts the sound of one collision. The steps are a time filter, the choice of group by
// the other partner, the choice between scrape and impact by direction, the choice of impact by
// speed, and last the slot shared with the other cars.
void CAudibleVehicle::OnCollision(const CPhysicalCollisionEvent& event)
{
    if (!IsSounding() || !m_ucDamageOn)
        return;
    const float time = event.GetCollisionTime();
    // A time that is not finite would spoil the timer for good, so it is left out.
    if (std::isfinite(time))
        m_fImpactTimer += time;
    if (m_fImpactTimer < m_fMinimalImpactTime)
        return;
    // Keeps what is left over: with a minimum of 0.5, 0.6 becomes 0.1, and 0.4 more is needed for
    // the next sound. This happens before the checks below, so a collision that ends up silent
    // uses up the interval as well.
    m_fImpactTimer = std::fmod(m_fImpactTimer, m_fMinimalImpactTime);

    const CPhysicalObject* first = event.GetCollisionObject0();
    const CPhysicalObject* second = event.GetCollisionObject1();
    if (!first || !second)
        return;
    CVoskGameObject* self = m_kVehicle.Get();
    if (!self)
        return;
    // Between two cars only the first partner sounds.
    CVoskGameObject* other = nullptr;
    // The car can be either partner, so the other one has to be found first; its class and
    // material decide the group.
    if (second->GetOwner() == self) {
        if (dynamic_cast<CVehicle*>(first->GetOwner()))
            return;
        other = first->GetOwner();
    } else if (first->GetOwner() != self) {
        return;
    } else {
        other = second->GetOwner();
    }
    // A track object of material type m sounds with group m + 1 when the
    // car has it, anything else with the first.
    std::uint32_t groupIndex = 0;
    if (const auto* entity = dynamic_cast<const CRaceGameObjectEntity*>(other))
        if (std::uint64_t(entity->m_uiRaceWord) + 1 < m_aGroups.GetSize())
            groupIndex = entity->m_uiRaceWord + 1;
    const CMaterialBasedDamageSndHandleGroup* group = GetImpactGroup(groupIndex);
    if (!group)
        return;

    const NiPoint3& velocity = event.GetCollisionVelocity();
    const float speed =
        std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // No speed, no angle to judge by.
    if (!(speed > 1e-6f) || !std::isfinite(speed))
        return;
    const NiPoint3& normal = event.GetCollisionNormal();
    // For a normal of length 1 this is the cosine of the angle between velocity and normal, not
    // the angle: 0 is a pure graze and 1 a head-on hit. Velocity (3, 0, 4) against normal (0, 0,
    // 1) gives 4 / 5 = 0.8.
    const float angle =
        std::fabs(velocity.x * normal.x + velocity.y * normal.y + velocity.z * normal.z) / speed;

    CSndSource* sound = nullptr;
    // With the default limit of 0.2 that hit is an impact, while velocity (10, 0, 1) gives about
    // 0.1 and scrapes.
    if (angle <= m_fSlideMaximum) {
        sound = group->m_spSlide.Get();
    } else {
        // Searches from the last threshold down and takes the first one reached, so the file has
        // to list them in rising order. With 2, 5 and 10 a speed of 7 takes sound 1; a speed of 1
        // reaches none and stays silent.
        for (std::uint32_t i = m_aThresholds.GetSize(); i-- > 0;)
            if (speed >= m_aThresholds[i]) {
                sound = i < group->m_aImpacts.GetSize() ? group->m_aImpacts[i].Get() : nullptr;
                break;
            }
    }
    if (!sound)
        return;
    const float at[3] = {m_kPosition.x, m_kPosition.y, m_kPosition.z};
    if (m_spCurrentImpact.IsValid()) {
        // The new impact takes the old one's slot.
        m_spCurrentImpact->Stop();
    } else {
        // A car with priority passes the limit but is still counted, so the count can go above
        // kImpactLimit.
        if (!m_ucImpactPriority && s_iImpactCount >= kImpactLimit)
            return;
        ++s_iImpactCount;
        m_bImpactCounted = true;
    }
    // Held so that Update can notice the end of the sound and the setters can move it along with
    // the car.
    m_spCurrentImpact = sound;
    sound->SetPosition(at);
    sound->Play(false);
}

// Brings one surface loop in line with its flag at once, whatever the speed; Update then stops it
// if the car is standing. The playing mark is cleared when there is no sound to play.
void CAudibleVehicle::ApplySurface(CSndSource* sound, std::uint8_t flag, std::uint8_t& playing)
{
    if (!m_ucParticlesOn)
        return;
    if (!sound) {
        playing = 0;
        return;
    }
    if (!flag) {
        if (sound->IsPlaying())
            sound->Stop();
        playing = 0;
        return;
    }
    if (!sound->IsPlaying())
        sound->Play(true);
    playing = 1;
}

void CAudibleVehicle::SetSurface(bool water)
{
    // The flag is stored even with particle sounds off, and water and dust are independent, so
    // both may be on together.
    m_ucWaterOn = water ? 1 : 0;
    ApplySurface(m_spWater.Get(), m_ucWaterOn, m_ucWaterPlaying);
}

void CAudibleVehicle::SetDustSurface(bool dust)
{
    m_ucDustOn = dust ? 1 : 0;
    ApplySurface(m_spDust.Get(), m_ucDustOn, m_ucDustPlaying);
}

void CAudibleVehicle::SetActive(bool on)
{
    // A suspended car ignores every switch, and a repeated one does nothing, so the stops below
    // run only on a real change.
    if (m_ucSuspended || (m_ucActive != 0) == on)
        return;
    m_ucActive = on ? 1 : 0;
    if (!on) {
        // Switched off mid-impact: the slot goes back too.
        ReleaseImpact();
        m_kSkid.Stop();
        if (m_kTurbo.m_ucLoaded)
            m_kTurbo.Silence();
        m_kFire.StopCurrent();
    }
    if (m_bLayersInUse)
        m_kLayers.SetRunning(on);
}

void CAudibleVehicle::Suspend()
{
    // Must come before the flag is set, because SetActive returns early for a suspended car and
    // its sounds would play on.
    SetActive(false);
    m_ucSuspended = 1;
}

void CAudibleVehicle::DisableTurbo()
{
    // Silenced directly, since once the block is set neither Update nor StopTurbo reaches the
    // turbo any more.
    if (m_kTurbo.m_ucLoaded)
        m_kTurbo.Silence();
    m_ucTurboBlocked = 1;
}

void CAudibleVehicle::SoundHorn()
{
    if (IsSounding() && m_ucHornOn && m_kHorn.m_ucLoaded)
        m_kHorn.Sound();
}

void CAudibleVehicle::StartTurbo()
{
    // Only an idle turbo starts, so repeated calls while it runs do not begin it again.
    if (IsSounding() && !m_ucTurboBlocked && m_ucTurboOn && m_kTurbo.m_ucLoaded &&
        m_kTurbo.m_uiState == CAudibleVehicleTurbo::STATE_IDLE)
        m_kTurbo.Start();
}

void CAudibleVehicle::StopTurbo()
{
    if (IsSounding() && !m_ucTurboBlocked)
        m_kTurbo.Stop();
}
