// The framework's drawing properties of a race view: the track's sky (drawn
// first, turning with the view but never moving), the sun's corona (over the
// track) and the visible race chunks with the sky colour as clear colour.
#pragma once

#include "engine/core/NiColor.h"
#include "race/cameras/CameraFramework.h"

class CVoskGameObjectSkyBox;

// The level's sky drawn through a sky camera of its own with the view's turn.
class CVoskCameraPropertyStaticSkyBox : public CVoskCameraPropertyStatic {
public:
    explicit CVoskCameraPropertyStaticSkyBox(CVoskGameObject* anchor);
    ~CVoskCameraPropertyStaticSkyBox() override;
    // Pass 0: the sky (made on first need when the level has a sky type).
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;
    // The sky object, made for the frame's level on first need; null without a sky.
    CVoskGameObjectSkyBox* GetSky(const CVoskGameFrameContext& frame);

private:
    CVoskGameObjectWeak m_kAnchor;
    CVoskGameObjectWeak m_kSky;
    bool m_bTried = false;
};

// The sun's corona of the sky, drawn after the track.
class CVoskCameraPropertyStaticSunCorona : public CVoskCameraPropertyStatic {
public:
    CVoskCameraPropertyStaticSunCorona(CVoskGameObject* anchor, CVoskCameraPropertyStaticSkyBox* sky);
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kAnchor;
    CVoskRCPtr<CVoskCameraPropertyStaticSkyBox> m_spSky;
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
    // Switched off by the game flow at the race's end.
    void SetEnabled(bool on) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled; }

private:
    NiColor m_kClearColor = NiColor(0.8f, 0.8f, 0.9f);
    bool m_bEnabled = true;
};
