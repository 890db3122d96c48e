// The rear-view mirror of the visibility-manager property: its detail by
// screen width, a device without render targets, the shine by heading, the
// switching by the race's car views, and on the offscreen GL renderer the
// picture behind the car mirrored left to right, the right way up, through
// the render target and straight onto the screen.
#include "../../level/LevelTestSupport.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "race/cameras/CameraStaticProperties.h"
#include "support/NullVizMgr.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Draws one scene through whatever camera the property hands it. Its
// culling, as the race's, is state left in the scene: every piece whose
// centre lies behind the camera is hidden until the next culling.
class SceneVizMgr : public NullVizMgr {
public:
    explicit SceneVizMgr(NiNode* root) : NullVizMgr("scene"), m_spRoot(root) {}
    void UpdateVisibility(NiCamera* camera, void*, float) override
    {
        for (unsigned int i = 0; i < m_spRoot->GetArrayCount(); ++i)
            if (NiAVObject* child = m_spRoot->GetAt(i)) {
                const NiPoint3 to = child->GetWorldBound().GetCenter() - camera->GetWorldLocation();
                child->SetAppCulled(to.Dot(camera->GetWorldDirection()) < 0.0f);
            }
    }
    void RenderVisibleChunks(NiCamera* camera, void*) override
    {
        ++m_iDraws;
        if (m_spFog)
            m_aFogSeen.emplace_back(m_spFog->GetDepth(), m_spFog->GetFog());
        camera->SetScene(m_spRoot);
        camera->RenderSceneNow(nullptr);
    }
    NiPointer<NiNode> m_spRoot;
    int m_iDraws = 0;
    // The level's fog, if any, as each draw found it (depth, on).
    NiPointer<NiFogProperty> m_spFog;
    std::vector<std::pair<float, bool>> m_aFogSeen;
};

