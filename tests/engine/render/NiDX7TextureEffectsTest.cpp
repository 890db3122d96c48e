// Texture effects of the device renderer on the fake graphics system: the
// coordinate transforms of every generation mode against the camera set on
// the device, effect records kept per effect state, plane masks and their
// mask texture, the limit of eight effect stages, environment and fog maps.
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"

#include "device/FakeDeviceScope.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/NiPixelData.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Pipeline = NiDX7TexturePipeline;
using Effect = NiTextureEffect;

// The tolerance is absolute. The largest values compared with it are near 30, where neighbouring
// floats lie about 2e-6 apart, so a few rounding steps still pass.
constexpr float kEps = 1e-5f;

// Row vector (x, y, z, 1) times a 4 x 4 transform: the first three outputs.
NiPoint3 Apply(const gfx::Matrix& m, const NiPoint3& p)
{
    float out[3];
    // The translation is in row 3, because points are row vectors. The fourth output is dropped
    // and nothing is divided by it, so a projective transform is compared as it stands before the
    // divide.
    for (int c = 0; c < 3; ++c)
        out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {out[0], out[1], out[2]};
}

void ExpectNearPoint(const NiPoint3& actual, const NiPoint3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
    EXPECT_NEAR(actual.z, expected.z, kEps);
}

// Only the entries listed are compared. Rows may be shorter than four columns, which leaves the
// remaining columns unchecked, as the three-column table of the camera-fixed sphere map does.
void ExpectRows(const gfx::Matrix& m, const std::vector<std::vector<float>>& rows)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            EXPECT_NEAR(m.m[r][c], rows[r][c], kEps) << "row " << r << " column " << c;
}

// Each test gets its own fake device, renderer and pipeline, so flags, records and camera settings
// do not leak between tests. A test sets a camera, makes effects, groups them in a state, hands
// that to the pipeline and reads the records back. The camera must come first, because its axes
// and location go into the transforms when the records are built.
class NiDX7TextureEffectsTest : public ::testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor. A failed Create therefore just leaves the
    // pipeline null here, and SetUp turns that into a test failure.
    NiDX7TextureEffectsTest()
    {
        NiRegisterEngineClasses();
        renderer =
            NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL, window, nullptr, nullptr);
        pipeline = renderer ? renderer->GetTexturePipeline() : nullptr;
        if (renderer) {
            const NiDX7TextureFormat* rgb565 =
                renderer->GetTextureFormats().Get(NiDX7TextureFormatTable::RGB565);
            NiPointer<NiPixelData> pixels = new NiPixelData(8, 8, rgb565->m_kFormat, 1);
            // The texels get a fixed byte so that their content is defined. The tests compare the
            // texture by pointer and do not read these texels.
            std::memset(pixels->GetPixels(0), 0x55, pixels->GetTotalSizeInBytes());
            texture = NiSourceTexture::CreateFromPixelData(pixels);
        }
    }
    // This body runs before the members are destroyed, so effects, texture and renderer let go of
    // their objects while the window and the fake graphics system still exist.
    ~NiDX7TextureEffectsTest() override
    {
        effects.clear();
        texture = nullptr;
        renderer = nullptr;
    }

    // A fatal failure in SetUp keeps the test body from running, so the tests use the pipeline
    // without a null check. It covers a missing renderer too, since the pipeline then stays null.
    void SetUp() override { ASSERT_NE(pipeline, nullptr); }

    // The default camera orientation (looking along +x, up +y, right +z) at
    // (1, 2, 3), set through the renderer as a camera draw does.
    void SetDefaultCamera(const NiPoint3& location = NiPoint3(1, 2, 3))
    {
        SetCamera(location, NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1));
    }
    void SetCamera(const NiPoint3& location, const NiPoint3& direction, const NiPoint3& up,
                   const NiPoint3& right)
    {
        // The frustum is 1 wide and 0.75 high, the same 4:3 as the 160 x 120 window. The expected
        // transforms in the tests depend on the location and the three axes alone.
        renderer->SetCameraView(location, direction, up, right,
                                NiFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1, 100}, NiRect<float>{0, 1, 1, 0});
    }

    // An effect with the projection P = diag(0.5, 0.25, 1), t = (0.1, 0.2,
    // 0.3) at an identity world transform, and the plane x = 6.
    Effect* MakeEffect(unsigned int mode, unsigned int coord = Effect::WORLD_PARALLEL, bool plane = false)
    {
        NiPointer<Effect> effect = new Effect;
        effect->SetTextureMode(mode);
        effect->SetTextureCoordGen(coord);
        effect->SetEffectTexture(texture);
        effect->SetModelProjectionMatrix(NiMatrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1));
        effect->SetModelProjectionTranslation(NiPoint3(0.1f, 0.2f, 0.3f));
        effect->SetClippingPlaneEnable(plane);
        // The plane's value at a point p is N.p - 6, so it is positive where x is greater than 6.
        // The mask transforms are built from that sign.
        effect->SetModelClippingPlane(NiPlane(NiPoint3(1, 0, 0), 6.0f));
        // This comes after the setters because it derives the world projection from the model
        // values. A test that later changes the matrix or switches to another valid coordinate
        // mode has to call it again before the records are built.
        effect->UpdateProjection();
        // The vector keeps a reference, so the raw pointer returned stays valid after the local
        // smart pointer is gone and until the fixture is torn down.
        effects.push_back(effect);
        return effect;
    }

    // Each call makes a new state object, even for the same effects. That matters because the
    // pipeline decides by the state object, not by its content, whether existing records may stay.
    NiPointer<NiDynamicEffectState> State(const std::vector<Effect*>& list)
    {
        NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
        for (Effect* e : list)
            state->AddEffect(e);
        return state;
    }

    // Camera-space position of a world point under the view matrix the
    // renderer gave the device.
    NiPoint3 CameraSpace(const NiPoint3& world)
    {
        // The matrix is read back from the device, not computed here, so a camera has to be set
        // before this is called.
        return Apply(scope.system->lastDevice->transforms[gfx::TS_VIEW], world);
    }

    std::uint32_t Count(std::uint32_t group) const { return pipeline->GetEffectRecordCount(group); }
    // The result refers to the pipeline's own storage and shows whatever the latest build wrote
    // there. The index is not checked, so tests assert the count before relying on a record.
    const Pipeline::Stage& Record(std::uint32_t group, std::uint32_t index = 0) const
    {
        return pipeline->GetEffectRecords(group)[index];
    }

    // Members are initialised in the order of declaration. The scope has to stay above the window,
    // whose initialiser already uses the fake system.
    FakeDeviceScope scope;
    gfx::Window window = scope.system->CreateWindow(0, 0, 160, 120);
    NiPointer<NiDX7Renderer> renderer;
    Pipeline* pipeline = nullptr;
    NiPointer<NiSourceTexture> texture;
    std::vector<NiPointer<Effect>> effects;
};

