// The demo track's lights, sun and sky as the content maker writes them and
// as the track session loads them: lamps become coronas (one replacing its
// node, one keeping its two lights), the sun hands its light and flags to
// the lighting manager, and the sky of each time of day loads with its two
// cameras and its sun corona.
#include "TrackLights.h"
#include "ContentWriters.h"
#include "DataSet.h"
#include "TrackFilesFixture.h"
#include "TrackMaker.h"
#include "TrackParts.h"

#include "app/frame/VoskGameClock.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/NiEngineRegistration.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "race/control/RaceTrackController.h"
#include "support/EngineFileFixture.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

TEST(TrackLightsTest, TrackIniNamesTheSkyForEveryTimeOfDay)
{
    for (bool night : {false, true}) {
        const content::IniText ini = content::TrackIni(night);
        int found = 0;
        for (const auto& section : ini.sections)
            if (section.name.rfind("SkyBox", 0) == 0) {
                ++found;
                EXPECT_EQ(section.lines.front(),
                          (std::pair<std::string, std::string>("Filename", "sky.nif")));
            }
        EXPECT_EQ(found, 4);
    }
    const NiPointer<NiNode> sky = content::MakeSkyScene();
    int cameras = 0;
    for (unsigned int i = 0; i < sky->GetArrayCount(); ++i)
        cameras += NiIsKindOf<NiCamera>(sky->GetAt(i)) ? 1 : 0;
    EXPECT_EQ(cameras, 2);
    EXPECT_STREQ(GetNodeProperty(sky->FindByName("SunGlow"), "CORONA", "Texture", "").GetChars(),
                 "corona.tga");
    const content::Image glow = content::CoronaImage();
    EXPECT_EQ(glow.width, 64u);
    EXPECT_GT(glow.rgba[(32 * 64 + 32) * 4 + 3], 200);
    EXPECT_EQ(glow.rgba[3], 0);
}

class TrackLightsLoadTest : public TrackFilesTest {
protected:
    void TearDown() override
    {
        m_spSession = nullptr;
        TrackFilesTest::TearDown();
    }

    CRaceTrackController* Load(std::int32_t timeOfDay)
    {
        m_spSession = NewLoadedSession(content::kTrackIniFile, timeOfDay);
        return m_spSession.Get();
    }

    CVoskRCPtr<CRaceTrackController> m_spSession;
};

TEST_F(TrackLightsLoadTest, LampsSunAndSkyComeAlive)
{
    CRaceTrackController* session = Load(0);
    CRaceGameLevel* level = session->GetRaceLevel();
    ASSERT_NE(level, nullptr);
    for (const VoskString& error : session->GetCreationErrors())
        ADD_FAILURE() << error.GetChars();
    NiNode* root = level->GetSceneRoot();

    // Lamp 0 keeps its node with the corona as its only child; lamp 1's
    // corona took its node's place and name; lamp 3 keeps both lights.
    auto* lamp0 = NiDynamicCast<NiNode>(root->FindByName("StreetLight0"));
    ASSERT_NE(lamp0, nullptr);
    ASSERT_EQ(lamp0->GetChildCount(), 1u);
    CVoskNiCorona* corona0 = nullptr;
    for (unsigned int i = 0; i < lamp0->GetArrayCount(); ++i)
        if (auto* c = NiDynamicCast<CVoskNiCorona>(lamp0->GetAt(i)))
            corona0 = c;
    ASSERT_NE(corona0, nullptr);
    EXPECT_EQ(corona0->GetVisibilityTest(), CVoskNiCorona::TEST_RAYCAST);
    EXPECT_NE(corona0->GetTexture(), nullptr); // corona.tga
    auto* lamp1 = NiDynamicCast<CVoskNiCorona>(root->FindByName("StreetLight1"));
    ASSERT_NE(lamp1, nullptr);
    EXPECT_EQ(lamp1->GetVisibilityTest(), CVoskNiCorona::TEST_ZBUFFER);
    auto* lamp3 = NiDynamicCast<NiNode>(root->FindByName("StreetLight3"));
    ASSERT_NE(lamp3, nullptr);
    EXPECT_EQ(lamp3->GetChildCount(), 3u);

    auto* manager = dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetSunFlags(), 0x40002u | 0x80000u);
    ASSERT_NE(manager->GetSunLevel(8), nullptr);
    EXPECT_STREQ(manager->GetSunLevel(1)->GetName(), "SunLight");

    auto* sky = dynamic_cast<CVoskGameObjectSkyBoxType*>(level->FindType(VoskString("SkyBox")));
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->GetSkyScene(), nullptr);
    EXPECT_EQ(sky->GetSkyScene()->GetCameras().GetCount(), 2u);
    ASSERT_NE(sky->GetSkyCorona(), nullptr);
    EXPECT_TRUE(sky->GetSkyCorona()->GetCorona()->m_ucShare);
    // Named after the sky's corona node, numbered after the track's other coronas.
    EXPECT_EQ(std::string(sky->GetSkyCorona()->GetName().GetChars()).rfind("SunGlow_", 0), 0u);
}

