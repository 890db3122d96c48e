// The demo track's look as the content maker writes it and as the track
// session loads it: the time of day's index reaches the level, the night
// file's colour morph tints the pre-lit colours (the day's stay as made),
// the chimney's smoke follows the morph, and every sun section names the
// generated specular map.
#include "TrackLook.h"
#include "ContentWriters.h"
#include "DataSet.h"
#include "TrackFilesFixture.h"
#include "TrackMaker.h"

#include "app/frame/VoskGameClock.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskSpecularInfo.h"
#include "race/control/RaceTrackController.h"
#include "support/EngineFileFixture.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class TrackLookTest : public TrackFilesTest {
protected:
    void TearDown() override
    {
        m_aSessions.clear();
        TrackFilesTest::TearDown();
    }

    CRaceTrackController* Load(const char* ini, std::int32_t timeOfDay)
    {
        m_aSessions.push_back(NewLoadedSession(ini, timeOfDay));
        CRaceTrackController* session = m_aSessions.back().Get();
        for (const VoskString& error : session->GetCreationErrors())
            ADD_FAILURE() << error.GetChars();
        return session;
    }

    static std::vector<NiColorA> Colours(CRaceTrackController* session, const char* name)
    {
        std::vector<NiColorA> colours;
        auto* shape = NiDynamicCast<NiGeometry>(session->GetRaceLevel()->GetSceneRoot()->FindByName(name));
        if (!shape || !shape->GetModelData() || !shape->GetModelData()->GetColors())
            return colours;
        const NiGeometryData* data = shape->GetModelData();
        colours.assign(data->GetColors(), data->GetColors() + data->GetVertexCount());
        return colours;
    }

    // The first particle system made from the chimney's smoke.
    static const CParticleSystem* Smoke(CRaceTrackController* session)
    {
        CRaceGameLevel* level = session->GetRaceLevel();
        for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
            if (auto* system = dynamic_cast<CParticleSystem*>(level->GetObjectAt(i)))
                if (!system->GetParent())
                    return system;
        return nullptr;
    }

    std::vector<CVoskRCPtr<CRaceTrackController>> m_aSessions;
};

TEST_F(TrackLookTest, NightMorphTintsThePreLitColoursAndTheSmoke)
{
    CRaceTrackController* day = Load(content::kTrackIniFile, 0);
    CRaceTrackController* night = Load(content::kTrackNightIniFile, 3);
    ASSERT_TRUE(day->GetLevel() && night->GetLevel());
    EXPECT_EQ(day->GetRaceLevel()->GetTimeOfDayIndex(), 0);
    EXPECT_EQ(night->GetRaceLevel()->GetTimeOfDayIndex(), 3);

    // By day the morph is off and has touched nothing.
    EXPECT_FALSE(day->GetColorMorph().m_ucUsed);
    EXPECT_EQ(day->GetColorMorph().GetData(), nullptr);
    const VoskNiSceneColorMorpher& morph = night->GetColorMorph();
    ASSERT_TRUE(morph.m_ucUsed);
    ASSERT_NE(morph.GetData(), nullptr);

    // Each night colour is the day's through the morph; the chimney keeps
    // the colour it was made with by day.
    for (const char* name : {"ChimneyStack", "RoadSurface0"}) {
        SCOPED_TRACE(name);
        const std::vector<NiColorA> plain = Colours(day, name);
        const std::vector<NiColorA> tinted = Colours(night, name);
        ASSERT_FALSE(plain.empty());
        ASSERT_EQ(plain.size(), tinted.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const NiColorA expected = morph.MorphColour(plain[i]);
            EXPECT_NEAR(tinted[i].r, expected.r, 1e-6f);
            EXPECT_NEAR(tinted[i].g, expected.g, 1e-6f);
            EXPECT_NEAR(tinted[i].b, expected.b, 1e-6f);
            EXPECT_EQ(tinted[i].a, plain[i].a);
        }
        EXPECT_LT(tinted[0].r, plain[0].r) << "the night tint darkens";
    }
    const std::vector<NiColorA> stack = Colours(day, "ChimneyStack");
    EXPECT_EQ(stack[0].r, 0.55f);
    EXPECT_EQ(stack[0].g, 0.3f);

    // The smoke is two chained layers; its colours pass through the morph at
    // night only.
    const CParticleSystem* daySmoke = Smoke(day);
    const CParticleSystem* nightSmoke = Smoke(night);
    ASSERT_NE(daySmoke, nullptr);
    ASSERT_NE(nightSmoke, nullptr);
    ASSERT_NE(daySmoke->GetNext(), nullptr);
    EXPECT_EQ(daySmoke->GetNext()->GetNext(), nullptr);
    const NiColorA start = daySmoke->GetStartColor(0);
    EXPECT_NEAR(start.r, 70.0f / 255.0f, 1e-5f);
    const NiColorA expected = morph.MorphColour(start);
    EXPECT_NEAR(nightSmoke->GetStartColor(0).r, expected.r, 1e-6f);
    EXPECT_NEAR(nightSmoke->GetStartColor(0).b, expected.b, 1e-6f);
}

TEST_F(TrackLookTest, EverySunNamesTheSpecularMap)
{
    for (bool night : {false, true}) {
        const content::IniText ini = content::TrackIni(night);
        int suns = 0;
        for (const auto& section : ini.sections)
            if (section.name.rfind("Sun", 0) == 0)
                for (const auto& [key, value] : section.lines)
                    suns += key == "SpecularMapPath" && value == content::kSpecularMapFile ? 1 : 0;
        EXPECT_EQ(suns, 4) << night;
    }
    // Each time of day finds its map; the curve file is read whole.
    for (std::int32_t time = 0; time < 4; ++time) {
        SCOPED_TRACE(time);
        CRaceTrackController* session = Load(content::kTrackIniFile, time);
        ASSERT_NE(session->GetVizMgr(), nullptr);
        const CVoskSpecularInfo* specular = session->GetVizMgr()->GetChunkSystem()->GetSpecularInfo();
        ASSERT_NE(specular, nullptr);
        ASSERT_NE(specular->GetEffect(), nullptr);
        EXPECT_NE(specular->GetEffect()->GetEffectTexture(), nullptr);
        EXPECT_EQ(session->GetRaceLevel()->GetTimeOfDayIndex(), time);
    }
    CVoskSpecularParams params;
    EXPECT_TRUE(params.Load());
}

} // namespace
