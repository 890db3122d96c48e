// Frame costs of a scene graph shaped like a track chunk: the full update
// pass (transforms and bound merging), the flagged pass of a mostly static
// scene, and the cull-and-draw walk against a camera that sees about half of
// it. items_per_second counts scene objects visited.
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTimeController.h"

#include "../BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

// Times three walks over generated scene trees. BuildScene makes the tree, hangs a Spinner on
// every nth Leaf if asked, and runs one Update, so world transforms and bounds exist before the
// timing starts. In the update passes a Spinner turns its leaf; a Leaf supplies a bound of its
// own, having no geometry to take one from. The culling run moves nothing and counts the Draw
// calls that reach leaves through the shared static counter.
class Leaf : public NiAVObject {
public:
    NiDeclareTypeRecord void UpdateWorldBound() override
    {
        // Reads the world transform, so that must be current before the bound is taken. The radius
        // is the scale itself: a unit sphere, scaled.
        m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
        m_kWorldBound.m_fRadius = m_kWorld.m_fScale;
    }
    void Draw(NiCamera*) override { ++s_uiDraws; }
    static inline unsigned int s_uiDraws = 0;
};

class Spinner : public NiTimeController {
public:
    NiDeclareTypeRecord void UpdateAtTime(float time) override
    {
        NiMatrix3 rotate;
        // The mapped time serves directly as the angle in radians; the 0 to 6.28 key range set in
        // BuildScene makes one loop about one full turn.
        rotate.SetRotationZ(MapTime(time));
        // The cast is unchecked and AcceptsTarget admits every object, so attach a Spinner only to
        // an NiAVObject.
        static_cast<NiAVObject*>(m_pTarget)->SetRotate(rotate);
    }
    bool AnimatesTransform() const override { return true; }
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
};

// Fan-out 8 down three levels of nodes: 512 leaves, 585 objects in all.
NiPointer<NiNode> BuildScene(unsigned int animatedEvery)
{
    NiPointer<NiNode> root = new NiNode;
    unsigned int count = 0;
    for (int i = 0; i < 8; ++i) {
        NiNode* a = new NiNode;
        a->SetTranslate(NiPoint3(float(i) * 100.0f - 400.0f, 0, 0));
        root->AttachChild(a);
        for (int j = 0; j < 8; ++j) {
            NiNode* b = new NiNode;
            b->SetTranslate(NiPoint3(0, float(j) * 20.0f, 0));
            a->AttachChild(b);
            for (int k = 0; k < 8; ++k) {
                Leaf* leaf = new Leaf;
                leaf->SetTranslate(NiPoint3(0, 0, float(k) * 3.0f));
                b->AttachChild(leaf);
                // Zero short-circuits before the modulo, giving a scene without controllers. With
                // 16, the count reaches a multiple at the last leaf of every second parent: 512 /
                // 16 = 32 spinners.
                if (animatedEvery && ++count % animatedEvery == 0) {
                    Spinner* spinner = new Spinner;
                    spinner->SetCycleType(NiTimeController::LOOP);
                    spinner->SetBeginKeyTime(0);
                    spinner->SetEndKeyTime(6.28f);
                    spinner->SetTargetObject(leaf);
                }
            }
        }
    }
    root->Update(0.0f);
    return root;
}

// Must follow the loop bounds in BuildScene; the 512 in drawn_share does too.
constexpr double OBJECTS = 1 + 8 + 64 + 512;

void BM_FullUpdate(benchmark::State& state)
{
    NiPointer<NiNode> root = BuildScene(16);
    float time = 0.0f;
    for (auto _ : state) {
        root->Update(time);
        time += 0.016f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * OBJECTS));
}
BENCHMARK(BM_FullUpdate);

void BM_FlaggedUpdate(benchmark::State& state)
{
    NiPointer<NiNode> root = BuildScene(16);
    bool selective = false, rigid = true;
    // Runs after the controllers are attached and outside the timed loop, which then holds the
    // flagged pass alone.
    root->ComputeUpdateFlags(selective, false, rigid);
    float time = 0.0f;
    for (auto _ : state) {
        root->UpdateFlaggedDownward(time);
        time += 0.016f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * OBJECTS));
}
BENCHMARK(BM_FlaggedUpdate);

void BM_CullAndDraw(benchmark::State& state)
{
    NiPointer<NiNode> root = BuildScene(0);
    NiPointer<NiCamera> camera = new NiCamera;
    // Six planes of a box that holds the positive-x half of the scene.
    const NiPlane planes[6] = {NiPlane(NiPoint3::UNIT_X, 0.0f),     NiPlane(-NiPoint3::UNIT_X, -1000.0f),
                               NiPlane(NiPoint3::UNIT_Y, -1000.0f), NiPlane(-NiPoint3::UNIT_Y, -1000.0f),
                               NiPlane(NiPoint3::UNIT_Z, -1000.0f), NiPlane(-NiPoint3::UNIT_Z, -1000.0f)};
    for (unsigned int i = 0; i < 6; ++i)
        camera->SetPlane(i, planes[i]);
    // The counter is static and outlives a run, while iterations() covers only the current one;
    // without the reset, draws from an earlier run would inflate drawn_share.
    Leaf::s_uiDraws = 0;
    for (auto _ : state)
        root->CullAndDraw(camera);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * OBJECTS));
    state.counters["drawn_share"] =
        static_cast<double>(Leaf::s_uiDraws) / (512.0 * double(state.iterations()));
}
BENCHMARK(BM_CullAndDraw);

} // namespace

NiImplementTypeRecord(Leaf, NiAVObject);
NiImplementTypeRecord(Spinner, NiTimeController);

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Scene graph per frame (items_per_second = scene objects per second over a 585-object\n"
        "tree, one leaf in 16 animated). Reference: the full update pass; the flagged pass\n"
        "should beat it on a mostly static scene, and culling should skip whole subtrees.\n");
}
