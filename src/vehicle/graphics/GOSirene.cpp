// Sirens (see GOSirene.h).
#include "vehicle/graphics/GOSirene.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "vehicle/graphics/VehicleNodeKind.h"
#include "vehicle/physics/GlowableObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kSireneTypeName = "Sirene";
// Node names of the car roots the sound follows begin with this.
constexpr const char* kSireneVehicleRootPrefix = "VehicleRoot";
// A delta of 0 (a paused or repeated frame) is taken as this for the velocity.
constexpr float kSireneMinDelta = 0.0001f;

bool SireneSameNoCase(const VoskString& a, const char* b) { return VoskCompareText(a.GetChars(), b, 0) == 0; }

// The value of the key, added with its default text when missing.
VoskString SireneSetting(CVoskIniFile* ini, const char* section, const char* key, const char* defaultValue)
{
    CVoskIniSection* s = ini ? ini->GetSection(section) : nullptr;
    CVoskIniEntry* entry = s ? s->GetEntry(key, defaultValue) : nullptr;
    return entry ? entry->GetValue() : VoskString(defaultValue);
}

// The glowing light of a siren child: bound to the child's first geometry,
// its kind from the child's name and its "lightname". Null with a diagnostic
// when the child has nothing that can glow.
CVoskRCPtr<CGlowableObject> MakeSireneGlowable(NiNode* child, const CVoskIniFile& ini)
{
    // The "lightname" decides when it names a kind. The child's own name is used only when
    // "lightname" gives none, so a child named for one light can be made to act as another.
    const std::int32_t k1 = GetVehicleNodeKind(child->GetName());
    const std::int32_t k2 = GetVehicleNodeKind(ini.GetString("glowobject", "lightname", "").GetChars());
    std::int32_t kind = k2;
    if (k1 == k2 || (k2 == VNK_NONE && k1 != VNK_NONE))
        kind = k1;
    NiGeometry* geometry = nullptr;
    // Looks at direct children only and stops at the first geometry.
    for (unsigned int i = 0; i < child->GetArrayCount() && !geometry; ++i)
        geometry = NiDynamicCast<NiGeometry>(child->GetAt(i));
    CVoskRCPtr<CGlowableObject> glowable = new CGlowableObject;
    if (!geometry || !glowable->BindLight(geometry)) {
        VoskLevelLog("Sirene: glowing node '%s' has no %s; skipped", child->GetName() ? child->GetName() : "",
                     geometry ? "texturing property with a base map" : "geometry");
        return {};
    }
    glowable->SetKind(kind);
    return glowable;
}

// Null when the step's object is gone or is no corona; the step then still switches its flag and
// its glowable.
CVoskNiCorona* SireneCoronaNode(const CGOSirene::SStep& step)
{
    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(step.m_kCorona.Get());
    return corona ? corona->GetCorona() : nullptr;
}

} // namespace

// ------------------------------------------------------------------ siren

CGOSirene::CGOSirene(const VoskString& name, CVoskGameObjectType* type) : CRaceGameObjectEntity(name, type) {}

CGOSirene::~CGOSirene() = default;

CVoskGameObjectCorona* CGOSirene::GetStepCorona(std::uint32_t i) const
{
    return i < m_aSteps.size() ? dynamic_cast<CVoskGameObjectCorona*>(m_aSteps[i].m_kCorona.Get()) : nullptr;
}

// Camera and node play no part: the siren counts as visible.
bool CGOSirene::TestVisibility(NiAVObject*, NiCamera*) { return true; }

// Flag, corona and glowable have to change together, because Update judges the step by the flag
// alone.
void CGOSirene::TurnStepOn(SStep& step)
{
    step.m_ucOn = 1;
    if (CVoskNiCorona* corona = SireneCoronaNode(step))
        corona->m_ucSwitchedOn = 1;
    if (step.m_spGlowable.IsValid())
        step.m_spGlowable->SetOn(true);
}

