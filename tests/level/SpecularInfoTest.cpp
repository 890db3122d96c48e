// The sun specular: the brightness curve and its fallbacks, which geometry
// takes the highlight, the vertex alphas it writes, the turn with the camera,
// the sun section of the time of day, and the saving of "Specular.ini".
#include "level/LevelTestSupport.h"
#include "level/VoskSpecularInfo.h"

#include "app/scene/VoskNiTextureCache.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using level_test::LogCapture;

namespace {

// A triangle with one grey level per vertex, a base texture of the alpha
// mode (-1: no texturing property) and an optional alpha property.
NiPointer<NiTriShape> MakeGeometry(const float greys[3], int alphaMode, bool blend = false,
                                   bool colours = true)
{
    // The arrays come from new[] because the shape's geometry data takes them over and frees them.
    auto* points = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    NiColorA* cs = nullptr;
    if (colours) {
        // Each vertex starts with alpha 1, so a zero found later was written by the code under
        // test.
        cs = new NiColorA[3];
        for (int i = 0; i < 3; ++i)
            cs[i] = NiColorA(greys[i], greys[i], greys[i], 1.0f);
    }
    auto* list = new std::uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape = new NiTriShape(3, points, nullptr, cs, nullptr, 1, list);
    // The message count in WhichGeometryTakesTheHighlight compares whole log lines that contain
    // this name.
    shape->SetName("road");
    if (alphaMode >= 0) {
        NiTexture::FormatPreferences preferences(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                                 NiTexture::FormatPreferences::MIPMAP_NO,
                                                 static_cast<unsigned int>(alphaMode));
        NiPointer<NiSourceTexture> texture = NiSourceTexture::Create("road.tga", preferences);
        auto* texturing = new NiTexturingProperty;
        texturing->SetBaseTexture(texture);
        shape->AttachProperty(texturing);
    }
    if (blend) {
        auto* alpha = new NiAlphaProperty;
        alpha->SetAlphaBlending(true);
        shape->AttachProperty(alpha);
    }
    return shape;
}

} // namespace

TEST(SpecularInfoTest, DefaultCurveAndTheAlphasItWrites)
{
    CVoskSpecularParams params;
    struct Case {
        float brightness, alpha;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.505f, 0.255f}, {0.75f, 0.75f}, {1.0f, 1.0f}, {1.7f, 1.0f}};
    // Brightness 0.505 lies halfway up the steep step from alpha 0 at 0.5 to alpha 0.51 at 0.51,
    // which gives 0.255. Above the step alpha equals brightness, and 1.7 is held at the curve's
    // last value, 1.
    for (const Case& c : cases)
        EXPECT_NEAR(params.Evaluate(c.brightness), c.alpha, 1e-5f) << c.brightness;
    // The weights sum to one: a grey's brightness is its level.
    EXPECT_NEAR(params.GetBrightness(0.75f, 0.75f, 0.75f), 0.75f, 1e-5f);

    CVoskSpecularInfo info;
    // No vertex is brighter than 0.5, where the default curve still gives 0, so the geometry gets
    // no highlight at all.
    const float dark[3] = {0.5f, 0.2f, 0.0f};
    NiPointer<NiTriShape> unchanged = MakeGeometry(dark, 3);
    info.ApplySpecular(unchanged, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(unchanged->GetModelData()->GetColors()[i].a, 0.0f);
    EXPECT_EQ(unchanged->GetModelData()->GetNormals(), nullptr) << "no highlight: no normals";

    // One vertex on the slope, one past the end of the curve and one at its foot give alphas 0.75,
    // 1 and 0. A single vertex with a highlight is enough for normals to be made.
    const float bright[3] = {0.75f, 2.0f, 0.5f};
    NiPointer<NiTriShape> lit = MakeGeometry(bright, 3);
    info.ApplySpecular(lit, nullptr);
    const NiColorA* c = lit->GetModelData()->GetColors();
    EXPECT_NEAR(c[0].a, 0.75f, 1e-4f);
    EXPECT_EQ(c[1].a, 1.0f);
    EXPECT_EQ(c[2].a, 0.0f);
    EXPECT_NEAR(c[0].r, 0.75f, 1e-6f) << "only alpha changes";
    ASSERT_NE(lit->GetModelData()->GetNormals(), nullptr);
    // The triangle lies in the XY plane, so its normal runs along Z. The absolute value leaves the
    // sign open.
    EXPECT_NEAR(std::fabs(lit->GetModelData()->GetNormals()[0].z), 1.0f, 1e-5f);
}

