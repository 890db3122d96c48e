// The engine's explicit class registration. Each streamable class adds its
// create function here as it joins the engine.
#include "engine/core/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiSkinPartition.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"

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

    // Triangle geometry.
    NiStream::RegisterLoader("NiTriShape", NiTriShape::CreateObject);
    NiStream::RegisterLoader("NiTriShapeData", NiTriShapeData::CreateObject);
    NiStream::RegisterLoader("NiTriShapeDynamicData", NiTriShapeDynamicData::CreateObject);
    NiStream::RegisterLoader("NiTriangles", NiTriangles::CreateObject);
    NiStream::RegisterLoader("NiTrianglesData", NiTrianglesData::CreateObject);

    // Strips, lines and skinning.
    NiStream::RegisterLoader("NiTriStrip", NiTriStrip::CreateObject);
    NiStream::RegisterLoader("NiTriStripData", NiTriStripData::CreateObject);
    NiStream::RegisterLoader("NiTriStrips", NiTriStrips::CreateObject);
    NiStream::RegisterLoader("NiTriStripsData", NiTriStripsData::CreateObject);
    NiStream::RegisterLoader("NiLines", NiLines::CreateObject);
    NiStream::RegisterLoader("NiLinesData", NiLinesData::CreateObject);
    NiStream::RegisterLoader("NiSkinData", NiSkinData::CreateObject);
    NiStream::RegisterLoader("NiSkinInstance", NiSkinInstance::CreateObject);
    NiStream::RegisterLoader("NiSkinPartition", NiSkinPartition::CreateObject);
}
