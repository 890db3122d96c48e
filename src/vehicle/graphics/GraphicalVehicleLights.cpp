// What a car shows of its state: the glowing light nodes and the light states
// from the controls, the collision, scratch and wheel particle systems, and
// the switching of the effect adapters from the car's effect inputs (see
// GraphicalVehicle.h).
#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/ParticleSystem.h"
#include "engine/geometry/NiGeometry.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskUserDataParser.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Deepest level CollectGlowablesAt visits below its start node, which is depth 0. Nodes further
// down are ignored without a message, which bounds the recursion.
constexpr std::uint32_t kMaxLightsDepth = 256;

VoskString LightsVehicleDataPath(const VoskString& name)
{
    VoskString path;
    AppGetDataPath(path, name, "vehicle");
    return path;
}

// The light-state word that switches adapters and glowables of a kind; -1
// for kinds the light states do not switch.
std::int32_t LightStateOfKind(std::int32_t kind)
{
    // VNK_SIREN has no case and so reads as -1. ApplyLightStates therefore switches siren adapters
    // in a loop of its own, and a glowable of that kind is left as it is.
    switch (kind) {
    case VNK_REAR_LIGHT:
        return VLS_REAR;
    case VNK_BRAKE_LIGHT:
        return VLS_BRAKE;
    case VNK_HEAD_LIGHT:
        return VLS_HEAD;
    case VNK_REVERSE_LIGHT:
        return VLS_REVERSE;
    case VNK_INDICATOR_RIGHT:
        return VLS_INDICATOR_RIGHT;
    case VNK_INDICATOR_LEFT:
        return VLS_INDICATOR_LEFT;
    default:
        return -1;
    }
}

// Restarts a spark system at the strength of the impact; false when it
// cannot fire (no system, or one still emitting). A system that has run out
// (stopped, its last particles fading) fires again.
bool FireSparks(CVehicleAbstractSFXAdapter* adapter, const NiPoint3& impact, float strength)
{
    auto* system = dynamic_cast<CParticleSystem*>(adapter->GetGameObject());
    // An adapter whose object is not a particle system fails here as well. False lets
    // UpdateEffectAdapters try the next adapter of the same kind for the same impact.
    if (!system || (system->IsEnabled() && !system->IsStopped()))
        return false;
    // The adapter may still be marked on from an earlier impact, because nothing switches it off
    // when its system runs out. Going through off first makes the SwitchOn below a real change of
    // state.
    if (adapter->IsOn())
        adapter->SwitchOff();
    adapter->StoreOn(true);
    adapter->SwitchOn();
    system->Restart();
    // Velocity and rate are set for this burst after the restart. The sparks fly along the impact
    // at 0.8 of its length: an impact of (10, 0, 0) gives (8, 0, 0).
    system->SetEmitterVelocity(impact * 0.8f);
    system->SetEmissionRateFactor(strength);
    return true;
}

// The node's "[general] glowable" flag, read in place and only from a text
// naming the key: only a value found is made into a string (most nodes carry
// no text or no such key).
bool NodeIsGlowable(const NiNode* node)
{
    const char* text = GetNodeUserTextPtr(node);
    if (!CVoskUserDataParser::TextMayHold(text, "glowable"))
        return false;
    CVoskUserDataParser parser(text);
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (!parser.FindValue("general", "glowable", &value, &length, nullptr))
        return false;
    // The value comes back as a pointer and a length, so the string is built from exactly that
    // many characters and not up to a terminator.
    return VoskString(value, 0, static_cast<int>(length)).ToBool();
}

} // namespace

// ------------------------------------------------------------------ glowables

void CVoskGameObjectGraphicalVehicle::CollectGlowables(NiNode* node)
{
    // The lamps' drawing states are left to the caller, which builds them
    // once over the whole car (each lamp's own rebuild walked up to the root).
    CollectGlowablesAt(node, 0);
}

