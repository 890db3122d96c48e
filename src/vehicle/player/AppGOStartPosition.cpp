/*
 * Collects the start markers of a track while its nodes are read, one type for the racers' grid
 * and one for the cop cars. Each CreateObject fills a record from the node's ini section, stores
 * it with a counted reference to the node, and then strips the node from the scene through
 * HideStartMarkerNode. Racer records are kept sorted as they arrive, so readers of the list need
 * no sorting step.
 */
#include "vehicle/player/AppGOStartPosition.h"

#include <algorithm>
#include <strings.h>

void HideStartMarkerNode(NiAVObject* node)
{
    if (!node)
        return;
    // The parent may own the last other reference, so this one keeps the node alive through the
    // detaching and the final Update.
    NiPointer<NiAVObject> hold(node);
    node->SetAppCulled(true);
    if (auto* asNode = dynamic_cast<NiNode*>(node))
        for (unsigned int i = asNode->GetArrayCount(); i-- > 0;)
            if (asNode->GetAt(i))
                asNode->DetachChildAt(i);
    if (NiNode* parent = node->GetParent())
        parent->DetachChild(node);
    // Runs after the detaching, so the parent's transform no longer enters the world data.
    node->Update(-1.0f);
}

CAppGOStartPositionType::CAppGOStartPositionType() : CVoskGameObjectType(VoskString("PlayerStart")) {}

CAppGOStartPositionType::~CAppGOStartPositionType() = default;

CVoskGameObject* CAppGOStartPositionType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                       CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    AppStartPosition record;
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("playerstart") : nullptr;
    if (section) {
        record.m_iStartOrder = section->GetInt("startorder", 1);
        record.m_strCarName = section->GetString("carname", "default_racer");
    }
    // Catches both a missing section and a carname that is present but empty.
    if (record.m_strCarName.IsEmpty())
        record.m_strCarName = VoskString("default_racer");
    record.m_spNode = node;
    // Behind every record of the same or a lower order: equal orders keep
    // the order the nodes were read in.
    const auto at = std::upper_bound(
        m_aPositions.begin(), m_aPositions.end(), record.m_iStartOrder,
        [](std::int32_t order, const AppStartPosition& other) { return order < other.m_iStartOrder; });
    // With orders 1, 2, 2, 3 in the list, a new 2 goes in at index 3, just ahead of the 3.
    m_aPositions.insert(at, std::move(record));
    HideStartMarkerNode(node);
    return nullptr;
}

CAppGOStartPositionCopType::CAppGOStartPositionCopType() : CVoskGameObjectType(VoskString("Cop")) {}

CAppGOStartPositionCopType::~CAppGOStartPositionCopType() = default;

std::int32_t CAppGOStartPositionCopType::CopTypeOf(const VoskString& name)
{
    // The "Cop Type" names.
    static const struct {
        const char* name;
        std::int32_t id;
    } kTypes[] = {{"State", AppCopStartPosition::COP_STATE}, {"FBI", AppCopStartPosition::COP_FBI}};
    // "fbi" matches the second entry and gives 2; a name that matches neither falls through to
    // COP_STATE.
    for (const auto& type : kTypes)
        if (strcasecmp(type.name, name.GetChars()) == 0)
            return type.id;
    return AppCopStartPosition::COP_STATE;
}

CVoskGameObject* CAppGOStartPositionCopType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                          CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    AppCopStartPosition record;
    record.m_spNode = node;
    if (const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Cop") : nullptr)
        record.m_iCopType = CopTypeOf(section->GetString("Type", "State"));
    // Cop records have no order key and stay in the order their nodes were read.
    m_aPositions.push_back(std::move(record));
    HideStartMarkerNode(node);
    return nullptr;
}
