// The driver figure and the animated parts of a car: the animation ranges of
// the main settings, the figure and wheel following the steering and turning
// round while reversing, and the parts' ranges, directions, loops and whole
// frames, all posed by keyframe controllers at 30 frames per second.
#include "../VehicleLevelFixture.h"
#include "DrawnCarFixture.h"
#include "GraphicalVehicleFixture.h"

#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/graphics/AnimatableVehiclePart.h"
#include "vehicle/graphics/GraphicalDriver.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Frame numbers divided by this give controller seconds, and times multiplied by it read as frames
// again: 75 frames are 2.5 s.
constexpr float kFps = 30.0f;

// Moves the node's x to the frame number over frames 0..100.
void AnimateByFrame(NiNode* node)
{
    NiRegisterEngineClasses();
    // The key array comes from the creator registered for linear position keys, so its layout
    // matches the KEYTYPE_LINEAR passed to ReplacePosKeys below.
    auto* keys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(2));
    NiAnimKey::At(keys, 0)->m_fTime = 0.0f;
    NiAnimKey::At(keys, 0)->m_Pos = NiPoint3(0, 0, 0);
    // Linear keys from 0 at 0 s to 100 at 100/30 s make x = 30 * time, so reading a node's x tells
    // which frame posed it: 0.5 s gives 15.
    NiAnimKey::At(keys, 1)->m_fTime = 100.0f / kFps;
    NiAnimKey::At(keys, 1)->m_Pos = NiPoint3(100, 0, 0);
    auto* data = new NiKeyframeData;
    data->ReplacePosKeys(keys, 2, KEYTYPE_LINEAR);
    auto* controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetTargetObject(node);
}