// Walks the tree depth first. A node flagged glowable ends its branch: it becomes one entry of
// m_aGlowables or is logged and skipped, and in both cases nothing below it is searched.
void CVoskGameObjectGraphicalVehicle::CollectGlowablesAt(NiNode* node, std::uint32_t depth)
{
    if (!node || depth > kMaxLightsDepth)
        return;
    if (NodeIsGlowable(node)) {
        // Two sources can name the lamp's kind: the node's own name (k1) and the "lightname" of
        // its text (k2).
        const std::int32_t k1 = GetVehicleNodeKind(node->GetName());
        // The light name, read in place: most lamps name none.
        const char* text = GetNodeUserTextPtr(node);
        const char* lightName = nullptr;
        std::uint32_t lightNameLength = 0;
        const std::int32_t k2 =
            CVoskUserDataParser::TextMayHold(text, "lightname") &&
                    CVoskUserDataParser(text).FindValue("glowobject", "lightname", &lightName,
                                                        &lightNameLength, nullptr) &&
                    lightNameLength > 0
                ? GetVehicleNodeKind(VoskString(lightName, 0, static_cast<int>(lightNameLength)).GetChars())
                : VNK_NONE;
        // The light name wins when it gives a kind; the node name is used when the light name
        // gives none. A node named as a brake light with a rear light's "lightname" becomes a rear
        // light. With neither, the lamp is still stored as VNK_NONE, and the light states never
        // switch it.
        std::int32_t kind = k2;
        if (k1 == k2 || (k2 == VNK_NONE && k1 != VNK_NONE))
            kind = k1;
        // The first geometry among the direct children is the lamp; geometry deeper down is not
        // looked for.
        NiGeometry* geometry = nullptr;
        for (unsigned int i = 0; i < node->GetArrayCount() && !geometry; ++i)
            geometry = NiDynamicCast<NiGeometry>(node->GetAt(i));
        CVoskRCPtr<CGlowableObject> glowable = new CGlowableObject;
        // BindLight is not reached without a geometry, so the message can tell the two failures
        // apart by the pointer alone. On failure the reference pointer lets the new glowable go.
        if (!geometry || !glowable->BindLight(geometry, false)) {
            VoskLevelLog("Graphical vehicle '%s': glowing node '%s' has no %s; skipped", GetName().GetChars(),
                         node->GetName() ? node->GetName() : "",
                         geometry ? "texturing property with a base map" : "geometry");
            return;
        }
        glowable->SetKind(kind);
        m_kLODInfo.m_aGlowables.Add(glowable);
        return;
    }
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            CollectGlowablesAt(child, depth + 1);
}

// ------------------------------------------------------------------ light states

void CVoskGameObjectGraphicalVehicle::SetLightStatesFromControls(const SVehicleControlsSimple& controls)
{
    // All seven words are rewritten with 0 or 1, so a value set earlier through
    // SetRequestedLightState is lost here. Nothing is switched until ApplyLightStates runs.
    std::int32_t* s = m_aiRequestedLights;
    s[VLS_BRAKE] = controls.m_fBrake > 0.001f ? 1 : 0;
    s[VLS_HEAD] = controls.m_ucFlagB ? 1 : 0;
    // Must come after the brake and head words, which it reads: the rear lights burn with either
    // of them. Braking with the headlights on therefore changes the brake word alone.
    s[VLS_REAR] = s[VLS_HEAD] == 1 || s[VLS_BRAKE] == 1 ? 1 : 0;
    // Gear 0 is the reverse gear here.
    s[VLS_REVERSE] = controls.m_iGear == 0 ? 1 : 0;
    s[VLS_INDICATOR_LEFT] = 0;
    s[VLS_INDICATOR_RIGHT] = 0;
    s[VLS_SIREN] = controls.m_ucFlagA ? 1 : 0;
}

