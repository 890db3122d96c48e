/*
 * Exercises the renderer's base interface and the cameras and accumulators that work with it,
 * through small test renderers that record the calls they receive. Renderers and cameras each sit
 * in a process-wide list from construction to destruction, so the tests compare against a snapshot
 * taken first or release what they made. Lifetimes are driven by NiPointer: setting the last
 * pointer to null destroys the object at once, and the next line checks what that did to lists,
 * reference counts and notices. State that is current only during a draw is captured by the
 * logging renderer inside the draw call and inspected afterwards.
 */
#include "engine/render/NiRenderer.h"
#include "RenderTestSupport.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/texture/NiRenderedTexture.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingRenderer : public StubRenderer {
public:
    bool SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t mask) override
    {
        m_auiHints.push_back(mask);
        return true;
    }
    std::vector<std::uint32_t> m_auiHints;
};

class KeepAll : public NiAccumulator {
public:
    // Claims each geometry it is offered, so a draw that still reaches the renderer shows that
    // this accumulator was not consulted.
    bool TakeGeometry(NiGeometry*) override { return true; }
};

// Walks the list from its head and stops at the end or at the first node without a renderer. The
// result holds raw pointers, so a snapshot adds no reference and cannot keep a renderer alive past
// the point where a test drops it.
std::vector<NiRenderer*> ListedRenderers()
{
    std::vector<NiRenderer*> renderers;
    for (NiRendererListNode* node = NiRenderer::GetListHead(); node && node->m_pkRenderer;
         node = node->m_pkNext)
        renderers.push_back(node->m_pkRenderer);
    return renderers;
}

} // namespace

TEST(NiRendererTest, ListFollowsLifetimes)
{
    // Renderers made elsewhere in the process may already be listed, so each expectation is built
    // on this snapshot and not on an empty list.
    std::vector<NiRenderer*> before = ListedRenderers();
    NiPointer<RecordingRenderer> first = new RecordingRenderer;
    {
        // The inner scope destroys this one while the first still lives, which checks that
        // removing the last entry leaves the earlier ones in order.
        NiPointer<RecordingRenderer> second = new RecordingRenderer;
        std::vector<NiRenderer*> expected = before;
        expected.push_back(first);
        expected.push_back(second);
        EXPECT_EQ(ListedRenderers(), expected);
    }
    std::vector<NiRenderer*> expected = before;
    expected.push_back(first);
    EXPECT_EQ(ListedRenderers(), expected);
    first = nullptr;
    EXPECT_EQ(ListedRenderers(), before);
}

