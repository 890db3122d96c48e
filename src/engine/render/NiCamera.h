// Camera: a scene object that looks along its local X axis (Y up, Z right)
// through a perspective frustum onto a port of the render target. Each world
// update derives its world axes, six inward culling planes and a world-to-clip
// matrix; it answers projection questions, draws its scene and the screen
// overlays through its renderer, and keeps the process-wide list of cameras.
#pragma once

#include "engine/core/NiPlane.h"
#include "engine/render/NiFrustum.h"
#include "engine/render/NiRect.h"
#include "engine/scene/NiAVObject.h"

#include <cstdint>

class NiRenderer;
class NiScreenPolygon;
class NiScreenTexture;

class NiCamera : public NiAVObject {
public:
    NiDeclareTypeRecord

        enum : unsigned int {
        MAX_PLANES = 32, // one inside-mask bit per plane
        FRUSTUM_PLANES = 6,
        // Plane indices of the frustum.
        NEAR_PLANE = 0,
        FAR_PLANE = 1,
        LEFT_PLANE = 2,
        RIGHT_PLANE = 3,
        TOP_PLANE = 4,
        BOTTOM_PLANE = 5,
    };
    enum : std::uint32_t {
        NEAR_PLANE_MASK = 0x1,
        FAR_PLANE_MASK = 0x2,
        FRUSTUM_MASK = 0x3F,
    };
    // Bits of FlipAxes.
    enum : std::uint32_t {
        FLIP_RIGHT = 0x1,
        FLIP_UP = 0x2,
    };

    using ScreenPolygonArray = NiTArray<NiPointer<NiScreenPolygon>>;
    using ScreenTextureArray = NiTArray<NiPointer<NiScreenTexture>>;

    NiCamera();
    ~NiCamera() override;

    static NiObject* CreateObject();

    // World transform, then the world axes (columns of the world rotation),
    // the six frustum planes and the world-to-clip matrix.
    void UpdateWorldTransform() override;
    // The camera's bound is its position.
    void UpdateWorldBound() override;

    const NiPoint3& GetWorldLocation() const { return m_kWorld.m_Translate; }
    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }
    const NiPoint3& GetWorldUpVector() const { return m_kWorldUp; }
    const NiPoint3& GetWorldRightVector() const { return m_kWorldRight; }
    // Row-major 4 x 4: a world point (x, y, z, 1) to clip (x, y, z, w).
    const float (&GetWorldToClip() const)[4][4] { return m_aafWorldToClip; }

    // Stores the frustum with near raised to at least far / 10000 and to at
    // least 0.1; planes and matrix follow at the next world update.
    void SetFrustum(const NiFrustum& frustum);
    const NiFrustum& GetFrustum() const { return m_kFrustum; }
    // The viewport as fractions of the target (0 left/bottom, 1 right/top).
    void SetViewPort(const NiRect<float>& port) { m_kPort = port; }
    const NiRect<float>& GetViewPort() const { return m_kPort; }

    float GetLODAdjust() const { return m_fLODAdjust; }
    void SetLODAdjust(float adjust) { m_fLODAdjust = adjust; }

    NiRenderer* GetRenderer() const;
    void SetRenderer(NiRenderer* renderer);
    NiAVObject* GetScene() const { return m_spScene; }
    void SetScene(NiAVObject* scene);

    // Negates the right (FLIP_RIGHT) and up (FLIP_UP) axes for mirrored
    // views and rebuilds planes and matrix from them; the next world update
    // undoes the flip.
    void FlipAxes(std::uint32_t flags);

    // Projects a world point into port coordinates. False, outputs untouched,
    // for a point in or behind the eye plane; false with the normalised
    // values written for a point off the screen.
    bool WorldToScreen(const NiPoint3& point, float& x, float& y) const;
    // The screen box a sphere covers: x and y in clip units (-1..1), z depth
    // from 0 at the near plane to 1 at the far plane, all clamped.
    void BoundToScreenBox(const NiBound& bound, NiPoint3& minimum, NiPoint3& maximum) const;
    // The same for many spheres, four at a time, with the same results bit
    // for bit.
    void BoundsToScreenBoxes(const NiBound* bounds, unsigned int count, NiPoint3* minima,
                             NiPoint3* maxima) const;
    // Moves near and far to enclose the sphere; false (nothing changed) for a
    // sphere wholly behind the camera.
    bool FitNearFarToBound(const NiBound& bound);
    // Turns the camera towards a world point; false (nothing changed) when
    // the target is at the camera or the up vector lies along the view line.
    bool LookAt(const NiPoint3& target, const NiPoint3& up);

    // Culling state. Plane i is tested as normal . point - constant; mask bit
    // i set means the subtree being walked lies inside plane i. Planes 0 to 5
    // are the frustum's (near, far, left, right, top, bottom).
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
    // 2 wholly on the outer side, 1 wholly on the inner side, 0 crossing.
    static unsigned int WhichSide(const NiBound& bound, const NiPlane& plane);
    // Hands the renderer the planes the object may cross, for accumulators
    // that draw objects themselves.
    void SetClipPlaneHint(const NiAVObject* object) const;

    // Screen overlays, drawn after the scene in slot order. Add fills the
    // first empty slot; Remove empties the polygon's slot and releases it.
    void AddScreenPolygon(NiScreenPolygon* polygon);
    void RemoveScreenPolygon(NiScreenPolygon* polygon);
    ScreenPolygonArray& GetScreenPolygons() { return m_kScreenPolygons; }
    const ScreenPolygonArray& GetScreenPolygons() const { return m_kScreenPolygons; }
    ScreenTextureArray& GetScreenTextures() { return m_kScreenTextures; }
    const ScreenTextureArray& GetScreenTextures() const { return m_kScreenTextures; }

    // Drawing through the renderer; a camera without one does nothing.
    // Clears the buffers named by the flags inside the port.
    void ClearViewport(std::uint32_t flags);
    // Draws the scene and this camera's overlays.
    void RenderScene();
    // One camera draw; the overlays come from the given camera (none for
    // null).
    void RenderSceneNow(NiCamera* overlayCamera);
    // Shows the frame; false without a renderer.
    bool Present();

    // Gives every listed camera the renderer.
    static void SetRendererForAll(NiRenderer* renderer);
    static const NiTArray<NiCamera*>& GetCameraList();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

protected:
    void CopyMembers(NiCamera* copy);

private:
    // Six planes from the current axes and frustum; right for mirrored
    // (left-handed) axes too.
    void ComputePlanes();
    void ComputeWorldToClip();
    static void RaiseNear(float& nearDistance, float farDistance);

    float m_aafWorldToClip[4][4];
    NiPoint3 m_kWorldDir;
    NiPoint3 m_kWorldUp;
    NiPoint3 m_kWorldRight;
    NiFrustum m_kFrustum;
    NiRect<float> m_kPort;
    NiPointer<NiAVObject> m_spScene;
    ScreenPolygonArray m_kScreenPolygons;
    ScreenTextureArray m_kScreenTextures;
    NiPointer<NiRenderer> m_spRenderer;
    NiPlane m_akPlanes[MAX_PLANES];
    unsigned int m_uiPlaneCount;
    std::uint32_t m_uiPlaneState;
    unsigned int m_uiActivePlanes;
    float m_fLODAdjust;
};