void CVoskGameObjectGraphicalVehicle::ApplyLightStates()
{
    // Both arrays start at -1, so nothing happens until a first request; then 0 or 1 differs from
    // -1 and gets applied. The siren has its own comparison, so that toggling it does not walk the
    // other lights.
    if (m_aiAppliedLights[VLS_SIREN] != m_aiRequestedLights[VLS_SIREN]) {
        m_aiAppliedLights[VLS_SIREN] = m_aiRequestedLights[VLS_SIREN];
        for (std::uint32_t i = 0; i < m_aAdapters.GetSize(); ++i)
            if (m_aAdapters[i].IsValid() && m_aAdapters[i]->GetKind() == VNK_SIREN)
                m_aAdapters[i]->SetOn(m_aiRequestedLights[VLS_SIREN] == 1);
    }
    // Compared word by word without branching: the light states are applied
    // at every near draw, just after the words were written.
    bool changed = false;
    // Starts at the brake word because the siren word was brought into step above.
    for (std::int32_t w = VLS_BRAKE; w < VLS_COUNT; ++w)
        changed |= m_aiAppliedLights[w] != m_aiRequestedLights[w];
    if (!changed)
        return;
    // The words are copied before the loops below, which read the applied array. A word still at
    // -1 counts as off, since only 1 switches on.
    for (std::int32_t w = 0; w < VLS_COUNT; ++w)
        m_aiAppliedLights[w] = m_aiRequestedLights[w];
    for (std::uint32_t i = 0; i < m_aAdapters.GetSize(); ++i) {
        CVehicleAbstractSFXAdapter* adapter = m_aAdapters[i].Get();
        const std::int32_t word = adapter ? LightStateOfKind(adapter->GetKind()) : -1;
        if (word < 0)
            continue;
        const bool on = m_aiAppliedLights[word] == 1;
        // One changed word brings the loop past every adapter, so those already in the right state
        // are left alone; switching them again would disturb a running effect for no reason.
        if (on != adapter->IsOn()) {
            adapter->StoreOn(on);
            if (on)
                adapter->SwitchOn();
            else
                adapter->SwitchOff();
        }
    }
    // Lamps get their state without a comparison, including those whose own word did not change.
    for (std::uint32_t i = 0; i < m_kLODInfo.m_aGlowables.GetSize(); ++i) {
        CGlowableObject* glowable = m_kLODInfo.m_aGlowables[i].Get();
        const std::int32_t word = glowable ? LightStateOfKind(glowable->GetKind()) : -1;
        if (word >= 0)
            glowable->SetOn(m_aiAppliedLights[word] == 1);
    }
}

// ------------------------------------------------------------------ effect switching

