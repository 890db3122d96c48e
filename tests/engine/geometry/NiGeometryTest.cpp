// Geometry: lazy world buffers, data replacement, transform baking, effect
// state sharing, the draw sequence, skinning hooks, copying, comparison,
// debug lines and the geometry record's links.
#include "GeometryTestSupport.h"

#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/SceneTestDoubles.h"
#include "support/ScopedLoaders.h"

#include <cmath>

using scenetest::TestController;
using scenetest::TestProperty;

namespace {

// A minimal effect that can be instantiated. The tests care only about which lights a state holds,
// not about what they emit.
class TestLight : public NiDynamicEffect {
public:
    NiDeclareTypeRecord TestLight() : NiDynamicEffect(POINT_LIGHT) {}
};

// Stands in for a skin instance: a tag to compare and copy, and the model
// bound the skinning services report for it.
class FakeSkin : public NiObject {
public:
    // Registered as the loader for "FakeSkin" in the fixture, so that files naming this class can
    // be read.
    NiDeclareTypeRecord static NiObject* Create() { return new FakeSkin; }
    // The copy's tag is the source's plus 100, so 1 becomes 101. That lets a test tell a skin that
    // was really copied from one that is merely shared. The bound is not copied; the new object
    // has its default.
    NiObject* CreateCopy() override
    {
        FakeSkin* copy = new FakeSkin;
        copy->m_iTag = m_iTag + 100;
        AddToCopyMap(copy);
        return copy;
    }
    // The base comparison runs first, so the downcast is reached only for objects it has accepted.
    bool IsSameAs(const NiObject* other) const override
    {
        return NiObject::IsSameAs(other) && static_cast<const FakeSkin*>(other)->m_iTag == m_iTag;
    }
    int m_iTag = 0;
    // Off to the side at x = 7, far from the quad's own bound, so a test can see which of the two
    // was used.
    NiBound m_kBound{NiPoint3(7, 0, 0), 2};
};

// The geometry treats skin instances as opaque; the fake services below
// turn them back into fakes.
NiSkinInstance* AsSkin(FakeSkin* skin) { return reinterpret_cast<NiSkinInstance*>(skin); }
// Valid only for pointers that came from AsSkin. The cast just undoes the other one, and nothing
// here reads the object as a real NiSkinInstance.
FakeSkin* AsFake(NiSkinInstance* skin) { return reinterpret_cast<FakeSkin*>(skin); }

// The first function decides whether an object counts as a skin instance and returns null for
// other classes. The second reports the skin's bound in model space. The third service is left
// null.
const NiGeometry::SkinServices kFakeSkinServices = {
    [](NiObject* object) {
        return NiIsKindOf<FakeSkin>(object) ? AsSkin(static_cast<FakeSkin*>(object)) : nullptr;
    },
    [](NiSkinInstance* skin, NiBound& bound) { bound = AsFake(skin)->m_kBound; },
    nullptr,
};

// Records when it was told its target is drawn, and how many draws the
// renderer had made by then.
class DrawnController : public TestController {
public:
    // Both pointers are borrowed, so the log and the renderer must outlive every draw of the
    // target.
    DrawnController(std::vector<DrawnController*>* log, RecordingRenderer* renderer)
        : m_pkLog(log), m_pkRenderer(renderer)
    {
    }
    // Logs the call, then notes how many draws the renderer has recorded. A count of 0 shows that
    // the controller ran before the first draw, in time for its changes to be part of it.
    void OnTargetDrawn() override
    {
        m_pkLog->push_back(this);
        m_uiDrawsBefore = m_pkRenderer->m_akDraws.size();
        // What a morph controller does: rewrite positions, mark them.
        if (NiGeometry* geometry = NiDynamicCast<NiGeometry>(GetTarget()))
            geometry->GetModelData()->MarkChanged(NiGeometryData::VERTEX_MASK);
    }
    std::vector<DrawnController*>* m_pkLog;
    RecordingRenderer* m_pkRenderer;
    std::size_t m_uiDrawsBefore = 0;
};

// Returning true tells the drawing code that the geometry has been kept, so it is not drawn at
// once. The pointers carry no reference and serve only for comparison.
class TakeAll : public NiAccumulator {
public:
    bool TakeGeometry(NiGeometry* geometry) override
    {
        m_apkTaken.push_back(geometry);
        return true;
    }
    std::vector<NiGeometry*> m_apkTaken;
};

// Gives each test its own renderer and a camera bound to it. The skin services, the fade state
// function and the last effect state are global to the process, so they are saved or released
// around each test.
class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_spRenderer = new RecordingRenderer;
        m_spCamera = new NiCamera;
        m_spCamera->SetRenderer(m_spRenderer);
        NiRegisterEngineClasses();
        // The services the program installed at start-up come back after
        // each test, for the tests that run after these in one process.
        m_kSavedSkinServices = NiGeometry::GetSkinServices();
        m_pfnSavedFadeState = NiGeometry::GetFadeStateFunction();
        // Has to come after the current services were saved above, or the fakes would be what
        // TearDown puts back.
        NiGeometry::SetSkinServices(kFakeSkinServices);
        m_kLoaders.Register("FakeSkin", FakeSkin::Create);
    }
    void TearDown() override
    {
        NiGeometry::SetSkinServices(m_kSavedSkinServices);
        NiGeometry::SetFadeStateFunction(m_pfnSavedFadeState);
        // Setting an effect state remembers it globally for sharing. Releasing it here keeps the
        // lights of one test from being compared with those of the next.
        NiDynamicEffectState::ReleaseLastState();
    }

    NiGeometry::SkinServices m_kSavedSkinServices{};
    NiGeometry::FadeStateFunction m_pfnSavedFadeState = nullptr;
    ScopedLoaders m_kLoaders;

    NiPointer<RecordingRenderer> m_spRenderer;
    NiPointer<NiCamera> m_spCamera;
};