// Both effects share one projection and differ in mode and coordinate generation. Any difference
// between their records must therefore come from those two settings.
TEST_F(NiDX7TextureEffectsTest, WorldParallelAndPerspectiveProjectTheWorldPositionThroughTheCamera)
{
    SetDefaultCamera();
    Effect* parallel = MakeEffect(Effect::PROJECTED_LIGHT, Effect::WORLD_PARALLEL);
    Effect* perspective = MakeEffect(Effect::PROJECTED_SHADOW, Effect::WORLD_PERSPECTIVE);
    NiPointer<NiDynamicEffectState> state = State({parallel, perspective});
    pipeline->SetEffectState(state);
    ASSERT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), 1u);
    ASSERT_EQ(Count(Pipeline::GROUP_PROJ_SHADOWS), 1u);

    // By hand: C has the columns right (0,0,1), up (0,1,0), view (1,0,0);
    // P C = [[0,0,0.5],[0,0.25,0],[1,0,0]] goes in transposed; the last row
    // is P d + t = (0.5, 0.5, 3) + (0.1, 0.2, 0.3).
    const Pipeline::Stage& light = Record(Pipeline::GROUP_PROJ_LIGHTS);
    EXPECT_EQ(light.m_uiTexCoordIndex, std::uint32_t(gfx::TCI_CAMERASPACEPOSITION));
    EXPECT_FALSE(light.m_bProjected);
    // Each row belongs to one camera axis. The camera looks along world x, so the third row
    // carries the 0.5 that P applies to x, and the first row carries the 1 applied to z.
    ExpectRows(light.m_kTransform, {{0, 0, 1, 0}, {0, 0.25f, 0, 0}, {0.5f, 0, 0, 0}, {0.6f, 0.7f, 3.3f, 1}});
    // The world point (5, 7, 10) is (7, 5, 4) in camera space and projects to
    // P w + t = (2.6, 1.95, 10.3).
    ExpectNearPoint(CameraSpace(NiPoint3(5, 7, 10)), NiPoint3(7, 5, 4));
    // Traced through the rows: u = 4 * 0.5 + 0.6 = 2.6, v = 5 * 0.25 + 0.7 = 1.95, and the third
    // output is 7 * 1 + 3.3 = 10.3.
    ExpectNearPoint(Apply(light.m_kTransform, NiPoint3(7, 5, 4)), NiPoint3(2.6f, 1.95f, 10.3f));

    const Pipeline::Stage& shadow = Record(Pipeline::GROUP_PROJ_SHADOWS);
    EXPECT_EQ(shadow.m_uiTexCoordIndex, std::uint32_t(gfx::TCI_CAMERASPACEPOSITION));
    EXPECT_TRUE(shadow.m_bProjected);
    // The perspective mode changes no matrix entry. The divide is requested by m_bProjected alone,
    // so the two transforms have to agree in all sixteen entries.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(shadow.m_kTransform.m[r][c], light.m_kTransform.m[r][c]);
}