void CVoskGameObjectGraphicalVehicle::UpdateEffectAdapters()
{
    // Whoever writes the public input fields directly must raise this flag too. An impact stored
    // without it stays unused until some other input raises the flag.
    if (!m_ucEffectInputsChanged)
        return;
    // The impact is taken and cleared in one go, so one hit fires sparks in one update and not
    // again when a later input change brings control back here.
    const float impact = m_fStrongestImpact;
    m_ucEffectInputsChanged = 0;
    m_fStrongestImpact = 0.0f;
    // At most one damage system and one scratch system fire per update. The marks are set by
    // FireSparks succeeding, so a system that is still emitting passes the impact on to the next
    // adapter of its kind.
    bool damageFired = false;
    bool scratchFired = false;
    for (std::uint32_t i = 0; i < m_aAdapters.GetSize(); ++i) {
        CVehicleAbstractSFXAdapter* adapter = m_aAdapters[i].Get();
        if (!adapter)
            continue;
        // Body adapters (wheel -1) read no wheel's flags.
        const std::int32_t w = adapter->GetWheelRecord().m_iWheel;
        // The range checks in these calls turn wheel -1 into false, so a body adapter of a surface
        // or skid kind stays off.
        const bool water = IsWheelInWater(w);
        const bool dust = IsWheelOnDirt(w);
        const bool grass = IsWheelOnGrass(w);
        const bool road = IsWheelOnRoad(w);
        const bool skid = IsWheelSkidding(w);
        switch (adapter->GetKind()) {
        case VNK_SKID_SMOKE:
            // A skidding wheel smokes unless it is on water, dirt or grass. The road mark is not
            // needed, so a wheel with no surface detected smokes too.
            adapter->SetOn(water || dust || grass ? false : skid);
            break;
        case VNK_TURBO_SPARKS:
            adapter->SetOn(m_ucTurboSparks != 0);
            break;
        case VNK_WATER_SPLASH:
            adapter->SetOn(water);
            break;
        case VNK_GRASS:
            adapter->SetOn(grass);
            break;
        case VNK_TARMAC:
            adapter->SetOn(road);
            break;
        case VNK_DUST:
            // Water wins over dust: a wheel marked with both splashes and raises no dust.
            adapter->SetOn(dust && !water);
            break;
        case VNK_DAMAGE_SPARKS:
            if (impact > m_fDamageThreshold && !damageFired) {
                // Strength climbs from 0.2 at an impact of 0.05 to 1 at 0.2 and stays there. An
                // impact of 0.125 gives d = 0.075, half of the range 0.15, so 0.5 * 0.8 + 0.2 =
                // 0.6. The ramp uses fixed numbers: changing m_fDamageThreshold moves the point of
                // firing, not the strength.
                const float d = impact - 0.05f, range = 4.0f * 0.05f - 0.05f;
                const float s = d <= 0.0f ? 0.2f : d >= range ? 1.0f : d / range * 0.8f + 0.2f;
                damageFired = FireSparks(adapter, m_kImpactVector, s);
            }
            break;
        case VNK_SCRATCH_SPARKS:
            if (impact > m_fScratchThreshold && !scratchFired) {
                // The same ramp from 0.1 at 0.001 to 1 at 0.05: an impact of 0.0255 is halfway and
                // gives 0.55. The two kinds are tested apart, so with the default thresholds an
                // impact of 0.1 can fire scratch sparks at full strength and damage sparks as
                // well.
                const float d = impact - 0.001f, range = 0.05f - 0.001f;
                const float s = d <= 0.0f ? 0.1f : d >= range ? 1.0f : d / range * 0.9f + 0.1f;
                scratchFired = FireSparks(adapter, m_kImpactVector, s);
            }
            break;
        case VNK_ENGINE_FIRE:
        case VNK_ENGINE_SMOKE:
            adapter->SetOn(m_fDamageLevel >= 0.5f);
            break;
        default:
            break;
        }
    }
}

// ------------------------------------------------------------------ particle systems

std::vector<CVoskGameObjectGraphicalVehicle::SParticleSystemEntry>
CVoskGameObjectGraphicalVehicle::ReadParticleSystemList(CVoskIniFile* settings,
                                                        const CVoskIniSection* section, bool withWheels)
{
    std::vector<SParticleSystemEntry> list;
    if (!section)
        return list;
    // A count out of range is logged and clamped, not refused: 20 reads sixteen entries and -1
    // reads none.
    std::int32_t n = section->GetInt("count", 0);
    if (n < 0 || n > kMaxParticleSystems) {
        VoskLevelLog("Particle-system list [%s]: \"count\" %d is outside 0..%d",
                     section->GetName().GetChars(), static_cast<int>(n),
                     static_cast<int>(kMaxParticleSystems));
        n = std::clamp<std::int32_t>(n, 0, kMaxParticleSystems);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        // A missing entry names the section "none" (normally absent: an entry
        // without a file); the entries after it still count.
        const VoskString key = VoskString::Format("%s_%d", "particlesystem", static_cast<int>(i));
        const VoskString name = section->GetString(key.GetChars(), "none");
        const CVoskIniSection* entrySection = settings ? settings->FindSection(name.GetChars()) : nullptr;
        SParticleSystemEntry entry;
        entry.m_sFile = CVoskIniSection::QueryString(entrySection, "inifile", "");
        if (withWheels) {
            // Wheels 2 and 3 are preset and the "Wheels" list adds to them. Naming wheel 2 again
            // gives {2, 3, 2}; CreateWheelParticleSystems sorts out such repeats.
            entry.m_aWheels = {2, 3};
            const CVoskIniEntry* wheels = entrySection ? entrySection->FindEntry("Wheels") : nullptr;
            const int items = wheels ? wheels->GetListCount() : 0;
            // At most 16 names are read, and names that ParseWheelName answers with -1 are
            // dropped.
            for (int k = 0; k < items && k < 16; ++k) {
                const std::int32_t w = ParseWheelName(wheels->GetListString(k).GetChars());
                if (w != -1)
                    entry.m_aWheels.push_back(w);
            }
        }
        // An entry without a file is kept too, so the list has as many entries as the clamped
        // count; the users of the list skip it.
        list.push_back(entry);
    }
    return list;
}