// Collects the level's diagnostics.
struct SLogLines {
    // Installs Sink and keeps the sink and context it replaces, which the destructor puts back.
    // The level log holds this object's address meanwhile, so an instance must stay where it was
    // built, and nested instances must end in reverse order.
    SLogLines() { m_pfnPrevious = VoskSetLevelLogSink(&Sink, this, &m_pPrevious); }
    ~SLogLines() { VoskSetLevelLogSink(m_pfnPrevious, m_pPrevious); }
    // Static because the sink is a plain function pointer; the instance comes back through the
    // context given at installation.
    static void Sink(const char* line, void* context)
    {
        // The text is copied into a std::string, so the caller's buffer need not outlive the call.
        static_cast<SLogLines*>(context)->m_aLines.push_back(line);
    }
    // Matches any substring, so a test can look for a key or part name without depending on the
    // wording of the message.
    bool Has(const char* part) const
    {
        for (const std::string& line : m_aLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> m_aLines;
    VoskLevelLogSink m_pfnPrevious = nullptr;
    void* m_pPrevious = nullptr;
};

// A model with a figure (its "driver" geometry two nodes down) and a wheel.
struct SDriverModel {
    // Initialisers run in declaration order, so each parent has to be declared before the nodes
    // made under it. Of the members only root is a counted reference; the others are plain
    // pointers that rely on a tree keeping the nodes alive.
    NiPointer<NiNode> root = level_test::MakeNode("VehicleRoot of CAR_1");
    NiNode* cabin = level_test::MakeNode("cabin", nullptr, root);
    NiNode* figure = level_test::MakeNode("Bip01", nullptr, cabin);
    NiNode* spine = level_test::MakeNode("Bip01 Spine", nullptr, figure);
    NiTriShape* driver = MakeCubeShape(0.5f);
    NiNode* steer = level_test::MakeNode("Steer", nullptr, cabin);
    NiTriShape* rim = MakeCubeShape(0.2f);
    SDriverModel()
    {
        driver->SetName("driver");
        spine->AttachChild(driver);
        steer->AttachChild(rim);
        // The offset shows whether a node still follows the cabin after it has been taken out of
        // the model: its world z must stay 5.
        cabin->SetTranslate(NiPoint3(0, 0, 5));
        AnimateByFrame(figure);
        AnimateByFrame(steer);
        // Carries the cabin's offset into the world transforms before a test hands the model to a
        // driver.
        root->Update(0.0f, true);
    }
};

// Speed is signed: the tests reverse with -1 and roll forward with 0.5. Steering runs from -1 to
// 1, where -1 selects the last frame of a look range and 1 the first.
CGraphicalDriver::SInputs Inputs(float steering, float speed, float throttle, float brake = 0.0f)
{
    CGraphicalDriver::SInputs in;
    in.m_fSteering = steering;
    in.m_fSpeed = speed;
    in.m_fThrottle = throttle;
    in.m_fBrake = brake;
    return in;
}

// Covers a key that is missing (LOOK_FORWARD), one that is valid (LOOK_BACKWARD) and one that is
// rejected (TURN_BACKWARD), then the parser on its own.
TEST(GraphicalDriverTest, RangesFromTheSettingsWithDefaultsWrittenBack)
{
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        VoskString("main"),
        VoskString("[GlobalAnimatedDriver]\nLOOK_BACKWARD=10, 40, 1.5\nTURN_BACKWARD=61, 75, 0\n")));
    // Installed before the driver is built, so messages from reading the settings are caught.
    SLogLines log;
    CVoskRCPtr<CGraphicalDriver> driver = new CGraphicalDriver(ini.Get());
    // Building the driver adds the missing key to the settings as text: frames 0 to 30 in half a
    // second.
    EXPECT_EQ(ini->GetString("GlobalAnimatedDriver", "LOOK_FORWARD", ""), VoskString("0, 30, 0.500000"));
    const CGraphicalDriver::SRange& forward = driver->GetRange(CGraphicalDriver::LOOK_FORWARD);
    // The rate is the range's keyframe seconds over the seconds given: 30 frames are 1 s, played
    // in 0.5 s, hence 2.
    EXPECT_FLOAT_EQ(forward.m_fRate, 2.0f);
    EXPECT_FLOAT_EQ(forward.m_fStart, 0.0f);
    EXPECT_FLOAT_EQ(forward.m_fEnd, 1.0f);
    const CGraphicalDriver::SRange& backward = driver->GetRange(CGraphicalDriver::LOOK_BACKWARD);
    // Here 40 - 10 = 30 frames, again 1 s, spread over 1.5 s: a rate of 2/3.
    EXPECT_FLOAT_EQ(backward.m_fRate, 30.0f / 45.0f);
    EXPECT_FLOAT_EQ(backward.m_fStart, 10.0f / kFps);
    EXPECT_FLOAT_EQ(backward.m_fEnd, 40.0f / kFps);
    // Seconds of 0 would divide by nothing: the key's default range is used.
    const CGraphicalDriver::SRange& turn = driver->GetRange(CGraphicalDriver::TURN_BACKWARD);
    EXPECT_TRUE(std::isfinite(turn.m_fRate));
    // The default covers 14 frames, 61 to 75, in 0.5 s: (14 / 30) / 0.5 = 14/15.
    EXPECT_FLOAT_EQ(turn.m_fRate, 14.0f / 15.0f);
    EXPECT_TRUE(log.Has("TURN_BACKWARD"));

    // Equal start and end are accepted, since only the seconds are a divisor. Seconds of 1e-40 are
    // positive, yet 29/30 s over them is about 1e40, beyond the largest float, so that text has to
    // be refused as well.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"0, 30, 0.5", true}, {"0,30,-1", false},   {"0, 30", false},        {"a, 30, 0.5", false},
                 {"", false},          {"5, 5, 0.25", true}, {"31, 60, 1e-40", false}};
    for (const auto& c : cases) {
        CGraphicalDriver::SRange range;
        // A marker no accepted text here produces; finding it afterwards shows that a failed parse
        // leaves the caller's range untouched.
        range.m_fRate = -7.0f;
        EXPECT_EQ(CGraphicalDriver::ParseRange(VoskString(c.text), range), c.valid) << c.text;
        if (!c.valid) {
            EXPECT_EQ(range.m_fRate, -7.0f) << c.text;
        }
    }
}

