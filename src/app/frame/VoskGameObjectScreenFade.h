// Fades the whole screen to or from a colour: one full-screen polygon drawn by
// a private camera in render pass 1, over everything pass 0 drew, its alpha
// following a quadratic ramp over the fade's duration.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class NiCamera;
class NiScreenPolygon;

class CVoskGameObjectScreenFade : public CVoskObjectVirtualNoCopy {
public:
    enum EDirection : std::uint32_t {
        FADE_IN = 1,  // the colour comes over the screen: alpha 0 to 1
        FADE_OUT = 2, // the colour goes away: alpha 1 to 0
    };

    CVoskGameObjectScreenFade();
    ~CVoskGameObjectScreenFade() override;

    virtual void Update(float delta);
    // Draws the fade in pass 1 while active, also after it has completed.
    virtual void Render(std::uint32_t pass);

    // Ignored while active (even when completed: Stop first) and for a
    // duration below 0.001 s. The first update shows the start alpha.
    void Start(std::uint32_t direction, const NiColorA& colour, float duration);
    void Stop() { m_bActive = false; }
    bool IsRunning() const { return m_bActive && m_fElapsed < m_fDuration; }
    bool IsActive() const { return m_bActive; }

    NiScreenPolygon* GetPolygon() const { return m_spPolygon; }
    NiCamera* GetCamera() const { return m_spCamera; }

private:
    bool m_bActive = false;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiScreenPolygon> m_spPolygon;
    float m_fElapsed = -1.0f;
    float m_fDuration = -1.0f;
    std::uint32_t m_uiDirection = 0;
};
