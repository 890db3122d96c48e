// The looks of a graphical vehicle: which model it loads and how, its colour
// sets, its environment maps and the track's modifiers of them, and its
// shadow (see GraphicalVehicle.h).
#include "app/frame/AppDataPath.h"
#include "app/scene/EnvMapModifier.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "effects/VoskGameObjectLightingProperty.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiLight.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// The shadow settings of a car model: the text of its shadow node's parent
// read as a settings file, with the shadow type the build asks for (null
// keeps the text's). The cars of one model carry the same text, so the file
// is kept by the text and type and shared: the lighting property only reads
// it (adding the defaults it takes, once).
CVoskRCPtr<CVoskIniFile> ModelShadowSettings(const NiNode* parent, const char* type)
{
    // Limit on the kept files: the call that finds this many drops them together before adding its
    // own, so the map cannot grow without end over many models.
    constexpr std::size_t kMaxKept = 1024;
    static std::mutex lock;
    static std::unordered_map<std::string, CVoskRCPtr<CVoskIniFile>> kept;
    const char* name = parent && parent->GetName() ? parent->GetName() : "";
    const char* text = GetNodeUserTextPtr(parent);
    // The key joins name, type and text with a zero byte after the first two, so the pieces cannot
    // run together: name "ab" with type "c" differs from name "a" with type "bc". A null type and
    // an empty type give the same key.
    std::string key(name);
    key.append(1, '\0').append(type ? type : "").append(1, '\0').append(text);
    // The lock stays held while a missing file is built, so two threads asking for the same text
    // cannot both build it or change the map at once.
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = kept.find(key);
    if (found != kept.end())
        return found->second;
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString(name), VoskString(text));
    // The type is written before the file goes into the map, so a later caller with the same key
    // gets it already set.
    if (type)
        ini->GetSection("Lighting")->GetEntry("ShadowType", "")->SetValue(type);
    // Clearing drops just the map's own references. A caller still holding a pointer from an
    // earlier call keeps its file.
    if (kept.size() >= kMaxKept)
        kept.clear();
    kept.emplace(std::move(key), ini);
    return ini;
}

// A numbered section or key name ("colorset_1"), made without the general
// formatter: the names are looked up for every car built.
struct SNumberedName {
    // Room for 20 characters of prefix, the 11 of the longest 32-bit number ("-2147483648") and
    // the closing zero, 32 in total. A longer prefix is cut rather than written past the end.
    char m_acText[32];
    SNumberedName(const char* prefix, std::int32_t number)
    {
        const std::size_t length = std::min(std::strlen(prefix), sizeof m_acText - 12);
        std::memcpy(m_acText, prefix, length);
        // The range given to to_chars stops one short of the array, which leaves a place for the
        // zero written at the returned end.
        char* end = std::to_chars(m_acText + length, m_acText + sizeof m_acText - 1, number).ptr;
        *end = 0;
    }
    // The text lives inside the object. Callers use it within the full expression that makes the
    // temporary, and it must not be kept longer than that.
    const char* Get() const { return m_acText; }
};

// Scene nesting deeper than this is not walked (model files come from outside).
constexpr std::uint32_t kMaxModelDepth = 256;

VoskString VehicleDataPath(const VoskString& name)
{
    VoskString path;
    AppGetDataPath(path, name, "vehicle");
    return path;
}

// Every light of the model stops lighting anything: the car light lights the car.
void DetachModelLights(NiAVObject* object, std::uint32_t depth)
{
    // Empty child slots arrive here as null and end the branch, so the loop below need not test
    // them.
    if (!object || depth > kMaxModelDepth)
        return;
    if (auto* light = NiDynamicCast<NiLight>(object))
        light->DetachAllAffectedNodes();
    if (auto* node = NiDynamicCast<NiNode>(object))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            DetachModelLights(node->GetAt(i), depth + 1);
}

// A colour of three numbers 0..255 scaled to 0..1; numbers that are not
// finite read as 0.
NiColor ColorFromEntry(const CVoskIniEntry* entry)
{
    float c[3];
    for (int i = 0; i < 3; ++i) {
        // A missing entry reads as black. Nothing is clamped: 255 gives 1.0, 51 gives 0.2, and 510
        // would give 2.0.
        const float v = entry ? entry->GetListFloat(i) : 0.0f;
        c[i] = std::isfinite(v) ? v * (1.0f / 255.0f) : 0.0f;
    }
    return NiColor(c[0], c[1], c[2]);
}

