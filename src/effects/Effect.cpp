// Effect base, effect types and their registration (see Effect.h).
#include "effects/Effect.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "effects/EffectAnimatedCorona.h"
#include "effects/EffectAnimatedLight.h"
#include "effects/EffectAnimatedSound.h"
#include "effects/EffectAnimationController.h"
#include "effects/EffectBolt.h"
#include "effects/EffectGlowableTexture.h"
#include "effects/EffectPhysics.h"
#include "effects/VoskNiDynamicShadowMap.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskRandom.h"

#include <cstring>

namespace {

// The text b must not be null, as its length is measured here. Both lengths go to the compare
// explicitly, and a result of 0 means equal.
bool SameNoCase(const VoskString& a, const char* b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b, static_cast<int>(std::strlen(b)), 0) == 0;
}

bool SameNoCase(const VoskString& a, const VoskString& b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b.GetChars(), b.GetLength(), 0) == 0;
}

// The nine effect types in registration order.
using EffectTypeMaker = CVoskGameObjectType* (*)(const CEffectPhysicsRecord& physics);

// Each maker takes the physics record, needed or not, so that RegisterTypes can call every slot in
// the same way.
struct SEffectTypeSlot {
    const char* m_pszName;
    EffectTypeMaker m_pfnMake;
};

// The position in this table is both the registration order and the index GetTypeName takes. More
// entries than kTypeCount do not compile; fewer leave slots with null pointers, which
// RegisterTypes skips and GetTypeName returns as null.
const SEffectTypeSlot kEffectTypes[CEffect::kTypeCount] = {
    {"EffectBolt", [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectBoltType; }},
    {"EffectGlowableTexture",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectGlowableTextureType; }},
    {"EffectAnimatedCorona",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectAnimatedCoronaType; }},
    {"EffectAnimatedLight",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectAnimatedLightType; }},
    {"EffectAnimationController",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectAnimationControllerType; }},
    {"EffectPhysics",
     [](const CEffectPhysicsRecord& physics) -> CVoskGameObjectType* {
         return new CEffectPhysicsType(physics);
     }},
    {"EffectAnimatedSound",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectAnimatedSoundType; }},
    {"EffectDummy", [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectDummyType; }},
    {"EffectRealTimeEnvMap",
     [](const CEffectPhysicsRecord&) -> CVoskGameObjectType* { return new CEffectRealTimeEnvMapType; }},
};

} // namespace

// --- Timer.

bool SEffectTimer::Tick(float time)
{
    // An endless timer returns before the end time is set, so after Start(-1) the fraction stays
    // at 1.
    if (m_fDuration == -1.0f)
        return true;
    // The first tick only fixes the end time, so the countdown starts when it is first ticked and
    // not when Start is called. With duration 2 and a first tick at time 10 the end is 12: time 11
    // gives fraction 0.5, time 12 gives 0 and still returns true, and a later time returns false.
    if (m_fEndTime == -1.0f) {
        m_fFraction = 1.0f;
        m_fEndTime = time + m_fDuration;
    } else if (time <= m_fEndTime) {
        m_ucRunning = 1;
        // The test for a positive duration avoids 0/0: a timer of duration 0 that is ticked twice
        // at the same time gets here with end time equal to time.
        m_fFraction = m_fDuration > 0.0f ? (m_fEndTime - time) / m_fDuration : 0.0f;
    } else {
        // The end time is kept, so further ticks at later times also return false until Start or
        // Reset is called.
        m_ucRunning = 0;
        m_fFraction = 0.0f;
    }
    return m_ucRunning != 0;
}

// --- Translation list.

const CEffectEventTranslation* CEffectEventTranslationList::Find(const VoskString& incoming) const
{
    // The scan runs in the order of adding, which is what makes the first of several equal lines
    // win. The list keeps ownership of the entry returned.
    for (const CVoskRCPtr<CEffectEventTranslation>& entry : m_aEntries)
        if (SameNoCase(entry->m_sIncoming, incoming))
            return entry.Get();
    return nullptr;
}

