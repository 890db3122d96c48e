// Texture-stage pipeline of the device renderer on the fake device: the stage
// lists and passes built from texture maps, what each pass sets on the device,
// filter and addressing fall-backs, the features a state cannot get, and the
// pairing tables and flags the multitexture probe learns from scripted
// validation answers.
#include "engine/render/NiDX7TexturePipeline.h"
#include "device/FakeDeviceScope.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using Pipeline = NiDX7TexturePipeline;
using Map = NiTexturingProperty::Map;
using Prop = NiTexturingProperty;
using Slots = NiDX7TextureFormatTable;

// Tests call Start first, since the constructor leaves the renderer, pipeline and property null.
// They then add maps to the property and check the result in one of two ways: BuildStages followed
// by Layout shows how the maps were split into passes, and Draw followed by a look at
// device->draws shows what each pass set on the device. A test that needs a second device calls
// TearDown before the next Start.
class NiDX7TexturePipelineTest : public ::testing::Test {
protected:
    NiDX7TexturePipelineTest()
    {
        // Done here rather than in Start, because a test may call Start several times while
        // registration and the converter are needed once per fixture.
        NiRegisterEngineClasses();
        // The converter that builds mipmaps, as the application installs it.
        plainConverter = NiImageConverter::GetConverter();
        // The converter is a global setting, so the one found here is kept in plainConverter and
        // put back by the destructor. Otherwise the replacement would stay in force for tests that
        // run after this one.
        NiImageConverter::SetConverter(new NiDevImageConverter);
    }
    // GoogleTest runs TearDown before the destructor, so the renderer is already released when the
    // old converter returns.
    ~NiDX7TexturePipelineTest() override { NiImageConverter::SetConverter(plainConverter); }

    // A renderer on the fake card, its profile edited first; multitexture
    // false gives the quick pairing table (every pair in two passes).
    void Start(bool multitexture = true, const std::function<void(gfx::FakeDeviceProfile&)>& edit = {})
    {
        gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
        // The edit is applied to each device of each driver, so it holds whichever one the
        // renderer picks. The check for an empty function matters: calling an empty std::function
        // throws.
        for (auto& driver : profile.drivers)
            for (auto& d : driver.devices)
                if (edit)
                    edit(d);
        // The scope has to exist before the window and the renderer, as the window is created
        // through its system and the renderer is built on its device.
        scope = std::make_unique<FakeDeviceScope>(std::move(profile));
        window = scope->system->CreateWindow(0, 0, 160, 120);
        std::uint32_t flags = NiDX7Renderer::CREATE_ZBUFFER_STENCIL;
        if (!multitexture)
            flags |= NiDX7Renderer::CREATE_NO_MULTITEXTURE;
        renderer = NiDX7Renderer::Create(0, 0, 0, flags, window, nullptr, nullptr);
        ASSERT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        pipeline = renderer->GetTexturePipeline();
        ASSERT_NE(pipeline, nullptr);
        // The device is created inside NiDX7Renderer::Create, so lastDevice can be read only after
        // that call. Clearing the draw list afterwards makes draws[0] the first pass of the test's
        // own first quad.
        device = scope->system->lastDevice;
        device->draws.clear();
        property = new Prop;
        state = new NiPropertyState;
        state->SetProperty(property);
    }

    // Order matters: the geometry, state and property let go of their textures first, then the
    // renderer goes, and the scope with the fake device goes last because the renderer works on
    // it. Tests also call this between two Starts, and GoogleTest calls it once more at the end; a
    // second call finds only null pointers and an empty map, so it does nothing. The raw pointers
    // keep their old values until the next Start overwrites them.
    void TearDown() override
    {
        names.clear();
        quad = nullptr;
        state = nullptr;
        property = nullptr;
        renderer = nullptr;
        scope.reset();
    }

    // An 8x8 texture (mipmapped or not) of 24-bit pixels.
    static NiPointer<NiTexture> Texture(bool mipmapped = false)
    {
        NiPointer<NiPixelData> pixels = new NiPixelData(8, 8, NiPixelFormat::RGB24, mipmapped ? 0 : 1);
        // The size covers the whole pixel block, whatever number of levels it has. No test here
        // looks at the pixel values; the fill just gives them defined content.
        std::memset(pixels->GetPixels(), 0x80, pixels->GetTotalSizeInBytes());
        NiTexture::FormatPreferences prefs(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                           mipmapped ? NiTexture::FormatPreferences::MIPMAP_YES
                                                     : NiTexture::FormatPreferences::MIPMAP_NO,
                                           NiTexture::FormatPreferences::ALPHA_DEFAULT);
        return NiSourceTexture::CreateFromPixelData(pixels, prefs);
    }

    // The defaults describe a plain map: wrapped both ways, bilinear, no mipmaps. Tests override
    // just the setting they are about. The map is handed to the property and not deleted here, and
    // its address is recorded so that Layout can turn a stage record back into a name.
    Map* AddMap(unsigned int index, const std::string& name, unsigned int clamp = Prop::WRAP_S_WRAP_T,
                unsigned int filter = Prop::FILTER_BILERP, bool mipmapped = false)
    {
        auto* map = new Map(Texture(mipmapped), 0, clamp, filter);
        property->SetMap(index, map);
        names[map] = name;
        return map;
    }

