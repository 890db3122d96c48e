// The particle type: layers, settings, colour sets, shared pools and render
// properties.
#include "ParticleTestSupport.h"
#include "engine/scene/NiAlphaProperty.h"

#include <gtest/gtest.h>

using particle_test::World;

TEST(ParticleSystemTypeTest, LayersAreChainedWithTheirOwnSections)
{
    World w;
    // The first layer reads the sections without a number, the later ones those ending in 1 and 2.
    // Each value differs, so a layer reading another's section would be caught.
    CParticleSystem* first =
        w.Make("[ParticleSystem]\r\nLayerCount=2\r\nMaximumNumber=11\r\n"
               "[ParticleSystem1]\r\nMaximumNumber=12\r\n[ParticleSystem2]\r\nMaximumNumber=13\r\n"
               "[Particle]\r\nStartSize=1\r\n[Particle1]\r\nStartSize=2\r\n"
               "[Particle2]\r\nStartSize=3\r\n");
    ASSERT_NE(first, nullptr);
    CParticleSystem* second = first->GetNext();
    ASSERT_NE(second, nullptr);
    CParticleSystem* third = second->GetNext();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetNext(), nullptr);
    // The number is the layer's place in the chain; the quoted part is the name World::Make gives
    // its node.
    EXPECT_EQ(first->GetName(), "#0 'emitter'");
    EXPECT_EQ(second->GetName(), "#1 'emitter'");
    EXPECT_EQ(third->GetName(), "#2 'emitter'");
    // Each later layer has the layer before it as parent, not the head of the chain.
    EXPECT_EQ(second->GetParent(), first);
    EXPECT_EQ(third->GetParent(), second);
    const CParticleSystem* chain[] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i]->m_iMaximumNumber, 11 + i);
        EXPECT_EQ(chain[i]->m_fStartSize, 1.0f + i);
        // World::Make adds only the first system to the level, yet the layers behind it must know
        // the level too.
        EXPECT_EQ(chain[i]->GetLevel(), w.level.Get()) << i;
    }
}

TEST(ParticleSystemTypeTest, LayerCountBounds)
{
    World w;
    // A negative count makes no system at all, not even the first one.
    EXPECT_EQ(w.Make("[ParticleSystem]\r\nLayerCount=-1\r\n"), nullptr);
    level_test::LogCapture log;
    CParticleSystem* system = w.Make("[ParticleSystem]\r\nLayerCount=100000\r\n");
    int layers = 0;
    for (CParticleSystem* s = system; s; s = s->GetNext())
        ++layers;
    // LayerCount counts the layers behind the first system, so 2 gives a chain of three. The
    // limit, however, counts the whole chain with the first system included.
    EXPECT_EQ(layers, CParticleSystemType::kMaxLayers);
    EXPECT_TRUE(log.Contains("LayerCount"));
}

