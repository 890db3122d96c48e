// Render batching: the chunk groups, the [ChunkBatching] settings, which
// batch geometry is shown, the draw order and flushes through the renderer's
// batch interface, and the batch root's place in the scene.
#include "level/BatchTestSupport.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"

#include "engine/render/NiCamera.h"
#include "engine/render/NiFrustum.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskIniFile.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <functional>

using batch_test::KeyTexture;
using batch_test::Track;

namespace {

// Records the batch calls and the scene's own draws, in order.
class RecordingRenderer : public StubRenderer {
public:
    // The overrides add one entry per call to a shared list, so a test can compare the exact order
    // of state changes, geometry and flushes. The states themselves are not recorded, so two keys
    // leave the same "states" entry.
    void SetBatchStates(NiPropertyState*, NiDynamicEffectState*) override { calls.push_back("states"); }
    void BatchTriShape(NiTriShapeData* data, NiSkinInstance*, const NiTransform&, const NiBound&) override
    {
        calls.push_back("batch " + Name(data));
    }
    void FlushBatch() override { calls.push_back("flush"); }
    bool StartFrame() override { return true; }
    void DrawTriShape(NiTriShapeData* data, NiSkinInstance*, const NiTransform&, const NiBound&) override
    {
        calls.push_back("draw " + Name(data));
    }
    // Turns geometry data back into the index of its quad by comparing model data addresses, so a
    // call reads "batch 2" or "draw 0". Data that belongs to no quad gives "?". The quad list has
    // to be set before the first geometry call.
    std::string Name(NiTriShapeData* data) const
    {
        for (std::size_t i = 0; i < quads->size(); ++i)
            if ((*quads)[i]->GetModelData() == data)
                return std::to_string(i);
        return "?";
    }
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> calls;
    const std::vector<NiPointer<NiTriShape>>* quads = nullptr;
};

// Members are initialised in the order they are declared, so the track comes first and the manager
// exists before the reference to its chunk system is bound. The renderer is given a pointer into
// this object's own track, so a fixture has to be used in place and not copied.
struct BatchingFixture {
    Track track;
    CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    CVoskRaceChunkSystem& system = *manager->GetChunkSystem();
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiPointer<NiCamera> camera = new NiCamera;

    // A layout pair is the group number the quad's name carries and an index into the keys, with
    // -1 for no key. A quad's place in the layout is the index seen in the recorded calls. A null
    // text makes a track without a batch root.
    BatchingFixture(int chunks, const char* text, const std::vector<std::pair<int, int>>& layout,
                    std::vector<NiPointer<NiTexture>> keys = {},
                    const std::function<void(Track&)>& prepare = {})
        : track(chunks, text, layout, std::move(keys))
    {
        if (prepare)
            prepare(track);
        renderer->quads = &track.quads;
        manager->Build(track.root, level.Get());
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 20.0f});
        camera->Update(0.0f);
        camera->SetRenderer(renderer);
        camera->SetScene(track.root);
    }
    // The visibility pass comes first and settles which groups are shown, then the update brings
    // the transforms up to date for the drawing. Clearing the list beforehand limits the counts to
    // this one frame.
    void Frame()
    {
        renderer->calls.clear();
        manager->UpdateVisibility(camera, nullptr, 1.0f);
        track.root->Update(0.0f);
        manager->RenderVisibleChunks(camera, nullptr);
    }
    std::vector<int> ShownQuads() const
    {
        std::vector<int> shown;
        for (std::size_t i = 0; i < track.quads.size(); ++i)
            if (!track.quads[i]->GetAppCulled())
                shown.push_back(static_cast<int>(i));
        return shown;
    }
};

} // namespace

