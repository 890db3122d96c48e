// Engine sound layers (see VoskCarSoundLayerSet.h).
#include "vehicle/physics/VoskCarSoundLayerSet.h"

#include "app/sound/SndEngine.h"
#include "engine/core/NiSystem.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Plays a car's engine as sound layers whose volume and pitch follow gear and engine speed. Load
// reads the layers and their curves per gear from an ini file and creates the sources, Start sets
// them playing silently, and Update turns the engine speed into a percentage of the gear's range,
// looks up the curves with it and sets volume and pitch. Until a Load has succeeded, Start, Update
// and SetRunning do nothing. The last error text and the fade-in are shared by all sets in the
// process, so ResetFader affects the volume of each of them.
VoskString s_kLastError;

// Brings every engine sound in from silence to full over the first second.
struct SEngineSoundFader {
    float m_fLastTick = -1.0f;
    float m_fGain = 1.0f;
    float m_fCurrent = 0.0f;
    float m_fTarget = 1.0f;
    // Time for a change of 1.0; below 0.001 StepFader jumps to the target instead of dividing by
    // it.
    float m_fSecondsPerUnit = 1.0f;
} s_kFader;

constexpr float kMinPitch = 0.1f;
constexpr float kMaxPitch = 4.0f;

// The order must match the curve enum, because LoadGear uses one index for both the name and the
// slot. UpdateLayer also relies on each Down curve following its Up curve directly.
const char* const kCurveNames[CVoskCarSoundLayerSet::CURVE_COUNT] = {
    "VolumeUp",      "VolumeDown",      "PitchUp",       "PitchDown",      "CutOffFreqUp", "CutOffFreqDown",
    "ResonanceUp",   "ResonanceDown",   "DistortionUp",  "DistortionDown", "MixLowPassUp", "MixLowPassDown",
    "MixBandPassUp", "MixBandPassDown", "MixOriginalUp", "MixOriginalDown"};

// Returns false so that a caller can record the error and leave in one statement. The text is not
// cleared by a later success, so it means something only after a failed Load.
bool Fail(const VoskString& text)
{
    s_kLastError = text;
    return false;
}

bool MissingSetting(const char* key, const char* section)
{
    return Fail(VoskString::Format("Could not find setting %s in section %s", key, section));
}

// Seconds since the last tick: 0 on the first tick or when time ran back,
// at most 0.1 s. A negative time (no clock read: nothing was moving) forgets
// the last tick, so that what starts moving next starts from 0.
float TickDelta(float& lastTick, float now)
{
    if (now < 0.0f) {
        lastTick = -1.0f;
        return 0.0f;
    }
    float dt = lastTick < 0.0f ? 0.0f : now - lastTick;
    lastTick = now;
    // Written as a negated comparison so that a NaN difference also ends up as 0.
    if (!(dt > 0.0f))
        dt = 0.0f;
    // The cap keeps a long stall from finishing a ramp in one go: from 10.0 to 12.0 counts as 0.1
    // s.
    return std::min(dt, 0.1f);
}

