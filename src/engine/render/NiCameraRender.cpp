// Camera draws: clearing the port, one camera draw (view, frame bracket, the
// scene with its deferred geometry, then the screen overlays) and presenting.
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"
#include "engine/scene/NiPropertyState.h"

#include <vector>

void NiCamera::ClearViewport(std::uint32_t flags)
{
    if (m_spRenderer)
        m_spRenderer->ClearBuffers(&m_kPort, flags);
}

bool NiCamera::Present() { return m_spRenderer ? m_spRenderer->PresentFrame() : false; }

void NiCamera::RenderScene() { RenderSceneNow(this); }

void NiCamera::RenderSceneNow(NiCamera* overlayCamera)
{
    // Renderer and scene are held for the whole draw: code run by the walk
    // may drop the camera's own references to them.
    NiPointer<NiRenderer> renderer = m_spRenderer;
    if (!renderer)
        return;
    NiCamera* overlays = overlayCamera;

    renderer->SetCameraView(m_kWorld.m_Translate, m_kWorldDir, m_kWorldUp, m_kWorldRight, m_kFrustum,
                            m_kPort);
    renderer->StartFrame();

    // A node's bound is usable only once it has been made valid.
    NiPointer<NiAVObject> scene = m_spScene;
    if (scene && scene->IsVisualForBound()) {
        NiPointer<NiAccumulator> accumulator = renderer->GetAccumulator();
        // A busy accumulator (a draw nested in another camera's draw) makes
        // this draw undeferred.
        if (accumulator && !accumulator->StartCollecting(this))
            renderer->SetAccumulator(nullptr);
        scene->CullAndDraw(this);
        if (NiAccumulator* current = renderer->GetAccumulator())
            current->FinishCollecting();
        renderer->SetAccumulator(accumulator);
    }

    if (overlays) {
        // Runs of polygons holding the same properties are handed over
        // together, so a renderer can draw a run of text as one list.
        const ScreenPolygonArray& polygons = overlays->m_kScreenPolygons;
        std::vector<NiScreenPolygon*> run;
        auto flush = [&] {
            if (run.empty())
                return;
            renderer->SetPropertyState(run.front()->GetPropertyState());
            renderer->SetEffectState(nullptr);
            renderer->DrawScreenPolygons(run.data(), unsigned(run.size()));
            run.clear();
        };
        for (unsigned int i = 0; i < polygons.GetSize(); ++i) {
            NiScreenPolygon* polygon = polygons.GetAt(i);
            if (!polygon)
                continue;
            NiPropertyState* state = polygon->GetPropertyState();
            if (!run.empty()) {
                NiPropertyState* current = run.front()->GetPropertyState();
                if (state != current && (!state || !current || !state->HoldsSameProperties(*current)))
                    flush();
            }
            run.push_back(polygon);
        }
        flush();
        const ScreenTextureArray& textures = overlays->m_kScreenTextures;
        for (unsigned int i = 0; i < textures.GetSize(); ++i) {
            NiPointer<NiScreenTexture> texture = textures.GetAt(i);
            if (texture)
                renderer->DrawScreenTexture(texture);
        }
    }

    renderer->FinishFrame();
    renderer->SetPropertyState(nullptr);
    renderer->SetEffectState(nullptr);
}
