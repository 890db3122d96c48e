// The camera framework and the race's director: orientation helpers, the
// orders of properties and modes, mode switching, the director's set-up for
// a car with its seven modes, the sky colour, split-screen views and the
// listener.
#include "CameraTestSupport.h"

#include "app/sound/SndEngine.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/GameRunSettings.h"
#include "platform/sound/SndSystem.h"
#include "race/cameras/AppCameraControllers.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyCrashCam.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/AppCameraPropertyMarkers.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/cameras/CameraStaticProperties.h"
#include "race/control/GameControllerBase.h"
#include "support/EngineFileFixture.h"

#include <string>
#include <tuple>
#include <vector>

using camera_test::Column;
using camera_test::Near;

namespace {

// Records its calls in a shared log.
class LoggingProperty : public CVoskCameraPropertyDynamic {
public:
    // The log and the kind are kept as bare pointers: the log must outlive the property, and the
    // kind must be a string that stays put, such as a literal. A test passes another kind, such as
    // "Follow", to have ReplaceProperty treat the property as one of that sort.
    LoggingProperty(const char* name, std::vector<std::string>* log, const char* kind = "Log")
        : CVoskCameraPropertyDynamic(VoskString(name)), m_pLog(log), m_pszKind(kind)
    {
    }
    void OnAttach() override { m_pLog->push_back(std::string("attach ") + GetName().GetChars()); }
    void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) override
    {
        m_pLog->push_back(std::string("on ") + GetName().GetChars());
    }
    void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) override
    {
        m_pLog->push_back(std::string("off ") + GetName().GetChars());
    }
    void Update(const CVoskGameFrameContext&, CVoskNiCamera*) override
    {
        m_pLog->push_back(std::string("update ") + GetName().GetChars());
    }
    void PostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*) override
    {
        m_pLog->push_back(std::string("render ") + GetName().GetChars());
    }
    const char* GetKindName() const override { return m_pszKind; }
    std::vector<std::string>* m_pLog;
    const char* m_pszKind;
};

class LoggingController : public CVoskCameraController {
public:
    // With finished set, the mode reports itself finished even while it runs, which lets a test
    // bring the director to STATUS_FINISHED without waiting for anything.
    LoggingController(const char* name, std::vector<std::string>* log, bool finished = false)
        : CVoskCameraController(VoskString(name)), m_pLog(log), m_bFinished(finished)
    {
    }
    bool IsFinished() const override { return m_bFinished || CVoskCameraController::IsFinished(); }

protected:
    // The hooks log no name, so with two modes the order of the entries tells whose they are: in
    // "off Race", "hook off", "hook on", "on Intro" the first hook is Race's and the second
    // Intro's.
    void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) override { m_pLog->push_back("hook on"); }
    void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) override
    {
        m_pLog->push_back("hook off");
    }
    std::vector<std::string>* m_pLog;
    bool m_bFinished;
};

// Walks one of the controller's two orders. The same properties stand in both, so the two lists
// differ only in sequence.
std::vector<std::string> Names(CVoskCameraController* mode, bool render)
{
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < mode->GetPropertyCount(); ++i)
        names.push_back((render ? mode->GetPropertyInRenderOrder(i) : mode->GetPropertyInUpdateOrder(i))
                            ->GetName()
                            .GetChars());
    return names;
}

TEST(CameraOrientationTest, FramesForViewDirections)
{
    // Column 0 is right, column 1 forward and column 2 up, so a heading along +Y, the axis a car
    // faces, gives the identity.
    EXPECT_TRUE(Near(Column(HeadingFrame(NiPoint3(0, 1, 0)), 0), NiPoint3(1, 0, 0)));
    EXPECT_TRUE(Near(Column(HeadingFrame(NiPoint3(0, 1, 0)), 1), NiPoint3(0, 1, 0)));
    EXPECT_TRUE(Near(Column(HeadingFrame(NiPoint3(0, 1, 0)), 2), NiPoint3(0, 0, 1)));
    // The engine camera looks along X with Z to its right and Y up, no roll.
    const NiMatrix3 view = LookAtRotation(NiPoint3(0, 2, 0));
    EXPECT_TRUE(Near(Column(view, 0), NiPoint3(0, 1, 0)));
    EXPECT_TRUE(Near(Column(view, 1), NiPoint3(0, 0, 1)));
    EXPECT_TRUE(Near(Column(view, 2), NiPoint3(1, 0, 0)));
    // Straight up or down: the reference (-f.z, 0, 0) still gives an
    // orthonormal frame; a zero direction gives zero columns.
    for (const float z : {1.0f, -1.0f}) {
        const NiMatrix3 m = HeadingFrame(NiPoint3(0, 0, z));
        for (unsigned int a = 0; a < 3; ++a) {
            EXPECT_NEAR(Column(m, a).Length(), 1.0f, 1e-5f) << z;
            EXPECT_NEAR(Column(m, a).Dot(Column(m, (a + 1) % 3)), 0.0f, 1e-5f) << z;
        }
    }
    // Normalising a zero vector must give zero rather than NaN, which Near would reject.
    EXPECT_TRUE(Near(Column(LookAtRotation(NiPoint3(0, 0, 0)), 0), NiPoint3(0, 0, 0)));
}