    // Maps by letter: B base, D dark, T detail, G gloss, W glow, 1 and 2 decals.
    void AddMaps(const std::string& letters)
    {
        // The order of the letters has no effect, because each letter has a fixed index in the
        // property. "BDW12" adds the glow map before the decals, yet the expected layout ends with
        // the glow, so the order seen in Layout is the pipeline's own.
        for (char c : letters) {
            switch (c) {
            case 'B':
                AddMap(Prop::BASE_INDEX, "base");
                break;
            case 'D':
                AddMap(Prop::DARK_INDEX, "dark");
                break;
            case 'T':
                AddMap(Prop::DETAIL_INDEX, "detail");
                break;
            case 'G':
                AddMap(Prop::GLOSS_INDEX, "gloss");
                break;
            case 'W':
                AddMap(Prop::GLOW_INDEX, "glow");
                break;
            case '1':
                AddMap(Prop::DECAL_BASE, "decal1");
                break;
            case '2':
                AddMap(Prop::DECAL_BASE + 1, "decal2");
                break;
            default:
                // FAIL returns from AddMaps at once, so letters after an unknown one are not
                // added.
                FAIL() << c;
            }
        }
    }

    // The passes of the last build: records joined by '+', passes by '|'.
    std::string Layout()
    {
        std::string out;
        // Stage records are numbered through the whole list and do not restart with each pass, so
        // this counter runs on across passes. For "BDW12" with pairs the pass sizes are 2, 1, 1,
        // 1: records 0 and 1 give "base+dark", and records 2, 3 and 4 give "decal1", "decal2" and
        // "glow".
        std::uint32_t stage = 0;
        for (std::uint32_t pass = 0; pass < pipeline->GetPassCount(); ++pass) {
            if (pass)
                out += "|";
            for (std::uint32_t k = 0; k < pipeline->GetPassSize(pass); ++k) {
                const Pipeline::Stage* record = pipeline->GetStage(stage++);
                if (k)
                    out += "+";
                // A record without a source map stands for an untextured pass and prints as
                // "none". The lookup works by address, so it relies on m_pvSource being the same
                // Map pointer that AddMap stored; an unknown address would print as an empty name.
                out += record->m_pvSource ? names[record->m_pvSource] : "none";
            }
        }
        return out;
    }

    // Draws a textured quad with the property state in a frame.
    void Draw()
    {
        // The quad is built on the first call and reused until TearDown, so repeated draws differ
        // only in the state under test. Its six indices form the triangles 0-1-2 and 0-2-3.
        if (!quad) {
            auto* p = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            auto* uv = new NiPoint2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            quad = new NiTriShapeData(4, p, nullptr, nullptr, uv, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
        }
        NiTransform identity;
        identity.MakeIdentity();
        ASSERT_TRUE(renderer->StartFrame());
        // The state is set inside the frame and before the shape, because DrawTriShape takes no
        // state of its own. The fake device then records one draw per pass: a paired "BD" adds one
        // record, an unpaired one adds two.
        renderer->SetPropertyState(state);
        renderer->DrawTriShape(quad, nullptr, identity, NiBound());
        renderer->FinishFrame();
    }

    // Gives the surface that the texture manager holds for a map, to be compared by address with
    // the texture bound in a recorded draw. The property must have a map at this index, since the
    // result of GetMap is used unchecked. The three output arguments are required by the call and
    // ignored.
    gfx::Surface* SurfaceOf(unsigned int index)
    {
        NiPointer<NiTexture> cached;
        bool changed = false, mipmapped = false;
        return renderer->GetTextureManager()->GetSurface(-1, property->GetMap(index)->GetTexture(), cached,
                                                         changed, mipmapped);
    }

    // Declared before the renderer so that it is destroyed after it, should the members ever be
    // destroyed without TearDown having run.
    std::unique_ptr<FakeDeviceScope> scope;
    gfx::Window window = nullptr;
    NiPointer<NiDX7Renderer> renderer;
    // Borrowed from the renderer, as the device below is borrowed from the scope's system; neither
    // is owned here, and both are valid only between Start and TearDown.
    Pipeline* pipeline = nullptr;
    gfx::FakeDevice* device = nullptr;
    // The state keeps its own reference to the property. A test that replaces this pointer must
    // also call SetProperty on the state, or the pipeline would go on using the old maps.
    NiPointer<Prop> property;
    NiPointer<NiPropertyState> state;
    NiPointer<NiTriShapeData> quad;
    std::map<const void*, std::string> names;
    NiPointer<NiImageConverter> plainConverter;
};

// One row of the layout table: the maps as letters for AddMaps, whether the device may pair them,
// the string expected from Layout and the exact mask expected from GetUnsupportedFeatures.
struct LayoutCase {
    const char* maps;
    bool pairs;
    const char* layout;
    std::uint32_t missing;
};

TEST_F(NiDX7TexturePipelineTest, MapsAreOrderedAndPairedAsTheDeviceAllows)
{
    // The rows with a detail map show the pairing priority. With "BDT" the base could pair with
    // either map, but only the dark map can stand alone, so the detail map gets the base as
    // partner and the dark map is drawn first by itself. The "W" row shows that a glow map needs
    // something beneath it: an untextured pass is put in front, which makes two passes and is
    // reported as such.
    const LayoutCase cases[] = {
        {"B", true, "base", 0},
        {"B", false, "base", 0},
        {"BD", true, "base+dark", 0},
        {"BD", false, "base|dark", Pipeline::MISSING_MULTIPASS},
        {"BT", true, "base+detail", 0},
        // A detail map is never a pass of its own: dropped and reported.
        {"BT", false, "base", Pipeline::MISSING_DETAIL},
        {"BDT", true, "dark|base+detail", Pipeline::MISSING_MULTIPASS},
        {"BDT", false, "dark|base", Pipeline::MISSING_MULTIPASS | Pipeline::MISSING_DETAIL},
        {"B12", true, "base|decal1|decal2", Pipeline::MISSING_MULTIPASS},
        {"BDW12", true, "base+dark|decal1|decal2|glow", Pipeline::MISSING_MULTIPASS},
        {"BDW12", false, "base|dark|decal1|decal2|glow", Pipeline::MISSING_MULTIPASS},
        // A gloss map is drawn only with an environment map.
        {"BG", true, "base", Pipeline::MISSING_GLOSS},
        {"D", true, "dark", 0},
        {"W", true, "none|glow", Pipeline::MISSING_MULTIPASS | Pipeline::MISSING_NO_TEXTURE},
    };
    // The renderer is built once per pairing mode rather than once per row, and rows for the other
    // mode are skipped.
    for (bool pairs : {true, false}) {
        Start(pairs);
        for (const LayoutCase& c : cases) {
            if (c.pairs != pairs)
                continue;
            SCOPED_TRACE(c.maps);
            // A fresh property keeps the maps of the previous row out of this one. The names are
            // cleared too, since they refer to maps of the property just replaced.
            property = new Prop;
            state->SetProperty(property);
            names.clear();
            AddMaps(c.maps);
            pipeline->BuildStages(state, nullptr, true, 1, 4);
            EXPECT_EQ(Layout(), c.layout);
            // The mask is compared as a whole, so an extra feature reported by mistake fails as
            // well as a missing one. The call works from the state itself; other tests make it
            // without building stages first.
            EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr), c.missing);
        }
        TearDown();
    }
}