TEST(GraphicalDriverTest, FigureAndWheelFollowTheSteering)
{
    SDriverModel model;
    // Without settings the driver uses its default ranges, so looking forward covers frames 0 to
    // 30.
    CVoskRCPtr<CGraphicalDriver> driver = new CGraphicalDriver(nullptr);
    driver->Attach(model.root);
    // Both are out of the car's model, each under a holder of its own.
    ASSERT_EQ(driver->GetFigure(), model.figure);
    EXPECT_EQ(driver->GetFigureParent(), model.cabin);
    EXPECT_EQ(model.figure->GetParent(), driver->GetFigureHolder());
    EXPECT_EQ(model.steer->GetParent(), driver->GetSteeringHolder());
    EXPECT_EQ(driver->GetDriverGeometry(), model.driver);

    // Steering maps linearly and reversed onto the range: frame = 15 * (1 - steering), so 0 is the
    // middle and 0.5 gives 7.5.
    const struct {
        float steering;
        float frame;
    } cases[] = {{0.0f, 15.0f}, {-1.0f, 30.0f}, {1.0f, 0.0f}, {0.5f, 7.5f}};
    for (const auto& c : cases) {
        // From the second to the third case the frame goes from 30 to 0 in a single 0.02 s step:
        // the pose is set straight from the steering, not eased towards it.
        driver->Animate(0.02f, Inputs(c.steering, 0.0f, 0.0f));
        EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_FORWARD);
        EXPECT_NEAR(driver->GetLastFigureTime() * kFps, c.frame, 1e-3f) << c.steering;
        EXPECT_NEAR(driver->GetLastSteeringTime() * kFps, c.frame, 1e-3f) << c.steering;
        // The keyframes pose them, where the cabin is.
        EXPECT_NEAR(model.figure->GetTranslate().x, c.frame, 1e-3f);
        EXPECT_NEAR(model.steer->GetTranslate().x, c.frame, 1e-3f);
        // x comes from the keyframes and z from the holder, which has to carry the cabin's place
        // now that the figure is no longer below it.
        EXPECT_NEAR(model.figure->GetWorldTranslate().z, 5.0f, 1e-4f);
    }
}

TEST(GraphicalDriverTest, TurnsRoundWhileReversingAndBack)
{
    SDriverModel model;
    CVoskRCPtr<CGraphicalDriver> driver = new CGraphicalDriver(nullptr);
    driver->Attach(model.root);
    // At twice real time one such step advances 2 * 30 / 120 = half a frame, so the 14 frames of
    // the turn take about 28 steps.
    const float dt = 1.0f / 120.0f;
    driver->Animate(dt, Inputs(0.0f, 0.0f, 0.0f));

    // Reversing under throttle: frames 61 to 75 at twice real time.
    driver->Animate(dt, Inputs(0.0f, -1.0f, 1.0f));
    EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_TURNING);
    // The step that enters the turn poses its first frame and does not advance yet.
    EXPECT_NEAR(driver->GetTime() * kFps, 61.0f, 1e-3f);
    float turned = 0.0f;
    float last = driver->GetTime();
    // The two-second limit ends the loop should the state stay at turning; the checks below then
    // fail instead of the test hanging.
    while (driver->GetState() == CGraphicalDriver::STATE_TURNING && turned < 2.0f) {
        driver->Animate(dt, Inputs(0.0f, -1.0f, 1.0f));
        turned += dt;
        // The step that leaves the turn is excluded, because its time already belongs to the
        // look-back range, whose frames lie below those of the turn.
        if (driver->GetState() == CGraphicalDriver::STATE_TURNING) {
            EXPECT_GT(driver->GetTime(), last);
            last = driver->GetTime();
        }
    }
    // 14 frames are 0.467 s at normal speed and 0.233 s at double speed. Two steps of slack allow
    // for the steps that enter and leave the state.
    EXPECT_NEAR(turned, 14.0f / kFps / 2.0f, 2.0f * dt);
    EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_BACKWARD);
    // Straight steering gives the middle of the default look-back range, (31 + 60) / 2 = 45.5.
    EXPECT_NEAR(driver->GetTime() * kFps, 45.5f, 1e-3f);
    // Braking while reversing keeps looking back.
    driver->Animate(dt, Inputs(-1.0f, -1.0f, 1.0f, 1.0f));
    EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_BACKWARD);
    // Steering of -1 selects the end of the range here too, just as when looking forward.
    EXPECT_NEAR(driver->GetTime() * kFps, 60.0f, 1e-3f);

    // Rolling forward: the turn back from 75 to 61.
    driver->Animate(dt, Inputs(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_TURNING);
    // The way back enters at the last frame of the turn and plays the same range downwards, which
    // is why the loop expects falling times.
    EXPECT_NEAR(driver->GetTime() * kFps, 75.0f, 1e-3f);
    // A hundred steps are 50 frames at the speed of the first turn, ample for 14, and bound the
    // loop if the state does not change.
    for (int i = 0; i < 100 && driver->GetState() == CGraphicalDriver::STATE_TURNING; ++i) {
        last = driver->GetTime();
        driver->Animate(dt, Inputs(0.0f, 0.5f, 0.0f));
        if (driver->GetState() == CGraphicalDriver::STATE_TURNING) {
            EXPECT_LT(driver->GetTime(), last);
        }
    }
    EXPECT_EQ(driver->GetState(), CGraphicalDriver::STATE_FORWARD);
    // Back in the forward range, straight steering gives its middle frame again.
    EXPECT_NEAR(driver->GetTime() * kFps, 15.0f, 1e-3f);
}

