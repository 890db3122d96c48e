// Lanterns (see GOLantern.h).
#include "trackside/GOLantern.h"

#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "trackside/AppGameObjectDedicated.h"

#include <cmath>
#include <cstdio>

namespace {

// The corona node of a corona object, or null.
NiAVObject* LanternCoronaNode(CVoskGameObject* object)
{
    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(object);
    return corona ? corona->GetCorona() : nullptr;
}

void LanternSetCoronaDistance(CVoskGameObject* object, float distance)
{
    if (auto* corona = dynamic_cast<CVoskGameObjectCorona*>(object))
        if (CVoskNiCorona* node = corona->GetCorona())
            node->m_fMaxRange = distance;
}

} // namespace

CGOLantern::CGOLantern(NiNode* node) : m_spNode(node) {}

CGOLantern::~CGOLantern() = default;

// Coronas are held by weak reference, so one that has gone since the end of loading gives null and
// is passed over.
void CGOLantern::SwitchOff()
{
    static const VoskString s_off("off");
    for (const CVoskGameObjectWeak& corona : m_aCoronas)
        if (CVoskGameObject* object = corona.Get())
            object->HandleEvent(nullptr, s_off);
}

CGOLanternType::CGOLanternType() : CVoskGameObjectType(VoskString("Lantern")) {}

CGOLanternType::~CGOLanternType() = default;

// m_aLanterns keeps the counted reference, so the caller gets a plain pointer that it must not
// delete.
CGOLantern* CGOLanternType::CreateLantern(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel*,
                                          CApplication*)
{
    NiNode* lanternNode = NiDynamicCast<NiNode>(node);
    CVoskIniSection* section = nodeIni ? nodeIni->FindSection("lantern") : nullptr;
    if (!lanternNode || !CVoskIniSection::QueryBool(section, "hasCoronas", false))
        return nullptr;
    std::int32_t count = CVoskIniSection::QueryInt(section, "coronacount", 0);
    if (count <= 0)
        return nullptr;
    const char* name = node->GetName() ? node->GetName() : "";
    if (count > kMaxCoronas) {
        VoskLevelLog("Node '%s': [lantern] coronacount %d is above %d; %d are used", name, count, kMaxCoronas,
                     kMaxCoronas);
        count = kMaxCoronas;
    }
    CVoskRCPtr<CGOLantern> lantern(new CGOLantern(lanternNode));
    lantern->m_fViewingDistance = CVoskIniSection::QueryFloat(section, "viewingdistance", 100.0f);
    if (!std::isfinite(lantern->m_fViewingDistance))
        lantern->m_fViewingDistance = 100.0f;
    m_aLanterns.Add(lantern);
    // One offset is stored per corona even when its entry is missing or has fewer than three
    // numbers; it is then 0,0,0. With coronacount 3 the keys are translate_0 to translate_2, and
    // the three offsets are also the limit Finalize fills up to.
    for (std::int32_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "translate_%d", i);
        CVoskIniEntry* entry = section->GetEntry(key, "0,0,0");
        NiPoint3 offset(0, 0, 0);
        if (entry && entry->GetListCount() >= 3)
            offset = NiPoint3(entry->GetListFloat(0), entry->GetListFloat(1), entry->GetListFloat(2));
        if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z))
            offset = NiPoint3(0, 0, 0);
        lantern->m_aOffsets.Add(offset);
    }
    return lantern.Get();
}

// Lanterns pick in list order, and a holder taken by one is gone for the next, so where two bounds
// overlap the earlier lantern has first choice. This must run after the dedicated objects have
// collected their corona holders.
void CGOLanternType::Finalize(const CVoskGameFrameContext&)
{
    CVoskGameLevel* level = GetLevel();
    auto* dedicated =
        level ? dynamic_cast<CAppGameObjectDedicatedType*>(level->FindType(VoskString("DedicatedObject")))
              : nullptr;
    if (!dedicated)
        return;
    for (CVoskRCPtr<CGOLantern>& lantern : m_aLanterns) {
        NiNode* lanternNode = lantern->GetNode();
        if (!lanternNode)
            continue;
        const NiBound& bound = lanternNode->GetWorldBound();
        // No step in the loop header: taking a holder removes it from the list, so index i already
        // names another one, and only a rejected holder moves i on.
        for (std::uint32_t i = 0; i < dedicated->GetCoronaHolderCount();) {
            if (lantern->m_iAssignedCount >= static_cast<std::int32_t>(lantern->m_aOffsets.GetSize()))
                break;
            CAppGameObjectDedicated* holder = dedicated->GetCoronaHolder(i);
            CVoskGameObject* corona = holder ? holder->m_kCorona.Get() : nullptr;
            NiNode* holderNode = holder ? NiDynamicCast<NiNode>(holder->GetNode()) : nullptr;
            NiAVObject* coronaNode = LanternCoronaNode(corona);
            // Only the distance between the two centres counts, not the holder's own size: with a
            // lamp radius of 5 a holder 5 away is taken and one 5.1 away is left.
            if (!holderNode || !coronaNode ||
                (holderNode->GetWorldBound().m_kCenter - bound.m_kCenter).Length() > bound.m_fRadius) {
                ++i;
                continue;
            }
            lantern->m_aCoronas.Add(CVoskGameObjectWeak(corona));
            LanternSetCoronaDistance(corona, lantern->m_fViewingDistance);
            // Detaching drops the old parent's reference, which may be the last one; this pointer
            // keeps the node alive until the lamp node holds it.
            NiPointer<NiAVObject> keep(coronaNode);
            if (NiNode* parent = coronaNode->GetParent())
                parent->DetachChild(coronaNode);
            lanternNode->AttachChild(coronaNode);
            // The assigned count doubles as the index of the next free offset: the first corona
            // goes to offset 0, and the count rises only after the holder is dealt with. The
            // offset is relative to the lamp node, which is now the parent.
            coronaNode->SetTranslate(
                lantern->m_aOffsets[static_cast<std::uint32_t>(lantern->m_iAssignedCount)]);
            coronaNode->Update(-1.0f, true);
            for (unsigned int c = holderNode->GetArrayCount(); c-- > 0;)
                if (holderNode->GetAt(c))
                    holderNode->DetachChildAt(c);
            holder->MarkForRemoval();
            dedicated->RemoveCoronaHolder(i);
            ++lantern->m_iAssignedCount;
            if (lantern->m_iAssignedCount == static_cast<std::int32_t>(lantern->m_aOffsets.GetSize()))
                lanternNode->Update(-1.0f, true);
        }
        // Also covers a lantern that ran out of holders before its offsets were full, which the
        // update inside the loop does not reach.
        if (lantern->m_iAssignedCount > 0)
            lanternNode->Update(-1.0f, true);
    }
}