TEST_F(NiDX7TexturePipelineTest, ReportsWhatSeveralPassesCannotKeepAndWhatDidNotFit)
{
    // Without pairing, "BD" takes two passes. Blending and fog are each correct in a single pass
    // but not when a second one is laid over the first, so each adds its own bit to the plain
    // multipass one.
    Start(false);
    AddMaps("BD");
    NiPointer<NiAlphaProperty> blend = new NiAlphaProperty;
    blend->SetAlphaBlending(true);
    state->SetProperty(blend);
    NiPointer<NiFogProperty> fog = new NiFogProperty;
    fog->SetFog(true);
    state->SetProperty(fog);
    EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr), Pipeline::MISSING_MULTIPASS |
                                                                    Pipeline::MISSING_MULTIPASS_BLEND |
                                                                    Pipeline::MISSING_MULTIPASS_FOG);

    // Base and eight decals: the list holds eight records, the last decal is dropped.
    property = new Prop;
    // A new state, not just a new property, is needed here: the old one still holds the blending
    // and fog properties, whose bits would show up in the second mask.
    state = new NiPropertyState;
    state->SetProperty(property);
    AddMaps("B");
    // Base plus decal0 to decal7 makes nine records for a list of eight. The base and decal0 to
    // decal6 fill it, and decal7 is the one left out, which is reported both as a lost decal and
    // as a full list.
    for (unsigned int i = 0; i < 8; ++i)
        AddMap(Prop::DECAL_BASE + i, "decal" + std::to_string(i));
    pipeline->BuildStages(state, nullptr, true, 1, 4);
    EXPECT_EQ(pipeline->GetStageCount(), Pipeline::MAX_STAGES);
    EXPECT_EQ(Layout(), "base|decal0|decal1|decal2|decal3|decal4|decal5|decal6");
    EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr),
              Pipeline::MISSING_MULTIPASS | Pipeline::MISSING_GLOW_OR_DECAL | Pipeline::MISSING_STAGES_FULL);
}

TEST_F(NiDX7TexturePipelineTest, WithoutTextureCoordinatesNoMapIsDrawn)
{
    Start();
    AddMaps("BD");
    // The fourth argument is 0 here and 1 in the other tests. Neither map can be placed on the
    // geometry then, so both are dropped and one untextured record remains, keeping the shape
    // visible.
    pipeline->BuildStages(state, nullptr, true, 0, 4);
    EXPECT_EQ(Layout(), "none");
}

