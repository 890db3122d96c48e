// The race level, time of day and fog (see RaceGameLevel.h).
#include "level/RaceGameLevel.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniVariable.h"
#include "level/VoskTrackSettingsFile.h"

// ---------------------------------------------------------------- time of day

void CTimeOfDaySettings::Read(CVoskIniSection* section)
{
    if (!section)
        return;
    // The current value serves as the default, so a section without the key leaves the setting as
    // it was.
    m_ucNightTime = section->GetOrAddBool("NightTime", m_ucNightTime != 0) ? 1 : 0;
    // Read after the night time because that is its default: "NightTime" 1 without this key makes
    // both 1.
    m_ucNightTimeForVehicleLighting =
        section->GetBool("NightTimeForVehicleLighting", m_ucNightTime != 0) ? 1 : 0;
}

void CTimeOfDaySettings::AddSceneVariables(CVoskIniVariableDefinition* variables) const
{
    if (!variables)
        return;
    variables->AddVariable(
        new CVoskIniVariable(VoskString("NightTime"), VoskString::Format("%d", m_ucNightTime ? 1 : 0)));
    variables->AddVariable(
        new CVoskIniVariable(VoskString("DayTime"), VoskString::Format("%d", m_ucNightTime ? 0 : 1)));
}

std::int32_t CTimeOfDaySettings::ApplyToScene(NiNode* root, bool recursive) const
{
    if (!root)
        return 0;
    CVoskRCPtr<CVoskIniVariableDefinition> variables = new CVoskIniVariableDefinition;
    AddSceneVariables(variables.Get());
    // Node by node, so that the count is of nodes changed, not of variables.
    std::int32_t changed = 0;
    // An explicit stack instead of recursion, so the depth of the scene does not use up the call
    // stack.
    CVoskArray<NiNode*, std::int32_t> pending;
    pending.Add(root);
    while (!pending.IsEmpty()) {
        NiNode* node = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (ExpandNodeTextVariables(node, variables.Get(), false, nullptr) > 0)
            ++changed;
        if (!recursive)
            break;
        // Children are pushed last to first, so they are popped in their own order. Null slots and
        // children that are not nodes are passed over.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                pending.Add(child);
    }
    return changed;
}

// ---------------------------------------------------------------- fog

void FogSettings::Read(const CVoskIniSection* section)
{
    m_ucEnabled = CVoskIniSection::QueryString(section, "FogEnabled", "0").ToBool() ? 1 : 0;
    // The global flag can only switch fog off, never on: it is not even looked up when the section
    // has fog disabled. Without a main settings file it counts as "1".
    if (m_ucEnabled) {
        const CVoskIniFile* main = VoskGetMainSettingsFile();
        const VoskString global =
            main ? main->GetString("General", "GlobalFogEnabledFlag", "1") : VoskString("1");
        m_ucEnabled = global.ToBool() ? 1 : 0;
    }
    const CVoskIniEntry* colour = section ? section->FindEntry("FogColorRGB") : nullptr;
    // Components are given as 0 to 255: 255, 128, 0 becomes about 1.0, 0.5, 0.0. Without the key
    // the fog is white.
    if (colour) {
        m_kColor = NiColor(colour->GetListFloat(0) / 255.0f, colour->GetListFloat(1) / 255.0f,
                           colour->GetListFloat(2) / 255.0f);
    } else {
        m_kColor = NiColor(1.0f, 1.0f, 1.0f);
    }
    float intensity = CVoskIniSection::QueryString(section, "FogIntensity", "1").ToFloat();
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // becomes 0.
    if (!(intensity >= 0.0f))
        intensity = 0.0f;
    if (intensity > 1.0f)
        intensity = 1.0f;
    m_fIntensity = intensity;
}

void FogSettings::ApplyToNode(NiAVObject* node) const
{
    if (!node)
        return;
    // A new property for each call, attached even when fog is off, in which case it carries the
    // off state.
    NiFogProperty* fog = new NiFogProperty;
    fog->SetFog(m_ucEnabled != 0);
    fog->SetFogColor(m_kColor);
    // Clamped again because the field is public and can be set without going through Read.
    fog->SetDepth(m_fIntensity < 0.0f ? 0.0f : m_fIntensity);
    fog->SetFogFunction(0);
    node->AttachProperty(fog);
    node->UpdatePropertyState();
}

