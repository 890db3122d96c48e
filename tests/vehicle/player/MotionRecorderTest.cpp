// The time trial's ghost recorder and the ghost's look: samples one interval apart with
// interpolated poses, short laps, playback that loops, the ghost shown only
// while it plays, and a recording that runs over its limit.
#include "vehicle/player/VehicleMotionRecorder.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "support/CubeShape.h"
#include "vehicle/player/AppGhostVehicle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets its own car and ghost, each with a bare node, and a recorder made by the type to
// join them. The tests place the car by hand and pass the clock in, so the samples depend on
// nothing but the poses and times given to Record and Play.
struct RecorderFixture : ::testing::Test {
    void SetUp() override
    {
        car = new CVoskGameObject(VoskString("car"), nullptr);
        car->SetNode(new NiNode, 0);
        ghost = new CVoskGameObject(VoskString("ghost"), nullptr);
        ghost->SetNode(new NiNode, 0);
        // The raw pointers are for use in the tests, the handles hold the objects. The handles are
        // declared after the type, so they let go before it is destroyed, the recorder's first.
        holdCar = car;
        holdGhost = ghost;
        holdRecorder = recorder = type.CreateRecorder(car, ghost);
    }
    // The turn is in radians about z. The closing Update carries the local pose into the node's
    // world transform; without it the world pose would still be that of the last move.
    void MoveCar(float x, float turn = 0.0f)
    {
        NiMatrix3 r;
        r.SetRotationZ(turn);
        car->GetNode()->SetRotate(r);
        car->GetNode()->SetTranslate(NiPoint3(x, 0, 0));
        car->GetNode()->Update(0.0f, true);
    }

    CVehicleMotionRecorderType type;
    CVoskGameObject* car = nullptr;
    CVoskGameObject* ghost = nullptr;
    CVehicleMotionRecorder* recorder = nullptr;
    CVoskGameObjectHandle holdCar, holdGhost, holdRecorder;
};

TEST_F(RecorderFixture, SamplesLieOneIntervalApartOnTheWayToTheCar)
{
    // SetUp leaves the ghost's node alone, so it is the making of the recorder that hides it.
    EXPECT_TRUE(ghost->GetNode()->GetAppCulled());
    recorder->StartRecording(0.0f);
    MoveCar(0.0f);
    recorder->Record(0.0f);
    // The first Record after a start stores sample 0 at once, without waiting for an interval to
    // pass.
    ASSERT_EQ(recorder->GetRecordingBuffer()->GetCount(), 1u);
    // No time passed, or less than two intervals: nothing more.
    recorder->Record(0.0f);
    MoveCar(3.0f);
    // The interval is 0.2 s, so 0.35 s is short of the 0.4 s that a new sample needs. The stop at
    // x = 3 leaves no trace in the buffer.
    recorder->Record(0.35f);
    EXPECT_EQ(recorder->GetRecordingBuffer()->GetCount(), 1u);
    // A long frame (1.0 s at 10 m/s): samples at 0.2, 0.4, 0.6 on the way.
    MoveCar(10.0f, 0.6f);
    recorder->Record(1.0f);
    const CVehicleMotionBuffer* buffer = recorder->GetRecordingBuffer();
    ASSERT_EQ(buffer->GetCount(), 4u);
    // Sample 1 lies 0.2 s into the 1.0 s since sample 0: 0.2 / 1.0 of the way from 0 to 10 is 2.
    EXPECT_NEAR(buffer->GetItem(1).m_kPosition.x, 2.0f, 1e-4f);
    // Each sample a fraction of the rest of the way from the one before.
    EXPECT_NEAR(buffer->GetItem(2).m_kPosition.x, 2.0f + 8.0f * (0.2f / 0.8f), 1e-4f);
    // Sample 0 was taken before the turn, so the check starts at 1. The angle's size is compared
    // without its sign, which depends on the matrix convention.
    for (std::uint32_t i = 1; i < buffer->GetCount(); ++i) {
        const NiMatrix3 r = buffer->GetItem(i).m_kRotation;
        const float angle = std::fabs(std::atan2(r.GetEntry(1, 0), r.GetEntry(0, 0)));
        EXPECT_GT(angle, 0.0f);
        EXPECT_LT(angle, 0.6f);
    }
}

TEST_F(RecorderFixture, ShortLapPlaysItsOneSampleEveryFrame)
{
    MoveCar(5.0f);
    recorder->StartRecording(0.0f);
    recorder->Record(0.0f);
    // 0.3 s is under two intervals, so this call adds nothing and the lap ends with sample 0
    // alone.
    recorder->Record(0.3f);
    recorder->NewLap();
    ASSERT_EQ(recorder->GetPlaybackBuffer()->GetCount(), 1u);
    recorder->StartPlayback(0.3f);
    // With one sample there is no second pose to blend towards. The times run from the start of
    // playback to 0.3 s past it, more than one interval, and the pose has to hold throughout.
    for (float t : {0.3f, 0.4f, 0.5f, 0.6f}) {
        recorder->Play(t);
        EXPECT_FLOAT_EQ(ghost->GetNode()->GetTranslate().x, 5.0f);
    }
    EXPECT_FALSE(ghost->GetNode()->GetAppCulled());
    recorder->StopPlayback();
    EXPECT_TRUE(ghost->GetNode()->GetAppCulled());
}