// Converting a double outside the target's range is undefined in C++, so NaN becomes 0 and the
// rest is clamped first. Both limits are exact in a double.
std::int32_t ToInt32(double value)
{
    if (!(value == value))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

// One list item as an integer; false for a text that is not a finite number.
bool ParseListInt(const CVoskIniEntry* entry, int index, std::int32_t& out)
{
    const VoskString item = entry->GetListString(index);
    const char* text = item.GetChars();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (!std::isfinite(value))
        return false;
    // Fractions are cut towards zero: 2.7 gives 2 and -2.7 gives -2.
    out = ToInt32(std::trunc(value));
    return true;
}

// A comma-separated list of exactly `count` integers.
bool ReadIntList(const CVoskIniSection* section, const char* sectionName, const char* key, std::int32_t count,
                 const char* countMessage, std::vector<std::int32_t>& out)
{
    const CVoskIniEntry* entry = section->FindEntry(key);
    if (!entry)
        return MissingSetting(key, sectionName);
    // An empty value counts as no items, so a curve that asks for 0 points can have empty lists.
    const int listed = entry->GetValue().IsEmpty() ? 0 : entry->GetListCount();
    // countMessage must hold two %d, first for the number found and then for the number needed.
    if (listed != count)
        return Fail(VoskString::Format(countMessage, listed, static_cast<int>(count)));
    out.clear();
    for (int i = 0; i < listed; ++i) {
        std::int32_t value = 0;
        if (!ParseListInt(entry, i, value))
            return Fail(VoskString::Format("Value %d of setting %s in section %s is not a number", i, key,
                                           sectionName));
        out.push_back(value);
    }
    return true;
}

bool ReadInt(const CVoskIniSection* section, const char* sectionName, const char* key, std::int32_t& out)
{
    const CVoskIniEntry* entry = section->FindEntry(key);
    if (!entry)
        return MissingSetting(key, sectionName);
    out = entry->GetInt();
    return true;
}

// Builds three keys from the curve's name: for VolumeUp they are NrVolumeUpCtrlPoints,
// XVolumeUpCtrlPoints and YVolumeUpCtrlPoints. The two lists pair up by position, so both must
// have exactly the stated number of items. The curve is left as it was unless both lists were
// read.
bool ReadCurve(const CVoskIniSection* section, const char* sectionName, const char* name,
               CVoskCarSoundCurve& curve)
{
    const VoskString countKey = VoskString::Format("Nr%sCtrlPoints", name);
    std::int32_t count = 0;
    if (!ReadInt(section, sectionName, countKey.GetChars(), count))
        return false;
    std::vector<std::int32_t> xs, ys;
    const VoskString xKey = VoskString::Format("X%sCtrlPoints", name);
    const VoskString yKey = VoskString::Format("Y%sCtrlPoints", name);
    if (!ReadIntList(section, sectionName, xKey.GetChars(), count,
                     "Number of XCtrl points (%d) differ from needed ctrl points (%d)", xs) ||
        !ReadIntList(section, sectionName, yKey.GetChars(), count,
                     "Number of YCtrl points (%d) differ from needed ctrl points (%d)", ys))
        return false;
    // Starts from an empty curve, so that points from an earlier load are not kept beside the new
    // ones.
    curve = CVoskCarSoundCurve();
    for (std::size_t i = 0; i < xs.size(); ++i)
        curve.Add(xs[i], ys[i]);
    return true;
}

} // namespace

void CVoskCarSoundLayerUserSettings::Tick() { Tick(static_cast<float>(NiGetFrameTime())); }

// Both ramps advance by the same delta, since they share one last tick. Elapsed time stops at the
// duration, and a negative duration counts as 0.
void CVoskCarSoundLayerUserSettings::TickAt(float now)
{
    const float dt = TickDelta(m_fLastTick, now);
    m_kPitch.m_fElapsed = std::min(m_kPitch.m_fElapsed + dt, std::max(m_kPitch.m_fDuration, 0.0f));
    m_kVolume.m_fElapsed = std::min(m_kVolume.m_fElapsed + dt, std::max(m_kVolume.m_fDuration, 0.0f));
}

CVoskCarSoundLayerSet::CVoskCarSoundLayerSet() = default;

CVoskCarSoundLayerSet::~CVoskCarSoundLayerSet()
{
    for (SLayer& layer : m_kLayers)
        if (layer.m_spSound.IsValid())
            layer.m_spSound->Stop();
}

// The reference is to the shared text, so the next failure in any set changes what the caller
// sees; copy it to keep it.
const VoskString& CVoskCarSoundLayerSet::GetLastError() { return s_kLastError; }

// Also forgets the last tick, so the next step starts from 0 s. A current of 0 fades in from
// silence, while 1 equals the default target and gives full volume at once.
void CVoskCarSoundLayerSet::ResetFader(float current)
{
    s_kFader = SEngineSoundFader();
    s_kFader.m_fCurrent = current;
}

