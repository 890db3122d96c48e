// Morphing: blends weighted morph targets into a geometry's vertices. The
// update only marks the controller dirty; the vertices are computed when the
// target geometry is drawn, so undrawn geometry costs nothing.
#pragma once

#include "engine/animation/NiKeyData.h"
#include "engine/scene/NiTimeController.h"

class NiMorpherController : public NiTimeController {
public:
    NiDeclareTypeRecord

        ~NiMorpherController() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void UpdateAtTime(float time) override;
    void EnsureRangeKeys(const NiControllerRange& range) override;
    bool AcceptsTarget(NiObjectNET* target) const override;

    // The vertex array the morph writes, or null.
    virtual NiPoint3* GetTargetVertices() = 0;
    // Fits the target's model bound to every morph target.
    virtual void UpdateMorphBound() = 0;

    // Sums the weighted targets at mapped time s into the target vertices.
    void ApplyMorph(float s);

    NiMorphData* GetMorphData() const { return m_spMorphData; }
    void SetMorphData(NiMorphData* data);
    bool GetAlwaysUpdate() const { return m_bAlwaysUpdate; }
    void SetAlwaysUpdate(bool always) { m_bAlwaysUpdate = always; }
    bool NeedsUpdate() const { return m_bNeedsUpdate; }

protected:
    NiMorpherController() = default;
    // Vertex count of the target the morph writes.
    virtual unsigned int GetTargetVertexCount() const = 0;

    NiPointer<NiMorphData> m_spMorphData;
    bool m_bNeedsUpdate = false;
    bool m_bAlwaysUpdate = false;
};

class NiGeomMorpherController : public NiMorpherController {
public:
    NiDeclareTypeRecord

        // Class bit 4: recompute the normals after a morph.
        enum : std::uint16_t {
        UPDATE_NORMALS_MASK = 0x0010
    };

    NiGeomMorpherController() = default;
    static NiObject* CreateObject() { return new NiGeomMorpherController; }

    NiObject* CreateCopy() override;
    bool RegisterForSave(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void SetTargetObject(NiObjectNET* target) override;
    void OnTargetDrawn() override;
    bool AcceptsTarget(NiObjectNET* target) const override;
    NiPoint3* GetTargetVertices() override;
    void UpdateMorphBound() override;

protected:
    unsigned int GetTargetVertexCount() const override;
};