TEST(RenderBatchingTest, ChunksAreGroupedByCombineChunks)
{
    struct Case {
        const char* text;
        int combine;
        // The expected group is the chunk number divided by the combine value, rounded down: with
        // 3, chunk 9 gives 9 / 3 = 3 and sits alone in a fourth group.
        std::vector<int> groupOfChunk;
    } cases[] = {
        {"[ChunkBatching]\r\nCombineChunks=4\r\n", 4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
        {"[ChunkBatching]\r\nCombineChunks=0\r\n", 4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
        {"[ChunkBatching]\r\nCombineChunks=101\r\n", 4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
        {"[ChunkBatching]\r\nCombineChunks=3\r\n", 3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3}},
        {"", 4, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        // With four chunks to a group, ten chunks make groups 0 to 2, so the quad named for group
        // 3 finds no manager; with three to a group that manager exists. Group 2 gets two quads
        // either way.
        BatchingFixture f(10, c.text, {{0, -1}, {2, -1}, {2, -1}, {3, -1}});
        EXPECT_EQ(f.system.GetBatchingSettings().m_iCombineChunks, c.combine) << c.text;
        const std::uint32_t groups = static_cast<std::uint32_t>(c.groupOfChunk.back() + 1);
        ASSERT_EQ(f.system.GetBatchManagerCount(), groups) << c.text;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(f.system.GetChunk(i)->m_spBatch.Get(), f.system.GetBatchManager(c.groupOfChunk[i]))
                << c.text << " chunk " << i;
        for (std::uint32_t g = 0; g < groups; ++g)
            EXPECT_EQ(f.system.GetBatchManager(g)->m_iIndex, static_cast<std::int32_t>(g));
        // Geometry goes to the manager its name numbers; an unknown number to none.
        EXPECT_EQ(f.system.GetBatchManager(0)->GetGeometryCount(), 1u);
        EXPECT_EQ(f.system.GetBatchManager(2)->GetGeometryCount(), 2u);
    }
    // The value that was replaced is written back.
    for (const char* value : {"0", "101", "-3"}) {
        // The settings are read on their own from ini text held in memory, so the write back can
        // be checked in the same object. 0 and -3 lie below the accepted range, 101 above it.
        CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
            VoskString("batchRoot"),
            VoskString((std::string("[ChunkBatching]\r\nCombineChunks=") + value).c_str()));
        SBatchingSettings settings;
        settings.Read(ini->GetSection("ChunkBatching"));
        EXPECT_EQ(settings.m_iCombineChunks, 4);
        EXPECT_EQ(ini->GetString("ChunkBatching", "CombineChunks", ""), VoskString("4")) << value;
        EXPECT_EQ(ini->GetString("ChunkBatching", "RenderSmart", ""), VoskString("1"))
            << "missing keys added";
    }
    // Without a batch root the managers are made and stay empty.
    BatchingFixture none(6, nullptr, {});
    EXPECT_EQ(none.system.GetBatchManagerCount(), 2u);
    EXPECT_EQ(none.system.GetBatchManager(1)->GetGeometryCount(), 0u);
    EXPECT_EQ(none.system.GetBatchRoot(), nullptr);
}

TEST(RenderBatchingTest, GroupsWithAVisibleChunkAreShownInTheScene)
{
    // Two chunks to a group and one quad in each of the four groups make a quad's index equal to
    // its group number, so the shown quads read as a list of groups.
    BatchingFixture f(8, "[ChunkBatching]\r\nRenderBatchesSeparately=0\r\nCombineChunks=2\r\n",
                      {{0, -1}, {1, -1}, {2, -1}, {3, -1}});
    // Drawn by the scene: the root stays in it.
    EXPECT_EQ(f.track.batchRoot->GetParent(), f.track.root.Get());
    for (int i = 0; i < 8; ++i)
        f.system.GetChunk(i)->m_ucHidden = 1;
    f.system.GetChunk(3)->m_ucHidden = 0; // group 1
    f.system.GetChunk(4)->m_ucHidden = 0; // group 2
    f.system.GetChunk(5)->m_ucHidden = 0;
    // Called directly, as a whole frame would work out the hidden flags afresh and undo those set
    // by hand. Group 1 shows although chunk 2 is hidden: one visible chunk of the two is enough.
    f.system.UpdateBatchVisibility();
    EXPECT_EQ(f.ShownQuads(), (std::vector<int>{1, 2}));
    for (int i = 0; i < 8; ++i)
        f.system.GetChunk(i)->m_ucHidden = 1;
    f.system.UpdateBatchVisibility();
    EXPECT_TRUE(f.ShownQuads().empty());

    // What is shown is what the scene draws.
    f.Frame();
    // The frame's visibility pass replaces the hidden flags left at 1 above, so the four groups
    // are shown again and their quads go through the scene's own draw path.
    EXPECT_EQ(f.renderer->Count("draw "), 4);
    EXPECT_EQ(f.renderer->Count("batch "), 0);

    // "HideBatches" without separate drawing never shows batch geometry.
    BatchingFixture hidden(8, "[ChunkBatching]\r\nRenderBatchesSeparately=0\r\nHideBatches=1\r\n",
                           {{0, -1}, {1, -1}});
    hidden.Frame();
    EXPECT_TRUE(hidden.ShownQuads().empty());
    EXPECT_EQ(hidden.renderer->Count("draw "), 0);
    EXPECT_EQ(hidden.renderer->Count("batch "), 0);
}

TEST(RenderBatchingTest, EqualStateKeysAreDrawnBackToBackWithOneFlush)
{
    std::vector<NiPointer<NiTexture>> keys = {KeyTexture("a.tga"), KeyTexture("b.tga")};
    // Groups 0 and 1 each hold a batch of key a and one of key b.
    const std::vector<std::pair<int, int>> layout = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 0}};
    {
        // The five quads fall into four batches: group 0 has quad 0 for key a and quad 1 for key
        // b, group 1 has quads 2 and 4 for key a and quad 3 for key b.
        BatchingFixture f(8, "[ChunkBatching]\r\n", layout, keys);
        EXPECT_EQ(f.track.batchRoot->GetParent(), nullptr) << "drawn separately: out of the scene";
        f.Frame();
        // Keys in address order; each key's batches in group order, one flush.
        const bool aFirst = keys[0].Get() < keys[1].Get();
        // The second batch of a key sets its states again, but the flush waits for the last batch
        // of that key, here until after quad 4.
        const std::vector<std::string> a = {"states", "batch 0", "states", "batch 2", "batch 4", "flush"};
        const std::vector<std::string> b = {"states", "batch 1", "states", "batch 3", "flush"};
        // Where the two textures lie in memory can differ from run to run, so the expected list is
        // put together in whichever order the addresses give.
        std::vector<std::string> expected = aFirst ? a : b;
        expected.insert(expected.end(), (aFirst ? b : a).begin(), (aFirst ? b : a).end());
        EXPECT_EQ(f.renderer->calls, expected);
        EXPECT_EQ(f.system.GetBatchCounters().m_iFlushes, 2);
        EXPECT_EQ(f.system.GetBatchCounters().m_iBatches, 4);
        EXPECT_EQ(f.system.GetBatchCounters().m_iGeometry, 5);
        EXPECT_EQ(f.renderer->Count("draw "), 0) << "the scene does not draw them again";
    }
    {
        // Without "RenderSmart": group by group, a flush after each batch.
        BatchingFixture f(8, "[ChunkBatching]\r\nRenderSmart=0\r\n", layout, keys);
        f.Frame();
        // Equal keys in different groups no longer share a flush, so the same five quads take four
        // flushes instead of two.
        EXPECT_EQ(f.renderer->Count("flush"), 4);
        EXPECT_EQ(f.renderer->Count("batch "), 5);
    }
    {
        // Batches outside the frustum are left out; a batch that draws
        // nothing is not flushed.
        BatchingFixture f(8, "[ChunkBatching]\r\n", layout, keys);
        // Quads 1 and 3 are the whole of key b, so moving both away leaves that key with nothing
        // to draw. The far plane lies at 20, and a shift of 50 takes them well out of view.
        f.track.quads[1]->SetTranslate(NiPoint3(-50.0f, 0.0f, 0.0f));
        f.track.quads[3]->SetTranslate(NiPoint3(-50.0f, 0.0f, 0.0f));
        // The batch root is out of the scene while batches are drawn separately, so the update of
        // the track's root in Frame does not reach it. Without this call the culling would still
        // see the old positions.
        f.track.batchRoot->Update(0.0f);
        f.Frame();
        EXPECT_EQ(f.renderer->Count("flush"), 1);
        EXPECT_EQ(f.renderer->Count("batch "), 3);
    }
}