// The general section is read into locals first, so an error there leaves the earlier counts and
// ranges in place. An error in a layer comes after they were replaced. A failed reload leaves
// m_bLoaded set, so Update goes on with what is there.
bool CVoskCarSoundLayerSet::Load(const char* fileName, bool prefer2D, std::int32_t context)
{
    m_ucPrefer2D = prefer2D ? 1 : 0;
    // Done only by a set that has loaded before, and ahead of GetFile, so that the file is
    // requested anew after it was closed.
    if (m_bLoaded)
        CVoskIniFileSystem::CloseFile(fileName);
    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::GetFile(file, fileName);
    if (file.IsNull() || file->GetSectionCount() == 0)
        return Fail(VoskString::Format("Ini file %s could not be found (or the file is empty)!", fileName));
    const CVoskIniSection* general = file->FindSection("general");
    if (!general)
        return Fail(VoskString::Format("Could not find section %s in file %s", "general", fileName));
    std::int32_t gears = 0;
    if (!ReadInt(general, "general", "NrGears", gears))
        return false;
    const CVoskIniEntry* is3D = general->FindEntry("Is3DSound");
    if (!is3D)
        return MissingSetting("Is3DSound", "general");
    std::vector<std::int32_t> mins, maxs;
    if (!ReadIntList(general, "general", "MinRPMRanges", gears,
                     "Number of minrpmrange settings (%d) differ from nrGears (%d)", mins) ||
        !ReadIntList(general, "general", "MaxRPMRanges", gears,
                     "Number of maxrpmrange settings (%d) differ from nrGears (%d)", maxs))
        return false;
    std::int32_t layers = 0;
    if (!ReadInt(general, "general", "NrLayers", layers))
        return false;
    m_iGearCount = gears;
    m_iLayerCount = layers;
    m_kMinSpeeds = std::move(mins);
    m_kMaxSpeeds = std::move(maxs);
    // The sound is 2D only when the file does not ask for 3D and the caller prefers 2D.
    m_uc3D = (is3D->GetBool() || !prefer2D) ? 1 : 0;

    // Taken before the loop, because a layer added by this reload still has to be set up like one
    // of a first load.
    const bool reload = m_bLoaded;
    for (std::int32_t i = 0; i < layers; ++i) {
        // Every load sizes the list: a reload may name more layers than before.
        const bool fresh = static_cast<std::size_t>(i) >= m_kLayers.size();
        if (fresh)
            m_kLayers.emplace_back();
        if (!LoadLayer(file.Get(), i, reload && !fresh, context))
            return false;
    }
    // Reached only when each layer has loaded; it opens the way for Start, Update and SetRunning.
    m_bLoaded = true;
    return true;
}