// The bounded count of a key (added with 0 when missing).
std::int32_t BoundedCount(CVoskIniSection* section, const char* key, std::int32_t maximum, const char* file)
{
    // Counts come from a settings file and drive the loops of ReadColorSetsFrom, so they are
    // brought into 0..maximum here. With a maximum of 8, a count of -3 gives 0, 5 gives 5 and 20
    // gives 8; the two changed ones are logged.
    const std::int32_t n = section->GetOrAddInt(key, 0);
    if (n < 0) {
        VoskLevelLog("Graphical vehicle settings '%s': [%s] \"%s\" %d is negative; none is read", file,
                     section->GetName().GetChars(), key, static_cast<int>(n));
        return 0;
    }
    if (n > maximum) {
        VoskLevelLog("Graphical vehicle settings '%s': [%s] \"%s\" %d is more than %d; %d are read", file,
                     section->GetName().GetChars(), key, static_cast<int>(n), static_cast<int>(maximum),
                     static_cast<int>(maximum));
        return maximum;
    }
    return n;
}

// The running state of a lighting property's two controllers.
void VoskSetTwoControllersValue(CVoskGameObjectLightingProperty* property, bool on)
{
    // The flag kept on the property and the state passed to its controllers are set together, so
    // they agree after each call from SetUpShadow or UpdateShadows.
    property->m_ucActive = on ? 1 : 0;
    property->ApplyActive(on);
}

// Working record of CleanupEnvMaps: one node, the effects that listed it, and the one it keeps.
// The smart pointers hold the node and the effects while the links between them are cut and
// remade.
struct SAffectedNode {
    NiPointer<NiNode> m_spNode;
    CVoskArray<NiPointer<NiTextureEffect>> m_aEffects;
    NiPointer<NiTextureEffect> m_spChosen;
};

bool TextStartsWithDigit(const VoskString& key)
{
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be
    // where char is signed.
    return !key.IsEmpty() && std::isdigit(static_cast<unsigned char>(key.GetChars()[0]));
}

} // namespace

// ------------------------------------------------------------------ model settings

void CVoskVehicleLODInfo::ReadSettings(CVoskIniFile* settings, const VoskString& carName)
{
    // Without settings the fields keep whatever they held before.
    if (!settings)
        return;
    // Just the section "lod_0" is read. Both node names fall back to the car's name when the file
    // gives none.
    CVoskIniSection* section = settings->GetSection(SNumberedName("lod_", 0).Get());
    const VoskString modelFile = section->GetOrAddString("lodfilename", "");
    m_sModelNode = section->GetOrAddString("lodnodename", carName);
    const VoskString damageFile = section->GetOrAddString("damagefilename", "");
    m_sDamageNode = section->GetOrAddString("damagenodename", carName);
    m_sModelFile = VehicleDataPath(modelFile);
    // This flag also steers LoadModel: a car with a damage file loads its own model instead of
    // taking a copy from the geometry cache.
    m_iDamageModel = damageFile.IsEmpty() ? 0 : 1;
    m_sDamageFile = damageFile.IsEmpty() ? VoskString() : VehicleDataPath(damageFile);
}

// ------------------------------------------------------------------ colour sets

void CVoskGameObjectGraphicalVehicle::ReadColorSets(CVoskIniFile* settings)
{
    // The old list is replaced as a whole. This has to run before BuildModelRoot, which compares
    // the starting colour index with the size of this list.
    m_aColorSets = ReadColorSetsFrom(settings);
}

std::vector<VoskColorSet> CVoskGameObjectGraphicalVehicle::ReadColorSetsFrom(CVoskIniFile* settings)
{
    std::vector<VoskColorSet> sets;
    if (!settings)
        return sets;
    const char* file = settings->GetName().GetChars();
    // Sets are numbered from 0 but the colours inside them from 1: a setcount of 2 with an
    // arraycount of 3 reads color_1 to color_3 from colorset_0 and from colorset_1.
    const std::int32_t count =
        BoundedCount(settings->GetSection("colorsets"), "setcount", kMaxColorSets, file);
    for (std::int32_t s = 0; s < count; ++s) {
        CVoskIniSection* section = settings->GetSection(SNumberedName("colorset_", s).Get());
        const std::int32_t colours = BoundedCount(section, "arraycount", kMaxColors, file);
        VoskColorSet set;
        // A missing colour is white, written as white so that the next read
        // gives white again (the numbers are 0..255).
        for (std::int32_t c = 1; c <= colours; ++c)
            set.Add(ColorFromEntry(section->GetEntry(SNumberedName("color_", c).Get(), "255,255,255")));
        // A set without colours is added too, so that an index into the list stays equal to the
        // number in the section's name.
        sets.push_back(set);
    }
    return sets;
}