void CVoskGameObjectGraphicalVehicle::ScanParticleFile(const VoskString& file, bool mustExist,
                                                       const CVoskGameFrameContext& context,
                                                       const SVehicleWheelRecord& wheel, NiNode* placeholder,
                                                       void* args)
{
    // The placeholder is the scan's to keep (or to drop when nothing is made).
    NiPointer<NiNode> hold(placeholder);
    // An entry without a file reads as an empty file: nothing to make.
    if (file.IsEmpty())
        return;
    const VoskString path = LightsVehicleDataPath(file);
    CVoskRCPtr<CVoskIniFile> ini;
    // With mustExist, a file that yields no settings ends the scan before it is counted. The other
    // way carries on with whatever OpenRef left in the pointer.
    if (mustExist) {
        ini = CVoskIniFileSystem::OpenEx(path.GetChars(), false);
        if (ini.IsNull())
            return;
    } else {
        CVoskIniFileSystem::OpenRef(ini, path.GetChars());
    }
    ++m_uiParticleFileScans;
    // The scan is handed m_aAdapters itself, the list in which CreateWheelParticleSystems looks
    // for adapters that exist already.
    CollectSFXAdapters(m_aAdapters, m_spRoot, placeholder, ini.Get(), wheel, context.m_pkLevel, args);
}

void CVoskGameObjectGraphicalVehicle::CreateCollisionParticleSystems(CVoskIniFile* settings,
                                                                     const CVoskGameFrameContext& context)
{
    std::vector<SParticleSystemEntry> collision;
    // The default file stands in for a missing section only. A section with "count" 0 means no
    // collision systems, and then the scratch systems from the global options are not made either.
    if (const CVoskIniSection* section =
            settings ? settings->FindSection("collisionparticlesystems") : nullptr) {
        collision = ReadParticleSystemList(settings, section, false);
    } else {
        collision.push_back(SParticleSystemEntry());
        collision.back().m_sFile = VoskString("collision_particles.ini");
    }
    // Each entry gets a fresh node of its own; ScanParticleFile takes hold of it at once, so an
    // early return there frees it.
    for (const SParticleSystemEntry& entry : collision)
        ScanParticleFile(entry.m_sFile, false, context, SVehicleWheelRecord(), new NiNode, m_pkCreateArgs);

    std::vector<SParticleSystemEntry> scratch;
    const GlobalVehicleOptions& options = GetGlobalVehicleOptions();
    if (const CVoskIniSection* section =
            settings ? settings->FindSection("ScratchParticleSystems") : nullptr) {
        scratch = ReadParticleSystemList(settings, section, false);
    } else if (options.m_iScratchParticleCount > 0 && !collision.empty()) {
        // Reached when the settings have no scratch section and the collision list has an entry,
        // even one without a file. The same file is scanned once per count, so a count of 3 scans
        // it three times, each with its own placeholder.
        std::int32_t count = options.m_iScratchParticleCount;
        if (count > kMaxParticleSystems) {
            VoskLevelLog("Graphical vehicle: ScratchParticleSystemCount %d is more than %d; %d are made",
                         static_cast<int>(count), static_cast<int>(kMaxParticleSystems),
                         static_cast<int>(kMaxParticleSystems));
            count = kMaxParticleSystems;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            scratch.push_back(SParticleSystemEntry());
            scratch.back().m_sFile = options.m_sScratchParticleIni;
        }
    }
    for (const SParticleSystemEntry& entry : scratch)
        ScanParticleFile(entry.m_sFile, true, context, SVehicleWheelRecord(), new NiNode, m_pkCreateArgs);

    CreateWheelParticleSystems(settings, context);
}