TEST_F(NiDX7TexturePipelineTest, PassesSetStagesTexturesAndBlendsOnTheDevice)
{
    // Paired: one draw, the dark map modulating in stage 1.
    Start(true);
    AddMaps("BD");
    Draw();
    ASSERT_EQ(device->draws.size(), 1u);
    const gfx::FakeDraw& one = device->draws[0];
    // Stage 0 multiplies the base map by the vertex colour, and stage 1 multiplies the dark map by
    // the result of the stage before it, giving base * vertex * dark in one pass.
    EXPECT_EQ(one.stageStates[0][gfx::TSS_COLOROP], gfx::TOP_MODULATE);
    EXPECT_EQ(one.stageStates[0][gfx::TSS_COLORARG1], gfx::TA_TEXTURE);
    EXPECT_EQ(one.stageStates[0][gfx::TSS_COLORARG2], gfx::TA_DIFFUSE);
    EXPECT_EQ(one.stageStates[1][gfx::TSS_COLOROP], gfx::TOP_MODULATE);
    EXPECT_EQ(one.stageStates[1][gfx::TSS_COLORARG1], gfx::TA_TEXTURE);
    EXPECT_EQ(one.stageStates[1][gfx::TSS_COLORARG2], gfx::TA_CURRENT);
    // The alpha of stage 1 is selected, not multiplied, so the dark map darkens the colour without
    // scaling the alpha as well.
    EXPECT_EQ(one.stageStates[1][gfx::TSS_ALPHAOP], gfx::TOP_SELECTARG2);
    // A disabled stage ends the chain in Direct3D, so stage 2 has to be off or states left there
    // would join in.
    EXPECT_EQ(one.stageStates[2][gfx::TSS_COLOROP], gfx::TOP_DISABLE);
    EXPECT_EQ(one.textures[0], SurfaceOf(Prop::BASE_INDEX));
    EXPECT_EQ(one.textures[1], SurfaceOf(Prop::DARK_INDEX));
    // Guards the two comparisons above, which would also pass if the device and SurfaceOf both
    // gave null.
    EXPECT_NE(one.textures[0], nullptr);
    TearDown();

    // Not paired: the dark map is a second pass multiplied onto the frame
    // buffer; decals follow blended by their alpha.
    Start(false);
    AddMaps("BD12");
    Draw();
    ASSERT_EQ(device->draws.size(), 4u);
    const auto& d = device->draws;
    EXPECT_EQ(d[0].stageStates[1][gfx::TSS_COLOROP], gfx::TOP_DISABLE);
    EXPECT_EQ(d[0].textures[0], SurfaceOf(Prop::BASE_INDEX));
    EXPECT_EQ(d[0].stageStates[0][gfx::TSS_COLOROP], gfx::TOP_MODULATE);
    // The first pass replaces what is in the frame buffer; the later passes combine with it.
    EXPECT_EQ(d[0].alphaBlend, 0u);
    EXPECT_EQ(d[1].textures[0], SurfaceOf(Prop::DARK_INDEX));
    // The first pass has already applied the vertex colour. Modulating by it again here would
    // count it twice.
    EXPECT_EQ(d[1].stageStates[0][gfx::TSS_COLOROP], gfx::TOP_SELECTARG1); // the dark map itself
    EXPECT_EQ(d[1].alphaBlend, 1u);
    // Source times zero plus destination times source colour leaves the product of both. A frame
    // buffer value of 0.5 under a dark map value of 0.5 becomes 0.5 * 0 + 0.5 * 0.5 = 0.25, the
    // same result as the paired stage.
    EXPECT_EQ(d[1].srcBlend, std::uint32_t(gfx::BLEND_ZERO));
    EXPECT_EQ(d[1].destBlend, std::uint32_t(gfx::BLEND_SRCCOLOR));
    // Passes 2 and 3 are the decals. A decal pixel with alpha 0.25 contributes a quarter of its
    // colour and keeps three quarters of the frame buffer.
    for (int i : {2, 3}) {
        EXPECT_EQ(d[i].alphaBlend, 1u);
        EXPECT_EQ(d[i].srcBlend, std::uint32_t(gfx::BLEND_SRCALPHA));
        EXPECT_EQ(d[i].destBlend, std::uint32_t(gfx::BLEND_INVSRCALPHA));
        EXPECT_EQ(d[i].stageStates[0][gfx::TSS_COLOROP], gfx::TOP_MODULATE); // decals take the vertex colour
    }
    EXPECT_EQ(d[2].textures[0], SurfaceOf(Prop::DECAL_BASE));

    // Drawing again: the geometry's own alpha property is put back for the first pass.
    device->draws.clear();
    // The previous quad ended with a decal pass, so blending was on when it finished. This second
    // quad shows that its first pass does not inherit that.
    Draw();
    ASSERT_EQ(device->draws.size(), 4u);
    EXPECT_EQ(device->draws[0].alphaBlend, 0u);
    EXPECT_EQ(device->draws[0].textures[0], SurfaceOf(Prop::BASE_INDEX));
}

TEST_F(NiDX7TexturePipelineTest, StageStatesReachTheDeviceOnlyOnChange)
{
    Start(true);
    AddMaps("BD");
    Draw();
    // The count is taken after the first quad, which has to set the stages up. The next two use
    // the same state and must not raise it, while the three recorded draws prove that they were
    // really drawn.
    const std::uint32_t sets = device->stageStateSets;
    Draw();
    Draw();
    EXPECT_EQ(device->stageStateSets, sets);
    EXPECT_EQ(device->draws.size(), 3u);
}

TEST_F(NiDX7TexturePipelineTest, FiltersFallBackWithoutMipmapsOrTrilinearPairs)
{
    struct Case {
        const char* name;
        bool mipmapped;
        unsigned int filter;
        bool paired;         // the map is drawn as stage 1 of a paired pass
        bool multiTrilinear; // flag 0x2
        std::uint32_t min, mag, mip;
    };
    // The mip filter is the part that falls back. It stays linear for a map drawn alone, drops to
    // point in a paired pass when flag 0x2 is clear, and becomes none when the texture has no
    // mipmaps, even with the flag set. The minifying and magnifying filters keep what the map
    // asked for throughout.
    const Case cases[] = {
        {"trilinear alone", true, Prop::FILTER_TRILERP, false, false, gfx::TFN_LINEAR, gfx::TFG_LINEAR,
         gfx::TFP_LINEAR},
        {"trilinear paired without 0x2", true, Prop::FILTER_TRILERP, true, false, gfx::TFN_LINEAR,
         gfx::TFG_LINEAR, gfx::TFP_POINT},
        {"trilinear paired with 0x2", true, Prop::FILTER_TRILERP, true, true, gfx::TFN_LINEAR,
         gfx::TFG_LINEAR, gfx::TFP_LINEAR},
        {"mip-lerp without mipmaps", false, Prop::FILTER_NEAREST_MIPLERP, false, false, gfx::TFN_POINT,
         gfx::TFG_POINT, gfx::TFP_NONE},
        {"trilinear without mipmaps", false, Prop::FILTER_TRILERP, true, true, gfx::TFN_LINEAR,
         gfx::TFG_LINEAR, gfx::TFP_NONE},
        {"mip-lerp paired without 0x2", true, Prop::FILTER_NEAREST_MIPLERP, true, false, gfx::TFN_POINT,
         gfx::TFG_POINT, gfx::TFP_POINT},
    };
    Start(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        property = new Prop;
        state->SetProperty(property);
        const std::uint32_t stage = c.paired ? 1 : 0;
        if (c.paired) {
            AddMap(Prop::BASE_INDEX, "base");
            AddMap(Prop::DARK_INDEX, "dark", Prop::WRAP_S_WRAP_T, c.filter, c.mipmapped);
        } else {
            AddMap(Prop::BASE_INDEX, "base", Prop::WRAP_S_WRAP_T, c.filter, c.mipmapped);
        }
        // The second-filter flag is forced on, because without it stage 1 would take the base
        // map's filter and the paired rows would not test their own. The trilinear flag is set or
        // cleared in every round, as the pipeline keeps its flags from one row to the next.
        std::uint32_t flags = pipeline->GetFlags() | Pipeline::FLAG_SECOND_FILTER;
        pipeline->SetFlags(c.multiTrilinear ? flags | Pipeline::FLAG_MULTI_TRILINEAR
                                            : flags & ~Pipeline::FLAG_MULTI_TRILINEAR);
        device->draws.clear();
        Draw();
        ASSERT_EQ(device->draws.size(), 1u);
        const auto& s = device->draws[0].stageStates[stage];
        EXPECT_EQ(s[gfx::TSS_MINFILTER], c.min);
        EXPECT_EQ(s[gfx::TSS_MAGFILTER], c.mag);
        EXPECT_EQ(s[gfx::TSS_MIPFILTER], c.mip);
    }
}

