// The sky box and the sun: sky file names cut to their last component, the
// sky scene's coronas, sky cameras handed out per viewer with the sky's turn
// and height, the sun's lighting flags handed to the lighting manager, and
// the sky drawn first without depth on the GL renderer offscreen.
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskVfs.h"
#include "level/LevelTestSupport.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using level_test::MakeNode;

// The parent holds the new camera as its child and the caller gets a bare pointer, so the parent,
// or the root above it, has to outlive any use of the result.
NiCamera* MakeSkyCamera(const char* name, const NiPoint3& at, NiNode* parent)
{
    auto* camera = new NiCamera;
    camera->SetName(name);
    camera->SetTranslate(at);
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
    parent->AttachChild(camera);
    return camera;
}

// A level with a lighting manager and the "Corona" type; frames for it.
struct SkyLevel {
    // Made by the member initializer, so the level already exists when the constructor body
    // installs the factory and uses it.
    CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
    SkyLevel()
    {
        // The factory has to be in place before CreateLightingManager asks for a manager. The
        // level was made before the factory was installed, which is why the manager is requested
        // by hand here.
        CVoskNiRuntimeLightingManager::InstallFactory();
        level->CreateLightingManager(0);
        level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
    }
    // The factory is static and would otherwise reach the levels of later tests. This body runs
    // before the level member is released.
    ~SkyLevel() { CVoskLevelLightingManager::SetFactory(nullptr); }
    CVoskGameFrameContext Frame() const { return level_test::Frame(level.Get(), 0.0f); }
    // Reads the manager from the level on each call, so the answer is null once the level's
    // manager has been destroyed.
    CVoskNiRuntimeLightingManager* Manager() const
    {
        return dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager());
    }
};

// Backslash, slash and colon each end a component, and the last one of any kind decides:
// "a\b/c\sky.nif" is cut after its third separator. A name that ends in a separator leaves the
// empty string.
TEST(SkyBoxTest, FileNamesAreCutToTheirLastComponent)
{
    struct Case {
        const char* name;
        const char* cut;
    };
    for (Case c :
         {Case{"sky.nif", "sky.nif"}, Case{"data\\nif\\sky.nif", "sky.nif"},
          Case{"data/nif/sky.nif", "sky.nif"}, Case{"a\\b/c\\sky.nif", "sky.nif"},
          Case{"a/b\\sky.nif", "sky.nif"}, Case{"c:sky.nif", "sky.nif"}, Case{"c:\\x/sky.nif", "sky.nif"},
          Case{"file:sky.nif", "sky.nif"}, Case{"folder/", ""}, Case{"", ""}})
        EXPECT_STREQ(CVoskGameObjectSkyBoxType::CutToLastComponent(VoskString(c.name)).GetChars(), c.cut)
            << c.name;
}

TEST(SkyBoxTest, SettingsComeFromTheSectionOfTheTimeOfDay)
{
    CVoskRCPtr<CVoskIniFile> track(new CVoskIniFakeFile(
        VoskString("track"), VoskString("[SkyBox]\r\nFilename=day.nif\r\nRotate=10\r\nHeight=5\r\n"
                                        "[SkyBox2]\r\nFilename=dusk.nif\r\n"
                                        "[SkyBox4]\r\nFilename=night.nif\r\nRotate=nan\r\nHeight=-20\r\n"
                                        "[Other]\r\nSkyBoxFileName=prefixed.nif\r\nSkyBoxRotate=90\r\n")));
    struct Case {
        std::int32_t timeOfDay;
        const char* file;
        float rotate, height;
    };
    // Time of day 0 reads [SkyBox], 1 reads [SkyBox2] and 3 reads [SkyBox4]. For 2 there is no
    // section here, so the name stays empty and both numbers 0, while 7 reads [SkyBox] again. Keys
    // missing from a section, as in [SkyBox2], give 0 instead of the values of [SkyBox], and "nan"
    // reads as 0 too.
    for (Case c : {Case{0, "day.nif", 10, 5}, Case{1, "dusk.nif", 0, 0}, Case{2, "", 0, 0},
                   Case{3, "night.nif", 0, -20}, Case{7, "day.nif", 10, 5}}) {
        // A new type for each case, so no value read in the case before can show through.
        CVoskGameObjectSkyBoxType type;
        type.ReadTrackSettings(track.Get(), c.timeOfDay);
        EXPECT_STREQ(type.GetFileName().GetChars(), c.file) << c.timeOfDay;
        EXPECT_FLOAT_EQ(type.GetRotate(), c.rotate) << c.timeOfDay;
        EXPECT_FLOAT_EQ(type.GetHeight(), c.height) << c.timeOfDay;
    }
    CVoskGameObjectSkyBoxType type;
    // With true as the second argument the keys carry the "SkyBox" prefix, as in SkyBoxRotate;
    // with false they are plain, as in Rotate.
    type.ReadSkyBoxSettings(track->FindSection("Other"), true);
    EXPECT_STREQ(type.GetFileName().GetChars(), "prefixed.nif");
    EXPECT_FLOAT_EQ(type.GetRotate(), 90.0f);

    SkyLevel world;
    // Register picks the section by the time of day as above, so 3 must bring night.nif. The
    // second call below, on a level that already has the type, answers false.
    EXPECT_TRUE(CVoskGameObjectSkyBoxType::Register(world.level.Get(), track.Get(), 3));
    auto* registered = dynamic_cast<CVoskGameObjectSkyBoxType*>(world.level->FindType(VoskString("skybox")));
    ASSERT_NE(registered, nullptr);
    EXPECT_STREQ(registered->GetFileName().GetChars(), "night.nif");
    EXPECT_FALSE(CVoskGameObjectSkyBoxType::Register(world.level.Get(), track.Get(), 0));
}