TEST_F(NiDX7TextureEffectsTest, PositionTransformsFollowATurnedCameraToTheEffectsProjection)
{
    // Looking down -z with up +y and right +x, from (4, -1, 9): whatever the
    // camera, a world point reaches the texture unit as P w + t.
    SetCamera(NiPoint3(4, -1, 9), NiPoint3(0, 0, -1), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0));
    Effect* effect = MakeEffect(Effect::PROJECTED_LIGHT, Effect::WORLD_PERSPECTIVE);
    // This matrix is not diagonal, so the outputs mix several world axes, and a wrong order of P
    // and the camera matrix would show up in the result.
    effect->SetModelProjectionMatrix(NiMatrix3(1, 2, 0, 0, 1, 3, 4, 0, 1));
    effect->UpdateProjection();
    NiPointer<NiDynamicEffectState> state = State({effect});
    pipeline->SetEffectState(state);
    ASSERT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), 1u);
    const gfx::Matrix& m = Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform;
    // The world origin is the simplest trace. It lies at (-4, 1, 9) in camera space, and the
    // transform must bring it back to t = (0.1, 0.2, 0.3), so the camera's location has to cancel
    // out completely.
    for (const NiPoint3& w : {NiPoint3(0, 0, 0), NiPoint3(3, -2, 5), NiPoint3(-7, 1, 0.5f)}) {
        // The expected value comes from the effect's world projection only and never touches the
        // camera, which makes it an independent check of the record.
        const NiPoint3 expected =
            effect->GetWorldProjectionMatrix() * w + effect->GetWorldProjectionTranslation();
        ExpectNearPoint(Apply(m, CameraSpace(w)), expected);
    }
}

TEST_F(NiDX7TextureEffectsTest, EnvironmentMapsInWorldSpaceOrFixedToTheCamera)
{
    SetDefaultCamera();
    Effect* environment = MakeEffect(Effect::ENVIRONMENT_MAP, Effect::SPECULAR_CUBE_MAP);
    NiPointer<NiDynamicEffectState> state = State({environment});
    pipeline->SetEffectState(state);
    const Pipeline::Stage* record = pipeline->GetEnvironmentRecord();
    ASSERT_NE(record, nullptr);
    // The reflection vector turned into world space and projected; a
    // direction takes no camera translation, so the last row is t.
    EXPECT_EQ(record->m_uiTexCoordIndex, std::uint32_t(gfx::TCI_CAMERASPACEREFLECTIONVECTOR));
    EXPECT_FALSE(record->m_bProjected);
    // The first three rows equal those of a projected light with the same projection. The last row
    // is where they differ: the light has P d + t = (0.6, 0.7, 3.3) there.
    ExpectRows(record->m_kTransform,
               {{0, 0, 1, 0}, {0, 0.25f, 0, 0}, {0.5f, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 1}});

    // A sphere map uses the same world-space routine until camera-space
    // mapping is chosen; then neither camera nor projection matters.
    environment->SetTextureCoordGen(Effect::SPHERE_MAP);
    environment->UpdateProjection();
    // The state object is unchanged, so without this call the pipeline would keep the cube map
    // record and the new mode would not be seen.
    pipeline->ForgetEffectState();
    pipeline->SetEffectState(state);
    ASSERT_NE(pipeline->GetEnvironmentRecord(), nullptr);
    // The value is 0.5 and not the 0.1 given in MakeEffect, so a sphere map does not use the model
    // translation.
    EXPECT_EQ(pipeline->GetEnvironmentRecord()->m_kTransform.m[3][0], 0.5f); // the effect's sphere t

    renderer->SetWorldSpaceEnvMapping(false);
    const std::vector<std::vector<float>> fixed = {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}};
    // Two distant camera locations must give the same matrix, which shows that no part of the
    // location enters the camera-fixed mapping.
    for (const NiPoint3& location : {NiPoint3(1, 2, 3), NiPoint3(-40, 8, 0.5f)}) {
        SetCamera(location, NiPoint3(0, 0, -1), NiPoint3(0, 1, 0), NiPoint3(1, 0, 0));
        pipeline->ForgetEffectState();
        pipeline->SetEffectState(state);
        ASSERT_NE(pipeline->GetEnvironmentRecord(), nullptr);
        ExpectRows(pipeline->GetEnvironmentRecord()->m_kTransform, fixed);
        // u = 0.5 + 0.5 z and v = 0.5 + 0.5 y of the reflection.
        ExpectNearPoint(Apply(pipeline->GetEnvironmentRecord()->m_kTransform, NiPoint3(0.3f, -0.8f, 0.6f)),
                        NiPoint3(0.8f, 0.1f, 0.0f));
    }
    // Cube maps stay in world space.
    environment->SetTextureCoordGen(Effect::DIFFUSE_CUBE_MAP);
    // Camera-space mapping is still switched on at this point. The model translation 0.1 expected
    // below, in place of the fixed 0.5, shows that the switch does not reach cube maps.
    environment->UpdateProjection();
    pipeline->ForgetEffectState();
    pipeline->SetEffectState(state);
    EXPECT_NEAR(pipeline->GetEnvironmentRecord()->m_kTransform.m[3][0], 0.1f, kEps);
    // Back to world space: the sphere projection (0.5 z of the effect's
    // axes) meets the camera's right axis (0, 0, 1) again.
    renderer->SetWorldSpaceEnvMapping(true);
    // The loop above left the camera looking down -z with its right axis along +x. With that
    // camera, entry [0][0] would be 0, because the sphere's u takes only the z component.
    SetDefaultCamera();
    environment->SetTextureCoordGen(Effect::SPHERE_MAP);
    environment->UpdateProjection();
    pipeline->ForgetEffectState();
    pipeline->SetEffectState(state);
    EXPECT_NEAR(pipeline->GetEnvironmentRecord()->m_kTransform.m[0][0], 0.5f, kEps);
}

