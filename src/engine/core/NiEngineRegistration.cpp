// The engine's explicit class registration. Each streamable class adds its
// create function here as it joins the engine.
#include "engine/core/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiStream.h"

#include "engine/core/NiBillboardNode.h"
#include "engine/core/NiFltAnimationNode.h"
#include "engine/core/NiLODNode.h"
#include "engine/core/NiLight.h"
#include "engine/core/NiSortAdjustNode.h"
#include "engine/core/NiSwitchNode.h"

void NiRegisterEngineClasses()
{
    static bool s_bRegistered = false;
    if (s_bRegistered)
        return;
    s_bRegistered = true;
    // NiObject and NiObjectNET are abstract to the stream and have no create
    // function; the concrete classes register here.
    NiStream::RegisterLoader("NiExtraData", NiExtraData::CreateObject);
    NiStream::RegisterLoader("NiStringExtraData", NiStringExtraData::CreateObject);
    NiStream::RegisterLoader("NiVertWeightsExtraData", NiVertWeightsExtraData::CreateObject);

    // Scene graph.
    NiStream::RegisterLoader("NiNode", NiNode::CreateObject);
    NiStream::SetOldFileHook(NiAVObject::ComputeRootUpdateFlags);

    // Lights, and the nodes that switch, pick by distance, flip, face the
    // camera or adjust sorting.
    NiStream::RegisterLoader("NiAmbientLight", NiAmbientLight::CreateObject);
    NiStream::RegisterLoader("NiDirectionalLight", NiDirectionalLight::CreateObject);
    NiStream::RegisterLoader("NiPointLight", NiPointLight::CreateObject);
    NiStream::RegisterLoader("NiSpotLight", NiSpotLight::CreateObject);
    NiStream::RegisterLoader("NiSwitchNode", NiSwitchNode::CreateObject);
    NiStream::RegisterLoader("NiLODNode", NiLODNode::CreateObject);
    NiStream::RegisterLoader("NiFltAnimationNode", NiFltAnimationNode::CreateObject);
    NiStream::RegisterLoader("NiBillboardNode", NiBillboardNode::CreateObject);
    NiStream::RegisterLoader("NiSortAdjustNode", NiSortAdjustNode::CreateObject);
}
