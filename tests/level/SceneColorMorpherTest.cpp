// The scene colour morph: the colour rule with and without over lighting,
// the settings keys, and applying to a scene (shared data once, re-applying
// replaces, switching off restores vertex colours and colour lists exactly).
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/VoskNiSceneColorMorpher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The colours repeat with a period of 3, so the source needs three entries, and the one triangle
// 0, 1, 2 needs a count of at least 3. The arrays come from new[] because the geometry data takes
// them over.
NiPointer<NiTriShapeData> MakeData(const NiColorA* colours, int count)
{
    auto* points = new NiPoint3[count];
    auto* cs = new NiColorA[count];
    for (int i = 0; i < count; ++i) {
        points[i] = NiPoint3(static_cast<float>(i), 0.0f, 0.0f);
        cs[i] = colours[i % 3];
    }
    auto* list = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShapeData(static_cast<std::uint16_t>(count), points, nullptr, cs, nullptr, 1, list);
}

void ExpectColour(const NiColorA& c, float r, float g, float b, float a, float tolerance = 1e-5f)
{
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

} // namespace

TEST(SceneColorMorpherTest, ColourRuleOfTheWorkedExamples)
{
    VoskNiSceneColorMorpher m;
    // Without over lighting the value scales and alpha stays.
    m.m_ucOverLightingAllowed = 0;
    m.m_fCurrentValue = 0.5f;
    // A tint other than white shows that the colour plays no part in this mode: 0.8 * 0.5 = 0.4,
    // whatever the tint's red is.
    m.m_kColor = NiColorA(0.2f, 0.4f, 0.6f, 1.0f);
    ExpectColour(m.MorphColour(NiColorA(0.8f, 0.4f, 1.0f, 0.25f)), 0.4f, 0.2f, 0.5f, 0.25f);

    // With over lighting the colour is multiplied by the tint and then raised in steps of 1.1 for
    // as long as its sum stays below that of the source colour.
    m.m_ucOverLightingAllowed = 1;
    m.m_fCurrentValue = 1.0f;
    m.m_kColor = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    // The first step would reach a sum of 0.99, not below 0.9: unchanged.
    ExpectColour(m.MorphColour(NiColorA(0.3f, 0.3f, 0.3f, 1.0f)), 0.3f, 0.3f, 0.3f, 1.0f);
    // Black stays black.
    ExpectColour(m.MorphColour(NiColorA(0.0f, 0.0f, 0.0f, 0.5f)), 0.0f, 0.0f, 0.0f, 0.5f);

    // Four 1.1 steps from (0.25, 0.1, 0.1).
    m.m_kColor = NiColorA(0.5f, 1.0f, 1.0f, 1.0f);
    // The tint takes the sum from 0.7 to 0.45. Steps of 1.1 give 0.495, 0.545, 0.599 and 0.659; a
    // fifth would reach 0.725, past 0.7, so four stand and 1.1 to the fourth is 1.4641. The wider
    // tolerance leaves room for rounding in the repeated products.
    ExpectColour(m.MorphColour(NiColorA(0.5f, 0.1f, 0.1f, 1.0f)), 0.25f * 1.4641f, 0.1f * 1.4641f,
                 0.1f * 1.4641f, 1.0f, 1e-4f);

    // Data that is no number never hangs the loop nor comes out as NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // These are values where growing by 1.1 could go wrong: comparisons with NaN are false,
    // infinity stays infinity, a negative sum falls further with each step, and 1e-38 lies below
    // the smallest normal float.
    for (const NiColorA& bad : {NiColorA(nan, 0.2f, 0.2f, 1.0f), NiColorA(inf, nan, 0.0f, 1.0f),
                                NiColorA(-1.0f, 0.1f, 0.1f, 1.0f), NiColorA(1e-38f, 1e-38f, 0.0f, 1.0f)}) {
        const NiColorA c = m.MorphColour(bad);
        EXPECT_FALSE(std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b));
    }
}