// Properties run by their orders, ascending; equal orders in the order
// added. The rows are the race's countdown and race views, whose crash camera
// (2) is added after the sky (3), the sun (4) and the markers (5): it still
// moves the camera before the sky takes the camera's turn.
TEST(CameraControllerTest, PropertiesRunInOrderAndEqualOrdersAsAdded)
{
    using Orders = std::vector<std::tuple<const char*, std::int32_t, std::int32_t>>;
    // Each added row is name, update order, render order. In the last case x and z share update
    // order 2, so x, added first, goes before z. In rendering, z has 0 and comes first, while x
    // and y share 1 and keep the order in which they were added.
    struct Case {
        const char* mode;
        Orders added;
        std::vector<std::string> update, render;
    } cases[] = {
        {"same", {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"five then one", {{"five", 5, 5}, {"one", 1, 1}}, {"one", "five"}, {"one", "five"}},
        {"countdown",
         {{"sky", 3, 1},
          {"chunks", 0, 2},
          {"follow", 1, 0},
          {"sun", 4, 3},
          {"crash", 2, 4},
          {"overlay", 9, 9},
          {"effect", 8, 8}},
         {"chunks", "follow", "crash", "sky", "sun", "effect", "overlay"},
         {"follow", "sky", "chunks", "sun", "crash", "effect", "overlay"}},
        {"race",
         {{"sky", 3, 1},
          {"chunks", 0, 2},
          {"follow", 1, 0},
          {"sun", 4, 3},
          {"effect", 8, 8},
          {"markers", 5, 4},
          {"crash", 2, 5},
          {"overlay", 9, 9}},
         {"chunks", "follow", "crash", "sky", "sun", "markers", "effect", "overlay"},
         {"follow", "sky", "chunks", "sun", "markers", "crash", "effect", "overlay"}},
        {"equal among others", {{"x", 2, 1}, {"y", 1, 1}, {"z", 2, 0}}, {"y", "x", "z"}, {"z", "x", "y"}},
    };
    std::vector<std::string> log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CVoskRCPtr<CVoskCameraController> mode = new LoggingController(c.mode, &log);
        for (const auto& [name, update, render] : c.added)
            mode->AddProperty(new LoggingProperty(name, &log), update, render);
        EXPECT_EQ(Names(mode.Get(), false), c.update);
        EXPECT_EQ(Names(mode.Get(), true), c.render);
        for (std::uint32_t i = 1; i < mode->GetPropertyCount(); ++i) {
            EXPECT_LE(mode->GetUpdateOrderAt(i - 1), mode->GetUpdateOrderAt(i));
            EXPECT_LE(mode->GetRenderOrderAt(i - 1), mode->GetRenderOrderAt(i));
        }
    }
}

TEST(CameraControllerTest, RunsInItsOrdersOnlyWhileActiveButAlwaysRendersAndFinishesWhenSuspended)
{
    std::vector<std::string> log;
    CVoskRCPtr<CVoskCameraController> mode = new LoggingController("Mode", &log);
    // a updates at 2 and renders at 0, while b has 1 for both, so the sequences are opposite: b, a
    // for updates and a, b for rendering. A controller that used one list for both would fail.
    mode->AddProperty(new LoggingProperty("a", &log), 2, 0);
    mode->AddProperty(new LoggingProperty("b", &log), 1, 1);
    mode->FinishSetup();
    EXPECT_TRUE(mode->IsSetUp());
    EXPECT_TRUE(mode->IsFinished()) << "created suspended";
    const CVoskGameFrameContext frame;
    mode->UpdateProperties(frame, nullptr);
    mode->PostRenderProperties(frame, 1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"render a", "render b"})) << "suspended: rendered, not updated";
    log.clear();
    mode->Activate(frame, nullptr);
    EXPECT_FALSE(mode->IsFinished());
    mode->UpdateProperties(frame, nullptr);
    // Suspending cuts off the next UpdateProperties, so the log holds one pair of update entries
    // for two calls. Rendering and deactivation still get through.
    mode->SetSuspended(true);
    mode->UpdateProperties(frame, nullptr);
    mode->PostRenderProperties(frame, 0, nullptr);
    mode->Deactivate(frame, nullptr);
    // Activation runs the controller's hook before its properties; deactivation runs the
    // properties first and the hook last. Both walk the update order, b before a, even when
    // switching off.
    EXPECT_EQ(log, (std::vector<std::string>{"hook on", "on b", "on a", "update b", "update a", "render a",
                                             "render b", "off b", "off a", "hook off"}));
    EXPECT_TRUE(mode->IsFinished());
    EXPECT_EQ(mode->FindPropertyByName("B"), mode->GetPropertyInUpdateOrder(0));
    EXPECT_EQ(mode->FindPropertyByName("none"), nullptr);
}

TEST(CameraControllerTest, TheFirstOfAKindIsReplacedInPlaceAndOtherKindsAreRefused)
{
    std::vector<std::string> log;
    CVoskRCPtr<CVoskCameraController> mode = new LoggingController("Mode", &log);
    // Update order is first, second, still; render order is second (0), still (1), first (2). The
    // property to be replaced sits at opposite ends of the two lists, so a replacement has to find
    // it in both.
    mode->AddProperty(new LoggingProperty("first", &log, "Follow"), 0, 2);
    mode->AddProperty(new LoggingProperty("second", &log, "Follow"), 1, 0);
    mode->AddProperty(new CVoskCameraPropertyStatic(VoskString("still")), 2, 1);
    mode->FinishSetup();
    // Two properties share this kind. The one added first, which also has the lower update order,
    // answers for it; the case of the letters does not matter.
    EXPECT_STREQ(mode->FindPropertyByKind("follow")->GetName().GetChars(), "first");
    EXPECT_EQ(mode->FindPropertyByKind("static"), nullptr) << "static properties are never indexed";
    CVoskRCPtr<CVoskCameraProperty> other = new LoggingProperty("other", &log, "Elsewhere");
    EXPECT_FALSE(mode->ReplaceProperty(other.Get()));
    CVoskRCPtr<CVoskCameraProperty> still = new CVoskCameraPropertyStatic(VoskString("x"));
    EXPECT_FALSE(mode->ReplaceProperty(still.Get()));
    CVoskRCPtr<CVoskCameraProperty> outside = new CVoskCameraPropertyDynamicFollowOutside(VoskString("z"));
    EXPECT_TRUE(mode->ReplaceProperty(outside.Get()));
    EXPECT_EQ(mode->FindPropertyByKind("Follow"), outside.Get()) << "the kind stays \"Follow\"";
    // Only the entry of "first" changed hands: "z" stands in its place in both lists, and
    // "second", of the same kind, is untouched.
    EXPECT_EQ(Names(mode.Get(), false), (std::vector<std::string>{"z", "second", "still"}));
    EXPECT_EQ(Names(mode.Get(), true), (std::vector<std::string>{"second", "still", "z"}));
    EXPECT_EQ(mode->GetRenderOrderAt(2), 2) << "the order stays";
    EXPECT_EQ(outside->GetRefCount(), 2) << "held by the test and the controller";
    // Still empty, although two logging properties were added and one was refused: AddProperty,
    // FinishSetup and a failed replacement do not call OnAttach. A successful replacement does, as
    // the next step shows.
    EXPECT_TRUE(log.empty());
    CVoskRCPtr<CVoskCameraProperty> again = new LoggingProperty("again", &log, "FOLLOW");
    EXPECT_TRUE(mode->ReplaceProperty(again.Get()));
    EXPECT_EQ(log, (std::vector<std::string>{"attach again"}));
    EXPECT_EQ(outside->GetRefCount(), 1) << "the replaced one is let go";
    // Put back in its own place: attached again, nothing else moves.
    EXPECT_TRUE(mode->ReplaceProperty(again.Get()));
    EXPECT_EQ(log, (std::vector<std::string>{"attach again", "attach again"}));
    EXPECT_EQ(Names(mode.Get(), false), (std::vector<std::string>{"again", "second", "still"}));
}