NiTransform Transform(float angle, const NiPoint3& translate, float scale)
{
    NiTransform t;
    t.MakeIdentity();
    t.m_Rotate.SetRotationZ(angle);
    t.m_Translate = translate;
    t.m_fScale = scale;
    return t;
}

// Allows 1e-5 per component for the rounding that rotations bring in. Tests with exactly
// representable results use EXPECT_EQ instead.
void ExpectNear(const NiPoint3& a, const NiPoint3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace

NiImplementTypeRecord(TestLight, NiDynamicEffect);
NiImplementTypeRecord(FakeSkin, NiObject);

// Follows the stale flags through their cycle: set when a buffer is created and by each transform
// update, cleared when the buffer is refreshed. A refresh without the flag does nothing.
TEST_F(GeometryTest, WorldBuffersAreRefreshedOnlyAfterTheTransformChanged)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    quad->ComputeModelNormals();
    // This sets only the local transform; the world transform that the buffers are computed from
    // follows with Update.
    quad->SetLocalTransform(Transform(0.5f, NiPoint3(1, 2, 3), 2));
    quad->CreateWorldVertices();
    quad->CreateWorldNormals();
    EXPECT_TRUE(quad->GetFlags() & NiGeometry::WORLD_VERTICES_STALE);
    EXPECT_TRUE(quad->GetFlags() & NiGeometry::WORLD_NORMALS_STALE);

    quad->Update(0);
    EXPECT_TRUE(quad->GetFlags() & NiGeometry::WORLD_VERTICES_STALE); // set by the transform update
    quad->UpdateWorldVertices();
    quad->UpdateWorldNormals();
    EXPECT_FALSE(quad->GetFlags() & (NiGeometry::WORLD_VERTICES_STALE | NiGeometry::WORLD_NORMALS_STALE));
    for (int i = 0; i < 4; ++i)
        ExpectNear(quad->GetWorldVertices()[i], quad->GetWorldTransform() * quad->GetModelVertices()[i]);
    // Normals take the rotation alone. With the scale of 2 applied as well, the result would be
    // twice as long.
    ExpectNear(quad->GetWorldNormals()[0], quad->GetWorldRotate() * NiPoint3(0, 0, 1));

    // Moving the model points does not reach the buffer until the next
    // transform update.
    NiPoint3 before = quad->GetWorldVertices()[1];
    quad->GetModelVertices()[1] = NiPoint3(5, 5, 5);
    // The flag was cleared by the earlier refresh, so this call leaves the old point in place.
    // Code that edits model points must therefore run a transform update before it can see them in
    // world space.
    quad->UpdateWorldVertices();
    EXPECT_EQ(quad->GetWorldVertices()[1], before);
    quad->Update(0);
    quad->UpdateWorldVertices();
    ExpectNear(quad->GetWorldVertices()[1], quad->GetWorldTransform() * NiPoint3(5, 5, 5));

    quad->DestroyWorldVertices();
    EXPECT_EQ(quad->GetWorldVertices(), nullptr);
    EXPECT_FALSE(quad->GetFlags() & NiGeometry::WORLD_VERTICES_STALE);
    quad->UpdateWorldVertices(); // no buffer: nothing to do
}