TEST_F(NiDX7TexturePipelineTest, SecondStageTakesTheFirstStagesFilterUnlessItMayFilterAlone)
{
    Start(true);
    AddMap(Prop::BASE_INDEX, "base", Prop::WRAP_S_WRAP_T, Prop::FILTER_NEAREST);
    AddMap(Prop::DARK_INDEX, "dark", Prop::WRAP_S_WRAP_T, Prop::FILTER_BILERP);
    // With the flag clear, the dark map asks for bilinear but gets the point filter of the base
    // map. Setting the flag again changes the next draw although the property is untouched, so the
    // filter must not be cached from the first draw.
    pipeline->SetFlags(pipeline->GetFlags() & ~Pipeline::FLAG_SECOND_FILTER);
    Draw();
    EXPECT_EQ(device->draws.back().stageStates[1][gfx::TSS_MAGFILTER], gfx::TFG_POINT);
    pipeline->SetFlags(pipeline->GetFlags() | Pipeline::FLAG_SECOND_FILTER);
    Draw();
    EXPECT_EQ(device->draws.back().stageStates[1][gfx::TSS_MAGFILTER], gfx::TFG_LINEAR);
}

TEST_F(NiDX7TexturePipelineTest, AddressingFallsBackWithoutIndependentUV)
{
    // Independent U and V: each set on its own.
    Start(true);
    AddMap(Prop::BASE_INDEX, "base", Prop::CLAMP_S_WRAP_T);
    Draw();
    EXPECT_EQ(device->draws[0].stageStates[0][gfx::TSS_ADDRESSU], gfx::TADDRESS_CLAMP);
    EXPECT_EQ(device->draws[0].stageStates[0][gfx::TSS_ADDRESSV], gfx::TADDRESS_WRAP);
    EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr), 0u);
    TearDown();

    // Without: both coordinates take U's mode, and the state is reported.
    Start(true, [](gfx::FakeDeviceProfile& d) {
        // Only the independent-UV bit is removed. Clamping itself stays available, so U's clamp
        // mode can still be applied to both coordinates.
        d.desc.triCaps.textureAddressCaps &= ~gfx::TADDRESSCAPS_INDEPENDENTUV;
    });
    AddMap(Prop::BASE_INDEX, "base", Prop::CLAMP_S_WRAP_T);
    Draw();
    // In Direct3D 7 this single state sets the mode for U and V together, which is why it is read
    // here instead of the separate pair used above. The map asked for wrap in V, and losing that
    // is what gets reported.
    EXPECT_EQ(device->draws[0].stageStates[0][gfx::TSS_ADDRESS], gfx::TADDRESS_CLAMP);
    EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr), Pipeline::MISSING_INDEPENDENT_UV);
    TearDown();

    // Without clamping at all.
    Start(true,
          [](gfx::FakeDeviceProfile& d) { d.desc.triCaps.textureAddressCaps &= ~gfx::TADDRESSCAPS_CLAMP; });
    // Both coordinates ask for the same mode, so independent addressing plays no part and only the
    // missing clamp is reported. No draw is needed.
    AddMap(Prop::BASE_INDEX, "base", Prop::CLAMP_S_CLAMP_T);
    EXPECT_EQ(pipeline->GetUnsupportedFeatures(state, nullptr), Pipeline::MISSING_CLAMP);
}

TEST_F(NiDX7TexturePipelineTest, DifferentAddressingSplitsAPairWithoutIndependentStages)
{
    Start(true);
    AddMap(Prop::BASE_INDEX, "base", Prop::WRAP_S_WRAP_T);
    AddMap(Prop::DARK_INDEX, "dark", Prop::CLAMP_S_CLAMP_T);
    pipeline->BuildStages(state, nullptr, true, 1, 4);
    EXPECT_EQ(Layout(), "base+dark");
    // The maps stay as they are and only the flag changes. The stages must be built again, as
    // Layout shows the last build. One map wraps and the other clamps, so they can no longer share
    // a pass.
    pipeline->SetFlags(pipeline->GetFlags() & ~Pipeline::FLAG_MULTI_INDEPENDENT);
    pipeline->BuildStages(state, nullptr, true, 1, 4);
    EXPECT_EQ(Layout(), "base|dark");
}

