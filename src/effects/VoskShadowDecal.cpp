// Decal shadow shapes, their placement and the race-chunk shift.
#include "effects/VoskShadowDecal.h"

#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiTexture.h"
#include "level/VoskGameObject.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"

#include <algorithm>

namespace {

// Allocates the four arrays with new[] and leaves them to the caller, which hands them to the
// shape's data. A count of 0 still allocates one element each, so no pointer is null.
void MakeArrays(std::uint16_t n, NiPoint3*& positions, NiColorA*& colors, NiPoint2*& textures,
                std::uint16_t*& list)
{
    positions = new NiPoint3[n > 0 ? n : 1]();
    colors = new NiColorA[n > 0 ? n : 1];
    textures = new NiPoint2[n > 0 ? n : 1]();
    list = new std::uint16_t[n > 0 ? n : 1];
    for (std::uint16_t i = 0; i < n; ++i) {
        colors[i] = NiColorA(0.0f, 0.0f, 0.0f, 1.0f);
        // The list is the identity, so triangle t uses vertices 3t to 3t + 2 and no vertex is
        // shared. Clipped triangles can thus be written one after another without touching the
        // list.
        list[i] = i;
    }
}

} // namespace

NiPointer<NiTriShape> MakeShadowShape(const char* name, std::uint16_t vertices, NiTexture* texture)
{
    NiPoint3* positions;
    NiColorA* colors;
    NiPoint2* textures;
    std::uint16_t* list;
    MakeArrays(vertices, positions, colors, textures, list);
    // Dynamic data: only the first (active) triangles are drawn.
    NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
    data->SetArrays(vertices, positions, nullptr, colors, textures);
    // The division rounds down: 10 vertices make 3 triangles and leave the last vertex unused.
    data->SetTriangles(static_cast<std::uint16_t>(vertices / 3), list);
    // Nothing is drawn until code that fills in vertices raises this count, although all vertices
    // count as active.
    data->SetActiveTriangleCount(0);
    data->SetActiveVertexCount(vertices);
    data->SetChangeFlags(NiGeometryData::ALL_MASK);
    NiPointer<NiTriShape> shape = new NiTriShape(data);
    shape->SetName(name);
    if (texture) {
        auto* texturing = new NiTexturingProperty;
        texturing->SetApplyMode(2);
        texturing->SetBaseTexture(texture);
        texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
        texturing->SetBaseClampMode(0);
        shape->AttachProperty(texturing);
    }
    auto* depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(false);
    shape->AttachProperty(depth);
    auto* vertexColor = new NiVertexColorProperty;
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(vertexColor);
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(0x00ED);
    alpha->SetTestRef(4);
    shape->AttachProperty(alpha);
    // This follows the last AttachProperty, so the state it gathers includes every property set
    // above.
    shape->UpdatePropertyState();
    shape->UpdateDownward(-1.0f, true);
    return shape;
}

void ResizeShadowShape(NiTriShape* shape, std::uint16_t vertices)
{
    auto* data = static_cast<NiTriShapeData*>(shape->GetModelData());
    NiPoint3* positions;
    NiColorA* colors;
    NiPoint2* textures;
    std::uint16_t* list;
    MakeArrays(vertices, positions, colors, textures, list);
    // The smaller count bounds the copy both ways. Growing from 12 to 30 vertices copies 12 and
    // leaves the rest at their MakeArrays defaults; shrinking from 30 to 12 drops the last 18.
    const std::uint16_t keep = std::min(vertices, data->GetVertexCount());
    for (std::uint16_t i = 0; i < keep; ++i) {
        positions[i] = data->GetVertices()[i];
        // The old data may lack colours or texture coordinates; the new arrays then keep their
        // defaults.
        if (data->GetColors())
            colors[i] = data->GetColors()[i];
        if (data->GetTextures())
            textures[i] = data->GetTextures()[i];
    }
    // Read before the arrays are replaced and set again afterwards. With 10 drawn triangles and a
    // new size of 12 vertices, min(4, 10) leaves 4 drawn.
    const std::uint16_t active = std::min<std::uint16_t>(vertices / 3, data->GetActiveTriangleCount());
    data->Replace(vertices, positions, nullptr, colors, textures, false);
    data->ReplaceTriangles(static_cast<std::uint16_t>(vertices / 3), list);
    data->SetActiveTriangleCount(active);
    data->SetActiveVertexCount(vertices);
    data->MarkChanged(NiGeometryData::ALL_MASK);
}

bool AttachShadowShape(NiTriShape* shape, NiNode* parent)
{
    NiNode* old = shape->GetParent();
    // This also covers a shape without a parent when the new parent is null: nothing moves and
    // nothing is updated.
    if (old == parent)
        return false;
    // Detaching can drop the last reference to the shape, so this one keeps it alive until the
    // function ends.
    NiPointer<NiTriShape> hold(shape);
    if (old) {
        old->DetachChild(shape);
        old->UpdateDownward(-1.0f, true);
    }
    if (parent)
        parent->AttachChild(shape);
    // World transform, properties and effects all depend on the parents above, so they are
    // refreshed after the move. A null parent leaves the shape detached but updated.
    shape->UpdateDownward(-1.0f, true);
    shape->UpdatePropertyState();
    shape->UpdateEffectState();
    return true;
}

void CancelParentTransform(NiTriShape* shape, const NiNode* parent)
{
    if (!parent)
        return;
    // A rotation matrix's transpose is its inverse. For an unrotated parent at (10, 0, 0) the
    // shape gets the translation (-10, 0, 0), so a vertex at (12, 3, 0) comes out at (12, 3, 0) in
    // the world. The result holds until the parent moves.
    const NiMatrix3 inverse = parent->GetWorldRotate().Transposed();
    shape->SetRotate(inverse);
    shape->SetTranslate(-(inverse * parent->GetWorldTranslate()));
}

std::int32_t ShadowChunkHint(const CVoskGameObject* owner)
{
    // The cast gives null for a missing record as well as for one of another type, and both lead
    // to -1.
    const auto* record =
        owner ? dynamic_cast<const CVoskRaceGameObjectVizInfo*>(owner->GetVizRecord()) : nullptr;
    return record ? record->m_iChunk : -1;
}

void ShadowChunkShift(CVoskNiRuntimeLightingManager* manager, const NiPoint3& position, std::int32_t hint,
                      float& dx, float& dy)
{
    // Zeroed first, so each early return below means no shift.
    dx = dy = 0.0f;
    CVoskRaceChunkVizMgr* race = manager ? manager->GetRaceVizMgr() : nullptr;
    CVoskRaceChunkSystem* system = race ? race->GetChunkSystem() : nullptr;
    if (!system)
        return;
    const std::int32_t index = system->FindChunkIndex(position, hint);
    const CVoskRaceChunk* chunk = index >= 0 ? system->GetChunk(index) : nullptr;
    if (!chunk)
        return;
    // The shift is the normal's horizontal part turned by a quarter, times 0.2, with its sign
    // chosen by the side the position is on. For the normal (0, 1, 0) a point in front moves by
    // (-0.2, 0) and one behind by (0.2, 0).
    const float a = chunk->m_kNormal.x, b = chunk->m_kNormal.y;
    if (chunk->IsPointInFront(position)) {
        dx = -0.2f * b;
        dy = 0.2f * a;
    } else {
        dx = 0.2f * b;
        dy = -0.2f * a;
    }
}