TEST_F(GeometryTest, EmptyDataGivesNoVertexBufferAndAnEmptyNormalBuffer)
{
    NiPointer<NiTriShape> empty = new NiTriShape(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    // With no vertices the two buffers behave differently: the position buffer stays null, the
    // normal buffer is allocated but empty. The updates that follow have to cope with both.
    empty->CreateWorldVertices();
    empty->CreateWorldNormals();
    EXPECT_EQ(empty->GetWorldVertices(), nullptr);
    EXPECT_NE(empty->GetWorldNormals(), nullptr);
    empty->Update(0);
    empty->UpdateWorldVertices();
    empty->UpdateWorldNormals();
    EXPECT_EQ(empty->GetWorldBound().m_fRadius, 0.0f);

    // A geometry made for reading has no data yet: updating it is harmless.
    NiPointer<NiTriShape> bare = new NiTriShape;
    bare->Update(0);
    bare->CreateWorldVertices();
    // Without model data there is nothing to submit, so Draw must return without reaching the
    // renderer.
    bare->Draw(m_spCamera);
    EXPECT_TRUE(m_spRenderer->m_akDraws.empty());
}

TEST_F(GeometryTest, SetModelDataFollowsTheVertexCount)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    quad->SetTranslate(NiPoint3(10, 0, 0));
    quad->Update(0);
    quad->CreateWorldVertices();
    // Clears the stale flag, which the next step depends on: with the flag still set, the buffer
    // could be refreshed for another reason and the check would prove nothing.
    quad->UpdateWorldVertices();
    NiPoint3* buffer = quad->GetWorldVertices();

    // Same count: the buffer stays, and is not refreshed while not stale.
    NiPointer<NiTriShape> other = MakeQuad();
    NiPointer<NiTriShapeData> same = static_cast<NiTriShapeData*>(other->GetModelData());
    // A refresh would turn this point into (9, -1, -1) in the world buffer. The buffer keeping
    // (10, 0, 0) shows that swapping data of equal size does not recompute it.
    same->GetVertices()[0] = NiPoint3(-1, -1, -1);
    quad->SetModelData(same);
    EXPECT_EQ(quad->GetWorldVertices(), buffer);
    EXPECT_EQ(buffer[0], NiPoint3(10, 0, 0));

    // Another count: the buffer is made again and filled from the new data.
    NiPoint3* positions = new NiPoint3[5];
    for (int i = 0; i < 5; ++i)
        positions[i] = NiPoint3(float(i), 1, 0);
    // The data takes over both arrays. Its 5 vertices no longer fit the buffer made for 4, which
    // forces a new one.
    NiPointer<NiTriShapeData> bigger =
        new NiTriShapeData(5, positions, nullptr, nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 4});
    // The new buffer is filled within this call, with no Update or refresh in between: vertex 4 at
    // (4, 1, 0) appears at (14, 1, 0).
    quad->SetModelData(bigger);
    ASSERT_NE(quad->GetWorldVertices(), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(quad->GetWorldVertices()[i], NiPoint3(10.0f + i, 1, 0));

    // Null and data of another class change nothing.
    quad->SetModelData(nullptr);
    NiPointer<NiTriShapeData> kept = static_cast<NiTriShapeData*>(quad->GetModelData());
    NiPointer<NiObject> triangles = NiTrianglesData::CreateObject();
    // The static type says only that this is geometry data, so the mismatch with a NiTriShape has
    // to be found at run time.
    quad->SetModelData(static_cast<NiGeometryData*>(triangles.Get()));
    EXPECT_EQ(quad->GetModelData(), kept);
}

// Refreshes both buffers after the positions have been withheld and the quad moved. The normals
// can still be computed, but the positions have no source and must keep their last values.
TEST_F(GeometryTest, WithheldPositionsLeaveTheWorldPositionsAlone)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    quad->ComputeModelNormals();
    quad->CreateWorldVertices();
    quad->CreateWorldNormals();
    quad->Update(0);
    quad->UpdateWorldVertices();
    NiPoint3 before = quad->GetWorldVertices()[2];

    m_spRenderer->MarkGeometryChanged(quad, 1, 0, 0, 0);
    quad->SetTranslate(NiPoint3(0, 0, 4));
    // Marks both buffers stale again. Without it the refresh calls below would skip the positions
    // for want of the flag, and the withheld case would not be reached.
    quad->Update(0);
    quad->UpdateWorldVertices();
    quad->UpdateWorldNormals();
    EXPECT_EQ(quad->GetWorldVertices()[2], before);
    EXPECT_EQ(quad->GetModelVertices(), nullptr);
    EXPECT_EQ(quad->GetWorldNormals()[2], NiPoint3(0, 0, 1));
    EXPECT_FALSE(quad->GetFlags() & NiGeometry::WORLD_NORMALS_STALE);
}

