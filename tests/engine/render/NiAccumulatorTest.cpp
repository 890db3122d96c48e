// Cluster and alpha accumulators: what is kept, in which list, and how the
// kept geometry is drawn at the finish.
#include "RenderTestSupport.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiSortAdjustNode.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

using rendertest::LoggingRenderer;
using rendertest::ViewCamera;

namespace {

// The default group 1 puts the shape in the list that is drawn far to near, which most checks
// below look at.
NiPointer<NiAlphaProperty> Alpha(std::uint16_t flags, unsigned int group = 1)
{
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetFlags(flags);
    alpha->SetSortGroup(group);
    return alpha;
}

// A renderer, a camera drawing with it and an accumulator collecting for it.
struct Collecting {
    // Holds its own reference to the accumulator. The renderer must exist before the camera that
    // draws with it, and must know both camera and accumulator before a shape is offered, since
    // Draw reaches the accumulator through the renderer.
    explicit Collecting(NiAccumulator* kept) : accumulator(kept)
    {
        renderer = new LoggingRenderer;
        camera = ViewCamera(renderer);
        renderer->m_pkCamera = camera;
        renderer->SetAccumulator(accumulator);
        // An EXPECT because fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(accumulator->StartCollecting(camera));
    }
    // Draws the shape as the scene walk would, with the camera's mask.
    void Offer(NiTriShape* shape, std::uint32_t mask = 0)
    {
        // The mask is in force for this one draw only. It goes back to 0 afterwards, so a later
        // check cannot pick up the mask of the last shape offered.
        camera->SetPlaneState(mask);
        shape->Draw(camera);
        camera->SetPlaneState(0);
    }
    // Shapes are recognised by their model data, which the renderer logs with each draw, so the
    // shapes compared this way need separate data.
    std::vector<NiGeometryData*> Drawn() const
    {
        std::vector<NiGeometryData*> data;
        for (const rendertest::Draw& draw : renderer->m_akDraws)
            data.push_back(draw.m_pkData);
        return data;
    }
    NiPointer<LoggingRenderer> renderer;
    NiPointer<NiCamera> camera;
    NiPointer<NiAccumulator> accumulator;
};

} // namespace

TEST(NiAccumulatorTest, AlphaAccumulatorKeepsBlendedGeometryOnly)
{
    // Bit 0 of the flags turns blending on and 0x2000 asks not to be sorted. 0x3FFE sets bits 1 to
    // 13, showing that without bit 0 the others do not get a shape kept.
    struct Case {
        const char* what;
        bool hasAlpha;
        std::uint16_t flags;
        bool observeNoSort;
        bool kept;
    } cases[] = {
        {"no alpha property", false, 0, true, false},
        {"blending off", true, 0x0000, true, false},
        {"blending off, other bits on", true, 0x3FFE, true, false},
        {"blending on", true, 0x0001, true, true},
        {"blending on, asks not to be sorted", true, 0x2001, true, false},
        {"no-sort request ignored", true, 0x2001, false, true},
    };
    for (const Case& c : cases) {
        NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
        accumulator->SetObserveNoSortFlag(c.observeNoSort);
        Collecting run(accumulator);
        NiPointer<NiTriShape> shape = c.hasAlpha
                                          ? rendertest::ShapeAt(NiPoint3(10, 0, 0), 1, {Alpha(c.flags)})
                                          : rendertest::ShapeAt(NiPoint3(10, 0, 0), 1);
        run.Offer(shape);
        EXPECT_EQ(accumulator->GetListLength(1), c.kept ? 1u : 0u) << c.what;
        // Geometry that is not kept must be drawn at once; kept geometry must not be drawn before
        // the finish.
        EXPECT_EQ(run.renderer->m_akDraws.size(), c.kept ? 0u : 1u) << c.what;
        accumulator->FinishCollecting();
        // Either way there is one draw in the end, so nothing is lost and nothing is drawn twice.
        EXPECT_EQ(run.renderer->m_akDraws.size(), 1u) << c.what;
        EXPECT_EQ(accumulator->GetListLength(1), 0u) << c.what;
    }
}