TEST(GraphicalDriverTest, DrawingUncullsTheWheelAndTheDriverOnly)
{
    SDriverModel model;
    CVoskRCPtr<CGraphicalDriver> driver = new CGraphicalDriver(nullptr);
    driver->Attach(model.root);
    driver->Animate(0.02f, Inputs(0.0f, 0.0f, 0.0f));
    // Four objects are culled so that the checks after Draw show exactly which of them it makes
    // visible: the wheel's rim, the driver geometry and the spine above it, but not the figure
    // node.
    model.rim->SetAppCulled(true);
    model.driver->SetAppCulled(true);
    model.spine->SetAppCulled(true);
    model.figure->SetAppCulled(true);
    // Following: the holders take the moved parents' place.
    model.cabin->SetTranslate(NiPoint3(0, 0, 9));
    // Refreshes the cabin's world place. The figure and the wheel are out of this tree, so the
    // update does not reach them; the z of 9 expected below has to come from Draw.
    model.root->Update(-1.0f, true);
    driver->Draw(CVoskGameFrameContext(), nullptr, nullptr, true);
    EXPECT_FALSE(model.rim->GetAppCulled());
    EXPECT_FALSE(model.driver->GetAppCulled());
    EXPECT_FALSE(model.spine->GetAppCulled());
    EXPECT_TRUE(model.figure->GetAppCulled());
    EXPECT_NEAR(model.figure->GetWorldTranslate().z, 9.0f, 1e-4f);
    EXPECT_NEAR(model.steer->GetWorldTranslate().z, 9.0f, 1e-4f);

    // A model without either node: nothing to pose or draw.
    NiPointer<NiNode> bare = level_test::MakeNode("VehicleRoot of CAR_2");
    CVoskRCPtr<CGraphicalDriver> none = new CGraphicalDriver(nullptr);
    none->Attach(bare);
    // Being attached means that Attach has run, not that a figure was found; callers have to test
    // GetFigure for null separately.
    EXPECT_TRUE(none->IsAttached());
    EXPECT_EQ(none->GetFigure(), nullptr);
    none->Draw(CVoskGameFrameContext(), nullptr, nullptr, true);
}

// ------------------------------------------------------------------ parts

// A part node with its keys under the root, animated by frame.
NiNode* Part(NiNode* root, const char* name, const std::string& keys)
{
    // The Type line is what marks the node as a part, and the keys given by the caller land in its
    // section. The concatenated string is a temporary that ends with this statement.
    NiNode* node = level_test::MakeNode(
        name, ("[General]\r\nType=AnimVehiclePart\r\n[AnimVehiclePart]\r\n" + keys).c_str(), root);
    AnimateByFrame(node);
    return node;
}