TEST_F(NiDX7TextureEffectsTest, PlaneMasksCutAtThePlaneWithTheBlackAndWhiteMaskTexture)
{
    SetDefaultCamera();
    Effect* light = MakeEffect(Effect::PROJECTED_LIGHT, Effect::WORLD_PARALLEL, true);
    Effect* shadow = MakeEffect(Effect::PROJECTED_SHADOW, Effect::WORLD_PARALLEL, true);
    NiPointer<NiDynamicEffectState> state = State({light, shadow});
    pipeline->SetEffectState(state);
    ASSERT_EQ(Count(Pipeline::GROUP_PLANE_LIGHTS), 1u);
    ASSERT_EQ(Count(Pipeline::GROUP_PLANE_SHADOWS), 1u);
    EXPECT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS) + Count(Pipeline::GROUP_PROJ_SHADOWS), 0u);
    // Each plane effect needs two stages, one for itself and one for its mask, so two effects
    // count as four.
    EXPECT_EQ(pipeline->GetEffectCount(), 4u);
    EXPECT_EQ(Record(Pipeline::GROUP_PLANE_LIGHTS).m_pvSource, light);
    EXPECT_EQ(Record(Pipeline::GROUP_PLANE_SHADOWS).m_pvSource, shadow);

    // The mask texture: 2 x 1 in the white texture's format (565 here),
    // black then white.
    NiSourceTexture* mask = pipeline->GetMaskTexture();
    ASSERT_NE(mask, nullptr);
    NiPixelData* texels = mask->GetPixelData();
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(texels->GetWidth(), 2u);
    EXPECT_EQ(texels->GetHeight(), 1u);
    std::uint16_t values[2];
    // The row is two texels of two bytes each. Copying the bytes avoids reading the pixel buffer
    // through a pointer of another type.
    std::memcpy(values, texels->GetPixels(0), 4);
    EXPECT_EQ(values[0], 0x0000);
    EXPECT_EQ(values[1], 0xFFFF);

    // By hand, for the plane x = 6 and a camera at d = (1, 2, 3): C^T N =
    // (0, 0, 1) and N.d + 0.5 - c = -4.5; the shadow mask negates both.
    struct Case {
        std::uint32_t group;
        const void* source;
        std::uint32_t operation;
        // These are the four entries of the transform's first column, from which u is computed.
        // For the light the last one is 1 + 0.5 - 6 = -4.5. For the shadow the plane part changes
        // sign but the half does not: -1 + 6 + 0.5 = 5.5.
        float column[4];
    } cases[] = {
        {Pipeline::GROUP_LIGHT_MASKS, light, Pipeline::OP_MODULATE, {0, 0, 1, -4.5f}},
        {Pipeline::GROUP_SHADOW_MASKS, shadow, Pipeline::OP_ADD, {0, 0, -1, 5.5f}},
    };
    for (const Case& c : cases) {
        const Pipeline::Stage& record = Record(c.group);
        EXPECT_EQ(record.m_pvSource, c.source);
        EXPECT_EQ(record.m_spTexture, mask);
        EXPECT_EQ(record.m_uiSlot, std::uint32_t(NiDX7TextureFormatTable::RGB565));
        // Nearest filtering keeps a hard step between the two texels at u = 0.5, and clamping
        // extends the end texels outwards. Blending or wrapping would blur the cut or repeat it
        // with distance from the plane.
        EXPECT_EQ(record.m_uiFilter, std::uint32_t(NiTexturingProperty::FILTER_NEAREST));
        EXPECT_EQ(record.m_uiAddressU, std::uint32_t(gfx::TADDRESS_CLAMP));
        EXPECT_EQ(record.m_uiAddressV, std::uint32_t(gfx::TADDRESS_CLAMP));
        EXPECT_EQ(record.m_uiTexCoordIndex, std::uint32_t(gfx::TCI_CAMERASPACEPOSITION));
        // A light multiplied by black adds nothing to the picture. A shadow with white added
        // saturates to white, which changes nothing when multiplied in. That is why the two masks
        // need different operations and opposite directions.
        EXPECT_EQ(record.m_uiOperation, c.operation);
        EXPECT_FALSE(record.m_bProjected);
        EXPECT_FALSE(record.m_bVertexColor);
        for (int r = 0; r < 4; ++r) {
            EXPECT_NEAR(record.m_kTransform.m[r][0], c.column[r], kEps) << r;
            // The remaining columns are zero, including the last entry of the last row, so v stays
            // 0 and the cut depends on u alone.
            for (int col = 1; col < 4; ++col)
                EXPECT_EQ(record.m_kTransform.m[r][col], 0.0f);
        }
    }

    // u sits on the white texel in front of the plane for the light and
    // behind it for the shadow, with the edge on the plane itself.
    const gfx::Matrix& lightMask = Record(Pipeline::GROUP_LIGHT_MASKS).m_kTransform;
    const gfx::Matrix& shadowMask = Record(Pipeline::GROUP_SHADOW_MASKS).m_kTransform;
    // At x = 5.9 the light's u is 0.4, on the black texel, and the shadow's is 0.6, on the white
    // one. At x = 30 the light's u is 24.5, which clamping holds at white. The y and z of the
    // point must have no influence.
    for (float x : {2.0f, 5.9f, 6.0f, 6.1f, 30.0f}) {
        const NiPoint3 p = CameraSpace(NiPoint3(x, -3, 8));
        EXPECT_NEAR(Apply(lightMask, p).x, x - 6.0f + 0.5f, kEps);
        EXPECT_NEAR(Apply(shadowMask, p).x, 6.0f - x + 0.5f, kEps);
    }

    // The operations of the effect groups themselves.
    EXPECT_EQ(Record(Pipeline::GROUP_PLANE_LIGHTS).m_uiOperation, std::uint32_t(Pipeline::OP_ADD));
    EXPECT_EQ(Record(Pipeline::GROUP_PLANE_SHADOWS).m_uiOperation, std::uint32_t(Pipeline::OP_MODULATE));
    // The two plain groups have a count of 0 in this state, so this expects the operation to be
    // present in the record slot even when no effect fills it.
    EXPECT_EQ(Record(Pipeline::GROUP_PROJ_LIGHTS).m_uiOperation, std::uint32_t(Pipeline::OP_ADD));
    EXPECT_EQ(Record(Pipeline::GROUP_PROJ_SHADOWS).m_uiOperation, std::uint32_t(Pipeline::OP_MODULATE));
}

