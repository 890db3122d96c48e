// The camera framework and the race's director: orientation helpers, the
// orders of properties and modes, mode switching, the director's set-up for
// a car with its seven modes, the sky colour, split-screen views and the
// listener.
#include "CameraTestSupport.h"

#include "app/sound/SndEngine.h"
#include "foundation/VoskIniFile.h"
#include "platform/sound/SndSystem.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/cameras/CameraStaticProperties.h"
#include "support/EngineFileFixture.h"

#include <string>
#include <vector>

using camera_test::Column;
using camera_test::Near;

namespace {

// Records its calls in a shared log.
class LoggingProperty : public CVoskCameraPropertyStatic {
public:
    LoggingProperty(const char* name, std::vector<std::string>* log, const char* kind = "static")
        : CVoskCameraPropertyStatic(VoskString(name)), m_pLog(log), m_pszKind(kind)
    {
    }
    void Initialize() override { m_pLog->push_back(std::string("init ") + GetName().GetChars()); }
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
    LoggingController(const char* name, std::vector<std::string>* log)
        : CVoskCameraController(VoskString(name)), m_pLog(log)
    {
    }

protected:
    void OnActivateHook(const CVoskGameFrameContext&) override { m_pLog->push_back("hook on"); }
    void OnDeactivateHook(const CVoskGameFrameContext&) override { m_pLog->push_back("hook off"); }
    std::vector<std::string>* m_pLog;
};

TEST(CameraOrientationTest, FramesForViewDirections)
{
    EXPECT_TRUE(Near(Column(FrameFromDirection(NiPoint3(0, 1, 0)), 0), NiPoint3(1, 0, 0)));
    EXPECT_TRUE(Near(Column(FrameFromDirection(NiPoint3(0, 1, 0)), 1), NiPoint3(0, 1, 0)));
    EXPECT_TRUE(Near(Column(FrameFromDirection(NiPoint3(0, 1, 0)), 2), NiPoint3(0, 0, 1)));
    // The engine camera looks along X with Z to its right and Y up, no roll.
    const NiMatrix3 view = CameraOrientationFromDirection(NiPoint3(0, 2, 0));
    EXPECT_TRUE(Near(Column(view, 0), NiPoint3(0, 1, 0)));
    EXPECT_TRUE(Near(Column(view, 1), NiPoint3(0, 0, 1)));
    EXPECT_TRUE(Near(Column(view, 2), NiPoint3(1, 0, 0)));
    // A vertical direction still gives a frame; a zero one gives zero columns.
    const NiMatrix3 down = FrameFromDirection(NiPoint3(0, 0, -1));
    EXPECT_NEAR(Column(down, 0).Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Column(down, 2).Length(), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(Column(CameraOrientationFromDirection(NiPoint3(0, 0, 0)), 0), NiPoint3(0, 0, 0)));
}

TEST(CameraControllerTest, PrioritiesOrderTheWorkAndEqualOnesKeepTheirInsertionOrder)
{
    std::vector<std::string> log;
    CVoskRCPtr<CVoskCameraController> mode = new LoggingController("Mode", &log);
    mode->AddProperty(new LoggingProperty("a", &log), 2, 0);
    mode->AddProperty(new LoggingProperty("b", &log), 1, 1);
    mode->AddProperty(new LoggingProperty("c", &log), 1, 0);
    mode->InitializeProperties();
    const CVoskGameFrameContext frame;
    mode->Update(frame, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"init a", "init b", "init c"})) << "not updated while inactive";
    log.clear();
    mode->Activate(frame, nullptr);
    mode->Update(frame, nullptr);
    mode->Render(frame, 0, nullptr);
    mode->Deactivate(frame, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"hook on", "on b", "on c", "on a", "update b", "update c",
                                             "update a", "render a", "render c", "render b", "off b", "off c",
                                             "off a", "hook off"}));
    EXPECT_EQ(mode->FindProperty("B"), mode->GetPropertyInUpdateOrder(0));
    EXPECT_EQ(mode->FindProperty("none"), nullptr);
    // A replacement takes the place of the property of its kind.
    log.clear();
    CVoskRCPtr<CVoskCameraProperty> other = new LoggingProperty("z", &log, "Follow");
    EXPECT_FALSE(mode->ReplaceProperty(other.Get()));
    mode->AddProperty(new LoggingProperty("f", &log, "Follow"), 0, 0);
    EXPECT_TRUE(mode->ReplaceProperty(other.Get()));
    EXPECT_EQ(mode->FindProperty("f"), nullptr);
    EXPECT_EQ(mode->FindProperty("z"), other.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"init z"}));
}