// Sky files written by the engine's own stream below data/nif/.
class SkyFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The engine classes must be registered before a stream can make objects from a saved
        // file. The shutdown that follows drops prefixes left by earlier tests, so "file:" leads
        // only to "./".
        NiRegisterEngineClasses();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        std::filesystem::create_directories(Dir() / "data" / "nif");
    }
    void TearDown() override
    {
        // The file prefix is dropped while the directory it leads to still exists; the base class
        // cleans up after that.
        VfsShutdown();
        TempDirTest::TearDown();
    }

    // A dome, a sun corona without "Type", a cloud of another type, a node
    // without text, and the cameras asked for.
    void WriteSky(const char* file, int cameras)
    {
        NiPointer<NiNode> root = MakeNode("SkyRoot");
        MakeNode("Dome", nullptr, root);
        // An absent Type counts as a corona as long as the [GENERAL] section is there; the Cloud
        // node has the section but names another type and is passed over.
        MakeNode("SunGlow", "[GENERAL]\r\n[CORONA]\r\nColor.R=200\r\n", root);
        MakeNode("Cloud", "[General]\r\nType=Cloud\r\n", root);
        MakeNode("Haze", "[CORONA]\r\n", root); // no [GENERAL]: no corona
        // Section, key and value are all written in another case than elsewhere, so the match has
        // to ignore case in each of them.
        MakeNode("Moon", "[general]\r\ntype=CORONA\r\n", root);
        if (cameras > 0)
            MakeSkyCamera("CamA", NiPoint3(5.0f, 0.0f, 0.0f), root);
        // This camera hangs one node deeper than CamA, so the sky has to look for cameras below
        // the root's direct children as well.
        if (cameras > 1)
            MakeSkyCamera("CamB", NiPoint3(0.0f, 7.0f, 0.0f), MakeNode("Mount", nullptr, root));
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save((std::string("data/nif/") + file).c_str())) << NiStream::GetLastErrorMessage();
    }
};