TEST_F(NiDX7TexturePipelineTest, FadingGeometryTakesItsAlphaFromTheVertexColour)
{
    Start(true);
    AddMaps("B");
    Draw();
    EXPECT_EQ(device->draws[0].stageStates[0][gfx::TSS_ALPHAOP], gfx::TOP_MODULATE);
    // Every state answers the shared fade property, which culling sets per object.
    NiFadeProperty* fade = NiFadeProperty::GetDefault();
    // The default fade property is shared beyond this test, so its flags are saved here and
    // restored at the end.
    const std::uint16_t flags = fade->GetFlags();
    fade->SetFadeable(true);
    fade->SetFadeLevel(128);
    // An object whose own alpha state blends keeps its modulated alpha.
    Draw();
    EXPECT_EQ(device->draws[1].stageStates[0][gfx::TSS_ALPHAOP], gfx::TOP_MODULATE);
    // With the alpha-state bits cleared, the object no longer counts as blending by itself. At
    // level 128 its alpha must then come from the second argument alone, without the texture's
    // alpha multiplied in.
    fade->SetFlags(fade->GetFlags() & ~NiFadeProperty::ALPHA_STATE_MASK);
    Draw();
    EXPECT_EQ(device->draws[2].stageStates[0][gfx::TSS_ALPHAOP], gfx::TOP_SELECTARG2);
    // Fully faded in: modulated again.
    fade->SetFadeLevel(255);
    Draw();
    EXPECT_EQ(device->draws[3].stageStates[0][gfx::TSS_ALPHAOP], gfx::TOP_MODULATE);
    fade->SetFlags(flags);
}

TEST_F(NiDX7TexturePipelineTest, ApplyModesChooseTheFirstStageOps)
{
    Start(true);
    AddMaps("B");
    // The row is the apply mode, and the columns are the colour and alpha operations. In row 1 a
    // texture alpha of 0.25 gives a quarter texture colour and three quarters vertex colour. Only
    // row 2 multiplies the alpha too, and it is the row a new property follows, as the fade test
    // sees without setting a mode.
    const std::uint32_t expected[5][2] = {{gfx::TOP_SELECTARG1, gfx::TOP_SELECTARG1},
                                          {gfx::TOP_BLENDTEXTUREALPHA, gfx::TOP_SELECTARG1},
                                          {gfx::TOP_MODULATE, gfx::TOP_MODULATE},
                                          {gfx::TOP_MODULATE, gfx::TOP_SELECTARG1},
                                          {gfx::TOP_MODULATE, gfx::TOP_SELECTARG1}};
    for (unsigned int mode = 0; mode < 5; ++mode) {
        property->SetApplyMode(mode);
        Draw();
        EXPECT_EQ(device->draws.back().stageStates[0][gfx::TSS_COLOROP], expected[mode][0]) << mode;
        EXPECT_EQ(device->draws.back().stageStates[0][gfx::TSS_ALPHAOP], expected[mode][1]) << mode;
    }
    // Untextured: the vertex colour alone.
    property = new Prop;
    state->SetProperty(property);
    Draw();
    EXPECT_EQ(device->draws.back().stageStates[0][gfx::TSS_COLOROP], gfx::TOP_SELECTARG2);
    EXPECT_EQ(device->draws.back().textures[0], nullptr);
}

// --- Multitexture probe

TEST_F(NiDX7TexturePipelineTest, QuickTableWithOneStageMakesEveryPairTwoPasses)
{
    // With one stage and one texture there is nothing to pair, so the table is filled without
    // asking the device, as the zero count of validation calls confirms. An entry of 2 means
    // possible in two passes; detail gets 0 because it cannot be drawn as a pass of its own.
    Start(true, [](gfx::FakeDeviceProfile& d) {
        d.desc.maxTextureBlendStages = 1;
        d.desc.maxSimultaneousTextures = 1;
    });
    for (std::uint32_t op = 0; op < Pipeline::OP_COUNT; ++op)
        for (std::uint32_t f1 = 0; f1 < Pipeline::SLOT_COUNT; ++f1)
            for (std::uint32_t f2 = 0; f2 < Pipeline::SLOT_COUNT; ++f2)
                ASSERT_EQ(pipeline->GetPairing(op, f1, f2), op == Pipeline::OP_DETAIL ? 0 : 2)
                    << op << " " << f1 << " " << f2;
    EXPECT_EQ(device->validateCalls, 0u);
    EXPECT_EQ(pipeline->GetFlags() & Pipeline::FLAG_VERTEX_LAST, 0u);
}