TEST(SpecularInfoTest, BadCurvesFallBackToTheDefaults)
{
    // An accepted row has no message to look for, so its last field is empty. Input values may
    // repeat, which makes a vertical step, but may not fall: 0.4 after 0.5 is refused and reported
    // as Value[2].
    struct Case {
        const char* input;
        const char* output;
        bool accepted;
        const char* says;
    } cases[] = {
        {"0.0, 0.5, 0.4, 1.0", "0, 0, 0.5, 1", false, "Value[2] (zero-based) of setting 'InputIntensity'"},
        {"0.0, 0.5, 0.5, 1.0", "0, 0, 0.5, 1", true, ""},
        {"0.0, x, 1.0", "0, 0, 1", false,
         "Value[1] (zero-based) of setting 'InputIntensity' in section "
         "[Specular] is not a valid number"},
        {"0.0, 1.0", "0, 0.5, 1", false, "Nr of inputvalues (2) does not equal nr of outputvalues (3)"},
        {"0, 1", "1, nan", false, "of setting 'OutputAlpha'"},
        {"", "", false, "not a valid number"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        CVoskSpecularParams params;
        // A refusal resets both lists, even when only one of them was bad, as in the row with nan
        // among the outputs.
        EXPECT_EQ(params.SetCurve(c.input, c.output), c.accepted) << c.input;
        if (!c.accepted) {
            EXPECT_TRUE(log.Contains(c.says)) << c.input;
            // The sizes are asserted first because the loop below reads four entries of each list,
            // and a refused row may have had two or three.
            ASSERT_EQ(params.m_aInput.GetSize(), 4u);
            ASSERT_EQ(params.m_aOutput.GetSize(), 4u);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(params.m_aInput[i], CVoskSpecularParams::kDefaultInput[i]);
                EXPECT_EQ(params.m_aOutput[i], CVoskSpecularParams::kDefaultOutput[i]);
            }
        } else {
            // Two points share input 0.5, with outputs 0 and 0.5, and the lower one applies at the
            // step itself. Input 0.75 is halfway from (0.5, 0.5) to (1, 1), which gives 0.75.
            EXPECT_EQ(params.Evaluate(0.5f), 0.0f);
            EXPECT_EQ(params.Evaluate(0.75f), 0.75f);
        }
    }
}

TEST(SpecularInfoTest, WhichGeometryTakesTheHighlight)
{
    const float grey[3] = {0.8f, 0.8f, 0.8f};
    // Modes 3 and 1 take the highlight, 0 and 2 do not. Blending or missing vertex colours rule it
    // out even for mode 3.
    struct Case {
        int alphaMode;
        bool blend, colours, takes;
    } cases[] = {
        {3, false, true, true},  {1, false, true, true}, {0, false, true, false},
        {2, false, true, false}, {3, true, true, false}, {3, false, false, false},
    };
    CVoskSpecularInfo info;
    for (const Case& c : cases)
        EXPECT_EQ(info.DetermineSpecular(MakeGeometry(grey, c.alphaMode, c.blend, c.colours)), c.takes)
            << c.alphaMode << c.blend << c.colours;
    // Alpha testing without blending also rules the highlight out. MakeGeometry has no switch for
    // it, so the property is attached here.
    NiPointer<NiTriShape> testing = MakeGeometry(grey, 3);
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaTesting(true);
    testing->AttachProperty(alpha);
    EXPECT_FALSE(info.DetermineSpecular(testing));

    // Six untextured geometries: five messages.
    LogCapture log;
    CVoskSpecularInfo fresh;
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(fresh.DetermineSpecular(MakeGeometry(grey, -1)));
    int messages = 0;
    // Only lines equal to the whole message count, so other log output does not disturb the total.
    for (const std::string& line : log.lines)
        messages += line == "DetermineSpecular(): geometry road has no texturing property";
    EXPECT_EQ(messages, 5);
}