TEST_F(SkyFileTest, SkyNamesWithFoldersLoadTheirLastComponentAndChildrenBecomeCoronas)
{
    WriteSky("sky.nif", 2);
    // There is a single file, data/nif/sky.nif, so the four names with a folder or drive load only
    // if they are cut to "sky.nif" first.
    for (const char* name : {"sky.nif", "tracks\\sky.nif", "x/y\\sky.nif", "d:sky.nif", "c:\\data/sky.nif"}) {
        SkyLevel world;
        auto* type = new CVoskGameObjectSkyBoxType(VoskString(name));
        ASSERT_TRUE(world.level->RegisterGameObjectType(type));
        type->Initialize(world.Frame());
        ASSERT_NE(type->GetSkyScene(), nullptr) << name;
        NiNode* root = type->GetSkyScene()->GetRoot();
        // The property sits on the root, so it holds for the whole sky below. With depth test and
        // write both off the sky leaves no depth behind that could hide the track drawn later.
        auto* z = static_cast<NiZBufferProperty*>(root->GetProperty(NiProperty::ZBUFFER));
        ASSERT_NE(z, nullptr);
        EXPECT_FALSE(z->GetZBufferTest());
        EXPECT_FALSE(z->GetZBufferWrite());

        // Counted between Initialize and Finalize, because the corona objects are made in
        // Finalize. Of the five named nodes two qualify, which gives the + 2 below.
        const std::uint32_t before = world.level->GetObjectSlotCount();
        type->Finalize(world.Frame());
        // "SunGlow" (no type) and "Moon" become coronas; the last one is the sky corona.
        EXPECT_EQ(world.level->GetObjectSlotCount(), before + 2) << name;
        CVoskGameObjectCorona* corona = type->GetSkyCorona();
        ASSERT_NE(corona, nullptr);
        // The name is the node's name plus a running number from 0. Moon comes after SunGlow in
        // the file, so it gets 1 and is also the one kept as the sky corona.
        EXPECT_STREQ(corona->GetName().GetChars(), "Moon_1");
        EXPECT_TRUE(corona->GetCorona()->m_ucShare);
        // The corona is attached to the very node that described it, so it takes its place in the
        // sky from that node.
        EXPECT_EQ(corona->GetCorona()->GetParent(), root->FindByName("Moon"));
    }
    // Names that are no file of the data: no sky, no crash.
    for (const char* name : {"", "sky/", "..", "missing.nif"}) {
        SkyLevel world;
        auto* type = new CVoskGameObjectSkyBoxType(VoskString(name));
        world.level->RegisterGameObjectType(type);
        type->Initialize(world.Frame());
        EXPECT_EQ(type->GetSkyScene(), nullptr) << name;
        type->Finalize(world.Frame());
        // Without a sky scene Create still returns a sky box, only with no camera. Both calls
        // after it must therefore accept a null camera, because the level goes on using the
        // object.
        CVoskGameObjectSkyBox* sky = CVoskGameObjectSkyBox::Create(world.Frame());
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->GetSkyCamera(), nullptr);
        sky->UpdatePass(world.Frame(), 0);
        sky->RenderSunCorona(world.Frame(), 0);
    }
}

TEST_F(SkyFileTest, EachViewerGetsItsOwnSkyCameraTurnedAndRaised)
{
    WriteSky("sky.nif", 2);
    SkyLevel world;
    EXPECT_EQ(CVoskGameObjectSkyBox::Create(world.Frame()), nullptr); // no type yet
    auto* type = new CVoskGameObjectSkyBoxType(VoskString("sky.nif"));
    CVoskRCPtr<CVoskIniFile> settings(
        new CVoskIniFakeFile(VoskString("t"), VoskString("[SkyBox]\r\nRotate=90\r\nHeight=50\r\n")));
    type->ReadSkyBoxSettings(settings->FindSection("SkyBox"), false);
    world.level->RegisterGameObjectType(type);
    type->Initialize(world.Frame());

    // The three viewers ask in turn. The file has two cameras, handed out in file order, so the
    // third request has to make a new one.
    CVoskGameObjectSkyBox* first = CVoskGameObjectSkyBox::Create(world.Frame());
    CVoskGameObjectSkyBox* second = CVoskGameObjectSkyBox::Create(world.Frame());
    CVoskGameObjectSkyBox* third = CVoskGameObjectSkyBox::Create(world.Frame());
    ASSERT_TRUE(first && second && third);
    EXPECT_STREQ(first->GetName().GetChars(), "Skybox0");
    EXPECT_STREQ(third->GetName().GetChars(), "Skybox2");
    EXPECT_EQ(type->GetInstancesHandedOut(), 3u);
    NiCamera* a = first->GetSkyCamera()->GetCamera();
    NiCamera* b = second->GetSkyCamera()->GetCamera();
    NiCamera* c = third->GetSkyCamera()->GetCamera();
    EXPECT_STREQ(a->GetName(), "CamA");
    EXPECT_STREQ(b->GetName(), "CamB");
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // The third is a new default camera at the first one's place.
    EXPECT_EQ(c->GetTranslate(), a->GetTranslate());
    // Two cameras from the file plus the one made for the third viewer.
    EXPECT_EQ(type->GetSkyScene()->GetCameras().GetCount(), 3u);

    // A quarter turn about Z and 50 up: (5, 0, 0) goes to (0, +-5, 50).
    for (NiCamera* camera : {a, c}) {
        const NiPoint3 at = camera->GetWorldTranslate();
        // The near comparisons absorb the rounding of a float quarter turn, whose cosine is not
        // exactly 0. The absolute value of y leaves the direction of the turn open.
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(at.y), 5.0f, 1e-4f);
        EXPECT_NEAR(at.z, 50.0f, 1e-4f);
        // CamA hung directly below the root in the file. It now has a node in between that carries
        // the turn and the height, so the camera's own transform stays free for the viewer. CamB
        // is not in this loop because it starts at (0, 7, 0) below Mount, where other numbers
        // hold.
        EXPECT_EQ(camera->GetParent()->GetParent(), type->GetSkyScene()->GetRoot());
        NiMatrix3 quarter;
        quarter.SetRotationZ(3.14159265f / 2.0f);
        EXPECT_EQ(camera->GetParent()->GetRotate(), quarter);
        EXPECT_EQ(camera->GetScene(), type->GetSkyScene()->GetRoot());
    }
    NiMatrix3 turn;
    turn.SetRotationY(0.3f);
    first->SetSkyRotation(turn);
    // The viewer's rotation goes into the camera's local rotation. The sky's quarter turn stays on
    // the parent node, and the world rotation combines the two.
    EXPECT_EQ(a->GetRotate(), turn);
    first->SetSkyViewport(0.0f, 0.5f, 1.0f, 0.5f);
    EXPECT_EQ(a->GetViewPort(), (NiRect<float>{0.0f, 0.5f, 1.0f, 0.5f}));

    // A sky box that dies lets its camera's scene go.
    world.level->RemoveGameObject(first);
}

