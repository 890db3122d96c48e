// Bolt effect: the ribbon, the jitter period, one rebuild per frame and
// camera, culling by distance and the skins' copies, settings and bounds.
#include "effects/EffectBolt.h"
#include "effects/EffectTestSupport.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiZBufferProperty.h"

#include <gtest/gtest.h>

#include <functional>

using namespace effect_test;

namespace {

// A bolt from a source at the origin to a target 100 units along x, watched by a camera from the
// side. Tests drive it with Frame and read the skins' geometry back.
struct BoltScene {
    World world;
    NiNode* source = nullptr;
    NiNode* target = nullptr;
    NiPointer<NiCamera> camera = new NiCamera;
    CEffectBolt* bolt = nullptr;

    // before adds nodes to the scene ahead of the bolt.
    explicit BoltScene(const std::string& boltKeys, const std::string& effectKeys = "TargetName=..\\Tgt\r\n",
                       const std::string& more = "", const std::function<void(World&)>& before = {})
    {
        // Runs ahead of everything else, so that nodes the bolt looks up by name, such as a
        // material node, already exist when it is made.
        if (before)
            before(world);
        const std::string text =
            "[Effect]\r\nInitiallyEnabled=1\r\n" + effectKeys + "[BOLT]\r\n" + boltKeys + more;
        source = world.Node("bolt", text);
        target = world.Node("target", "[Effect]\r\nEffectName=tgt\r\n");
        target->SetTranslate(NiPoint3(100.0f, 0.0f, 0.0f));
        // Updates the world transforms after the target has been moved, so the bolt finds both
        // ends in place.
        world.level->GetSceneRoot()->Update(0.0f);
        bolt = world.Make<CEffectBolt>("EffectBolt", source, text);
        Look(NiPoint3(50.0f, -100.0f, 0.0f));
    }
    // The camera at the point, looking along +y.
    void Look(const NiPoint3& at, const NiPoint3& direction = NiPoint3(0.0f, 1.0f, 0.0f))
    {
        NiMatrix3 rotation;
        const NiPoint3 up(0.0f, 0.0f, 1.0f);
        rotation.SetColumns(direction, up, direction.Cross(up));
        camera->SetRotate(rotation);
        camera->SetTranslate(at);
        camera->Update(0.0f);
    }
    // A level frame, then the source drawn by the camera.
    void Frame(float dt = 0.05f)
    {
        world.Step(dt);
        bolt->TestVisibility(source, camera);
    }
    // Null until the skin has been built, which does not happen while the source or target is
    // missing.
    NiTriStrips* Skin(std::uint32_t i) const { return bolt->GetSkin(i).m_spGeometry; }
    // Checks neither the skin nor the index. Point i of the ribbon owns vertices 2i and 2i + 1,
    // one for each side.
    NiPoint3 Vertex(std::uint32_t skin, std::uint32_t v) const
    {
        return Skin(skin)->GetModelData()->GetVertices()[v];
    }
};

void ExpectNear(const NiPoint3& a, const NiPoint3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(EffectBoltTest, TwoPointsGiveAStraightRibbon)
{
    // Fewer than two points cannot form a ribbon, so 1, 0 and -7 are all raised to 2 and must give
    // the same geometry.
    for (const char* points : {"2", "1", "0", "-7"}) {
        BoltScene s(std::string("NrPoints=") + points + "\r\nNrSkins=1\r\n");
        ASSERT_NE(s.bolt, nullptr);
        EXPECT_EQ(s.bolt->GetName(), "EffectBolt0");
        EXPECT_EQ(s.bolt->GetSettings().m_iNrPoints, 2) << points;
        s.Frame();
        ASSERT_NE(s.Skin(0), nullptr);
        EXPECT_EQ(s.Skin(0)->GetParent(), s.source);
        EXPECT_FALSE(s.Skin(0)->GetAppCulled());
        // Two points with two sides each make four vertices, lying one unit above and below the
        // line between source and target.
        ASSERT_EQ(s.Skin(0)->GetModelData()->GetVertexCount(), 4u);
        // Sideways = direction x view = z.
        ExpectNear(s.Vertex(0, 0), NiPoint3(0.0f, 0.0f, 1.0f));
        ExpectNear(s.Vertex(0, 1), NiPoint3(0.0f, 0.0f, -1.0f));
        ExpectNear(s.Vertex(0, 2), NiPoint3(100.0f, 0.0f, 1.0f));
        ExpectNear(s.Vertex(0, 3), NiPoint3(100.0f, 0.0f, -1.0f));
        EXPECT_GE(s.Skin(0)->GetModelData()->GetBound().m_fRadius, CEffectBolt::kMinBoundRadius);
        // Without a material: the vertex-colour material and a depth test
        // without writing.
        EXPECT_NE(s.Skin(0)->GetProperty(NiProperty::VERTEX_COLOR), nullptr);
        auto* depth = static_cast<NiZBufferProperty*>(s.Skin(0)->GetProperty(NiProperty::ZBUFFER));
        ASSERT_NE(depth, nullptr);
        EXPECT_FALSE(depth->GetZBufferWrite());
    }
}

TEST(EffectBoltTest, WithoutSmoothMovementThePointsJumpOncePerPeriod)
{
    // A frequency of 20 gives a period of 0.05 s. A frame lasts 1/64 s, so three frames make 0.047
    // s and the fourth, at 0.0625 s, crosses it.
    BoltScene s("NrPoints=5\r\nFrequency=20\r\nSmoothMovement=0\r\nAmplitude1=4\r\n");
    std::vector<int> jumps;
    float last = 2.0f; // where the point starts
    for (int frame = 1; frame <= 12; ++frame) {
        s.Frame(1.0f / 64.0f); // 0.05 s passes within the fourth frame
        const float along = s.bolt->GetTargetPoint(2).m_fAlong;
        // An exact comparison is fine here, because the value is left untouched between two jumps.
        if (along != last)
            jumps.push_back(frame);
        last = along;
        // Jerky: the points sit on their targets.
        const NiPoint3 p = s.bolt->GetPosition(2);
        // The position along the bolt is counted in gaps between points. Five points have four
        // gaps of 25 units, so a value of 2 means x = 50.
        EXPECT_NEAR(p.x, 100.0f * along / 4.0f, 1e-3f);
    }
    // The period starts afresh at each jump and the excess is dropped. Had it been carried over,
    // the second jump would come at 0.1 s, in frame 7 instead of 8.
    EXPECT_EQ(jumps, (std::vector<int>{4, 8, 12}));
    // The inner points stray by at most half a gap, so neighbours cannot pass each other. The two
    // end points are not looked at here.
    for (std::uint32_t i = 1; i < 4; ++i) {
        EXPECT_GE(s.bolt->GetTargetPoint(i).m_fAlong, static_cast<float>(i) - 0.5f);
        EXPECT_LE(s.bolt->GetTargetPoint(i).m_fAlong, static_cast<float>(i) + 0.5f);
    }
}

TEST(EffectBoltTest, TwoCamerasInOneFrameAdvanceOnceAndRebuildForTheFirst)
{
    // The period of 0.001 s is far shorter than a frame, so the points move on every step and an
    // extra advance by a second camera would show.
    BoltScene s("NrPoints=6\r\nFrequency=1000\r\n");
    s.Frame();
    const NiPoint3 before = s.Vertex(0, 5);
    const NiPoint3 point = s.bolt->GetPosition(3);
    NiPointer<NiCamera> second = new NiCamera;
    second->SetTranslate(NiPoint3(50.0f, 0.0f, 100.0f));
    second->Update(0.0f);
    // The second camera looks from another place and would turn the ribbon if it caused a rebuild.
    // Neither it nor the first camera's repeated call may change the vertices or points within
    // this frame.
    s.bolt->TestVisibility(s.source, second);
    s.bolt->TestVisibility(s.source, s.camera);
    ExpectNear(s.Vertex(0, 5), before);
    ExpectNear(s.bolt->GetPosition(3), point);
    s.Frame();
    EXPECT_NE(s.bolt->GetPosition(3).x, point.x); // the next frame moves on
}

TEST(EffectBoltTest, FarAwayHidesEverySkinAndComingCloserShowsThemInTurn)
{
    BoltScene s("NrSkins=3\r\nCullDistanceMeters=20\r\n", "TargetName=..\\Tgt\r\n",
                "[BoltSkin1]\r\nFrequency=5\r\n[BoltSkin2]\r\nFrequency=5\r\n");
    // The setting is in metres and the scene has ten units to the metre.
    EXPECT_FLOAT_EQ(s.bolt->GetSettings().m_fCullDistance, 200.0f);
    s.Frame();
    ASSERT_EQ(s.bolt->GetSkinCount(), 3u);
    // Skin 0 shows in the first frame. The others show earlier shapes of the bolt and stay hidden
    // until there is one to copy.
    EXPECT_FALSE(s.Skin(0)->GetAppCulled());
    EXPECT_TRUE(s.Skin(1)->GetAppCulled());
    // Twelve frames are 0.6 s, enough for skins 1 and 2 to get their first copies one after the
    // other at 0.2 s each.
    for (int frame = 0; frame < 12; ++frame)
        s.Frame(0.05f);
    EXPECT_FALSE(s.Skin(1)->GetAppCulled());
    EXPECT_FALSE(s.Skin(2)->GetAppCulled());

    // From 400 units away the camera is well past the limit of 200, so all the skins are hidden
    // together.
    s.Look(NiPoint3(50.0f, -400.0f, 0.0f));
    s.Frame();
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(s.Skin(i)->GetAppCulled()) << i;

    s.Look(NiPoint3(50.0f, -100.0f, 0.0f));
    // Coming back starts the sequence over. Skin 0 returns at once, while skin 1 must not reappear
    // with the shape it had before the bolt was culled.
    s.Frame(0.05f);
    EXPECT_FALSE(s.Skin(0)->GetAppCulled());
    EXPECT_TRUE(s.Skin(1)->GetAppCulled());
    for (int frame = 0; frame < 3; ++frame)
        s.Frame(0.05f); // 0.15 s of the 0.2 s copy period
    EXPECT_TRUE(s.Skin(1)->GetAppCulled());
    const NiPoint3 shape = s.Vertex(0, 5);
    // Brings the time since the return to 0.21 s, just past the 0.2 s period. Skin 1 gets its copy
    // now; skin 2 has to wait for its own turn.
    s.Frame(0.06f);
    EXPECT_FALSE(s.Skin(1)->GetAppCulled());
    EXPECT_TRUE(s.Skin(2)->GetAppCulled());
    ExpectNear(s.Vertex(1, 5), shape); // skin 0's shape as it was before this frame
}

TEST(EffectBoltTest, MissingTargetOrSourceKeepsTheBoltHidden)
{
    for (const char* keys :
         {"TargetName=..\\Nowhere\r\n", "TargetName=..\\Tgt\r\nSourceName=..\\Nowhere\r\n"}) {
        BoltScene s("", keys);
        ASSERT_NE(s.bolt, nullptr);
        s.Frame();
        // No geometry was ever made, so the source has no children either. That differs from a
        // bolt that was shown before, whose skins remain and are only culled.
        EXPECT_EQ(s.Skin(0), nullptr) << keys;
        EXPECT_EQ(s.source->GetChildCount(), 0u);
    }
    // Disabled: hidden as well.
    BoltScene s("");
    // This frame builds the skin. Without it there would be no geometry to ask about after
    // disabling.
    s.Frame();
    s.bolt->SetEnabled(false, false);
    s.Frame();
    EXPECT_TRUE(s.Skin(0)->GetAppCulled());
}

TEST(EffectBoltTest, SettingsWordsBoundsAndMaterial)
{
    const struct {
        const char* text;
        std::int32_t space;
    } spaces[] = {{"os", CEffectBolt::SPACE_OBJECT},
                  {"Ws", CEffectBolt::SPACE_WORLD},
                  {"BS", CEffectBolt::SPACE_BOLT},
                  {"CS", CEffectBolt::SPACE_CAMERA}};
    for (const auto& c : spaces) {
        // Needs no node, as only the reading of the settings is tested. The space words are
        // accepted in any mix of upper and lower case.
        CEffectBolt bolt(VoskString("b"), nullptr);
        CVoskRCPtr<CVoskIniFile> ini = Ini(std::string("[BOLT]\r\nAmplitudeVectorSpace=") + c.text +
                                           "\r\nAmplitudeVector=0,3,4\r\nNrPoints=100000\r\nNrSkins=100\r\n");
        bolt.ReadSettings(ini->FindSection("BOLT"));
        EXPECT_EQ(bolt.GetSettings().m_iAmplitudeSpace, c.space) << c.text;
        // The vector is brought to unit length: (0,3,4) has length 5, so z becomes 4 / 5 = 0.8.
        EXPECT_FLOAT_EQ(bolt.GetSettings().m_kAmplitudeVector.z, 0.8f);
        EXPECT_EQ(bolt.GetSettings().m_iNrPoints, CEffectBolt::kMaxPoints);
        EXPECT_EQ(bolt.GetSettings().m_iNrSkins, CEffectBolt::kMaxSkins);
        // Even with the most points allowed, a skin's vertices must stay within what 16-bit
        // indices can address.
        EXPECT_LE(bolt.GetSkinVertexCount(), 65535u);
        EXPECT_FLOAT_EQ(bolt.GetSettings().m_fCullDistance, 500.0f);
    }
    // A vector of another length is not taken.
    CEffectBolt bolt(VoskString("b"), nullptr);
    CVoskRCPtr<CVoskIniFile> ini = Ini("[BOLT]\r\nAmplitudeVector=1,2\r\n");
    bolt.ReadSettings(ini->FindSection("BOLT"));
    // The two-part vector is dropped as a whole and the default, with z = 1, stays.
    EXPECT_FLOAT_EQ(bolt.GetSettings().m_kAmplitudeVector.z, 1.0f);
    CEffectBoltType type;
    CVoskRCPtr<CVoskIniFile> described = Ini("");
    type.DescribeSettings(described.Get());
    // The fallbacks passed here differ from the expected values, so the checks pass only if the
    // keys were really written.
    EXPECT_FLOAT_EQ(described->GetFloat("BOLT", "Frequency", 0.0f), 20.0f);
    EXPECT_EQ(described->GetString("BoltSkin2", "CloneMaterialFrom", ""), "BoltMaterial2");
    EXPECT_EQ(described->GetInt("BOLT", "NrSkins", 0), 3);

    // A skin takes the properties of its material node's children.
    BoltScene s("", "TargetName=..\\Tgt\r\n", "[BoltSkin0]\r\nCloneMaterialFrom=..\\Glow\r\n", [](World& w) {
        NiNode* material = w.Node("look", "[Effect]\r\nEffectName=glow\r\n");
        // The property hangs on a child of the material node, not on the node itself, so the skin
        // has to look one level down to find it.
        w.Node("carrier", "", material)->AttachProperty(new NiAlphaProperty);
    });
    // The material is found when the bolt is made, but its properties reach the skin only once a
    // frame has built the geometry. They take the place of the default vertex colour property.
    EXPECT_NE(s.bolt->GetSkin(0).m_spMaterial, nullptr);
    s.Frame();
    EXPECT_NE(s.Skin(0)->GetProperty(NiProperty::ALPHA), nullptr);
    EXPECT_EQ(s.Skin(0)->GetProperty(NiProperty::VERTEX_COLOR), nullptr);
}
