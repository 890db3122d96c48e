// Lighting property: its [Lighting] words, the own shadow it makes, the sun's
// shadow map above light level 0.3, two slots shared by three lights (a slot
// fades out and is given back), and the runtime lights and sun level it
// attaches to the object's node.
#include "effects/VoskGameObjectLightingProperty.h"
#include "ShadowTestSupport.h"
#include "effects/VoskNiDynamicProjectedShadowQuad.h"
#include "effects/VoskNiDynamicShadowMap.h"
#include "effects/VoskNiDynamicShadowVolume.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiLight.h"

#include <gtest/gtest.h>

#include <memory>

using namespace shadow_test;

namespace {

// Wraps the text in an in-memory ini file named "car", so each test can spell out its own
// [Lighting] section.
CVoskRCPtr<CVoskIniFile> Ini(const std::string& text)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile(VoskString("car"), VoskString(text.c_str())));
}

// Holds one property at a time on the base scene's body and object, beside a sun that the manager
// does not know until a test calls SetSunLight.
struct PropertyScene : ShadowScene {
    PropertyScene()
    {
        CVoskNiRealDynamicShadowMap::InstallMaker();
        sun = new NiDirectionalLight;
        sun->SetTranslate(NiPoint3(0, 0, 5000));
        level->GetSceneRoot()->AttachChild(sun);
        // Brings the sun's world position up to date; the sun map test compares the shadow's light
        // position with it.
        level->GetSceneRoot()->Update(0.0f, true);
    }
    // This body runs before the members and the base scene are destroyed, so the property goes
    // while the manager and the nodes it was given still exist.
    ~PropertyScene()
    {
        property.Release();
        manager->ClearSunLight();
    }
    // Each call replaces the property held before, so a pointer from an earlier Make must not be
    // used afterwards. The ini reference is local and ends on return.
    CVoskGameObjectLightingProperty* Make(const std::string& text)
    {
        property = new CVoskGameObjectLightingProperty(body, manager, object);
        CVoskRCPtr<CVoskIniFile> ini = Ini(text);
        property->Attach(object, ini.Get(), nullptr);
        return property.Get();
    }
    // Updates the property first and then advances the manager, once per frame. Delta is seconds
    // per frame, so Step(0.5f, 2) covers one second in two updates.
    void Step(float delta = 0.1f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            property->Update(Frame(level.Get(), 0.0f, delta));
            manager->AdvanceFrame(); // one rendered frame
        }
    }

    NiPointer<NiLight> sun;
    CVoskRCPtr<CVoskGameObjectLightingProperty> property;
};

bool Attached(NiDynamicEffect* light, NiNode* node)
{
    const NiTRefList<NiNode*>& nodes = light->GetAffectedNodeList();
    // GetNext returns the current entry and moves pos on, which is why the loop has no step of its
    // own. An empty list gives a null pos and the answer false.
    for (NiTListIterator pos = nodes.GetHeadPos(); pos;) {
        if (nodes.GetNext(pos) == node)
            return true;
    }
    return false;
}

} // namespace

TEST(VoskGameObjectLightingPropertyTest, ShadowTypeWords)
{
    // A missing section differs from an empty one: the first gives type 0, the second the default.
    // Words match in any letter case, and an unknown word such as Sphere gives 0. Type 1 has no
    // own shadow because maps come from the manager's pool.
    const struct {
        const char* text;
        std::uint32_t type;
        bool own;
    } cases[] = {
        {"", 0, false},
        {"[Lighting]\r\n", 3, true}, // the default word is inserted: Volume
        {"[Lighting]\r\nShadowType=volume\r\n", 3, true},
        {"[Lighting]\r\nShadowType=MAP\r\n", 1, false},
        {"[Lighting]\r\nShadowType=quad\r\n", 2, true},
        {"[Lighting]\r\nShadowType=Sphere\r\n", 0, false},
    };
    for (const auto& c : cases) {
        PropertyScene scene;
        CVoskGameObjectLightingProperty* property = scene.Make(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(property->GetShadowType(), c.type);
        EXPECT_EQ(property->HasOwnShadow(), c.own);
        EXPECT_EQ(property->GetOwnShadow() != nullptr, c.own);
    }

    PropertyScene scene;
    CVoskGameObjectLightingProperty* quad = scene.Make(
        "[Lighting]\r\nShadowType=Quad\r\nShadowMode=quad\r\nFakeShadowMapCasterWidth=30\r\n"
        "FakeShadowMapCasterHeight=70\r\nMaxNumShadows=5\r\nFakeShadowMapURL=../../secret.png\r\n");
    // The cast gives null for any other shadow class, and the ASSERT then stops the test before
    // own is used.
    auto* own = dynamic_cast<CVoskNiDynamicProjectedShadowQuad*>(quad->GetOwnShadow());
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->m_fWidth, 30.0f);
    // The ini's caster height ends up as the quad's length.
    EXPECT_FLOAT_EQ(own->m_fLength, 70.0f);
    EXPECT_EQ(quad->GetShadowMode(), CVoskNiDynamicShadow::MODE_TEXTURED_QUAD);
    // The 5 in the ini is cut to 2, the number of slots.
    EXPECT_EQ(quad->GetMaxShadows(), 2u);
}

