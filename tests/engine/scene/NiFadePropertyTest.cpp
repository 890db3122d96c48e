// Fade property: fade levels from camera distances, culling by level, the
// faded render state, and the property's record, copy and comparison.
#include "PropertyTestSupport.h"

#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

using proptest::LoadOne;
using proptest::MemberLines;
using proptest::SaveOne;

namespace {

using FP = NiFadeProperty;

// Restores the process-wide tuning after each test.
class NiFadePropertyTest : public ::testing::Test {
protected:
    void SetUp() override { NiRegisterEngineClasses(); }
    // The factors, minimum radius and fade range are static, so values left by one test would
    // shift the near and far distances of the next.
    void TearDown() override
    {
        FP::SetDistanceFactors(7.0f, 10.0f);
        FP::SetMinimumRadius(0.0f);
        FP::SetFadeRange(-1.0f);
    }
};

// A scene object that culls by its own fade property and counts its draws.
class FadingLeaf : public NiAVObject {
public:
    // CullAndDraw asks the object for its fade property through this override, so the leaf needs
    // no property list or property state. Draw is reached only when the object was not culled,
    // which makes the counter a record of culling.
    NiDeclareTypeRecord NiProperty* GetFadeProperty() const override { return m_spFade; }
    void Draw(NiCamera*) override { ++m_iDraws; }
    NiPointer<FP> m_spFade;
    int m_iDraws = 0;
};

void PlaceCamera(NiCamera& camera, const NiPoint3& position)
{
    // Writes the world transform directly, so no Update is needed before the position counts. The
    // rest of the transform is kept.
    NiTransform world = camera.GetWorldTransform();
    world.m_Translate = position;
    camera.SetWorldTransform(world);
}

} // namespace

NiImplementTypeRecord(FadingLeaf, NiAVObject);

TEST_F(NiFadePropertyTest, ConstructionAndSwitches)
{
    NiPointer<FP> fade = new FP;
    EXPECT_EQ(fade->GetType(), 12u);
    // Bits 3 to 10 hold the fade level, so 0x07FC is 255 shifted left by 3, plus bit 2. Culling,
    // in bit 0, starts switched off.
    EXPECT_EQ(fade->GetFlags(), 0x07FCu);
    EXPECT_EQ(fade->GetFadeLevel(), 255u);
    // 0xBF800000 is the bit pattern of -1.0f. A negative special radius means that the object's
    // own bound radius is used.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fade->GetSpecialRadius()), 0xBF800000u);

    // The two switches are tied together: fading never stays on without culling. Turning fading on
    // brings culling with it, and turning culling off drops fading.
    fade->SetFadeable(true);
    EXPECT_TRUE(fade->GetCullable());
    EXPECT_TRUE(fade->GetFadeable());
    fade->SetFadeable(false); // culling stays on
    EXPECT_TRUE(fade->GetCullable());
    EXPECT_FALSE(fade->GetFadeable());
    fade->SetFadeable(true);
    fade->SetCullable(false); // fading goes too
    EXPECT_FALSE(fade->GetCullable());
    EXPECT_FALSE(fade->GetFadeable());
    fade->SetCullable(true);
    EXPECT_EQ(fade->GetFlags(), 0x07FDu);

    // A property state has no fade slot: it always answers the default.
    NiPointer<NiPropertyState> state = new NiPropertyState;
    EXPECT_EQ(state->GetProperty(NiProperty::FADE), FP::GetDefault());
    // Setting the property is accepted but changes nothing in the state. The default it keeps
    // answering has culling off, so an object without a fade property of its own is not culled by
    // distance.
    state->SetProperty(fade);
    EXPECT_EQ(state->GetProperty(NiProperty::FADE), FP::GetDefault());
    EXPECT_FALSE(FP::GetDefault()->GetCullable());
}

