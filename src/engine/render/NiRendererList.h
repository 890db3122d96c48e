// The process-wide list of live renderers, and the renderer calls that engine
// objects with renderer-side copies make on every renderer in it. A renderer
// joins the list when it is constructed and leaves it when it is destroyed.
#pragma once

#include "engine/core/NiObject.h"

class NiPalette;
class NiRenderer;

// One node of the renderer list.
struct NiRendererListNode {
    NiRenderer* m_pkRenderer;
    NiRendererListNode* m_pkNext;
};

// Abstract renderer: only the operations the objects here call on it.
class NiRenderer : public NiObject {
public:
    NiRenderer();
    ~NiRenderer() override;

    // Builds this renderer's record for the palette when it has none and links
    // it into the palette's renderer-data list.
    virtual void CreatePaletteData(NiPalette* palette) = 0;

    // Head of the list, oldest renderer first; walks stop at the end or at a
    // node without a renderer.
    static NiRendererListNode* GetListHead() { return ms_pkListHead; }

private:
    static NiRendererListNode* ms_pkListHead;
};