TEST(VoskGameObjectLightingPropertyTest, OwnShadowIsClaimedAndFadesIn)
{
    PropertyScene scene;
    scene.viz->AddGround(500.0f, 0.0f);
    CVoskGameObjectLightingProperty* property = scene.Make("[Lighting]\r\nShadowType=Volume\r\n");
    ASSERT_NE(dynamic_cast<CVoskNiDynamicShadowVolume*>(property->GetOwnShadow()), nullptr);
    scene.Step();
    EXPECT_EQ(property->GetSlot(0).m_pkShadow, nullptr); // shadows not visible yet
    property->SetShadowsEnabled(true);
    scene.Step(0.5f);
    EXPECT_EQ(property->GetSlot(0).m_pkShadow, property->GetOwnShadow());
    EXPECT_EQ(property->GetSlot(1).m_pkShadow, nullptr);
    // Half a second from 0 gives 0.6, a rate of 1.2 per second. The next half second would pass 1,
    // so the fade is complete and the state is ON.
    EXPECT_FLOAT_EQ(property->GetOwnShadow()->GetIntensity(), 0.6f);
    scene.Step(0.5f);
    EXPECT_EQ(property->GetOwnShadow()->GetState(), CVoskNiDynamicShadow::STATE_ON);
    EXPECT_GT(static_cast<CVoskNiDynamicShadowVolume*>(property->GetOwnShadow())->GetUsedVertices(), 0u);

    // Deactivated: the shadows go invisible and are no longer claimed.
    property->ApplyActive(false);
    // This holds for either value of m_ucActive, which the test leaves alone: with the byte set
    // the false argument hides the shape, and with it clear the shape is hidden anyway.
    EXPECT_TRUE(
        static_cast<CVoskNiDynamicShadowVolume*>(property->GetOwnShadow())->GetShape()->GetAppCulled());
}

TEST(VoskGameObjectLightingPropertyTest, ApplyActiveFollowsTheActiveByteTheOwnerSet)
{
    PropertyScene scene;
    scene.viz->AddGround(500.0f, 0.0f);
    CVoskGameObjectLightingProperty* property = scene.Make("[Lighting]\r\nShadowType=Volume\r\n");
    property->SetShadowsEnabled(true);
    scene.Step(0.5f, 2);
    auto* own = static_cast<CVoskNiDynamicShadowVolume*>(property->GetOwnShadow());
    ASSERT_EQ(property->GetSlot(0).m_pkShadow, own);

    // Active: the shadow follows the argument, the byte and runtime lighting stay.
    property->m_ucActive = 1;
    // Set to 1 beforehand so that a call that wrongly cleared it would show.
    property->m_ucRuntimeLightingOn = 1;
    property->ApplyActive(false);
    EXPECT_EQ(property->m_ucActive, 1);
    EXPECT_EQ(property->m_ucRuntimeLightingOn, 1);
    EXPECT_TRUE(own->GetShape()->GetAppCulled());
    property->ApplyActive(true);
    EXPECT_FALSE(own->GetShape()->GetAppCulled());

    // Not active: everything goes off whatever the argument says.
    property->m_ucActive = 0;
    property->ApplyActive(true);
    EXPECT_EQ(property->m_ucActive, 0);
    EXPECT_EQ(property->m_ucRuntimeLightingOn, 0);
    EXPECT_TRUE(own->GetShape()->GetAppCulled());
}

TEST(VoskGameObjectLightingPropertyTest, SunCastsAMapAboveLevelPointThree)
{
    // The limit itself is excluded: 0.3 gives no shadow and 0.31 does.
    const struct {
        float level;
        bool shadow;
    } cases[] = {{0.3f, false}, {0.31f, true}};
    for (const auto& c : cases) {
        PropertyScene scene;
        scene.manager->SetSunLight(scene.sun, CVoskNiRuntimeLightingManager::SUN_CAST_SHADOW_MAPS);
        CVoskGameObjectLightingProperty* property = scene.Make("[Lighting]\r\nShadowType=Map\r\n");
        property->SetShadowsEnabled(true);
        property->m_fLightLevel = c.level;
        scene.Step();
        SCOPED_TRACE(c.level);
        const auto& slot = property->GetSlot(0);
        EXPECT_EQ(slot.m_pkShadow != nullptr, c.shadow);
        if (c.shadow) {
            // The slot names the manager's sun level light, while the shadow's position is that of
            // the sun node itself.
            EXPECT_EQ(slot.m_pkLight, scene.manager->GetSunLevel(1));
            EXPECT_EQ(slot.m_pkShadow->m_kLightPosition, scene.sun->GetWorldTranslate());
            EXPECT_EQ(scene.manager->GetShadowMapCount(), 1u);
        }
    }
}

