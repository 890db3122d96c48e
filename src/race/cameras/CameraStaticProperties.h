// The framework's drawing properties of a race view: the track's sky (drawn
// first, turning with the view but never moving), the sun's corona (over the
// track) and the visible race chunks, after which the rear-view mirror is
// drawn.
#pragma once

#include "engine/core/NiColor.h"
#include "race/cameras/CameraFramework.h"

class CVoskGameObjectSkyBox;

// The level's sky, drawn through a sky camera of its own with the view's
// turn, viewport and field of view. Does nothing without a sky object.
class CVoskCameraPropertyStaticSkyBox : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticSkyBox() : CVoskCameraPropertyStatic(VoskString()) {}
    void SetSkyBox(CVoskGameObjectSkyBox* sky);
    CVoskGameObjectSkyBox* GetSkyBox() const;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Pass 0: the sky.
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

// The level's visible chunks through the view's camera; the sky colour is
// the renderer's clear colour while the view runs.
class CVoskCameraPropertyStaticVisibilityManager : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticVisibilityManager() : CVoskCameraPropertyStatic(VoskString("VizManager")) {}
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Pass 0: the visible chunks.
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

    void SetClearColor(const NiColor& color) { m_kClearColor = color; }
    const NiColor& GetClearColor() const { return m_kClearColor; }
    // The race's car views switch the rear-view mirror.
    void SetMirrorEnabled(bool on) { m_bMirrorEnabled = on; }
    bool IsMirrorEnabled() const { return m_bMirrorEnabled; }

private:
    NiColor m_kClearColor = NiColor(0.8f, 0.8f, 0.9f);
    bool m_bMirrorEnabled = false;
};
