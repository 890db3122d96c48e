// Effect adapters and the scan of a car model that makes them (see
// VehicleSFXAdapter.h).
#include "vehicle/graphics/VehicleSFXAdapter.h"

#include "app/frame/Application.h"
#include "app/frame/NiApplication.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/ParticleSystem.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiCollisionSwitch.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/graphics/VehicleParticleSystemDirector.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Walks a car model's node tree, reads the settings text of its nodes and turns those marked as
// effects into corona, siren or particle adapters in the caller's list. An adapter's Create makes
// the game object through the level's type of the same name and passes it to the level; later
// SetOn calls reach the object through SwitchOn and SwitchOff, which do nothing if it is absent. A
// particle adapter also needs AttachVehicle, as its system has no director before that. Callers
// can start at a node or at its children, and CollectSFXAdapters goes through a replaceable
// function pointer.
CollectSFXAdaptersFn g_pfnCollectSFXAdapters = &CollectVehicleSFXAdapters;

// Model nesting deeper than this is not scanned (models come from outside).
constexpr std::uint32_t kMaxSFXScanDepth = 256;

CApplication* SFXAdapterApplication() { return dynamic_cast<CApplication*>(GetApplication()); }

// The object the level's type of that name makes from the node, or null.
CVoskGameObject* CreateSFXObject(const char* typeName, NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level)
{
    CVoskGameObjectType* type = level ? level->FindType(VoskString(typeName)) : nullptr;
    return type && node ? type->Create(node, ini, level, SFXAdapterApplication()) : nullptr;
}

bool IsSkeletonNode(const NiAVObject* node)
{
    // A skeleton root is skipped together with everything below it; a node without a name is not
    // taken for one.
    const char* name = node ? node->GetName() : nullptr;
    return name && (NiStricmp(name, "Bip01") == 0 || NiStricmp(name, "Bip02") == 0);
}

// Declared ahead because the node scan and the child scan call each other.
void ScanVehicleSFXNode(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args,
                        std::uint32_t depth);

// Whether a node text may set a "Type" key: some line holds "type" (any case)
// after nothing but blanks, then blanks and '='. Loose on purpose (any section,
// '\r' taken as a line start): a text it turns away has no type for certain, so
// most nodes (lamps, rims, plain groups) are scanned without building a file.
bool SFXTextMayHaveType(const char* text)
{
    for (const char* p = text; *p; ++p) {
        // The tests stop at the first mismatch, so a text ending in "ty" fails at its terminator
        // and nothing beyond it is read.
        if (VoskFoldLower(static_cast<unsigned char>(p[0])) != 't' ||
            VoskFoldLower(static_cast<unsigned char>(p[1])) != 'y' ||
            VoskFoldLower(static_cast<unsigned char>(p[2])) != 'p' ||
            VoskFoldLower(static_cast<unsigned char>(p[3])) != 'e')
            continue;
        bool lineStart = true;
        // Walks back over blanks to the start of the line. "  Type=Corona" passes, while
        // "subtype=1" is turned away at the b.
        for (const char* b = p; b > text && b[-1] != '\n' && b[-1] != '\r'; --b)
            if (b[-1] != ' ' && b[-1] != '\t' && b[-1] != '\v' && b[-1] != '\f') {
                lineStart = false;
                break;
            }
        if (!lineStart)
            continue;
        const char* a = p + 4;
        while (*a == ' ' || *a == '\t' || *a == '\r' || *a == '\v' || *a == '\f')
            ++a;
        // Something other than '=' after the word, as in "typename=x", is no match, and the search
        // goes on further along the text.
        if (*a == '=')
            return true;
    }
    return false;
}

// The keys of a settings file that decide whether the scan makes an adapter.
struct SSFXKeys {
    VoskString m_sType;
    bool m_bProcessChilds = false;
    bool m_bIsSFX = false;
};

SSFXKeys ReadSFXKeys(const CVoskIniFile& settings)
{
    SSFXKeys keys;
    keys.m_sType = settings.GetString("General", "Type", "");
    keys.m_bProcessChilds = settings.GetBool("general", "processChilds", false);
    keys.m_bIsSFX = settings.GetBool("general", "isSFX", false);
    return keys;
}

