// Two-way arrows (see VoskGameObjectTwoWayArrow.h).
#include "trackside/VoskGameObjectTwoWayArrow.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameObjectPlaceHolder.h"

namespace {

// The entry's value, the entry created empty when missing.
VoskString EntryText(CVoskIniSection* section, const char* key)
{
    CVoskIniEntry* entry = section->GetEntry(key, "");
    return entry ? entry->GetValue() : VoskString();
}

} // namespace

// Swaps a placeholder node of the track for the model that suits the driving side. The side is
// fixed when the type is built, and all arrows of one type share its geometry cache. CreateObject
// fills a replace request from one ini section and lets the request build the result.
CVoskGameObjectTwoWayArrowType::CVoskGameObjectTwoWayArrowType(bool normalSide)
    : CVoskGameObjectType(VoskString("Arrow")), m_ucNormalSide(normalSide ? 1 : 0),
      m_spCache(new CVoskNiGeometryCache("CVoskGameObjectTwoWayArrowType", false, false))
{
}

CVoskGameObjectTwoWayArrowType::~CVoskGameObjectTwoWayArrowType() = default;

CVoskGameObject* CVoskGameObjectTwoWayArrowType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel* level,
                                                              CApplication* application)
{
    NiNode* holder = NiDynamicCast<NiNode>(node);
    if (!holder || !nodeIni)
        return nullptr;
    // Keeps the placeholder alive until the function returns, even if the replacement drops it
    // from the scene.
    NiPointer<NiAVObject> hold(node);
    CVoskIniSection* section = nodeIni->GetSection(m_ucNormalSide ? "ReplaceNormal" : "ReplaceReversed");
    if (!section)
        return nullptr;
    // The request refuses a file name that leaves the data roots.
    CVoskReplaceRequest request;
    request.m_sTypeName = EntryText(section, "Type");
    request.m_sFileName = EntryText(section, "FileName");
    request.m_sObjectName = EntryText(section, "ObjectName");
    request.m_spPlaceHolder = holder;
    request.m_spCache = m_spCache;
    CVoskGameObject* object = request.CreateGameObject(level, application, false);
    // A plain pointer: the request's own reference keeps the model alive while it is marked and
    // wrapped below.
    NiAVObject* made = request.m_spResult;
    if (NiNode* madeNode = NiDynamicCast<NiNode>(made))
        MarkStaticTriGeometryTree(madeNode, application ? application->GetRenderer() : nullptr);
    // Three outcomes meet here: a game object from the request is returned as it is, no model at
    // all gives null, and a model without a game object is wrapped in an arrow below.
    if (object || !made)
        return object;
    auto* arrow = new CVoskGameObjectTwoWayArrow(VoskString("TwoWayArrow"), this);
    arrow->SetNode(made, 2);
    arrow->SetVizType(2);
    return arrow;
}