TEST(AnimatedPartTest, RangesDirectionsAndGroups)
{
    NiPointer<NiNode> root = level_test::MakeNode("VehicleRoot of CAR_1");
    // Without an End key, the end is Start plus Duration: frame 55.
    NiNode* door = Part(root, "door", "Start=10\r\nDuration=45\r\nGroup=Doors\r\n");
    Part(root, "flap", "Start=10\r\nEnd=40\r\nAnimType=Backwards\r\ngroup=doors\r\n");
    Part(root, "flag", "Start=0\r\nEnd=30\r\nAnimType=Looped\r\nGroup=Flags\r\n");
    Part(root, "tick", "Start=0\r\nEnd=30\r\nForceWholeFrames=1\r\n");
    Part(root, "odd", "Start=0\r\nEnd=30\r\nAnimType=looped\r\n");
    // A part's children are not parts of their own.
    Part(door, "handle", "Start=0\r\nEnd=5\r\n");
    // Built once the tree is complete. Part indexes follow the order in which the nodes were put
    // under the root, so door is 0 and odd is 4.
    CVoskRCPtr<CAnimatableVehiclePartManager> parts = new CAnimatableVehiclePartManager(root);
    ASSERT_EQ(parts->GetPartCount(), 5u);
    // "Doors" and "doors" count as one group, since names and keys ignore case here; "Flags" is
    // the second, and parts that name none bring the third.
    ASSERT_EQ(parts->GetGroupCount(), 3u);

    CAnimatableVehiclePart* p = parts->GetPart(0);
    EXPECT_FLOAT_EQ(p->m_fStart * kFps, 10.0f);
    EXPECT_FLOAT_EQ(p->m_fEnd * kFps, 55.0f);
    EXPECT_EQ(p->m_iGroup, 0);
    CAnimatableVehiclePart* back = parts->GetPart(1);
    EXPECT_FLOAT_EQ(back->m_fEnd * kFps, 40.0f);
    // A backward part begins at its end and runs down to its start.
    EXPECT_FLOAT_EQ(back->m_fTime, back->m_fEnd);
    EXPECT_EQ(back->m_iGroup, 0);
    EXPECT_EQ(parts->GetPart(2)->m_iGroup, 1);
    EXPECT_EQ(parts->GetPart(3)->m_iGroup, 2);
    // Unlike group names, the animation type is case-sensitive: "looped" is not recognised and
    // leaves the part still.
    EXPECT_EQ(parts->GetPart(4)->m_iAnimType, CAnimatableVehiclePart::ANIM_STILL);

    // Forward to its end and there it stays; backward to its start.
    parts->UpdateParts(1.0f);
    // One second is 30 frames, so the door moves from 10 to 40.
    EXPECT_NEAR(door->GetTranslate().x, 40.0f, 1e-3f);
    // Only 15 frames, half a second, are left for the door, so this call overshoots and has to be
    // clamped to 55.
    parts->UpdateParts(3.0f);
    EXPECT_EQ(p->m_iAnimType, CAnimatableVehiclePart::ANIM_STILL);
    EXPECT_NEAR(door->GetTranslate().x, 55.0f, 1e-3f);
    EXPECT_EQ(back->m_iAnimType, CAnimatableVehiclePart::ANIM_STILL);
    EXPECT_FLOAT_EQ(back->m_fTime * kFps, 10.0f);
}

TEST(AnimatedPartTest, LoopsWrapAndWholeFramesRoundDown)
{
    // This part has no node, so Update only advances its time.
    CAnimatableVehiclePart loop;
    loop.m_iAnimType = CAnimatableVehiclePart::ANIM_LOOPED;
    loop.m_fEnd = 1.0f;
    loop.Update(2.3f);
    // Two whole lengths of 1 s are taken off 2.3 s.
    EXPECT_NEAR(loop.m_fTime, 0.3f, 1e-5f);
    loop.Update(0.7f);
    // Landing on the end stays on the end and does not become 0, so the loop's times lie above its
    // start and up to its end.
    EXPECT_NEAR(loop.m_fTime, 1.0f, 1e-5f);
    // A long pause is wrapped at once.
    loop.Update(1.0e6f + 0.25f);
    // Only the range is checked, because floats near a million are 0.0625 apart and the fraction
    // may lose precision.
    EXPECT_GT(loop.m_fTime, 0.0f);
    EXPECT_LE(loop.m_fTime, 1.0f);

    CAnimatableVehiclePart whole;
    whole.m_spNode = level_test::MakeNode("tick");
    AnimateByFrame(whole.m_spNode);
    whole.m_fEnd = 1.0f;
    whole.m_ucForceWholeFrames = 1;
    whole.Update(0.0499f);
    // 0.0499 s is frame 1.497, and the node is posed at frame 1.
    EXPECT_NEAR(whole.m_spNode->GetTranslate().x, 1.0f, 1e-4f);
    // The part's own time keeps the fraction; if it were cut to whole frames, steps shorter than a
    // frame would add up to nothing.
    EXPECT_FLOAT_EQ(whole.m_fTime, 0.0499f);

    // A looped range without length is held at its end, never wrapped.
    const float ends[][2] = {{0.5f, 0.5f}, {0.5f, 0.2f}};
    // The first pair has a length of 0 and the second of -0.3, neither of which can be used to
    // wrap a time.
    for (const auto& e : ends) {
        CAnimatableVehiclePart held;
        held.m_iAnimType = CAnimatableVehiclePart::ANIM_LOOPED;
        held.m_fStart = held.m_fTime = e[0];
        held.m_fEnd = e[1];
        held.Update(3.0f);
        EXPECT_FLOAT_EQ(held.m_fTime, e[1]);
        // A second, small step checks that the part remains held and does not creep past the end.
        held.Update(0.01f);
        EXPECT_FLOAT_EQ(held.m_fTime, e[1]);
    }
}