TEST(RenderBatchingTest, BatchRootReturnsToTheSceneAtShutdown)
{
    BatchingFixture f(4, "[ChunkBatching]\r\n", {{0, -1}});
    EXPECT_EQ(f.track.batchRoot->GetParent(), nullptr);
    f.manager->Shutdown();
    // Build took the root out of the scene, so Shutdown has to put it back or the track would be
    // left without its batched geometry.
    EXPECT_EQ(f.track.batchRoot->GetParent(), f.track.root.Get());

    // Batching off: the scene keeps the root and draws it as it is.
    BatchingFixture off(4, "[ChunkBatching]\r\nUseBatching=0\r\n", {{0, -1}, {0, -1}});
    EXPECT_EQ(off.track.batchRoot->GetParent(), off.track.root.Get());
    off.Frame();
    EXPECT_EQ(off.renderer->Count("draw "), 2);
    EXPECT_EQ(off.renderer->Count("batch "), 0);
    off.manager->Shutdown();
    EXPECT_EQ(off.track.batchRoot->GetParent(), off.track.root.Get());
}

TEST(RenderBatchingTest, EffectConesLightTheLitBatchesOfVisibleChunks)
{
    std::vector<NiPointer<NiTexture>> keys = {KeyTexture("a.tga"), KeyTexture("b.tga")};
    // Key b carries alpha and its geometry blends: that batch takes no lights.
    keys[1] = NiSourceTexture::Create("b.tga", NiTexture::FormatPreferences());
    // Quad 1 is the sole quad of group 0 with key b, so its blending decides for that whole batch.
    // The property state is updated here because Build runs right after this callback and has to
    // find the blending in it.
    BatchingFixture f(8, "[ChunkBatching]\r\n", {{0, 0}, {0, 1}, {1, 0}}, keys, [](Track& track) {
        auto* blend = new NiAlphaProperty;
        blend->SetAlphaBlending(true);
        track.quads[1]->AttachProperty(blend);
        track.root->UpdatePropertyState();
    });
    CBatchMgr* first = f.system.GetBatchManager(0);
    ASSERT_EQ(first->m_aBatches.GetSize(), 2u);
    auto batchOf = [&](CBatchMgr* manager, NiTexture* key) -> CBatch* {
        for (const CBatchMgr::SEntry& e : manager->m_aBatches)
            if (e.m_pkKey == key)
                return e.m_spBatch.Get();
        return nullptr;
    };
    CBatch* litA = batchOf(first, keys[0]);
    CBatch* unlit = batchOf(first, keys[1]);
    ASSERT_TRUE(litA && unlit);
    EXPECT_EQ(litA->m_ucLit, 1);
    EXPECT_EQ(unlit->m_ucLit, 0);

    NiPointer<NiTextureEffect> light = new NiTextureEffect;
    // The test keeps its own reference to the light, so the address compared below stays valid
    // even after the cone is destroyed.
    auto* cone = f.manager->CreateEffectCone(nullptr);
    cone->m_spLight = light;
    // Looks for the light by address in the batch's projected light list, where the cone's effect
    // ends up. A batch with no effect state has no lights, so null counts as not holding it.
    auto holds = [&](CBatch* batch) {
        if (!batch->m_spEffects)
            return false;
        for (const NiDynamicEffectState::ListNode* n = batch->m_spEffects->GetProjectedLightList(); n;
             n = n->m_pkNext)
            if (n->m_pkEffect == light.Get())
                return true;
        return false;
    };
    f.Frame();
    EXPECT_TRUE(holds(litA));
    EXPECT_FALSE(holds(unlit));
    EXPECT_TRUE(holds(batchOf(f.system.GetBatchManager(1), keys[0])));
    EXPECT_EQ(static_cast<CVoskChunkEffectCone*>(cone)->m_aBatchRecords.GetSize(), 2u);

    // A group whose chunks are all hidden loses the light the next frame.
    for (int i = 0; i < 4; ++i)
        f.system.GetChunk(i)->m_ucHidden = 1;
    // Chunks 0 to 3 make up group 0 at the default of four. The attach step runs by itself because
    // a full frame would set the hidden flags anew and show the group again.
    f.system.AttachEffectCones();
    EXPECT_FALSE(holds(litA));
    EXPECT_TRUE(holds(batchOf(f.system.GetBatchManager(1), keys[0])));

    // A destroyed cone takes its light from every batch.
    f.manager->DestroyEffectCone(cone);
    // Group 0 has already lost the light, so group 1's batch is the one left to show that
    // destroying the cone detaches it.
    EXPECT_FALSE(holds(batchOf(f.system.GetBatchManager(1), keys[0])));
}