TEST_F(GeometryTest, BakeTransformFoldsIntoTheModelData)
{
    // In model space: p -> M p + T; normals by the inverse of M.
    NiPointer<NiTriShape> quad = MakeQuad();
    quad->ComputeModelNormals();
    NiMatrix3 m;
    // Vertex 2 goes from (1, 1, 0) to (2, 1, 0) and with the shift to (2, 1, 3). The bound's
    // centre goes the same way, from (0.5, 0.5, 0) to (1, 0.5, 3). The z normal is unchanged by
    // the inverse scale.
    m.SetDiagonal(2, 1, 1);
    quad->BakeTransform(m, NiPoint3(0, 0, 3), false);
    EXPECT_EQ(quad->GetModelVertices()[2], NiPoint3(2, 1, 3));
    EXPECT_EQ(quad->GetModelNormals()[0], NiPoint3(0, 0, 1));
    EXPECT_EQ(quad->GetModelData()->GetBound().m_kCenter, NiPoint3(1, 0.5f, 3));

    // In the parent's space, through a local transform that stays: the
    // parent-space positions become M x (old) + T.
    NiPointer<NiTriShape> other = MakeQuad();
    NiTransform local = Transform(0.7f, NiPoint3(1, -2, 0.5f), 1.5f);
    other->SetLocalTransform(local);
    // The parent-space positions have to be taken before the bake, because it overwrites the model
    // points.
    std::vector<NiPoint3> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(local * other->GetModelVertices()[i]);
    NiMatrix3 turn;
    turn.SetRotationX(0.3f);
    const NiPoint3 shift(4, 0, -1);
    // With true, the matrix and shift are meant in the parent's space. The new model point p' must
    // satisfy local * p' = turn * (local * p) + shift, so the change has to be carried back
    // through the inverse of the local transform.
    other->BakeTransform(turn, shift, true);
    EXPECT_EQ(other->GetLocalTransform(), local);
    for (int i = 0; i < 4; ++i)
        ExpectNear(local * other->GetModelVertices()[i], turn * before[i] + shift);
}

TEST_F(GeometryTest, ConsecutiveGeometryUnderTheSameLightsSharesOneState)
{
    NiPointer<TestLight> light1 = new TestLight, light2 = new TestLight;
    // Builds a state from the listed effects and hands it over in a smart pointer, which from then
    // on owns the object.
    auto state = [&](std::initializer_list<NiDynamicEffect*> effects) {
        NiDynamicEffectState* s = new NiDynamicEffectState;
        for (NiDynamicEffect* effect : effects)
            s->AddEffect(effect);
        return NiPointer<NiDynamicEffectState>(s);
    };
    NiPointer<NiTriShape> a = MakeQuad(), b = MakeQuad(), c = MakeQuad();
    NiPointer<NiDynamicEffectState> first = state({light1, light2});
    // The lights are added in the opposite order, and b still ends up with the first state, so
    // sharing does not depend on the order of the AddEffect calls.
    NiPointer<NiDynamicEffectState> second = state({light2, light1}); // same lights, same order
    NiPointer<NiDynamicEffectState> third = state({light1});
    // Starts without a remembered state, so that a is certain to get first itself and not an equal
    // one set earlier.
    NiDynamicEffectState::ReleaseLastState();
    a->SetEffectState(first);
    // The new state equals the last one set, so b is given that object and second goes unused. The
    // renderer can then tell unchanged lights by comparing pointers.
    b->SetEffectState(second);
    EXPECT_EQ(a->GetEffectState(), first.Get());
    EXPECT_EQ(b->GetEffectState(), first.Get());
    // One light against two is not equal, so third is used as it is and becomes the state that
    // later ones are compared with.
    c->SetEffectState(third);
    EXPECT_EQ(c->GetEffectState(), third.Get());
    EXPECT_EQ(NiDynamicEffectState::GetLastState(), third.Get());
    c->SetEffectState(nullptr);
    EXPECT_EQ(c->GetEffectState(), nullptr);
}

