// Billboard node: a grouping node that turns its subtree towards the camera
// each time it is drawn: about its own up axis, fully with the camera, or
// towards the camera's position. The mode travels in the flag word.
#pragma once

#include "engine/scene/NiNode.h"

#include <cstdint>

class NiBillboardNode : public NiNode {
public:
    NiDeclareTypeRecord

        enum FaceMode : unsigned int {
        ALWAYS_FACE_CAMERA = 0,
        ROTATE_ABOUT_UP = 1,
        RIGID_FACE_CAMERA = 2,
        ALWAYS_FACE_CENTER = 3,
        RIGID_FACE_CENTER = 4,
    };
    // The mode's bits in the flag word.
    enum : std::uint16_t {
        MODE_MASK = 0x1C00,
        MODE_POS = 10
    };

    NiBillboardNode();

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void UpdateDownward(float time, bool runControllers) override;
    void UpdateFlaggedDownward(float time) override;
    void UpdateFlaggedRigidDownward(float time) override;
    void Draw(NiCamera* camera) override;
    void UpdateWorldBound() override;

    FaceMode GetMode() const { return static_cast<FaceMode>((m_usFlags & MODE_MASK) >> MODE_POS); }
    void SetMode(FaceMode mode)
    {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~MODE_MASK) | ((mode << MODE_POS) & MODE_MASK));
    }

    // Turns the node for the camera and brings the children up to date with
    // the latest update's time; nothing happens when the same camera looks
    // at an already facing node.
    void UpdateOrientation(NiCamera* camera);

    // The camera's frame turned so that its facing vector points from the
    // camera towards the node's position; false when the camera stands
    // (almost) at that position.
    static bool GetCenterFacingFrame(const NiCamera* camera, const NiPoint3& position, NiPoint3& facing,
                                     NiPoint3& up, NiPoint3& right);

    NiCamera* GetLastCamera() const { return m_pkLastCamera; }

protected:
    float m_fLastTime;
    bool m_bLastRunControllers;
    NiCamera* m_pkLastCamera; // not counted; compared only
};