TEST_F(SkyFileTest, WithoutCamerasInTheFileTheDefaultCameraKeepsItsOwnPlace)
{
    WriteSky("bare.nif", 0);
    SkyLevel world;
    auto* type = new CVoskGameObjectSkyBoxType(VoskString("bare.nif"));
    world.level->RegisterGameObjectType(type);
    type->Initialize(world.Frame());
    ASSERT_NE(type->GetSkyScene(), nullptr);
    // Takes the camera straight from the type, without a sky box object. No settings were read, so
    // neither turn nor height is in play.
    CVoskRCPtr<CVoskNiCamera> camera = type->TakeSkyInstance();
    ASSERT_TRUE(camera.IsValid());
    NiNode* root = type->GetSkyScene()->GetRoot();
    // The default camera aims at the scene's bound from where it put itself.
    CVoskRCPtr<CVoskNiScene> reference(new CVoskNiScene);
    // The second scene shares the same root, so its default camera gives the expected place
    // without writing down numbers that depend on the bound.
    reference->SetRoot(root);
    CVoskRCPtr<CVoskNiCamera> expected = reference->AddDefaultCamera();
    EXPECT_EQ(camera->GetCamera()->GetTranslate(), expected->GetCamera()->GetTranslate());
}

TEST(SunTest, LightingFlagsCountOnlyTheValueOne)
{
    struct Case {
        const char* text;
        std::uint32_t flags;
    };
    // Each key has its own bit and the bits are joined: 0x2 and 0x40000 give 0x40002, and 0x80000
    // with 0x100000 gives 0x180000. Values such as 2 or "true" count as off, and the section name
    // may be in any case.
    for (Case c :
         {Case{"", 0u}, Case{"[LIGHTING]\r\n", 0u}, Case{"[LIGHTING]\r\nDynamic=1\r\n", 0x2u},
          Case{"[LIGHTING]\r\nDynamic=2\r\n", 0u}, Case{"[LIGHTING]\r\nDynamic=true\r\n", 0u},
          Case{"[LIGHTING]\r\nCastRuntimeShadowMaps=1\r\n", 0x40000u},
          Case{"[lighting]\r\nDynamic=1\r\nCastRuntimeShadowMaps=1\r\n", 0x40002u},
          Case{"[LIGHTING]\r\nCastRuntimeNiLightingOnDynamic=1\r\nCastRuntimeNiLightingOnStatic=1\r\n",
               0x180000u},
          Case{"[OTHER]\r\nDynamic=1\r\n", 0u}}) {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("sun"), VoskString(c.text)));
        EXPECT_EQ(CVoskGameObjectSunType::ReadLightingFlags(ini.Get()), c.flags) << c.text;
    }
}

