// Texture effect: construction, world projection and plane, effect-state
// groups, the record of each file version, copy, comparison, debug lines and
// destruction.
#include "engine/scene/NiTextureEffect.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using B = SceneFileBuilder;
using TE = NiTextureEffect;
// Link value that stands for no object. A record carrying it loads with a null pointer instead of
// failing with a bad link.
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

class PurgeRecorder : public StubRenderer {
public:
    bool CreateSourceTextureData(NiSourceTexture*) override { return true; }
    // The recorded pointers are not owned and may outlive their effects, so they serve for
    // comparing addresses and must not be dereferenced.
    void PurgeLight(NiDynamicEffect* effect) override { m_apkPurged.push_back(effect); }
    std::vector<NiDynamicEffect*> m_apkPurged;
};

class NiTextureEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterEngineClasses();
        // The texture file map outlives a single test. Purging it before and after each one keeps
        // a file name used by one test from affecting the next.
        NiPurgeTextureFileMap(true);
    }
    void TearDown() override { NiPurgeTextureFileMap(true); }

    // Keeps the stream alive beside the result, because the tests go on reading objects through
    // raw pointers got from it. A failed load is reported in ok and does not stop the test by
    // itself, so check ok before touching an object.
    struct Loaded {
        NiStream stream;
        bool ok = false;
        explicit Loaded(const std::string& bytes) { ok = sceneio::LoadBytes(stream, bytes); }
    };
};

// Compares row by row and exactly, without a tolerance. The list must hold nine entries, and the
// expected values should be ones a float holds exactly, such as 0.5.
void ExpectMatrix(const NiMatrix3& m, std::initializer_list<float> entries)
{
    auto it = entries.begin();
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c, ++it)
            EXPECT_EQ(m.GetEntry(r, c), *it) << "entry " << r << "," << c;
}

// The texture-effect record after its scene-object part, in the version's layout.
B& EffectRecord(B& b, std::uint32_t version, const std::string& name, std::uint32_t texture,
                std::uint32_t textureMode, std::uint32_t coordMode, float planeConstant)
{
    // The order and width of these calls are the file layout. Moving or widening one field shifts
    // each field after it, and DamagedRecordsFailTheLoad also depends on the byte count of the
    // last part.
    b.Object("NiTextureEffect").NamedFields(name).U16(0x000C);
    b.F32(1).F32(2).F32(3); // translation
    // Indexes 0, 4 and 8 are the diagonal, which makes this the identity rotation.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f); // rotation
    b.F32(2);                            // scale
    b.F32(0).F32(0).F32(0).Links({});    // velocity, properties
    if (version < NiMakeVersion(4, 1, 0, 0))
        b.U32(0).U32(2).U32(77).U32(78); // no volume; two dropped values
    else
        b.U8(0);
    // The effect's own fields start here. Nine different values, 1 to 9, make a swapped or
    // transposed entry show up.
    for (int i = 0; i < 9; ++i)
        b.F32(static_cast<float>(i + 1)); // model projection
    b.F32(0.5f).F32(-1).F32(4);           // model translation
    b.U32(NiTexturingProperty::FILTER_TRILERP)
        .U32(NiTexturingProperty::CLAMP_S_WRAP_T)
        .U32(textureMode)
        .U32(coordMode);
    b.Link(texture).U8(1);
    b.F32(0).F32(1).F32(0).F32(planeConstant); // model plane
    // The second value is signed but stored as its 16-bit pattern: -20 goes out as 0xFFEC and has
    // to come back as -20.
    b.U16(7).U16(static_cast<std::uint16_t>(-20));
    if (version < NiMakeVersion(4, 1, 0, 16))
        b.U16(0xBEEF);
    return b;
}

} // namespace