TEST(CameraPropertyTest, FollowPropertiesPlaceTheCameraAndDoNothingWithoutTarget)
{
    // This handle is the one strong hold on the car. The properties must not add another, or the
    // last step could not make the car vanish.
    CVoskGameObjectHandle hold(new CVoskGameObject(VoskString("car"), nullptr));
    CVoskGameObject* car = hold.Get();
    NiNode* node = new NiNode;
    car->SetNode(node, 0);
    CVoskRCPtr<CVoskNiCamera> camera = new CVoskNiCamera(new NiCamera, false);
    NiCamera* view = camera->GetCamera();
    const CVoskGameFrameContext frame;

    // Without target (or node) the camera stays.
    CVoskRCPtr<CVoskCameraPropertyDynamicFollowOutside> outside =
        new CVoskCameraPropertyDynamicFollowOutside(VoskString("out"));
    view->SetTranslate(NiPoint3(7, 7, 7));
    outside->Update(frame, camera.Get());
    EXPECT_TRUE(Near(view->GetTranslate(), NiPoint3(7, 7, 7)));
    outside->Load(nullptr);
    EXPECT_EQ(outside->GetData(), nullptr) << "no settings";

    // Facing -X: 6 behind on the heading and 2 up, looking at 1 above.
    NiMatrix3 facing;
    // The columns are right, forward and up: forward is -X, and right is then +Y, which keeps the
    // frame right-handed.
    facing.SetColumns(NiPoint3(0, 1, 0), NiPoint3(-1, 0, 0), NiPoint3(0, 0, 1));
    node->SetRotate(facing);
    node->SetTranslate(NiPoint3(10, 0, 0));
    // Carries the rotation and position just set into the node's world transform; without it the
    // node would still report its earlier world position.
    node->Update(0.0f, true);
    outside->SetTarget(car);
    // With forward (-1, 0, 0), -6 along it is +6 in X, so the eye goes to 10 + 6 = 16 at height 2.
    // The look point is (10, 0, 1), and the direction from the eye to it is (-6, 0, -1).
    outside->m_kPositionOffset = NiPoint3(0, -6, 2);
    outside->m_kLookAtOffset = NiPoint3(0, 0, 1);
    outside->Update(frame, camera.Get());
    EXPECT_TRUE(Near(view->GetTranslate(), NiPoint3(16, 0, 2)));
    EXPECT_TRUE(Near(Column(view->GetRotate(), 0), CameraNormalize(NiPoint3(-6, 0, -1))));
    // Eye on the look point: along the target's forward axis.
    outside->m_kPositionOffset = NiPoint3(0, 0, 0);
    // The difference between the two points is now zero, which cannot be normalised into a
    // direction, hence the separate case.
    outside->m_kLookAtOffset = NiPoint3(0, 0, 0);
    outside->Update(frame, camera.Get());
    EXPECT_TRUE(Near(view->GetTranslate(), NiPoint3(10, 0, 0)));
    EXPECT_TRUE(Near(Column(view->GetRotate(), 0), NiPoint3(-1, 0, 0)));

    // Inside: looks along the car's Y, up its Z, at its point plus the offset.
    CVoskRCPtr<CVoskCameraPropertyDynamicFollowInside> inside =
        new CVoskCameraPropertyDynamicFollowInside(VoskString());
    inside->SetTarget(car);
    // Two forward along -X and one up: 10 - 2 = 8 in X, at height 1.
    inside->m_kOffset = NiPoint3(0, 2, 1);
    inside->Update(frame, camera.Get());
    EXPECT_TRUE(Near(view->GetTranslate(), NiPoint3(8, 0, 1)));
    EXPECT_TRUE(Near(Column(view->GetRotate(), 0), NiPoint3(-1, 0, 0)));
    EXPECT_TRUE(Near(Column(view->GetRotate(), 1), NiPoint3(0, 0, 1)));

    // The car is gone: both do nothing.
    hold = nullptr;
    view->SetTranslate(NiPoint3(1, 2, 3));
    outside->Update(frame, camera.Get());
    inside->Update(frame, camera.Get());
    EXPECT_TRUE(Near(view->GetTranslate(), NiPoint3(1, 2, 3)));
}