TEST_F(NiDX7TexturePipelineTest, FullProbeTableFollowsTheValidationAnswers)
{
    // Single pass except a compressed second stage or a doubled modulation.
    Start(true, [](gfx::FakeDeviceProfile& d) {
        // Plays the driver's answer to each validation call. It looks only at stage 1, so the
        // format in the first stage must have no influence on the resulting table.
        d.validator = [](const gfx::FakeDevice& dev, std::uint32_t& passes) {
            passes = 1;
            if (dev.stageStates[1][gfx::TSS_COLOROP] == gfx::TOP_MODULATE2X)
                return gfx::Result(gfx::ERR_UNSUPPORTEDCOLOROPERATION);
            gfx::PixelFormat f;
            if (dev.textures[1] && gfx::Succeeded(dev.textures[1]->GetPixelFormat(f)) &&
                (f.flags & gfx::PF_FOURCC))
                passes = 2;
            return gfx::Result(gfx::OK);
        };
    });
    for (std::uint32_t op = 0; op < Pipeline::OP_COUNT; ++op) {
        for (std::uint32_t f1 = 0; f1 < Pipeline::SLOT_COUNT; ++f1) {
            for (std::uint32_t f2 = 0; f2 < Pipeline::SLOT_COUNT; ++f2) {
                // An entry starts from what the operation can do in separate passes and gains the
                // single-pass bit if the device answered with one pass. Detail never gains it, as
                // its doubled modulation is refused; nor do the slots from DXT1 on, which the
                // validator answers with two passes. A pair with an empty slot is 0 whatever the
                // operation.
                std::uint8_t expected = pipeline->GetOpSupport(op);
                if (f1 == Pipeline::NO_SLOT || f2 == Pipeline::NO_SLOT)
                    expected = 0;
                else if (op != Pipeline::OP_DETAIL && f2 < Slots::DXT1)
                    expected |= Pipeline::PAIR_SINGLE_PASS;
                ASSERT_EQ(pipeline->GetPairing(op, f1, f2), expected) << op << " " << f1 << " " << f2;
            }
        }
    }
    // Equal counts in both variants: vertex-first; the other flags stay.
    EXPECT_EQ(pipeline->GetFlags() & (Pipeline::FLAG_VERTEX_LAST | Pipeline::FLAG_TWO_MEMORIES), 0u);
    const std::uint32_t kept =
        Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_SECOND_FILTER | Pipeline::FLAG_MULTI_INDEPENDENT;
    EXPECT_EQ(pipeline->GetFlags() & kept, kept);
    // The device is left reset.
    EXPECT_EQ(device->textures[0], nullptr);
    // The probe binds textures and sets stages on the real device of the renderer, so anything
    // left behind would leak into the first frame.
    EXPECT_EQ(device->textures[1], nullptr);
    EXPECT_EQ(device->stageStates[1][gfx::TSS_COLOROP], gfx::TOP_DISABLE);
}

TEST_F(NiDX7TexturePipelineTest, ProbeChoosesVertexLastOnlyWhenItPairsMore)
{
    // Single pass only with the vertex colour in the third stage.
    bool sawThirdStage = false;
    // The probe runs inside Start, so the flag captured by reference is already final when Start
    // returns. Vertex-first pairs are answered with two passes and vertex-last pairs with one, so
    // vertex-last wins the count.
    auto thirdStageOnly = [&sawThirdStage](const gfx::FakeDevice& dev, std::uint32_t& passes) {
        const bool third = dev.stageStates[2][gfx::TSS_COLOROP] != gfx::TOP_DISABLE;
        sawThirdStage = sawThirdStage || third;
        passes = third ? 1 : 2;
        return gfx::Result(gfx::OK);
    };
    // A device with more blend stages than textures it samples at once.
    Start(true, [&](gfx::FakeDeviceProfile& d) {
        d.validator = thirdStageOnly;
        d.desc.maxTextureBlendStages = 8;
    });
    EXPECT_TRUE(sawThirdStage);
    EXPECT_NE(pipeline->GetFlags() & Pipeline::FLAG_VERTEX_LAST, 0u);
    EXPECT_NE(pipeline->GetPairing(Pipeline::OP_MODULATE, Slots::RGB565, Slots::RGB565) & 0x80, 0);
    // A paired pass then applies the vertex colour in stage 2.
    AddMaps("BD");
    Draw();
    ASSERT_EQ(device->draws.size(), 1u);
    // The base map now passes stage 0 unchanged, and the vertex colour comes in at stage 2. The
    // product is the same as in the vertex-first form, only in a different order.
    EXPECT_EQ(device->draws[0].stageStates[0][gfx::TSS_COLOROP], gfx::TOP_SELECTARG1);
    EXPECT_EQ(device->draws[0].stageStates[2][gfx::TSS_COLOROP], gfx::TOP_MODULATE);
    EXPECT_EQ(device->draws[0].stageStates[2][gfx::TSS_COLORARG1], gfx::TA_CURRENT);
    EXPECT_EQ(device->draws[0].stageStates[2][gfx::TSS_COLORARG2], gfx::TA_DIFFUSE);
    TearDown();

    // Without a third stage the vertex-last variant is never tried.
    sawThirdStage = false;
    Start(true, [&](gfx::FakeDeviceProfile& d) {
        d.validator = thirdStageOnly;
        d.desc.maxSimultaneousTextures = d.desc.maxTextureBlendStages;
    });
    EXPECT_FALSE(sawThirdStage);
    EXPECT_EQ(pipeline->GetFlags() & Pipeline::FLAG_VERTEX_LAST, 0u);
    // Every answer is now two passes, so the pair keeps its entry without the single-pass bit.
    EXPECT_EQ(pipeline->GetPairing(Pipeline::OP_MODULATE, Slots::RGB565, Slots::RGB565) & 0x80, 0);
}