TEST_F(NiTextureEffectTest, ConstructionDefaults)
{
    NiPointer<TE> first = new TE, effect = new TE;
    EXPECT_EQ(effect->GetEffectType(), NiDynamicEffect::TEXTURE_EFFECT);
    // Indexes are compared with each other, not with a fixed number, because effects built by
    // earlier tests in the same process have already used some.
    EXPECT_EQ(effect->GetIndex(), first->GetIndex() + 1);
    EXPECT_TRUE(effect->GetSwitch());
    EXPECT_EQ(effect->GetRevisionID(), 1u);
    EXPECT_FALSE(effect->IsVisualForBound());
    EXPECT_EQ(effect->GetModelProjectionMatrix(), NiMatrix3::IDENTITY);
    EXPECT_EQ(effect->GetWorldProjectionMatrix(), NiMatrix3::IDENTITY);
    EXPECT_EQ(effect->GetModelProjectionTranslation(), NiPoint3::ZERO);
    EXPECT_EQ(effect->GetEffectTexture(), nullptr);
    EXPECT_EQ(effect->GetTextureFilter(), NiTexturingProperty::FILTER_NEAREST);
    EXPECT_EQ(effect->GetTextureClamp(), NiTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(effect->GetTextureMode(), TE::PROJECTED_LIGHT);
    EXPECT_EQ(effect->GetTextureCoordGen(), TE::WORLD_PARALLEL);
    EXPECT_FALSE(effect->GetClippingPlaneEnable());
    EXPECT_EQ(effect->GetModelClippingPlane().m_kNormal, NiPoint3(1, 0, 0));
    EXPECT_EQ(effect->GetModelClippingPlane().m_fConstant, 0.0f);
    EXPECT_EQ(effect->GetL(), 0);
    EXPECT_EQ(effect->GetK(), -75);
    EXPECT_EQ(effect->GetUserValue(0), 128u);
    EXPECT_EQ(effect->GetUserValue(1), 2u);
}

TEST_F(NiTextureEffectTest, WorldProjectionAndPlane)
{
    NiPointer<TE> effect = new TE;
    effect->SetScale(2.0f);
    effect->Update(0.0f);
    // The world projection undoes the effect's own transform, so scale 2 turns the identity
    // projection into 0.5 on the diagonal.
    ExpectMatrix(effect->GetWorldProjectionMatrix(), {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f});
    EXPECT_EQ(effect->GetWorldProjectionTranslation(), NiPoint3(0, 0, 0));
    effect->SetTranslate(NiPoint3(4, 0, 0));
    effect->Update(0.0f);
    // The translation is undone and then scaled down: -4 / 2 = -2.
    EXPECT_EQ(effect->GetWorldProjectionTranslation(), NiPoint3(-2, 0, 0));

    // The plane follows rotation, scale and translation.
    effect->SetModelClippingPlane(NiPlane(NiPoint3(0, 0, 1), 3.0f));
    effect->SetTranslate(NiPoint3(0, 0, 5));
    effect->Update(0.0f);
    EXPECT_EQ(effect->GetWorldClippingPlane().m_kNormal, NiPoint3(0, 0, 1));
    // The model constant 3 grows with scale 2 to 6, and moving 5 along the normal adds 5, giving
    // 11.
    EXPECT_EQ(effect->GetWorldClippingPlane().m_fConstant, 11.0f);

    // Every projection update raises the revision by one.
    const std::uint32_t revision = effect->GetRevisionID();
    // Called directly, without Update and with nothing changed in between. The revision counts
    // calls, not changes of value.
    effect->UpdateProjection();
    effect->UpdateProjection();
    EXPECT_EQ(effect->GetRevisionID(), revision + 2);

    // Sphere maps ignore the model projection.
    NiPointer<TE> sphere = new TE;
    sphere->SetTextureCoordGen(TE::SPHERE_MAP);
    // Values that would be plain to see in the result if they were used. The fixed matrix and
    // offset give 0.5 * z + 0.5 and -0.5 * y + 0.5, which map -1..1 onto 0..1, and the scale of 3
    // has no effect either.
    sphere->SetModelProjectionMatrix(NiMatrix3(9, 8, 7, 6, 5, 4, 3, 2, 1));
    sphere->SetModelProjectionTranslation(NiPoint3(3, 3, 3));
    sphere->SetScale(3.0f);
    sphere->Update(0.0f);
    ExpectMatrix(sphere->GetWorldProjectionMatrix(), {0, 0, 0.5f, 0, -0.5f, 0, 0, 0, 0});
    EXPECT_EQ(sphere->GetWorldProjectionTranslation(), NiPoint3(0.5f, 0.5f, 0));

    // Under any rotation, scale and translation, a world point projects as its
    // model-space point does under the model projection.
    NiPointer<TE> turned = new TE;
    NiMatrix3 rotation;
    // An angle of 0.7 about the axis (0.6, 0, 0.8), which has unit length since 0.36 + 0.64 = 1.
    rotation.SetRotationAxis(0.7f, 0.6f, 0.0f, 0.8f);
    turned->SetRotate(rotation);
    turned->SetScale(1.5f);
    turned->SetTranslate(NiPoint3(3, -2, 7));
    turned->SetModelProjectionMatrix(NiMatrix3(1, 2, 0, 0, 1, -1, 0.5f, 0, 1));
    turned->SetModelProjectionTranslation(NiPoint3(0.25f, 0.5f, 0));
    turned->Update(0.0f);
    const NiPoint3 model(1, -2, 0.5f);
    // Takes the model point to world space in the order rotate, scale, translate. The world
    // projection has to undo exactly this order for the two results to meet.
    const NiPoint3 world = rotation * model * 1.5f + NiPoint3(3, -2, 7);
    const NiPoint3 projected =
        turned->GetWorldProjectionMatrix() * world + turned->GetWorldProjectionTranslation();
    const NiPoint3 expected =
        turned->GetModelProjectionMatrix() * model + turned->GetModelProjectionTranslation();
    // A tolerance is needed here because undoing the rotation and the scale of 1.5 leaves rounding
    // errors, unlike the exact halves above.
    EXPECT_NEAR(projected.x, expected.x, 1e-5f);
    EXPECT_NEAR(projected.y, expected.y, 1e-5f);
    EXPECT_NEAR(projected.z, expected.z, 1e-5f);
}

TEST_F(NiTextureEffectTest, EffectStatesGroupByTextureMode)
{
    NiPointer<TE> env = new TE, fog = new TE, shadow = new TE;
    env->SetTextureMode(TE::ENVIRONMENT_MAP);
    fog->SetTextureMode(TE::FOG_MAP);
    shadow->SetTextureMode(TE::PROJECTED_SHADOW);
    NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
    // One effect of each mode goes into the same state. Environment and fog maps are then read
    // back as single effects, while projected shadows are kept in a list.
    for (NiDynamicEffect* effect : {env.Get(), fog.Get(), shadow.Get()})
        state->AddEffect(effect);
    EXPECT_EQ(state->GetEnvironmentMap(), env.Get());
    EXPECT_EQ(state->GetFogMap(), fog.Get());
    ASSERT_NE(state->GetProjectedShadowList(), nullptr);
    // PROJECTED_LIGHT is the mode a new effect starts with, so an empty light list also shows that
    // the modes set above were the ones used for grouping.
    EXPECT_EQ(state->GetProjectedLightList(), nullptr);
    EXPECT_TRUE(state->HasTextureEffects());
}

TEST_F(NiTextureEffectTest, RecordsOfEachVersion)
{
    // One version for each layout that EffectRecord writes: four u32 values and a trailer, one
    // byte and a trailer, one byte without a trailer.
    for (std::uint32_t version :
         {NiMakeVersion(3, 3, 0, 11), NiMakeVersion(4, 1, 0, 15), NiMakeVersion(4, 2, 2, 0)}) {
        SCOPED_TRACE(testing::Message() << std::hex << version);
        B b(version);
        // The effect is object 0 and links to object 1, which comes later in the file, so the link
        // can be resolved only after both have been read.
        EffectRecord(b, version, "Shadow", 1, TE::PROJECTED_SHADOW, TE::WORLD_PERSPECTIVE, 3.0f);
        b.Object("NiSourceTexture").NamedFields("").U8(1).String("shadow.bmp").U32(5).U32(2).U32(3).U8(1);
        b.TopLevel({0});
        const std::string bytes = b.Build();
        Loaded loaded(bytes);
        ASSERT_TRUE(loaded.ok) << NiStream::GetLastErrorMessage();
        auto* effect = NiDynamicCast<TE>(loaded.stream.GetObjectAt(0));
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(effect->GetName(), "Shadow");
        EXPECT_EQ(effect->GetTranslate(), NiPoint3(1, 2, 3));
        ExpectMatrix(effect->GetModelProjectionMatrix(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
        EXPECT_EQ(effect->GetModelProjectionTranslation(), NiPoint3(0.5f, -1, 4));
        EXPECT_EQ(effect->GetTextureFilter(), NiTexturingProperty::FILTER_TRILERP);
        EXPECT_EQ(effect->GetTextureClamp(), NiTexturingProperty::CLAMP_S_WRAP_T);
        EXPECT_EQ(effect->GetTextureMode(), TE::PROJECTED_SHADOW);
        EXPECT_EQ(effect->GetTextureCoordGen(), TE::WORLD_PERSPECTIVE);
        EXPECT_TRUE(effect->GetClippingPlaneEnable());
        EXPECT_EQ(effect->GetModelClippingPlane().m_fConstant, 3.0f);
        EXPECT_EQ(effect->GetL(), 7);
        EXPECT_EQ(effect->GetK(), -20);
        auto* texture = NiDynamicCast<NiSourceTexture>(effect->GetEffectTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetFileName(), "shadow.bmp");
        // World values are computed at the first update, not read.
        EXPECT_EQ(effect->GetWorldProjectionMatrix(), NiMatrix3::IDENTITY);

        // Saved, the current-version file comes back byte for byte; older
        // files read back equal.
        const std::string saved = sceneio::SaveObjects({effect});
        if (version == SceneFileBuilder::kVersion) {
            EXPECT_EQ(saved, bytes);
        }
        // The first load's texture is still alive at this point. Purging the map keeps the second
        // load from leaning on its entry for the same file name.
        NiPurgeTextureFileMap(true);
        Loaded again(saved);
        ASSERT_TRUE(again.ok) << NiStream::GetLastErrorMessage();
        EXPECT_TRUE(again.stream.GetObjectAt(0)->IsSameAs(effect));
        NiPurgeTextureFileMap(true);
    }
}

TEST_F(NiTextureEffectTest, DamagedRecordsFailTheLoad)
{
    const std::uint32_t v = SceneFileBuilder::kVersion;
    B good(v);
    EffectRecord(good, v, "", kNull, 0, 0, 0);
    good.TopLevel({0});
    const std::string bytes = good.Build();
    // The undamaged record must load first, otherwise the failures below would prove nothing. It
    // also shows that a null texture link is valid.
    Loaded ok(bytes);
    ASSERT_TRUE(ok.ok) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(static_cast<TE*>(ok.stream.GetObjectAt(0))->GetEffectTexture(), nullptr);

    // Cut anywhere inside the effect's own fields (89 bytes after the scene-object part).
    const std::size_t end = bytes.size() - 8;
    // The last 8 bytes of the file are the top-level count and its one link, so end is where the
    // effect's record stops. The 89 bytes are 36 + 12 for the projection, 16 for the modes, 4 for
    // the link, 1 for the flag, 16 for the plane and 4 for L and K. Steps of 3 drift across the
    // 4-byte fields, so cuts fall both between and inside them.
    for (std::size_t cut = end - 89; cut < end; cut += 3) {
        Loaded cutShort(bytes.substr(0, cut));
        EXPECT_FALSE(cutShort.ok) << cut;
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED) << cut;
    }

    // A texture link to another class, or past the objects.
    for (std::uint32_t link : {0u, 4u}) {
        B b(v);
        // Link 0 is the effect itself, a valid object of the wrong class. Link 4 lies past the
        // single object in the file.
        EffectRecord(b, v, "", link, 0, 0, 0);
        b.TopLevel({0});
        Loaded bad(b.Build());
        EXPECT_FALSE(bad.ok) << link;
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK) << link;
    }
}

TEST_F(NiTextureEffectTest, CopyAndComparison)
{
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> texture = NiSourceTexture::Create("env.bmp");
    // The switch is shared by the whole process and this fixture's TearDown does not restore it,
    // so it is put back as soon as the texture exists.
    NiTexture::SetPrecache(true);
    NiPointer<TE> effect = new TE;
    effect->SetEffectTexture(texture);
    effect->SetTextureMode(TE::ENVIRONMENT_MAP);
    effect->SetTextureCoordGen(TE::SPHERE_MAP);
    effect->SetModelProjectionMatrix(NiMatrix3(2, 0, 0, 0, 2, 0, 0, 0, 2));
    effect->SetModelClippingPlane(NiPlane(NiPoint3(0, 1, 0), 4.0f));
    effect->SetClippingPlaneEnable(true);
    effect->SetL(3);
    effect->SetUserValue(0, 9);
    effect->SetTranslate(NiPoint3(0, 1, 0));
    // Gives the effect world values that differ from a new one's: the plane constant becomes 4 + 1
    // = 5 and the projection becomes the sphere-map matrix. The checks below can then tell copied
    // values from fresh ones.
    effect->Update(0.0f);
    effect->SetRendererWord(0x55);

    NiPointer<NiObject> copyObject = effect->Copy();
    auto* copy = static_cast<TE*>(copyObject.Get());
    ASSERT_NE(copy, effect.Get());
    EXPECT_GT(copy->GetIndex(), effect->GetIndex());
    EXPECT_EQ(copy->GetEffectTexture(), texture.Get());
    EXPECT_EQ(copy->GetTextureMode(), TE::ENVIRONMENT_MAP);
    EXPECT_EQ(copy->GetWorldClippingPlane().m_fConstant, effect->GetWorldClippingPlane().m_fConstant);
    EXPECT_EQ(copy->GetWorldProjectionMatrix(), NiMatrix3::IDENTITY); // recomputed at the next update
    EXPECT_EQ(copy->GetRevisionID(), effect->GetRevisionID());
    EXPECT_EQ(copy->GetRendererWord(), 0x55u);
    // User values are not copied: the source holds 9, the copy has the default 128. The comparison
    // that follows still succeeds, so it does not look at them.
    EXPECT_EQ(copy->GetUserValue(0), 128u);
    EXPECT_TRUE(copy->IsSameAs(effect));

    // Only the texture differs: still the same.
    copy->SetEffectTexture(nullptr);
    EXPECT_TRUE(copy->IsSameAs(effect));
    copy->SetK(0);
    EXPECT_FALSE(copy->IsSameAs(effect));
    // Puts the compared value back, so that only the plane constant, 4.5 against 4, can decide the
    // next comparison.
    copy->SetK(-75);
    copy->SetModelClippingPlane(NiPlane(NiPoint3(0, 1, 0), 4.5f));
    EXPECT_FALSE(copy->IsSameAs(effect));
}

TEST_F(NiTextureEffectTest, DebugLinesAndDestruction)
{
    // Must exist before the effect is destroyed, or there would be nobody to tell.
    NiPointer<PurgeRecorder> renderer = new PurgeRecorder;
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> texture = NiSourceTexture::Create("fog.bmp");
    NiTexture::SetPrecache(true);
    NiPointer<TE> effect = new TE;
    effect->SetEffectTexture(texture);
    effect->SetTextureMode(TE::FOG_MAP);
    effect->SetTextureCoordGen(7); // outside the table
    effect->SetModelProjectionTranslation(NiPoint3(0.5f, 1, -2));
    effect->SetModelClippingPlane(NiPlane(NiPoint3(0, 0, 1), 2.5f));

    NiTArray<char*> lines(0, 32);
    effect->AppendDebugStrings(lines);
    std::vector<std::string> all;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // Each line is a new[] array that the caller has to free, so its text is copied into a
        // string first.
        all.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    // Base classes add their lines first, so the block is found by its title and not by a fixed
    // position. The title of NiDynamicEffect right before it shows that this class adds no member
    // lines here.
    auto title = std::find(all.begin(), all.end(), "--- NiTextureEffect ---");
    ASSERT_NE(title, all.end());
    EXPECT_EQ(*(title - 1), "--- NiDynamicEffect ---");
    EXPECT_EQ(std::vector<std::string>(title + 1, all.end()),
              (std::vector<std::string>{
                  "m_kModelProjMat = ((1,0,0),(0,1,0),(0,0,1))",
                  "m_kModelProjTrans = (0.5,1,-2)",
                  "m_eTextureMode = FOG_MAP",
                  "m_eFilter = FILTER_NEAREST",
                  "m_eClamp = WRAP_S_WRAP_T",
                  "",
                  "m_bPlaneEnable = 0",
                  "(0,0,1), 2.5",
                  "m_sL = 0",
                  "m_sK = -75",
              }));

    // Destruction tells every renderer and releases the texture.
    NiDynamicEffect* raw = effect;
    // Drops the only reference, which destroys the effect. The raw pointer taken before is used
    // just as an address.
    effect = nullptr;
    EXPECT_EQ(renderer->m_apkPurged, std::vector<NiDynamicEffect*>{raw});
    // The effect's reference is gone and the local pointer holds the one that remains.
    EXPECT_EQ(texture->GetRefCount(), 1u);
}
