// Scene-file class registrations.
#include "app/scene/SceneClassRegistration.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"

#include <vector>

namespace {

// Registers the streamable classes once and lets other subsystems join in through hooks, whichever
// side comes first. RegisterSceneFileClasses and AddSceneClassRegistration share one
// RegistrationState: hooks added early wait in its list, and later ones run as they arrive. This
// name table stands apart from that: GetSceneFileClassNames hands it out, but registration does
// not read it, so adding a name here registers nothing.
constexpr const char* kClassNames[] = {
    "NiExtraData",
    "NiNode",
    "NiScreenPolygon",
    "NiTexturingProperty",
    "NiScreenTexture",
    "NiCamera",
    "NiClusterAccumulator",
    "NiAlphaAccumulator",
    "NiAlphaProperty",
    "NiAmbientLight",
    "NiBillboardNode",
    "NiPalette",
    "NiPixelData",
    "NiBltSource",
    "NiDirectionalLight",
    "NiDitherProperty",
    "NiSwitchNode",
    "NiFltAnimationNode",
    "NiFogProperty",
    "NiSkinPartition",
    "NiSkinData",
    "NiSkinInstance",
    "NiFadeProperty",
    "NiLinesData",
    "NiLines",
    "NiLODNode",
    "NiMaterialProperty",
    "NiPointLight",
    "NiRendererSpecificProperty",
    "NiShadeProperty",
    "NiSortAdjustNode",
    "NiSourceTexture",
    "NiSpecularProperty",
    "NiSpotLight",
    "NiStencilProperty",
    "NiStringExtraData",
    "NiTextureEffect",
    "NiTrianglesData",
    "NiTriangles",
    "NiTriShapeData",
    "NiTriShape",
    "NiTriShapeDynamicData",
    "NiTriStripData",
    "NiTriStrip",
    "NiTriStripsData",
    "NiTriStrips",
    "NiVertexColorProperty",
    "NiVertWeightsExtraData",
    "NiWireframeProperty",
    "NiZBufferProperty",
    "NiVoskShadowSkinStreamable",
    "NiVoskWaypointsStreamable",
    "NiVoskChunkListStreamable",
    "NiVoskPhysicsStreamable",
    "NiPosData",
    "NiFloatData",
    "NiPathController",
    "NiAlphaController",
    "NiColorData",
    "NiFlipController",
    "NiMorphData",
    "NiGeomMorpherController",
    "NiKeyframeData",
    "NiKeyframeController",
    "NiTextKeyExtraData",
    "NiSequence",
    "NiKeyframeManager",
    "NiLookAtController",
    "NiMaterialColorController",
    "NiSequenceStreamHelper",
    "NiUVData",
    "NiUVController",
};

struct RegistrationState {
    // Set when registration begins and not cleared again.
    bool m_bRegistered = false;
    // In the order added, each function once.
    std::vector<SceneClassRegistrationHook> m_kHooks;
};

RegistrationState& SceneClassState()
{
    // Built on the first call, so a hook added from another file's static initializer still finds
    // a constructed list.
    static RegistrationState s_kState;
    return s_kState;
}

} // namespace

const char* const* GetSceneFileClassNames(unsigned int& count)
{
    // The table has no null at its end, so callers must stop at count.
    count = static_cast<unsigned int>(sizeof(kClassNames) / sizeof(kClassNames[0]));
    return kClassNames;
}

void RegisterSceneFileClasses()
{
    RegistrationState& state = SceneClassState();
    if (state.m_bRegistered)
        return;
    // Set before the work starts, so a hook that calls this function again returns at once instead
    // of recursing.
    state.m_bRegistered = true;
    // The engine's classes (and, through the engine, its animation classes
    // and key types), then the camera and the subsystems' own classes.
    NiRegisterEngineClasses();
    NiStream::RegisterLoader("NiCamera", NiCamera::CreateObject);
    // Hooks run last, in the order they were added, when the engine's loaders are already in
    // place.
    for (SceneClassRegistrationHook hook : state.m_kHooks)
        hook();
}

void AddSceneClassRegistration(SceneClassRegistrationHook hook)
{
    RegistrationState& state = SceneClassState();
    if (!hook)
        return;
    // Hooks are told apart by function address; a known one is neither stored nor run again.
    for (SceneClassRegistrationHook known : state.m_kHooks) {
        if (known == hook)
            return;
    }
    state.m_kHooks.push_back(hook);
    // RegisterSceneFileClasses returns early from now on, so a late hook has to run here. A hook
    // added before registration runs in the loop there, one added after it runs here, and adding
    // either again ends at the search above.
    if (state.m_bRegistered)
        hook();
}