TEST(CameraDirectorTest, ModesSortedByNameSwitchAtTheNextUpdateAndCycleThroughTheSelectableOnes)
{
    std::vector<std::string> log;
    CVoskGameObjectHandle hold(new CVoskGameObjectCinematicDirector(VoskString("d"), nullptr));
    auto* director = static_cast<CVoskGameObjectCinematicDirector*>(hold.Get());
    const CVoskGameFrameContext frame;
    // No mode: the walk does nothing and the update still reaches the listener.
    director->SelectNextController();
    director->Update(frame);
    EXPECT_EQ(director->GetControllerStatus(), CVoskGameObjectCinematicDirector::STATUS_NONE);
    // Out of alphabetical order and with "Race" twice, to exercise both the sorting and the
    // refusal of a second mode of the same name.
    const char* const race[] = {"Race",  "Intro",     "Bumber cam", "Finish",
                                "Count", "TotalLoss", "Line up",    "Race"};
    for (const char* name : race) {
        // Intro is made finished from the start, which shows as STATUS_FINISHED once it is
        // current, where Race reports STATUS_RUNNING.
        CVoskRCPtr<CVoskCameraController> mode =
            new LoggingController(name, &log, std::string(name) == "Intro");
        mode->AddProperty(new LoggingProperty(name, &log), 0, 0);
        mode->SetSelectable(std::string(name) == "Race" || std::string(name) == "Bumber cam");
        director->AddController(mode.Get());
    }
    ASSERT_EQ(director->GetControllerCount(), 7u) << "a second \"Race\" is dropped";
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < director->GetControllerCount(); ++i)
        order.push_back(director->GetControllerAt(i)->GetName().GetChars());
    EXPECT_EQ(order, (std::vector<std::string>{"Bumber cam", "Count", "Finish", "Intro", "Line up", "Race",
                                               "TotalLoss"}));
    EXPECT_EQ(director->GetControllerStatus(), CVoskGameObjectCinematicDirector::STATUS_NONE);
    // Only the last request of a frame counts.
    EXPECT_TRUE(director->SelectControllerByName("intro"));
    EXPECT_TRUE(director->SelectControllerByName("race"));
    EXPECT_EQ(director->GetCurrentController(), nullptr) << "switched at the next update";
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    EXPECT_EQ(log, (std::vector<std::string>{"hook on", "on Race", "update Race"}))
        << "intro never activated";
    EXPECT_EQ(director->GetControllerStatus(), CVoskGameObjectCinematicDirector::STATUS_RUNNING);
    // An unknown name returns false and leaves no request behind, so the next update keeps Race.
    EXPECT_FALSE(director->SelectControllerByName("Nowhere"));
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    // The walk starts after Race, at index 5, passes over TotalLoss at 6, which is not selectable,
    // and goes on from index 0, where "Bumber cam" stands.
    director->SelectNextController();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Bumber cam") << "wraps";
    director->SelectNextController();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    log.clear();
    director->SelectControllerByName("Intro");
    director->Update(frame);
    EXPECT_EQ(log, (std::vector<std::string>{"off Race", "hook off", "hook on", "on Intro", "update Intro"}))
        << "the old mode deactivated before the new one is activated";
    EXPECT_EQ(director->GetControllerStatus(), CVoskGameObjectCinematicDirector::STATUS_FINISHED);
    log.clear();
    director->UpdatePass(frame, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"render Intro"}));
    // An unselectable current mode walks to the next selectable one.
    director->SelectNextController();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
}

// With one selectable mode the walk comes round to where it began. It must then make no request: a
// switch from Race to Race would deactivate and activate the mode again, and the hooks would show
// in the log.
TEST(CameraDirectorTest, TheOnlySelectableCurrentModeStays)
{
    std::vector<std::string> log;
    CVoskGameObjectHandle hold(new CVoskGameObjectCinematicDirector(VoskString("d"), nullptr));
    auto* director = static_cast<CVoskGameObjectCinematicDirector*>(hold.Get());
    for (const char* name : {"Intro", "Race"}) {
        CVoskRCPtr<CVoskCameraController> mode = new LoggingController(name, &log);
        mode->SetSelectable(std::string(name) == "Race");
        director->AddController(mode.Get());
    }
    director->SelectControllerByName("Race");
    director->Update(CVoskGameFrameContext{});
    log.clear();
    director->SelectNextController();
    EXPECT_EQ(director->GetPendingController(), nullptr);
    director->Update(CVoskGameFrameContext{});
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    EXPECT_TRUE(log.empty()) << "no switch";
}

// Adds the director's type and a settings file to the camera level. The level owns the directors
// and cars; the pointers the helpers return are bare and end with RemoveGameObject or the
// tear-down.
class AppDirectorTest : public camera_test::CameraLevelTest {
protected:
    void SetUp() override
    {
        CameraLevelTest::SetUp();
        m_spLevel->RegisterGameObjectType(new CAppCinematicDirectorType);
        m_spIni = new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
    }
    void TearDown() override
    {
        m_spIni.Release();
        CameraLevelTest::TearDown();
    }
    // Makes a director, adds it to the level and runs Setup on it. Without a camera it takes the
    // fixture's own, so the test with two directors passes a second camera and a second name.
    CAppCinematicDirector* Director(CVehicle* car, std::int32_t layout = 0, CVoskNiCamera* camera = nullptr,
                                    const char* name = "AppCinematicDirector0")
    {
        auto* director = new CAppCinematicDirector(VoskString(name),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        // The settings file has to be in place before Setup, which reads the camera sections and
        // adds the ones that are lacking.
        director->SetIniFile(m_spIni.Get());
        // Layout 0 is the full screen, and the last argument is true just for that; layouts 1 and
        // 2 are the halves.
        director->Setup(car, layout, camera ? camera : m_spCamera.Get(), {}, nullptr, layout == 0);
        return director;
    }
    static std::vector<std::string> UpdateOrder(CVoskCameraController* mode)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < mode->GetPropertyCount(); ++i) {
            // A property without a name is listed by its kind, which is why "static" turns up
            // several times in the expected lists.
            CVoskCameraProperty* p = mode->GetPropertyInUpdateOrder(i);
            names.push_back(p->GetName().IsEmpty() ? p->GetKindName() : p->GetName().GetChars());
        }
        return names;
    }
    CVoskRCPtr<CVoskIniFile> m_spIni;
};