// A plain effect costs one of the eight stages and a plane effect two, for itself and its mask. An
// effect that does not fit is left out together with its mask, but a cheaper one after it may
// still take the free stage.
TEST_F(NiDX7TextureEffectsTest, EffectStagesNeverExceedEight)
{
    SetDefaultCamera();
    struct Case {
        const char* name;
        unsigned plainLights, planeLights, planeShadows, plainShadows;
        // The expected count is the plain records plus twice the plane records. With seven plain
        // lights, a plane shadow would need stages eight and nine and is dropped, then the plain
        // shadow takes stage eight: 7 + 1 = 8.
        unsigned expectPlain, expectPlane, expectPlaneShadows, expectPlainShadows, expectCount;
    } cases[] = {
        {"nine plain lights", 9, 0, 0, 0, 8, 0, 0, 0, 8},
        {"four plane lights fill every stage", 0, 5, 0, 1, 0, 4, 0, 0, 8},
        {"a plane light after seven stages is left out whole", 7, 1, 0, 0, 7, 0, 0, 0, 7},
        {"a plane shadow after seven stages is left out whole", 7, 0, 1, 1, 7, 0, 0, 1, 8},
        {"a plane light after six stages fits", 6, 1, 0, 0, 6, 1, 0, 0, 8},
        {"three plane lights, one plane shadow", 0, 3, 2, 0, 0, 3, 1, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Effect*> list;
        for (unsigned i = 0; i < c.plainLights; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_LIGHT));
        for (unsigned i = 0; i < c.planeLights; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_LIGHT, Effect::WORLD_PARALLEL, true));
        for (unsigned i = 0; i < c.planeShadows; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_SHADOW, Effect::WORLD_PARALLEL, true));
        for (unsigned i = 0; i < c.plainShadows; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_SHADOW));
        // A new state object in each round makes the pipeline build anew, so no ForgetEffectState
        // is needed here.
        NiPointer<NiDynamicEffectState> state = State(list);
        pipeline->SetEffectState(state);
        EXPECT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), c.expectPlain);
        EXPECT_EQ(Count(Pipeline::GROUP_PLANE_LIGHTS), c.expectPlane);
        EXPECT_EQ(Count(Pipeline::GROUP_PLANE_SHADOWS), c.expectPlaneShadows);
        EXPECT_EQ(Count(Pipeline::GROUP_PROJ_SHADOWS), c.expectPlainShadows);
        EXPECT_EQ(pipeline->GetEffectCount(), c.expectCount);
    }
}

