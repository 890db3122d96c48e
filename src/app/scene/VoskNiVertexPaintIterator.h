// Car colour painting: parts whose node text names a palette entry
// ([CarLook] "ColorIndex", 1-based) are greyed and then tinted with the
// chosen colour set; a repaint divides the previous colour out first. The
// target is the vertex colours of the geometry or the materials' diffuse.
#pragma once

#include "app/scene/VoskNiObjectIterator.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"

#include <cstdint>

class NiNode;

using VoskColorSet = CVoskArray<NiColor>;

enum : std::uint32_t {
    PAINT_TARGET_MATERIALS = 1,
    PAINT_TARGET_VERTEX_COLORS = 2,
};

class CVoskNiVertexPaintIterator : public CVoskNiObjectIterator {
public:
    enum : std::uint32_t {
        OPERATION_GREY = 0,
        OPERATION_TINT = 1,
    };

    CVoskNiVertexPaintIterator(std::uint32_t operation, std::uint32_t target, const VoskColorSet& palette,
                               const VoskColorSet& previous, bool undo);

    void Visit(NiAVObject* object, bool& descend) override;
    // Painting detaches nothing it visits, so its walk keeps no path of them.
    void Traverse(NiAVObject* object) override;
    std::uint32_t GetPaintedCount() const { return m_uiPainted; }

    // The 0-based palette entry the node names; -1 for none.
    int GetColorIndex(const NiAVObject* node) const;

private:
    void VisitMaterial(NiAVObject* object);
    void VisitVertexColors(NiAVObject* object);
    // The grey level before the previous tint, from the first channel that
    // both the colour and the previous tint have; false when none has.
    bool Untint(const NiColor& color, int index, float& grey) const;

    std::uint32_t m_uiOperation;
    VoskColorSet m_kPrevious;
    VoskColorSet m_kPalette;
    std::uint32_t m_uiTarget;
    std::uint8_t m_ucUndo;
    std::uint32_t m_uiPainted = 0;
};

// One painter record per car: the model painted last and its colour set.
class VertexPaintSettings {
public:
    // Paints the model with the colour set; returns the number of objects the
    // tint pass painted.
    std::uint32_t Apply(NiNode* model, const VoskColorSet& colors);

    NiPointer<NiNode> m_spModel;
    std::uint8_t m_ucRepaintAll = 1;
    VoskColorSet m_kPrevious;
    std::uint32_t m_uiTarget = PAINT_TARGET_VERTEX_COLORS;
};
