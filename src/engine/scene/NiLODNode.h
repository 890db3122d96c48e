// Level-of-detail node: a switch node that picks its child at draw time from
// the camera's distance to a centre, with one near/far range per child slot.
// Ranges are in model units and scale with the node's world scale.
#pragma once

#include "engine/scene/NiSwitchNode.h"

class NiLODNode : public NiSwitchNode {
public:
    NiDeclareTypeRecord

        // Near and far distances as stored, and their squares in world units as
        // of the latest world-transform update.
        struct Range {
        float m_fNear;
        float m_fFar;
        float m_fWorldNearSqr;
        float m_fWorldFarSqr;
    };

    NiLODNode();
    ~NiLODNode() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void Draw(NiCamera* camera) override;
    bool FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    int TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    void UpdateWorldTransform() override;

    const NiPoint3& GetLODCenter() const { return m_kCenter; }
    void SetLODCenter(const NiPoint3& center) { m_kCenter = center; }
    const NiPoint3& GetWorldLODCenter() const { return m_kWorldCenter; }

    unsigned int GetRangeCount() const { return m_uiRangeCount; }
    const Range& GetRange(unsigned int index) const { return m_pkRanges[index]; }
    // Replaces the ranges by count new ones at (0, 0).
    void SetRangeCount(unsigned int count);
    // Sets the stored distances of an existing range; the world values
    // follow at the next world-transform update.
    void SetRange(unsigned int index, float nearDistance, float farDistance);

    // Chooses the child for the camera: the highest slot whose range holds
    // the adjusted distance, or -1.
    void SelectChild(NiCamera* camera);

protected:
    void CompactSwitchState() override;

    NiPoint3 m_kCenter;
    NiPoint3 m_kWorldCenter;
    Range* m_pkRanges;
    unsigned int m_uiRangeCount;
};
