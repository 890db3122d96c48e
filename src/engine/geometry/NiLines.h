// Geometry drawn as polylines through the vertices of its NiLinesData. Lines
// are lit by the scene's lights but take no projected textures, environment
// or fog maps.
#pragma once

#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiLinesData.h"

class NiLines : public NiGeometry {
public:
    NiDeclareTypeRecord

    // No data, for scene-file reading and copies.
    NiLines();
    explicit NiLines(NiLinesData* data);

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    // Keeps only the lights of a state that carries texture effects.
    void SetEffectState(NiDynamicEffectState* state) override;
    void Draw(NiCamera* camera) override;

protected:
    const NiTypeRecord* GetModelDataType() const override;
};