void CVoskGameObjectGraphicalVehicle::CreateWheelParticleSystems(CVoskIniFile* settings,
                                                                 const CVoskGameFrameContext& context)
{
    // The wheels must have been collected and the root built before this runs: the loop below
    // walks m_aWheels, and with none recorded it makes nothing.
    const CVoskIniSection* section = settings ? settings->FindSection("wheelparticlesystems") : nullptr;
    if (!section || !m_spRoot)
        return;
    const std::vector<SParticleSystemEntry> list = ReadParticleSystemList(settings, section, true);
    for (const SParticleSystemEntry& entry : list) {
        if (entry.m_sFile.IsEmpty())
            continue;
        for (const GraphicalWheel& record : m_kLODInfo.m_aWheels) {
            for (std::int32_t index : entry.m_aWheels) {
                // Pairs each listed wheel with the car's own record of it. Wheels the model lacks
                // and indices outside 0..3 fall out here.
                if (index != record.GetWheelIndex() || index < 0 || index > 3)
                    continue;
                CVoskRCPtr<CVoskIniFile> ini;
                CVoskIniFileSystem::OpenRef(ini, LightsVehicleDataPath(entry.m_sFile).GetChars());
                // The kind is read from the file before the scan, because the check below needs it
                // to see whether this wheel has such an effect already.
                const std::int32_t kind = GetVehicleNodeKind(
                    ini.IsValid() ? ini->GetString("General", "sfxname", "").GetChars() : "");
                bool exists = false;
                // One adapter per kind and wheel, whether it came from the model or from an
                // earlier entry. Of two files with the same "sfxname" for wheel 2, the second is
                // passed over once the first has made its adapter.
                for (std::uint32_t a = 0; a < m_aAdapters.GetSize() && !exists; ++a)
                    exists = m_aAdapters[a].IsValid() && m_aAdapters[a]->GetKind() == kind &&
                             m_aAdapters[a]->GetWheelRecord().m_iWheel == index;
                if (exists)
                    continue;
                NiAVObject* node = record.GetNode();
                const NiPoint3 at = node ? node->GetTranslate() : NiPoint3(0, 0, 0);
                const float r = node ? node->GetWorldBound().GetRadius() : 0.0f;
                NiPointer<NiNode> placeholder = new NiNode;
                placeholder->SetName(
                    VoskString::Format("PARTSYS %s %s", GetWheelName(index), entry.m_sFile.GetChars())
                        .GetChars());
                // Places the effect below the wheel, 2 units beyond its bounding radius, and 2
                // units back along z. A wheel at (5, 10, 4) with radius 4 gives (5, 4, 2); a
                // record without a node gives (0, -2, -2).
                placeholder->SetTranslate(NiPoint3(at.x, at.y - (r + 2.0f), at.z - 2.0f));
                SVehicleWheelRecord wheel;
                wheel.m_iContext = 0;
                wheel.m_iWheel = index;
                ScanParticleFile(entry.m_sFile, false, context, wheel, placeholder, m_pkCreateArgs);
            }
        }
    }
}