// Fills one layer from its own section and one section per gear, such as Layer0 and Layer0_Gear2,
// then brings its source in line with the Enabled setting. Both sound names must be present,
// although the source is created from the VAG name.
bool CVoskCarSoundLayerSet::LoadLayer(CVoskIniFile* file, std::int32_t index, bool reload,
                                      std::int32_t context)
{
    SLayer& layer = m_kLayers[static_cast<std::size_t>(index)];
    layer.m_ucIndex = static_cast<std::uint8_t>(index);
    const VoskString name = VoskString::Format("Layer%d", static_cast<int>(index));
    const CVoskIniSection* section = file->FindSection(name.GetChars());
    if (!section)
        return Fail(VoskString::Format("Could not find section %s in file %s", name.GetChars(),
                                       file->GetName().GetChars()));
    layer.m_ucFilter = 0;
    const CVoskIniEntry* pcm = section->FindEntry("SoundNamePCM");
    const CVoskIniEntry* vag = section->FindEntry("SoundNameVAG");
    const CVoskIniEntry* enabled = section->FindEntry("Enabled");
    if (!pcm)
        return MissingSetting("SoundNamePCM", name.GetChars());
    if (!vag)
        return MissingSetting("SoundNameVAG", name.GetChars());
    if (!enabled)
        return MissingSetting("Enabled", name.GetChars());
    layer.m_kSoundNamePCM = pcm->GetValue();
    layer.m_kSoundNameVAG = vag->GetValue();
    layer.m_ucEnabled = enabled->GetBool() ? 1 : 0;
    // Made once and kept over reloads, so a ramp in progress is not lost. It has to exist before
    // the first gear is added, because UpdateLayer uses it without a check.
    if (layer.m_spUserSettings.IsNull())
        layer.m_spUserSettings = new CVoskCarSoundLayerUserSettings;

    // Emptied first, since the loop appends; otherwise a reload would leave the old curves at the
    // front, where the gear index finds them.
    layer.m_kGears.clear();
    for (std::int32_t g = 0; g < m_iGearCount; ++g) {
        const VoskString gearName =
            VoskString::Format("Layer%d_Gear%d", static_cast<int>(index), static_cast<int>(g));
        const CVoskIniSection* gearSection = file->FindSection(gearName.GetChars());
        if (!gearSection)
            return Fail(VoskString::Format("Could not find section %s in file %s", gearName.GetChars(),
                                           file->GetName().GetChars()));
        layer.m_kGears.emplace_back();
        if (!LoadGear(gearSection, layer.m_kGears.back()))
            return false;
    }

    CSndSource* sound = layer.m_spSound.Get();
    // A reload keeps a source that exists and only adjusts whether it plays. Without a sound
    // engine the layer stays without a source, which the other methods check for, and a later
    // reload tries again.
    if (!reload || !sound) {
        if (CSndEngine* engine = CSndEngine::GetInstance())
            layer.m_spSound =
                engine->CreateSource(layer.m_kSoundNameVAG.GetChars(), m_uc3D != 0, m_uc3D ? context : 0);
    } else if (!layer.m_ucEnabled) {
        // m_ucPlaying is left alone, so a later reload that enables the layer reaches the next
        // branch and starts it again.
        sound->Stop();
    } else if (layer.m_ucPlaying && !sound->IsPlaying()) {
        // Silent at first, so the sound does not start at an old volume before the next Update
        // sets the right one.
        sound->SetVolume(0.0f);
        sound->Play(true);
        layer.m_ucPlaying = 1;
    }
    return true;
}

// Reads the curves and then the numeric settings of one gear, stopping at the first that is
// missing. The gear may be partly filled by then, and the failure ends the whole Load.
bool CVoskCarSoundLayerSet::LoadGear(const CVoskIniSection* section, SGear& gear)
{
    const char* name = section->GetName().GetChars();
    for (int c = 0; c < CURVE_COUNT; ++c)
        if (!ReadCurve(section, name, kCurveNames[c], gear.m_akCurves[c]))
            return false;
    // The volume and pitch curves are read every frame.
    for (int c = VOLUME_UP; c <= PITCH_DOWN; ++c)
        gear.m_akCurves[c].BuildPercentTable();
    std::int32_t value = 0;
    if (!ReadInt(section, name, "RpmPopsBorder", value))
        return false;
    gear.m_iRpmPopsBorder = value;
    if (!ReadInt(section, name, "RpmPopsBorderRand", value))
        return false;
    // Turns a percentage into a threshold on a scale of 256, the other way round: 0 gives 256, 25
    // gives 192 and 100 gives 0. A value above 100 goes negative, as 110 gives -25.
    gear.m_iRpmPopsBorderThreshold = ToInt32((100.0 - value) * 256.0 / 100.0);
    if (!ReadInt(section, name, "RpmPopsBorderAmount", value))
        return false;
    // Stored as what is left of 100, so 30 becomes 70. Subtracting in double avoids integer
    // overflow for extreme values.
    gear.m_iRpmPopsBorderFactor = ToInt32(100.0 - value);
    if (!ReadInt(section, name, "RpmPopsDescendRand", value))
        return false;
    gear.m_iRpmPopsDescendThreshold = ToInt32((100.0 - value) * 256.0 / 100.0);
    if (!ReadInt(section, name, "RpmPopsDescendAmount", value))
        return false;
    gear.m_iRpmPopsDescendFactor = ToInt32(100.0 - value);
    if (!ReadInt(section, name, "CutOffFreqRandomness", value))
        return false;
    gear.m_iCutOffFreqRandomness = value;
    return true;
}

