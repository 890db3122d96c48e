#include "support/StubRenderer.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"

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
    bool TakeGeometry(NiGeometry*) override { return true; }
};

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
    std::vector<NiRenderer*> before = ListedRenderers();
    NiPointer<RecordingRenderer> first = new RecordingRenderer;
    {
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
    EXPECT_EQ(state->GetRefCount(), 2u);
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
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
    EXPECT_STREQ(lines.GetAt(0), "--- NiObject ---");
    EXPECT_STREQ(lines.GetAt(3), "--- NiRenderer ---");
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

TEST(NiRendererTest, AccumulatorServesOneCameraAtATime)
{
    NiPointer<KeepAll> accumulator = new KeepAll;
    NiPointer<NiCamera> a = new NiCamera, b = new NiCamera;
    accumulator->FinishCollecting(); // idle: nothing happens
    EXPECT_TRUE(accumulator->StartCollecting(a));
    EXPECT_FALSE(accumulator->StartCollecting(b));
    EXPECT_EQ(accumulator->GetCamera(), a.Get());
    accumulator->FinishCollecting();
    EXPECT_EQ(accumulator->GetCamera(), nullptr);
    EXPECT_TRUE(accumulator->StartCollecting(b));
}

TEST(NiCameraTest, CameraListAndRendererForAll)
{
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
    EXPECT_EQ(renderer->GetRefCount(), 1u);
    EXPECT_EQ(a->GetRenderer(), other.Get());
    NiCamera::SetRendererForAll(nullptr);
}

TEST(NiCameraTest, AxesAndPlaneClassification)
{
    NiPointer<NiCamera> camera = new NiCamera;
    EXPECT_EQ(camera->GetLODAdjust(), 1.0f);
    EXPECT_EQ(camera->GetActivePlaneCount(), 6u);
    NiMatrix3 rotate;
    rotate.SetRotationZ(-1.5707963705062866f);
    camera->SetRotate(rotate);
    camera->SetTranslate(NiPoint3(1, 2, 3));
    camera->Update(0);
    EXPECT_NEAR(camera->GetWorldDirection().y, 1.0f, 1e-6f);
    EXPECT_NEAR(camera->GetWorldUpVector().x, -1.0f, 1e-6f);
    EXPECT_EQ(camera->GetWorldRightVector(), NiPoint3::UNIT_Z);
    EXPECT_EQ(camera->GetWorldLocation(), NiPoint3(1, 2, 3));

    // A box of planes around the origin, normals pointing in.
    const NiPoint3 normals[6] = {NiPoint3::UNIT_X,  -NiPoint3::UNIT_X, NiPoint3::UNIT_Y,
                                 -NiPoint3::UNIT_Y, NiPoint3::UNIT_Z,  -NiPoint3::UNIT_Z};
    for (unsigned int i = 0; i < 6; ++i)
        camera->SetPlane(i, NiPlane(normals[i], -10.0f));
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3::ZERO, 1)), 0u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(9.5f, 0, 0), 1)), 0x2u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3(0, -30, 0), 1)), 0x4u);
    EXPECT_EQ(camera->ClassifyBound(NiBound(NiPoint3::ZERO, 20)), 0x3Fu);

    EXPECT_EQ(NiCamera::ClipCategory(0), 0u);
    EXPECT_EQ(NiCamera::ClipCategory(0x2), 1u);
    EXPECT_EQ(NiCamera::ClipCategory(0x3C), 2u);
}
