// Time controllers: the update guard, property controllers, keyframes,
// draw-time morphing and texture coordinates, paths, look-at, and every
// controller through a scene file.
#include "AnimationTestSupport.h"

#include "engine/animation/NiFloatController.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiMorpherController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiTextureControllers.h"
#include "engine/core/NiMath.h"
#include "engine/geometry/GeometryTestSupport.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <cmath>
#include <cstring>

namespace {

// Drives time controllers by hand and reads the result back from their targets. A test builds key
// data, attaches a controller with SetTargetObject, calls UpdateAtTime with chosen times and
// compares the target with values worked out from the keys. Texture coordinates and morphs are the
// exception: UpdateAtTime leaves the vertices alone and Draw changes them, so those two tests use
// the fixture's camera and recording renderer. Other tests save objects to bytes and load them
// again, to check keys added for older versions, uncounted look-at links, the release of object
// loops and a complete round trip.
class ControllerTest : public ::testing::Test {
protected:
    // Classes are registered first because a load has to create objects from the class names in
    // the file. The renderer must be on the camera before a test draws, since Draw is handed only
    // the camera.
    void SetUp() override
    {
        NiRegisterEngineClasses();
        m_spRenderer = new RecordingRenderer;
        m_spCamera = new NiCamera;
        m_spCamera->SetRenderer(m_spRenderer);
    }
    NiPointer<RecordingRenderer> m_spRenderer;
    NiPointer<NiCamera> m_spCamera;
};

// Returns a raw pointer that nothing counts yet, so callers pass it straight to a controller or a
// NiPointer. The count given to ReplaceAnim comes from the same list as the keys, which keeps the
// two in step.
NiFloatData* FloatData(std::initializer_list<std::pair<float, float>> keys)
{
    NiFloatData* data = new NiFloatData;
    data->ReplaceAnim(animtest::LinearFloats(keys), unsigned(keys.size()), KEYTYPE_LINEAR);
    return data;
}

NiPosData* PosData(std::initializer_list<std::pair<float, NiPoint3>> keys)
{
    NiPosData* data = new NiPosData;
    data->ReplaceAnim(animtest::LinearPositions(keys), unsigned(keys.size()), KEYTYPE_LINEAR);
    return data;
}

// A unit quad with texture coordinates (0..1).
NiTriShape* TexturedQuad()
{
    // The corners equal their texture coordinates and run counterclockwise from the origin, so
    // index 2 is (1, 1) and index 3 is (0, 1). The tests below rely on this order when they name
    // single vertices.
    NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    NiPoint2* uv = new NiPoint2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::uint16_t* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    return new NiTriShape(4, positions, nullptr, nullptr, uv, 2, list);
}

// Keyframe data: rotation about Z from 0 to 90 degrees, position along X
// from 0 to 4 and scale from 1 to -3, all over [0, 2].
NiKeyframeData* Keyframes()
{
    NiKeyframeData* data = new NiKeyframeData;
    NiRotKey* rot = animtest::Create<NiRotKey>(KEY_ROT, KEYTYPE_LINEAR, 2);
    rot->m_quat = NiQuaternion::IDENTITY;
    // The second key is reached through NiAnimKey::At and not by plain indexing, as keys of
    // different types differ in size.
    NiAnimKey::At(rot, 1)->m_fTime = 2;
    NiAnimKey::At(rot, 1)->m_quat.SetFromAngleAxis(0.5f * NI_PI, NiPoint3::UNIT_Z);
    data->ReplaceRotKeys(rot, 2, KEYTYPE_LINEAR);
    data->ReplacePosKeys(animtest::LinearPositions({{0, NiPoint3(0, 0, 0)}, {2, NiPoint3(4, 0, 0)}}), 2,
                         KEYTYPE_LINEAR);
    // The scale falls through zero on purpose: it is 1 - 2t, so -1 at time 1 and -2 at time 1.5.
    // Targets are expected to get the magnitude.
    data->ReplaceScaleKeys(animtest::LinearFloats({{0, 1}, {2, -3}}), 2, KEYTYPE_LINEAR);
    return data;
}

// The scene-file bytes with their version word replaced.
std::string WithVersion(std::string bytes, std::uint32_t version)
{
    // The version word sits directly after the newline that ends the text header. The string is
    // taken by value, so a caller can patch the same saved bytes again for another version.
    const std::size_t at = bytes.find('\n') + 1;
    std::memcpy(&bytes[at], &version, 4);
    return bytes;
}

} // namespace