// The names of the lights that reach each drawn shape below the node.
void CollectLights(NiAVObject* object, std::set<std::string>& names)
{
    if (auto* node = NiDynamicCast<NiNode>(object)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (NiAVObject* child = node->GetAt(i))
                CollectLights(child, names);
        return;
    }
    const NiDynamicEffectState* state = object->GetEffectState();
    for (auto* l = state ? state->GetLightList() : nullptr; l; l = l->m_pkNext)
        names.insert(l->m_pkEffect->GetName() ? l->m_pkEffect->GetName() : "");
}

// A car is lit once: by its own light, a copy of the race's sun with the
// track's ambient colour; the track's own lights stay on the track's nodes
// and miss what the race hangs under the root.
TEST_F(TrackLightsLoadTest, TheTracksLightsStayOffTheCars)
{
    CRaceTrackController* session = Load(0);
    CRaceGameLevel* level = session->GetRaceLevel();
    ASSERT_NE(level, nullptr);
    NiNode* root = level->GetSceneRoot();
    // A car hangs under the scene root, as this shape does.
    NiPointer<NiNode> carRoot = new NiNode;
    carRoot->AttachChild(content::track::BoxShape("CarBody", NiPoint3(1, 1, 1), NiColorA(1, 0, 0, 1)));
    root->AttachChild(carRoot);
    root->UpdateEffectState();

    std::set<std::string> road, onCar;
    CollectLights(root->FindByName("ChunkRoot[0]"), road);
    EXPECT_EQ(road, (std::set<std::string>{"TrackAmbient", "TrackSun"}));
    CollectLights(carRoot, onCar);
    EXPECT_TRUE(onCar.empty());
    root->DetachChild(carRoot);

    auto* manager = dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager());
    ASSERT_NE(manager, nullptr);
    NiLight* sun = manager->GetSunLevel(1);
    ASSERT_NE(sun, nullptr);
    auto* trackAmbient = NiDynamicCast<NiLight>(root->FindByName("TrackAmbient"));
    auto* trackSun = NiDynamicCast<NiLight>(root->FindByName("TrackSun"));
    ASSERT_NE(trackAmbient, nullptr);
    ASSERT_NE(trackSun, nullptr);
    EXPECT_EQ(sun->GetAmbientColor(), trackAmbient->GetAmbientColor());
    EXPECT_EQ(sun->GetDiffuseColor(), trackSun->GetDiffuseColor());
    // Shining the same way (along the model X axis).
    NiPoint3 a, b;
    sun->GetWorldRotate().GetColumn(0, a);
    trackSun->GetWorldRotate().GetColumn(0, b);
    EXPECT_NEAR((a - b).Length(), 0.0f, 1e-4f);
}

TEST_F(TrackLightsLoadTest, EachTimeOfDayTurnsTheSky)
{
    for (std::int32_t time = 0; time < 4; ++time) {
        CRaceTrackController* session = Load(time);
        auto* sky =
            dynamic_cast<CVoskGameObjectSkyBoxType*>(session->GetRaceLevel()->FindType(VoskString("SkyBox")));
        ASSERT_NE(sky, nullptr);
        EXPECT_FLOAT_EQ(sky->GetRotate(), 90.0f * float(time)) << time;
        EXPECT_FLOAT_EQ(sky->GetHeight(), time == 3 ? -200.0f : 0.0f) << time;
        EXPECT_NE(sky->GetSkyScene(), nullptr) << time;
    }
}

} // namespace