void CEffectEventTranslationList::Add(const VoskString& incoming, const VoskString& outgoing)
{
    // Appends without looking for a duplicate; ReadEventTranslations calls Find first for that.
    m_aEntries.Add(CVoskRCPtr<CEffectEventTranslation>(new CEffectEventTranslation(incoming, outgoing)));
}

// --- CEffect.

CEffect::CEffect(const VoskString& name, CVoskGameObjectType* type) : CVoskGameObject(name, type) {}

CEffect::~CEffect() = default;

void CEffect::Update(const CVoskGameFrameContext&)
{
    if (CVoskGameLevelVizMgr* manager = GetVizMgr())
        manager->NotifyObjectMoved(this);
}

bool CEffect::TestVisibility(NiAVObject*, NiCamera*) { return true; }

// Viz type 1 is the "DYNAMIC" setting. CreateObject hands this result to SetActive, so a type that
// overrides it decides whether its new objects start active.
bool CEffect::NeedsUpdate() const { return GetNode() && m_iEffectVizType == 1; }

void CEffect::SetEnabled(bool enabled, bool recursive)
{
    // The hook runs only on a real change, and after the flag is stored, so an override that asks
    // IsEnabled sees the new state.
    if ((m_ucEnabled != 0) != enabled) {
        m_ucEnabled = enabled ? 1 : 0;
        OnEnabledChanged();
    }
    if (!recursive)
        return;
    // The targets get the value even when this effect's own flag already had it. Targets that are
    // not effects fail the cast and are passed over.
    for (std::uint32_t i = 0; i < GetEventTargetCount(); ++i)
        if (CEffect* effect = dynamic_cast<CEffect*>(GetEventTarget(i)))
            if (effect != this)
                effect->SetEnabled(enabled, true);
}

VoskString CEffect::TranslateEvent(const VoskString& event) const
{
    // There is a single lookup and its result is not translated again: with lines A=B and B=C,
    // event A becomes B. Without a list or a matching line the event goes through unchanged.
    if (m_spTranslations.IsValid())
        if (const CEffectEventTranslation* entry = m_spTranslations->Find(event))
            return entry->m_sOutgoing;
    return event;
}

const CVoskGameFrameContext& CEffect::GetLevelFrame() const
{
    // Static because a reference is returned: a local context would be gone by the time the caller
    // reads it.
    static const CVoskGameFrameContext s_kStill;
    return GetLevel() ? GetLevel()->GetCurrentFrameContext() : s_kStill;
}

void CEffect::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    // Both the toggle test and the base handler below get the translated event, so a level file
    // can rename any event into one that switches this effect.
    const VoskString translated = TranslateEvent(event);
    if (VoskEventTogglesState(IsEnabled(), translated)) {
        // Changes this effect's flag only; unlike a recursive SetEnabled, it does not set the flag
        // of the event targets.
        m_ucEnabled = IsEnabled() ? 0 : 1;
        OnEnabledChanged();
    }
    CVoskGameObject::HandleEvent(sender, translated);
}