TEST_F(AppDirectorTest, CarWithoutSectionUsesTheDefaultCamerasAndTheSevenModesStandAsBuilt)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    // The car's name, "racer", picks the section of the settings file that Setup looks for and
    // creates.
    car->SetCar(VoskString("racer"), 0);
    CAppCinematicDirector* director = Director(car);
    const CVoskIniSection* section = m_spIni->FindSection("racer");
    ASSERT_NE(section, nullptr);
    // Setup filled in the missing keys: both views point to one shared section, camDefault, which
    // it created as well.
    EXPECT_STREQ(CVoskIniSection::QueryString(section, "StandardCam", "").GetChars(), "camDefault");
    EXPECT_STREQ(CVoskIniSection::QueryString(section, "BumberCam", "").GetChars(), "camDefault");
    ASSERT_NE(m_spIni->FindSection("camDefault"), nullptr);
    EXPECT_NE(m_spIni->FindSection("camDefault")->FindEntry("RelativePositionY"), nullptr);
    ASSERT_EQ(director->GetControllerCount(), 7u);
    const char* const selectable[] = {"Race", "Bumber cam"};
    for (std::uint32_t i = 0; i < director->GetControllerCount(); ++i) {
        const std::string name = director->GetControllerAt(i)->GetName().GetChars();
        EXPECT_EQ(director->GetControllerAt(i)->IsSelectable(),
                  name == selectable[0] || name == selectable[1])
            << name;
    }
    // The crash camera stands third, after the follow camera and ahead of the static properties.
    // The list lines up with the "race" row of the ordering test above: the first two statics are
    // the sky and the sun, the third is the effect.
    EXPECT_EQ(UpdateOrder(director->FindController("Race")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "CrashCam", "static", "static",
                                        "Markers", "static", "Overlay"}));
    EXPECT_EQ(UpdateOrder(director->FindController("Countdown")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "CrashCam", "static", "static",
                                        "static", "Overlay"}));
    // This mode goes without the crash camera, the markers and the overlay, which leaves five
    // properties.
    EXPECT_EQ(UpdateOrder(director->FindController("TotalLoss")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "static", "static", "static"}));
    // "Race" is selected; the next-camera action goes to the bumper and back.
    const CVoskGameFrameContext frame = FrameAt(0.02f, 0.02f);
    // The test has selected no mode itself; Setup left a request for "Race", which this first
    // update carries out.
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    director->SelectNextController();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Bumber cam");
    director->SelectNextController();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
}