TEST_F(NiDX7TexturePipelineTest, ProbeClearsFlagsTheDeviceRefuses)
{
    struct Case {
        const char* name;
        bool (*refuse)(const gfx::FakeDevice&);
        bool withoutDxt3;
        std::uint32_t cleared;
    };
    // The rows show how the flags depend on each other. Refusing a linear mip filter in stage 1
    // costs both filter flags, because trilinear on both stages needs it as well. Refusing it in
    // stage 0 costs only the trilinear flag, so the second-stage filter must be probed without a
    // linear mip filter in stage 0.
    const Case cases[] = {
        {"different addressing",
         [](const gfx::FakeDevice& d) {
             return d.stageStates[0][gfx::TSS_ADDRESS] != d.stageStates[1][gfx::TSS_ADDRESS];
         },
         false, Pipeline::FLAG_MULTI_INDEPENDENT},
        {"linear second-stage filter",
         [](const gfx::FakeDevice& d) { return d.stageStates[1][gfx::TSS_MIPFILTER] == gfx::TFP_LINEAR; },
         false, Pipeline::FLAG_SECOND_FILTER | Pipeline::FLAG_MULTI_TRILINEAR},
        {"trilinear on both",
         [](const gfx::FakeDevice& d) { return d.stageStates[0][gfx::TSS_MIPFILTER] == gfx::TFP_LINEAR; },
         false, Pipeline::FLAG_MULTI_TRILINEAR},
        // Without the DXT3 format neither is tested: both stay.
        {"untested without DXT3",
         [](const gfx::FakeDevice& d) {
             return d.stageStates[0][gfx::TSS_ADDRESS] != d.stageStates[1][gfx::TSS_ADDRESS] ||
                    d.stageStates[0][gfx::TSS_MIPFILTER] == gfx::TFP_LINEAR;
         },
         true, 0},
    };
    const std::uint32_t all =
        Pipeline::FLAG_MULTI_TRILINEAR | Pipeline::FLAG_SECOND_FILTER | Pipeline::FLAG_MULTI_INDEPENDENT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(true, [&](gfx::FakeDeviceProfile& d) {
            d.validator = [refuse = c.refuse](const gfx::FakeDevice& dev, std::uint32_t& passes) {
                passes = 1;
                return refuse(dev) ? gfx::Result(gfx::ERR_CONFLICTINGTEXTUREFILTER) : gfx::Result(gfx::OK);
            };
            if (c.withoutDxt3)
                std::erase_if(d.textureFormats,
                              [](const gfx::PixelFormat& f) { return f.fourCC == gfx::FOURCC_DXT3; });
        });
        // Checks both directions at once: the flags listed in the row are gone, and the others of
        // the three are still set.
        EXPECT_EQ(pipeline->GetFlags() & all, all & ~c.cleared);
        TearDown();
    }
}

TEST_F(NiDX7TexturePipelineTest, SeparateTextureMemoriesAreNotedAndKeepRenderedTexturesApart)
{
    Start(true, [](gfx::FakeDeviceProfile& d) { d.desc.devCaps |= gfx::DEVCAPS_SEPARATETEXTUREMEMORIES; });
    EXPECT_NE(pipeline->GetFlags() & Pipeline::FLAG_TWO_MEMORIES, 0u);
    AddMaps("BD");
    Draw();
    // Two ordinary source textures still go out as one paired draw, so separate memories alone do
    // not split a pair.
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_NE(device->draws[0].textures[0], nullptr);
    EXPECT_NE(device->draws[0].textures[1], nullptr);
}

TEST_F(NiDX7TexturePipelineTest, DeviceWithoutUntexturedDrawingIsRefused)
{
    // Set up by hand because Start asserts that a renderer is created, while here creation has to
    // fail. Untextured passes use the select-second-argument operation, and it is taken away from
    // each device so that none can serve as a replacement.
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    for (auto& driver : profile.drivers)
        for (auto& d : driver.devices) {
            d.desc.textureOpCaps &= ~gfx::TexOpCap(gfx::TOP_SELECTARG2);
            d.validatePasses = 0;
        }
    scope = std::make_unique<FakeDeviceScope>(std::move(profile));
    window = scope->system->CreateWindow(0, 0, 160, 120);
    EXPECT_EQ(NiDX7Renderer::Create(0, 0, 0, 0, window, nullptr, nullptr), nullptr);
    EXPECT_STREQ(NiDX7Diagnostics::GetLastErrorString(),
                 "Creation failed: 3D Device cannot support required capabilities");
}

} // namespace

// Each of the first three operations needs one source and one destination
// blend function; a device lacking either cannot do it. The masks are read by
// the engine's blend-table entry, not the device's capability bit.
TEST_F(NiDX7TexturePipelineTest, OpSupportFollowsTheDeviceBlendFunctions)
{
    struct Case {
        bool source;
        std::uint32_t blend;
        std::uint8_t add, decal, modulate;
    };
    // Adding needs one and one, decals need source alpha and its inverse, and modulating needs
    // zero and source colour. The last three rows remove a function from the side that does not
    // use it, such as zero as a destination, and must cost nothing; mixing up the two masks would
    // fail there.
    const Case cases[] = {
        {true, gfx::BLEND_ONE, 0, 2, 2},       {false, gfx::BLEND_ONE, 0, 2, 2},
        {true, gfx::BLEND_SRCALPHA, 2, 0, 2},  {false, gfx::BLEND_INVSRCALPHA, 2, 0, 2},
        {true, gfx::BLEND_ZERO, 2, 2, 0},      {false, gfx::BLEND_SRCCOLOR, 2, 2, 0},
        {false, gfx::BLEND_ZERO, 2, 2, 2},     {true, gfx::BLEND_INVSRCALPHA, 2, 2, 2},
        {true, gfx::BLEND_DESTCOLOR, 2, 2, 2},
    };
    for (const Case& c : cases) {
        Start(true, [&](gfx::FakeDeviceProfile& d) {
            // A reference, so that the line below edits the chosen mask in the profile itself.
            // This has to happen before the renderer is created, hence one Start per row.
            std::uint32_t& caps = c.source ? d.desc.triCaps.srcBlendCaps : d.desc.triCaps.destBlendCaps;
            caps &= ~gfx::BlendCap(c.blend);
        });
        const std::string which =
            std::string(c.source ? "source " : "destination ") + std::to_string(c.blend);
        EXPECT_EQ(pipeline->GetOpSupport(Pipeline::OP_ADD), c.add) << which;
        EXPECT_EQ(pipeline->GetOpSupport(Pipeline::OP_DECAL), c.decal) << which;
        EXPECT_EQ(pipeline->GetOpSupport(Pipeline::OP_MODULATE), c.modulate) << which;
        TearDown();
    }
}