TEST(CameraDirectorTest, ModesSortedByNameSwitchAtTheNextUpdateAndCycleThroughTheSelectableOnes)
{
    std::vector<std::string> log;
    CVoskGameObjectHandle hold(new CVoskGameObjectCinematicDirector(VoskString("d"), nullptr));
    auto* director = static_cast<CVoskGameObjectCinematicDirector*>(hold.Get());
    for (const char* name : {"Race", "Intro", "Bumber cam", "Finish"}) {
        CVoskRCPtr<CVoskCameraController> mode = new LoggingController(name, &log);
        mode->AddProperty(new LoggingProperty(name, &log), 0, 0);
        mode->SetSelectable(std::string(name) == "Race" || std::string(name) == "Bumber cam");
        director->AddController(mode.Get());
    }
    ASSERT_EQ(director->GetControllerCount(), 4u);
    EXPECT_STREQ(director->GetControllerAt(0)->GetName().GetChars(), "Bumber cam");
    EXPECT_STREQ(director->GetControllerAt(3)->GetName().GetChars(), "Race");
    EXPECT_TRUE(director->SelectControllerByName("race"));
    EXPECT_EQ(director->GetCurrentController(), nullptr) << "switched at the next update";
    const CVoskGameFrameContext frame;
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    EXPECT_FALSE(director->SelectControllerByName("Nowhere"));
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    director->NextCamera();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Bumber cam");
    director->NextCamera();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    log.clear();
    director->SelectControllerByName("Intro");
    director->Update(frame);
    EXPECT_EQ(log, (std::vector<std::string>{"off Race", "hook off", "hook on", "on Intro", "update Intro"}));
}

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
    CAppCinematicDirector* Director(CVehicle* car, std::int32_t layout = 0, CVoskNiCamera* camera = nullptr,
                                    const char* name = "AppCinematicDirector0")
    {
        auto* director = new CAppCinematicDirector(VoskString(name),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        director->SetIniFile(m_spIni.Get());
        director->Setup(car, layout, camera ? camera : m_spCamera.Get(), nullptr, nullptr, layout == 0);
        return director;
    }
    static std::vector<std::string> UpdateOrder(CVoskCameraController* mode)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < mode->GetPropertyCount(); ++i) {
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
    car->SetCar(VoskString("racer"), 0);
    CAppCinematicDirector* director = Director(car);
    const CVoskIniSection* section = m_spIni->FindSection("racer");
    ASSERT_NE(section, nullptr);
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
    EXPECT_EQ(UpdateOrder(director->FindController("Race")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "CrashCam", "SkyBox", "SunCorona",
                                        "Markers", "static", "Overlay"}));
    EXPECT_EQ(UpdateOrder(director->FindController("Countdown")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "CrashCam", "SkyBox", "SunCorona",
                                        "static", "Overlay"}));
    EXPECT_EQ(UpdateOrder(director->FindController("TotalLoss")),
              (std::vector<std::string>{"VizManager", "FollowVehicle", "SkyBox", "SunCorona", "static"}));
    // "Race" is selected; the next-camera action goes to the bumper and back.
    const CVoskGameFrameContext frame = FrameAt(0.02f, 0.02f);
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
    director->NextCamera();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Bumber cam");
    director->NextCamera();
    director->Update(frame);
    EXPECT_STREQ(director->GetCurrentController()->GetName().GetChars(), "Race");
}

TEST_F(AppDirectorTest, SkyColourFromTheSkyBoxOrElseTheFog)
{
    struct Case {
        const char* text;
        std::int32_t timeOfDay;
        NiColor color;
    };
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
    const NiFrustum before = View()->GetFrustum();
    CAppCinematicDirector* one = Director(first, 1, m_spCamera.Get(), "AppCinematicDirector0");
    CAppCinematicDirector* two = Director(second, 2, other.Get(), "AppCinematicDirector1");
    EXPECT_EQ(one->GetViewportLayout(), 1);
    EXPECT_EQ(two->GetViewportLayout(), 2);
    for (NiCamera* camera : {View(), other->GetCamera()}) {
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fTop, before.m_fTop * 0.70710677f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fBottom, before.m_fBottom * 0.70710677f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fLeft, before.m_fLeft * 1.4142135f);
        EXPECT_FLOAT_EQ(camera->GetFrustum().m_fRight, before.m_fRight * 1.4142135f);
    }
    EXPECT_FLOAT_EQ(View()->GetViewPort().m_bottom, 0.5f);
    EXPECT_FLOAT_EQ(other->GetCamera()->GetViewPort().m_top, 0.5f);
}

// Written back, the settings file holds every key the set-up added, the
// circling camera's too (its mode is made last).
TEST_F(AppDirectorTest, WrittenBackSettingsHoldTheCirclingCamera)
{
    struct Folder : EngineFileTest {
        void TestBody() override {}
        using EngineFileTest::SetUp;
        using TempDirTest::ReadFile;
        using TempDirTest::TearDown;
    } folder;
    folder.SetUp();
    {
        CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 12));
        car->SetCar(VoskString("racer"), 0);
        auto* director = new CAppCinematicDirector(VoskString("AppCinematicDirector0"),
                                                   m_spLevel->FindType(VoskString("AppCinematicDirector")));
        m_spLevel->AddGameObject(director);
        CVoskRCPtr<CVoskIniFile> file = new CVoskIniFile(VoskString("CinematicDirector.ini"));
        director->SetIniFile(file.Get());
        director->SetWriteBack(true);
        director->Setup(car, 0, m_spCamera.Get(), nullptr, nullptr, true);
        const std::string text = folder.ReadFile("CinematicDirector.ini");
        for (const char* line : {"[racer]", "StandardCam=camDefault", "RotationCam=camRotationDefault",
                                 "[camRotationDefault]", "RelativePositionY="})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        m_spLevel->RemoveGameObject(director);
    }
    folder.TearDown();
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
    const NiPoint3 at = car->GetNode()->GetWorldTranslate();
    EXPECT_NEAR(listener->afPosition[0], at.x / 10.0f, 1e-3f);
    EXPECT_NEAR(listener->afPosition[1], at.y / 10.0f, 1e-3f);
    EXPECT_NEAR(listener->afPosition[2], at.z / 10.0f, 1e-3f);
    const float kept[3] = {listener->afPosition[0], listener->afPosition[1], listener->afPosition[2]};
    Place(car, NiPoint3(500, 500, 12));
    CVoskGameObjectWeak weak(car);
    // The driver holds its car: both leave the race.
    m_spLevel->RemoveGameObject(car->GetDriver());
    m_spLevel->RemoveGameObject(car);
    ASSERT_EQ(weak.Get(), nullptr) << "the car is gone";
    director->UpdateListener(FrameAt(1.0f, 0.02f));
    EXPECT_EQ(listener->afPosition[0], kept[0]);
    EXPECT_EQ(listener->afPosition[1], kept[1]);
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

} // namespace
