// The framework's drawing properties of a race view: the track's sky (drawn
// first, turning with the view but never moving), the sun's corona (over the
// track) and the visible race chunks, after which the rear-view mirror is
// drawn.
#pragma once

#include "app/scene/VoskNiTextureCache.h"
#include "engine/core/NiColor.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/texture/NiRenderedTexture.h"
#include "race/cameras/CameraFramework.h"

class CVoskGameObjectSkyBox;

// The level's sky, drawn through a sky camera of its own with the view's
// turn, viewport and field of view as they are when it is drawn (not when
// it is updated: a camera property updated later may still move the view).
// Does nothing without a sky object.
class CVoskCameraPropertyStaticSkyBox : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticSkyBox() : CVoskCameraPropertyStatic(VoskString()) {}
    void SetSkyBox(CVoskGameObjectSkyBox* sky);
    CVoskGameObjectSkyBox* GetSkyBox() const;
    // Pass 0: the sky camera in step with the view, then the sky.
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

private:
    // The sky camera in step with the view camera.
    void Follow(CVoskGameObjectSkyBox* sky, CVoskNiCamera* camera) const;

    CVoskGameObjectWeak m_kSkyBox;
};

// The sun's corona of the sky, drawn after the track.
class CVoskCameraPropertyStaticSunCorona : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticSunCorona() : CVoskCameraPropertyStatic(VoskString()) {}
    void SetSkyBox(CVoskGameObjectSkyBox* sky);
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kSkyBox;
};

// The level's visible chunks through the view's camera, then the rear-view
// mirror: a small backward view from the mirror vehicle at the top centre of
// the screen, drawn into a render target (built on first use, its size by
// the screen width) and shown mirrored left to right with a frame, a border
// and a shine. The sky colour is the renderer's clear colour while the view
// runs.
class CVoskCameraPropertyStaticVisibilityManager : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticVisibilityManager();
    ~CVoskCameraPropertyStaticVisibilityManager() override;
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Pass 0: the visible chunks, then the mirror.
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

    void SetClearColor(const NiColor& color) { m_kClearColor = color; }
    const NiColor& GetClearColor() const { return m_kClearColor; }

    // [Optimize] "RearViewMirrorAllowed" of the main settings file (read
    // once, default on); the options screen may overwrite it for the run.
    static bool IsRearViewMirrorAllowed();
    static void SetRearViewMirrorAllowed(bool allowed);
    // Forgets the setting read (tests).
    static void ResetRearViewMirrorAllowed();

    // The race's car views switch the mirror.
    void SetMirrorEnabled(bool on) { m_bMirrorEnabled = on; }
    bool IsMirrorEnabled() const { return m_bMirrorEnabled; }
    // Off, the mirror view is drawn straight onto the screen with the camera
    // and the renderer mirrored.
    void SetRenderToTexture(bool on) { m_bRenderToTexture = on; }
    void SetMirrorVehicle(CVoskGameObject* vehicle) { m_kMirrorVehicle = vehicle; }
    // (0, 0, 0) clears to the fog colour (or a light grey without fog).
    void SetMirrorClearColor(const NiColor& color) { m_kMirrorClearColor = color; }
    const NiColor& GetMirrorClearColor() const { return m_kMirrorClearColor; }
    void SetMirrorTextureCache(CVoskNiTextureCache* cache) { m_spMirrorTextureCache = cache; }
    // Post-rendered on the mirror view (the race's markers).
    void SetMirrorExtraProperty(CVoskCameraProperty* property) { m_spMirrorExtraProperty = property; }
    CVoskCameraProperty* GetMirrorExtraProperty() const { return m_spMirrorExtraProperty.Get(); }

    bool IsMirrorUnavailable() const { return m_bMirrorUnavailable; }
    bool IsMirrorBuilt() const { return m_bMirrorBuilt; }
    std::int32_t GetMirrorDetail() const { return m_iMirrorDetail; }
    NiRenderedTexture* GetMirrorTexture() const { return m_spMirrorTexture; }
    CVoskNiCamera* GetMirrorCamera() const { return m_spMirrorCamera.Get(); }
    NiMaterialProperty* GetShineMaterial() const { return m_spShineMaterial; }
    // The shine's alpha for the car's forward axis: brighter facing world +Y.
    static float ShineAlpha(const NiPoint3& forward);

private:
    // The cameras, target and decorations; false (and unavailable for good)
    // when not allowed or no render target could be made.
    bool BuildMirror(NiCamera* view);
    // The backward view into the mirror's texture (or, without one, straight
    // onto the screen with its frame and decorations); false when nothing
    // was drawn.
    bool RenderMirrorView(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    // The mirror's texture on the screen with its frame and decorations.
    void ShowMirrorTexture(NiRenderer* renderer);
    void DrawMirrorDecorations();
    void SetMirrorRenderer(NiRenderer* renderer);

    NiColor m_kClearColor = NiColor(0.8f, 0.8f, 0.9f);
    CVoskRCPtr<CVoskNiCamera> m_spMirrorCamera;
    NiPointer<NiCamera> m_spImageCamera;
    NiPointer<NiCamera> m_spFrameCamera;
    NiPointer<NiCamera> m_spBorderCamera;
    NiPointer<NiCamera> m_spShineCamera;
    NiPointer<NiRenderedTexture> m_spMirrorTexture;
    NiPointer<NiMaterialProperty> m_spShineMaterial;
    bool m_bRenderToTexture = true;
    bool m_bMirrorEnabled = false;
    bool m_bMirrorUnavailable = false;
    bool m_bMirrorBuilt = false;
    NiPointer<NiRenderer> m_spMirrorRenderer;
    std::int32_t m_iMirrorDetail = 0;
    CVoskRCPtr<CVoskCameraProperty> m_spMirrorExtraProperty;
    CVoskGameObjectWeak m_kMirrorVehicle;
    NiColor m_kMirrorClearColor = NiColor(0.0f, 0.0f, 0.0f);
    CVoskRCPtr<CVoskNiTextureCache> m_spMirrorTextureCache;
};