TEST_F(GeometryTest, DrawSetsStateRunsControllersInChainOrderThenDraws)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    NiPointer<TestProperty> alpha = new TestProperty(NiProperty::ALPHA);
    quad->AttachProperty(alpha);
    // Gathers the attached property into the state that Draw hands to the renderer; attaching
    // alone does not do that.
    quad->UpdatePropertyState();
    NiPointer<TestLight> light = new TestLight;
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    effects->AddEffect(light);
    quad->SetEffectState(effects);

    std::vector<DrawnController*> log;
    NiPointer<DrawnController> second = new DrawnController(&log, m_spRenderer);
    NiPointer<DrawnController> first = new DrawnController(&log, m_spRenderer);
    second->SetTargetObject(quad);
    // A new controller goes to the head of the chain, so the one attached last is called first.
    first->SetTargetObject(quad); // now at the head of the chain
    // Clears whatever bits are already set, so the vertex bits found after the draw can only have
    // come from the controllers.
    quad->GetModelData()->SetChangeFlags(0);

    quad->Draw(m_spCamera);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], first.Get());
    EXPECT_EQ(log[1], second.Get());
    EXPECT_EQ(first->m_uiDrawsBefore, 0u);
    EXPECT_EQ(quad->GetModelData()->GetChangeFlags(), NiGeometryData::VERTEX_MASK);
    ASSERT_EQ(m_spRenderer->m_akDraws.size(), 1u);
    const RecordedDraw& draw = m_spRenderer->m_akDraws[0];
    EXPECT_STREQ(draw.m_pcKind, "TriShape");
    EXPECT_EQ(draw.m_pkData, quad->GetModelData());
    EXPECT_EQ(draw.m_pkSkin, nullptr);
    EXPECT_EQ(draw.m_pkPropertyState, quad->GetPropertyState());
    EXPECT_EQ(draw.m_pkPropertyState->GetProperty(NiProperty::ALPHA), alpha.Get());
    EXPECT_EQ(draw.m_pkEffectState, effects.Get());
    // One clip hint goes with the one draw. The count is checked again below, where it must not
    // grow.
    EXPECT_EQ(m_spRenderer->m_auiHints.size(), 1u);

    // An accumulator that keeps the geometry ends the sequence after the
    // state is set: no controller, no hint, no draw.
    NiPointer<TakeAll> accumulator = new TakeAll;
    m_spRenderer->SetAccumulator(accumulator);
    // Removes the state left by the first draw; otherwise the check that the second Draw sets it
    // would pass without it doing so.
    m_spRenderer->SetPropertyState(nullptr);
    quad->Draw(m_spCamera);
    EXPECT_EQ(accumulator->m_apkTaken, std::vector<NiGeometry*>{quad.Get()});
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(m_spRenderer->m_akDraws.size(), 1u);
    EXPECT_EQ(m_spRenderer->m_auiHints.size(), 1u);
    EXPECT_EQ(m_spRenderer->GetPropertyState(), quad->GetPropertyState());
    m_spRenderer->SetAccumulator(nullptr);
}