// The car views turn the mirror on in a one-player race as racer or cop and
// off when left; a two-player race or another role never shows it.
TEST_F(AppDirectorTest, CarViewsSwitchTheMirrorByPlayerModeAndRole)
{
    // playerMode 0 is the one-player race and 1 the two-player race. The last two rows each change
    // one condition against the racer's row: the third the role, the fourth the player mode.
    struct Case {
        std::uint32_t playerMode;
        std::int32_t role;
        bool mirror;
    };
    const Case cases[] = {{0, CAppPlayerVehicleInfo::ROLE_RACER, true},
                          {0, CAppPlayerVehicleInfo::ROLE_COP, true},
                          {0, CAppPlayerVehicleInfo::ROLE_FUGITIVE, false},
                          {1, CAppPlayerVehicleInfo::ROLE_RACER, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The director is given a pointer to these settings, which live for one round, and is
        // removed from the level before they go.
        CGameRunSettings settings;
        settings.m_uiPlayerMode = c.playerMode;
        // Cars of earlier rounds stay in the level, so each gets a name of its own and stands 60
        // further along X, clear of the last.
        CAppPlayerVehicle* car = PlayerCar(("Car" + std::to_string(n)).c_str(), NiPoint3(60.0f * n, 0, 12));
        car->GetRaceInfo().m_iRole = c.role;
        auto* director = new CAppCinematicDirector(VoskString::Format("AppCinematicDirector%d", n++),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        director->SetIniFile(m_spIni.Get());
        // Handed over before Setup. The Director helper runs Setup without run settings, so the
        // steps are written out here.
        director->SetRunSettings(&settings);
        director->Setup(car, 0, m_spCamera.Get(), {}, nullptr, true);
        const CVoskCameraPropertyStaticVisibilityManager* mirror =
            director->GetCameraSet()->m_spVisibility.Get();
        const CVoskGameFrameContext frame = FrameAt(0.02f, 0.02f);
        // For a row with a mirror the sequence covers both turns: on with Race, off with Intro, on
        // again with the bumper view, kept on into TotalLoss and off with Countdown.
        for (const char* mode : {"Race", "Intro", "Bumber cam", "TotalLoss", "Countdown"}) {
            director->SelectControllerByName(mode);
            director->Update(frame);
            const bool carView = std::string(mode) != "Intro" && std::string(mode) != "Countdown";
            EXPECT_EQ(mirror->IsMirrorEnabled(), carView && c.mirror) << mode;
        }
        m_spLevel->RemoveGameObject(director);
    }
}

// The mirror draws the markers the race view draws: none with the effects
// muted, none for a fugitive.
TEST_F(AppDirectorTest, TheMirrorShowsTheRaceViewsMarkersUnderItsSky)
{
    // Muting and role are tried one at a time. The fugitive's row has the effects on, so there it
    // is the role alone that removes the markers.
    struct Case {
        std::uint8_t muted;
        std::int32_t role;
        bool markers;
    };
    const Case cases[] = {{0, CAppPlayerVehicleInfo::ROLE_RACER, true},
                          {0, CAppPlayerVehicleInfo::ROLE_COP, true},
                          {1, CAppPlayerVehicleInfo::ROLE_RACER, false},
                          {0, CAppPlayerVehicleInfo::ROLE_FUGITIVE, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        CGameRunSettings settings;
        settings.m_ucMuteEffects = c.muted;
        CAppPlayerVehicle* car = PlayerCar(("Car" + std::to_string(n)).c_str(), NiPoint3(60.0f * n, 0, 12));
        car->GetRaceInfo().m_iRole = c.role;
        auto* director = new CAppCinematicDirector(VoskString::Format("AppCinematicDirector%d", n++),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        director->SetIniFile(m_spIni.Get());
        director->SetRunSettings(&settings);
        // Dusk: a fog of no sky colour under a blue sky.
        CVoskRCPtr<CVoskIniFile> track = new CVoskIniFakeFile(
            VoskString("track.ini"),
            VoskString("[Fog2]\nFogColorRGB=190,150,120\n[SkyBox2]\nSkyColorRGB=0,0,255\n"));
        // Index 1 reads the sections ending in 2; index 0 would read [Fog] and [SkyBox], which
        // carry no number.
        director->SetTrackSettings(track.Get(), 1);
        director->Setup(car, 0, m_spCamera.Get(), {}, nullptr, true);
        const auto* set = director->GetCameraSet();
        // Asks whether the race view was given markers, then requires the mirror to agree: it must
        // hold the very same property object, or null.
        const bool inRace = director->FindController("Race")->FindPropertyByName("Markers") != nullptr;
        EXPECT_EQ(inRace, c.markers);
        EXPECT_EQ(set->m_spVisibility->GetMirrorExtraProperty(),
                  c.markers ? set->m_spMarkers.Get() : nullptr);
        // The mirror's sky is the view's, not the fog's.
        EXPECT_EQ(set->m_spVisibility->GetClearColor(), NiColor(0, 0, 1));
        // The fog's 190,150,120 would come out near (0.75, 0.59, 0.47), so a mirror cleared with
        // it could not pass for blue.
        EXPECT_EQ(set->m_spVisibility->GetMirrorClearColor(), NiColor(0, 0, 1));
        m_spLevel->RemoveGameObject(director);
    }
}

TEST_F(AppDirectorTest, SkyColourFromTheSkyBoxOrElseTheFog)
{
    struct Case {
        const char* text;
        std::int32_t timeOfDay;
        NiColor color;
    };
    // Channels are divided by 255, so 128 gives about 0.502. Row by row: the fog alone; the sky
    // box winning over the fog; time of day 2 taking [Fog3] before [Fog]; and, with neither
    // section, the built-in colour 0.8, 0.8, 0.9.
    const Case cases[] = {
        {"[Fog]\nFogColorRGB=255,128,0\n", 0, NiColor(1.0f, 128.0f / 255.0f, 0.0f)},
        {"[Fog]\nFogColorRGB=255,128,0\n[SkyBox]\nSkyColorRGB=0,0,255\n", 0, NiColor(0, 0, 1)},
        {"[Fog]\nFogColorRGB=255,128,0\n[Fog3]\nFogColorRGB=0,255,0\n", 2, NiColor(0, 1, 0)},
        {"[Other]\nA=1\n", 0, NiColor(0.8f, 0.8f, 0.9f)},
    };
    for (const Case& c : cases) {
        CVoskRCPtr<CVoskIniFile> track = new CVoskIniFakeFile(VoskString("track.ini"), VoskString(c.text));
        const NiColor color = CAppCinematicDirector::ReadSkyColor(track.Get(), c.timeOfDay);
        EXPECT_NEAR(color.r, c.color.r, 1e-5f) << c.text;
        EXPECT_NEAR(color.g, c.color.g, 1e-5f) << c.text;
        EXPECT_NEAR(color.b, c.color.b, 1e-5f) << c.text;
    }
}

TEST_F(AppDirectorTest, TwoPlayersGetHalfScreensWithTheirFrustumWidened)
{
    CAppPlayerVehicle* first = PlayerCar("One", NiPoint3(0, 0, 12));
    CAppPlayerVehicle* second = PlayerCar("Two", NiPoint3(40, 0, 12));
    CVoskRCPtr<CVoskNiCamera> other = new CVoskNiCamera(new NiCamera, false);
    other->GetCamera()->SetFrustum(View()->GetFrustum());
    // A copy taken before the directors change the camera. The second camera starts from the same
    // frustum, so one set of expected values serves for both.
    const NiFrustum before = View()->GetFrustum();
    CAppCinematicDirector* one = Director(first, 1, m_spCamera.Get(), "AppCinematicDirector0");
    CAppCinematicDirector* two = Director(second, 2, other.Get(), "AppCinematicDirector1");
    EXPECT_EQ(one->GetViewportLayout(), 1);
    EXPECT_EQ(two->GetViewportLayout(), 2);
    for (NiCamera* camera : {View(), other->GetCamera()}) {
        // The height shrinks by the square root of 2 and the width grows by it: 0.75 becomes about
        // 0.530 and 1.0 about 1.414. The ratio doubles from 4:3 to 8:3, which suits a viewport of
        // half the height, and the window's area stays 0.75. Had one camera gone through both
        // set-ups, the factors would have been applied twice.
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fTop, before.m_fTop * 0.70710677f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fBottom, before.m_fBottom * 0.70710677f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fLeft, before.m_fLeft * 1.4142135f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fRight, before.m_fRight * 1.4142135f);
    }
    // Viewport coordinates run upwards from 0 at the bottom to 1 at the top, so layout 1 is the
    // upper half and layout 2 the lower.
    EXPECT_FLOAT_EQ(View()->GetViewPort().m_bottom, 0.5f);
    EXPECT_FLOAT_EQ(other->GetCamera()->GetViewPort().m_top, 0.5f);
}

// Written back, the settings file holds every key the set-up added, the
// circling camera's too (its mode is made last).
TEST_F(AppDirectorTest, WrittenBackSettingsHoldTheCirclingCamera)
{
    // The test already has the level fixture as its base, so the temporary folder comes from a
    // second fixture held as an object. TestBody is pure virtual in GoogleTest and needs a body
    // before the struct can be made; the using lines make the inherited members callable from
    // here.
    struct Folder : EngineFileTest {
        void TestBody() override {}
        using EngineFileTest::SetUp;
        using TempDirTest::ReadFile;
        using TempDirTest::TearDown;
    } folder;
    // GoogleTest does not run this object's SetUp and TearDown, so they are called by hand.
    // Between them stand EXPECT checks only: a failing ASSERT would return and skip TearDown.
    folder.SetUp();
    {
        CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
        car->SetCar(VoskString("racer"), 0);
        auto* director = new CAppCinematicDirector(VoskString("AppCinematicDirector0"),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        // A file on disk this time, so that its text can be read back. The block ends this
        // reference before the folder is torn down.
        CVoskRCPtr<CVoskIniFile> file = new CVoskIniFile(VoskString("CinematicDirector.ini"));
        director->SetIniFile(file.Get());
        // Must be on before Setup: the text is read straight after it, so the writing has to
        // happen within Setup.
        director->SetWriteBack(true);
        director->Setup(car, 0, m_spCamera.Get(), {}, nullptr, true);
        const std::string text = folder.ReadFile("CinematicDirector.ini");
        for (const char* line : {"[racer]", "StandardCam=camDefault", "RotationCam=camRotationDefault",
                                 "[camRotationDefault]", "RelativePositionY="})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        m_spLevel->RemoveGameObject(director);
    }
    folder.TearDown();
}

// The crash camera slows the race's clock, which the race's controller owns.
// A level held elsewhere (as a load's object creation holds it) may outlive
// the controller: its views then run on and let go without the clock.
TEST_F(AppDirectorTest, ViewsThatOutliveTheRaceControllerFindItsClockGone)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    CVoskRCPtr<CGameControllerBase> controller = new CGameControllerBase;
    auto* director = new CAppCinematicDirector(VoskString("AppCinematicDirector0"),
                                               m_spLevel->FindType(VoskString("AppCinematicDirector")));
    m_spLevel->AddGameObject(director);
    director->SetIniFile(m_spIni.Get());
    // The director gets a link to the clock, which must be able to report that the clock is gone;
    // the other tests pass an empty one.
    director->Setup(car, 0, m_spCamera.Get(), controller->GetClockLink(), nullptr, true);
    CVoskRCPtr<CAppCameraPropertyCrashCam> crash = director->GetCameraSet()->m_spCrash;
    // A scale other than the normal 1 shows both effects: 0.5 has to turn up as the saved scale,
    // and the update then has to raise it.
    controller->GetClock().SetTimeScale(0.5f);
    director->Update(FrameAt(0.02f, 0.02f));
    EXPECT_EQ(crash->m_fSavedTimeScale, 0.5f) << "the race view's crash camera took the clock's scale";
    EXPECT_GT(controller->GetClock().GetTimeScale(), 0.5f) << "and brings it back towards 1";

    controller = nullptr;
    // The clock no longer exists during this update, nor while the director is destroyed below;
    // neither may touch it.
    director->Update(FrameAt(0.04f, 0.02f));
    // Taken before the removal: afterwards the bare pointer may not be used, while the weak handle
    // reads null once the object is destroyed.
    CVoskGameObjectWeak weak(director);
    m_spLevel->RemoveGameObject(director);
    ASSERT_EQ(weak.Get(), nullptr) << "the view and its cameras are gone";
}

// The sky and the car are the level's; the views only look at them. Taken
// from the level while the views still point at them, they are gone for
// good, and the views (the countdown's and the car's too) run on without.
TEST_F(AppDirectorTest, ASkyAndACarGoneFromTheLevelAreNotKeptByTheViews)
{
    // A sky of no file: an object to point at, with nothing to draw.
    m_spLevel->RegisterGameObjectType(new CVoskGameObjectSkyBoxType(VoskString("missing.nif")));
    CGameRunSettings settings;
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
    auto* director = new CAppCinematicDirector(VoskString("AppCinematicDirector0"),
                                               m_spLevel->FindType(VoskString("AppCinematicDirector")));
    m_spLevel->AddGameObject(director);
    director->SetIniFile(m_spIni.Get());
    director->SetRunSettings(&settings);
    director->Setup(car, 0, m_spCamera.Get(), {}, nullptr, true);
    const auto* set = director->GetCameraSet();
    CVoskGameObjectSkyBox* sky = set->m_spSkyBox->GetSkyBox();
    ASSERT_NE(sky, nullptr);
    auto* countdown = dynamic_cast<CAppCountdownCameraController*>(director->FindController("Countdown"));
    auto* race = dynamic_cast<CAppVehicleCameraController*>(director->FindController("Race"));
    ASSERT_TRUE(countdown && race);
    EXPECT_EQ(countdown->GetCar(), car);
    EXPECT_EQ(race->GetCar(), car);

    // Weak handles come first, since sky and car are bare pointers that no longer point to
    // anything after the removals.
    CVoskGameObjectWeak weakSky(sky);
    CVoskGameObjectWeak weakCar(car);
    m_spLevel->RemoveGameObject(sky);
    // The driver holds its car: both leave the race.
    m_spLevel->RemoveGameObject(car->GetDriver());
    m_spLevel->RemoveGameObject(car);
    ASSERT_EQ(weakSky.Get(), nullptr) << "neither the sky's view nor the sun's corona keeps the sky";
    ASSERT_EQ(weakCar.Get(), nullptr) << "no mode keeps the car";
    // The accessors must answer null rather than a stale pointer, because the modes run below with
    // the sky and the car gone.
    EXPECT_EQ(set->m_spSkyBox->GetSkyBox(), nullptr);
    EXPECT_EQ(countdown->GetCar(), nullptr);
    EXPECT_EQ(race->GetCar(), nullptr);
    float time = 0.02f;
    // Countdown comes twice so that it is entered both afresh and from Race; each of the two modes
    // is thus activated and also left without a car.
    for (const char* mode : {"Countdown", "Race", "Countdown"}) {
        SCOPED_TRACE(mode);
        const CVoskGameFrameContext frame = FrameAt(time += 0.02f, 0.02f);
        director->SelectControllerByName(mode);
        director->Update(frame);
        EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), mode);
        set->m_spSkyBox->PostRender(frame, 0, m_spCamera.Get());
        set->m_spSunCorona->PostRender(frame, 0, m_spCamera.Get());
    }
    m_spLevel->RemoveGameObject(director);
}

// The view's sky hangs under the view in updates and passes and is removed
// with it: a view taken out of the race leaves no sky behind.
TEST_F(AppDirectorTest, TheSkyBelongsToItsViewAndGoesWithIt)
{
    m_spLevel->RegisterGameObjectType(new CVoskGameObjectSkyBoxType(VoskString("missing.nif")));
    CAppCinematicDirector* director = Director(PlayerCar("Racer", NiPoint3(0, 0, 12)));
    CVoskGameObjectSkyBox* sky = director->GetCameraSet()->m_spSkyBox->GetSkyBox();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetLevel(), m_spLevel.Get());
    EXPECT_EQ(sky->GetParent(), director);
    EXPECT_EQ(sky->GetPassParent(), director);
    EXPECT_EQ(sky->GetOwner(), director);
    CVoskGameObjectWeak weakSky(sky);
    CVoskGameObjectWeak weakDirector(director);
    // Marking reaches the sky at once, while both objects live on until the level's update takes
    // them out.
    director->MarkForRemoval();
    EXPECT_TRUE(sky->IsMarkedForRemoval());
    m_spLevel->Update(FrameAt(0.02f, 0.02f)); // the level's removal point
    EXPECT_EQ(weakDirector.Get(), nullptr);
    EXPECT_EQ(weakSky.Get(), nullptr);
}

