// The finish view's replay cameras: sections read from the track ini over
// the waypoints (ranges, types, angles in radians, vector positions, the
// pull-in ray) and the switching as the car passes them.
#include "CameraTestSupport.h"

#include "foundation/VoskIniFile.h"
#include "level/VoskWaypointSystem.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/AppReplayCameraController.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using camera_test::Near;

namespace {

// Each section tries a different reading rule: 5 gives Vector as a finished position, 7 places the
// camera relative to its waypoint and spells its type in lower case, 9 has a negative range and an
// unknown type, and 40 names a waypoint the twelve-point course lacks. The tests expect 5, 7 and 9
// as cameras 0, 1 and 2, so a section added ahead of them shifts those indices.
constexpr const char* kTrackIni = "[ReplayCam5]\r\nRange=3\r\nType=Static View\r\nIsVectorPosition=1\r\n"
                                  "Vector=12.5,-3,4\r\n"
                                  "[ReplayCam7]\r\nRange=4\r\nType=static zoom\r\nFactor=2\r\nVector=0,-1\r\n"
                                  "Distance=10\r\nAngle=90\r\nDisableClipping=1\r\n"
                                  "[ReplayCam9]\r\nRange=-4\r\nType=Crane\r\nVector=0,0,0\r\n"
                                  "[ReplayCam40]\r\nRange=100\r\n";

// Logs the camera changes it is asked for.
class LoggingReplay : public CAppReplayCameraController {
public:
    using CAppReplayCameraController::CAppReplayCameraController;
    // The entry is written before the base class does the real switch, so a test can check the
    // order of requests in the log and the resulting property on the controller.
    void ShowReplayCamera(const SReplayCamera& camera) override
    {
        m_aLog.push_back("cam " + std::to_string(camera.m_iWaypoint));
        CAppReplayCameraController::ShowReplayCamera(camera);
    }
    void ShowDefaultCamera() override
    {
        m_aLog.push_back("default");
        CAppReplayCameraController::ShowDefaultCamera();
    }
    // One entry per call, in call order. Nothing is filtered, so a camera shown again on a later
    // frame appears as a second entry and fails the comparison.
    std::vector<std::string> m_aLog;
};

class ReplayCameraTest : public camera_test::CameraLevelTest {
protected:
    void SetUp() override
    {
        CameraLevelTest::SetUp();
        // Twelve waypoints 100 apart along +X.
        CVoskArray<CVoskGameObjectWaypoint*> list;
        for (int i = 0; i < 12; ++i) {
            auto* w = new CVoskGameObjectWaypoint;
            w->m_sNumber = static_cast<std::int16_t>(i);
            w->m_cRoad = 1;
            // Number and list index agree, and the x coordinate is 100 times the number: waypoint
            // 7 stands at (700, 0, 3). The expected camera positions in the tests are worked out
            // from this.
            w->m_kPosition = NiPoint3(100.0f * i, 0.0f, 3.0f);
            list.Add(w);
        }
        // Linking takes a second pass because a waypoint can only point at its successor once that
        // one exists. The course is open: number 0 has no predecessor and number 11 no successor.
        for (std::uint32_t i = 0; i < 12; ++i) {
            list[i]->m_pkNext = i < 11 ? list[i + 1] : nullptr;
            list[i]->m_pkPrev = i > 0 ? list[i - 1] : nullptr;
        }
        m_spLevel->GetWaypointSystem()->AdoptWaypoints(list);
    }
    CVoskRCPtr<CVoskIniFile> Track(const char* text)
    {
        // The caller has to keep the returned pointer, since the controller is given only the raw
        // one from Get().
        return new CVoskIniFakeFile(VoskString("track.ini"), VoskString(text));
    }
    // A finish view of the car with a follow camera, set up over the track.
    CVoskRCPtr<LoggingReplay> Replay(CVoskGameObject* car, const CVoskIniFile* track)
    {
        CVoskRCPtr<LoggingReplay> replay = new LoggingReplay(VoskString("Finish"), car);
        // The cast yields null for a car that is not a CVehicle, so this helper is meant for
        // vehicles. The follow property goes in before the setup is finished, because the tests
        // look it up by its kind "Follow" and compare against that pointer later.
        replay->AddProperty(new CAppCameraPropertyFollowVehicle(dynamic_cast<CVehicle*>(car)), 1, 0);
        replay->AddProperty(new CVoskCameraPropertyStatic(VoskString("still")), 0, 1);
        replay->SetSettingsFiles(nullptr, track);
        replay->FinishSetup();
        replay->Activate(FrameAt(0.0f, 0.0f), m_spCamera.Get());
        return replay;
    }
    // The car on the waypoint's spot, registered there.
    void DriveTo(CVehicle* car, int waypoint)
    {
        Place(car, NiPoint3(100.0f * waypoint, 0.0f, 12.0f));
        Frame();
        // A fatal assertion in a helper leaves only the helper, not the calling test. The test
        // goes on after a failure here, so later failures may merely follow from the car not being
        // registered where it should be.
        ASSERT_NE(car->GetCurrentWaypoint(), nullptr);
        ASSERT_EQ(car->GetCurrentWaypoint()->m_sNumber, waypoint);
    }
};

TEST_F(ReplayCameraTest, SectionsGiveRangesTypesAndPositions)
{
    CVoskRCPtr<CVoskIniFile> track = Track(kTrackIni);
    CVoskRCPtr<CAppReplayCameraController> replay =
        new CAppReplayCameraController(VoskString("Finish"), nullptr);
    replay->ReadReplayCameras(track.Get(), m_spLevel->GetWaypointSystem(), nullptr);
    // Four sections are in the text, but number 40 has no waypoint to stand at and is dropped
    // without stopping the others.
    ASSERT_EQ(replay->GetCameraCount(), 3u) << "waypoint 40 is beyond the list";
    const auto& vector = replay->GetCamera(0);
    EXPECT_EQ(vector.m_iType, CAppReplayCameraController::TYPE_STATIC_VIEW);
    EXPECT_TRUE(Near(vector.m_kPosition, NiPoint3(12.5f, -3.0f, 4.0f)));
    const auto& zoom = replay->GetCamera(1);
    EXPECT_EQ(zoom.m_iType, CAppReplayCameraController::TYPE_STATIC_ZOOM) << "names ignore case";
    EXPECT_FLOAT_EQ(zoom.m_fFactor, 2.0f);
    EXPECT_TRUE(zoom.m_bDisableClipping);
    // 10 behind on the heading (+X), turned 90 radians (not degrees) about Z.
    const float a = 90.0f;
    // The cosine of 90 radians is about -0.448 and the sine about 0.894, so the camera stands near
    // (704.48, 8.94, 3). Read as degrees, the same angle would give (700, 10, 3), which this check
    // would reject.
    EXPECT_TRUE(Near(zoom.m_kPosition, NiPoint3(700.0f - 10.0f * std::cos(a), 10.0f * std::sin(a), 3.0f)));
    const auto& unknown = replay->GetCamera(2);
    EXPECT_EQ(unknown.m_iType, CAppReplayCameraController::TYPE_DEFAULT) << "an unknown type";
    EXPECT_EQ(unknown.m_iRange, 0) << "a negative range";
    // With a zero Vector and no Distance the stand is the waypoint's own position, here 9 times
    // 100 along X at height 3. The unknown type and the bad range do not cost the section its
    // camera.
    EXPECT_TRUE(Near(unknown.m_kPosition, NiPoint3(900.0f, 0.0f, 3.0f)));
    // Strictly within range; overlaps go to the first read; range 0 never.
    const std::pair<int, int> cases[] = {{1, -1}, {2, -1}, {3, 0},   {5, 0}, {7, 0},
                                         {8, 1},  {10, 1}, {11, -1}, {9, 1}, {-5, -1}};
    // Camera 0 stands at 5 with range 3 and so covers 3 to 7; camera 1 stands at 7 with range 4
    // and covers 4 to 10. Waypoint 7 lies in both and goes to camera 0, while 8 is exactly 3 away
    // from 5 and falls to camera 1. Waypoint 11 is exactly 4 away from 7, so it gets none.
    for (const auto& [waypoint, camera] : cases)
        EXPECT_EQ(replay->FindCamera(waypoint), camera) << waypoint;
}

// A slot only a link made (no number, at the origin) has no camera; the
// heading follows the links (a reversed course), and without waypoints the
// list read before is emptied.
TEST_F(ReplayCameraTest, CamerasStandOnlyAtNumberedWaypointsFacingTheWayTheLinksGo)
{
    CVoskWaypointSystem* system = m_spLevel->GetWaypointSystem();
    system->GetAt(3)->m_sNumber = -1;
    system->GetAt(3)->m_kPosition = NiPoint3(0, 0, 0);
    // Only the forward link is turned round; the backward links stay as they were. The result for
    // waypoint 7 therefore shows that the heading comes from m_pkNext and not from the numbering.
    system->GetAt(7)->m_pkNext = system->GetAt(6);
    // No section has an Angle, so the two placed cameras stand straight behind the heading and the
    // expected positions differ from their waypoints in x alone.
    CVoskRCPtr<CVoskIniFile> track =
        Track("[ReplayCam3]\r\nRange=2\r\n"
              "[ReplayCam7]\r\nVector=0,-1\r\nDistance=10\r\nDisableClipping=1\r\n"
              "[ReplayCam11]\r\nVector=0,-1\r\nDistance=10\r\nDisableClipping=1\r\n");
    CVoskRCPtr<CAppReplayCameraController> replay =
        new CAppReplayCameraController(VoskString("Finish"), nullptr);
    replay->ReadReplayCameras(track.Get(), system, nullptr);
    ASSERT_EQ(replay->GetCameraCount(), 2u) << "none at the slot without a number";
    EXPECT_EQ(replay->GetCamera(0).m_iWaypoint, 7);
    // Waypoint 7 leads back to 6 (-X): 10 behind that heading is +X.
    EXPECT_TRUE(Near(replay->GetCamera(0).m_kPosition, NiPoint3(710.0f, 0.0f, 3.0f)));
    // The last waypoint has no link: the heading is to number 0.
    EXPECT_EQ(replay->GetCamera(1).m_iWaypoint, 11);
    EXPECT_TRUE(Near(replay->GetCamera(1).m_kPosition, NiPoint3(1110.0f, 0.0f, 3.0f)));
    replay->ReadReplayCameras(track.Get(), nullptr, nullptr);
    EXPECT_EQ(replay->GetCameraCount(), 0u);
}

TEST(ReplayCameraAngleTest, AnglesAreRadiansBroughtIntoWholeTurnsOf360)
{
    // The result lies between 0 and 360 with both ends allowed: 360 is kept as it is, while -360
    // becomes 0. Beyond that whole turns are taken off or added, as in 725 - 720 = 5 and -1 + 360
    // = 359. Values that are not finite become 0.
    const std::pair<float, float> cases[] = {{90.0f, 90.0f},
                                             {-1.0f, 359.0f},
                                             {-360.0f, 0.0f},
                                             {360.0f, 360.0f},
                                             {725.0f, 5.0f},
                                             {std::numeric_limits<float>::infinity(), 0.0f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& [angle, wrapped] : cases)
        EXPECT_FLOAT_EQ(CAppReplayCameraController::WrapAngle(angle), wrapped) << angle;
    // Neighbouring floats of this size are much further apart than 360, so no exact remainder is
    // expected, only one in range. Subtracting 360 in a loop would leave the value unchanged and
    // never end.
    const float huge = CAppReplayCameraController::WrapAngle(3e30f);
    EXPECT_TRUE(huge >= 0.0f && huge <= 360.0f) << huge;
}

// From z = -4 the floor at 0 is 4 units up and the camera is moved onto it. The three unchanged
// starts differ in their reason: -40 is too far below the floor, 30 looks down through empty
// space, and 20 equals the target, which leaves no direction to cast in.
TEST_F(ReplayCameraTest, PullInStopsAtWhatLiesTowardsTheWaypoint)
{
    Run(0.1f);
    const CPhysicalWorldManager* world = m_spLevel->GetPhysicsWorld();
    // Below the floor, 10 units reach it.
    const NiPoint3 under =
        CAppReplayCameraController::PullIn(world, NiPoint3(50, 0, -4), NiPoint3(50, 0, 20));
    EXPECT_TRUE(Near(under, NiPoint3(50, 0, 0), 0.05f));
    // Out of reach, a clear line or no line at all: unchanged.
    for (const NiPoint3& from : {NiPoint3(50, 0, -40), NiPoint3(50, 0, 30), NiPoint3(50, 0, 20)})
        EXPECT_TRUE(Near(CAppReplayCameraController::PullIn(world, from, NiPoint3(50, 0, 20)), from));
}

TEST_F(ReplayCameraTest, TheCarPassingSwitchesCamerasOnceEach)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    CVoskRCPtr<CVoskIniFile> track = Track(kTrackIni);
    CVoskRCPtr<LoggingReplay> replay = Replay(car, track.Get());
    // Kept for comparison by address at the end, to prove that the same property object returns
    // and not a new one of the same kind.
    CVoskCameraProperty* follow = replay->FindPropertyByKind("Follow");
    const CVoskGameFrameContext frame = FrameAt(0.0f, 0.02f);
    // No camera covers 1, and as the default is already showing nothing is logged. Camera 5 comes
    // up at 4 and holds through 5, camera 7 takes over at 8 and holds at 10, and at 11 the default
    // returns. The repeated numbers check that staying put causes no second switch.
    for (int waypoint : {1, 1, 4, 4, 5, 8, 10, 11, 11}) {
        DriveTo(car, waypoint);
        replay->UpdateProperties(frame, m_spCamera.Get());
        if (waypoint == 4) {
            auto* still = dynamic_cast<CAppCameraPropertyStaticCam*>(replay->FindPropertyByKind("Follow"));
            ASSERT_NE(still, nullptr) << "the static camera in the follow camera's place";
            EXPECT_TRUE(Near(still->m_kPositionOffset, NiPoint3(12.5f, -3.0f, 4.0f)));
            EXPECT_FALSE(still->m_bZoom);
        }
        if (waypoint == 8) {
            auto* zoom = dynamic_cast<CAppCameraPropertyStaticCam*>(replay->FindPropertyByKind("Follow"));
            ASSERT_NE(zoom, nullptr);
            EXPECT_TRUE(zoom->m_bZoom);
            EXPECT_FLOAT_EQ(zoom->m_fZoomFactor, 2.0f);
        }
    }
    EXPECT_EQ(replay->m_aLog, (std::vector<std::string>{"cam 5", "cam 7", "default"}));
    EXPECT_EQ(replay->FindPropertyByKind("Follow"), follow) << "the follow camera is back";
    // The car gone: the default camera stays.
    DriveTo(car, 6);
    // Waypoint 6 is 1 away from 5, so a track camera is up again when the car is removed. The
    // checks below thus cover a return to the default, not just an idle state.
    replay->UpdateProperties(frame, m_spCamera.Get());
    CVoskGameObjectWeak weak(car);
    m_spLevel->RemoveGameObject(car->GetDriver());
    m_spLevel->RemoveGameObject(car);
    // A reference still held somewhere would keep the car alive, and the updates below would then
    // not test the case of a car that is gone.
    ASSERT_EQ(weak.Get(), nullptr);
    replay->UpdateProperties(frame, m_spCamera.Get());
    replay->PostRenderProperties(frame, 0, m_spCamera.Get());
    EXPECT_EQ(replay->GetCurrentCamera(), -1);
    EXPECT_EQ(replay->FindPropertyByKind("Follow"), follow);
}

TEST_F(ReplayCameraTest, AdjacentDynamicViewsEachStartFromTheirOwnStand)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    CVoskRCPtr<CVoskIniFile> track = Track("[ReplayCam3]\r\nRange=2\r\nType=Dynamic View\r\n"
                                           "IsVectorPosition=1\r\nVector=310,40,9\r\n"
                                           "[ReplayCam6]\r\nRange=2\r\nType=Dynamic View\r\n"
                                           "IsVectorPosition=1\r\nVector=620,-40,7\r\n");
    CVoskRCPtr<LoggingReplay> replay = Replay(car, track.Get());
    // Both sections use this one property object. Going from the first to the second does not
    // change the property, so the stand has to be set anew for each camera or the second would
    // begin at (310, 40, 9).
    auto* dynamic = dynamic_cast<CAppCameraPropertyFollowVehicle*>(
        replay->GetTypeProperty(CAppReplayCameraController::TYPE_DYNAMIC_VIEW));
    ASSERT_NE(dynamic, nullptr);
    const std::pair<int, NiPoint3> stands[] = {{3, NiPoint3(310, 40, 9)}, {6, NiPoint3(620, -40, 7)}};
    for (const auto& [waypoint, stand] : stands) {
        DriveTo(car, waypoint);
        // The switch is asked for directly, without UpdateProperties, so the stand is compared
        // before such an update could move the camera on. Ranges of 2 cover 2 to 4 and 5 to 7,
        // leaving no waypoint between them where the default would show.
        replay->ShowCameraAt(waypoint);
        ASSERT_EQ(replay->FindPropertyByKind("Follow"), dynamic);
        EXPECT_TRUE(Near(dynamic->m_kCurrentPosition, stand)) << "camera of waypoint " << waypoint;
    }
    EXPECT_EQ(replay->m_aLog, (std::vector<std::string>{"cam 3", "cam 6"}));
}

TEST_F(ReplayCameraTest, ATrackWithoutSectionsKeepsTheFollowCamera)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    CVoskRCPtr<CVoskIniFile> track = Track("[Other]\r\nRange=3\r\n");
    // A file without camera sections and no file at all must behave alike. The casts give both
    // list entries one type, without which the loop's list could not be deduced.
    for (const CVoskIniFile* file :
         {static_cast<const CVoskIniFile*>(track.Get()), static_cast<const CVoskIniFile*>(nullptr)}) {
        CVoskRCPtr<LoggingReplay> replay = Replay(car, file);
        CVoskCameraProperty* follow = replay->FindPropertyByKind("Follow");
        for (int waypoint : {0, 5, 9}) {
            DriveTo(car, waypoint);
            replay->UpdateProperties(FrameAt(0.0f, 0.02f), m_spCamera.Get());
        }
        EXPECT_EQ(replay->GetCameraCount(), 0u);
        EXPECT_TRUE(replay->m_aLog.empty());
        EXPECT_EQ(replay->FindPropertyByKind("Follow"), follow);
    }
}

} // namespace