TEST(SceneColorMorpherTest, SettingsKeysOfTheMorphSectionAndElsewhere)
{
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("track"), VoskString("[MorphColor]\nMorphColorRGB=255, 128, 900\nUse=1\n"
                                        "[Other]\nMorphUsed=1\nMorphCurrentValue=0.25\nCurrentValue=0.9\n"));
    VoskNiSceneColorMorpher m;
    m.ReadFromIni(ini.Get(), false);
    // Channels are scaled from 0 to 255 down to 0 to 1: 128 becomes about 0.502, and 900 is held
    // at 1.
    ExpectColour(m.m_kColor, 1.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    EXPECT_EQ(m.m_ucUsed, 1);
    // The 0.25 and 0.9 stand in [Other], so the value missing from this section falls back to 1.
    EXPECT_FLOAT_EQ(m.m_fCurrentValue, 1.0f);
    // Missing keys are added with the values they took.
    const CVoskIniSection* section = ini->FindSection("MorphColor");
    ASSERT_NE(section, nullptr);
    EXPECT_NE(section->FindEntry("MorphOverLightingAllowed"), nullptr);
    EXPECT_NE(section->FindEntry("CurrentValue"), nullptr);

    VoskNiSceneColorMorpher other;
    other.ReadSettings(ini->GetSection("Other"), false);
    EXPECT_EQ(other.m_ucUsed, 1);
    // Outside [MorphColor] the key with the "Morph" prefix counts, so 0.25 is taken and the plain
    // CurrentValue of 0.9 is not. The missing colour gives white.
    EXPECT_FLOAT_EQ(other.m_fCurrentValue, 0.25f);
    ExpectColour(other.m_kColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST(SceneColorMorpherTest, ApplyMorphsOnceReplacesAndRestoresExactly)
{
    const NiColorA source[3] = {NiColorA(0.8f, 0.6f, 0.4f, 0.7f), NiColorA(0.123f, 0.456f, 0.789f, 1.0f),
                                NiColorA(1.0f, 1.0f, 1.0f, 0.5f)};
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiTriShapeData> shared = MakeData(source, 3);
    // The same data hangs under two shapes at different depths. A walk that morphed per shape
    // would scale it twice, to 0.8 * 0.5 * 0.5 = 0.2 instead of 0.4.
    root->AttachChild(new NiTriShape(shared));
    NiPointer<NiNode> inner = new NiNode;
    inner->AttachChild(new NiTriShape(shared));
    root->AttachChild(inner);
    // An excluded subtree keeps its colours.
    NiPointer<NiTriShapeData> kept = MakeData(source, 3);
    NiPointer<NiNode> excluded = new NiNode;
    // The mark sits on the parent node and has to cover the shape below it. That shape has data of
    // its own, since the shared data is morphed through the other shapes.
    excluded->AddExtraData(new NiStringExtraData("[General]\nExcludeFromColorMorph=1\n"));
    excluded->AttachChild(new NiTriShape(kept));
    root->AttachChild(excluded);
    // A chunk list with one colour list.
    NiPointer<NiVoskChunkListStreamable> chunks = new NiVoskChunkListStreamable;
    CVoskRCPtr<CChunkColorList> colours = new CChunkColorList;
    SChunkColorPoint point;
    point.r = 200, point.g = 100, point.b = 0, point.flag = 7, point.x = 11;
    colours->m_aPoints.Add(point);
    chunks->AddEntry(NiPoint3(0.0f, 0.0f, 0.0f), colours.Get());
    chunks->AddEntry(NiPoint3(1.0f, 0.0f, 0.0f), nullptr);
    root->AttachChild(chunks);

    VoskNiSceneColorMorpher m;
    m.m_ucUsed = 1;
    m.m_ucOverLightingAllowed = 0;
    m.m_fCurrentValue = 0.5f;
    m.Apply(root);
    ASSERT_NE(m.GetData(), nullptr);
    EXPECT_EQ(m.GetData()->m_aElements.GetSize(), 1u) << "shared data is listed once";
    // Morphed once, not twice.
    ExpectColour(shared->GetColors()[0], 0.4f, 0.3f, 0.2f, 0.7f);
    ExpectColour(kept->GetColors()[0], 0.8f, 0.6f, 0.4f, 0.7f);
    // A byte channel is brought to the range 0 to 1, scaled and encoded again, here from 200 / 255
    // * 0.5, about 0.392; flag and x keep their values.
    EXPECT_EQ(colours->m_aPoints[0].r, CChunkColorList::EncodeColor(200.0f * (1.0f / 255.0f) * 0.5f));
    EXPECT_EQ(colours->m_aPoints[0].g, CChunkColorList::EncodeColor(100.0f * (1.0f / 255.0f) * 0.5f));
    EXPECT_EQ(colours->m_aPoints[0].b, 0);
    EXPECT_EQ(colours->m_aPoints[0].flag, 7);
    EXPECT_EQ(colours->m_aPoints[0].x, 11);

    // Another value starts again from the saved colours.
    m.m_fCurrentValue = 1.0f;
    m.Apply(root);
    // Exact equality holds because a saved colour times 1 is that colour; starting from the halved
    // ones would have left 0.4 in place of 0.8.
    for (int i = 0; i < 3; ++i) {
        const NiColorA& c = shared->GetColors()[i];
        EXPECT_EQ(c.r, source[i].r);
        EXPECT_EQ(c.g, source[i].g);
        EXPECT_EQ(c.b, source[i].b);
        EXPECT_EQ(c.a, source[i].a);
    }

    // Switching off after a tint restores vertex colours and list bytes exactly.
    m.m_fCurrentValue = 0.3f;
    m.Apply(root);
    // Switching off takes effect through another Apply, which writes the saved colours back and
    // lets go of the saved data, so GetData gives null afterwards.
    m.m_ucUsed = 0;
    m.Apply(root);
    EXPECT_EQ(m.GetData(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&shared->GetColors()[i], &source[i], sizeof(NiColorA)), 0) << i;
    EXPECT_EQ(colours->m_aPoints[0].r, 200);
    EXPECT_EQ(colours->m_aPoints[0].g, 100);
    EXPECT_EQ(colours->m_aPoints[0].b, 0);
    EXPECT_EQ(colours->m_aPoints[0].flag, 7);
}

TEST(SceneColorMorpherTest, ColoursThatAreNoNumbersComeOutAsNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NiColorA source[3] = {NiColorA(nan, 0.5f, 0.5f, 1.0f), NiColorA(0.2f, 0.2f, 0.2f, nan),
                                NiColorA(std::numeric_limits<float>::infinity(), 0.1f, 0.1f, 1.0f)};
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiTriShapeData> data = MakeData(source, 3);
    root->AttachChild(new NiTriShape(data));
    for (std::uint8_t over : {0, 1}) {
        VoskNiSceneColorMorpher m;
        m.m_ucUsed = 1;
        m.m_ucOverLightingAllowed = over;
        // Zero is the hard case: NaN * 0 and infinity * 0 are both NaN, so plain scaling would not
        // give a number.
        m.m_fCurrentValue = 0.0f;
        m.Apply(root);
        for (int i = 0; i < 3; ++i) {
            const NiColorA& c = data->GetColors()[i];
            EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a))
                << i << " over lighting " << int(over);
        }
        // Restoring also prepares the next pass, which uses the same data with a new morpher and
        // needs the bad values in place again.
        m.m_ucUsed = 0;
        m.Apply(root);
        // Bytes are compared because NaN is not equal to itself, so a comparison of floats would
        // fail even on a correct restore.
        EXPECT_EQ(std::memcmp(data->GetColors(), source, sizeof(source)), 0) << "restored bit for bit";
    }
}