void CVoskGameObjectGraphicalVehicle::ApplyColorSet(std::int32_t index)
{
    // Painting is skipped when the set is already the current one, and also before a root exists,
    // because there is no geometry to paint yet.
    if (!m_ucColorSetsEnabled || m_aColorSets.empty() || index == m_iCurrentColorSet || !m_spRoot)
        return;
    // An index outside the list changes nothing: the car keeps its paint and m_iCurrentColorSet
    // keeps its value.
    if (index < 0 || static_cast<std::size_t>(index) >= m_aColorSets.size())
        return;
    m_kVertexPaint.Apply(m_spRoot, m_aColorSets[static_cast<std::size_t>(index)]);
    m_iCurrentColorSet = index;
}

// ------------------------------------------------------------------ model

NiPointer<NiNode> CVoskGameObjectGraphicalVehicle::LoadModel(CVoskGameObjectGraphicalVehicleType::CArgs& args,
                                                             const CVoskGameFrameContext& context)
{
    // The loaded model is hung under a fresh root, so the name, rotation and translation that
    // BuildModelRoot sets go on the root and leave the model's own node as loaded.
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> model;
    const VoskString& file = m_kLODInfo.m_sModelFile;
    const char* name = m_kLODInfo.m_sModelNode.GetChars();
    bool loaded = false;
    // The cache is passed by in two cases: when the caller gives none, and when the car has a
    // damage model. The file is then loaded directly for this car.
    if (!args.m_pkGeometryCache || m_kLODInfo.m_iDamageModel) {
        loaded = LoadObjectFromNif(file.GetChars(), nullptr, name, model);
    } else {
        // Shared through the cache: one painted copy per colour-set name.
        const VoskString colourSet = args.GetColorSetName(this, context);
        loaded =
            args.m_pkGeometryCache->Get(file.GetChars(), nullptr, name, model, colourSet.GetChars(), false);
    }
    // A failed load is logged and an empty node stands in for the model, so the later steps still
    // find a valid child under the root and the car is built without geometry.
    if (!loaded || !model) {
        VoskLevelLog("Graphical vehicle '%s': model '%s' in '%s' cannot be loaded; the car has no geometry",
                     GetName().GetChars(), name, file.GetChars());
        model = new NiNode;
    }
    // This has to come before the effect state is updated in BuildModelRoot, so that the model's
    // own lights are already unlinked by then.
    DetachModelLights(model, 0);
    root->AttachChild(model);
    // The world transforms and bounds are brought up to date by BuildModelRoot
    // once the root hangs under its parent: nothing before reads them. The
    // drawing states are built over the whole car once its lamps are bound
    // (see BuildVehicleScene). Only the material colour pass reads them before
    // that (to tell a material shared with other models from one held by this
    // tree alone), so they are built here for it only.
    if (m_kVertexPaint.m_uiTarget == PAINT_TARGET_MATERIALS)
        root->UpdatePropertyState();
    // The model is recorded apart from the root, which is what the caller receives and keeps in
    // m_spRoot.
    m_kLODInfo.m_spModel = model.Get();
    return root;
}

void CVoskGameObjectGraphicalVehicle::BuildModelRoot(CVoskGameObjectGraphicalVehicleType::CArgs& args,
                                                     const CVoskGameFrameContext& context)
{
    // The order matters: ApplyColorSet paints through m_spRoot and returns at once while it is
    // null.
    m_spRoot = LoadModel(args, context);
    const std::int32_t colour = args.GetColorIndex(this, context);
    // An index outside the list, such as a negative one, leaves the model with the colours it was
    // loaded with.
    if (colour >= 0 && static_cast<std::size_t>(colour) < m_aColorSets.size())
        ApplyColorSet(colour);
    // The type's instance count goes into the root's name to tell cars of one model apart, for
    // example "VehicleRoot of name_3". A vehicle without a type gets 0.
    const std::uint32_t count = GetType() ? GetType()->GetInstanceCount() : 0;
    m_spRoot->SetName(VoskString::Format("%s of %s_%u", "VehicleRoot", args.m_sCarName.GetChars(),
                                         static_cast<unsigned>(count))
                          .GetChars());
    m_spRoot->SetRotate(args.m_kRotation);
    m_spRoot->SetTranslate(args.m_kTranslation);
    // The parent node must be set by the caller; it is used without a test. The root's rotation
    // and translation are relative to it, which is why the updates below wait until the root is
    // attached.
    args.m_pkParentNode->AttachChild(m_spRoot);
    m_spRoot->UpdateEffectState();
    m_spRoot->UpdateDownward(-1.0f, true);
}

