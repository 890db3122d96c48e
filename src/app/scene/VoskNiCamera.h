// Wrapper of a scene camera with its scene and field of view in degrees, the
// list of cameras collected from a scene, and the fixed viewport layouts of
// full-screen and split-screen play.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class NiCamera;
class NiNode;
class NiRenderer;
struct NiFrustum;

// Viewport rectangle as screen fractions; top is the larger value.
struct VoskViewportRect {
    float m_fLeft;
    float m_fRight;
    float m_fTop;
    float m_fBottom;
};

class CVoskNiCamera : public CVoskRC {
public:
    // Keeps the camera and its parent node as the scene; with detach set the
    // camera is freed from its parent, keeping its placement.
    CVoskNiCamera(NiCamera* camera, bool detach);
    ~CVoskNiCamera() override;

    NiCamera* GetCamera() const { return m_spCamera; }
    NiNode* GetScene() const { return m_spScene; }

    bool Detach();

    void SetFieldOfView(float horizontal, float vertical);
    void UpdateFieldOfView();
    float GetHorizontalFieldOfView() const { return m_fHorizontalFov; }
    float GetVerticalFieldOfView() const { return m_fVerticalFov; }
    float GetAspect() const;

    // Presets 1 and 2 (half-height viewports) double the frustum's aspect.
    void ScaleFrustumForHalfScreen(int preset);
    void SetViewportPreset(int preset);

private:
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spScene;
    float m_fHorizontalFov = 0.0f;
    float m_fVerticalFov = 0.0f;
    std::uint32_t m_auiReserved[2] = {0, 0};
};

// Frustum extents at distance 1 from angles in degrees, and back.
void FieldOfViewToFrustum(float& left, float& right, float& top, float& bottom, float horizontal,
                          float vertical);
void FrustumToFieldOfView(const NiFrustum& frustum, float& horizontal, float& vertical);

// Preset 0 (and any unknown one) is the whole screen; 1, 2 the upper and
// lower halves; 3 to 6 the quarters in reading order.
void GetViewportPreset(int preset, VoskViewportRect& rect);
int GetSplitScreenViewportPreset(int player, int players);

// Frustum -0.5 .. 0.5 by 0.375 .. -0.375, near and far kept.
void SetStandardCameraFrustum(CVoskNiCamera* camera);

class CVoskNiCameraList {
public:
    CVoskNiCameraList() = default;
    CVoskNiCameraList(const CVoskNiCameraList&) = delete;
    CVoskNiCameraList& operator=(const CVoskNiCameraList&) = delete;

    void Init();
    // Wraps every camera under the scene and links it to scene and renderer.
    void Collect(NiNode* scene, NiRenderer* renderer, bool detach);
    void Clear();
    // The camera at the current index; null when there is none.
    CVoskNiCamera* GetCurrent() const;

    void Add(CVoskNiCamera* camera);
    std::uint32_t GetCount() const { return m_kCameras.GetSize(); }
    CVoskNiCamera* GetAt(std::uint32_t index) const { return m_kCameras[index].Get(); }
    std::uint32_t GetCurrentIndex() const { return m_uiCurrent; }
    void SetCurrentIndex(std::uint32_t index) { m_uiCurrent = index; }
    bool IsCollected() const { return m_bCollected; }

private:
    std::uint32_t m_uiCurrent = 0;
    bool m_bCollected = false;
    CVoskArray<CVoskRCPtr<CVoskNiCamera>> m_kCameras;
};