void CVoskCarSoundLayerSet::Start()
{
    if (!m_bLoaded)
        return;
    for (SLayer& layer : m_kLayers) {
        if (layer.m_ucEnabled && layer.m_spSound.IsValid()) {
            layer.m_spSound->SetVolume(0.0f);
            layer.m_spSound->Play(true);
        }
        // Set even for a layer that is disabled or has no source. It records that the set was
        // started, so a reload that enables the layer can start its sound.
        layer.m_ucPlaying = 1;
    }
}

// Inline: four layers a car, every frame.
inline void CVoskCarSoundLayerSet::UpdateLayer(SLayer& layer, std::int32_t gear, std::int32_t p,
                                               bool accelerating, float now)
{
    // Not null here: Update passes only layers that have this gear, and LoadLayer creates the
    // settings before it adds gears.
    CVoskCarSoundLayerUserSettings& user = *layer.m_spUserSettings;
    // The ramps move first, so that the values read below belong to this update.
    user.Tick(now);
    const SGear& record = layer.m_kGears[static_cast<std::size_t>(gear)];
    // Picks the Up or the Down curve of each pair, the Down curve being one place further on.
    const int up = accelerating ? 0 : 1;
    float volume = static_cast<float>(record.m_akCurves[VOLUME_UP + up].EvaluatePercent(p)) * 0.01f;
    // The pitch curve holds an offset in percent, unlike the volume curve: 0 leaves the pitch at
    // 1.0, 20 gives 1.2, and -100 gives 0, which the clamp below raises to 0.1.
    float pitch = (static_cast<float>(record.m_akCurves[PITCH_UP + up].EvaluatePercent(p)) + 100.0f) * 0.01f;
    // The factors multiply: a fader at 0.5, a curve value of 80 and a user volume of 1 give 0.4.
    // Only the product is capped at 1.
    volume = std::min(s_kFader.m_fGain * s_kFader.m_fCurrent * volume * user.m_kVolume.Value(), 1.0f);
    pitch = std::clamp(pitch * user.m_kPitch.Value(), kMinPitch, kMaxPitch);
    if (CSndSource* sound = layer.m_spSound.Get()) {
        if (sound->GetType())
            sound->SetVolume(volume);
        sound->SetPitch(pitch);
    }
}