TEST_F(NiFadePropertyTest, LevelsFromCameraDistance)
{
    NiPointer<NiNode> object = new NiNode;
    NiPointer<NiCamera> camera = new NiCamera;
    NiPointer<FP> fade = new FP;

    // Near is 7 times the radius and far 10 times, unless the fade range is not negative, when far
    // is near plus that range. In between, the level follows the squared distances and is cut down
    // to a whole number; outside, it is held at 255 or 0. At radius 100, distance 850 is again 8.5
    // radii, so it gives the same 138 as 17 does at radius 2.
    struct Case {
        float boundRadius, specialRadius, minimumRadius, fadeRange, distance;
        unsigned int level;
    } cases[] = {
        {2, -1, 0, -1, 14, 255}, // at the near distance
        {2, -1, 0, -1, 20, 0},   // at the far distance
        {2, -1, 0, -1, 17, 138}, // trunc((400 - 289) / (400 - 196) x 255)
        {2, -1, 0, -1, 13, 255},       {2, -1, 0, -1, 25, 0},
        {2, -1, 0, 5, 18, 57},         // far = 14 + 5: trunc((361 - 324) / (361 - 196) x 255)
        {1, -1, 100, -1, 850, 138},    // radius raised to 100: near 700, far 1000
        {1, 0.5f, 100, -1, 3.5f, 255}, // a special radius is used as it is
        {1, 0.5f, 100, -1, 5, 0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "radius " << c.boundRadius << "/" << c.specialRadius << ", distance " << c.distance);
        FP::SetMinimumRadius(c.minimumRadius);
        FP::SetFadeRange(c.fadeRange);
        object->SetWorldBound(NiBound(NiPoint3(1, 2, 3), c.boundRadius));
        // The camera is moved from the bound's centre along z only, so its distance to the object
        // is exactly the one in the table.
        PlaceCamera(*camera, NiPoint3(1, 2, 3 + c.distance));
        fade->SetSpecialRadius(c.specialRadius);
        // This also sets the level bits to 0, so a case expecting 255 passes only if the
        // computation really wrote the level.
        fade->SetFlags(0xF807); // every bit the computation keeps
        fade->ComputeFadeLevel(object, camera);
        EXPECT_EQ(fade->GetFadeLevel(), c.level);
        EXPECT_EQ(fade->GetFlags() & 0xF807u, 0xF807u);
    }
}

TEST_F(NiFadePropertyTest, CullingUsesTheLevel)
{
    NiRegisterEngineClasses(); // installs the level computation
    NiPointer<FadingLeaf> leaf = new FadingLeaf;
    leaf->m_spFade = new FP;
    leaf->SetWorldBound(NiBound(NiPoint3::ZERO, 2.0f));
    NiPointer<NiCamera> camera = new NiCamera;

    // Culling off: drawn at any distance, the level untouched.
    PlaceCamera(*camera, NiPoint3(0, 0, 100));
    leaf->CullAndDraw(camera);
    EXPECT_EQ(leaf->m_iDraws, 1);
    EXPECT_EQ(leaf->GetFadeLevel(), 255u);

    // At distance 100 the object is well past the far distance of 20. The level is computed before
    // the draw is decided, so it reads 0 afterwards even though nothing was drawn.
    leaf->m_spFade->SetCullable(true);
    leaf->CullAndDraw(camera); // beyond the far distance: skipped
    EXPECT_EQ(leaf->m_iDraws, 1);
    EXPECT_EQ(leaf->GetFadeLevel(), 0u);
    PlaceCamera(*camera, NiPoint3(0, 0, 17));
    // Back at 17 units, between 14 and 20, the leaf is drawn again: the earlier level of 0 does
    // not stick, because each call computes it afresh.
    leaf->CullAndDraw(camera);
    EXPECT_EQ(leaf->m_iDraws, 2);
    EXPECT_EQ(leaf->GetFadeLevel(), 138u);
}

