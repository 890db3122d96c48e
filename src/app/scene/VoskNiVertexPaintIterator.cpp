// Car colour painting.
#include "app/scene/VoskNiVertexPaintIterator.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"

namespace {

// References to the material that the drawing states of the object's own
// subtree hold: they do not make it shared with anything else.
unsigned int CountStateReferences(const NiAVObject* object, const NiProperty* material)
{
    unsigned int count = 0;
    const NiPropertyState* state = object->GetPropertyState();
    if (state && state->GetProperty(NiProperty::MATERIAL) == material)
        ++count;
    if (const NiNode* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
            if (const NiAVObject* child = node->GetAt(i))
                count += CountStateReferences(child, material);
        }
    }
    return count;
}

} // namespace

CVoskNiVertexPaintIterator::CVoskNiVertexPaintIterator(std::uint32_t operation, std::uint32_t target,
                                                       const VoskColorSet& palette,
                                                       const VoskColorSet& previous, bool undo)
    : m_uiOperation(operation), m_kPrevious(previous), m_kPalette(palette), m_uiTarget(target),
      m_ucUndo(undo ? 1 : 0)
{
}

// The text counts colours from 1 and the result from 0, with -1 for no colour. With four palette
// entries, "3" gives 2, while "9" and "-2" fall back to entry 0; "0" gives -1, as does a missing
// key or an empty palette.
int CVoskNiVertexPaintIterator::GetColorIndex(const NiAVObject* node) const
{
    if (!*GetNodeUserTextPtr(node))
        return -1;
    const VoskString value = GetNodeProperty(node, "CarLook", "ColorIndex", "");
    if (value.IsEmpty())
        return -1;
    const int n = value.ToInt();
    if (n == 0)
        return -1;
    const int size = static_cast<int>(m_kPalette.GetSize());
    if (n >= 1 && n <= size)
        return n - 1;
    return size > 0 ? 0 : -1;
}

// Recovers the grey that a colour had before it was multiplied by the previous palette entry.
// Since a grey has equal channels, one usable channel is enough: grey 0.5 under the tint (0.8,
// 0.4, 0) became (0.4, 0.2, 0), and red gives back 0.4 / 0.8 = 0.5. On false, the output is left
// as it was.
bool CVoskNiVertexPaintIterator::Untint(const NiColor& color, int index, float& grey) const
{
    // A previous set without this entry gives nothing to divide out.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_kPrevious.GetSize())
        return false;
    const NiColor& p = m_kPrevious[static_cast<std::uint32_t>(index)];
    const float channels[3][2] = {{color.r, p.r}, {color.g, p.g}, {color.b, p.b}};
    for (const auto& c : channels) {
        // A zero tint would divide by zero and a zero colour tells nothing about the grey, so such
        // channels are passed over.
        if (c[0] > 0.0f && c[1] > 0.0f) {
            grey = c[0] / c[1];
            return true;
        }
    }
    return false;
}

void CVoskNiVertexPaintIterator::Traverse(NiAVObject* object)
{
    if (!object)
        return;
    bool descend = true;
    Visit(object, descend);
    NiNode* node = descend ? NiDynamicCast<NiNode>(object) : nullptr;
    if (!node)
        return;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (NiAVObject* child = node->GetAt(i))
            Traverse(child);
}

void CVoskNiVertexPaintIterator::Visit(NiAVObject* object, bool&)
{
    if (m_uiTarget == PAINT_TARGET_MATERIALS)
        VisitMaterial(object);
    else if (m_uiTarget == PAINT_TARGET_VERTEX_COLORS)
        VisitVertexColors(object);
}