TEST(SpecularInfoTest, SunFrameAndTheTurnWithTheCamera)
{
    // The directions cover an axis, a vector of length 3 that must be normalised, and a slanted
    // one with no zero component.
    for (const NiPoint3& d : {NiPoint3(1, 0, 0), NiPoint3(0, 0, 3), NiPoint3(0.3f, -0.8f, 0.2f)}) {
        const NiMatrix3 frame = CVoskSpecularInfo::MakeSunFrame(d);
        NiPoint3 c[3];
        for (unsigned int i = 0; i < 3; ++i)
            frame.GetColumn(i, c[i]);
        const NiPoint3 unit = d * (1.0f / d.Length());
        // Column 1 of the frame is the unit direction to compare with. Columns 0 and 2 only have
        // to complete a right-handed orthonormal frame, so their exact direction is left open.
        EXPECT_NEAR((c[1] - unit).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(c[0].Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(c[2].Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(c[0].Dot(c[1]), 0.0f, 1e-5f);
        EXPECT_NEAR(c[0].Dot(c[2]), 0.0f, 1e-5f);
        EXPECT_NEAR((c[0].Cross(c[1]) - c[2]).Length(), 0.0f, 1e-5f) << "right-handed";
    }
    // A zero vector cannot be normalised, so the frame is the zero matrix, which callers can tell
    // from a rotation.
    EXPECT_EQ(CVoskSpecularInfo::MakeSunFrame(NiPoint3(0, 0, 0)), NiMatrix3::ZERO);

    CVoskSpecularInfo info;
    // Even with no ini file and no texture cache, Init has to make an effect that is switched on.
    info.Init(nullptr, nullptr, 0);
    NiTextureEffect* effect = info.GetEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTextureMode(), NiDynamicEffect::ENVIRONMENT_MAP);
    EXPECT_EQ(effect->GetTextureCoordGen(), NiTextureEffect::SPHERE_MAP);
    EXPECT_TRUE(effect->GetSwitch());
}

namespace {

// The effect's rotation after a camera looking along the direction.
NiMatrix3 LookAlong(CVoskSpecularInfo& info, const NiPoint3& dir)
{
    NiPointer<NiCamera> camera = new NiCamera;
    // For a nearly vertical direction the cross product with Z would shrink towards zero, so X
    // serves as the helper axis instead.
    NiPoint3 up = std::fabs(dir.z) > 0.9f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
    const NiPoint3 right = dir.Cross(up);
    // The helper axis need not be perpendicular to the direction, so up is computed again from the
    // other two.
    up = right.Cross(dir);
    // The constructor takes its entries row by row, so direction, up and right end up as columns
    // 0, 1 and 2, the order in which NiCamera reads its axes.
    camera->SetRotate(NiMatrix3(dir.x, up.x, right.x, dir.y, up.y, right.y, dir.z, up.z, right.z));
    // UpdateForCamera follows this update because the camera's world rotation is only brought in
    // line with the one just set by Update.
    camera->Update(0.0f);
    info.UpdateForCamera(camera);
    return info.GetEffect()->GetWorldRotate();
}

float Distance(const NiMatrix3& a, const NiMatrix3& b)
{
    // The sum of absolute differences over the nine entries is 0 for equal matrices and grows as
    // the rotations part.
    float d = 0.0f;
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            d += std::fabs(a.GetEntry(r, c) - b.GetEntry(r, c));
    return d;
}

} // namespace

// The fixture gives each test a temporary folder and a file system whose "file:" prefix maps to
// the working directory. Write permission, cached ini files and the mounted prefixes are global,
// so TearDown resets them. It purges the ini files before the file system is shut down and leaves
// the folder for last.
class SpecularFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        CVoskRCPtr<CVoskFileBaseCreator> creator = new CVoskNiFileCreator;
        VoskPushFileProvider(creator.Get());
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
    void TearDown() override
    {
        // Restored here as well, so a test that ends while writing is off does not pass that on to
        // the next.
        VfsSetWriteAllowed(true);
        CVoskIniFileSystem::PurgeUnused();
        VfsShutdown();
        TempDirTest::TearDown();
    }
    void Reload()
    {
        // Ini files stay cached after use. Without dropping this one, the next Load could see the
        // earlier contents instead of what the test has just put in place.
        CVoskIniFileSystem::PurgeUnused();
        CVoskIniFileSystem::CloseFile("data/ini/Specular.ini");
    }
};

TEST_F(SpecularFileTest, SunSectionOfTheTimeOfDayAndTheTurnWithTheCamera)
{
    // The first direction has length 2 to show that it is normalised, and there is no Sun3
    // section. Only Sun4 names a map, with a path that climbs out of the folder.
    WriteFile("track.ini", "[Sun]\r\ndirection=0,2,0\r\n[Sun2]\r\ndirection=0.1,0,1\r\n"
                           "[Sun4]\r\ndirection=1,0,0\r\nSpecularMapPath=../../outside.nif\r\n");
    const char* names[] = {"Sun", "Sun2", "Sun3", "Sun4", "Sun", "Sun"};
    const int indices[] = {0, 1, 2, 3, 4, -1};
    // Indices 0 to 3 have their own names; 4 and -1 are out of range and fall back to "Sun".
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(CVoskSpecularInfo::GetSunSectionName(indices[i]), names[i]);
    CVoskRCPtr<CVoskNiTextureCache> cache = new CVoskNiTextureCache("test");
    NiPoint3 second;
    CVoskSpecularInfo day;
    day.Init("track.ini", cache.Get(), 0);
    day.GetSunFrame().GetColumn(1, second);
    // The direction 0,2,0 comes back as the unit vector 0,1,0 in column 1.
    EXPECT_NEAR((second - NiPoint3(0, 1, 0)).Length(), 0.0f, 1e-6f);
    CVoskSpecularInfo dusk;
    dusk.Init("track.ini", cache.Get(), 1);
    dusk.GetSunFrame().GetColumn(1, second);
    EXPECT_NEAR((second - NiPoint3(0.1f, 0, 1) * (1.0f / NiPoint3(0.1f, 0, 1).Length())).Length(), 0.0f,
                1e-6f);
    // The sun nearly overhead: the effect turns with the camera's heading; a camera
    // looking straight down counts as looking along X.
    const NiMatrix3 alongX = LookAlong(dusk, NiPoint3(1, 0, 0));
    EXPECT_LT(Distance(LookAlong(dusk, NiPoint3(0, 0, -1)), alongX), 1e-3f);
    // The horizontal part here is only about 0.00007 long, too little for a heading, so it must
    // give the same result as looking exactly down.
    EXPECT_LT(Distance(LookAlong(dusk, NiPoint3(0.00005f, 0.00005f, -1)), alongX), 1e-3f);
    EXPECT_GT(Distance(LookAlong(dusk, NiPoint3(0, 1, 0)), alongX), 0.5f);
    // LookAlong returns the rotation by value, so two calls on the same object can be compared
    // whichever runs first.
    EXPECT_GT(Distance(LookAlong(dusk, NiPoint3(-1, 0, 0)), LookAlong(dusk, NiPoint3(0, 1, 0))), 0.5f);
    // A map name leaving the data folders is not looked up.
    LogCapture log;
    CVoskSpecularInfo night;
    // Index 3 selects the Sun4 section and with it the map path that is refused.
    night.Init("track.ini", cache.Get(), 3);
    EXPECT_TRUE(log.Contains("leaves the data folders"));
    EXPECT_EQ(night.GetEffect()->GetEffectTexture(), nullptr);
    // Three objects have used this cache by now, so a single entry also shows that they share the
    // default map.
    EXPECT_EQ(cache->GetEntryCount(), 1u) << "only the default map was asked for";
}

// The specular settings are the data set's: read with their defaults, never
// written.
TEST_F(SpecularFileTest, SpecularIniIsReadButNeverWritten)
{
    // Missing: the defaults, and no file made.
    std::filesystem::create_directories(Dir() / "data/ini");
    CVoskSpecularParams params;
    EXPECT_TRUE(params.Load());
    // The third default input is 0.51. The refused curve below has 0.5 in that place, so the same
    // check there tells the defaults from leftovers.
    EXPECT_EQ(params.m_aInput[2], 0.51f);
    EXPECT_TRUE(std::filesystem::is_empty(Dir() / "data/ini"));

    // A refused curve leaves the file as written, missing keys and all.
    Reload();
    // The inputs fall from 0.6 to 0.5, which SetCurve refuses.
    const std::string bad = "[Specular]\r\nInputIntensity=0, 0.6, 0.5, 1\r\nOutputAlpha=0, 0, 1, 1\r\n";
    WriteFile("data/ini/Specular.ini", bad);
    CVoskSpecularParams refused;
    EXPECT_FALSE(refused.Load());
    EXPECT_EQ(ReadFile("data/ini/Specular.ini"), bad);
    EXPECT_EQ(refused.m_aInput[2], 0.51f);

    // A good curve with a missing key is used; the file stays as it is.
    Reload();
    WriteFile("data/ini/Specular.ini", "[Specular]\r\nInputIntensity=0, 1\r\nOutputAlpha=0, 0.5\r\n");
    // With writing switched off, Load must still succeed, so it cannot depend on storing anything.
    VfsSetWriteAllowed(false);
    CVoskSpecularParams readOnly;
    EXPECT_TRUE(readOnly.Load());
    // The curve ends at 0.5, whereas the defaults would give 1, so this value must come from the
    // file.
    EXPECT_EQ(readOnly.Evaluate(1.0f), 0.5f);
    EXPECT_EQ(ReadFile("data/ini/Specular.ini"),
              "[Specular]\r\nInputIntensity=0, 1\r\nOutputAlpha=0, 0.5\r\n");
    VfsSetWriteAllowed(true);

    // Inside a resource archive: read, never written out.
    Reload();
    // The loose file has to go first, so that the copy in the archive is the only one left to
    // find.
    std::filesystem::remove(Dir() / "data/ini/Specular.ini");
    ASSERT_TRUE(archive_test::WriteArchive113(
        "pack", {{"data/ini/Specular.ini", "[Specular]\r\nInputIntensity=0, 1\r\nOutputAlpha=0, 0.25\r\n"}}));
    ASSERT_EQ(VfsAddPrefixImage("file:", "./pack.img"), 0);
    CVoskSpecularParams packed;
    EXPECT_TRUE(packed.Load());
    // The archive's curve ends at 0.25 rather than the 0.5 of the removed file, which rules out a
    // stale cached copy.
    EXPECT_EQ(packed.Evaluate(1.0f), 0.25f);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "data/ini/Specular.ini"));
}