// A glowable shared by several steps goes dark here for all of them. Lighting a step must
// therefore come after putting others out.
void CGOSirene::TurnStepOff(SStep& step)
{
    step.m_ucOn = 0;
    if (CVoskNiCorona* corona = SireneCoronaNode(step))
        corona->m_ucSwitchedOn = 0;
    if (step.m_spGlowable.IsValid())
        step.m_spGlowable->SetOn(false);
}

// Switching on sets only the flag and the active state; the next Update lights the step and starts
// the sound. Switching off does the whole job at once, since an inactive siren cannot be relied on
// to update. The current step is kept, so the next run goes on from there.
void CGOSirene::SetEnabled(bool on)
{
    if (on) {
        m_ucEnabled = 1;
        SetActive(true);
        return;
    }
    m_ucEnabled = 0;
    if (m_iCurrentStep >= 0 && static_cast<std::size_t>(m_iCurrentStep) < m_aSteps.size())
        TurnStepOff(m_aSteps[static_cast<std::size_t>(m_iCurrentStep)]);
    CSndEngine* engine = GetSoundEngine();
    if (m_spSound.IsValid() && engine && engine->IsRunning() && m_spSound->IsPlaying())
        m_spSound->Stop();
    // The next run's first sound update starts from where the car is then.
    m_ucHasPreviousPosition = 0;
    SetActive(false);
}

void CGOSirene::Update(const CVoskGameFrameContext& context)
{
    if (!m_aSteps.empty()) {
        const float t = context.m_fTime;
        const float e = t - m_fLastSwitchTime;
        // An index outside the steps starts the round again at the first.
        if (m_iCurrentStep < 0 || static_cast<std::size_t>(m_iCurrentStep) >= m_aSteps.size())
            m_iCurrentStep = 0;
        SStep& step = m_aSteps[static_cast<std::size_t>(m_iCurrentStep)];
        if (step.m_ucOn && e > m_fCoronaOnTime) {
            // The step is put out before the index moves on, while the reference still means the
            // lit one.
            TurnStepOff(step);
            m_fLastSwitchTime = t;
            m_iCurrentStep = (m_iCurrentStep + 1) % static_cast<std::int32_t>(m_aSteps.size());
        } else if (!step.m_ucOn && e > m_fCoronaSwitchTime) {
            TurnStepOn(step);
            m_fLastSwitchTime = t;
        }
    }
    if (m_ucEnabled && m_spSound.IsValid())
        UpdateSound(context);
    CVoskGameObject::Update(context);
}

// Lets the sound follow the car and starts it when it is not playing. Without a vehicle root
// nothing happens, so such a siren stays silent.
void CGOSirene::UpdateSound(const CVoskGameFrameContext& context)
{
    if (!m_spVehicleRoot)
        return;
    // World positions are divided by the scene's scale: at a scale of 10, 50 units become 5. The
    // velocity is formed from the scaled positions and so uses the same measure.
    const float s = 1.0f / SceneScaleOf(context.m_pkLevel);
    const NiPoint3 position = m_spVehicleRoot->GetWorldTranslate() * s;
    const float dt = context.m_fDelta == 0.0f ? kSireneMinDelta : context.m_fDelta;
    // The first update of a run has nothing to move from: it stands still.
    const NiPoint3 velocity =
        m_ucHasPreviousPosition ? (position - m_kPreviousPosition) * (1.0f / dt) : NiPoint3(0, 0, 0);
    // Stored only after the velocity has been worked out from the old value.
    m_kPreviousPosition = position;
    m_ucHasPreviousPosition = 1;
    const float p[3] = {position.x, position.y, position.z};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    m_spSound->SetPosition(p);
    m_spSound->SetVelocity(v);
    // Play comes after position and velocity, so the sound starts where the car is.
    if (!m_spSound->IsPlaying())
        m_spSound->Play(true);
}

// ------------------------------------------------------------------ type

