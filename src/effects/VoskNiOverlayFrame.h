// One draw of screen polygons after the scene, for many polygons at once:
// the view (viewport and frustum) of a camera is set on its renderer when
// the first polygon is drawn, and the draw is closed once, when the frame
// object ends. Corona sprites and depth-probe queries of a pass share one
// such draw instead of opening one per polygon.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"

class NiCamera;
class NiRenderer;
class NiScreenPolygon;

class CVoskNiOverlayFrame : public CVoskObjectNoCopy {
public:
    // The polygons are drawn through the camera's renderer with its viewport
    // and frustum (its own place does not matter to screen polygons).
    explicit CVoskNiOverlayFrame(NiCamera* camera);
    ~CVoskNiOverlayFrame();

    // True when this draw serves the camera: the same renderer, viewport and
    // frustum.
    bool Serves(const NiCamera* camera) const;
    // Draws the polygon with its own properties; false without a renderer.
    bool Draw(NiScreenPolygon* polygon);
    // Ends the draw now (the next Draw opens it again).
    void Close();

private:
    NiPointer<NiCamera> m_spView;
    NiPointer<NiRenderer> m_spRenderer;
    bool m_bOpen = false;
};