// ---------------------------------------------------------------- level

CRaceGameLevel::CRaceGameLevel(CVoskTrafficGeneratorBase* traffic, std::uint32_t)
    : CVoskGameLevel(true, nullptr), m_pkTraffic(traffic), m_spTimeOfDay(new CTimeOfDaySettings),
      m_spTextureCache(new CVoskNiTextureCache("CRaceGameLevel"))
{
}

// The generator is destroyed before the base part of the level. Deleting null does nothing, so a
// level without traffic needs no test.
CRaceGameLevel::~CRaceGameLevel() { delete m_pkTraffic; }

namespace {

// Drops the driver's entry and those of drivers that have died.
void RemoveFromDriverList(CVoskArray<CVoskGameObjectWeak>& list, CVoskGameObject* driver)
{
    // Runs backwards so that removing an entry does not make the loop skip the one that moves into
    // its place.
    for (std::uint32_t i = list.GetSize(); i-- > 0;) {
        CVoskGameObject* entry = list[i].Get();
        if (!entry || entry == driver)
            list.RemoveAt(i);
    }
}

} // namespace

void CRaceGameLevel::AddDriver(CVoskGameObject* driver, bool human, bool cop)
{
    if (!driver)
        return;
    // Removing first keeps a driver from being listed twice, lets it come back in another role,
    // and gives the lists their new revision.
    RemoveDriver(driver);
    // A cop driven by a human does not go here: it is listed with the racers and the human
    // drivers.
    if (cop && !human) {
        m_aCopDrivers.Add(CVoskGameObjectWeak(driver));
        return;
    }
    m_aDrivers.Add(CVoskGameObjectWeak(driver));
    if (human)
        m_aHumanDrivers.Add(CVoskGameObjectWeak(driver));
}

void CRaceGameLevel::RemoveDriver(CVoskGameObject* driver)
{
    // Numbered across all levels: a level made where an old one was never
    // repeats the old one's revision.
    static std::uint32_t s_uiRevisions = 0;
    // Counted up even when no entry matches. AddDriver and ReplaceDriver rely on this call for
    // their own change of revision.
    m_uiDriverListRevision = ++s_uiRevisions;
    RemoveFromDriverList(m_aDrivers, driver);
    RemoveFromDriverList(m_aHumanDrivers, driver);
    RemoveFromDriverList(m_aCopDrivers, driver);
}

bool CRaceGameLevel::ReplaceDriver(CVoskGameObject* old, CVoskGameObject* replacement)
{
    auto find = [](const CVoskArray<CVoskGameObjectWeak>& list, const CVoskGameObject* driver) {
        for (std::uint32_t i = 0; i < list.GetSize(); ++i)
            if (list[i].Get() == driver)
                return static_cast<std::int32_t>(i);
        return -1;
    };
    // Every refusal comes before the first change, so false leaves the lists and the revision as
    // they were.
    if (!old || !replacement || old == replacement || find(m_aDrivers, old) < 0)
        return false;
    // Its own entries go first: the old driver's places may move up.
    RemoveDriver(replacement);
    // The place is looked up again after the removal: with the replacement at 0 and the old driver
    // at 1, the old driver is now at 0. It is still listed, because only dead entries and the
    // replacement's own were dropped.
    m_aDrivers[static_cast<std::uint32_t>(find(m_aDrivers, old))] = CVoskGameObjectWeak(replacement);
    if (const std::int32_t human = find(m_aHumanDrivers, old); human >= 0)
        m_aHumanDrivers[static_cast<std::uint32_t>(human)] = CVoskGameObjectWeak(replacement);
    return true;
}

void CRaceGameLevel::Update(const CVoskGameFrameContext& context)
{
    CVoskGameLevel::Update(context);
    // Traffic runs after the base update, so it works on this frame's state of the level.
    if (m_pkTraffic)
        m_pkTraffic->Update(context);
}

void CRaceGameLevel::UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass)
{
    CVoskGameLevel::UpdatePasses(context, pass);
}

// ---------------------------------------------------------------- entity bases

CRaceGameObjectEntity::~CRaceGameObjectEntity() { SetSound(nullptr); }