TEST_F(ControllerTest, AlphaFollowsKeysThroughTheUpdateGuard)
{
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    NiPointer<NiAlphaController> alpha = new NiAlphaController;
    // With keys (0, 0) and (1, 1) alpha equals the clamped time, so each expected value can be
    // read off the update call.
    alpha->SetFloatData(FloatData({{0, 0}, {1, 1}}));
    alpha->SetBeginKeyTime(0);
    alpha->SetEndKeyTime(1);
    EXPECT_TRUE(alpha->AcceptsTarget(material));
    NiPointer<NiNode> node = new NiNode;
    EXPECT_FALSE(alpha->AcceptsTarget(node));
    alpha->SetTargetObject(material);

    // Read after the controller is attached, so the differences below count updates alone: one for
    // the two calls at 0.5, a second for time 2, which clamps to 1, and none for time 3, which
    // clamps to 1 as well.
    const unsigned int revision = material->GetRevisionID();
    alpha->UpdateAtTime(0.5f);
    EXPECT_FLOAT_EQ(material->GetAlpha(), 0.5f);
    alpha->UpdateAtTime(0.5f); // same time: nothing
    EXPECT_EQ(material->GetRevisionID(), revision + 1);
    alpha->UpdateAtTime(2); // clamped
    EXPECT_FLOAT_EQ(material->GetAlpha(), 1.0f);
    alpha->UpdateAtTime(3); // the clamped time is unchanged: skipped
    EXPECT_EQ(material->GetRevisionID(), revision + 2);

    // A copy shares the data and animates on its own.
    NiPointer<NiAlphaController> copy = static_cast<NiAlphaController*>(alpha->CreateCopy());
    // Equal pointers show that the keys are shared and not duplicated. The copy is then given a
    // material of its own, so its update to 0.25 cannot be mistaken for a write by the first
    // controller.
    EXPECT_EQ(copy->GetFloatData(), alpha->GetFloatData());
    NiPointer<NiMaterialProperty> other = new NiMaterialProperty;
    copy->SetTargetObject(other);
    copy->UpdateAtTime(0.25f);
    EXPECT_FLOAT_EQ(other->GetAlpha(), 0.25f);

    alpha->SetActive(false);
    // An active controller would set alpha to 0.1 here; the value stays at 1 from the last update
    // that ran.
    alpha->UpdateAtTime(0.1f);
    EXPECT_FLOAT_EQ(material->GetAlpha(), 1.0f);
}

TEST_F(ControllerTest, MaterialColorIsClampedAndSelected)
{
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    NiPointer<NiMaterialColorController> color = new NiMaterialColorController;
    // A single key gives the same colour at any time. Its components lie below, inside and above
    // the valid range, so clamping must turn (-1, 0.5, 2) into (0, 0.5, 1).
    color->SetPosData(PosData({{0, NiPoint3(-1, 0.5f, 2)}}));
    color->SetBeginKeyTime(0);
    color->SetEndKeyTime(0);
    color->SetField(NiMaterialColorController::EMISSIVE);
    color->SetTargetObject(material);
    const unsigned int revision = material->GetRevisionID();
    color->UpdateAtTime(1);
    EXPECT_EQ(material->GetEmittance(), NiColor(0, 0.5f, 1));
    EXPECT_EQ(material->GetRevisionID(), revision + 1);
    color->SetField(5); // names no colour
    color->UpdateAtTime(2);
    EXPECT_EQ(material->GetRevisionID(), revision + 1);
}

TEST_F(ControllerTest, KeyframesReachTheLocalTransform)
{
    NiPointer<NiNode> node = new NiNode;
    NiPointer<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(Keyframes());
    // Neither time was set by the test: SetData took the range 0 to 2 from the first and last
    // keys.
    EXPECT_EQ(keyframe->GetBeginKeyTime(), 0.0f);
    EXPECT_EQ(keyframe->GetEndKeyTime(), 2.0f);
    keyframe->SetTargetObject(node);
    keyframe->SetCycleType(NiTimeController::LOOP);
    struct Case {
        float time, angle, x, scale;
    };
    // At time 1.5 the fraction is 0.75, which gives an angle of 0.75 * 90 = 67.5 degrees, x = 3
    // and a scale of |1 - 3| = 2. Time 3 lies one second past the end of the two-second loop and
    // must match the row for time 1.
    const Case cases[] = {{0, 0, 0, 1},
                          {1, 0.25f * NI_PI, 2, 1},
                          {1.5f, 0.375f * NI_PI, 3, 2},
                          {3, 0.25f * NI_PI, 2, 1}}; // 3 loops to 1
    for (const Case& c : cases) {
        keyframe->UpdateAtTime(c.time);
        // Rotations are compared as matrices, because a quaternion and its negative stand for the
        // same rotation and would differ entry by entry.
        NiMatrix3 expected;
        NiQuaternion q;
        q.SetFromAngleAxis(c.angle, NiPoint3::UNIT_Z);
        q.ToRotation(expected);
        for (unsigned int r = 0; r < 3; ++r)
            for (unsigned int k = 0; k < 3; ++k)
                EXPECT_NEAR(node->GetRotate().GetEntry(r, k), expected.GetEntry(r, k), 2e-3f) << c.time;
        EXPECT_NEAR(node->GetTranslate().x, c.x, 1e-5f) << c.time;
        EXPECT_NEAR(node->GetScale(), c.scale, 1e-5f) << c.time; // |1 - 2t|: never negative
    }

    // Only position keys: rotation and scale stay.
    NiPointer<NiKeyframeData> positions = new NiKeyframeData;
    positions->ReplacePosKeys(animtest::LinearPositions({{0, NiPoint3(1, 2, 3)}}), 1, KEYTYPE_LINEAR);
    keyframe->SetData(positions);
    // A scale that no key produces, so an unwanted write to it would show.
    node->SetScale(7);
    keyframe->UpdateAtTime(5);
    EXPECT_EQ(node->GetTranslate(), NiPoint3(1, 2, 3));
    EXPECT_EQ(node->GetScale(), 7.0f);

    // A forced update runs at the same time once; an inactive one never.
    node->SetTranslate(NiPoint3::ZERO);
    // The translation was zeroed by hand just before, which tells the two outcomes apart: a
    // skipped update leaves zero and one that runs writes (1, 2, 3) again.
    keyframe->UpdateAtTime(5);
    EXPECT_EQ(node->GetTranslate(), NiPoint3::ZERO);
    keyframe->SetForceUpdate(true);
    keyframe->UpdateAtTime(5);
    EXPECT_EQ(node->GetTranslate(), NiPoint3(1, 2, 3));
    // The update that ran has cleared the flag, so forcing lasts for one update and has to be
    // requested again.
    EXPECT_FALSE(keyframe->GetForceUpdate());
    node->SetTranslate(NiPoint3::ZERO);
    keyframe->SetActive(false);
    keyframe->SetForceUpdate(true);
    // Both reasons to run are present, a new time and the force flag, and being inactive still
    // wins over them.
    keyframe->UpdateAtTime(6);
    EXPECT_EQ(node->GetTranslate(), NiPoint3::ZERO);

    // No data: untouched.
    NiPointer<NiKeyframeController> empty = new NiKeyframeController;
    empty->SetTargetObject(node);
    empty->UpdateAtTime(1);
    EXPECT_EQ(node->GetTranslate(), NiPoint3::ZERO);
}