NiTriShape* Quad(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c, const NiPoint3& d,
                 const NiColorA& colour)
{
    auto* p = new NiPoint3[4]{a, b, c, d};
    auto* k = new NiColorA[4]{colour, colour, colour, colour};
    auto* shape = new NiTriShape(4, p, nullptr, k, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(v);
    return shape;
}

// Behind a car at the origin facing +Y: a red board on its right (+X), a
// blue one on its left, green ground below; each board's far side is yellow
// (seen only if faces were culled the wrong way round).
NiNode* Fixture()
{
    NiNode* root = new NiNode;
    root->AttachChild(Quad(NiPoint3(-300, -400, 0), NiPoint3(300, -400, 0), NiPoint3(300, 0, 0),
                           NiPoint3(-300, 0, 0), NiColorA(0.1f, 0.8f, 0.1f, 1)));
    for (const float side : {1.0f, -1.0f}) {
        const NiColorA colour = side > 0 ? NiColorA(0.9f, 0.1f, 0.1f, 1) : NiColorA(0.1f, 0.1f, 0.9f, 1);
        const float x0 = side > 0 ? 5.0f : -25.0f;
        const float x1 = side > 0 ? 25.0f : -5.0f;
        // Front faces towards the car, back faces away.
        root->AttachChild(Quad(NiPoint3(x0, -60, 5), NiPoint3(x0, -60, 25), NiPoint3(x1, -60, 25),
                               NiPoint3(x1, -60, 5), colour));
        root->AttachChild(Quad(NiPoint3(x0, -61, 5), NiPoint3(x1, -61, 5), NiPoint3(x1, -61, 25),
                               NiPoint3(x0, -61, 25), NiColorA(0.9f, 0.9f, 0.1f, 1)));
    }
    root->Update(0.0f);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    return root;
}

bool IsRed(std::uint32_t p)
{
    return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
}
bool IsBlue(std::uint32_t p) { return (p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100; }
bool IsGreen(std::uint32_t p) { return ((p >> 8) & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100; }
bool IsYellow(std::uint32_t p)
{
    return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) < 100;
}

struct Counts {
    int red[2] = {0, 0}; // left, right half of the mirror
    int blue[2] = {0, 0};
    int green[2] = {0, 0}; // upper, lower half
    int yellow = 0;
};

// The mirror's place on a 160 x 120 screen: columns 53 to 122, rows 4 to 22.
Counts CountMirror(const TestImage& image)
{
    Counts c;
    for (std::uint32_t y = 4; y <= 22; ++y)
        for (std::uint32_t x = 53; x <= 122; ++x) {
            const std::uint32_t p = image.pixels[y * image.width + x];
            const int half = x < 88 ? 0 : 1;
            c.red[half] += IsRed(p);
            c.blue[half] += IsBlue(p);
            c.green[y < 13 ? 0 : 1] += IsGreen(p);
            c.yellow += IsYellow(p);
        }
    return c;
}

class RearViewMirrorTest : public ::testing::Test {
public:
    void SetUp() override
    {
        CVoskCameraPropertyStaticVisibilityManager::SetRearViewMirrorAllowed(true);
        m_spLevel = level_test::MakeLevel();
        m_spViz = new SceneVizMgr(Fixture());
        m_spLevel->SetVizMgr(m_spViz.Get(), 0);
        m_kCar = new CVoskGameObject(VoskString("car"), nullptr);
        m_kCar->SetNode(new NiNode, 0);
        m_kCar->GetNode()->Update(0.0f);
        m_spMirror = new CVoskCameraPropertyStaticVisibilityManager;
        m_spMirror->SetMirrorVehicle(m_kCar.Get());
        m_spMirror->SetMirrorEnabled(true);
    }
    void TearDown() override
    {
        m_spMirror.Release();
        m_kCar = nullptr;
        m_spLevel.Release();
        CVoskCameraPropertyStaticVisibilityManager::ResetRearViewMirrorAllowed();
    }
    CVoskGameFrameContext Frame() const { return level_test::Frame(m_spLevel.Get(), 0.0f); }

protected:
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskRCPtr<SceneVizMgr> m_spViz;

public:
    CVoskGameObjectHandle m_kCar;
    CVoskRCPtr<CVoskCameraPropertyStaticVisibilityManager> m_spMirror;
};

// Refuses every render target and counts the tries.
class RefusingRenderer : public StubRenderer {
public:
    bool CreateRenderedTextureData(NiRenderedTexture*) override
    {
        ++m_iTries;
        return false;
    }
    int m_iTries = 0;
};

TEST_F(RearViewMirrorTest, ADeviceWithoutRenderTargetsLeavesNoMirrorAndNoFurtherTries)
{
    NiPointer<RefusingRenderer> renderer = new RefusingRenderer;
    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    view->GetCamera()->SetRenderer(renderer);
    for (int frame = 0; frame < 3; ++frame)
        m_spMirror->PostRender(Frame(), 0, view.Get());
    EXPECT_EQ(renderer->m_iTries, 3) << "256 x 128, 128 x 64, 64 x 32 once";
    EXPECT_TRUE(m_spMirror->IsMirrorUnavailable());
    EXPECT_EQ(m_spViz->m_iDraws, 3) << "the track is still drawn, the mirror view never";
}

// Makes the mirror's texture but refuses to draw into it.
class TargetRefusingRenderer : public StubRenderer {
public:
    bool CreateRenderedTextureData(NiRenderedTexture*) override { return true; }
    bool SetRenderTarget(NiRenderedTexture* target) override { return target == nullptr; }
};

TEST_F(RearViewMirrorTest, ARefusedRenderTargetLeavesTheStackAndTheScreenAlone)
{
    NiPointer<TargetRefusingRenderer> renderer = new TargetRefusingRenderer;
    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    view->GetCamera()->SetRenderer(renderer);
    for (int frame = 0; frame < 3; ++frame)
        m_spMirror->PostRender(Frame(), 0, view.Get());
    EXPECT_EQ(renderer->GetRenderTargetCount(), 0u);
    EXPECT_TRUE(m_spMirror->IsMirrorUnavailable());
    EXPECT_EQ(m_spViz->m_iDraws, 3) << "the track is drawn, the mirror view (the whole screen) never";
}

TEST_F(RearViewMirrorTest, NotAllowedOrNotEnabledBuildsNothing)
{
    NiPointer<RefusingRenderer> renderer = new RefusingRenderer;
    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    view->GetCamera()->SetRenderer(renderer);
    m_spMirror->SetMirrorEnabled(false);
    m_spMirror->PostRender(Frame(), 0, view.Get());
    m_spMirror->SetMirrorEnabled(true);
    m_spMirror->PostRender(Frame(), 1, view.Get());
    EXPECT_EQ(renderer->m_iTries, 0);
    EXPECT_FALSE(m_spMirror->IsMirrorUnavailable());
    CVoskCameraPropertyStaticVisibilityManager::SetRearViewMirrorAllowed(false);
    m_spMirror->PostRender(Frame(), 0, view.Get());
    EXPECT_EQ(renderer->m_iTries, 0);
    EXPECT_TRUE(m_spMirror->IsMirrorUnavailable());
    EXPECT_FALSE(CVoskCameraPropertyStaticVisibilityManager::IsRearViewMirrorAllowed());
}

// Takes every render target: the mirror's view is drawn (into nothing).
class AcceptingRenderer : public StubRenderer {
public:
    bool CreateRenderedTextureData(NiRenderedTexture*) override { return true; }
};

// The mirror looks back from its car only while the car is there, and does
// not keep it.
TEST_F(RearViewMirrorTest, ACarThatIsGoneLeavesTheMirrorViewUndrawn)
{
    NiPointer<AcceptingRenderer> renderer = new AcceptingRenderer;
    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    view->GetCamera()->SetRenderer(renderer);
    m_spMirror->PostRender(Frame(), 0, view.Get());
    ASSERT_TRUE(m_spMirror->IsMirrorBuilt());
    EXPECT_EQ(m_spViz->m_iDraws, 2) << "the track and the view behind the car";
    CVoskGameObjectWeak weak(m_kCar.Get());
    m_kCar = nullptr;
    ASSERT_EQ(weak.Get(), nullptr) << "the mirror does not keep its car";
    m_spMirror->PostRender(Frame(), 0, view.Get());
    EXPECT_EQ(m_spViz->m_iDraws, 3) << "the track only";
    EXPECT_EQ(renderer->GetRenderTargetCount(), 0u);
}

// The mirror sees further through the level's fog while it draws, turned on,
// and leaves the fog as it found it; a level without fog gets its mirror view
// all the same, and no fog.
TEST_F(RearViewMirrorTest, TheFogIsRaisedOnlyForTheMirrorViewAndALevelWithoutFogKeepsNone)
{
    struct Case {
        bool fog;
        float depth;
        bool on;
        float raised;
    };
    const Case cases[] = {{false, 0.0f, false, 0.0f}, {true, 0.3f, false, 0.8f}, {true, 0.8f, true, 1.0f}};
    NiPointer<AcceptingRenderer> renderer = new AcceptingRenderer;
    CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(new NiCamera, false);
    view->GetCamera()->SetRenderer(renderer);
    NiNode* root = m_spLevel->GetSceneRoot();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        NiPointer<NiFogProperty> fog;
        if (c.fog) {
            fog = new NiFogProperty;
            fog->SetDepth(c.depth);
            fog->SetFog(c.on);
            root->AttachProperty(fog);
        }
        m_spViz->m_spFog = fog;
        m_spViz->m_aFogSeen.clear();
        m_spViz->m_iDraws = 0;
        m_spMirror->PostRender(Frame(), 0, view.Get());
        EXPECT_EQ(m_spViz->m_iDraws, 2) << "the track and the mirror's view";
        if (fog) {
            ASSERT_EQ(m_spViz->m_aFogSeen.size(), 2u);
            // The mirror's view comes first, then the track's.
            EXPECT_FLOAT_EQ(m_spViz->m_aFogSeen[0].first, c.raised);
            EXPECT_TRUE(m_spViz->m_aFogSeen[0].second);
            EXPECT_EQ(m_spViz->m_aFogSeen[1], std::make_pair(c.depth, c.on)) << "the track's as set";
            EXPECT_EQ(fog->GetDepth(), c.depth);
            EXPECT_EQ(fog->GetFog(), c.on);
            root->DetachProperty(fog);
        }
        EXPECT_EQ(root->GetProperty(NiProperty::FOG), nullptr);
    }
}

TEST(RearViewMirrorShineTest, BrighterTheMoreTheCarFacesWorldPlusY)
{
    const std::pair<NiPoint3, float> cases[] = {{NiPoint3(0, -1, 0), 0.2f},
                                                {NiPoint3(0, 1, 0), 0.4f},
                                                {NiPoint3(1, 0, 0), 0.3f},
                                                {NiPoint3(-1, 0, 0), 0.3f}};
    for (const auto& [forward, alpha] : cases)
        EXPECT_FLOAT_EQ(CVoskCameraPropertyStaticVisibilityManager::ShineAlpha(forward), alpha);
}

class RearViewMirrorPixelTest : public RendererPixelFixture {
protected:
    RearViewMirrorPixelTest() : RendererPixelFixture("rear-view mirror") {}
    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        m_kScene.SetUp();
    }
    void TearDown() override
    {
        m_kScene.TearDown();
        RendererPixelFixture::TearDown();
    }
    // One frame of the view (looking ahead, +Y) with its mirror.
    TestImage Draw()
    {
        MakeCamera();
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 2000.0f});
        NiMatrix3 ahead;
        ahead.SetColumns(NiPoint3(0, 1, 0), NiPoint3(0, 0, 1), NiPoint3(1, 0, 0));
        camera->SetRotate(ahead);
        camera->SetTranslate(NiPoint3(0, -10, 15));
        camera->Update(0.0f);
        CVoskRCPtr<CVoskNiCamera> view = new CVoskNiCamera(camera, false);
        renderer->SetClearColor(NiColor(0, 0, 0));
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        m_kScene.m_spMirror->PostRender(m_kScene.Frame(), 0, view.Get());
        return Capture();
    }
    struct Scene : RearViewMirrorTest {
        void TestBody() override {}
        using RearViewMirrorTest::Frame;
        using RearViewMirrorTest::m_spViz;
        using RearViewMirrorTest::SetUp;
        using RearViewMirrorTest::TearDown;
    } m_kScene;
};