TEST(NiAccumulatorTest, KeptGeometryIsDrawnWithItsInsideMask)
{
    NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
    Collecting run(accumulator);
    NiPointer<NiTriShape> a = rendertest::ShapeAt(NiPoint3(10, 0, 0), 1, {Alpha(1)});
    NiPointer<NiTriShape> b = rendertest::ShapeAt(NiPoint3(30, 0, 0), 1, {Alpha(1)});
    run.Offer(a, 0x3);
    run.Offer(b, 0x3C);
    // Differs from both masks above, so a finish that drew with the camera's present state would
    // show up as 0x10.
    run.camera->SetPlaneState(0x10);
    accumulator->FinishCollecting();
    ASSERT_EQ(run.renderer->m_akDraws.size(), 2u);
    // Farther first; each with the mask it was kept with, undeferred.
    EXPECT_EQ(run.renderer->m_akDraws[0].m_pkData, b->GetModelData());
    EXPECT_EQ(run.renderer->m_akDraws[0].m_uiInsideMask, 0x3Cu);
    EXPECT_EQ(run.renderer->m_akDraws[1].m_uiInsideMask, 0x3u);
    // No accumulator may be active while the kept shapes are drawn, or they would be collected
    // again instead of reaching the renderer.
    EXPECT_EQ(run.renderer->m_akDraws[1].m_pkAccumulator, nullptr);
    EXPECT_EQ(run.renderer->m_akDraws[1].m_pkProperties, a->GetPropertyState());
    // The finish changes the plane state for each shape, so it has to put back the one it found.
    EXPECT_EQ(run.camera->GetPlaneState(), 0x10u);
    // The renderer gets its accumulator back after the undeferred draws, while the accumulator
    // lets go of the camera.
    EXPECT_EQ(run.renderer->GetAccumulator(), accumulator.Get());
    EXPECT_EQ(accumulator->GetCamera(), nullptr);
}

TEST(NiAccumulatorTest, ListsAreDrawnInTheirOrder)
{
    NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
    Collecting run(accumulator);
    // Arrival order: late (list 9), sorted near and far (list 1), two of
    // list 5, one whose group is out of range (the last list).
    NiPointer<NiTriShape> late = rendertest::ShapeAt(NiPoint3(50, 0, 0), 1, {Alpha(1, 9)});
    NiPointer<NiTriShape> nearOne = rendertest::ShapeAt(NiPoint3(10, 0, 0), 1, {Alpha(1, 1)});
    NiPointer<NiTriShape> farOne = rendertest::ShapeAt(NiPoint3(60, 0, 0), 1, {Alpha(1, 1)});
    NiPointer<NiTriShape> early1 = rendertest::ShapeAt(NiPoint3(20, 0, 0), 1, {Alpha(1, 5)});
    NiPointer<NiTriShape> early2 = rendertest::ShapeAt(NiPoint3(70, 0, 0), 1, {Alpha(1, 5)});
    NiPointer<NiTriShape> clamped = rendertest::ShapeAt(NiPoint3(5, 0, 0), 1, {Alpha(1, 40)});
    for (NiTriShape* shape :
         {late.Get(), nearOne.Get(), farOne.Get(), early1.Get(), early2.Get(), clamped.Get()})
        run.Offer(shape);
    // Group 40 is cut down to the highest list, index 11.
    EXPECT_EQ(accumulator->GetListLength(11), 1u);
    accumulator->FinishCollecting();
    // List 5 comes before list 1, then 9, then the last. Within list 5 the arrival order holds,
    // although the second shape lies farther away (70 against 20); list 1 is sorted, so 60
    // precedes 10.
    std::vector<NiGeometryData*> expected = {early1->GetModelData(), early2->GetModelData(),
                                             farOne->GetModelData(), nearOne->GetModelData(),
                                             late->GetModelData(),   clamped->GetModelData()};
    EXPECT_EQ(run.Drawn(), expected);
    for (unsigned int i = 0; i < NiClusterAccumulator::LIST_COUNT; ++i)
        EXPECT_EQ(accumulator->GetListLength(i), 0u);
    // The sort data stays for the next frame, grown to the longest list.
    ASSERT_NE(accumulator->GetSortData(), nullptr);
    // Lists 1 and 5 held two shapes each and the others at most one, hence 2.
    EXPECT_EQ(accumulator->GetSortData()->GetCapacity(), 2u);
}