TEST_F(GeometryTest, FadedStateOnlyForFadeableGeometryBetweenTheEnds)
{
    // The global default fade property, as the fade property's code would
    // install it, and its faded state.
    static NiPointer<TestProperty> s_fade;
    // These are static because the lambdas below are converted to plain function pointers and so
    // cannot capture locals.
    static NiPointer<NiPropertyState> s_faded;
    s_fade = new TestProperty(NiProperty::FADE);
    s_faded = new NiPropertyState;
    NiPropertyState::DefaultGetter oldGetter = NiPropertyState::GetDefaultGetter(NiProperty::FADE);
    NiPropertyState::SetDefaultGetter(NiProperty::FADE,
                                      [] { return static_cast<NiProperty*>(s_fade.Get()); });
    // The default properties are built from the getters, so they have to be made again after the
    // getter changes, before any quad collects its property state.
    NiPropertyState::CreateDefaults();
    static unsigned int s_calls;
    s_calls = 0;
    // Counts its calls and checks which fade property it is given. The returned state is a
    // distinct object, so its use can be recognised by address.
    NiGeometry::SetFadeStateFunction([](NiProperty* fade, NiPropertyState*) {
        ++s_calls;
        EXPECT_EQ(fade, s_fade.Get());
        return s_faded.Get();
    });

    struct Case {
        bool fadeable;
        std::uint8_t level;
        bool faded;
    };
    m_spCamera->SetActivePlaneCount(0); // nothing is culled by planes
    // Level 0 is culled and 255 drawn with the ordinary state; only 1 to 254 use the faded one,
    // and only for fadeable geometry. The level 0 case must stay first, because recorded draws are
    // not cleared between cases and its check needs an empty list.
    const Case cases[] = {{true, 0, false},  {true, 1, true},    {true, 128, true},
                          {true, 254, true}, {true, 255, false}, {false, 128, false}};
    for (const Case& c : cases) {
        NiPointer<NiTriShape> quad = MakeQuad();
        quad->UpdatePropertyState();
        ASSERT_EQ(quad->GetFadeProperty(), s_fade.Get());
        // The two values differ in bit 0x2, which is what makes the geometry fadeable. The level
        // is stored afterwards, since it shares the flags with these bits.
        s_fade->SetFlags(c.fadeable ? 0x3 : 0x1);
        // The cull pass computes the level into the flags and the object.
        NiAVObject::SetFadeLevelFunction([](NiProperty*, NiAVObject*, NiCamera*) {});
        // The level function installed just above does nothing, so culling cannot replace this
        // value and each case is drawn at exactly the level it names.
        s_fade->SetFlagField16(c.level, 0xFF, 3);
        quad->CullAndDraw(m_spCamera);
        if (c.level == 0) {
            EXPECT_TRUE(m_spRenderer->m_akDraws.empty()); // culled
            continue;
        }
        ASSERT_FALSE(m_spRenderer->m_akDraws.empty()) << int(c.level);
        // Draws pile up over the loop, so the newest one belongs to this case.
        NiPropertyState* used = m_spRenderer->m_akDraws.back().m_pkPropertyState;
        EXPECT_EQ(used, c.faded ? s_faded.Get() : quad->GetPropertyState()) << int(c.level);
        EXPECT_EQ(s_fade->GetFlagField16(0xFF, 3), c.level);
    }
    // The function is asked only when a faded state is needed: for the fadeable cases at levels 1,
    // 128 and 254.
    EXPECT_EQ(s_calls, 3u);

    NiAVObject::SetFadeLevelFunction(NiFadeProperty::ComputeFadeLevelOf); // as the engine installs it
    NiPropertyState::SetDefaultGetter(NiProperty::FADE, oldGetter);
    // Rebuilds the defaults with the old getter before the static pointers are cleared, so the
    // global state no longer depends on the property released next.
    NiPropertyState::CreateDefaults();
    // Statics would otherwise hold these objects until the program exits, long after the test is
    // over.
    s_fade = nullptr;
    s_faded = nullptr;
}

// The hint holds one bit per plane that may still cut the geometry. It is normally the complement
// of the camera's known-inside bits, and is narrowed by testing the bound when the geometry asks
// for that.
TEST_F(GeometryTest, ClipHintNamesThePlanesNotKnownInside)
{
    // Six planes around the origin, 10 units out.
    const NiPoint3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (unsigned int i = 0; i < 6; ++i)
        m_spCamera->SetPlane(i, NiPlane(normals[i], -10.0f));
    m_spCamera->SetPlaneCount(6);
    NiPointer<NiTriShape> quad = MakeQuad();
    // The centre lands at x = -9.8, only 0.2 inside the plane at -10, while the radius is about
    // 0.71. The other planes are at least 9.5 away.
    quad->SetTranslate(NiPoint3(-10.3f, 0, 0)); // its bound crosses plane 2 only
    quad->Update(0);

    struct Case {
        std::uint32_t inside;
        std::uint8_t collisionSwitch;
        std::uint32_t hint;
    };
    // Bit 0x10 of the switch asks for classification. Without it, 0x2B leaves bits 2 and 4, giving
    // 0x14. With it, 0x23 leaves planes 2, 3 and 4, and testing the bound narrows them to plane 2,
    // 0x04. In the fourth case 0x2E leaves planes 0 and 4, and since plane 0 is among them the
    // plain complement 0x11 stands.
    const Case cases[] = {
        {0x00, 0x01, 0x3F}, {0x2B, 0x01, 0x14}, {0x23, 0x11, 0x04}, // classified: exactly the crossed plane
        {0x2E, 0x11, 0x11}, // the near plane is left: no classification
        {0x3F, 0x11, 0x04}, // no plane left: classified all the same
    };
    for (const Case& c : cases) {
        m_spCamera->SetPlaneState(c.inside);
        quad->SetCollisionSwitch(c.collisionSwitch);
        // Draw is called directly, not through culling, so the plane state set above is the one
        // the hint is made from.
        quad->Draw(m_spCamera);
        EXPECT_EQ(m_spRenderer->m_auiHints.back(), c.hint) << c.inside;
    }
}

