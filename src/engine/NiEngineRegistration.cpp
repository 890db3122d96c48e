// The engine's explicit class registration. Each streamable class adds its
// create function here as it joins the engine.
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimationRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiRenderRegistration.h"
#include "engine/scene/NiNode.h"

// Render-state properties.
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiDitherProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiRendererSpecificProperty.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiSpecularProperty.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiWireframeProperty.h"
#include "engine/scene/NiZBufferProperty.h"

// Lights and special nodes.
#include "engine/scene/NiBillboardNode.h"
#include "engine/scene/NiFltAnimationNode.h"
#include "engine/scene/NiLODNode.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiSortAdjustNode.h"
#include "engine/scene/NiSwitchNode.h"

// Textures and texture-based properties and effects.
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiBltSource.h"
#include "engine/texture/NiSourceTexture.h"
#include "engine/texture/NiTextureServices.h"

// Geometry.
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiSkinPartition.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"

// Fills the stream's loader registry by pairing class names with the functions that create an
// empty object of that class. Beside the loaders it installs a few hooks that hand scene, fade and
// texture functions over to other engine classes. It ends by calling the render and animation
// registration functions, which add their own classes. A static flag lets the body run once per
// process, so later calls return without touching the registries. The call has to come before the
// first scene file is read, because the loaders are not entered anywhere else in this function's
// callers' stead.
void NiRegisterEngineClasses()
{
    // A plain bool without a lock: the first call has to finish before another thread may make
    // one.
    static bool s_bRegistered = false;
    if (s_bRegistered)
        return;
    // Set before the first registration, so a nested call made from one of the steps below would
    // return at once.
    s_bRegistered = true;
    // NiObject and NiObjectNET are abstract to the stream and have no create
    // function; the concrete classes register here.
    NiStream::RegisterLoader("NiExtraData", NiExtraData::CreateObject);
    // Each concrete class needs an entry of its own; the entry for NiExtraData does not cover the
    // classes related to it.
    NiStream::RegisterLoader("NiStringExtraData", NiStringExtraData::CreateObject);
    NiStream::RegisterLoader("NiVertWeightsExtraData", NiVertWeightsExtraData::CreateObject);

    // Images.
    NiStream::RegisterLoader("NiPalette", NiPalette::CreateObject);
    NiStream::RegisterLoader("NiPixelData", NiPixelData::CreateObject);

    // Scene graph.
    NiStream::RegisterLoader("NiNode", NiNode::CreateObject);
    // This passes a function and adds no loader. The hook belongs to NiAVObject, for which no
    // create function is registered here.
    NiStream::SetOldFileHook(NiAVObject::ComputeRootUpdateFlags);

    // Render-state properties.
    NiStream::RegisterLoader("NiAlphaProperty", NiAlphaProperty::CreateObject);
    // Nothing ties the string to the function beside it: a line with the name of one class and the
    // CreateObject of another would still compile. Both have to be changed together when a line is
    // copied.
    NiStream::RegisterLoader("NiZBufferProperty", NiZBufferProperty::CreateObject);
    NiStream::RegisterLoader("NiStencilProperty", NiStencilProperty::CreateObject);
    NiStream::RegisterLoader("NiWireframeProperty", NiWireframeProperty::CreateObject);
    NiStream::RegisterLoader("NiDitherProperty", NiDitherProperty::CreateObject);
    NiStream::RegisterLoader("NiShadeProperty", NiShadeProperty::CreateObject);
    NiStream::RegisterLoader("NiSpecularProperty", NiSpecularProperty::CreateObject);
    NiStream::RegisterLoader("NiMaterialProperty", NiMaterialProperty::CreateObject);
    NiStream::RegisterLoader("NiVertexColorProperty", NiVertexColorProperty::CreateObject);
    NiStream::RegisterLoader("NiFogProperty", NiFogProperty::CreateObject);
    NiStream::RegisterLoader("NiRendererSpecificProperty", NiRendererSpecificProperty::CreateObject);

    // Lights, and the nodes that switch, pick by distance, flip, face the
    // camera or adjust sorting.
    NiStream::RegisterLoader("NiAmbientLight", NiAmbientLight::CreateObject);
    // The four concrete lights are listed one by one, and NiLight itself gets no entry here.
    NiStream::RegisterLoader("NiDirectionalLight", NiDirectionalLight::CreateObject);
    NiStream::RegisterLoader("NiPointLight", NiPointLight::CreateObject);
    NiStream::RegisterLoader("NiSpotLight", NiSpotLight::CreateObject);
    NiStream::RegisterLoader("NiSwitchNode", NiSwitchNode::CreateObject);
    NiStream::RegisterLoader("NiLODNode", NiLODNode::CreateObject);
    NiStream::RegisterLoader("NiFltAnimationNode", NiFltAnimationNode::CreateObject);
    NiStream::RegisterLoader("NiBillboardNode", NiBillboardNode::CreateObject);
    NiStream::RegisterLoader("NiSortAdjustNode", NiSortAdjustNode::CreateObject);

    // Textures and texture-based properties and effects; every load ends with
    // the precache pass over the textures it read.
    NiStream::RegisterLoader("NiSourceTexture", NiSourceTexture::CreateObject);
    NiStream::RegisterLoader("NiBltSource", NiBltSource::CreateObject);
    NiStream::RegisterLoader("NiTexturingProperty", NiTexturingProperty::CreateObject);
    NiStream::RegisterLoader("NiFadeProperty", NiFadeProperty::CreateObject);
    NiStream::RegisterLoader("NiTextureEffect", NiTextureEffect::CreateObject);
    // The fade logic reaches NiAVObject and NiGeometry through function pointers set here; until
    // this runs, neither has been given these functions by this start-up step.
    NiAVObject::SetFadeLevelFunction(NiFadeProperty::ComputeFadeLevelOf);
    // The lambda captures nothing, so it can serve as a plain function pointer. The cast is
    // unchecked: whoever calls the hook must pass a property that really is an NiFadeProperty,
    // since any other type would be undefined behaviour.
    NiGeometry::SetFadeStateFunction([](NiProperty* fade, NiPropertyState* state) {
        return static_cast<NiFadeProperty*>(fade)->ApplyToState(state);
    });
    NiSetTexturePrecacheFunction(VoskPrecacheTextureFiles);

    // Triangle geometry.
    NiStream::RegisterLoader("NiTriShape", NiTriShape::CreateObject);
    // A shape and its data are separate objects in the stream, so both need a loader; the same
    // holds for the triangle, strip and line pairs below.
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
    // Skinning is spread over three classes, and each is created through its own entry.
    NiStream::RegisterLoader("NiSkinData", NiSkinData::CreateObject);
    NiStream::RegisterLoader("NiSkinInstance", NiSkinInstance::CreateObject);
    NiStream::RegisterLoader("NiSkinPartition", NiSkinPartition::CreateObject);

    // Cameras, screen overlays and accumulators.
    NiRegisterRenderClasses();

    // Animation keys, key data and controllers.
    NiRegisterAnimationClasses();
}
