// Base of the objects that collect geometry during a camera draw and draw it
// later in an order of their own (for example blended geometry back to front).
// An accumulator serves one camera at a time.
#pragma once

#include "engine/core/NiObject.h"

class NiCamera;
class NiGeometry;

class NiAccumulator : public NiObject {
public:
    NiDeclareTypeRecord

        // The base keeps no state worth copying: a copy shares it.
        NiObject*
        CreateCopy() override;

    // Binds the camera; false when another collection is running.
    virtual bool StartCollecting(NiCamera* camera);
    // Draws what was collected since the start and unbinds the camera.
    virtual void FinishCollecting();
    // True when the accumulator keeps the geometry to draw it later; the
    // geometry then ends its draw.
    virtual bool TakeGeometry(NiGeometry* geometry) = 0;

    // The camera being drawn; null while idle.
    NiCamera* GetCamera() const { return m_pkCamera; }

protected:
    NiAccumulator() = default;

    // Not counted: set only between a successful start and its finish, while
    // the camera draw that started the collection holds the camera.
    NiCamera* m_pkCamera = nullptr;
};