TEST_F(GeometryTest, SkinnedGeometryUpdatesEveryFrameAndPassesItsSkin)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    NiPointer<FakeSkin> skin = new FakeSkin;
    quad->SetSkinInstance(skin);
    ASSERT_EQ(quad->GetSkinInstance(), AsSkin(skin));

    // Both start at the opposite of the expected result, so the call has to write each of them for
    // the checks to pass.
    bool selective = false, rigid = true;
    quad->ComputeUpdateFlags(selective, false, rigid);
    EXPECT_TRUE(selective);
    EXPECT_FALSE(rigid);
    EXPECT_EQ(quad->GetFlags() & 0x30, 0x30);

    quad->SetTranslate(NiPoint3(0, 1, 0));
    quad->Update(0);
    // The bound of the data was replaced by the one the skin services report. The world bound is
    // derived from it, which adds the translation and gives (7, 1, 0).
    EXPECT_EQ(quad->GetModelData()->GetBound().m_kCenter, NiPoint3(7, 0, 0));
    EXPECT_EQ(quad->GetWorldBound().m_kCenter, NiPoint3(7, 1, 0));

    quad->Draw(m_spCamera);
    ASSERT_EQ(m_spRenderer->m_akDraws.size(), 1u);
    EXPECT_EQ(m_spRenderer->m_akDraws[0].m_pkSkin, AsSkin(skin));

    // Anything that is not a skin instance gives rigid geometry.
    NiPointer<TestProperty> notSkin = new TestProperty;
    // The property is refused by the first skin service, and the null it returns also drops the
    // skin set earlier.
    quad->SetSkinInstance(notSkin);
    EXPECT_EQ(quad->GetSkinInstance(), nullptr);
    quad->ComputeUpdateFlags(selective, false, rigid);
    EXPECT_TRUE(rigid);
}

// A copy refers to the same model data but gets a skin of its own. Changing the data through one
// shape is therefore visible in the other, while their skins are independent.
TEST_F(GeometryTest, CopiesShareDataAndGetTheirSkinCopied)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    quad->SetName("quad");
    quad->SetTranslate(NiPoint3(1, 2, 3));
    quad->SetAppCulled(true);
    quad->AttachProperty(new TestProperty);
    NiPointer<FakeSkin> skin = new FakeSkin;
    skin->m_iTag = 1;
    quad->SetSkinInstance(skin);

    // The name mode is global, so it is saved and put back straight after the copy. Here it makes
    // the copy keep the name "quad".
    unsigned int nameMode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiTriShape> copy = NiDynamicCast<NiTriShape>(quad->Copy());
    NiObject::SetCopyNameMode(nameMode);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetModelData(), quad->GetModelData());
    EXPECT_STREQ(copy->GetName(), "quad");
    EXPECT_EQ(copy->GetTranslate(), NiPoint3(1, 2, 3));
    EXPECT_TRUE(copy->GetAppCulled());
    ASSERT_NE(copy->GetSkinInstance(), nullptr);
    // The source's tag 1 plus 100 proves that CreateCopy ran, instead of the pointer being shared.
    EXPECT_EQ(AsFake(copy->GetSkinInstance())->m_iTag, 101);
    EXPECT_EQ(skin->GetRefCount(), 2u); // the test and the source only

    // Equal but for the skin's tag.
    EXPECT_FALSE(copy->IsSameAs(quad));
    // Evens out the one difference the copy introduced, so that equality now depends on everything
    // else having been copied.
    AsFake(copy->GetSkinInstance())->m_iTag = 1;
    EXPECT_TRUE(copy->IsSameAs(quad));
    copy->SetSkinInstance(nullptr);
    // One shape has a skin and the other has none. Both directions are compared so that neither
    // side's null is overlooked.
    EXPECT_FALSE(copy->IsSameAs(quad));
    EXPECT_FALSE(quad->IsSameAs(copy));
}

TEST_F(GeometryTest, DebugLinesOfEveryLevel)
{
    NiPointer<NiTriShape> quad = MakeQuad();
    NiTArray<char*> lines(16, 16);
    quad->AppendDebugStrings(lines);
    std::vector<std::string> headings;
    std::string tree;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        std::string line = lines.GetAt(i);
        delete[] lines.GetAt(i);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The headings are expected from the base class down to the most derived one.
        if (line.rfind("---", 0) == 0)
            headings.push_back(line);
        if (line.rfind("m_pkOBBRoot", 0) == 0)
            tree = line;
    }
    const std::vector<std::string> expected = {"--- NiObject ---",       "--- NiObjectNET ---",
                                               "--- NiAVObject ---",     "--- NiGeometry ---",
                                               "--- NiTriBasedGeom ---", "--- NiTriShape ---"};
    EXPECT_EQ(headings, expected);
    char expectedTree[64];
    std::snprintf(expectedTree, sizeof(expectedTree), "m_pkOBBRoot = %p", static_cast<void*>(nullptr));
    // The quad has no tree, so the line shows a null pointer. If the line were missing, tree would
    // stay empty and the comparison would fail as well.
    EXPECT_EQ(tree, expectedTree);
}