TEST_F(NiFadePropertyTest, FadedStateScalesOpacityAndBorrowsMaps)
{
    // There is one shared state, which ApplyToState rewrites and returns on each call. The raw
    // pointers fetched below therefore stay good while this pointer holds the state, and show the
    // result of the latest call. Its alpha and texturing properties must not be the defaults, or
    // writing to them would change every object using those.
    NiPointer<NiPropertyState> faded = FP::GetFadeState();
    ASSERT_NE(faded, nullptr);
    auto* fadedAlpha = static_cast<NiAlphaProperty*>(faded->GetProperty(NiProperty::ALPHA));
    auto* fadedMaterial = static_cast<NiMaterialProperty*>(faded->GetProperty(NiProperty::MATERIAL));
    auto* fadedTexturing = static_cast<NiTexturingProperty*>(faded->GetProperty(NiProperty::TEXTURING));
    auto* fadedColors = static_cast<NiVertexColorProperty*>(faded->GetProperty(NiProperty::VERTEX_COLOR));
    EXPECT_NE(fadedAlpha, NiAlphaProperty::GetDefault());
    EXPECT_NE(fadedTexturing, NiTexturingProperty::GetDefault());
    EXPECT_EQ(fadedColors->GetLightingMode(), NiVertexColorProperty::LIGHTING_E_A_D);
    EXPECT_EQ(fadedMaterial->GetShineness(), 10.0f);

    // The object's state: translucent material, additive blending, textures,
    // a z-buffer property of its own.
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetAlpha(0.5f);
    material->SetEmittance(NiColor(0.25f, 0.5f, 1.0f));
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(nullptr);
    texturing->SetGlowMap(new NiTexturingProperty::Map);
    texturing->SetApplyMode(0);
    NiPointer<NiVertexColorProperty> colors = new NiVertexColorProperty;
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    NiPointer<NiZBufferProperty> zbuffer = new NiZBufferProperty;
    for (NiProperty* p : std::initializer_list<NiProperty*>{material, alpha, texturing, colors, zbuffer})
        state->SetProperty(p);

    NiPointer<FP> fade = new FP;
    fade->SetFadeLevel(128);
    // Read before the call because the shared material may have been changed already, so only the
    // difference has a known value.
    const unsigned int revision = fadedMaterial->GetRevisionID();
    ASSERT_EQ(fade->ApplyToState(state), faded.Get());
    // The object's own opacity is multiplied by the level, about 0.251 here, and not replaced by
    // it. The expected value is written with the same order of operations so that exact float
    // equality can hold.
    EXPECT_EQ(fadedMaterial->GetAlpha(), 0.5f * (128.0f * (1.0f / 255.0f)));
    EXPECT_EQ(fadedMaterial->GetEmittance().b, 1.0f);
    EXPECT_EQ(fadedMaterial->GetRevisionID(), revision + 6);
    // Additive blending keeps its destination factor of one, but the source factor changes to
    // source alpha. With a source factor of one, the lowered opacity would have no effect on the
    // light added.
    EXPECT_EQ(fadedAlpha->GetDestBlendMode(), NiAlphaProperty::ALPHA_ONE);
    EXPECT_EQ(fadedAlpha->GetSrcBlendMode(), NiAlphaProperty::ALPHA_SRCALPHA);
    EXPECT_TRUE(fadedAlpha->GetAlphaBlending());
    EXPECT_FALSE(fade->GetFlagBit16(2)); // additive source
    EXPECT_EQ(faded->GetProperty(NiProperty::ZBUFFER), zbuffer.Get());
    EXPECT_EQ(fadedColors->GetSourceMode(), NiVertexColorProperty::SOURCE_AMB_DIFF);
    EXPECT_EQ(fadedColors->GetLightingMode(), NiVertexColorProperty::LIGHTING_E_A_D);
    // The maps are the object's own, position by position.
    EXPECT_EQ(fadedTexturing->GetMaps().GetSize(), texturing->GetMaps().GetSize());
    // The faded property holds the same map pointers as the object, not copies. The apply mode, in
    // contrast, is not taken over: the object has 0 and the faded state keeps 2.
    EXPECT_EQ(fadedTexturing->GetBaseMap(), texturing->GetBaseMap());
    EXPECT_EQ(fadedTexturing->GetMap(NiTexturingProperty::GLOW_INDEX),
              texturing->GetMap(NiTexturingProperty::GLOW_INDEX));
    EXPECT_TRUE(fadedTexturing->IsMultiTexture());
    EXPECT_EQ(fadedTexturing->GetApplyMode(), 2u);

    // A tested, plainly blended object at level 51; its state has no maps.
    NiPointer<NiPropertyState> other = new NiPropertyState;
    NiPointer<NiAlphaProperty> tested = new NiAlphaProperty;
    tested->SetAlphaTesting(true);
    tested->SetTestRef(200);
    tested->SetTestMode(NiAlphaProperty::TEST_GREATER);
    other->SetProperty(tested);
    fade->SetFadeLevel(51);
    fade->ApplyToState(other);
    EXPECT_EQ(fadedAlpha->GetDestBlendMode(), NiAlphaProperty::ALPHA_INVSRCALPHA);
    EXPECT_TRUE(fadedAlpha->GetAlphaTesting());
    // The threshold shrinks with the opacity: 200 * 51 / 255 is 40. Kept at 200, it would reject
    // pixels that pass on the unfaded object; an alpha of 250, for example, fades to 50, which is
    // above 40 but below 200.
    EXPECT_EQ(fadedAlpha->GetTestRef(), 40u);
    EXPECT_EQ(fadedAlpha->GetTestMode(), NiAlphaProperty::TEST_GREATER);
    EXPECT_TRUE(fade->GetFlagBit16(2));
    // The second object has no z-buffer property, so the default must replace the one borrowed
    // from the first object.
    EXPECT_EQ(faded->GetProperty(NiProperty::ZBUFFER), NiZBufferProperty::GetDefault());
    // Nothing of the earlier object's maps remains.
    EXPECT_EQ(fadedTexturing->GetMaps().GetSize(), 7u);
    EXPECT_EQ(fadedTexturing->GetMaps().GetEffectiveSize(), 0u);
    EXPECT_FALSE(fadedTexturing->IsMultiTexture());

    // An object that neither blends nor tests clears bit 2.
    NiPointer<NiPropertyState> plain = new NiPropertyState;
    // The call before this one set bit 2, so finding it clear shows that it is written both ways
    // each time.
    fade->ApplyToState(plain);
    EXPECT_FALSE(fade->GetFlagBit16(2));
    EXPECT_FALSE(fadedAlpha->GetAlphaTesting());
}

