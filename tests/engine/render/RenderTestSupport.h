// Shared pieces of the renderer-side tests: a renderer that logs every call a
// camera draw makes (with the draw state current at each draw), and small
// shapes placed where a test needs their bounds.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendertest {

// One geometry draw with the state current at the time.
struct Draw {
    NiGeometryData* m_pkData;
    NiPropertyState* m_pkProperties;
    NiDynamicEffectState* m_pkEffects;
    NiAccumulator* m_pkAccumulator;
    std::uint32_t m_uiInsideMask; // the drawing camera's, when one was given
};

class LoggingRenderer : public StubRenderer {
public:
    bool SetRenderTarget(NiRenderedTexture* target) override
    {
        m_apkTargets.push_back(target);
        return m_bTargetResult;
    }
    bool PresentFrame() override
    {
        Log("present");
        return true;
    }
    bool ClearBuffers(const NiRect<float>* port, std::uint32_t flags) override
    {
        Log("clear " + std::to_string(flags));
        m_kClearPort = port ? *port : NiRect<float>{};
        return true;
    }
    bool StartFrame() override
    {
        Log("start");
        return true;
    }
    void FinishFrame() override { Log("finish"); }
    void SetCameraView(const NiPoint3& location, const NiPoint3&, const NiPoint3&, const NiPoint3&,
                       const NiFrustum& frustum, const NiRect<float>& port) override
    {
        Log("view");
        m_kViewLocation = location;
        m_kViewFrustum = frustum;
        m_kViewPort = port;
    }
    void DrawTriShape(NiTriShapeData* data, NiSkinInstance*, const NiTransform&, const NiBound&) override
    {
        Log("shape");
        m_akDraws.push_back({data, GetPropertyState(), GetEffectState(), GetAccumulator(),
                             m_pkCamera ? m_pkCamera->GetPlaneState() : 0u});
    }
    void DrawScreenPolygon(NiScreenPolygon* polygon) override
    {
        Log("polygon");
        m_apkPolygons.push_back(polygon);
        m_bPolygonEffectsNull = m_bPolygonEffectsNull && GetEffectState() == nullptr;
        m_bPolygonStateMatches = m_bPolygonStateMatches && GetPropertyState() == polygon->GetPropertyState();
    }
    void DrawScreenTexture(NiScreenTexture* texture) override
    {
        Log("texture");
        m_apkTextures.push_back(texture);
    }
    bool CreateRenderedTextureData(NiRenderedTexture*) override { return true; }
    void PurgeScreenPolygon(NiScreenPolygon* polygon) override { m_apvPurged.push_back(polygon); }
    void PurgeScreenTexture(NiScreenTexture* texture) override { m_apvPurged.push_back(texture); }

    void Log(const std::string& event) { m_astrLog.push_back(event); }

    std::vector<std::string> m_astrLog;
    std::vector<Draw> m_akDraws;
    std::vector<NiScreenPolygon*> m_apkPolygons;
    std::vector<NiScreenTexture*> m_apkTextures;
    std::vector<NiRenderedTexture*> m_apkTargets;
    std::vector<const void*> m_apvPurged;
    bool m_bPolygonEffectsNull = true;
    bool m_bPolygonStateMatches = true;
    bool m_bTargetResult = true;
    NiPoint3 m_kViewLocation;
    NiFrustum m_kViewFrustum;
    NiRect<float> m_kViewPort;
    NiRect<float> m_kClearPort;
    NiCamera* m_pkCamera = nullptr; // whose inside mask draws record
};

// A quad whose world bound is set to the given sphere; its property state
// holds the properties given (alpha and so on).
inline NiPointer<NiTriShape> ShapeAt(const NiPoint3& center, float radius,
                                     std::initializer_list<NiProperty*> properties = {})
{
    NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::uint16_t* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiPointer<NiTriShape> shape = new NiTriShape(4, positions, nullptr, nullptr, nullptr, 2, list);
    for (NiProperty* property : properties)
        shape->AttachProperty(property);
    shape->UpdatePropertyState();
    shape->SetWorldBound(NiBound(center, radius));
    return shape;
}

// A camera at the origin looking along +x (up +y, right +z) with a square
// frustum of half-angle tangent 0.5 from near 1 to far 100, drawing with the
// renderer.
inline NiPointer<NiCamera> ViewCamera(NiRenderer* renderer)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetFrustum({-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f});
    camera->Update(0.0f);
    camera->SetRenderer(renderer);
    return camera;
}

} // namespace rendertest