// The one drawable effect stands last in the list, so the test also shows that a skipped effect
// does not stop those after it.
TEST_F(NiDX7TextureEffectsTest, EffectsThatCannotBeDrawnGetNoRecord)
{
    SetDefaultCamera();
    Effect* off = MakeEffect(Effect::PROJECTED_LIGHT);
    off->SetSwitch(false);
    Effect* untextured = MakeEffect(Effect::PROJECTED_LIGHT);
    untextured->SetEffectTexture(nullptr);
    Effect* unknownMode = MakeEffect(Effect::PROJECTED_LIGHT);
    unknownMode->SetTextureCoordGen(77); // as a damaged scene file may give
    Effect* good = MakeEffect(Effect::PROJECTED_LIGHT);
    // An unknown filter or clamp value does not drop the effect, unlike an unknown coordinate
    // mode. The record falls back to nearest filtering and to wrapping in both directions.
    good->SetTextureFilter(99);
    good->SetTextureClamp(99);
    NiPointer<NiDynamicEffectState> state = State({off, untextured, unknownMode, good});
    pipeline->SetEffectState(state);
    ASSERT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), 1u);
    EXPECT_EQ(pipeline->GetEffectCount(), 1u);
    // This reference is used again after the rebuild below and must then show the new values, so
    // it relies on the pipeline reusing the same storage for the group.
    const Pipeline::Stage& record = Record(Pipeline::GROUP_PROJ_LIGHTS);
    EXPECT_EQ(record.m_pvSource, good);
    EXPECT_EQ(record.m_spTexture, texture);
    EXPECT_EQ(record.m_uiFilter, std::uint32_t(NiTexturingProperty::FILTER_NEAREST));
    EXPECT_EQ(record.m_uiAddressU, std::uint32_t(gfx::TADDRESS_WRAP));
    EXPECT_EQ(record.m_uiAddressV, std::uint32_t(gfx::TADDRESS_WRAP));
    EXPECT_FALSE(record.m_bVertexColor);

    // The filter and the clamp table of a valid effect.
    good->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    // S maps to the U address and T to V. The mixed mode is chosen so that swapping the two would
    // be noticed.
    good->SetTextureClamp(NiTexturingProperty::CLAMP_S_WRAP_T);
    pipeline->ForgetEffectState();
    pipeline->SetEffectState(state);
    EXPECT_EQ(record.m_uiFilter, std::uint32_t(NiTexturingProperty::FILTER_BILERP));
    EXPECT_EQ(record.m_uiAddressU, std::uint32_t(gfx::TADDRESS_CLAMP));
    EXPECT_EQ(record.m_uiAddressV, std::uint32_t(gfx::TADDRESS_WRAP));
}