TEST_F(GeometryTest, SkinLinksInFiles)
{
    // Shape, data, skin: the skin link round-trips; another class in its
    // place fails the load.
    DataFields f = Vertices(3);
    // Writes the shape as object 0 with links to its data, 1, and its skin, 2. Only the class of
    // object 2 varies, so a difference in loading comes from the skin link.
    auto file = [&](const char* skinClass) {
        B b;
        Geometry(b, "NiTriShape", B::kVersion, 1, 2);
        TriShapeData(b, B::kVersion, f, 1, 3, {0, 1, 2});
        b.Object(skinClass);
        // A node needs a complete body, ending in two empty link lists. Without it the load would
        // fail while reading the node, before the wrong link could be detected. The fake skin has
        // no fields to write.
        if (std::string(skinClass) == "NiNode") {
            AVObject(b, B::kVersion);
            b.Links({}).Links({});
        }
        return b.TopLevel({0}).Build();
    };
    NiStream stream;
    ASSERT_TRUE(Load(stream, file("FakeSkin"))) << NiStream::GetLastErrorMessage();
    NiTriShape* shape = NiDynamicCast<NiTriShape>(stream.GetObjectAt(0));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->GetSkinInstance(), nullptr);
    EXPECT_EQ(Save(shape), file("FakeSkin"));

    NiStream bad;
    EXPECT_FALSE(Load(bad, file("NiNode")));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
    // The error code covers bad links in general; the message shows that it was the skin link that
    // was refused.
    EXPECT_NE(std::string(NiStream::GetLastErrorMessage()).find("skin instance"), std::string::npos);

    // Without skinning services nothing is a skin instance.
    NiGeometry::SetSkinServices({nullptr, nullptr, nullptr});
    NiStream unsupported;
    EXPECT_FALSE(Load(unsupported, file("FakeSkin")));
}

// These classes have type records with a name and a base, so type checks work on them, but no
// loader, so a file naming one of them cannot be read.
TEST_F(GeometryTest, ParticleClassesAreKnownByTheirRecordsOnly)
{
    struct Case {
        const NiTypeRecord* record;
        const char* name;
        const NiTypeRecord* base;
    };
    const Case cases[] = {
        {&NiParticles::ms_kTypeRecord, "NiParticles", &NiGeometry::ms_kTypeRecord},
        {&NiRotatingParticles::ms_kTypeRecord, "NiRotatingParticles", &NiParticles::ms_kTypeRecord},
        {&NiAutoNormalParticles::ms_kTypeRecord, "NiAutoNormalParticles", &NiParticles::ms_kTypeRecord},
        {&NiParticleMeshes::ms_kTypeRecord, "NiParticleMeshes", &NiRotatingParticles::ms_kTypeRecord},
        {&NiParticlesData::ms_kTypeRecord, "NiParticlesData", &NiGeometryData::ms_kTypeRecord},
        {&NiRotatingParticlesData::ms_kTypeRecord, "NiRotatingParticlesData",
         &NiParticlesData::ms_kTypeRecord},
        {&NiAutoNormalParticlesData::ms_kTypeRecord, "NiAutoNormalParticlesData",
         &NiParticlesData::ms_kTypeRecord},
        {&NiParticleMeshesData::ms_kTypeRecord, "NiParticleMeshesData",
         &NiRotatingParticlesData::ms_kTypeRecord},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.record->GetName(), c.name);
        EXPECT_EQ(c.record->GetBaseRecord(), c.base) << c.name;
        EXPECT_EQ(NiStream::FindLoader(c.name), nullptr) << c.name;
    }
    // The counterpart: classes that do have loaders, registered by NiRegisterEngineClasses in the
    // fixture. This also shows that the null results above do not come from an empty loader table.
    for (const char* name :
         {"NiTriShape", "NiTriShapeData", "NiTriShapeDynamicData", "NiTriangles", "NiTrianglesData"})
        EXPECT_NE(NiStream::FindLoader(name), nullptr) << name;
}