void CEffect::ReadEffectSettings(NiAVObject* node, CVoskIniFile* ini)
{
    const CVoskIniSection* effect = ini ? ini->FindSection("Effect") : nullptr;
    const VoskString viz = CVoskIniSection::QueryString(effect, "VizType", "");
    // Without a VizType the member keeps its value, which is 2 unless a derived class changed it.
    // A misspelt word such as "DYNAMC" also ends up as 2, so the effect is not updated every
    // frame.
    if (!viz.IsEmpty()) {
        if (SameNoCase(viz, "DYNAMIC"))
            m_iEffectVizType = 1;
        else if (SameNoCase(viz, "IGNORE"))
            m_iEffectVizType = 0;
        else if (SameNoCase(viz, "PERMANENT"))
            m_iEffectVizType = 3;
        else
            m_iEffectVizType = 2; // "STATIC" and any unknown word
    }
    if (ini) {
        const CVoskIniSection* events = ini->GetSection("EffectEvents");
        if (events && events->GetEntryCount() > 0)
            ReadEventTranslations(m_spTranslations, events);
    }
    // The current state serves as the default when the key is missing. The flag is written
    // directly, so OnEnabledChanged does not run while the settings are read.
    m_ucEnabled = CVoskIniSection::QueryBool(effect, "InitiallyEnabled", IsEnabled()) ? 1 : 0;
    // The name comes from the node's own text, not from the ini passed in; without a node it is
    // empty.
    m_sEffectName = GetEffectName(node);
    if (const CVoskIniSection* properties = ini ? ini->FindSection("EffectNiProperties") : nullptr)
        ApplyZBufferSettings(node, properties);
    // Not recursive: only the direct children of this node are hidden or removed.
    ApplyChildrenAction(node, false);
}

void CEffect::ApplyZBufferSettings(NiAVObject* node, const CVoskIniSection* section)
{
    // Either key may stand alone. The flag whose key is missing keeps the value already in force
    // on the node, and with neither key the node is left untouched.
    const CVoskIniEntry* writeEntry = section->FindEntry("ZBufferWrite");
    const CVoskIniEntry* testEntry = section->FindEntry("ZBufferTest");
    if (!node || (!writeEntry && !testEntry))
        return;
    bool write = true;
    bool test = true;
    const NiZBufferProperty* current =
        static_cast<const NiZBufferProperty*>(node->GetProperty(NiProperty::ZBUFFER));
    // A node without a z-buffer property of its own takes its starting values from its property
    // state; if that has none either, both flags start as true.
    if (!current)
        if (const NiPropertyState* state = node->GetPropertyState())
            current = static_cast<const NiZBufferProperty*>(state->GetProperty(NiProperty::ZBUFFER));
    if (current) {
        write = current->GetZBufferWrite();
        test = current->GetZBufferTest();
    }
    if (writeEntry)
        write = writeEntry->GetBool();
    if (testEntry)
        test = testEntry->GetBool();
    // A new property is made instead of changing the one found, which other nodes may be using as
    // well.
    NiPointer<NiZBufferProperty> property = new NiZBufferProperty;
    property->SetZBufferWrite(write);
    property->SetZBufferTest(test);
    // The old property goes first, so that the new one replaces it instead of joining it; the
    // state is updated last, once the new property is attached.
    node->RemoveProperty(NiProperty::ZBUFFER);
    node->AttachProperty(property);
    node->UpdatePropertyState();
}

std::uint32_t CEffect::RegisterTypes(CVoskGameLevel* level, const CEffectPhysicsRecord* physics)
{
    if (!level)
        return 0;
    // Every level from now on gets the runtime lighting manager; this one too.
    CVoskNiRuntimeLightingManager::InstallFactory();
    CVoskNiRealDynamicShadowMap::InstallMaker();
    // Must follow the two install calls above, so that a manager created here can come from the
    // installed factory. A level that already has a manager keeps it.
    if (!level->GetLightingManager())
        level->CreateLightingManager(0);
    // Without a record the defaults apply: no aggressive removal, a collision maximum of -1 and
    // both group masks 0.
    const CEffectPhysicsRecord record = physics ? *physics : CEffectPhysicsRecord();
    std::uint32_t registered = 0;
    for (const SEffectTypeSlot& slot : kEffectTypes) {
        if (!slot.m_pfnMake)
            continue;
        // Only types the level accepts are counted, so the result can be lower than kTypeCount.
        if (level->RegisterGameObjectType(slot.m_pfnMake(record)))
            ++registered;
    }
    return registered;
}