// The keys of a node text. The cars of one model carry the same texts (a
// wheel's type line, say), so a text is read into a settings file once and
// its keys are kept by the text; the file itself is built again only for a
// node that becomes an adapter.
SSFXKeys NodeTextSFXKeys(const char* text)
{
    constexpr std::size_t kMaxKept = 4096;
    static std::mutex lock;
    static std::unordered_map<std::string, SSFXKeys> kept;
    std::string key(text);
    {
        // The lock covers the lookup and the copy of the result but not the parsing below, so a
        // slow text does not hold up other threads.
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = kept.find(key);
        if (found != kept.end())
            return found->second;
    }
    const CVoskRCPtr<CVoskIniFile> file = new CVoskIniFakeFile(VoskString(), VoskString(text));
    const SSFXKeys keys = ReadSFXKeys(*file);
    const std::lock_guard<std::mutex> hold(lock);
    // A full store is emptied as a whole; the texts still in use are simply read again.
    if (kept.size() >= kMaxKept)
        kept.clear();
    // If another thread has stored the same text meanwhile, its entry stays, which is harmless
    // because equal texts give equal keys.
    kept.emplace(std::move(key), keys);
    return keys;
}

void ScanVehicleSFXChildren(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                            const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args,
                            std::uint32_t depth)
{
    // Depth counts from 0 at the entry points, so this limit also ends the recursion between the
    // two scan functions.
    if (!node || IsSkeletonNode(node) || depth >= kMaxSFXScanDepth)
        return;
    // Collected first: a scan may move a child under the root. A node's first
    // children are held on the stack, the rest (rare) in a list.
    constexpr unsigned int kHeld = 16;
    // The pointers are counted references, so a child that a scan detaches from the model stays
    // alive until its turn is over.
    NiPointer<NiNode> held[kHeld];
    unsigned int count = 0;
    std::vector<NiPointer<NiNode>> more;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            if (!IsSkeletonNode(child)) {
                if (count < kHeld)
                    held[count++] = child;
                else
                    more.emplace_back(child);
            }
    // The held children go first and the rest after them, which keeps the adapters in the model's
    // child order.
    for (unsigned int i = 0; i < count; ++i)
        ScanVehicleSFXNode(list, root, held[i], ini, wheel, level, args, depth + 1);
    for (const NiPointer<NiNode>& child : more)
        ScanVehicleSFXNode(list, root, child, ini, wheel, level, args, depth + 1);
}

void ScanVehicleSFXNode(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args,
                        std::uint32_t depth)
{
    if (!node)
        return;
    // Create may take the node out of the model, and this reference keeps it valid for the rest of
    // the function.
    NiPointer<NiNode> hold(node);
    // Without a file the node's own text holds the settings.
    SSFXKeys keys;
    // A file passed in replaces the node's own text, and it is handed on to the children too, so
    // it decides for the whole subtree.
    if (ini) {
        keys = ReadSFXKeys(*ini);
    } else {
        const char* text = GetNodeUserTextPtr(node);
        // Gives the same result as an empty type further down, only without parsing the text.
        if (!SFXTextMayHaveType(text)) {
            ScanVehicleSFXChildren(list, root, node, ini, wheel, level, args, depth);
            return;
        }
        keys = NodeTextSFXKeys(text);
    }
    auto children = [&] { ScanVehicleSFXChildren(list, root, node, ini, wheel, level, args, depth); };
    const VoskString& type = keys.m_sType;
    // A node without a type is a plain group: its children are scanned whatever processChilds
    // says.
    if (type.IsEmpty() || NiStricmp(type.GetChars(), "none") == 0) {
        children();
        return;
    }
    const bool processChilds = keys.m_bProcessChilds;
    // From here on the node has a type, and its children are scanned only if processChilds asks
    // for it. That key defaults to false, so a typed node normally hides what lies below it.
    if (!level || !level->FindType(type) || !keys.m_bIsSFX) {
        if (processChilds)
            children();
        return;
    }
    CVoskRCPtr<CVoskIniFile> own;
    CVoskIniFile* settings = ini;
    if (!settings) {
        // The stored keys cover just the decision; Create needs the full settings, so the file is
        // built from the text again.
        own = new CVoskIniFakeFile(VoskString(node->GetName() ? node->GetName() : ""), GetNodeUserText(node));
        settings = own.Get();
    }
    const VoskString name = settings->GetString("general", "sfxname", "");
    const bool moveToRoot = settings->GetBool("general", "movetoroot", true);
    CVoskRCPtr<CVehicleAbstractSFXAdapter> adapter;
    // A type the level knows but that is not handled here, or a particle system while those are
    // switched off in the options, gives no adapter. The children may still be scanned.
    if (NiStricmp(type.GetChars(), "Corona") == 0)
        adapter = new CVehicleCoronaAdapter(name);
    else if (NiStricmp(type.GetChars(), "Sirene") == 0)
        adapter = new CVehicleSireneAdapter(name);
    else if (NiStricmp(type.GetChars(), "ParticleSystem") == 0 &&
             GetGlobalVehicleOptions().m_bParticleSystems)
        adapter = new CVehicleParticleSystemAdapter(name, wheel);
    if (adapter.IsValid()) {
        // The local transform is not adjusted, so it now counts from the root. Lights, properties
        // and world transform are renewed before Create, which then sees the node in its new
        // place.
        if (moveToRoot && root && root != node) {
            root->AttachChild(node);
            node->UpdateEffectState();
            node->UpdatePropertyState();
            node->Update(-1.0f, false);
        }
        adapter->Create(node, settings, level, args);
        list.Add(adapter);
    }
    own = nullptr;
    // Comes after Create, which empties a particle node, so nothing is found below such a node
    // even with processChilds set.
    if (processChilds)
        children();
}

} // namespace