TEST(VoskGameObjectLightingPropertyTest, ThirdLightWaitsForAFreedSlot)
{
    PropertyScene scene;
    CVoskGameObjectLightingProperty* property = scene.Make("[Lighting]\r\nShadowType=Map\r\n");
    property->SetShadowsEnabled(true);
    property->m_fLightLevel = 0.0f; // no sun map
    NiPointer<NiPointLight> lamps[3] = {new NiPointLight, new NiPointLight, new NiPointLight};
    std::unique_ptr<CVoskNiRuntimeLight> records[3];
    for (int i = 0; i < 3; ++i) {
        lamps[i]->SetTranslate(NiPoint3(100.0f * static_cast<float>(i), 0, 100));
        lamps[i]->Update(0.0f);
        records[i] = std::make_unique<CVoskNiRuntimeLight>(lamps[i], 0.0f);
        records[i]->m_ucCastsShadow = 1;
        // The list takes a raw pointer, so the record must stay alive until it is removed. The
        // order of adding decides which lamps get the two slots.
        scene.manager->GetShadowLightList().Add(records[i].get());
    }
    scene.Step(0.5f, 3);
    EXPECT_EQ(property->GetSlot(0).m_pkLight, lamps[0]);
    EXPECT_EQ(property->GetSlot(1).m_pkLight, lamps[1]);
    EXPECT_EQ(scene.manager->GetShadowMapCount(), 2u);

    // The first lamp stops casting: its slot fades out over about 0.8 s and
    // is given back; only then does the third lamp get a shadow.
    records[0]->m_ucCastsShadow = 0;
    // At 1.2 per second this frame takes the intensity from 1 to about 0.4, so the slot still
    // belongs to the first lamp. The following frame brings it to 0.
    scene.Step(0.5f);
    EXPECT_EQ(property->GetSlot(0).m_pkLight, lamps[0]);
    EXPECT_EQ(property->GetSlot(0).m_pkShadow->GetState(), CVoskNiDynamicShadow::STATE_FADING_OUT);
    scene.Step(0.5f, 2);
    scene.Step(0.5f);
    EXPECT_EQ(property->GetSlot(0).m_pkLight, lamps[2]);
    // The second lamp keeps its slot; entries do not move up when slot 0 is freed.
    EXPECT_EQ(property->GetSlot(1).m_pkLight, lamps[1]);
    // The map given back was the one reused: the pool did not grow.
    EXPECT_EQ(scene.manager->GetShadowMapCount(), 2u);

    // The records are destroyed before the scene, so they have to leave the list here. An ASSERT
    // added above would return early and skip this.
    for (auto& record : records)
        scene.manager->GetShadowLightList().Remove(record.get());
}

TEST(VoskGameObjectLightingPropertyTest, RuntimeLightsAndSunLevel)
{
    PropertyScene scene;
    scene.manager->SetSunLight(scene.sun, CVoskNiRuntimeLightingManager::SUN_LIGHTS_DYNAMIC);
    NiPointer<NiPointLight> lamp = new NiPointLight;
    lamp->SetTranslate(NiPoint3(0, 0, 30));
    lamp->Update(0.0f);
    CVoskNiRuntimeLight record(lamp, 50.0f);
    scene.manager->GetRuntimeLightList().Add(&record);

    // Without a [Lighting] section: no lighting and no shadow.
    CVoskGameObjectLightingProperty* none = scene.Make("");
    // Switched on so that the missing section is what keeps the lights off the node.
    none->m_ucRuntimeLightingOn = 1;
    scene.Step();
    EXPECT_FALSE(Attached(lamp, scene.body));
    EXPECT_FALSE(Attached(scene.manager->GetSunLevel(8), scene.body));

    // Releases the property behind none; only lit may be used from here on.
    CVoskGameObjectLightingProperty* lit = scene.Make("[Lighting]\r\nReceiveRuntimeNimbusLighting=1\r\n");
    lit->m_ucRuntimeLightingOn = 1;
    lit->m_fLightLevel = 1.0f;
    scene.Step();
    EXPECT_TRUE(Attached(lamp, scene.body));
    EXPECT_TRUE(Attached(scene.manager->GetSunLevel(8), scene.body));
    // The record lives on the stack and dies before the scene, whose manager would otherwise keep
    // a dangling pointer.
    scene.manager->GetRuntimeLightList().Remove(&record);
}