TEST(NiAccumulatorTest, IdleAndEmptyAccumulatorsDrawNothing)
{
    // Set up without Collecting, whose constructor would already start the accumulator.
    NiPointer<NiClusterAccumulator> accumulator = new NiClusterAccumulator;
    NiPointer<LoggingRenderer> renderer = new LoggingRenderer;
    NiPointer<NiCamera> camera = ViewCamera(renderer);
    NiPointer<NiTriShape> shape = rendertest::ShapeAt(NiPoint3(10, 0, 0), 1);
    // Idle: nothing is kept, a finish does nothing.
    EXPECT_FALSE(accumulator->TakeGeometry(shape));
    accumulator->FinishCollecting();
    // The sort data is created on demand, so a finish with nothing started must not allocate it.
    EXPECT_EQ(accumulator->GetSortData(), nullptr);

    // The cluster accumulator keeps everything in list 1.
    ASSERT_TRUE(accumulator->StartCollecting(camera));
    // The refused second start must leave the running collection intact: the shape offered next is
    // still taken.
    EXPECT_FALSE(accumulator->StartCollecting(camera)); // busy
    EXPECT_TRUE(accumulator->TakeGeometry(shape));
    EXPECT_EQ(accumulator->GetListLength(1), 1u);
    EXPECT_EQ(shape->GetRefCount(), 2u); // held until drawn
    accumulator->FinishCollecting();
    EXPECT_EQ(shape->GetRefCount(), 1u);
    // The renderer was never given this accumulator, so the draw reaches it through the camera
    // passed at the start.
    EXPECT_EQ(renderer->m_akDraws.size(), 1u);
}

TEST(NiAccumulatorTest, TestedPlanesDropBoundsOutsideThem)
{
    NiPointer<NiAlphaAccumulator> accumulator = new NiAlphaAccumulator;
    Collecting run(accumulator);
    NiPointer<NiTriShape> behind = rendertest::ShapeAt(NiPoint3(-10, 0, 0), 1, {Alpha(1)});
    run.Offer(behind); // none tested by default
    EXPECT_EQ(accumulator->GetListLength(1), 1u);
    // The count is shared by all alpha accumulators. It must return to 0 before the test ends, or
    // later tests could lose shapes outside the view.
    NiAlphaAccumulator::SetTestedPlaneCount(6);
    run.Offer(behind);
    run.Offer(behind, NiCamera::FRUSTUM_MASK); // known inside every plane: none tested
    NiAlphaAccumulator::SetTestedPlaneCount(0);
    // The first and third offers were kept. The second was dropped outright, neither kept nor
    // drawn, as the empty draw log confirms.
    EXPECT_EQ(accumulator->GetListLength(1), 2u);
    EXPECT_TRUE(run.renderer->m_akDraws.empty());
    accumulator->FinishCollecting();
}

TEST(NiAccumulatorTest, CopiesAndSceneFiles)
{
    NiPointer<NiAlphaAccumulator> alpha = new NiAlphaAccumulator(true);
    alpha->SetObserveNoSortFlag(false);
    NiPointer<NiAlphaAccumulator> copy = static_cast<NiAlphaAccumulator*>(alpha->CreateCopy());
    EXPECT_NE(copy, alpha);
    EXPECT_FALSE(copy->GetObserveNoSortFlag());
    EXPECT_FALSE(copy->GetCenterPointMode());
    // The temporary pointer owns the source until the copy is made and then releases it; a bare
    // new would leak it.
    NiPointer<NiObject> cluster = NiPointer<NiClusterAccumulator>(new NiClusterAccumulator)->CreateCopy();
    EXPECT_TRUE(NiIsExactKindOf<NiClusterAccumulator>(cluster));
    EXPECT_EQ(NiClusterAccumulator::GetDepthDivisor(), 3.0f);

    // A sort-adjust node's accumulator is stored by class.
    NiRegisterEngineClasses();
    NiPointer<NiSortAdjustNode> node = new NiSortAdjustNode;
    node->SetAccumulator(new NiAlphaAccumulator);
    std::string bytes = sceneio::SaveObjects({node});
    NiStream stream;
    ASSERT_TRUE(sceneio::LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    // The stream still owns the loaded node, so this plain pointer is good only while the stream
    // holds it.
    auto* loaded = NiDynamicCast<NiSortAdjustNode>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(NiIsExactKindOf<NiAlphaAccumulator>(loaded->GetAccumulator()));
    // Saving what was loaded must reproduce the file byte for byte, so the round trip neither
    // drops nor changes stored values.
    EXPECT_EQ(sceneio::SaveBytes(stream), bytes);
}