TEST(NiRendererTest, DrawStateHoldsReferences)
{
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    NiPointer<KeepAll> accumulator = new KeepAll;
    renderer->SetPropertyState(state);
    renderer->SetEffectState(effects);
    renderer->SetAccumulator(accumulator);
    // One reference is the local pointer, the other the renderer's.
    EXPECT_EQ(state->GetRefCount(), 2u);
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
    // This was the only reference to the renderer, so it is destroyed here and must give up all
    // three objects; each count falls back to the local pointer's 1.
    renderer = nullptr;
    EXPECT_EQ(state->GetRefCount(), 1u);
    EXPECT_EQ(effects->GetRefCount(), 1u);
    EXPECT_EQ(accumulator->GetRefCount(), 1u);

    // The interface's fallbacks.
    NiPointer<RecordingRenderer> other = new RecordingRenderer;
    EXPECT_FALSE(other->MarkGeometryChanged(nullptr, 1, 0, 0, 0));
    EXPECT_TRUE(other->CreateBltSourceData(nullptr));
    NiTArray<char*> lines(4, 4);
    other->AppendDebugStrings(lines);
    ASSERT_EQ(lines.GetSize(), 4u);
    // The base class writes its lines first: its heading is at index 0 and the renderer's own
    // follows at index 3.
    EXPECT_STREQ(lines.GetAt(0), "--- NiObject ---");
    EXPECT_STREQ(lines.GetAt(3), "--- NiRenderer ---");
    // The appended strings are allocated with new[] and belong to the caller, so the array alone
    // does not free them.
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

TEST(NiRendererTest, AccumulatorServesOneCameraAtATime)
{
    NiPointer<KeepAll> accumulator = new KeepAll;
    NiPointer<NiCamera> a = new NiCamera, b = new NiCamera;
    accumulator->FinishCollecting(); // idle: nothing happens
    EXPECT_TRUE(accumulator->StartCollecting(a));
    // A start during another camera's collection is refused and leaves that camera in place.
    // FinishCollecting clears it, and then the second camera is accepted.
    EXPECT_FALSE(accumulator->StartCollecting(b));
    EXPECT_EQ(accumulator->GetCamera(), a.Get());
    accumulator->FinishCollecting();
    EXPECT_EQ(accumulator->GetCamera(), nullptr);
    EXPECT_TRUE(accumulator->StartCollecting(b));
}

TEST(NiCameraTest, CameraListAndRendererForAll)
{
    // Other cameras may be alive, so the counts below are relative to this one.
    unsigned int before = NiCamera::GetCameraList().GetEffectiveSize();
    NiPointer<NiCamera> a = new NiCamera;
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    {
        NiPointer<NiCamera> b = new NiCamera;
        EXPECT_EQ(NiCamera::GetCameraList().GetEffectiveSize(), before + 2);
        NiCamera::SetRendererForAll(renderer);
        EXPECT_EQ(b->GetRenderer(), renderer.Get());
    }
    EXPECT_EQ(NiCamera::GetCameraList().GetEffectiveSize(), before + 1);
    EXPECT_EQ(a->GetRenderer(), renderer.Get());
    NiPointer<RecordingRenderer> other = new RecordingRenderer;
    NiCamera::SetRendererForAll(other);
    // Both cameras were given the first renderer. One has been destroyed and the other has
    // switched, so only the local reference is left.
    EXPECT_EQ(renderer->GetRefCount(), 1u);
    EXPECT_EQ(a->GetRenderer(), other.Get());
    // The call reaches every listed camera, including ones this test did not create, so null keeps
    // them from holding its renderer afterwards.
    NiCamera::SetRendererForAll(nullptr);
}

TEST(NiCameraTest, AxesAndPlaneClassification)
{
    NiPointer<NiCamera> camera = new NiCamera;
    EXPECT_EQ(camera->GetLODAdjust(), 1.0f);
    EXPECT_EQ(camera->GetActivePlaneCount(), 6u);
    NiMatrix3 rotate;
    // An unrotated camera looks along +x with +y up and +z right. This quarter turn takes the
    // direction to +y and up to -x, while right, the axis of rotation, stays exactly +z and can be
    // compared without a tolerance.
    rotate.SetRotationZ(-1.5707963705062866f);
    camera->SetRotate(rotate);
    camera->SetTranslate(NiPoint3(1, 2, 3));
    // The world-space getters below reflect the new rotation and translation only after the
    // update.
    camera->Update(0);
    EXPECT_NEAR(camera->GetWorldDirection().y, 1.0f, 1e-6f);
    EXPECT_NEAR(camera->GetWorldUpVector().x, -1.0f, 1e-6f);
    EXPECT_EQ(camera->GetWorldRightVector(), NiPoint3::UNIT_Z);
    EXPECT_EQ(camera->GetWorldLocation(), NiPoint3(1, 2, 3));

    // A box of planes around the origin, normals pointing in.
    const NiPoint3 normals[6] = {NiPoint3::UNIT_X,  -NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                                 -NiPoint3::UNIT_Y, NiPoint3::UNIT_Z,  -NiPoint3::UNIT_Z};
    // A point's distance to a plane is normal · point + 10 here, so the six planes enclose the
    // cube from -10 to 10 on each axis. Even indices bound the negative side, odd ones the
    // positive side.
    for (unsigned int i = 0; i < 6; ++i)
        camera->SetPlane(i, NiPlane(normals[i], -10.0f));
    // Bit i is set when the sphere is not wholly inside plane i, whether it crosses the plane or
    // lies beyond it. At x = 9.5 the distance to plane 1 is 0.5, less than the radius 1, giving
    // 0x2. At y = -30 the distance to plane 2 is -20, giving 0x4. A radius of 20 exceeds the
    // distance 10 to all six planes, giving 0x3F.
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3::ZERO, 1)), 0u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(9.5f, 0, 0), 1)), 0x2u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(0, -30, 0), 1)), 0x4u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3::ZERO, 20)), 0x3Fu);

    EXPECT_EQ(NiCamera::ClipCategory(0), 0u);
    EXPECT_EQ(NiCamera::ClipCategory(0x2), 1u);
    // Four bits are set here and the answer is 2, so the category is not a count of the planes.
    EXPECT_EQ(NiCamera::ClipCategory(0x3C), 2u);
}

