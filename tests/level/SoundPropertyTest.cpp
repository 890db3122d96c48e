// Sound property against a recording sound engine; the remove-graphics pass.
#include "../app/SndFakeBackEnd.h"
#include "engine/scene/NiTimeController.h"
#include "level/LevelTestSupport.h"
#include "level/VoskSoundProperty.h"
#include "support/CubeShape.h"

#include <gtest/gtest.h>

#include <optional>

using namespace level_test;

namespace {

// The fixture installs a fake sound engine that knows one sound, HUM, before each test and
// destroys it afterwards, so sources made by one test do not reach the next. Tests load a property
// from ini text through Load and then read what happened from the property's source.
class SoundPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = InstallFakeSndEngine({{"HUM", "hum"}});
        // A fatal failure here keeps googletest from running the test body, so no test loads a
        // property without an engine.
        ASSERT_TRUE(engine);
    }
    void TearDown() override { CSndEngine::DestroyInstance(); }

    CVoskRCPtr<CVoskSoundProperty> Load(const char* sound)
    {
        // The file is kept in a member because a test may look up the entries that loading added
        // to it. A second Load in the same test replaces it.
        ini = new CVoskIniFakeFile("node", sound);
        CVoskRCPtr<CVoskSoundProperty> property(new CVoskSoundProperty);
        property->Load(ini.Get());
        return property;
    }

    CFakeSndEngine* engine = nullptr;
    CVoskRCPtr<CVoskIniFile> ini;
};

TEST_F(SoundPropertyTest, DisabledSoundHasNoSourceAndDefaultsAreWritten)
{
    CVoskRCPtr<CVoskSoundProperty> off = Load("[Sound]\r\nSoundType=HUM\r\n");
    EXPECT_EQ(off->GetSource(), nullptr);
    EXPECT_FALSE(off->IsActive());
    // Asking for it once more must not turn on a property that has nothing to play.
    off->SetEnabled(true); // no source: stays disabled
    EXPECT_FALSE(off->IsEnabled());
    const CVoskIniSection* section = ini->FindSection("Sound");
    // The text held only SoundType, so these four entries can only come from Load writing its
    // defaults.
    for (const char* key : {"enabled", "debug", "3D", "FrameCalled"})
        EXPECT_NE(section->FindEntry(key), nullptr) << key;
}

TEST_F(SoundPropertyTest, EnabledSoundPlaysWithTheEntity)
{
    CVoskRCPtr<CVoskSoundProperty> on = Load("[Sound]\r\nenabled=1\r\nSoundType=HUM\r\n");
    ASSERT_NE(on->GetSource(), nullptr);
    EXPECT_TRUE(on->IsActive());
    on->Start();
    // The cast holds because SetUp installed the fake engine, whose sources count their plays and
    // stops.
    auto* source = static_cast<CFakeSndSource*>(on->GetSource());
    EXPECT_TRUE(source->playing);
    EXPECT_TRUE(source->looping);
    on->SetEnabled(false);
    // Disabling has to stop the running source, and exactly once.
    EXPECT_EQ(source->stops, 1);
    EXPECT_FALSE(on->IsActive());
}

TEST_F(SoundPropertyTest, NotFrameCalledNeverStartsAndIsNotActive)
{
    // The sound is enabled and gets its source, so FrameCalled=0 alone is what keeps Start from
    // playing it.
    CVoskRCPtr<CVoskSoundProperty> idle = Load("[Sound]\r\nenabled=1\r\nSoundType=HUM\r\nFrameCalled=0\r\n");
    ASSERT_NE(idle->GetSource(), nullptr);
    idle->Start();
    EXPECT_EQ(static_cast<CFakeSndSource*>(idle->GetSource())->plays, 0);
    EXPECT_FALSE(idle->IsActive());
}

TEST_F(SoundPropertyTest, FlatSoundIgnoresPositions)
{
    const float where[3] = {1, 2, 3};
    CVoskRCPtr<CVoskSoundProperty> flat = Load("[Sound]\r\nenabled=1\r\nSoundType=HUM\r\n3D=0\r\n");
    ASSERT_NE(flat->GetSource(), nullptr);
    EXPECT_FALSE(flat->Is3D());
    flat->SetPosition(where); // ignored: the source stays where it was made
    // The position passed has x = 1, so a zero here shows that it never reached the source.
    EXPECT_EQ(flat->GetSource()->GetPosition()[0], 0.0f);
    // Without a 3D key the property is spatial by default, and the same position does arrive.
    CVoskRCPtr<CVoskSoundProperty> spatial = Load("[Sound]\r\nenabled=1\r\nSoundType=HUM\r\n");
    spatial->SetPosition(where);
    EXPECT_TRUE(spatial->Is3D());
    EXPECT_EQ(spatial->GetSource()->GetPosition()[2], 3.0f);
}