TEST_F(RecorderFixture, PlaybackInterpolatesAndLoops)
{
    recorder->StartRecording(0.0f);
    // The car moves 1 m every 0.1 s, so neighbouring samples differ in x and a blend between them
    // can be told from either one.
    for (int i = 0; i <= 10; ++i) {
        MoveCar(static_cast<float>(i));
        recorder->Record(0.1f * static_cast<float>(i));
    }
    recorder->NewLap();
    const std::uint32_t count = recorder->GetPlaybackBuffer()->GetCount();
    // The expectations below work from the count read back, so the exact number of samples is left
    // open.
    ASSERT_GE(count, 3u);
    // Playback counts from its own start time: 10.0 here stands for the lap's time 0.
    recorder->StartPlayback(10.0f);
    recorder->Play(10.0f); // the first frame shows sample 0
    EXPECT_FLOAT_EQ(recorder->GetGhostPose().m_kPosition.x, 0.0f);
    // 0.1 s is half of the 0.2 s interval, hence the midpoint of samples 0 and 1.
    recorder->Play(10.1f);
    const float half = (recorder->GetPlaybackBuffer()->GetItem(0).m_kPosition.x +
                        recorder->GetPlaybackBuffer()->GetItem(1).m_kPosition.x) /
                       2.0f;
    EXPECT_NEAR(recorder->GetGhostPose().m_kPosition.x, half, 1e-4f);
    // Past the end: that frame shows the last sample, the next one starts
    // again from sample 0.
    recorder->Play(10.0f + 0.2f * static_cast<float>(count));
    EXPECT_FLOAT_EQ(recorder->GetGhostPose().m_kPosition.x,
                    recorder->GetPlaybackBuffer()->GetItem(count - 1).m_kPosition.x);
    recorder->Play(20.0f);
    EXPECT_FLOAT_EQ(recorder->GetGhostPose().m_kPosition.x, 0.0f);
}

TEST_F(RecorderFixture, ARecordingOverTheLimitIsNeverTheGhost)
{
    recorder->StartRecording(0.0f);
    recorder->Record(0.0f);
    // A good lap of one sample becomes the ghost first, so that there is something for the
    // overflowing lap to leave in place.
    recorder->NewLap();
    const CVehicleMotionBuffer* kept = recorder->GetPlaybackBuffer();
    recorder->StartRecording(0.0f);
    recorder->Record(0.0f);
    // Far more than 65535 intervals in one frame.
    recorder->Record(0.2f * 70000.0f);
    EXPECT_TRUE(recorder->HasOverflowed());
    EXPECT_FALSE(recorder->IsRecording());
    // The buffer is filled up to its limit and recording stops there by itself, with the overflow
    // flag set for NewLap to go by.
    EXPECT_EQ(recorder->GetRecordingBuffer()->GetCount(), CVehicleMotionBuffer::kMaxSamples);
    // NewLap would otherwise hand the recording over to playback. The pointer is compared, so the
    // ghost must still play the very same buffer.
    recorder->NewLap();
    EXPECT_EQ(recorder->GetPlaybackBuffer(), kept);
}

} // namespace

namespace {

// The ghost's look: every part see-through, the node blending with 0x2201.
TEST(GhostLookTest, MakeTranslucentReachesEveryPart)
{
    // The shape sits two levels below the root, so a walk over the root's direct children alone
    // would miss it.
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> inner = new NiNode;
    NiTriShape* body = MakeCubeShape(1.0f);
    auto* material = new NiMaterialProperty;
    material->SetAlpha(0.8f);
    auto* blend = new NiAlphaProperty;
    auto* colours = new NiVertexColorProperty;
    body->AttachProperty(material);
    body->AttachProperty(blend);
    body->AttachProperty(colours);
    inner->AttachChild(body);
    root->AttachChild(inner);
    // Read after SetAlpha above, so that a difference later comes from MakeTranslucent and not
    // from the set-up.
    const unsigned int revision = material->GetRevisionID();
    CAppGhostVehicle::MakeTranslucent(root);
    EXPECT_FLOAT_EQ(material->GetAlpha(), 0.6f);
    EXPECT_NE(material->GetRevisionID(), revision);
    // A property on the part itself takes the place of one inherited from the root, so the part's
    // own alpha property has to blend as well.
    EXPECT_TRUE(blend->GetAlphaBlending());
    EXPECT_EQ(colours->GetSourceMode(), unsigned(NiVertexColorProperty::SOURCE_EMISSIVE));
    EXPECT_EQ(colours->GetLightingMode(), unsigned(NiVertexColorProperty::LIGHTING_E_A_D));
    // Nothing was attached to the root above, so the alpha and fade properties found on it were
    // added by the call.
    auto* alpha = static_cast<NiAlphaProperty*>(root->GetProperty(NiProperty::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetFlags(), CAppGhostVehicleType::kGhostAlphaFlags);
    EXPECT_NE(root->GetProperty(NiProperty::FADE), nullptr);
}

} // namespace