// ------------------------------------------------------------------ base

CVehicleAbstractSFXAdapter::CVehicleAbstractSFXAdapter(const VoskString& effectName,
                                                       const SVehicleWheelRecord& wheel)
    : m_sEffectName(effectName), m_kWheel(wheel)
{
}

CVehicleAbstractSFXAdapter::~CVehicleAbstractSFXAdapter() { m_kEffect.Reset(); }

void CVehicleAbstractSFXAdapter::SetOn(bool on)
{
    // Only a real change gets through to SwitchOn or SwitchOff, so callers may repeat the wanted
    // state on every update.
    if (on == m_bOn)
        return;
    m_bOn = on;
    if (on)
        SwitchOn();
    else
        SwitchOff();
}

// ------------------------------------------------------------------ corona

CVehicleCoronaAdapter::CVehicleCoronaAdapter(const VoskString& effectName)
    : CVehicleAbstractSFXAdapter(effectName, SVehicleWheelRecord())
{
}

void CVehicleCoronaAdapter::Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void*)
{
    CVoskGameObject* object = CreateSFXObject("Corona", node, ini, level);
    m_kEffect = object;
    if (object && level)
        level->AddGameObject(object);
    // The kind comes from the effect name in the settings, not from the node's name.
    m_iKind = GetVehicleNodeKind(m_sEffectName.GetChars());
}

void CVehicleCoronaAdapter::SwitchOn()
{
    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(GetGameObject());
    if (CVoskNiCorona* node = corona ? corona->GetCorona() : nullptr) {
        // The raycast test applies while the corona is on; SwitchOff puts TEST_ALWAYS back.
        node->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
        node->m_ucSwitchedOn = 1;
    }
}

void CVehicleCoronaAdapter::SwitchOff()
{
    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(GetGameObject());
    if (CVoskNiCorona* node = corona ? corona->GetCorona() : nullptr) {
        node->m_ucSwitchedOn = 0;
        node->SetVisibilityTest(CVoskNiCorona::TEST_ALWAYS);
    }
}

// ------------------------------------------------------------------ siren

CVehicleSireneAdapter::CVehicleSireneAdapter(const VoskString& effectName)
    : CVehicleAbstractSFXAdapter(effectName, SVehicleWheelRecord())
{
}

void CVehicleSireneAdapter::Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void*)
{
    CVoskGameObject* object = CreateSFXObject("Sirene", node, ini, level);
    m_kEffect = object;
    if (object) {
        object->SetVizType(0);
        if (level)
            level->AddGameObject(object);
    }
    // A siren's kind is fixed; its effect name has no say in it.
    m_iKind = VNK_SIREN;
}

void CVehicleSireneAdapter::SwitchOn()
{
    if (auto* siren = dynamic_cast<CGOSirene*>(GetGameObject()))
        siren->SetEnabled(true);
}