TEST(RemoveGraphicsTest, HullChildrenGoAndTheEntityNodeStays)
{
    NiPointer<NiNode> root(MakeNode("root"));
    NiNode* entity = MakeNode("entity", "[Physics]\r\nActive=1\r\n", root);
    // The hull is held by a smart pointer because removal detaches it from its parent. Without
    // this reference the parent check below could read a destroyed node.
    NiPointer<NiNode> hull(MakeNode("hull", "[Physics]\r\nRemoveGraphics=1\r\n", entity));
    NiNode* visual = MakeNode("visual", nullptr, entity);
    // The result tells whether the entity's own node was removed. Here only its child goes, so it
    // is false.
    EXPECT_FALSE(VoskRemoveGraphics(entity, false));
    EXPECT_EQ(hull->GetParent(), nullptr);
    EXPECT_EQ(visual->GetParent(), entity);
    EXPECT_EQ(entity->GetParent(), root.Get());

    // An entity whose own node says so loses it; a phantom's default removes
    // every node without a text.
    NiPointer<NiNode> self(MakeNode("self", "[Physics]\r\nRemoveGraphics=1\r\n", root));
    EXPECT_TRUE(VoskRemoveGraphics(self, false));
    EXPECT_EQ(self->GetParent(), nullptr);
    NiPointer<NiNode> phantom(MakeNode("phantom", nullptr, root));
    EXPECT_TRUE(VoskRemoveGraphics(phantom, true));
    // An explicit RemoveGraphics=0 wins over the default of true passed in below.
    NiPointer<NiNode> kept(MakeNode("kept", "[Physics]\r\nRemoveGraphics=0\r\n", root));
    EXPECT_FALSE(VoskRemoveGraphics(kept, true));
    EXPECT_EQ(kept->GetParent(), root.Get());
}

// Keeps a node animated; it never moves anything.
class IdleController : public NiTimeController {
public:
    void UpdateAtTime(float) override {}
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
};

TEST(RemoveGraphicsTest, ParentBoundIsRefreshedUnlessLargeAndUnanimated)
{
    // A far hull under a parent of 102 children: removing it shrinks the
    // parent's bound unless the parent is large and has no controller, whether
    // or not the parent is a root; while a load's scope is open, only as it
    // closes.
    const struct {
        // The four rows pair both values of underRoot with both of animated; refreshed follows
        // animated alone.
        bool underRoot;
        bool animated;
        bool refreshed;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases)
        for (const bool deferred : {false, true}) {
            SCOPED_TRACE(testing::Message() << "under root " << c.underRoot << ", animated " << c.animated
                                            << ", deferred " << deferred);
            NiPointer<NiNode> top(MakeNode("top"));
            NiNode* parent = c.underRoot ? MakeNode("parent", nullptr, top) : top.Get();
            parent->AttachChild(MakeCubeShape(1.0f)); // what stays, at the origin
            for (int i = 0; i < 100; ++i)             // 101 children stay
                MakeNode("leaf", nullptr, parent);
            NiPointer<NiNode> hull(MakeNode("hull", "[Physics]\r\nRemoveGraphics=1\r\n", parent));
            hull->AttachChild(MakeCubeShape(1.0f));
            // At 1000 units away the hull stretches the parent's bound far past 10, while the cube
            // left at the origin stays well below it. The radius therefore shows whether the bound
            // was computed again.
            hull->SetTranslate(NiPoint3(1000.0f, 0.0f, 0.0f));
            if (c.animated)
                (new IdleController)->SetTargetObject(parent);
            // The bounds must be computed with the hull still attached, or there would be no large
            // bound to shrink.
            top->Update(0.0f, true);
            ASSERT_GT(parent->GetWorldBound().GetRadius(), 10.0f);
            {
                // With a scope open (a level's load), the bound waits for its end.
                std::optional<CVoskRemovedGraphicsBounds> scope;
                // The optional opens the scope only for the deferred runs, and the closing brace
                // of the block ends it before the last check.
                if (deferred)
                    scope.emplace();
                VoskRemoveGraphics(hull, false);
                EXPECT_EQ(hull->GetParent(), nullptr);
                if (deferred) {
                    // The hull is already detached, yet the parent still has its old bound.
                    EXPECT_GT(parent->GetWorldBound().GetRadius(), 10.0f);
                }
            }
            // Deferring changes only the moment of the refresh, so both runs must end with the
            // same result.
            EXPECT_EQ(parent->GetWorldBound().GetRadius() < 10.0f, c.refreshed);
        }
}

} // namespace
