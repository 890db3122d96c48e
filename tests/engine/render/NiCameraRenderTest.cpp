// One camera draw through a logging renderer: the order of view, frame
// bracket, scene, deferred geometry and overlays, and the renderer's state
// before and after.
#include "RenderTestSupport.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"

#include <gtest/gtest.h>

using rendertest::LoggingRenderer;
using rendertest::ViewCamera;

namespace {

// Hands back a counted pointer, so the new property lives until the caller's full expression ends;
// by then Quad has attached it to a shape.
NiPointer<NiAlphaProperty> Blending()
{
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    return alpha;
}

// The position goes into the local translation of a shape built at the origin, so a quad has its
// place in the world only after its root has been updated.
NiPointer<NiTriShape> Quad(const NiPoint3& at, NiProperty* property = nullptr)
{
    NiPointer<NiTriShape> shape = rendertest::ShapeAt(NiPoint3::ZERO, 0);
    shape->SetTranslate(at);
    if (property)
        shape->AttachProperty(property);
    return shape;
}

// A scene of two opaque quads around a blended one, all in view.
struct CameraScene {
    CameraScene()
    {
        // The blended quad is the second child and sits at x = 12, between 10 and 20. A plain walk
        // therefore draws near, blended, far, and deferral shows up as a different order.
        root = new NiNode;
        opaqueNear = Quad(NiPoint3(10, 0, 0));
        blended = Quad(NiPoint3(12, 0, 0), Blending());
        opaqueFar = Quad(NiPoint3(20, 0, 0));
        root->AttachChild(opaqueNear);
        root->AttachChild(blended);
        root->AttachChild(opaqueFar);
        // Both updates come after the last attach, so they take in all three quads. A root that
        // was never updated has no valid bound, and its shapes are not drawn.
        root->Update(0);
        root->UpdatePropertyState();
    }
    NiPointer<NiNode> root;
    NiPointer<NiTriShape> opaqueNear, blended, opaqueFar;
};

std::vector<NiGeometryData*> Drawn(const LoggingRenderer& renderer)
{
    std::vector<NiGeometryData*> data;
    for (const rendertest::Draw& draw : renderer.m_akDraws)
        data.push_back(draw.m_pkData);
    return data;
}

NiPointer<NiScreenPolygon> Polygon()
{
    NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    return new NiScreenPolygon(3, corners, nullptr, nullptr);
}

} // namespace

TEST(NiCameraRenderTest, OrderOfOneCameraDraw)
{
    NiPointer<LoggingRenderer> renderer = new LoggingRenderer;
    NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
    // The accumulator has to be on the renderer before the draw; with none there, blended shapes
    // are drawn in walk order.
    renderer->SetAccumulator(accumulator);
    CameraScene scene;
    NiPointer<NiCamera> camera = ViewCamera(renderer);
    camera->SetScene(scene.root);

    // Polygons in slots 0 and 2 (slot 1 emptied), one screen texture.
    NiPointer<NiScreenPolygon> first = Polygon(), removed = Polygon(), last = Polygon();
    camera->AddScreenPolygon(first);
    camera->AddScreenPolygon(removed);
    camera->AddScreenPolygon(last);
    // Removal empties the slot without moving the later polygon up, so the draw must step over a
    // null entry.
    camera->RemoveScreenPolygon(removed);
    NiPointer<NiScreenTexture> texture = new NiScreenTexture;
    camera->GetScreenTextures().SetAtGrow(0, texture);

    camera->RenderScene();
    // The third shape is the blended quad, drawn when the accumulator finishes: after the walk,
    // yet before the overlays and inside the frame bracket. Three polygon slots give two polygon
    // entries because the emptied one is skipped.
    std::vector<std::string> expected = {"view",    "start",   "shape",   "shape", "shape",
                                         "polygon", "polygon", "texture", "finish"};
    EXPECT_EQ(renderer->m_astrLog, expected);
    std::vector<NiGeometryData*> order = {scene.opaqueNear->GetModelData(), scene.opaqueFar->GetModelData(),
                                          scene.blended->GetModelData()};
    EXPECT_EQ(Drawn(*renderer), order); // blended geometry after the walk
    std::vector<NiScreenPolygon*> polygons = {first, last};
    EXPECT_EQ(renderer->m_apkPolygons, polygons);
    EXPECT_TRUE(renderer->m_bPolygonEffectsNull);
    EXPECT_TRUE(renderer->m_bPolygonStateMatches);
    EXPECT_EQ(renderer->m_kViewFrustum, camera->GetFrustum());

    // Between camera draws the renderer holds no state and the same
    // accumulator; the accumulator is idle again.
    EXPECT_EQ(renderer->GetPropertyState(), nullptr);
    EXPECT_EQ(renderer->GetEffectState(), nullptr);
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
    EXPECT_EQ(accumulator->GetCamera(), nullptr);
}