// Maps the engine speed to 0 to 100 within the gear's range and applies it to the enabled layers.
// A gear outside the list is clamped to the nearest one.
void CVoskCarSoundLayerSet::Update(std::int32_t gear, std::int32_t engineSpeed, bool accelerating)
{
    // A gear count of 0 must stop here, as the clamp below would get an upper bound under its
    // lower one.
    if (!m_bLoaded || m_iGearCount <= 0)
        return;
    gear = std::clamp(gear, 0, m_iGearCount - 1);
    // The differences are taken in 64 bits, because two 32-bit values far apart would overflow.
    const std::int64_t lo = m_kMinSpeeds[static_cast<std::size_t>(gear)];
    const std::int64_t range = std::int64_t(m_kMaxSpeeds[static_cast<std::size_t>(gear)]) - lo;
    const std::int64_t above = std::int64_t(engineSpeed) - lo;
    std::int32_t p = 0;
    // With a range of 1000 to 5000, a speed of 2500 gives 1500 / 4000, so 37 after cutting the
    // fraction. An empty or reversed range never reaches the division: a speed above the minimum
    // is then already at or past the range and gives 100.
    if (above <= 0)
        p = 0;
    else if (above >= range)
        p = 100;
    else
        p = static_cast<std::int32_t>(double(above) / double(range) * 100.0);
    // The clock is read once per update, and only while the fader or a
    // layer's ramp moves: every layer's ramps and the fader step by it.
    const std::size_t count =
        std::min(m_kLayers.size(), static_cast<std::size_t>(std::max(m_iLayerCount, 0)));
    bool moving = s_kFader.m_fCurrent != s_kFader.m_fTarget;
    for (std::size_t i = 0; i < count && !moving; ++i)
        if (const CVoskCarSoundLayerUserSettings* user = m_kLayers[i].m_spUserSettings.Get())
            moving = user->m_kPitch.IsMoving() || user->m_kVolume.IsMoving();
    const float now = moving ? static_cast<float>(NiGetFrameTime()) : -1.0f;
    // The fader steps once per update, by the first layer that sounds (the
    // others see no time pass).
    bool faderStepped = false;
    for (std::size_t i = 0; i < count; ++i) {
        SLayer& layer = m_kLayers[i];
        // The size check matters after a reload that failed midway, when a layer can have fewer
        // gears than m_iGearCount.
        if (!layer.m_ucEnabled || static_cast<std::size_t>(gear) >= layer.m_kGears.size())
            continue;
        if (!faderStepped) {
            // Runs ahead of UpdateLayer, so the first layer already uses the new fader value. A
            // set with no usable layer does not move the fader.
            StepFader(now);
            faderStepped = true;
        }
        UpdateLayer(layer, gear, p, accelerating, now);
    }
    // Holds the percentage from 0 to 100, not the engine speed itself.
    m_iPreviousSpeed = p;
}

void CVoskCarSoundLayerSet::StepFader(float now)
{
    // Called even when the fader is at its target, so that the last tick is kept current or
    // forgotten and a later fade does not begin with a jump.
    const float dt = TickDelta(s_kFader.m_fLastTick, now);
    if (s_kFader.m_fCurrent != s_kFader.m_fTarget) {
        if (s_kFader.m_fSecondsPerUnit < 0.001f) {
            s_kFader.m_fCurrent = s_kFader.m_fTarget;
        } else {
            const float step = dt / s_kFader.m_fSecondsPerUnit;
            // Moves towards the target from either side. The limit prevents overshooting and makes
            // the two values exactly equal at the end, which is how Update knows that the fader
            // has come to rest.
            if (s_kFader.m_fCurrent < s_kFader.m_fTarget)
                s_kFader.m_fCurrent = std::min(s_kFader.m_fCurrent + step, s_kFader.m_fTarget);
            else
                s_kFader.m_fCurrent = std::max(s_kFader.m_fCurrent - step, s_kFader.m_fTarget);
        }
    }
}

// Does nothing for a 2D set, whose sources were created without a context.
void CVoskCarSoundLayerSet::SetPosition(const NiPoint3& position)
{
    if (!m_uc3D)
        return;
    const float v[3] = {position.x, position.y, position.z};
    for (SLayer& layer : m_kLayers)
        if (layer.m_spSound.IsValid())
            layer.m_spSound->SetPosition(v);
}

void CVoskCarSoundLayerSet::SetVelocity(const NiPoint3& velocity)
{
    if (!m_uc3D)
        return;
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    for (SLayer& layer : m_kLayers)
        if (layer.m_spSound.IsValid())
            layer.m_spSound->SetVelocity(v);
}

// Stops or resumes the sources without clearing m_ucPlaying when stopping. Resuming therefore
// starts only enabled layers that Start had marked, and leaves those already playing untouched.
void CVoskCarSoundLayerSet::SetRunning(bool running)
{
    if (!m_bLoaded)
        return;
    for (SLayer& layer : m_kLayers) {
        CSndSource* sound = layer.m_spSound.Get();
        if (!sound)
            continue;
        if (!running) {
            sound->Stop();
        } else if (layer.m_ucPlaying && layer.m_ucEnabled && !sound->IsPlaying()) {
            // Silent until the next Update sets the volume.
            sound->SetVolume(0.0f);
            sound->Play(true);
            layer.m_ucPlaying = 1;
        }
    }
}
