// Camera: a scene object whose world axes give the view, with the culling
// state that the scene walk keeps in it (world planes, the inside mask and
// the count of planes still active), the renderer it draws with, and the
// process-wide list of cameras.
#pragma once

#include "engine/core/NiPlane.h"
#include "engine/scene/NiAVObject.h"

#include <cstdint>

class NiRenderer;

// View extents at distance 1 along the view direction, with near and far.
struct NiFrustum {
    float m_fLeft = -0.5f;
    float m_fRight = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;
};

// A viewport as fractions of the render target; 0 is the left or bottom edge.
struct NiViewPort {
    float m_fLeft = 0.0f;
    float m_fRight = 1.0f;
    float m_fTop = 1.0f;
    float m_fBottom = 0.0f;
};

class NiCamera : public NiAVObject {
public:
    NiDeclareTypeRecord

        enum : unsigned int {
        MAX_PLANES = 32, // one inside-mask bit per plane
        FRUSTUM_PLANES = 6,
    };
    enum : std::uint32_t {
        NEAR_PLANE_MASK = 0x1,
        FAR_PLANE_MASK = 0x2,
        FRUSTUM_MASK = 0x3F,
    };

    NiCamera();
    ~NiCamera() override;

    // World transform, then the world axes: direction, up and right are the
    // columns of the world rotation.
    void UpdateWorldTransform() override;

    const NiPoint3& GetWorldLocation() const { return m_kWorld.m_Translate; }
    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
    const NiPoint3& GetWorldUpVector() const { return m_kWorldUp; }
    const NiPoint3& GetWorldRightVector() const { return m_kWorldRight; }

    float GetLODAdjust() const { return m_fLODAdjust; }
    void SetLODAdjust(float adjust) { m_fLODAdjust = adjust; }

    NiRenderer* GetRenderer() const;
    void SetRenderer(NiRenderer* renderer);

    // Culling state. Plane i is tested as normal . point - constant; mask bit
    // i set means the subtree being walked lies inside plane i.
    unsigned int GetPlaneCount() const { return m_uiPlaneCount; }
    void SetPlaneCount(unsigned int count) { m_uiPlaneCount = count < MAX_PLANES ? count : MAX_PLANES; }
    const NiPlane& GetPlane(unsigned int index) const { return m_akPlanes[index]; }
    void SetPlane(unsigned int index, const NiPlane& plane)
    {
        if (index < MAX_PLANES)
            m_akPlanes[index] = plane;
    }
    std::uint32_t GetPlaneState() const { return m_uiPlaneState; }
    void SetPlaneState(std::uint32_t state) { m_uiPlaneState = state; }
    unsigned int GetActivePlaneCount() const { return m_uiActivePlanes; }
    void SetActivePlaneCount(unsigned int count) { m_uiActivePlanes = count; }

    // 0 for no plane, 1 when the mask holds the near or far plane, else 2.
    static unsigned int ClipCategory(std::uint32_t mask);
    // The frustum planes (bits 0 to 5) that the sphere is not wholly inside.
    std::uint32_t ClassifyBound(const NiBound& bound) const;

    // Gives every listed camera the renderer.
    static void SetRendererForAll(NiRenderer* renderer);

    static NiObject* CreateObject();

    // Frustum (near raised to at least far / 10000, then to 0.1), viewport and
    // the scene the camera draws.
    const NiFrustum& GetFrustum() const { return m_kFrustum; }
    void SetFrustum(const NiFrustum& frustum);
    const NiViewPort& GetViewPort() const { return m_kPort; }
    void SetViewPort(const NiViewPort& port) { m_kPort = port; }
    NiAVObject* GetScene() const { return m_spScene; }
    void SetScene(NiAVObject* scene) { m_spScene = scene; }
    // Turns the camera towards a world point; false, unchanged, when the
    // target is at the eye or the up vector lies along the line of sight.
    bool LookAt(const NiPoint3& target, const NiPoint3& up);
    static const NiTArray<NiCamera*>& GetCameraList();

private:
    NiPoint3 m_kWorldDir;
    NiPoint3 m_kWorldUp;
    NiPoint3 m_kWorldRight;
    float m_fLODAdjust;
    NiPointer<NiRenderer> m_spRenderer;
    NiPlane m_akPlanes[MAX_PLANES];
    unsigned int m_uiPlaneCount;
    std::uint32_t m_uiPlaneState;
    unsigned int m_uiActivePlanes;
    NiFrustum m_kFrustum;
    NiViewPort m_kPort;
    NiPointer<NiAVObject> m_spScene;
};