TEST_F(ControllerTest, RangeCopyAndSharedData)
{
    NiPointer<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(Keyframes());
    NiPointer<NiKeyframeController> copy = static_cast<NiKeyframeController*>(keyframe->CreateCopy());
    // A plain copy points at the same key data as its source, whereas the range copy below holds
    // keys cut down to its range.
    EXPECT_EQ(copy->GetData(), keyframe->GetData());
    EXPECT_EQ(copy->GetPriority(), -1);

    // The position keys are at 0 and 2. A range from 1 to 2 drops the first and moves the second
    // back by the range's begin, 2 - 1 = 1, which is also the new end time.
    NiPointer<NiTimeController> range = keyframe->CreateRangeCopy({1, 2, 1});
    NiKeyframeController* part = static_cast<NiKeyframeController*>(range.Get());
    EXPECT_EQ(part->GetCycleType(), NiTimeController::LOOP);
    EXPECT_EQ(part->GetEndKeyTime(), 1.0f);
    EXPECT_EQ(part->GetData()->GetNumPosKeys(), 1u); // the key at 2, now at 1
}

// Keyframe, morpher and float data get range keys from files of 4.1.0.12 and
// older; newer files keep their keys.
TEST_F(ControllerTest, RangeKeysForOlderFiles)
{
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    // One key at 0.5, inside the controller's range of 0 to 2, leaves both ends without a key.
    // Filling them gives keys at 0, 0.5 and 2, the count of 3 expected for the older version.
    data->ReplacePosKeys(animtest::LinearPositions({{0.5f, NiPoint3(1, 0, 0)}}), 1, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(data);
    keyframe->SetBeginKeyTime(0);
    keyframe->SetEndKeyTime(2);
    NiPointer<NiMorphData> morph = new NiMorphData;
    morph->SetTargets(1, 1);
    NiPointer<NiGeomMorpherController> morpher = new NiGeomMorpherController;
    morpher->SetMorphData(morph);
    morpher->SetBeginKeyTime(0);
    morpher->SetEndKeyTime(2);
    // Saved once and loaded under two version numbers. The records are identical both times, so a
    // difference in key counts comes from what the load does for that version.
    const std::string bytes = sceneio::SaveObjects({keyframe, morpher});
    struct Case {
        std::uint32_t version;
        unsigned int posKeys, weightKeys;
    };
    // The keyless morph target gets a zero key at time 0, the range's begin.
    for (const Case& c : {Case{NiMakeVersion(4, 1, 0, 12), 3, 1}, Case{NiMakeVersion(4, 2, 0, 0), 1, 0}}) {
        NiStream stream;
        ASSERT_TRUE(animtest::Load(stream, WithVersion(bytes, c.version))) << NiStream::GetLastErrorMessage();
        // The casts depend on the order of the saved list: the keyframe controller is object 0 and
        // the morpher object 1.
        auto* k = static_cast<NiKeyframeController*>(stream.GetObjectAt(0));
        auto* m = static_cast<NiGeomMorpherController*>(stream.GetObjectAt(1));
        EXPECT_EQ(k->GetData()->GetNumPosKeys(), c.posKeys) << std::hex << c.version;
        EXPECT_EQ(m->GetMorphData()->GetTarget(0)->m_uiNumKeys, c.weightKeys) << std::hex << c.version;
    }
}

TEST_F(ControllerTest, FlipBookShowsEachFrameInTurn)
{
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    NiPointer<NiFlipController> flip = new NiFlipController;
    flip->SetFlipStartTime(0);
    flip->SetBeginKeyTime(0);
    flip->SetSecondsPerFrame(0.25f);
    NiPointer<NiTexture> frames[4];
    for (NiPointer<NiTexture>& frame : frames) {
        frame = static_cast<NiTexture*>(NiSourceTexture::CreateObject());
        flip->AddTexture(frame);
    }
    // The end time was never set. It follows from the frames added: 4 frames of 0.25 seconds end
    // at 1.
    EXPECT_EQ(flip->GetEndKeyTime(), 1.0f);
    flip->SetCycleType(NiTimeController::LOOP);
    flip->SetTargetObject(texturing);
    // The base map starts without a texture, so whatever the loop below reads from it was put
    // there by the controller.
    texturing->SetBaseTexture(nullptr);
    struct Case {
        float time;
        unsigned int frame;
    };
    // The frame is the time divided by 0.25 and rounded down: 0.3 gives 1.2 and frame 1, 0.9 gives
    // 3.6 and frame 3. Time 1.1 loops to 0.1 and so returns to frame 0.
    for (const Case& c : {Case{0.1f, 0}, Case{0.3f, 1}, Case{0.6f, 2}, Case{0.9f, 3}, Case{1.1f, 0}}) {
        flip->UpdateAtTime(c.time);
        EXPECT_EQ(flip->GetCurrentIndex(), c.frame) << c.time;
        EXPECT_EQ(texturing->GetBaseMap()->GetTexture(), frames[c.frame].Get()) << c.time;
    }
    // At the very end of a clamped range: the last frame, not one past it.
    flip->SetCycleType(NiTimeController::CLAMP);
    // Time 5 clamps to the end time 1, and 1 / 0.25 = 4 would index past the four frames, so the
    // index has to be held at 3.
    flip->UpdateAtTime(5);
    EXPECT_EQ(flip->GetCurrentIndex(), 3u);

    // No frames: nothing happens.
    NiPointer<NiFlipController> none = new NiFlipController;
    none->SetTargetObject(texturing);
    // With an empty list there is no index to pick, and the base map must keep the last frame set
    // by the other controller.
    none->UpdateAtTime(1);
    EXPECT_EQ(texturing->GetBaseMap()->GetTexture(), frames[3].Get());
}

TEST_F(ControllerTest, TextureCoordinatesChangeWhenDrawn)
{
    NiPointer<NiTriShape> quad = TexturedQuad();
    // The quad is drawn directly and not as part of a scene, so its property state is brought up
    // to date here before the first Draw.
    quad->UpdatePropertyState();
    NiPointer<NiUVData> data = new NiUVData;
    data->ReplaceAnim(NiUVData::U_OFFSET, animtest::LinearFloats({{0, 0}, {1, 0.5f}}), 2, KEYTYPE_LINEAR);
    data->ReplaceAnim(NiUVData::V_TILING, animtest::LinearFloats({{0, 1}, {1, 2}}), 2, KEYTYPE_LINEAR);
    NiPointer<NiUVController> uv = new NiUVController;
    uv->SetUVData(data);
    uv->SetTargetObject(quad);
    // Points into the live geometry, so later checks through it see what Draw wrote in place.
    NiPoint2* coords = quad->GetModelData()->GetTextureSet(0);

    uv->UpdateAtTime(1);
    EXPECT_EQ(coords[2].x, 1.0f); // not drawn yet
    // Cleared so that the texture bit checked after the draw can only have been set by that draw.
    quad->GetModelData()->SetChangeFlags(0);
    quad->Draw(m_spCamera);
    // U moves by -0.5; V doubles about 0.5.
    EXPECT_FLOAT_EQ(coords[2].x, 0.5f);
    EXPECT_FLOAT_EQ(coords[0].x, -0.5f);
    // Tiling keeps the centre 0.5 in place: V = 1 becomes (1 - 0.5) * 2 + 0.5 = 1.5 and V = 0
    // becomes (0 - 0.5) * 2 + 0.5 = -0.5.
    EXPECT_FLOAT_EQ(coords[2].y, 1.5f);
    EXPECT_FLOAT_EQ(coords[0].y, -0.5f);
    EXPECT_TRUE(quad->GetModelData()->GetChangeFlags() & NiGeometryData::TEXTURE_MASK);

    // Drawing again without a new time changes nothing; going back to time
    // 0 undoes the change.
    quad->Draw(m_spCamera);
    // Applying the offset a second time would have moved this coordinate on to 0.
    EXPECT_FLOAT_EQ(coords[2].x, 0.5f);
    uv->UpdateAtTime(0);
    quad->Draw(m_spCamera);
    // The coordinates return by arithmetic on the changed values, hence a tolerance here and not
    // an exact comparison.
    EXPECT_NEAR(coords[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(coords[2].y, 1.0f, 1e-6f);

    // A tiling of 0 leaves its axis alone.
    data->ReplaceAnim(NiUVData::V_TILING, animtest::LinearFloats({{0, 0}, {1, 0}}), 2, KEYTYPE_LINEAR);
    // Both tiling keys are 0, so the value is 0 at this time too. Scaling by it would collapse
    // each V to 0.5 and nothing could recover the spread afterwards; the finite check also catches
    // a division by zero.
    uv->UpdateAtTime(0.5f);
    quad->Draw(m_spCamera);
    EXPECT_TRUE(std::isfinite(coords[2].y));
    EXPECT_NEAR(coords[2].y, 1.0f, 1e-6f);
}

TEST_F(ControllerTest, MorphingHappensOnDraw)
{
    NiPointer<NiTriShape> quad = TexturedQuad();
    quad->UpdatePropertyState();
    NiPointer<NiMorphData> data = new NiMorphData;
    data->SetTargets(2, 3); // fewer vertices than the quad's 4
    for (unsigned int v = 0; v < 3; ++v) {
        data->GetTarget(0)->m_aVerts[v] = NiPoint3(float(v), 1, 0);
        data->GetTarget(1)->m_aVerts[v] = NiPoint3(0, 0, 2);
    }
    // Only target 1 gets keys. Its weight equals the time, while target 0 stays keyless and takes
    // the weight that the relative setting implies: 1 when relative, 0 when not.
    data->ReplaceTargetKeys(1, animtest::LinearFloats({{0, 0}, {1, 1}}), 2, KEYTYPE_LINEAR);
    NiPointer<NiGeomMorpherController> morpher = new NiGeomMorpherController;
    morpher->SetMorphData(data);
    morpher->SetBeginKeyTime(0);
    morpher->SetEndKeyTime(1);
    NiPointer<NiNode> node = new NiNode;
    // A node has no vertices to morph, so attaching to it must leave the controller without a
    // target instead of with an unusable one.
    morpher->SetTargetObject(node); // not geometry: no target
    EXPECT_EQ(morpher->GetTarget(), nullptr);
    morpher->SetTargetObject(quad);
    NiPoint3* vertices = quad->GetModelData()->GetVertices();

    morpher->UpdateAtTime(0.5f);
    EXPECT_EQ(vertices[1], NiPoint3(1, 0, 0)); // not drawn: untouched
    // Set after UpdateAtTime and still effective, because the blend is worked out during Draw.
    data->SetRelativeTargets(true);
    quad->Draw(m_spCamera);
    // Vertex 1 is 1 * (1, 1, 0) + 0.5 * (0, 0, 2) = (1, 1, 1).
    EXPECT_EQ(vertices[1], NiPoint3(1, 1, 1)); // target 0 at weight 1, target 1 at 0.5
    EXPECT_EQ(vertices[3], NiPoint3(0, 1, 0)); // past the targets' vertices: untouched
    // Draw has used up the pending update, so another draw at the same time has no morphing left
    // to do.
    EXPECT_FALSE(morpher->NeedsUpdate());

    // Not relative, all weights 0: every morphed vertex at the origin.
    data->SetRelativeTargets(false);
    morpher->UpdateAtTime(0);
    quad->Draw(m_spCamera);
    EXPECT_EQ(vertices[1], NiPoint3(0, 0, 0));

    // Withheld positions are not written.
    quad->GetModelData()->SetDataFlags(NiGeometryData::POSITIONS_WITHHELD);
    // At time 1 target 1 has full weight and would move vertex 1 to (0, 0, 2), so finding it still
    // at the origin proves that nothing was written.
    morpher->UpdateAtTime(1);
    quad->Draw(m_spCamera);
    EXPECT_EQ(vertices[1], NiPoint3(0, 0, 0));
}

TEST_F(ControllerTest, PathByFractionAndByArcLength)
{
    // Straight path of length 10 whose keys sit at fractions 0, 0.8 and 1.
    NiPointer<NiPosData> path =
        PosData({{0, NiPoint3(0, 0, 0)}, {0.8f, NiPoint3(2, 0, 0)}, {1, NiPoint3(10, 0, 0)}});
    NiPointer<NiNode> node = new NiNode;
    NiPointer<NiPathController> controller = new NiPathController(path, FloatData({{0, 0}, {1, 1}}));
    controller->SetData(path, FloatData({{0, 0}, {1, 1}}));
    controller->SetBeginKeyTime(0);
    controller->SetEndKeyTime(1);
    controller->SetTargetObject(node);
    // By fraction, 0.4 is half of the first segment's span of 0 to 0.8. That segment covers only 2
    // units of the path, so x is 1 and not 4.
    controller->UpdateAtTime(0.4f); // half way to the key at 0.8
    EXPECT_NEAR(node->GetTranslate().x, 1.0f, 1e-5f);

    EXPECT_NEAR(controller->ComputeCurveLength(), 10.0f, 1e-4f);
    controller->SetFlagBits(NiPathController::CONSTANT_VELOCITY, true);
    // The stored lengths are marked out of date so that they are worked out before the first
    // lookup by distance.
    controller->SetFlagBits(NiPathController::CURVE_LENGTH_DIRTY, true);
    // Fractions now count along the length of 10. For 0.4 the distance is 4, which is 2 units into
    // the second segment of length 8, so u is 0.25 and x = 2 + 0.25 * 8 = 4. For 0.1 the first
    // segment is used with u at 0.5.
    for (float p : {0.1f, 0.4f, 0.9f}) {
        unsigned int i, j;
        float u;
        controller->GetPercentSegment(p, i, j, u);
        NiPoint3 at;
        // Interpolates between the two returned keys directly, so the segment and u are checked
        // without moving a target.
        NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)
            ->m_pfnInterpolate(u, NiAnimKey::At(path->GetGroup().m_pkKeys, i),
                               NiAnimKey::At(path->GetGroup().m_pkKeys, j), &at);
        EXPECT_NEAR(at.x, 10.0f * p, 1e-3f) << p;
    }

    // Fewer than two position keys: the target stays where it is.
    NiPointer<NiPathController> single =
        new NiPathController(PosData({{0, NiPoint3(5, 5, 5)}}), FloatData({{0, 0}, {1, 1}}));
    single->SetBeginKeyTime(0);
    single->SetEndKeyTime(1);
    node->SetTranslate(NiPoint3(1, 1, 1));
    single->SetTargetObject(node);
    // The lone key at (5, 5, 5) would be obvious in the translation if it were applied.
    single->UpdateAtTime(0.5f);
    EXPECT_EQ(node->GetTranslate(), NiPoint3(1, 1, 1));
}

// A quarter circle of radius 2 as one Bezier segment: the arc length by
// quadrature is close to pi, and a vertical path still gets a rotation.
TEST_F(ControllerTest, PathLengthAndFrames)
{
    NiBezierPosKey* keys = animtest::Create<NiBezierPosKey>(KEY_POS, KEYTYPE_BEZIER, 2);
    NiBezierPosKey* k1 = NiAnimKey::At(keys, 1);
    // A cubic's end tangent is three times the distance to its control point. For a quarter circle
    // that distance is 4/3 * (sqrt(2) - 1) of the radius, so the tangent is 4 * (sqrt(2) - 1) =
    // 1.6568542 per unit of radius.
    const float k = 2.0f * 1.6568542f; // tangent of the usual quarter-circle cubic, radius 2
    keys->m_Pos = NiPoint3(2, 0, 0);
    keys->m_OutTan = NiPoint3(0, k, 0);
    k1->m_fTime = 1;
    k1->m_Pos = NiPoint3(0, 2, 0);
    k1->m_InTan = NiPoint3(-k, 0, 0);
    // Runs once times, positions and tangents are filled in, since the derived values are computed
    // from them and would otherwise describe another curve.
    NiKeyOps::ComputeDerived(KEY_POS, KEYTYPE_BEZIER, keys, 2);
    NiPointer<NiPosData> arc = new NiPosData;
    arc->ReplaceAnim(keys, 2, KEYTYPE_BEZIER);
    NiPointer<NiPathController> controller = new NiPathController;
    controller->SetData(arc, FloatData({{0, 0}, {1, 1}}));
    // A quarter of a circle of radius 2 has length 2 * pi / 2 = pi. The tolerance covers both the
    // cubic's small deviation from a true circle and the numeric integration.
    EXPECT_NEAR(controller->ComputeCurveLength(), NI_PI, 2e-3f);
    EXPECT_GT(controller->GetMaxCurvature(), 0.0f);

    // Follow without the curve's own frame: tangent first, level side.
    NiMatrix3 m;
    // At the start of the segment the arc leaves (2, 0, 0) along +Y. Column 0 must hold that
    // direction, and column 1 must have no Z part.
    controller->ComputeOrientation(0, 1, 0.0f, m);
    NiPoint3 tangent, side;
    m.GetColumn(0, tangent);
    m.GetColumn(1, side);
    animtest::ExpectNear(tangent, NiPoint3(0, 1, 0));
    EXPECT_NEAR(side.z, 0.0f, 1e-6f);
    // Banking a straight segment turns nothing.
    NiPointer<NiPathController> straight = new NiPathController;
    // The path runs along Z, parallel to the usual up direction, where a side vector built from
    // the two would have zero length. Unit columns show that another direction was used.
    straight->SetData(PosData({{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(0, 0, 5)}}), FloatData({{0, 0}}));
    straight->SetFlagBits(NiPathController::BANK, true);
    straight->SetMaxBankAngle(1.0f);
    straight->ComputeOrientation(0, 1, 0.5f, m);
    for (unsigned int c = 0; c < 3; ++c) {
        NiPoint3 column;
        m.GetColumn(c, column);
        EXPECT_NEAR(column.Length(), 1.0f, 1e-5f) << "column " << c << " of a vertical path";
    }
}

TEST_F(ControllerTest, LookAt)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> eye = new NiNode;
    NiPointer<NiNode> target = new NiNode;
    root->AttachChild(eye);
    root->AttachChild(target);
    NiPointer<NiLookAtController> look = new NiLookAtController;
    look->SetLookAt(target);
    look->SetTargetObject(eye);
    // Column 2 of the eye's rotation is the one that has to point at the target.
    look->SetAxis(2);
    look->SetFlip(true);

    struct Case {
        NiPoint3 at;
    };
    // Ahead, straight up (Y becomes the up axis), straight down.
    for (const NiPoint3& at : {NiPoint3(5, 0, 0), NiPoint3(0, 0, 5), NiPoint3(0, 0, -5)}) {
        target->SetTranslate(at);
        // The target was moved by its local translation only; this brings the world transforms up
        // to date before the controller computes a direction from them.
        root->Update(0);
        look->UpdateAtTime(1);
        NiPoint3 axis;
        eye->GetRotate().GetColumn(2, axis);
        // Each position is 5 units from the eye at the origin, so multiplying by 0.2 gives the
        // unit direction.
        animtest::ExpectNear(axis, at * 0.2f);
        for (unsigned int c = 0; c < 3; ++c) {
            NiPoint3 column;
            eye->GetRotate().GetColumn(c, column);
            EXPECT_NEAR(column.Length(), 1.0f, 1e-5f);
        }
    }

    // On top of the object: identity.
    target->SetTranslate(NiPoint3(0.01f, 0, 0));
    root->Update(0);
    look->UpdateAtTime(2);
    EXPECT_EQ(eye->GetRotate(), NiMatrix3::IDENTITY);

    // Inactive: untouched.
    target->SetTranslate(NiPoint3(5, 0, 0));
    root->Update(0);
    look->SetActive(false);
    // The target is now 5 units away along X and would turn an active controller's object, so an
    // unchanged identity shows that the update did not run.
    look->UpdateAtTime(3);
    EXPECT_EQ(eye->GetRotate(), NiMatrix3::IDENTITY);
}

// The look-at object is not counted: a file whose look-at object nothing
// keeps fails its load rather than leave the controller on a freed object.
TEST_F(ControllerTest, LookAtObjectMustOutliveTheLoad)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> stray = new NiNode;
    NiPointer<NiLookAtController> look = new NiLookAtController;
    look->SetLookAt(stray);
    look->SetTargetObject(root);
    NiStream stream;
    // Only the root is listed at the top level. The stray node is reached through the look-at link
    // alone, which keeps no reference, so nothing would hold it once loading ends.
    EXPECT_FALSE(animtest::Load(stream, sceneio::SaveObjects({root})));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);

    // Listing the stray node as a second top-level object makes the stream hold it, and the same
    // link is then accepted.
    ASSERT_TRUE(animtest::Load(stream, sceneio::SaveObjects({root, stray})))
        << NiStream::GetLastErrorMessage();
    auto* loaded = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    auto* loadedLook = NiDynamicCast<NiLookAtController>(loaded->GetControllers());
    ASSERT_NE(loadedLook, nullptr);
    EXPECT_EQ(loadedLook->GetLookAt(), stream.GetObjectAt(1));
}

