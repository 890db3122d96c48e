// Screen fade (see VoskGameObjectScreenFade.h).
#include "app/frame/VoskGameObjectScreenFade.h"

#include "app/frame/NiApplication.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"

namespace {

constexpr unsigned int kCorners = 4;

// Blending on, source alpha over inverse source alpha, testing off.
constexpr std::uint16_t kAlphaFlags = 0x00ED;

} // namespace

CVoskGameObjectScreenFade::CVoskGameObjectScreenFade() = default;

CVoskGameObjectScreenFade::~CVoskGameObjectScreenFade()
{
    m_spPolygon = nullptr;
    m_spCamera = nullptr;
}

void CVoskGameObjectScreenFade::Start(std::uint32_t direction, const NiColorA& colour, float duration)
{
    // An active fade refuses a new start, and m_bActive stays true after the ramp has ended. The
    // lower limit on the duration also keeps the division in Update away from zero.
    if (m_bActive || duration < 0.001f)
        return;
    // Polygon and camera are built by the first accepted start and kept; later starts only rewrite
    // the corner colours.
    if (!m_spPolygon) {
        const NiPoint3 corners[kCorners] = {NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 1, 0),
                                            NiPoint3(0, 1, 0)};
        const NiColorA colours[kCorners] = {colour, colour, colour, colour};
        m_spPolygon = new NiScreenPolygon(kCorners, corners, nullptr, colours);

        NiPointer<NiVertexColorProperty> vertexColour = new NiVertexColorProperty;
        vertexColour->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        vertexColour->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        m_spPolygon->SetProperty(vertexColour);
        NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
        alpha->SetFlags(kAlphaFlags);
        m_spPolygon->SetProperty(alpha);
        NiPointer<NiZBufferProperty> zbuffer = new NiZBufferProperty;
        // Depth values left by earlier drawing must not hide the polygon, and it leaves none of
        // its own.
        zbuffer->SetZBufferTest(false);
        zbuffer->SetZBufferWrite(false);
        m_spPolygon->SetProperty(zbuffer);

        m_spCamera = new NiCamera;
        if (NiApplication* app = GetApplication())
            m_spCamera->SetRenderer(app->GetRenderer());
        m_spCamera->AddScreenPolygon(m_spPolygon);
    } else {
        NiColorA* colours = m_spPolygon->GetColors();
        for (unsigned int i = 0; colours && i < kCorners; ++i)
            colours[i] = colour;
    }
    m_bActive = true;
    m_uiDirection = direction;
    m_fDuration = duration;
    // -1 marks a fade that has not been updated yet. The first Update turns it into 0 whatever its
    // delta is, so a long frame before it does not cut into the ramp.
    m_fElapsed = -1.0f;
}

void CVoskGameObjectScreenFade::Update(float delta)
{
    if (!m_bActive)
        return;
    m_fElapsed = m_fElapsed == -1.0f ? 0.0f : m_fElapsed + delta;
    // With a duration of 2 s and 1 s elapsed, t is 0.5 and is squared to 0.25: FADE_IN sets alpha
    // 0.25, FADE_OUT 0.75. Past the end t stays 1, so a completed FADE_IN keeps its full alpha
    // until Stop.
    float t = m_fElapsed / m_fDuration;
    if (t > 1.0f)
        t = 1.0f;
    else if (t < 0.0f)
        t = 0.0f;
    else
        t = t * t;
    NiColorA* colours = m_spPolygon ? m_spPolygon->GetColors() : nullptr;
    for (unsigned int i = 0; colours && i < kCorners; ++i) {
        // Any other direction leaves the alpha given to Start.
        if (m_uiDirection == FADE_IN)
            colours[i].a = t;
        else if (m_uiDirection == FADE_OUT)
            colours[i].a = 1.0f - t;
    }
}

void CVoskGameObjectScreenFade::Render(std::uint32_t pass)
{
    if (m_bActive && pass == 1 && m_spCamera)
        m_spCamera->RenderScene();
}