// The listener follows the car on a frame in which time passes; a frame of
// no time (the race paused or halted) or a view without a listener leaves it.
TEST_F(AppDirectorTest, ListenerStaysOnAFrameOfNoTimeAndWithoutAnIndex)
{
    // The loopback target keeps the sound away from a real device. It is set before the engine is
    // made and put back after the engine is destroyed.
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(100, 200, 12));
    CAppCinematicDirector* director = Director(car);
    const SSndListener* listener = engine->GetListener(0);
    ASSERT_NE(listener, nullptr);
    struct Case {
        float delta;
        std::int32_t index;
        bool moves;
    };
    const Case cases[] = {{0.02f, 0, true}, {0.0f, 0, false}, {0.02f, -1, false}, {0.0f, -1, false}};
    float x = 100.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta << " index " << c.index);
        // Each round first brings the listener to the car, with index 0 and a frame of 0.02, so
        // that the frame under test starts from a known place whatever the round before left.
        director->SetListenerIndex(0);
        director->UpdateListener(FrameAt(0.5f, 0.02f));
        EXPECT_NEAR(listener->afPosition[0], x / 10.0f, 1e-3f);
        // x is raised within the call, so from here on x is the car's new position and x - 50 the
        // old one. Listener positions are world positions divided by 10: in the first round the
        // car goes from 100 to 150 and the listener from 10 to 15; in the second the car goes to
        // 200 and the listener stays at 15.
        Place(car, NiPoint3(x += 50.0f, 200, 12));
        director->SetListenerIndex(c.index);
        director->UpdateListener(FrameAt(0.5f, c.delta));
        EXPECT_NEAR(listener->afPosition[0], (c.moves ? x : x - 50.0f) / 10.0f, 1e-3f);
    }
    director->SetListenerIndex(0);
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

