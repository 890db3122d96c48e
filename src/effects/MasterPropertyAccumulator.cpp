// The master property accumulator: its fixed state and its immediate draws.
#include "effects/MasterPropertyAccumulator.h"

#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiTimeController.h"
#include "engine/scene/NiVertexColorProperty.h"

// Draws each triangle geometry the moment it is handed over, without collecting or sorting. The
// constructor builds one property state, and TakeGeometry gives it to the camera's renderer before
// every draw, so the geometry's own properties play no part in the result.
NiImplementTypeRecord(MasterPropertyAccumulator, NiAccumulator);

MasterPropertyAccumulator::MasterPropertyAccumulator() : m_spMasterState(new NiPropertyState)
{
    NiPointer<NiVertexColorProperty> vertexColor = new NiVertexColorProperty;
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    // With vertex colours ignored and only the emissive term used, the output is the same grey
    // whatever lights the scene has.
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spMasterState->SetProperty(vertexColor);

    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetEmittance(NiColor(0.25f, 0.25f, 0.25f));
    material->SetAlpha(0.25f);
    m_spMasterState->SetProperty(material);

    NiPointer<NiShadeProperty> shade = new NiShadeProperty;
    shade->SetSmooth(false);
    m_spMasterState->SetProperty(shade);
}

MasterPropertyAccumulator::~MasterPropertyAccumulator() = default;

NiObject* MasterPropertyAccumulator::CreateCopy()
{
    // The constructor gives the copy a master state of its own; nothing else is carried over here.
    MasterPropertyAccumulator* copy = new MasterPropertyAccumulator;
    AddToCopyMap(copy);
    return copy;
}

bool MasterPropertyAccumulator::TakeGeometry(NiGeometry* geometry)
{
    NiCamera* camera = GetCamera();
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!geometry || !renderer)
        return true;
    renderer->SetPropertyState(m_spMasterState);
    renderer->SetEffectState(nullptr);
    // Inverts the plane state: frustum planes whose bit is clear there are set in the hint, and
    // bits outside the frustum mask are dropped.
    renderer->SetClipPlaneHint(0, 0, 0, ~camera->GetPlaneState() & NiCamera::FRUSTUM_MASK);
    // Controllers hear of the draw before the model data is passed on, so a change they make to it
    // still shows in this draw.
    for (NiTimeController* controller = geometry->GetControllers(); controller;
         controller = controller->GetNext())
        controller->OnTargetDrawn();
    if (NiIsKindOf<NiTriShape>(geometry)) {
        renderer->DrawTriShape(static_cast<NiTriShapeData*>(geometry->GetModelData()),
                               geometry->GetSkinInstance(), geometry->GetWorldTransform(),
                               geometry->GetWorldBound());
    } else if (NiIsKindOf<NiTriStrips>(geometry)) {
        renderer->DrawTriStrips(static_cast<NiTriStripsData*>(geometry->GetModelData()),
                                geometry->GetSkinInstance(), geometry->GetWorldTransform(),
                                geometry->GetWorldBound());
    }
    return true;
}