TEST(NiCameraRenderTest, BusyOrMissingAccumulatorDrawsAtOnce)
{
    // Busy: the renderer's accumulator already collects for another camera. Not busy: the
    // accumulator is created but not given to the renderer. Both must lead to the same immediate
    // draws.
    for (bool busy : {true, false}) {
        NiPointer<LoggingRenderer> renderer = new LoggingRenderer;
        NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
        NiPointer<NiCamera> outer = ViewCamera(renderer);
        if (busy) {
            renderer->SetAccumulator(accumulator);
            ASSERT_TRUE(accumulator->StartCollecting(outer)); // another camera's draw runs
        }
        CameraScene scene;
        NiPointer<NiCamera> camera = ViewCamera(renderer);
        camera->SetScene(scene.root);
        camera->RenderScene();
        // Child order, x = 10, 12, 20: the blended quad stays in the middle because nothing defers
        // it.
        std::vector<NiGeometryData*> walk = {scene.opaqueNear->GetModelData(), scene.blended->GetModelData(),
                                             scene.opaqueFar->GetModelData()};
        EXPECT_EQ(Drawn(*renderer), walk) << busy;
        // During the inner draw the renderer shows no accumulator, even in the busy case, where it
        // must be back in place afterwards.
        for (const rendertest::Draw& draw : renderer->m_akDraws)
            EXPECT_EQ(draw.m_pkAccumulator, nullptr);
        if (busy) {
            // The outer collection goes on undisturbed.
            EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
            EXPECT_EQ(accumulator->GetCamera(), outer.Get());
            accumulator->FinishCollecting();
        }
    }
}

TEST(NiCameraRenderTest, SceneWithoutValidBoundStillDrawsOverlays)
{
    NiPointer<LoggingRenderer> renderer = new LoggingRenderer;
    NiPointer<NiNode> root = new NiNode; // never updated: bound not valid
    // At x = 10 this quad would be in view; only the missing update keeps it out of the log.
    root->AttachChild(Quad(NiPoint3(10, 0, 0)));
    NiPointer<NiCamera> camera = ViewCamera(renderer);
    camera->SetScene(root);
    NiPointer<NiScreenPolygon> polygon = Polygon();
    camera->AddScreenPolygon(polygon);
    camera->RenderScene();
    std::vector<std::string> expected = {"view", "start", "polygon", "finish"};
    EXPECT_EQ(renderer->m_astrLog, expected);

    // No scene at all: the same.
    renderer->m_astrLog.clear();
    camera->SetScene(nullptr);
    camera->RenderScene();
    EXPECT_EQ(renderer->m_astrLog, expected);

    // Overlays come from the camera asked for: none for null.
    renderer->m_astrLog.clear();
    // The camera called still owns a polygon, yet none is logged: the overlays follow the
    // argument, while the view and the frame bracket are set up all the same.
    camera->RenderSceneNow(nullptr);
    expected = {"view", "start", "finish"};
    EXPECT_EQ(renderer->m_astrLog, expected);
}

TEST(NiCameraRenderTest, ClearAndPresentGoThroughTheRenderer)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->ClearViewport(5); // no renderer: nothing, no report
    camera->RenderScene();
    EXPECT_FALSE(camera->Present());

    NiPointer<LoggingRenderer> renderer = new LoggingRenderer;
    camera->SetRenderer(renderer);
    // Left, right, top, bottom. The port covers only part of the target, which gives the later
    // comparison with the clear port its meaning.
    camera->SetViewPort({0.25f, 0.75f, 1.0f, 0.5f});
    camera->ClearViewport(5);
    EXPECT_TRUE(camera->Present());
    std::vector<std::string> expected = {"clear 5", "present"};
    EXPECT_EQ(renderer->m_astrLog, expected);
    EXPECT_EQ(renderer->m_kClearPort, camera->GetViewPort());
}