TEST_F(AppDirectorTest, ListenerFollowsTheCarAndStopsWhenTheCarIsGone)
{
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(100, 200, 12));
    CAppCinematicDirector* director = Director(car);
    Run(0.5f);
    const SSndListener* listener = engine->GetListener(director->GetListenerIndex());
    ASSERT_NE(listener, nullptr);
    // Read after the run, since physics may have moved the car from where it was placed.
    const NiPoint3 at = car->GetNode()->GetWorldTranslate();
    EXPECT_NEAR(listener->afPosition[0], at.x / 10.0f, 1e-3f);
    EXPECT_NEAR(listener->afPosition[1], at.y / 10.0f, 1e-3f);
    EXPECT_NEAR(listener->afPosition[2], at.z / 10.0f, 1e-3f);
    const float kept[3] = {listener->afPosition[0], listener->afPosition[1], listener->afPosition[2]};
    // The car moves on in a scene of no scale, then in a level without a
    // scene: the listener has nothing to place it by and stays put.
    Place(car, NiPoint3(300, 400, 12));
    // A strong pointer of the test's own keeps the scene alive while the level has none, so that
    // it can be put back.
    CVoskRCPtr<CVoskNiScene> scene = m_spLevel->GetScene();
    for (const bool noScene : {false, true}) {
        SCOPED_TRACE(noScene ? "no scene" : "scale 0");
        // One obstacle at a time: first the scene is there with scale 0, by which a position
        // cannot be divided; then the scale is 10 again and the scene is taken away. The second
        // round also leaves the scale right for the steps that follow.
        scene->m_fOptionValue = noScene ? 10.0f : 0.0f;
        m_spLevel->SetScene(noScene ? nullptr : scene.Get());
        director->UpdateListener(FrameAt(0.6f, 0.02f));
        // Exact equality is meant: the numbers must be untouched, not worked out again to nearly
        // the same.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(listener->afPosition[i], kept[i]) << i;
    }
    m_spLevel->SetScene(scene.Get());
    // The car stands far from the kept position when it goes, so a listener that still followed it
    // would move to about 50 in X instead of staying near 10.
    Place(car, NiPoint3(500, 500, 12));
    CVoskGameObjectWeak weak(car);
    // The driver holds its car: both leave the race.
    m_spLevel->RemoveGameObject(car->GetDriver());
    m_spLevel->RemoveGameObject(car);
    ASSERT_EQ(weak.Get(), nullptr) << "the car is gone";
    // Scene and scale are in order again and time passes, so the missing car is the one reason
    // left for the listener to stay.
    director->UpdateListener(FrameAt(1.0f, 0.02f));
    EXPECT_EQ(listener->afPosition[0], kept[0]);
    EXPECT_EQ(listener->afPosition[1], kept[1]);
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

} // namespace
