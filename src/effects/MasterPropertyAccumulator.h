// The accumulator a shadow map puts into the renderer while it renders its
// caster into a texture: every triangle geometry is drawn at once with one
// fixed state (flat emissive 0.25 grey, alpha 0.25, vertex colours and
// shading off) in place of its own materials; other geometry is skipped.
#pragma once

#include "engine/render/NiAccumulator.h"
#include "engine/scene/NiPropertyState.h"

class MasterPropertyAccumulator : public NiAccumulator {
public:
    NiDeclareTypeRecord

    MasterPropertyAccumulator();
    ~MasterPropertyAccumulator() override;

    NiObject* CreateCopy() override;
    // Draws the geometry with the master state; always true.
    bool TakeGeometry(NiGeometry* geometry) override;

    NiPropertyState* GetMasterState() const { return m_spMasterState; }

private:
    NiPointer<NiPropertyState> m_spMasterState;
};