// ------------------------------------------------------------------ environment maps

void CVoskGameObjectGraphicalVehicle::CollectTextureEffects(CVoskArray<NiPointer<NiTextureEffect>>& list,
                                                            NiNode* node)
{
    // The walk starts at depth 0, and the passed node itself is neither listed nor removed; just
    // what lies below it is.
    CollectTextureEffectsAt(list, node, 0);
}

void CVoskGameObjectGraphicalVehicle::CollectTextureEffectsAt(CVoskArray<NiPointer<NiTextureEffect>>& list,
                                                              NiNode* node, std::uint32_t depth)
{
    if (!node || depth > kMaxModelDepth)
        return;
    // Removing empty nodes is an option of the whole program, read again at each level of the
    // walk.
    const bool strip = GetGlobalVehicleOptions().m_bStripEmptyNodes;
    // An empty child is taken out of its slot only: the other children keep
    // their indices, so the walk neither skips nor repeats one.
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (!child)
            continue;
        if (auto* group = NiDynamicCast<NiNode>(child)) {
            // The children are walked before the group is tested, so emptiness works its way up:
            // if A holds only B and B holds nothing, B is taken out first and then A, now empty as
            // well.
            CollectTextureEffectsAt(list, group, depth + 1);
            if (strip && group->GetChildCount() == 0)
                node->DetachChildAt(i);
            continue;
        }
        if (auto* effect = NiDynamicCast<NiTextureEffect>(child)) {
            list.Add(NiPointer<NiTextureEffect>(effect));
            // The parent's name is put in front because CleanupEnvMaps later picks effects by
            // name: an effect "env" under "specular" becomes "specular-env" and is found.
            // Collecting the same tree twice would add the parent's name a second time.
            const char* parentName = node->GetName() ? node->GetName() : "";
            const char* ownName = effect->GetName() ? effect->GetName() : "";
            VoskString name;
            if (*parentName && *ownName)
                name = VoskString::Format("%s-%s", parentName, ownName);
            else
                name = VoskString(*parentName ? parentName : ownName);
            effect->SetName(name.GetChars());
            effect->UpdateDownward(-1.0f, true);
        }
    }
}

void CVoskGameObjectGraphicalVehicle::CleanupEnvMaps()
{
    // Leaves each affected node with one texture effect. The first pass notes which effects reach
    // which node and cuts those links; the second links each node to its chosen effect. It works
    // on m_aTextureEffects, so the effects must have been collected there first.
    std::vector<SAffectedNode> affected;
    for (std::uint32_t e = 0; e < m_aTextureEffects.GetSize(); ++e) {
        NiTextureEffect* effect = m_aTextureEffects[e];
        if (!effect)
            continue;
        const auto& nodes = effect->GetAffectedNodeList();
        for (NiTListIterator pos = nodes.GetHeadPos(); pos;) {
            // GetNext returns the current node and moves the position on, so the skip below cannot
            // loop forever.
            NiNode* node = nodes.GetNext(pos);
            if (!node)
                continue;
            // The pointer is looked up afresh for each node, because push_back may move the
            // records and leave an older pointer hanging.
            SAffectedNode* record = nullptr;
            for (SAffectedNode& a : affected)
                if (a.m_spNode == node)
                    record = &a;
            if (!record) {
                affected.push_back(SAffectedNode());
                record = &affected.back();
                record->m_spNode = node;
            }
            record->m_aEffects.Add(NiPointer<NiTextureEffect>(effect));
        }
        // The links are cut after the loop, since this empties the very list the loop walks.
        effect->DetachAllAffectedNodes();
    }
    for (SAffectedNode& a : affected) {
        if (a.m_aEffects.GetSize() == 0)
            continue;
        // The first collected effect is the fallback. A node reached by "body-env" and
        // "body-specular" keeps the second; one reached by "body-env" and "body-sky" keeps
        // "body-env".
        a.m_spChosen = a.m_aEffects[0];
        for (std::uint32_t i = 0; i < a.m_aEffects.GetSize(); ++i) {
            const char* name = a.m_aEffects[i]->GetName();
            if (name && VoskString(name).FindNoCase("specular") >= 0) {
                a.m_spChosen = a.m_aEffects[i];
                break;
            }
        }
        a.m_spChosen->AttachAffectedNode(a.m_spNode);
        // The node's effect state is rebuilt after its links have changed, so that it shows the
        // effect just attached.
        a.m_spNode->UpdateEffectState();
    }
}