namespace {

// Renderers that note, in one shared log, which of them received a notice.
std::vector<NiRenderer*> g_apkNoticed;

// Both notices append to the same log, so it shows the order across renderers as well as across
// the two kinds of object.
class NoticeRenderer : public StubRenderer {
public:
    void PurgeScreenPolygon(NiScreenPolygon*) override { g_apkNoticed.push_back(this); }
    void PurgeScreenTexture(NiScreenTexture*) override { g_apkNoticed.push_back(this); }
};

} // namespace

TEST(NiRendererTest, NoticesReachEveryRendererInCreationOrder)
{
    g_apkNoticed.clear();
    NiPointer<NoticeRenderer> first = new NoticeRenderer;
    NiPointer<NoticeRenderer> second = new NoticeRenderer;
    NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(3, corners, nullptr, nullptr);
    NiPointer<NiScreenTexture> texture = new NiScreenTexture;
    // Dropping the last reference destroys the polygon, and its destruction notifies each listed
    // renderer. The texture does the same next, hence first, second, first, second.
    polygon = nullptr;
    texture = nullptr;
    std::vector<NiRenderer*> expected = {first, second, first, second};
    EXPECT_EQ(g_apkNoticed, expected);
    first = nullptr;
    second = nullptr;
    // The log holds raw pointers to renderers that have just been destroyed.
    g_apkNoticed.clear();
}

TEST(NiRendererTest, DrawImmediatelyDrawsWithTheObjectsStateAndPutsTheRenderersBack)
{
    NiPointer<rendertest::LoggingRenderer> renderer = new rendertest::LoggingRenderer;
    NiPointer<KeepAll> accumulator = new KeepAll;
    NiPointer<NiPropertyState> outerState = new NiPropertyState;
    NiPointer<NiDynamicEffectState> outerEffects = new NiDynamicEffectState;
    // These three are in place before the draw so that the checks at the end can tell a restored
    // state from one that was merely cleared.
    renderer->SetAccumulator(accumulator);
    renderer->SetPropertyState(outerState);
    renderer->SetEffectState(outerEffects);

    NiPointer<NiTriShape> shape = rendertest::ShapeAt(NiPoint3(5, 0, 0), 1);
    NiPointer<NiDynamicEffectState> ownEffects = new NiDynamicEffectState;
    shape->SetEffectState(ownEffects);
    NiPointer<NiCamera> camera = rendertest::ViewCamera(renderer);

    // KeepAll would keep everything: drawn at once means it was set aside.
    renderer->DrawImmediately(camera, shape);
    ASSERT_EQ(renderer->m_akDraws.size(), 1u);
    // The record was filled inside DrawTriShape, so it shows the state during the draw: no
    // accumulator, and the shape's own properties and effects.
    const rendertest::Draw& draw = renderer->m_akDraws[0];
    EXPECT_EQ(draw.m_pkAccumulator, nullptr);
    EXPECT_EQ(draw.m_pkProperties, shape->GetPropertyState());
    EXPECT_EQ(draw.m_pkEffects, shape->GetEffectState());
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
    EXPECT_EQ(renderer->GetPropertyState(), outerState.Get());
    EXPECT_EQ(renderer->GetEffectState(), outerEffects.Get());
    NiDynamicEffectState::ReleaseLastState();
}