const char* CEffect::GetTypeName(std::uint32_t index)
{
    // The index is unsigned, so a negative number passed by a caller wraps to a huge one and gives
    // null too.
    return index < kTypeCount ? kEffectTypes[index].m_pszName : nullptr;
}

VoskString CEffect::GetEffectName(const NiObject* node)
{
    return node ? GetNodeProperty(node, "Effect", "EffectName", "") : VoskString();
}

bool CEffect::HasEffectName(const NiObject* node, const VoskString& name)
{
    return SameNoCase(GetEffectName(node), name);
}

void CEffect::ApplyChildrenAction(NiAVObject* start, bool recursive)
{
    // An explicit stack: the depth of the scene is the file's to choose.
    CVoskArray<NiNode*, std::int32_t> pending;
    if (NiNode* node = NiDynamicCast<NiNode>(start))
        pending.Add(node);
    while (!pending.IsEmpty()) {
        NiNode* node = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        const VoskString action = GetNodeProperty(node, "Effect", "EffectChildrenAction", "Leave");
        if (SameNoCase(action, "Hide")) {
            // Hidden children stay attached, so the searches by effect name still find them. Slots
            // may be empty, hence the null test.
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
                if (NiAVObject* child = node->GetAt(i))
                    child->SetAppCulled(true);
        } else if (SameNoCase(action, "Remove")) {
            // From the last slot down: each detach of the last slot shrinks
            // the used range, so the array ends empty.
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                node->DetachChildAt(i);
        }
        if (!recursive)
            break;
        // Runs after the action, so removed children are no longer there to be visited. Pushing
        // from the last slot down makes the first child the next one popped.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                pending.Add(child);
    }
}

// The dots before the first backslash say how far up to start: "name" and ".\name" start at the
// node, "..\name" at its parent, "...\name" at its grandparent. The name is what follows that
// backslash.
NiAVObject* CEffect::ResolveRelativeName(NiAVObject* node, const VoskString& reference, VoskString& name)
{
    const char* text = reference.GetChars();
    const char* slash = std::strchr(text, '\\');
    if (!slash) {
        name = reference;
        return node;
    }
    name = VoskString(slash + 1);
    // With a second backslash no climbing is done: "..\a\b" gives the node itself and the name
    // "a\b".
    if (std::strchr(slash + 1, '\\'))
        return node;
    int dots = 0;
    const char* p = slash;
    while (p > text && p[-1] == '.') {
        --p;
        ++dots;
    }
    if (p > text)
        return node; // another character before the dots
    NiAVObject* start = node;
    // One dot stands for the node itself, so n dots climb n - 1 levels. A reference with too many
    // dots stops at the topmost node instead of failing.
    for (int up = dots - 1; up > 0 && start && start->GetParent(); --up)
        start = start->GetParent();
    return start;
}

NiAVObject* CEffect::FindNodeByEffectName(const VoskString& name, NiAVObject* node)
{
    if (!node)
        return nullptr;
    // Depth first in child order, with an explicit stack.
    CVoskArray<NiAVObject*, std::int32_t> pending;
    pending.Add(node);
    while (!pending.IsEmpty()) {
        NiAVObject* current = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // A node is tested before anything below it, so a match higher up a branch wins over one
        // deeper down.
        if (HasEffectName(current, name))
            return current;
        // Only NiNode children are pushed, so other kinds of child are never compared; the
        // starting object may be of any kind. The reverse order makes the first child come off the
        // stack first.
        if (NiNode* asNode = NiDynamicCast<NiNode>(current))
            for (unsigned int i = asNode->GetArrayCount(); i-- > 0;)
                if (NiNode* child = NiDynamicCast<NiNode>(asNode->GetAt(i)))
                    pending.Add(child);
    }
    return nullptr;
}