// Paints the diffuse colour of the object's own material. Greying needs no colour index, whereas
// tinting leaves the material alone when no index is found.
void CVoskNiVertexPaintIterator::VisitMaterial(NiAVObject* object)
{
    NiMaterialProperty* material =
        static_cast<NiMaterialProperty*>(object->GetProperty(NiProperty::MATERIAL));
    if (!material)
        return;
    // A material shared with another model (or a cache's master copy) is
    // replaced by a copy of its own before it is painted.
    if (material->GetRefCount() > 1 + CountStateReferences(object, material)) {
        // The 1 in the test stands for the object's own hold on the material. With one drawing
        // state in the subtree also holding it, a count of 2 is unshared and a count of 3 leads to
        // a copy.
        NiPointer<NiObject> copy = CloneObject(material);
        NiMaterialProperty* own = NiDynamicCast<NiMaterialProperty>(copy.Get());
        if (!own)
            return;
        object->DetachProperty(material);
        object->AttachProperty(own);
        // The drawing states still refer to the old material until they are rebuilt here.
        object->UpdatePropertyState();
        material = own;
    }
    NiColor diffuse = material->GetDiffuseColor();
    if (m_uiOperation == OPERATION_GREY) {
        const float grey = (diffuse.r + diffuse.g + diffuse.b) * (1.0f / 3.0f);
        material->SetDiffuseColor(NiColor(grey, grey, grey));
        ++m_uiPainted;
        return;
    }
    if (m_uiOperation != OPERATION_TINT)
        return;
    // A node carries its own index text; any other object takes it from its parent.
    NiAVObject* paletteNode = NiIsKindOf<NiNode>(object) ? object : object->GetParent();
    const int index = paletteNode ? GetColorIndex(paletteNode) : -1;
    if (index < 0)
        return;
    float grey = 0.0f;
    // When no grey can be recovered, the tint is multiplied onto the colour as it stands.
    if (m_ucUndo && Untint(diffuse, index, grey))
        diffuse = NiColor(grey, grey, grey);
    const NiColor& tint = m_kPalette[static_cast<std::uint32_t>(index)];
    material->SetDiffuseColor(NiColor(diffuse.r * tint.r, diffuse.g * tint.g, diffuse.b * tint.b));
    ++m_uiPainted;
}

void CVoskNiVertexPaintIterator::VisitVertexColors(NiAVObject* object)
{
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(object);
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    NiColorA* colors = data ? data->GetColors() : nullptr;
    if (!colors)
        return;
    // Found before the operation is looked at, so geometry without an index is not greyed either,
    // unlike materials.
    const int index = geometry->GetParent() ? GetColorIndex(geometry->GetParent()) : -1;
    if (index < 0)
        return;
    const std::uint16_t count = data->GetVertexCount();
    if (m_uiOperation == OPERATION_GREY) {
        for (std::uint16_t v = 0; v < count; ++v) {
            // The plain average of the channels: (0.9, 0.6, 0.3) becomes 0.6 in all three, and
            // alpha is kept.
            const float grey = (colors[v].r + colors[v].g + colors[v].b) * (1.0f / 3.0f);
            colors[v].r = colors[v].g = colors[v].b = grey;
        }
    } else if (m_uiOperation == OPERATION_TINT) {
        const NiColor& tint = m_kPalette[static_cast<std::uint32_t>(index)];
        for (std::uint16_t v = 0; v < count; ++v) {
            float grey = 0.0f;
            if (m_ucUndo && Untint(NiColor(colors[v].r, colors[v].g, colors[v].b), index, grey))
                colors[v].r = colors[v].g = colors[v].b = grey;
            colors[v].r *= tint.r;
            colors[v].g *= tint.g;
            colors[v].b *= tint.b;
        }
    } else {
        return;
    }
    // Reached only after a grey or tint pass, so an unknown operation neither marks the data nor
    // counts as painted.
    data->MarkChanged(NiGeometryData::COLOR_MASK);
    ++m_uiPainted;
}

// Paints a model in one of two ways. A new model, or a set repaint flag, gets a grey pass and then
// a tint pass; otherwise a single pass divides out the previous colours and multiplies in the new
// ones. The second way depends on the stored colours being those last applied to this same model,
// which is why a change of model forces the first.
std::uint32_t VertexPaintSettings::Apply(NiNode* model, const VoskColorSet& colors)
{
    if (model != m_spModel) {
        m_spModel = model;
        m_ucRepaintAll = 1;
    }
    std::uint32_t painted = 0;
    const VoskColorSet none;
    if (m_ucRepaintAll) {
        CVoskNiVertexPaintIterator grey(CVoskNiVertexPaintIterator::OPERATION_GREY, m_uiTarget, colors, none,
                                        false);
        // The whole model must be grey before tinting, since a tint multiplies what it finds. Only
        // the tint pass is counted in the result.
        grey.Traverse(model);
        CVoskNiVertexPaintIterator tint(CVoskNiVertexPaintIterator::OPERATION_TINT, m_uiTarget, colors, none,
                                        false);
        tint.Traverse(model);
        m_ucRepaintAll = 0;
        painted = tint.GetPaintedCount();
    } else {
        CVoskNiVertexPaintIterator tint(CVoskNiVertexPaintIterator::OPERATION_TINT, m_uiTarget, colors,
                                        m_kPrevious, true);
        tint.Traverse(model);
        painted = tint.GetPaintedCount();
    }
    // Skips copying the set onto itself when the caller passes the stored colours back in.
    if (&colors != &m_kPrevious)
        m_kPrevious = colors;
    return painted;
}