bool CVoskGameObjectGraphicalVehicleType::LoadEnvMapModifiers(const CVoskIniSection* section,
                                                              const CVoskGameFrameContext& context)
{
    // No section means there is nothing to read, which counts as success.
    if (!section)
        return true;
    const bool useTrackMaps = GetGlobalVehicleOptions().m_bTrackEnvMaps;
    // The level of the frame context comes first, then the current one. Textures come from a race
    // level's own cache if it has one, otherwise from the cache of the level's lighting manager.
    // With neither, modifiers are still made, without a texture.
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    auto* race = dynamic_cast<CRaceGameLevel*>(level);
    CVoskNiTextureCache* cache = race ? race->GetTextureCache() : nullptr;
    if (!cache)
        if (auto* manager =
                level ? dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager()) : nullptr)
            cache = manager->GetTextureCache();
    std::int32_t errors = 0;
    std::int32_t expected = 0;
    std::int32_t read = 0;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        if (!entry)
            continue;
        const VoskString key = entry->GetKey();
        if (key.IsEmpty()) {
            VoskLevelLog("Environment-map modifiers [%s]: an entry without a key",
                         section->GetName().GetChars());
            ++errors;
            continue;
        }
        // "Count" may stand anywhere in the section, since it is compared after the loop. Without
        // it the expected number is 0, so any entry read makes the result false.
        if (NiStricmp(key.GetChars(), "Count") == 0) {
            expected = entry->GetInt();
            continue;
        }
        // Modifier entries have keys that begin with a digit. Other keys are passed over without a
        // message and do not count as errors.
        if (!TextStartsWithDigit(key))
            continue;
        const int items = entry->GetListCount();
        // The items are, in order, pattern, texture name, strength and three flags; the first two
        // are required. Four items "p", "t", 0.5 and a true flag give strength 0.5 and flagA true,
        // while flagB and flagC stay false.
        if (items < 2 || items > 6) {
            VoskLevelLog("Environment-map modifiers [%s]: entry '%s' has %d items (2 to 6 are read); skipped",
                         section->GetName().GetChars(), key.GetChars(), items);
            ++errors;
            continue;
        }
        VoskString pattern = entry->GetListString(0);
        pattern.TrimLeft();
        pattern.TrimRight();
        VoskString textureName = entry->GetListString(1);
        textureName.TrimLeft();
        textureName.TrimRight();
        float strength = items > 2 ? entry->GetListFloat(2) : 1.0f;
        if (!std::isfinite(strength))
            strength = 1.0f;
        auto flag = [entry, items](int index) {
            if (items <= index)
                return false;
            VoskString text = entry->GetListString(index);
            text.TrimLeft();
            text.TrimRight();
            return text.ToBool();
        };
        const bool flagA = flag(3), flagB = flag(4), flagC = flag(5);
        // Counted before the option is tested, so the check against "Count" and the returned
        // result are the same whether track maps are in use or not.
        ++read;
        if (!useTrackMaps)
            continue;
        VoskString path;
        AppGetDataPath(path, textureName, "bitmaps");
        NiTexture* texture = cache ? cache->Load(path.GetChars()) : nullptr;
        // The first flag is set on the texture itself, while the other two go into the modifier.
        if (texture)
            texture->SetModifierFlag(flagA ? 1 : 0);
        // The modifier is added even when its texture is null. Entries are appended to those
        // already held; nothing is cleared here.
        m_aModifiers.Add(CVoskRCPtr<CEnvMapModifier>(
            new CEnvMapModifier(pattern.GetChars(), texture, strength, flagB, flagC)));
    }
    if (read != expected)
        VoskLevelLog("Environment-map modifiers [%s]: %d entries read, \"Count\" says %d",
                     section->GetName().GetChars(), static_cast<int>(read), static_cast<int>(expected));
    return errors == 0 && read == expected;
}

// ------------------------------------------------------------------ shadow

