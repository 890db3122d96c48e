// The chase camera and its small neighbours: the alternate table, settings
// held to their ranges, the capped step and full moves, the heading kept
// while the car tumbles, damping in the air, the ceiling, walls; the bumper,
// static, circling and render-vehicle cameras, and cars that are gone.
#include "CameraTestSupport.h"

#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevelVizMgr.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "support/NullVizMgr.h"

#include <algorithm>
#include <cmath>
#include <string>

using camera_test::Column;
using camera_test::Near;

namespace {

// Reads one settings text into the camera's section reader.
void ReadInto(CAppCameraPropertyFollowVehicle& camera, const std::string& text)
{
    // The section header is added here, so callers pass only key lines. The counted pointer keeps
    // the file alive while the camera reads its section.
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString("c.ini"), VoskString(("[cam]\n" + text).c_str()));
    camera.ReadSection(ini->GetSection("cam"));
}

// A visibility manager that only gives a camera ceiling.
class CeilingVizMgr : public NullVizMgr {
public:
    explicit CeilingVizMgr(float ceiling) : NullVizMgr("ceiling"), m_fCeiling(ceiling) {}
    // The same ceiling is given for whatever node is asked about. The ceiling test relies on 0
    // meaning that there is no ceiling.
    float GetCameraCeiling(NiAVObject*) override { return m_fCeiling; }
    float m_fCeiling;
};

TEST(FollowCameraTableTest, AlternatePositionsAndTheConeIndex)
{
    // Reading settings needs no car, so the table and range checks run without a level.
    CAppCameraPropertyFollowVehicle camera(nullptr);
    ReadInto(camera, "");
    EXPECT_EQ(camera.m_aAlternatePositions.GetSize(), 0u) << "N = 0 leaves the table empty";
    // N = 1: one point per arc, fully at each side, at the rest distance.
    ReadInto(camera, "NumberOfAlternatePositions=1\n");
    ASSERT_EQ(camera.m_aAlternatePositions.GetSize(), 2u);
    // The rest offset is 100 behind and 30 up, so its length is sqrt(10900), about 104.4. Swung a
    // quarter turn to either side it becomes (-100, 0, 30) and (100, 0, 30), at the same length.
    const float lp = std::sqrt(100.0f * 100.0f + 30.0f * 30.0f);
    // (The slerp is the engine's fast one: a little off the exact arc.)
    EXPECT_TRUE(Near(camera.m_aAlternatePositions[0], NiPoint3(-100, 0, 30), 0.2f));
    EXPECT_TRUE(Near(camera.m_aAlternatePositions[1], NiPoint3(100, 0, 30), 0.2f));
    // The length is held to 0.01 while the points above may be off by 0.2: the fast slerp may bend
    // the direction a little, but must not change the distance.
    EXPECT_NEAR(camera.m_aAlternatePositions[0].Length(), lp, 1e-2f);
    struct Case {
        const char* text;
        std::int32_t count;
        std::int32_t cone;
    };
    // The expected cone index is count times ratio, cut to a whole number and held to the last
    // position of an arc: 5 x 0.33 = 1.65 gives 1, and 4 x 1 = 4 is held to 3. The count itself is
    // held to 0..16, so 100000 becomes 16, and 16 x 0.33 = 5.28 gives 5.
    const Case cases[] = {
        {"NumberOfAlternatePositions=1\nCollisionConeRatio=0.9\n", 1, 0},
        {"NumberOfAlternatePositions=4\nCollisionConeRatio=1\n", 4, 3},
        {"NumberOfAlternatePositions=4\nCollisionConeRatio=7\n", 4, 3},
        {"NumberOfAlternatePositions=5\nCollisionConeRatio=0.33\n", 5, 1},
        {"NumberOfAlternatePositions=-3\nCollisionConeRatio=0.33\n", 0, -1},
        {"NumberOfAlternatePositions=100000\nCollisionConeRatio=0.33\n", 16, 5},
    };
    for (const Case& c : cases) {
        // A new camera for each row, so that no setting of the row before can carry over.
        CAppCameraPropertyFollowVehicle fresh(nullptr);
        ReadInto(fresh, c.text);
        EXPECT_EQ(fresh.m_iAlternateCount, c.count) << c.text;
        // Each position exists once per side, hence two entries for each one counted.
        EXPECT_EQ(fresh.m_aAlternatePositions.GetSize(), static_cast<std::uint32_t>(2 * c.count)) << c.text;
        // With no positions there is no index to ask for; the -1 in that row only fills the
        // column.
        if (c.count > 0) {
            EXPECT_EQ(fresh.GetConeIndex(), c.cone) << c.text;
        }
    }
    // Negative speeds and radii are made positive; dampings held to 0.001..1.
    CAppCameraPropertyFollowVehicle signs(nullptr);
    ReadInto(signs, "EvasiveActionRadius=-4\nRotationSpeed=-2\nDisplacementSpeed=-9\nMinDamping=0\n"
                    "MinRotDamping=3\nCollisionConeRatio=-1\nMaxTimeDiff=0.1\n");
    EXPECT_EQ(signs.m_fEvasiveRadius, 4.0f);
    EXPECT_EQ(signs.m_fRotationSpeed, 2.0f);
    EXPECT_EQ(signs.m_fDisplacementSpeed, 9.0f);
    EXPECT_EQ(signs.m_fMinDamping, 0.001f);
    EXPECT_EQ(signs.m_fMinRotDamping, 1.0f);
    // The ratio is held to its range, not made positive: -1 becomes the lower end 0.001, where
    // dropping the sign would have given 1.
    EXPECT_EQ(signs.m_fCollisionConeRatio, 0.001f);
    // No update has run yet, so the frame delta still holds the cap that was just read from
    // MaxTimeDiff.
    EXPECT_EQ(signs.m_fFrameDelta, 0.1f);
}