void CVehicleSireneAdapter::SwitchOff()
{
    if (auto* siren = dynamic_cast<CGOSirene*>(GetGameObject()))
        siren->SetEnabled(false);
}

// ------------------------------------------------------------------ particle system

CVehicleParticleSystemAdapter::CVehicleParticleSystemAdapter(const VoskString& effectName,
                                                             const SVehicleWheelRecord& wheel)
    : CVehicleAbstractSFXAdapter(effectName, wheel)
{
}

CVehicleParticleSystemAdapter::~CVehicleParticleSystemAdapter()
{
    // The system may outlive its adapter (the level owns it): it must not
    // ask a director whose adapter is gone.
    if (auto* system = dynamic_cast<CParticleSystem*>(GetGameObject()))
        system->SetSharedProperty(nullptr);
    m_spDirector = nullptr;
}

void CVehicleParticleSystemAdapter::Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void*)
{
    // An object of any other class becomes null through the cast and is neither kept nor added to
    // the level.
    auto* system = dynamic_cast<CParticleSystem*>(CreateSFXObject("ParticleSystem", node, ini, level));
    m_kEffect = system;
    m_iKind = GetVehicleNodeKind(m_sEffectName.GetChars());
    if (system) {
        // The system starts disabled, and the first SwitchOn restarts and enables it.
        system->SetEnabled(false);
        system->SetVehicleOwned(true);
        system->SetSharedProperty(m_spDirector.Get());
        if (level)
            level->AddGameObject(system);
    }
    // The placeholder has served: it leaves the model empty.
    if (node) {
        // Leaving the parent may drop the last reference to the node, so one is held until the end
        // of the block.
        NiPointer<NiNode> hold(node);
        NiCollisionSwitch::SetBit(node, 1, false, false);
        // Runs from the last slot down, so detaching a child cannot shift one that is still to
        // come; empty slots are passed over.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiAVObject* child = node->GetAt(i))
                node->DetachChild(child);
        if (NiNode* parent = node->GetParent())
            parent->DetachChild(node);
    }
}

void CVehicleParticleSystemAdapter::SwitchOn()
{
    auto* system = dynamic_cast<CParticleSystem*>(GetGameObject());
    if (!system)
        return;
    // A system that is enabled and not stopped is left running, so its particles do not start
    // over.
    if (!system->IsEnabled() || system->IsStopped())
        system->Restart();
    system->SetEnabled(true);
}

void CVehicleParticleSystemAdapter::SwitchOff()
{
    auto* system = dynamic_cast<CParticleSystem*>(GetGameObject());
    // The system is stopped but stays enabled, and SwitchOn recognises the stop and restarts it.
    // One that was never enabled is left alone.
    if (system && system->IsEnabled())
        system->SetStopped(true);
}

void CVehicleParticleSystemAdapter::AttachVehicle(CVoskGameObject* vehicle)
{
    auto* system = dynamic_cast<CParticleSystem*>(GetGameObject());
    if (!system)
        return;
    system->SetVisibilityOwner(vehicle);
    // The director is made on the first call and used again after that; handing it over below is
    // what connects the system to the car.
    if (m_spDirector.IsNull())
        m_spDirector = new CVehicleParticleSystemDirector(vehicle, this);
    system->SetSharedProperty(m_spDirector.Get());
}

// ------------------------------------------------------------------ scan

void CollectVehicleSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                               const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args)
{
    ScanVehicleSFXNode(list, root, node, ini, wheel, level, args, 0);
}

void CollectChildSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                             const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args)
{
    // The node's own settings are not looked at, so it gets no adapter itself. A file passed in is
    // applied to each of its children.
    ScanVehicleSFXChildren(list, root, node, ini, wheel, level, args, 0);
}

void SetCollectSFXAdapters(CollectSFXAdaptersFn scan)
{
    // Passing null brings back the built-in scan, so the pointer is never left empty.
    g_pfnCollectSFXAdapters = scan ? scan : &CollectVehicleSFXAdapters;
}

CollectSFXAdaptersFn GetCollectSFXAdapters() { return g_pfnCollectSFXAdapters; }

void CollectSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args)
{
    if (g_pfnCollectSFXAdapters)
        g_pfnCollectSFXAdapters(list, root, node, ini, wheel, level, args);
}