TEST(ParticleSystemTypeTest, Colours)
{
    // A number above 1 is divided by 255, so 128 becomes about 0.502 and 2 about 0.0078, while 1
    // and 0.5 stay as written. Missing parts, alpha included, and parts that are not finite
    // numbers become 0.
    const struct {
        const char* text;
        NiColorA colour;
    } cases[] = {
        {"255,128,0,255", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}},
        {"1,0.5,0,1", {1.0f, 0.5f, 0.0f, 1.0f}},
        {"1,1", {1.0f, 1.0f, 0.0f, 0.0f}},
        {"nan,inf,2,x", {0.0f, 0.0f, 2.0f / 255.0f, 0.0f}},
        {"", {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const NiColorA colour = CParticleSystemType::ParseColor(c.text);
        EXPECT_NEAR(colour.r, c.colour.r, 1e-6f) << c.text;
        EXPECT_NEAR(colour.g, c.colour.g, 1e-6f) << c.text;
        EXPECT_NEAR(colour.b, c.colour.b, 1e-6f) << c.text;
        EXPECT_NEAR(colour.a, c.colour.a, 1e-6f) << c.text;
    }
}

TEST(ParticleSystemTypeTest, SettingsOutsideTheirRange)
{
    World w;
    // Each layer mixes accepted and rejected values: blend mode 2 and interpolation 3 are kept,
    // while 7 falls back to 0 for either setting.
    CParticleSystem* s =
        w.Make("[ParticleSystem]\r\nBlendMode=2\r\nInterpolatePosition=7\r\nMaxVisibleRangeMeters=0\r\n"
               "MaximumNumber=50000\r\nLayerCount=1\r\n[ParticleSystem1]\r\nBlendMode=7\r\n"
               "MaxVisibleRangeMeters=5\r\nInterpolatePosition=3\r\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_iBlendMode, 2);
    EXPECT_EQ(s->m_iInterpolatePosition, 0);
    // A range of 0 is stored as -1, not as an empty range; the 5 metres of the second layer are
    // stored as 50.
    EXPECT_EQ(s->m_fMaxVisibleRange, -1.0f);
    EXPECT_EQ(s->m_iMaximumNumber, CParticleSystemType::kMaxParticles);
    ASSERT_NE(s->GetNext(), nullptr);
    EXPECT_EQ(s->GetNext()->m_iBlendMode, 0);
    EXPECT_EQ(s->GetNext()->m_fMaxVisibleRange, 50.0f);
    EXPECT_EQ(s->GetNext()->m_iInterpolatePosition, 3);
}

TEST(ParticleSystemTypeTest, ColourSets)
{
    World w;
    CParticleSystem* one = w.Make("[Particle]\r\nColorJitter=2\r\nStartColorRGBA=255,0,0,255\r\n");
    EXPECT_EQ(one->GetColorSetCount(), 1u);
    // Jitter needs a second colour set to choose from, so with one set the requested 2 is reset to
    // 0.
    EXPECT_EQ(one->m_iColorJitter, 0);
    EXPECT_EQ(one->GetStartColor(0).r, 1.0f);
    CParticleSystem* two =
        w.Make("[Particle]\r\nColorJitter=2\r\n[ExtraColorSet3]\r\nEndColorRGBA=0,0,1,1\r\n");
    // Sets 0 to 2 are absent, and the section numbered 3 still counts. It lands at index 1, right
    // behind the basic set: the index follows the order of the sets found, not the section's
    // number.
    EXPECT_EQ(two->GetColorSetCount(), 2u);
    EXPECT_EQ(two->m_iColorJitter, 2);
    EXPECT_EQ(two->GetEndColor(1).b, 1.0f);
    EXPECT_EQ(two->GetEndColor(1).r, 0.0f);
}

// The particle colours pass through the track's colour morph while it is in
// use and the system does not opt out.
TEST(ParticleSystemTypeTest, ColoursFollowTheTrackMorph)
{
    World w;
    CVoskRCPtr<CVoskIniFile> track(new CVoskIniFakeFile(
        VoskString("track"), VoskString("[MorphColor]\r\nUse=1\r\nCurrentValue=0.5\r\n"
                                        "MorphOverLightingAllowed=0\r\n[ParticleSystem]\r\n"
                                        "UseColorMorphByDefault=1\r\n")));
    // The type keeps the track's settings, so they are read before the systems that should follow
    // them are made.
    w.type->ReadTrackSettings(track.Get());
    // The text gives three keys in this section; reading it adds the fourth.
    EXPECT_EQ(track->FindSection("MorphColor")->GetEntryCount(), 4u) << "missing keys added in memory";
    CParticleSystem* morphed = w.Make("[Particle]\r\nStartColorRGBA=1,0.5,0,1\r\n");
    // The morph value 0.5 scales the colour but not alpha: red 1 becomes 0.5, green 0.5 becomes
    // 0.25, and alpha stays 1. The end colour has no key here and still reads 0.5 in red, so
    // default colours are morphed too.
    EXPECT_FLOAT_EQ(morphed->GetStartColor(0).r, 0.5f);
    EXPECT_FLOAT_EQ(morphed->GetStartColor(0).g, 0.25f);
    EXPECT_FLOAT_EQ(morphed->GetStartColor(0).a, 1.0f);
    EXPECT_FLOAT_EQ(morphed->GetEndColor(0).r, 0.5f);
    // The system's own UseColorMorph=0 outweighs the track's default of 1.
    CParticleSystem* plain =
        w.Make("[ParticleSystem]\r\nUseColorMorph=0\r\n[Particle]\r\nStartColorRGBA=1,0.5,0,1\r\n");
    EXPECT_FLOAT_EQ(plain->GetStartColor(0).r, 1.0f);

    // A second world has its own type, so the first track's settings do not carry over. This track
    // leaves out Use, which counts as off even though a morph value is given.
    World off;
    CVoskRCPtr<CVoskIniFile> unused(
        new CVoskIniFakeFile(VoskString("track"), VoskString("[MorphColor]\r\nCurrentValue=0.5\r\n")));
    off.type->ReadTrackSettings(unused.Get());
    EXPECT_FLOAT_EQ(off.Make("[Particle]\r\nStartColorRGBA=1,0.5,0,1\r\n")->GetStartColor(0).r, 1.0f);
}

TEST(ParticleSystemTypeTest, FileNamesStayInTheData)
{
    // Two dots within a name are accepted, but not as a path step, with either kind of slash. A
    // leading slash, a colon and an empty name are refused as well.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"Smoke.tga", true}, {"fx/spark.tga", true},   {"a..b.tga", true},
        {"../x.ini", false}, {"fx\\..\\..\\x", false}, {"/etc/x", false},
        {"\\x", false},      {"c:x.ini", false},       {"file:x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CParticleSystemType::IsSafeDataName(VoskString(c.name)), c.safe) << c.name;
    World w;
    level_test::LogCapture log;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nTextureName=..\\..\\secret.tga\r\n");
    // Find gives -1 when the text does not occur, so no upward step may remain anywhere in the
    // stored path.
    EXPECT_EQ(s->m_sTexturePath.Find(".."), -1);
    EXPECT_TRUE(log.Contains("TextureName"));
}

TEST(ParticleSystemTypeTest, PooledShapesAndSharedProperties)
{
    CParticleSystemType type;
    // The first shape is still in use when the second is asked for, so the two must differ. Vertex
    // counts are rounded up: 60 gives a shape of 64, and 120 further down gives 128.
    CNiDirectedTriangles* a = type.AcquireShape(60);
    CNiDirectedTriangles* b = type.AcquireShape(61);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetModelData()->GetVertexCount(), 64u);
    EXPECT_EQ(type.GetShapeCount(), 2u);
    type.ReturnShape(a);
    EXPECT_NE(type.AcquireShape(64), a); // returned shapes wait for the next update
    // This update makes the returned shape available again. Without it the next request could not
    // get the same one back; 49 vertices are served by the 64 it holds.
    type.Update(CVoskGameFrameContext());
    EXPECT_EQ(type.AcquireShape(49), a);
    CNiDirectedTriangles* c = type.AcquireShape(120);
    EXPECT_EQ(c->GetModelData()->GetVertexCount(), 128u);

    // Asking twice must give the same object, since systems with equal settings share one
    // property. The last check holds this for a null texture too.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(type.GetAlphaProperty(mode), type.GetAlphaProperty(mode));
    // Mode 9 is outside the four known modes and shares the property of mode 0.
    EXPECT_EQ(type.GetAlphaProperty(9), type.GetAlphaProperty(0));
    EXPECT_EQ(type.GetAlphaProperty(0)->GetFlags(), 0x12ED);
    EXPECT_EQ(type.GetAlphaProperty(1)->GetDestBlendMode(), NiAlphaProperty::ALPHA_ONE);
    EXPECT_FALSE(type.GetAlphaProperty(2)->GetAlphaBlending());
    EXPECT_TRUE(type.GetAlphaProperty(3)->GetNoSorter());
    EXPECT_EQ(type.GetTexturingProperty(nullptr), type.GetTexturingProperty(nullptr));
}