NiNode* CVoskGameObjectGraphicalVehicle::FindShadowNode(NiNode* node)
{
    if (!node)
        return nullptr;
    if (node->GetName() && NiStricmp(node->GetName(), "shadownode") == 0)
        return node;
    // Depth first with an explicit stack: the nesting comes from the file.
    CVoskArray<NiNode*, std::int32_t> stack;
    // Children are pushed from last to first, so the lowest index is popped first. With children A
    // and B, A and everything below it is searched before B, and the first match in that order is
    // returned.
    for (unsigned int i = node->GetArrayCount(); i-- > 0;)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            stack.Add(child);
    while (stack.GetSize() > 0) {
        // Raw pointers are enough on the stack, as the tree is not changed during the search.
        NiNode* at = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        if (at->GetName() && NiStricmp(at->GetName(), "shadownode") == 0)
            return at;
        for (unsigned int i = at->GetArrayCount(); i-- > 0;)
            if (auto* child = NiDynamicCast<NiNode>(at->GetAt(i)))
                stack.Add(child);
    }
    return nullptr;
}

void CVoskGameObjectGraphicalVehicle::SetUpShadow(CVoskGameObjectGraphicalVehicleType::CArgs& args,
                                                  const CVoskGameFrameContext& context)
{
    NiNode* shadow = FindShadowNode(m_spRoot);
    // A root named as the shadow node is the model itself: taking it out of
    // its parent would take the whole car out of the scene.
    if (!shadow || shadow == m_spRoot)
        return;
    // Detaching may release the last other reference to the node; this one keeps it alive until
    // the method ends. The parent is read before detaching, and its text is needed further down.
    NiPointer<NiNode> hold(shadow);
    NiNode* parent = shadow->GetParent();
    // The shadow node is never drawn.
    if (parent)
        parent->DetachChild(shadow);
    const GlobalVehicleOptions& options = GetGlobalVehicleOptions();
    // This test stands after the detaching on purpose of order: the shadow node leaves the scene
    // even for a car that gets no shadow.
    if (!options.m_bShadows || args.m_ucNoWheelSettings || !args.m_ucEffects)
        return;
    // The caster is the first node directly under the root whose effect list is empty. Without
    // one, no lighting property is made.
    NiNode* caster = nullptr;
    for (unsigned int i = 0; i < m_spRoot->GetArrayCount() && !caster; ++i) {
        auto* child = NiDynamicCast<NiNode>(m_spRoot->GetAt(i));
        if (child && child->GetEffectList().IsEmpty())
            caster = child;
    }
    if (!caster)
        return;
    CVoskGameLevel* level = context.m_pkLevel;
    auto* manager =
        level ? dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager()) : nullptr;
    CVoskRCPtr<CVoskGameObjectLightingProperty> property =
        new CVoskGameObjectLightingProperty(caster, manager, m_kOwner.Get());
    // UpdateShadows walks this list, so a property that is not added here would get no updates.
    m_aLightingProperties.Add(property);
    // Keeping the text's own type wins over the other choice: with m_iKeepShadowType at 1 the type
    // is null whatever m_iVolumeShadow says. Otherwise 1 there gives "Volume" and any other value
    // "Quad".
    const char* type = args.m_iKeepShadowType == 1 ? nullptr : args.m_iVolumeShadow == 1 ? "Volume" : "Quad";
    // The local pointer keeps the settings alive during Attach, even if another thread clears the
    // kept files meanwhile.
    const CVoskRCPtr<CVoskIniFile> ini = ModelShadowSettings(parent, type);
    property->Attach(this, ini.Get(), nullptr);
    VoskSetTwoControllersValue(property.Get(), m_kLODInfo.m_bShadowRole && m_ucShadowsEnabled);
}

void CVoskGameObjectGraphicalVehicle::UpdateShadows(bool enabled, const CVoskGameFrameContext& context)
{
    if (!GetGlobalVehicleOptions().m_bShadows)
        return;
    // State 1 is on and 2 is off. On needs three things at once: the shadow role, the vehicle's
    // own switch and the caller's flag.
    const std::int32_t state = m_kLODInfo.m_bShadowRole && m_ucShadowsEnabled && enabled ? 1 : 2;
    const bool changed = state != m_iShadowState;
    if (changed)
        m_iShadowState = state;
    for (std::uint32_t i = 0; i < m_aLightingProperties.GetSize(); ++i) {
        CVoskGameObjectLightingProperty* property = m_aLightingProperties[i].Get();
        if (!property)
            continue;
        // A change switches the controllers and updates once, also when going off. After that an
        // active shadow is updated on each call, while an inactive one costs nothing until the
        // state changes again.
        if (changed) {
            VoskSetTwoControllersValue(property, state == 1);
            property->Update(context);
        } else if (state == 1) {
            property->Update(context);
        }
    }
}