TEST(SunTest, SunNodeHandsItsLightToTheManagerUntilTheObjectDies)
{
    SkyLevel world;
    auto* type = new CVoskGameObjectSunType;
    world.level->RegisterGameObjectType(type);
    NiNode* root = world.level->GetSceneRoot();

    // The first child must be a light.
    NiNode* empty = MakeNode("NoLight", nullptr, root);
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        VoskString("sun"), VoskString("[LIGHTING]\r\nCastRuntimeNiLightingOnDynamic=1\r\n")));
    // Refused twice: first the node has no child at all, then its first child is a plain node, and
    // the light in second place does not count.
    EXPECT_EQ(type->Create(empty, ini.Get(), world.level.Get(), nullptr), nullptr);
    MakeNode("Child", nullptr, empty);
    empty->AttachChild(new NiDirectionalLight);
    EXPECT_EQ(type->Create(empty, ini.Get(), world.level.Get(), nullptr), nullptr);

    NiNode* sunNode = MakeNode("SunNode", nullptr, root);
    // Held by a smart pointer so that the light outlives its removal from the scene and its parent
    // can still be read at the end.
    NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
    sunNode->AttachChild(light);
    CVoskGameObject* sun = type->Create(sunNode, ini.Get(), world.level.Get(), nullptr);
    ASSERT_NE(sun, nullptr);
    // The number is 0 although two creations failed before, so a refused node uses up no number.
    // The sun made further down continues with 1.
    EXPECT_STREQ(sun->GetName().GetChars(), "SunNode_0");
    world.level->AddGameObject(sun);
    CVoskNiRuntimeLightingManager* manager = world.Manager();
    EXPECT_EQ(manager->GetSunLevel(1), static_cast<NiLight*>(light));
    EXPECT_EQ(manager->GetSunFlags(), 0x80000u);
    NiPointer<NiNode> car = MakeNode("Car", nullptr, root);
    // Full brightness picks level 8, the topmost of the eight steps of 0.125. The attachment takes
    // effect because the flag 0x80000, set by CastRuntimeNiLightingOnDynamic, is on.
    manager->AttachSunLevel(car, 1.0f);
    EXPECT_EQ(manager->GetSunLevel(8)->GetAffectedNodeList().GetCount(), 1u);

    world.level->RemoveGameObject(sun);
    EXPECT_EQ(manager->GetSunLevel(1), nullptr);
    EXPECT_EQ(light->GetParent(), nullptr);

    // A sun made for a light of its own: named "Sun%d", the light lights
    // only through the manager.
    NiPointer<NiPointLight> lamp = new NiPointLight;
    root->AttachChild(lamp);
    // The light shines on the car directly at first. CreateSun has to empty this list, otherwise
    // the car would be lit apart from the manager's levels.
    lamp->AttachAffectedNode(car);
    CVoskGameObject* own = type->CreateSun(lamp, world.Frame(), 0x80000u);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->GetName().GetChars(), "Sun1");
    EXPECT_EQ(lamp->GetAffectedNodeList().GetCount(), 0u);
    EXPECT_EQ(manager->GetSunLevel(1), static_cast<NiLight*>(lamp));
    // The manager going first leaves the sun object harmless.
    world.level->DestroyLightingManager();
    // The handle is let go when the level has no manager any more, so a sun that ends here must
    // cope with finding none.
    CVoskGameObjectHandle hold(own);
    hold.Release();
}