TEST(NiRendererTest, RenderTargetStack)
{
    NiPointer<rendertest::LoggingRenderer> renderer = new rendertest::LoggingRenderer;
    EXPECT_EQ(renderer->PopRenderTarget(), nullptr);
    EXPECT_TRUE(renderer->m_apkTargets.empty()); // an empty stack makes no call

    NiPointer<NiRenderedTexture> a = NiRenderedTexture::Create(16, 16, renderer);
    NiPointer<NiRenderedTexture> b = NiRenderedTexture::Create(32, 32, renderer);
    // Creation succeeds because LoggingRenderer answers true to CreateRenderedTextureData.
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(renderer->PushRenderTarget(a));
    renderer->m_bTargetResult = false;
    EXPECT_FALSE(renderer->PushRenderTarget(b)); // the device's answer
    // A push whose SetRenderTarget call fails still leaves the target on the stack, so it has to
    // be popped like any other.
    EXPECT_EQ(renderer->GetCurrentRenderTarget(), b.Get());
    EXPECT_EQ(b->GetRefCount(), 2u); // the stack holds its targets
    EXPECT_EQ(renderer->PopRenderTarget(), b.Get());
    EXPECT_EQ(renderer->PopRenderTarget(), a.Get());
    // Each pop makes the target below current again: popping b sets a, and popping a empties the
    // stack and sets null.
    std::vector<NiRenderedTexture*> calls = {a, b, a, nullptr};
    EXPECT_EQ(renderer->m_apkTargets, calls);
    EXPECT_EQ(b->GetRefCount(), 1u);

    // The count is 16 bits wide: a push beyond it is refused without a call.
    renderer->m_bTargetResult = true;
    // A null target is a valid entry and counts towards the limit.
    for (unsigned int i = 0; i < NiRenderer::MAX_RENDER_TARGETS; ++i)
        ASSERT_TRUE(renderer->PushRenderTarget(nullptr));
    renderer->m_apkTargets.clear();
    EXPECT_FALSE(renderer->PushRenderTarget(a));
    EXPECT_TRUE(renderer->m_apkTargets.empty());
    // The refused push took no reference.
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(renderer->GetRenderTargetCount(), NiRenderer::MAX_RENDER_TARGETS);
}

TEST(NiRendererTest, InterfaceBodies)
{
    NiPointer<rendertest::LoggingRenderer> renderer = new rendertest::LoggingRenderer;
    EXPECT_EQ(renderer->GetUnsupportedFeatures(nullptr, nullptr), 0x800000u);
    EXPECT_FALSE(renderer->GetMirrorMode());
    EXPECT_FALSE(renderer->SetMirrorMode(true));
    EXPECT_TRUE(renderer->SetUseWBuffer(false));
    EXPECT_FALSE(renderer->SetUseWBuffer(true));
    EXPECT_EQ(renderer->GetFogMaximum(), 1.0f);
    // The values 7 and 9 add up to 16 again after the call, because a false answer leaves the
    // outputs alone.
    std::uint32_t total = 7, available = 9;
    EXPECT_FALSE(renderer->GetTextureMemory(total, available));
    EXPECT_EQ(total + available, 16u);
    EXPECT_EQ(renderer->GetTextureFrameMarker(), 0u);
    // Starts as a non-null pointer so that the null found afterwards must have been written by the
    // lookup, which returns the address of the slot it was handed.
    void* record = renderer.Get();
    EXPECT_EQ(renderer->LookupRendererData(3, &record), &record);
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(renderer->ReservedA(0));
    EXPECT_FALSE(renderer->ReservedC(0));
    EXPECT_FALSE(renderer->ReservedD(0));
    // Copying a renderer yields the same object, not a second one.
    EXPECT_EQ(renderer->CreateCopy(), renderer.Get());

    // Geometry without data is not changed.
    NiPointer<NiTriShape> bare = new NiTriShape;
    EXPECT_FALSE(renderer->MarkGeometryChanged(bare, 1, 0, 0, 0));

    // Batches fall back to the plain draws with the batch's states.
    NiPointer<NiPropertyState> state = new NiPropertyState;
    renderer->SetBatchStates(state, nullptr);
    EXPECT_EQ(renderer->GetPropertyState(), state.Get());
    NiPointer<NiTriShape> shape = rendertest::ShapeAt(NiPoint3::ZERO, 1);
    // The draw is logged at once, without a call to end the batch, and carries the state given to
    // SetBatchStates instead of the shape's own.
    renderer->BatchTriShape(static_cast<NiTriShapeData*>(shape->GetModelData()), nullptr,
                            shape->GetWorldTransform(), shape->GetWorldBound());
    ASSERT_EQ(renderer->m_akDraws.size(), 1u);
    EXPECT_EQ(renderer->m_akDraws[0].m_pkProperties, state.Get());
}