TEST_F(NiDX7TextureEffectsTest, RecordsAreKeptForTheSameStateUntilTheFrameStarts)
{
    SetDefaultCamera();
    Effect* effect = MakeEffect(Effect::PROJECTED_LIGHT);
    NiPointer<NiDynamicEffectState> first = State({effect});
    // Both states hold the same effect, so a rebuild on switching between them can only be due to
    // the state object itself.
    NiPointer<NiDynamicEffectState> second = State({effect});
    pipeline->SetEffectState(first);
    EXPECT_EQ(pipeline->GetEffectState(), first);
    // This is a copy and not a reference, since a rebuild would overwrite the slot and the
    // comparison would then compare it with itself.
    const gfx::Matrix before = Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform;

    // Same state, camera moved: the records stay as built.
    SetDefaultCamera(NiPoint3(50, 0, 0));
    pipeline->SetEffectState(first);
    EXPECT_EQ(std::memcmp(&Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform, &before, sizeof(before)), 0);
    EXPECT_EQ(pipeline->GetEffectCount(), 1u);

    // Another state: rebuilt with the new camera (P d + t, d = (50, 0, 0)).
    pipeline->SetEffectState(second);
    EXPECT_EQ(pipeline->GetEffectState(), second);
    EXPECT_EQ(pipeline->GetEffectCount(), 1u);
    // Here 0.5 * 50 + 0.1 = 25.1, whereas a record kept from the first state would still hold 0.6.
    EXPECT_NEAR(Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform.m[3][0], 25.1f, kEps);

    // The same state again after the camera moved back: still as built.
    SetDefaultCamera();
    // A rebuild at this point would give 0.6 for the camera at (1, 2, 3), so 25.1 proves that the
    // old record was kept.
    pipeline->SetEffectState(second);
    EXPECT_NEAR(Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform.m[3][0], 25.1f, kEps);

    // The frame start forgets the records: the state is built anew.
    ASSERT_TRUE(renderer->StartFrame());
    EXPECT_EQ(pipeline->GetEffectState(), nullptr);
    EXPECT_EQ(pipeline->GetEffectCount(), 0u);
    EXPECT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), 0u);
    pipeline->SetEffectState(second);
    // Only now does the camera set before the frame count: 0.5 * 1 + 0.1 = 0.6.
    EXPECT_NEAR(Record(Pipeline::GROUP_PROJ_LIGHTS).m_kTransform.m[3][0], 0.6f, kEps);
    renderer->FinishFrame();

    // No state: nothing built.
    pipeline->SetEffectState(nullptr);
    // A null state must also clear what the previous state had built, and not merely skip the
    // build.
    EXPECT_EQ(pipeline->GetEffectCount(), 0u);
    EXPECT_EQ(Count(Pipeline::GROUP_PROJ_LIGHTS), 0u);
}

TEST_F(NiDX7TextureEffectsTest, EnvironmentModeWordAndFogMap)
{
    SetDefaultCamera();
    Effect* environment = MakeEffect(Effect::ENVIRONMENT_MAP, Effect::SPHERE_MAP);
    Effect* fog = MakeEffect(Effect::FOG_MAP, Effect::WORLD_PARALLEL);
    NiPointer<NiDynamicEffectState> state = State({environment, fog});

    // The flag is set for word 1 only. Word 1 comes last so that the environment's flag is still
    // set when the fog record is checked below and must be clear there.
    for (std::uint32_t word : {2u, 1u}) {
        environment->SetUserValue(1, word);
        // Changing a user value does not make the pipeline rebuild a state it already holds, so
        // the records are dropped by hand.
        pipeline->ForgetEffectState();
        pipeline->SetEffectState(state);
        ASSERT_NE(pipeline->GetEnvironmentRecord(), nullptr);
        EXPECT_EQ(pipeline->GetEnvironmentRecord()->m_bModeFlag, word == 1);
        EXPECT_EQ(pipeline->GetEnvironmentRecord()->m_pvSource, environment);
    }

    const Pipeline::Stage* record = pipeline->GetFogMapRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_pvSource, fog);
    EXPECT_EQ(record->m_uiOperation, std::uint32_t(Pipeline::OP_DECAL));
    EXPECT_EQ(record->m_uiTexCoordIndex, std::uint32_t(gfx::TCI_CAMERASPACEPOSITION));
    EXPECT_FALSE(record->m_bModeFlag);
    EXPECT_EQ(pipeline->GetEffectCount(), 2u);

    // An environment or fog map that is off has no record.
    environment->SetSwitch(false);
    fog->SetSwitch(false);
    pipeline->ForgetEffectState();
    pipeline->SetEffectState(state);
    EXPECT_EQ(pipeline->GetEnvironmentRecord(), nullptr);
    EXPECT_EQ(pipeline->GetFogMapRecord(), nullptr);
    EXPECT_EQ(pipeline->GetEffectCount(), 0u);
}