// The sky on the GL renderer: a blue sky quad nearer than the track must not
// hide the track, which is drawn after it (depth test and write off).
class SkyPixelTest : public RendererPixelFixture {
protected:
    SkyPixelTest() : RendererPixelFixture("sky") {}
    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        // The old directory is noted before the test moves into its own. TearDown goes back to it,
        // and the golden image check needs it as well.
        m_kOld = std::filesystem::current_path();
        m_kDir = std::filesystem::temp_directory_path() /
                 ("korvu-sky-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(m_kDir / "data" / "nif");
        std::filesystem::current_path(m_kDir);
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
    void TearDown() override
    {
        VfsShutdown();
        // The directory is left before it is removed, since some platforms refuse to delete the
        // current one. The error code keeps a failed removal from throwing.
        std::filesystem::current_path(m_kOld);
        std::error_code ignored;
        std::filesystem::remove_all(m_kDir, ignored);
        RendererPixelFixture::TearDown();
    }

    static NiTriShape* Quad(float depth, float y0, float y1, float z0, float z1, const NiColorA& c)
    {
        // The quad stands across the x axis at the given depth, facing back toward a camera that
        // looks along +x. Its vertex colours are used as emissive light, so it shows its exact
        // colour without any lamp in the scene.
        auto* p = new NiPoint3[4]{{depth, y0, z0}, {depth, y0, z1}, {depth, y1, z1}, {depth, y1, z0}};
        auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
        auto* colors = new NiColorA[4]{c, c, c, c};
        auto* shape = new NiTriShape(4, p, n, colors, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
        auto* v = new NiVertexColorProperty;
        v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        shape->AttachProperty(v);
        return shape;
    }

    std::filesystem::path m_kDir, m_kOld;
};

TEST_F(SkyPixelTest, SkyIsDrawnFirstWithoutDepthAndTheTrackOverIt)
{
    ASSERT_TRUE(CreateRenderer());
    {
        // Sky: a near blue quad over the whole view, a yellow band at the top.
        NiPointer<NiNode> root = MakeNode("SkyRoot");
        NiNode* dome = MakeNode("Dome", nullptr, root);
        // At depth 2 the camera below sees 1 to each side and 0.75 up and down, so a quad reaching
        // 2 each way fills the view. It must be attached before the yellow band: with depth off,
        // the later drawing wins.
        dome->AttachChild(Quad(2.0f, -2, 2, -2, 2, NiColorA(0.2f, 0.4f, 0.9f, 1.0f)));
        // At depth 1.9 the view ends at y = 0.7125, so the band from 0.5 upward covers about the
        // top 15 percent of the picture.
        dome->AttachChild(Quad(1.9f, 0.5f, 2, -2, 2, NiColorA(0.9f, 0.8f, 0.2f, 1.0f)));
        NiCamera* camera = MakeSkyCamera("SkyCam", NiPoint3(0, 0, 0), root);
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 20.0f});
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save("data/nif/sky.nif")) << NiStream::GetLastErrorMessage();
    }
    SkyLevel world;
    auto* type = new CVoskGameObjectSkyBoxType(VoskString("sky.nif"));
    world.level->RegisterGameObjectType(type);
    type->Initialize(world.Frame());
    ASSERT_NE(type->GetSkyScene(), nullptr);
    CVoskGameObjectSkyBox* sky = CVoskGameObjectSkyBox::Create(world.Frame());
    ASSERT_NE(sky, nullptr);
    sky->SetSkyRenderer(renderer);

    // The track: a red quad far away on the lower left.
    NiPointer<NiNode> track = new NiNode;
    // Five times as far away as the blue quad: had the sky written its depth, this quad would fail
    // the depth test and vanish.
    track->AttachChild(Quad(10.0f, -4, 1, -6, 0, NiColorA(0.8f, 0.1f, 0.1f, 1.0f)));
    // Transforms, properties and effects are brought up to date by hand, because this node belongs
    // to no level that would do it before the drawing.
    track->Update(0.0f);
    track->UpdatePropertyState();
    track->UpdateEffectState();
    MakeCamera();
    camera->SetScene(track);
    renderer->SetClearColor(NiColor(0, 0, 0));
    // The only clear of the frame, and it has to come before the sky pass; a clear between sky and
    // track would wipe the sky away.
    camera->ClearViewport(NiRenderer::CLEAR_ALL);
    sky->UpdatePass(world.Frame(), 0);
    camera->RenderScene();

    const TestImage image = Capture();
    // A failing image is written beside the test program, not into the
    // folder that goes away.
    std::filesystem::current_path(m_kOld);
    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "sky_then_track", image, 6, why)) << why;
    // Row 0 is the top of the picture. Red is in bits 16 to 23 and blue in the lowest eight: the
    // track's red 0.8 gives 204, or 0xCC, while the sky's blue and the band's red, both 0.9, come
    // to about 229 and pass the limit of 200.
    auto at = [&](std::uint32_t x, std::uint32_t y) { return image.pixels[y * W + x]; };
    EXPECT_EQ(at(20, 100) >> 16 & 0xFF, 0xCCu);   // track over the sky
    EXPECT_GT(int(at(140, 100) & 0xFF), 200);     // sky elsewhere
    EXPECT_GT(int(at(140, 5) >> 16 & 0xFF), 200); // the yellow band
    // The sky box gives up the renderer here, before the fixture takes it down.
    sky->SetSkyRenderer(nullptr);
}

} // namespace