// A texture whose own chain holds a flip-book of itself: a loop of counted
// links. Left unreferenced by the file, or linked by a load that then fails,
// it is released with every other object the load made.
TEST_F(ControllerTest, ChainLoopsALoadLetsGoAreReleased)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiTexture> texture = static_cast<NiTexture*>(NiSourceTexture::CreateObject());
    NiPointer<NiFlipController> flip = new NiFlipController;
    flip->AddTexture(texture);
    // This closes the loop: the texture's controller chain holds the flip-book, whose frame list
    // holds the texture.
    flip->SetTargetObject(texture);
    std::string unreferenced = sceneio::SaveObjects({root, texture});
    const std::uint32_t none = NiStream::NULL_LINK_ID;
    // The top-level list ends the file, so its last entry is the final four bytes. With a null
    // link there, the loaded texture is held by nothing but its own loop.
    std::memcpy(&unreferenced[unreferenced.size() - 4], &none, 4); // the texture's top-level entry

    // A look-at object that is not kept fails the load after the links.
    NiPointer<NiLookAtController> look = new NiLookAtController;
    look->SetLookAt(new NiNode);
    look->SetTargetObject(root);
    const std::string failing = sceneio::SaveObjects({root, texture});
    // Done after both saves, which need the links in place. Detaching the flip-book breaks the
    // loop among the test's own objects, whose counted links would otherwise keep each other alive
    // when the pointers go.
    look->SetTargetObject(nullptr);
    flip->SetTargetObject(nullptr);

    // Taken with the test's own objects already made, so anything above this number was created by
    // a load and is still alive.
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    {
        NiStream stream;
        ASSERT_TRUE(animtest::Load(stream, unreferenced)) << NiStream::GetLastErrorMessage();
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + 1); // the root
        // This load makes and links its objects before it fails, so the loop exists by then and
        // has to be taken apart as well.
        EXPECT_FALSE(animtest::Load(stream, failing));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
    }
    // With the stream gone its hold on the root ends too, and the count must be back exactly where
    // it began.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