// The tests above show that effects are dropped silently when records are built. This one checks
// that the renderer's query names what is lost, with separate bits for a whole light, a plane mask
// and the perspective divide.
TEST_F(NiDX7TextureEffectsTest, EffectsLeftOutOrCutShortAreReported)
{
    SetDefaultCamera();
    NiPointer<NiPropertyState> properties = new NiPropertyState;
    struct Case {
        const char* name;
        unsigned plainLights, planeLights;
        unsigned coord;
        bool projectedCaps;
        // The bits in set must all be reported and those in clear must all be absent. Bits in
        // neither are not checked, and a set of 0 demands nothing, so those cases rest on clear
        // alone.
        std::uint32_t set, clear;
    } cases[] = {
        {"nine plain lights", 9, 0, Effect::WORLD_PARALLEL, true, Pipeline::MISSING_PROJECTED_LIGHT,
         Pipeline::MISSING_PLANE_MASK},
        {"a plane light without room for its mask", 6, 1, Effect::WORLD_PARALLEL, true,
         Pipeline::MISSING_PLANE_MASK, Pipeline::MISSING_PROJECTED_LIGHT},
        {"a plane light beyond eight effect stages", 7, 1, Effect::WORLD_PARALLEL, true,
         Pipeline::MISSING_PROJECTED_LIGHT, Pipeline::MISSING_PLANE_MASK},
        {"a plane light with its mask", 0, 1, Effect::WORLD_PARALLEL, true, 0,
         Pipeline::MISSING_PROJECTED_LIGHT | Pipeline::MISSING_PLANE_MASK},
        {"perspective without projected coordinates", 1, 0, Effect::WORLD_PERSPECTIVE, false,
         Pipeline::MISSING_PERSPECTIVE, Pipeline::MISSING_PROJECTED_LIGHT},
        {"perspective with projected coordinates", 1, 0, Effect::WORLD_PERSPECTIVE, true, 0,
         Pipeline::MISSING_PERSPECTIVE},
    };
    const std::uint32_t flags = pipeline->GetFlags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is forced on or off for each case, so the result does not depend on what the
        // fake device offers. The pipeline's other flags stay as they were.
        pipeline->SetFlags(c.projectedCaps ? flags | Pipeline::FLAG_PROJECTED
                                           : flags & ~Pipeline::FLAG_PROJECTED);
        std::vector<Effect*> list;
        for (unsigned i = 0; i < c.plainLights; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_LIGHT, c.coord));
        for (unsigned i = 0; i < c.planeLights; ++i)
            list.push_back(MakeEffect(Effect::PROJECTED_LIGHT, c.coord, true));
        NiPointer<NiDynamicEffectState> state = State(list);
        // Six plain lights and one plane light fill exactly eight effect stages, 6 + 2, yet the
        // mask is reported, so that bit does not come from the limit of eight. With seven plain
        // lights the plane light is dropped whole, and the light's bit is set instead of the
        // mask's.
        const std::uint32_t bits = renderer->GetUnsupportedFeatures(properties, state);
        EXPECT_EQ(bits & c.set, c.set);
        EXPECT_EQ(bits & c.clear, 0u);
        // The query leaves no records behind for the next draw.
        EXPECT_EQ(pipeline->GetEffectState(), nullptr);
        EXPECT_EQ(pipeline->GetEffectCount(), 0u);
    }
    pipeline->SetFlags(flags);
}

// The same base map and environment are built twice with a different mode word. Both builds give
// two stages, so only the flag and the operation of the second stage tell them apart.
TEST_F(NiDX7TextureEffectsTest, ModeWordOneAddsTheEnvironmentInTheBasePass)
{
    SetDefaultCamera();
    NiPointer<NiPropertyState> properties = new NiPropertyState;
    auto* texturing = new NiTexturingProperty;
    texturing->SetMap(NiTexturingProperty::BASE_INDEX, new NiTexturingProperty::Map(texture, 0));
    properties->SetProperty(texturing);
    // No user value is set at first, so the first build runs with the word the effect has when
    // created.
    Effect* environment = MakeEffect(Effect::ENVIRONMENT_MAP, Effect::SPHERE_MAP);
    NiPointer<NiDynamicEffectState> state = State({environment});
    const Pipeline::Stage* record = nullptr;

    // Mode word 2: the environment is its own record after the base, added.
    pipeline->BuildStages(properties, state, true, 1, 4);
    ASSERT_EQ(pipeline->GetStageCount(), 2u);
    record = pipeline->GetStage(1);
    EXPECT_EQ(record->m_pvSource, environment);
    EXPECT_EQ(record->m_uiOperation, std::uint32_t(Pipeline::OP_ADD));
    EXPECT_FALSE(record->m_bModeFlag);

    // Mode word 1: it shares the base's pass as its second stage, added over
    // the base scaled by the base's alpha.
    environment->SetUserValue(1, 1);
    // Starting a frame drops the effect records, as ForgetEffectState does. Without it the
    // unchanged state would keep the record built before the mode word was set.
    renderer->StartFrame();
    pipeline->BuildStages(properties, state, true, 1, 4);
    renderer->FinishFrame();
    ASSERT_EQ(pipeline->GetStageCount(), 2u);
    // The source of the base stage is the map object of the property, not the texture it holds,
    // while the environment's source is the effect itself.
    EXPECT_EQ(pipeline->GetStage(0)->m_pvSource, texturing->GetMap(NiTexturingProperty::BASE_INDEX));
    record = pipeline->GetStage(1);
    EXPECT_EQ(record->m_pvSource, environment);
    EXPECT_TRUE(record->m_bModeFlag);
    EXPECT_EQ(record->m_uiOperation, std::uint32_t(Pipeline::OP_ENVIRONMENT));
}

} // namespace