TEST(AnimatedPartTest, LengthsAndSpeedsThatCannotPlayTakeTheirDefaults)
{
    NiPointer<NiNode> root = level_test::MakeNode("VehicleRoot of CAR_1");
    // A Duration normally sets the end, but one of 0 cannot play, so End=40 applies; a Speed of 0
    // becomes 1.
    Part(root, "zero", "Start=10\r\nEnd=40\r\nDuration=0\r\nSpeed=0\r\n");
    Part(root, "negative", "Start=10\r\nEnd=40\r\nDuration=-5\r\nSpeed=-2\r\n");
    // 1e999 is too large for a float or a double, so this case covers numbers that overflow when
    // read.
    Part(root, "huge", "Start=10\r\nEnd=40\r\nDuration=1e999\r\nSpeed=1e999\r\n");
    Part(root, "fine", "Start=10\r\nEnd=40\r\nSpeed=2.5\r\n");
    // Running backwards makes the end the starting time, so an infinite end would reach m_fTime at
    // once.
    Part(root, "endless", "Start=-1e999\r\nEnd=1e999\r\nAnimType=Backwards\r\n");
    SLogLines log;
    CVoskRCPtr<CAnimatableVehiclePartManager> parts = new CAnimatableVehiclePartManager(root);
    ASSERT_EQ(parts->GetPartCount(), 5u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(parts->GetPart(i)->m_fEnd * kFps, 40.0f) << i;
        EXPECT_FLOAT_EQ(parts->GetPart(i)->m_fSpeed, 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(parts->GetPart(3)->m_fSpeed, 2.5f);
    // Ends out of every range: a part that starts at 0 and stays there.
    CAnimatableVehiclePart* endless = parts->GetPart(4);
    EXPECT_FLOAT_EQ(endless->m_fStart, 0.0f);
    EXPECT_TRUE(std::isfinite(endless->m_fEnd));
    endless->Update(0.5f);
    EXPECT_TRUE(std::isfinite(endless->m_fTime));
    // The messages name the part's node, which lets the log be checked per part; "fine" has only
    // usable values and must not appear.
    EXPECT_TRUE(log.Has("zero"));
    EXPECT_TRUE(log.Has("negative"));
    EXPECT_FALSE(log.Has("fine"));
}

// ------------------------------------------------------------------ the car

using gv_test::GraphicalVehicleTest;

TEST_F(GraphicalVehicleTest, CarGetsItsDriverFigureAndAnimatedParts)
{
    NiPointer<NiNode> model = gv_test::MakeCarModel();
    // The figure is found by its node name; it has no keyframes here, because this test checks
    // only that it is detected and moved.
    level_test::MakeNode("Bip01", nullptr, model)->AttachChild(MakeCubeShape(0.5f));
    Part(model, "antenna", "Start=0\r\nEnd=76\r\nAnimType=Looped\r\n");
    // Has to precede Build, whose settings load car.nif from disk.
    SaveModel(model);
    CVoskGameObjectGraphicalVehicle* car = Build(Settings(kSettings).Get());
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetDriverFigure(), nullptr);
    EXPECT_FLOAT_EQ(car->GetDriverFigure()->GetRange(CGraphicalDriver::TURN_BACKWARD).m_fEnd * kFps, 75.0f);
    ASSERT_NE(car->GetAnimatedParts(), nullptr);
    ASSERT_EQ(car->GetAnimatedParts()->GetPartCount(), 1u);
    EXPECT_EQ(car->GetAnimatedParts()->GetRoot(), car->GetRootNode());
    // The figure stays in the model until the car's first animation step.
    ASSERT_NE(FindObjectByName(car->GetRootNode(), "Bip01", 0), nullptr);
    // Attaching by hand does what the first animation step would do: it takes the figure out of
    // the car's tree, so the search below finds nothing.
    car->GetDriverFigure()->Attach(car->GetRootNode());
    EXPECT_EQ(FindObjectByName(car->GetRootNode(), "Bip01", 0), nullptr);
}

// A car whose model has a figure, driven through its graphical vehicle as
// the car's update state does on a draw.
class DriverCarTest : public DrawnCarTest {
protected:
    // Called by the base SetUp before it saves the model, so the figure and antenna go through the
    // file with their keyframes, and the test works on the loaded copy.
    NiPointer<NiNode> DrawnModel() override
    {
        NiPointer<NiNode> model = gv_test::MakeCarModel();
        NiNode* figure = level_test::MakeNode("Bip01", nullptr, model);
        figure->AttachChild(MakeCubeShape(0.5f));
        AnimateByFrame(figure);
        Part(model, "antenna", "Start=0\r\nEnd=30\r\nAnimType=Looped\r\n");
        return model;
    }
};

TEST_F(DriverCarTest, FigureMovesOnlyWithADriverAndPartsWithTheClock)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    ASSERT_NE(graphics, nullptr);
    // Gates the rest of the test, which uses the figure without checking for null.
    ASSERT_TRUE(graphics->HasDriverFigure());
    CGraphicalDriver* figure = graphics->GetDriverFigure();

    // No driver: the figure stays in the model.
    graphics->UpdateDriverFigure(level_test::Frame(Level(), 0.1f), car, nullptr, true);
    EXPECT_FALSE(figure->IsAttached());
    ASSERT_NE(FindObjectByName(graphics->GetRootNode(), "Bip01", 0), nullptr);

    CVoskGameObjectHandle driver(new CVehicleDriver(VoskString("driver"), nullptr));
    Level()->AddGameObject(driver.Get());
    static_cast<CVehicleDriver*>(driver.Get())->SetVehicle(car);
    car->GetControls().m_fSteering = -1.0f;
    // With a driver in the car and the last argument true, the figure is attached and animated in
    // the same call.
    graphics->UpdateDriverFigure(level_test::Frame(Level(), 0.2f), car, nullptr, true);
    EXPECT_TRUE(figure->IsAttached());
    EXPECT_EQ(FindObjectByName(graphics->GetRootNode(), "Bip01", 0), nullptr);
    ASSERT_NE(figure->GetFigure(), nullptr);
    // Steering of -1 poses the last frame of looking forward, 30.
    EXPECT_NEAR(figure->GetFigure()->GetTranslate().x, 30.0f, 1e-3f);
    // Further away it is only drawn, not animated.
    car->GetControls().m_fSteering = 1.0f;
    graphics->UpdateDriverFigure(level_test::Frame(Level(), 0.3f), car, nullptr, false);
    // Steering of 1 would give frame 0; the time staying at 30 shows that passing false skips the
    // animation.
    EXPECT_NEAR(figure->GetLastFigureTime() * kFps, 30.0f, 1e-3f);

    // The antenna loops with the time since the last draw.
    CAnimatableVehiclePartManager* parts = graphics->GetAnimatedParts();
    ASSERT_EQ(parts->GetPartCount(), 1u);
    graphics->UpdateAnimatedParts(level_test::Frame(Level(), 1.25f));
    // The loop is 1 s long, so 1.25 s wrap to 0.25. Had the driver updates up to 0.3 s moved the
    // parts' clock, the result would be 0.95.
    EXPECT_NEAR(parts->GetPart(0)->m_fTime, 0.25f, 1e-5f);
    // The frame's time is kept so that the next draw can work out how much has passed.
    EXPECT_FLOAT_EQ(parts->m_fLastTime, 1.25f);
}

} // namespace