NiAVObject* CEffect::FindReferencedNode(NiAVObject* node, const VoskString& reference)
{
    if (!node || reference.IsEmpty())
        return nullptr;
    VoskString name;
    NiAVObject* start = ResolveRelativeName(node, reference, name);
    if (!start)
        return nullptr;
    if (HasEffectName(start, name))
        return start;
    // The start node was tested above, so the search goes on with each child's whole branch in
    // slot order. For "..\name" this covers the siblings of the node and all nodes below them.
    if (NiNode* asNode = NiDynamicCast<NiNode>(start))
        for (unsigned int i = 0; i < asNode->GetArrayCount(); ++i)
            if (NiNode* child = NiDynamicCast<NiNode>(asNode->GetAt(i)))
                if (NiAVObject* found = FindNodeByEffectName(name, child))
                    return found;
    return nullptr;
}

void CEffect::ReadEventTranslations(CVoskRCPtr<CEffectEventTranslationList>& holder,
                                    const CVoskIniSection* section)
{
    if (!section || section->GetEntryCount() == 0)
        return;
    // Created only when there is a line to store, so an effect without translations keeps a null
    // holder, which TranslateEvent allows for.
    if (!holder.IsValid())
        holder = new CEffectEventTranslationList;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        const VoskString key = entry->GetKey();
        // Keeps the first of several lines whose keys differ at most in case: of "Open=a" and
        // "OPEN=b" only a is stored. Entries the holder had before this call win as well.
        if (holder->Find(key))
            continue;
        holder->Add(key, VoskString(entry->GetValueChars(), 0, static_cast<int>(entry->GetValueLength())));
    }
}

// --- Effect types.

CVoskIniSection* CEffectType::DescribeEffectNames(CVoskIniFile* templateFile)
{
    if (!templateFile)
        return nullptr;
    CVoskIniSection* effect = templateFile->GetSection("Effect");
    effect->GetOrAddString("EffectName", "");
    effect->GetOrAddString("TargetName", "");
    return effect;
}

// The format pointer is stored, not the text, so it must outlive the type, as a string literal
// does. It needs exactly one %d, because CreateObject passes one int.
CEffectType::CEffectType(const char* typeName, const char* nameFormat, bool bindsNode)
    : CVoskGameObjectType(VoskString(typeName)), m_pszNameFormat(nameFormat), m_bBindsNode(bindsNode)
{
}

CVoskGameObject* CEffectType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                           CApplication* application)
{
    // Keeps the node alive through all the steps below, even if one of them takes and drops a
    // reference of its own.
    NiPointer<NiAVObject> hold(node); // released at the end of the call
    // Comes before NewObject, so random numbers drawn by the constructor or any later step already
    // follow the new seed.
    if (const CVoskIniSection* effect = nodeIni ? nodeIni->FindSection("Effect") : nullptr)
        if (CVoskIniSection::QueryBool(effect, "NewRandomSeed", false))
            VoskRandomTableNext();
    // With an instance count of 3 the format "EffectDummy%d" names the object "EffectDummy3".
    CVoskGameObject* object =
        NewObject(VoskString::Format(m_pszNameFormat, static_cast<int>(GetInstanceCount())));
    // The cast also gives null when NewObject returned null; deleting a null pointer then does
    // nothing.
    CEffect* effect = dynamic_cast<CEffect*>(object);
    if (!effect) {
        delete object;
        return nullptr;
    }
    // Must come before SetNode, which is given the viz type read here.
    effect->ReadEffectSettings(node, nodeIni);
    if (m_bBindsNode)
        effect->SetNode(node, effect->GetEffectVizType());
    // Runs once the settings are read and the node is bound, so a type's own steps can rely on
    // both. If they fail, the effect is deleted and the caller gets null.
    if (!CreateOwnParts(effect, node, nodeIni, level, application)) {
        delete effect;
        return nullptr;
    }
    // Decided last, because an override of NeedsUpdate may depend on what CreateOwnParts set up.
    // An effect that binds no node is not given an active state here.
    if (m_bBindsNode)
        effect->SetActive(effect->NeedsUpdate());
    return effect;
}