class FollowCameraTest : public camera_test::CameraLevelTest {
protected:
    // A follow camera for the car, initialised and activated.
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> Follow(CVehicle* car, const std::string& settings = "")
    {
        // The order matters to the tests: settings are read first, so that attaching and
        // activating already work with them. Activation gets a step of 0, so no time passes before
        // a test's own first update.
        CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera = new CAppCameraPropertyFollowVehicle(car);
        ReadInto(*camera, settings);
        camera->OnAttach();
        camera->OnActivate(FrameAt(m_fTime, 0.0f), m_spCamera.Get());
        return camera;
    }
    // A frame of the level, then one of the camera.
    void Step(CVoskCameraProperty* camera, float dt = 1.0f / 60.0f)
    {
        // The level moves first, so the camera follows where the car is in this frame and not
        // where it was in the last.
        Frame(dt);
        camera->Update(FrameAt(m_fTime, dt), m_spCamera.Get());
    }
};

TEST_F(FollowCameraTest, ActivationShowsTheRestPositionAndLooksAtTheTarget)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.2f);
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera = Follow(car);
    // The car's place is read back from its node instead of reusing the spawn point, because the
    // level has already run for 0.2 seconds.
    const NiPoint3 at = car->GetNode()->GetTranslate();
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), at + NiPoint3(0, -100, 30), 0.5f));
    const NiPoint3 look = Column(View()->GetWorldRotate(), 0);
    // The target lies 10 ahead of the car and 10 above it. From the rest position that is (0, 110,
    // -20), or about (0, 0.98, -0.18) once normalized. Column 0 of the view's rotation is its
    // looking direction.
    const NiPoint3 toTarget = CameraNormalize(at + NiPoint3(0, 10, 10) - View()->GetWorldTranslate());
    EXPECT_TRUE(Near(look, toTarget, 1e-3f));
}

TEST_F(FollowCameraTest, StepIsCappedAndARateAboveOneMovesFully)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.2f);
    // The speeds are chosen so that the rate stays above one even after the cap: 100 x 0.3 = 30.
    // Evasive action is off, so nothing but the move itself decides the position.
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera =
        Follow(car, "RotationSpeed=100\nDisplacementSpeed=100\nTakeEvasiveAction=0\n");
    Place(car, NiPoint3(300, 0, 10));
    // No level frame runs before the camera's update, so the node is moved by hand and its world
    // transform refreshed; otherwise the camera could still see the car at its old place.
    car->GetNode()->SetTranslate(NiPoint3(300, 0, 10));
    car->GetNode()->Update(0.0f, true);
    camera->Update(FrameAt(m_fTime, 5.0f), m_spCamera.Get());
    EXPECT_EQ(camera->m_fFrameDelta, 0.3f) << "a delta above MaxTimeDiff is capped";
    EXPECT_TRUE(Near(camera->m_kCurrentPosition, camera->m_kDesiredPosition, 0.05f)) << "moved fully";
}

TEST_F(FollowCameraTest, UpsideDownKeepsTheLastUprightHeadingAndTheDampingFalls)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.2f);
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera = Follow(car);
    // One update while the car is upright, so that there is an upright heading to keep.
    camera->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    const NiPoint3 heading = camera->m_kLastHeading;
    // On its roof and turned: the heading does not follow.
    NiMatrix3 roof;
    // Half a turn about Y points the car's up axis down but leaves its Y heading alone. The turn
    // about Z, applied after it, is what swings the heading, by 1 radian or about 57 degrees, and
    // would show if the camera followed it.
    roof.SetRotationY(3.1415926f);
    NiMatrix3 turn;
    turn.SetRotationZ(1.0f);
    car->GetNode()->SetRotate(turn * roof);
    car->GetNode()->Update(0.0f, true);
    // Five seconds in steps of 0.05, long enough for both dampings to reach their minimum. Only
    // the camera is updated, so the car's pose stays as set.
    for (int i = 0; i < 100; ++i)
        camera->Update(FrameAt(m_fTime, 0.05f), m_spCamera.Get());
    EXPECT_TRUE(Near(camera->m_kLastHeading, heading, 1e-4f));
    EXPECT_FLOAT_EQ(camera->m_fPositionDamping, camera->m_fMinDamping);
    EXPECT_FLOAT_EQ(camera->m_fRotationDamping, camera->m_fMinRotDamping);
}