TEST_F(RearViewMirrorPixelTest, ThePictureBehindIsMirroredLeftToRightAndTheRightWayUp)
{
    for (const bool toTexture : {true, false}) {
        SCOPED_TRACE(toTexture ? "render target" : "straight onto the screen");
        ASSERT_TRUE(CreateRenderer());
        m_kScene.m_spMirror = new CVoskCameraPropertyStaticVisibilityManager;
        m_kScene.m_spMirror->SetMirrorVehicle(m_kScene.m_kCar.Get());
        m_kScene.m_spMirror->SetMirrorEnabled(true);
        m_kScene.m_spMirror->SetRenderToTexture(toTexture);
        const TestImage image = Draw();
        ASSERT_EQ(image.width, W);
        EXPECT_TRUE(m_kScene.m_spMirror->IsMirrorBuilt());
        EXPECT_EQ(m_kScene.m_spMirror->GetMirrorDetail(), 1) << "160 wide";
        EXPECT_FLOAT_EQ(m_kScene.m_spMirror->GetMirrorCamera()->GetCamera()->GetFrustum().m_fFar, 1250.0f);
        if (toTexture) {
            ASSERT_NE(m_kScene.m_spMirror->GetMirrorTexture(), nullptr);
            EXPECT_EQ(m_kScene.m_spMirror->GetMirrorTexture()->GetWidth(), 256u);
            EXPECT_EQ(m_kScene.m_spMirror->GetMirrorTexture()->GetHeight(), 128u);
        }
        const Counts c = CountMirror(image);
        // The car's right (red) shows on the mirror's right, as in a mirror.
        EXPECT_GT(c.red[1], 20);
        EXPECT_EQ(c.red[0], 0);
        EXPECT_GT(c.blue[0], 20);
        EXPECT_EQ(c.blue[1], 0);
        // The ground below the horizon.
        EXPECT_GT(c.green[1], 20);
        EXPECT_EQ(c.green[0], 0);
        EXPECT_EQ(c.yellow, 0) << "faces culled the right way round";
        // What stays culled is what the view (looking ahead) sees: the
        // boards behind it hidden, as the mirror had shown them.
        for (unsigned int i = 1; i < 5; ++i)
            EXPECT_TRUE(m_kScene.m_spViz->m_spRoot->GetAt(i)->GetAppCulled()) << "board " << i;
        m_kScene.m_spMirror.Release();
        ReleaseRenderer();
    }
}

} // namespace