TEST_F(NiFadePropertyTest, RecordCopyAndComparison)
{
    // The record holds the flags and one float, the special radius. The fade level needs no field
    // of its own because it lies within the flags.
    const std::string bytes =
        proptest::PropertyFile("NiFadeProperty", 0x07FD, [](SceneFileBuilder& b) { b.F32(2.5f); });
    NiPointer<NiObject> object = LoadOne(bytes);
    auto* fade = NiDynamicCast<FP>(object.Get());
    ASSERT_NE(fade, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(fade->GetFlags(), 0x07FDu);
    EXPECT_EQ(fade->GetSpecialRadius(), 2.5f);
    EXPECT_EQ(SaveOne(fade), bytes);
    proptest::ExpectTruncationsFail(bytes, 4, "fade property");

    proptest::CopyNameModeGuard names(NiObject::COPY_NAME_SAME);
    NiPointer<NiObject> copyObject = fade->Copy();
    auto* copy = static_cast<FP*>(copyObject.Get());
    // The copy must be a separate object, since comparing the property with itself would prove
    // nothing.
    ASSERT_NE(copy, fade);
    EXPECT_EQ(copy->GetFlags(), 0x07FDu);
    EXPECT_TRUE(copy->IsSameAs(fade));
    // Clearing the flags also clears the switches and the level, which changes with the camera,
    // yet the two still count as the same. Only the radius, 2.0 against 2.5, tells them apart
    // below.
    copy->SetFlags(0); // not compared
    EXPECT_TRUE(copy->IsSameAs(fade));
    copy->SetSpecialRadius(2.0f);
    EXPECT_FALSE(copy->IsSameAs(fade));

    EXPECT_EQ(MemberLines(fade), std::vector<std::string>{"m_SpecialRadius = 2.5"});
}