TEST_F(FollowCameraTest, AnAirborneHumanCarLowersTheDampingOtherDriversKeepIt)
{
    CAppPlayerVehicle* human = PlayerCar("Human", NiPoint3(0, 0, 10), true);
    CAppPlayerVehicle* other = PlayerCar("Other", NiPoint3(100, 0, 10), false);
    Run(0.2f);
    // Car doubles have no wheels on the ground: they count as airborne.
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> a = Follow(human);
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> b = Follow(other);
    // The values after activation are the base for the expected fall, so the checks don't depend
    // on where the dampings start.
    const float rotation = a->m_fRotationDamping;
    const float position = a->m_fPositionDamping;
    a->Update(FrameAt(m_fTime, 0.1f), m_spCamera.Get());
    b->Update(FrameAt(m_fTime, 0.1f), m_spCamera.Get());
    // Rotation damping falls by 3 a second and position damping by 0.5 a second. Over 0.1 seconds
    // from 1 that is 0.7 and 0.95; the floors 0.01 and 0.1 would only matter after a longer fall.
    EXPECT_NEAR(a->m_fRotationDamping, std::max(rotation - 3.0f * 0.1f, 0.01f), 1e-5f);
    EXPECT_NEAR(a->m_fPositionDamping, std::max(position - 0.5f * 1.0f * 0.1f, 0.1f), 1e-5f)
        << "position at half speed";
    EXPECT_LT(a->m_fPositionDamping, 1.0f);
    EXPECT_EQ(b->m_fRotationDamping, 1.0f);
    EXPECT_EQ(b->m_fPositionDamping, 1.0f);
}

TEST_F(FollowCameraTest, ACeilingLowersTheCameraAndNoCeilingNeverDoes)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.2f);
    for (float ceiling : {0.0f, 12.0f}) {
        CVoskRCPtr<CeilingVizMgr> manager = new CeilingVizMgr(ceiling);
        // The manager goes in before the camera is activated, so the ceiling is there from the
        // camera's first frame.
        m_spLevel->SetVizMgr(manager.Get(), 0);
        CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera = Follow(car, "TakeEvasiveAction=0\n");
        for (int i = 0; i < 200; ++i)
            camera->Update(FrameAt(m_fTime, 0.05f), m_spCamera.Get());
        // The desired position is measured, not the view, and relative to the car: 30 is the plain
        // rest height, and a ceiling of 12 brings it down to 12.
        const float height = camera->m_kDesiredPosition.z - car->GetNode()->GetTranslate().z;
        EXPECT_NEAR(height, ceiling == 0.0f ? 30.0f : ceiling, 0.05f) << ceiling;
        // Slot 0 is emptied before this pass's manager goes out of scope and the next pass puts in
        // its own.
        m_spLevel->SetVizMgr(nullptr, 0);
    }
}

TEST_F(FollowCameraTest, WithoutAlternatePositionsTheClampKeepsTheCameraInFrontOfAWall)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    // A wall between the car and the rest position.
    NiNode* wall = Cube("Wall", "[Physics]\r\nfeed=box\r\n", NiPoint3(0, -60, 30), 20.0f);
    Make(new entity_test::FlaggedPhysicsType("WallPhysics", 0x20000), wall);
    Run(0.2f);
    // Default settings give no alternate positions, so there is no other place to swing to and
    // only the clamp can keep the view out of the wall.
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> camera = Follow(car);
    for (int i = 0; i < 30; ++i)
        Step(camera.Get());
    EXPECT_EQ(camera->m_iEvasiveStartIndex, -1) << "nothing to choose from";
    // The wall's near face is at y = -40, with half a unit allowed. The unblocked rest position
    // would be at about y = -100, beyond the wall; the next check keeps the view behind the car's
    // origin.
    EXPECT_GT(View()->GetWorldTranslate().y, -40.5f) << "in front of the wall's near face";
    EXPECT_LT(View()->GetWorldTranslate().y, 0.0f);
}