// Every controller class saves, loads, compares equal and saves again to
// the same bytes, attached to a small scene.
TEST_F(ControllerTest, ScenesWithEveryControllerRoundTrip)
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("root");
    NiPointer<NiNode> child = new NiNode;
    // The sequence further down finds its object by this name, in the built scene and again in the
    // loaded one.
    child->SetName("child");
    root->AttachChild(child);
    NiPointer<NiTriShape> quad = TexturedQuad();
    root->AttachChild(quad);
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    quad->AttachProperty(material);
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    quad->AttachProperty(texturing);

    NiPointer<NiAlphaController> alpha = new NiAlphaController;
    alpha->SetFloatData(FloatData({{0, 1}, {1, 0}}));
    alpha->SetTargetObject(material);
    NiPointer<NiMaterialColorController> color = new NiMaterialColorController;
    color->SetPosData(PosData({{0, NiPoint3(1, 0, 0)}}));
    color->SetField(NiMaterialColorController::DIFFUSE);
    color->SetTargetObject(material);
    NiPointer<NiFlipController> flip = new NiFlipController;
    flip->AddTexture(static_cast<NiTexture*>(NiSourceTexture::CreateObject()));
    flip->SetTargetObject(texturing);
    NiPointer<NiUVController> uv = new NiUVController;
    NiPointer<NiUVData> uvData = new NiUVData;
    uvData->ReplaceAnim(NiUVData::U_OFFSET, animtest::LinearFloats({{0, 0}, {1, 1}}), 2, KEYTYPE_LINEAR);
    uv->SetUVData(uvData);
    uv->SetTargetObject(quad);
    NiPointer<NiGeomMorpherController> morpher = new NiGeomMorpherController;
    NiPointer<NiMorphData> morph = new NiMorphData;
    morph->SetTargets(1, 4);
    morpher->SetMorphData(morph);
    morpher->SetAlwaysUpdate(true);
    morpher->SetTargetObject(quad);
    NiPointer<NiKeyframeController> keyframe = new NiKeyframeController;
    keyframe->SetData(Keyframes());
    keyframe->SetTargetObject(child);
    NiPointer<NiLookAtController> look = new NiLookAtController;
    // The quad is a child of the root, which keeps it alive after loading as the uncounted look-at
    // link requires.
    look->SetLookAt(quad);
    look->SetAxis(1);
    look->SetTargetObject(child);
    NiPointer<NiPathController> path = new NiPathController;
    path->SetData(PosData({{0, NiPoint3(0, 0, 0)}, {1, NiPoint3(1, 1, 0)}}), FloatData({{0, 0}, {2, 1}}));
    path->SetFlagBits(NiPathController::FOLLOW | NiPathController::BANK, true);
    path->SetMaxBankAngle(0.3f);
    path->SetTargetObject(child);
    NiPointer<NiKeyframeManager> manager = new NiKeyframeManager;
    NiPointer<NiSequence> sequence = new NiSequence("walk");
    NiPointer<NiKeyframeController> walk = new NiKeyframeController;
    walk->SetData(Keyframes());
    sequence->AddObject("child", walk);
    // The manager is attached before the sequence is added, since binding looks for the named
    // objects below the manager's target.
    manager->SetTargetObject(root);
    // Bound, as a loaded scene binds it: the controller joins the child's chain.
    ASSERT_TRUE(manager->AddSequence(sequence, true));
    EXPECT_EQ(walk->GetTarget(), child.Get());

    std::string bytes;
    NiPointer<NiNode> loaded = animtest::RoundTrip<NiNode>(root, &bytes);
    ASSERT_TRUE(loaded) << NiStream::GetLastErrorMessage();
    EXPECT_TRUE(loaded->IsSameAs(root));
    // Saving the loaded scene must give identical bytes, a stricter check than IsSameAs because
    // the order of objects and links counts too.
    EXPECT_EQ(sceneio::SaveObjects({loaded}), bytes);

    // The loaded manager bound its sequence to the loaded child.
    NiKeyframeManager* loadedManager =
        static_cast<NiKeyframeManager*>(loaded->FindControllerOfType(&NiKeyframeManager::ms_kTypeRecord));
    ASSERT_NE(loadedManager, nullptr);
    NiSequence* loadedSequence = loadedManager->GetSequence("walk");
    ASSERT_NE(loadedSequence, nullptr);
    // The child was attached to the root first, so it is at index 0. Comparing against the loaded
    // root's child rules out a binding to the source scene.
    EXPECT_EQ(loadedSequence->GetObject(0), loaded->GetAt(0));
}