CGOSireneType::CGOSireneType() : CRaceGameObjectEntityType(VoskString(kSireneTypeName)) {}

CGOSireneType::~CGOSireneType() = default;

CVoskGameObject* CGOSireneType::NewObject(const VoskString& name) { return new CGOSirene(name, this); }

// Builds a siren from its scene node in a fixed order: settings and sound, then coronas sorted
// into steps, then glowables that refer to those steps by index, and last the starting state. The
// coronas are added to the level here; the siren itself is returned to the caller.
CVoskGameObject* CGOSireneType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                             CApplication* application)
{
    if (!node)
        return nullptr;
    // Keeps the node alive while coronas are made and the tree below it may change.
    NiPointer<NiAVObject> holdNode(node);
    auto* siren = static_cast<CGOSirene*>(
        CreateInstance(VoskString::Format(" %s_%u", kSireneTypeName, GetInstanceCount())));
    if (!siren)
        return nullptr;

    // Settings of the siren node; missing keys are added with their defaults.
    siren->m_ucEnabled = SireneSetting(nodeIni, "sirene", "enabled", "false").ToBool() ? 1 : 0;
    siren->m_fCoronaOnTime = SireneSetting(nodeIni, "sirene", "coronaontime", "0.0f").ToFloat();
    siren->m_fCoronaSwitchTime = SireneSetting(nodeIni, "sirene", "coronaswitchtime", "0.0f").ToFloat();
    const VoskString sound = SireneSetting(nodeIni, "sound", "soundtype", "sirene");
    siren->m_ucSound3D = SireneSetting(nodeIni, "sound", "3d", "true").ToBool() ? 1 : 0;
    // An empty sound type or a missing engine leaves the siren without a source; its lights work
    // all the same.
    if (!sound.IsEmpty())
        if (CSndEngine* engine = GetSoundEngine())
            siren->m_spSound = engine->CreateSource(sound.GetChars(), siren->m_ucSound3D != 0, 0);

    // The children are taken first: a corona made from a lamp may take its
    // child's place under the siren node.
    NiNode* sirenNode = NiDynamicCast<NiNode>(node);
    std::vector<NiPointer<NiNode>> children;
    for (unsigned int i = 0; sirenNode && i < sirenNode->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(sirenNode->GetAt(i)))
            children.emplace_back(child);
    // Runs parallel to the children: texts[i] belongs to children[i] in both loops below, so
    // neither list may be filtered alone.
    std::vector<CVoskRCPtr<CVoskIniFile>> texts;
    for (const NiPointer<NiNode>& child : children)
        texts.emplace_back(new CVoskIniFakeFile(VoskString(child->GetName() ? child->GetName() : ""),
                                                GetNodeUserText(child)));

    // Coronas: one step per child typed "Corona", in the order of their ids.
    struct SNoted {
        CVoskGameObject* m_pkCorona;
        std::int32_t m_iId;
    };
    std::vector<SNoted> noted;
    CVoskGameObjectType* coronas = CVoskGameObjectCoronaType::FindInLevel(level);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const CVoskIniFile& text = *texts[i];
        if (!SireneSameNoCase(text.GetString("General", "Type", ""), "Corona"))
            continue;
        // Tested for each child and not once before the loop, so every step left out is named in
        // the log.
        if (!coronas) {
            VoskLevelLog("Sirene %s: the level has no \"Corona\" type; step '%s' left out",
                         siren->GetName().GetChars(), children[i]->GetName() ? children[i]->GetName() : "");
            continue;
        }
        auto* object = dynamic_cast<CVoskGameObjectCorona*>(
            coronas->Create(children[i], texts[i].Get(), level, application));
        if (!object)
            continue;
        if (CVoskNiCorona* corona = object->GetCorona()) {
            corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
            corona->m_fFadeInSpeed = 1000.0f;
            corona->m_fFadeOutSpeed = 1000.0f;
        }
        object->SetPassParent(siren);
        object->SetParent(siren);
        object->SetOwner(siren);
        if (level)
            level->AddGameObject(object);
        // A missing id counts as 0 and so sorts before the positive ones.
        noted.push_back({object, text.GetInt("sirene", "id", 0)});
    }
    // The sort is stable, so children with equal ids keep their order in the scene. The ids only
    // order the steps: ids 5 and 10 become steps 0 and 1.
    std::stable_sort(noted.begin(), noted.end(),
                     [](const SNoted& a, const SNoted& b) { return a.m_iId < b.m_iId; });
    for (const SNoted& n : noted) {
        CGOSirene::SStep step;
        step.m_kCorona = n.m_pkCorona;
        siren->m_aSteps.push_back(step);
    }

    // Glowing children join the steps they name.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const CVoskIniFile& text = *texts[i];
        // This loop visits all children again, so a corona child can carry a glowable as well.
        if (!text.GetString("sirene", "glowable", "false").ToBool())
            continue;
        CVoskRCPtr<CGlowableObject> glowable = MakeSireneGlowable(children[i], text);
        if (!glowable.IsValid())
            continue;
        // The count limits how many list items are read, and its default 0 connects nothing. With
        // count 2 and the list "0,2,3" the light joins steps 0 and 2, and the 3 is never read.
        const std::int32_t count = text.GetInt("sirene", "connectioncount", 0);
        const VoskString list = text.GetString("sirene", "connectedtocorona", "0");
        std::int32_t taken = 0;
        for (const char* p = list.GetChars(); p && taken < count; ++taken) {
            const char* comma = std::strchr(p, ',');
            // The last item has no comma after it, and -1 takes the rest of the text.
            const VoskString item(p, 0, comma ? static_cast<int>(comma - p) : -1);
            const std::int32_t index = item.ToInt();
            // The numbers are step positions after sorting, not ids. One outside the steps is
            // passed over but still uses up the count. When two children name the same step, the
            // later one replaces the earlier.
            if (index >= 0 && static_cast<std::size_t>(index) < siren->m_aSteps.size())
                siren->m_aSteps[static_cast<std::size_t>(index)].m_spGlowable = glowable;
            p = comma ? comma + 1 : nullptr;
        }
    }

    siren->SetNode(node, siren->GetVizType());
    siren->SetVisibilityNotify(true);

    // Only the current step of an enabled siren is lit; every other light
    // starts dark (all are put out first, since steps may share a glowable).
    for (CGOSirene::SStep& step : siren->m_aSteps)
        siren->TurnStepOff(step);
    if (siren->m_ucEnabled && !siren->m_aSteps.empty())
        siren->TurnStepOn(siren->m_aSteps[static_cast<std::size_t>(siren->m_iCurrentStep)]);
    CSndEngine* engine = GetSoundEngine();
    if (!siren->m_ucEnabled && siren->m_spSound.IsValid() && engine && engine->IsRunning())
        siren->m_spSound->Stop();
    // Set directly and not through SetEnabled, as lights and sound have already been brought into
    // their starting state above.
    siren->SetActive(siren->m_ucEnabled != 0);

    // Takes the nearest ancestor whose name begins with the prefix, so "VehicleRoot01" matches
    // too. The search runs once, so the node must already hang below its car. If none is found,
    // the root stays null and UpdateSound does nothing.
    for (NiNode* up = node->GetParent(); up; up = up->GetParent())
        if (up->GetName() && std::strncmp(up->GetName(), kSireneVehicleRootPrefix,
                                          std::strlen(kSireneVehicleRootPrefix)) == 0) {
            siren->m_spVehicleRoot = up;
            break;
        }
    return siren;
}

// May be called repeatedly for a level: a type already registered under this name is kept, and a
// null level is ignored.
void RegisterSireneType(CVoskGameLevel* level)
{
    if (level && !level->FindType(VoskString(kSireneTypeName)))
        level->RegisterGameObjectType(new CGOSireneType);
}