TEST_F(FollowCameraTest, BumperStaticAndCirclingCameras)
{
    // The car stands away from the world origin, so a camera left at the origin can't pass by
    // chance.
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(10, 20, 10));
    Run(0.2f);
    const CVoskGameFrameContext frame = FrameAt(m_fTime, 0.02f);
    // Bumper without keys: at the car's origin, looking along its Y.
    CVoskRCPtr<CAppCameraPropertyBumperCam> bumper = new CAppCameraPropertyBumperCam(car);
    CVoskRCPtr<CVoskIniFile> empty = new CVoskIniFakeFile(VoskString("e.ini"), VoskString());
    bumper->Load(empty.Get());
    bumper->Update(frame, m_spCamera.Get());
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), car->GetNode()->GetWorldTranslate()));
    EXPECT_TRUE(Near(Column(View()->GetWorldRotate(), 0), Column(car->GetNode()->GetWorldRotate(), 1)));
    // Static with zoom: at its stand while the car is nearer than zoom x 10.
    const NiPoint3 stand = car->GetNode()->GetWorldTranslate() + NiPoint3(0, 15, 0);
    CVoskRCPtr<CAppCameraPropertyStaticCam> still = new CAppCameraPropertyStaticCam(car, stand, true, 2.0f);
    still->Update(frame, m_spCamera.Get());
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), stand));
    // This stand is 15 + 85 = 100 from the car, beyond the zoom distance of 2 x 10 = 20, so the
    // camera must come in to 20. The first stand, at 15, is within it and stays put.
    CVoskRCPtr<CAppCameraPropertyStaticCam> far =
        new CAppCameraPropertyStaticCam(car, stand + NiPoint3(0, 85, 0), true, 2.0f);
    far->Update(frame, m_spCamera.Get());
    EXPECT_NEAR((View()->GetWorldTranslate() - car->GetNode()->GetWorldTranslate()).Length(), 20.0f, 1e-2f);
    // Circling at speed 0: behind the heading of activation while the car turns.
    CVoskRCPtr<CAppCameraPropertyFollowRotate> rotate = new CAppCameraPropertyFollowRotate(car);
    CVoskRCPtr<CVoskIniFile> speed =
        new CVoskIniFakeFile(VoskString("r.ini"), VoskString("[FollowRotateDefault]\nRotationSpeed=0\n"));
    rotate->Load(speed.Get());
    // Activation must come before the car is turned, since it is the heading at this moment that
    // the camera keeps.
    rotate->OnActivate(frame, m_spCamera.Get());
    NiMatrix3 turn;
    turn.SetRotationZ(1.2f);
    car->GetNode()->SetRotate(turn);
    car->GetNode()->Update(0.0f, true);
    rotate->Update(FrameAt(m_fTime + 1.0f, 0.02f), m_spCamera.Get());
    // The offset is that of the unturned car. A camera that took up the new heading would have
    // swung 1.2 radians, about 69 degrees, around it.
    EXPECT_TRUE(
        Near(View()->GetWorldTranslate(), car->GetNode()->GetTranslate() + NiPoint3(0, -100, 30), 0.01f));
}

TEST_F(FollowCameraTest, CamerasOfACarThatIsGoneDoNothing)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.2f);
    CVoskRCPtr<CAppCameraPropertyBumperCam> bumper = new CAppCameraPropertyBumperCam(car);
    CVoskRCPtr<CAppCameraPropertyStaticCam> still =
        new CAppCameraPropertyStaticCam(car, NiPoint3(50, 50, 50), false, 1.0f);
    CVoskRCPtr<CAppCameraPropertyRenderVehicle> render = new CAppCameraPropertyRenderVehicle(car);
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> follow = Follow(car);
    // A weak reference doesn't keep the car alive, so its going null also proves that none of the
    // four cameras holds the car.
    CVoskGameObjectWeak weak(car);
    // The driver holds its car: both leave the race.
    m_spLevel->RemoveGameObject(car->GetDriver());
    // The car goes second because its driver is reached through it.
    m_spLevel->RemoveGameObject(car);
    Frame();
    ASSERT_EQ(weak.Get(), nullptr) << "the car is gone";
    // The view is put at a known place only now, since activating the follow camera has already
    // moved it. Any camera that still writes to the view will shift it from here.
    View()->SetTranslate(NiPoint3(1, 2, 3));
    View()->Update(0.0f, true);
    const CVoskGameFrameContext frame = FrameAt(m_fTime, 0.02f);
    // The casts give the list one common base type; without them the loop couldn't deduce what it
    // runs over.
    for (CVoskCameraProperty* p :
         {static_cast<CVoskCameraProperty*>(bumper.Get()), static_cast<CVoskCameraProperty*>(still.Get()),
          static_cast<CVoskCameraProperty*>(render.Get()), static_cast<CVoskCameraProperty*>(follow.Get())}) {
        p->Update(frame, m_spCamera.Get());
        p->PostRender(frame, 0, m_spCamera.Get());
    }
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), NiPoint3(1, 2, 3)));
}

} // namespace
