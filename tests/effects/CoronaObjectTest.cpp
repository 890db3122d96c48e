// Corona objects made from annotated track nodes: what happens to the node,
// its light and its place in the scene, which settings the corona takes from
// the light or from [CORONA] (or the file it names), and the switching events.
#include "effects/Effect.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiLight.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/LevelTestSupport.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using level_test::MakeNode;

// A level ready for making coronas by hand. Each test builds its own, so object numbering and
// scene contents start afresh.
struct CoronaLevel {
    CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
    CVoskGameObjectCoronaType* type = new CVoskGameObjectCoronaType;
    CoronaLevel()
    {
        // The factory has to be installed before the level is asked for its lighting manager, and
        // coronas take their manager from the level.
        CVoskNiRuntimeLightingManager::InstallFactory();
        level->CreateLightingManager(0);
        level->RegisterGameObjectType(type);
    }
    // The factory is static and would outlive this level, so it is cleared for the tests that
    // follow. This body runs before the level member is released.
    ~CoronaLevel() { CVoskLevelLightingManager::SetFactory(nullptr); }

    // A "Corona" node under a "Street" group, with the ini text given.
    NiNode* Lamp(const std::string& corona, const char* name = "Lamp")
    {
        // Looks for an existing group first, so a second lamp in the same test becomes a sibling
        // of the first. The search is skipped while the scene root has no children.
        NiNode* street = level->GetSceneRoot()->GetArrayCount() > 0
                             ? NiDynamicCast<NiNode>(level->GetSceneRoot()->FindByName("Street"))
                             : nullptr;
        if (!street)
            street = MakeNode("Street", nullptr, level->GetSceneRoot());
        return MakeNode(name, level_test::Typed("Corona", corona.c_str()).c_str(), street);
    }
    // Reads the node's own text back, wraps it as an ini file in memory and calls CreateCorona
    // directly, without loading a level. Null comes back when no corona could be made, and nothing
    // is then added to the level.
    CVoskGameObjectCorona* Make(NiNode* node, bool replace = false)
    {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(Text(node))));
        auto* object = static_cast<CVoskGameObjectCorona*>(
            type->CreateCorona(node, ini.Get(), level.Get(), nullptr, replace));
        if (object)
            level->AddGameObject(object);
        return object;
    }
    // The pointer belongs to the node's extra data, so it must be used before that data goes.
    // Extra data that is not a string gives an empty text, which means no sections.
    static const char* Text(NiNode* node)
    {
        auto* data = NiDynamicCast<NiStringExtraData>(node->GetExtraData());
        return data ? data->GetValue() : "";
    }
};

// The position is relative to the node. The node holds the light after this, so a caller that
// looks at the light once it has been detached needs an NiPointer of its own.
NiPointLight* AddPointLight(NiNode* node, const NiPoint3& at, const NiColor& colour)
{
    auto* light = new NiPointLight;
    light->SetTranslate(at);
    light->SetDiffuseColor(colour);
    node->AttachChild(light);
    return light;
}

TEST(CoronaObjectTest, LampWithOnePointLightLosesTheLightAndKeepsItsPlace)
{
    CoronaLevel world;
    NiNode* lamp = world.Lamp("[CORONA]\r\nVisibilityTest=raycast\r\n");
    lamp->SetTranslate(NiPoint3(100.0f, 0.0f, 0.0f));
    // This reference keeps the light alive after the corona takes its place, so its parent and its
    // list of affected nodes can still be checked.
    NiPointer<NiPointLight> light =
        AddPointLight(lamp, NiPoint3(0.0f, 0.0f, 40.0f), NiColor(1.0f, 0.5f, 0.25f));
    NiNode* street = lamp->GetParent();
    // Gives the light something to light; without this the later check for an empty list would
    // prove nothing.
    light->AttachAffectedNode(street);
    world.level->GetSceneRoot()->Update(0.0f);

    CVoskGameObjectCorona* object = world.Make(lamp);
    ASSERT_NE(object, nullptr);
    // The object's name is the node's name followed by a running number that starts at 0.
    EXPECT_STREQ(object->GetName().GetChars(), "Lamp_0");
    EXPECT_FALSE(object->IsActive());
    CVoskNiCorona* corona = object->GetCorona();
    ASSERT_NE(corona, nullptr);
    EXPECT_EQ(object->GetNode(), corona);
    // The light is gone and lights nothing; the node stays with the corona
    // as its only child.
    EXPECT_EQ(light->GetParent(), nullptr);
    EXPECT_EQ(light->GetAffectedNodeList().GetCount(), 0u);
    EXPECT_EQ(lamp->GetParent(), street);
    EXPECT_EQ(lamp->GetChildCount(), 1u);
    EXPECT_EQ(corona->GetParent(), lamp);
    EXPECT_EQ(corona->m_kColor, NiColor(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(corona->GetTranslate(), NiPoint3(0.0f, 0.0f, 40.0f));
    // The lamp's (100, 0, 0) plus the light's (0, 0, 40). No Update is called after Make, so
    // creation itself must have brought the world position up to date.
    EXPECT_EQ(corona->GetWorldTranslate(), NiPoint3(100.0f, 0.0f, 40.0f));
    EXPECT_EQ(corona->m_kDirection, NiPoint3(0.0f, 0.0f, 0.0f)); // a point light aims nowhere
    EXPECT_EQ(corona->GetVisibilityTest(), CVoskNiCorona::TEST_RAYCAST);
    // Defaults of the section.
    EXPECT_FLOAT_EQ(corona->m_fFadeInSpeed, 2.1f);
    EXPECT_FLOAT_EQ(corona->GetCurve(CVoskNiCorona::DISTANCE_ON_SIZE)[2], 0.09f);
    EXPECT_FLOAT_EQ(corona->GetCurve(CVoskNiCorona::DISTANCE_ON_ANGLE)[1], 0.001f);
    EXPECT_FLOAT_EQ(corona->GetCurve(CVoskNiCorona::DISTANCE_ON_OPACITY)[2], 0.8f);
    EXPECT_TRUE(corona->m_ucSwitchedOn);
    EXPECT_NE(corona->GetManager(), nullptr);

    // The next object of the type counts on.
    CVoskGameObjectCorona* second = world.Make(world.Lamp("[CORONA]\r\n", "Sign"));
    ASSERT_NE(second, nullptr);
    // The number belongs to the type and not to the name: the first "Sign" gets 1 because "Lamp"
    // already took 0.
    EXPECT_STREQ(second->GetName().GetChars(), "Sign_1");
}

TEST(CoronaObjectTest, RemoveChildrenOrTheReplaceFlagPutTheCoronaInTheNodesPlace)
{
    // Both ways must end alike: the node leaves the scene, and the corona takes over its name,
    // parent and place.
    for (bool replaceFlag : {false, true}) {
        CoronaLevel world;
        NiNode* lamp = world.Lamp(replaceFlag ? "[CORONA]\r\n" : "[CORONA]\r\nRemoveChildren=1\r\n");
        lamp->SetTranslate(NiPoint3(100.0f, 20.0f, 0.0f));
        NiMatrix3 turn;
        turn.SetRotationZ(3.14159265f / 2.0f);
        lamp->SetRotate(turn);
        // The offset has an X part so that the node's quarter turn matters. A corona placed with
        // the unturned offset would be about 14 units off.
        NiLight* light = AddPointLight(lamp, NiPoint3(10.0f, 0.0f, 40.0f), NiColor(1.0f, 1.0f, 1.0f));
        // Only RemoveChildren is tried with a further child, as the replace flag alone leaves such
        // a node in place.
        if (!replaceFlag)
            MakeNode("Pole", nullptr, lamp); // another child: removed with the node
        NiNode* street = lamp->GetParent();
        // Keeps the node alive after it is taken out of the scene, since its parent and rotation
        // are read afterwards.
        NiPointer<NiNode> hold(lamp);
        world.level->GetSceneRoot()->Update(0.0f);
        // Taken before Make, because nothing here holds the light once the node has lost it.
        const NiPoint3 lightAt = light->GetWorldTranslate();
        EXPECT_NEAR((lightAt - NiPoint3(100.0f, 20.0f, 40.0f)).Length(), 10.0f, 1e-3f);

        CVoskGameObjectCorona* object = world.Make(lamp, replaceFlag);
        ASSERT_NE(object, nullptr);
        CVoskNiCorona* corona = object->GetCorona();
        EXPECT_EQ(lamp->GetParent(), nullptr) << replaceFlag;
        EXPECT_EQ(corona->GetParent(), street);
        EXPECT_STREQ(corona->GetName(), "Lamp");
        // The node's transform with the light's offset: where the light was.
        EXPECT_NEAR((corona->GetWorldTranslate() - lightAt).Length(), 0.0f, 1e-3f);
        EXPECT_EQ(corona->GetWorldRotate(), lamp->GetWorldRotate());
    }
}

TEST(CoronaObjectTest, NodeWithTwoLightsOrOtherChildrenKeepsThem)
{
    CoronaLevel world;
    NiNode* lamp = world.Lamp("[CORONA]\r\nTranslate.Z=7\r\nColor.R=51\r\n");
    NiPointer<NiPointLight> first = AddPointLight(lamp, NiPoint3(0, 0, 40), NiColor(1, 0, 0));
    NiPointer<NiPointLight> second = AddPointLight(lamp, NiPoint3(0, 0, 50), NiColor(0, 1, 0));
    // The replace flag is set, yet the node must stay, since it holds more than a single light.
    CVoskGameObjectCorona* object = world.Make(lamp, true);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(first->GetParent(), lamp);
    EXPECT_EQ(second->GetParent(), lamp);
    // Two lights and the new corona.
    EXPECT_EQ(lamp->GetChildCount(), 3u);
    // The first light still gives colour and place.
    EXPECT_EQ(object->GetCorona()->m_kColor, NiColor(1, 0, 0));
    EXPECT_EQ(object->GetCorona()->GetTranslate(), NiPoint3(0, 0, 40));

    // Without a light: the section's colour (0..255) and translation.
    NiNode* sign = world.Lamp("[CORONA]\r\nTranslate.Z=7\r\nColor.R=51\r\nColor.G=1e40\r\n", "Sign");
    MakeNode("Board", nullptr, sign);
    CVoskGameObjectCorona* plain = world.Make(sign, true);
    ASSERT_NE(plain, nullptr);
    // The board and the corona: another child is enough to keep the node despite the replace flag.
    EXPECT_EQ(sign->GetChildCount(), 2u);
    // The section gives colours as 0 to 255, and 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(plain->GetCorona()->m_kColor.r, 0.2f);
    EXPECT_FLOAT_EQ(plain->GetCorona()->m_kColor.g, 1.0f); // no number: the default
    EXPECT_EQ(plain->GetCorona()->GetTranslate(), NiPoint3(0, 0, 7));
}

TEST(CoronaObjectTest, AimedLightsGiveTheXAxisUnlessOverridden)
{
    struct Case {
        bool spot;
        const char* text;
        NiPoint3 expected;
    };
    // Each text asks for a direction other than X. It counts only with OverrideLightDirection,
    // written here once as 1 and once as true; otherwise the light's own axis wins.
    for (Case c :
         {Case{false, "[CORONA]\r\nDirection.Y=1\r\n", NiPoint3(1, 0, 0)},
          Case{true, "[CORONA]\r\nDirection.Y=1\r\n", NiPoint3(1, 0, 0)},
          Case{false, "[CORONA]\r\nDirection.Y=1\r\nOverrideLightDirection=1\r\n", NiPoint3(0, 1, 0)},
          Case{true, "[CORONA]\r\nDirection.Z=-1\r\nOverrideLightDirection=true\r\n", NiPoint3(0, 0, -1)}}) {
        CoronaLevel world;
        NiNode* lamp = world.Lamp(c.text);
        // The cast gives both branches a common type, which the two light classes lack by
        // themselves.
        NiLight* light = c.spot ? static_cast<NiLight*>(new NiSpotLight) : new NiDirectionalLight;
        lamp->AttachChild(light);
        CVoskGameObjectCorona* object = world.Make(lamp);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetCorona()->m_kDirection, c.expected) << c.text;
    }
}

TEST(CoronaObjectTest, EventsSwitchInAnyCaseAndCollideNeverSwitchesOn)
{
    CoronaLevel world;
    CVoskGameObjectCorona* object = world.Make(world.Lamp("[CORONA]\r\nEnable=0\r\n"));
    ASSERT_NE(object, nullptr);
    CVoskNiCorona* corona = object->GetCorona();
    struct Step {
        const char* event;
        bool on;
    };
    EXPECT_FALSE(corona->m_ucSwitchedOn);
    // The steps share one corona, so each expected state depends on the step before; changing the
    // order changes the results. "collide" turns a lit corona off and leaves a dark one dark.
    // "onward" and "offside" change nothing, which shows that whole words are compared.
    for (Step s : {Step{"Collide", false}, Step{"ON", true}, Step{"on", true}, Step{"oFF", false},
                   Step{"toggle", true}, Step{"TOGGLE", false}, Step{"Toggle", true}, Step{"collide", false},
                   Step{"collide", false}, Step{"onward", false}, Step{"On", true}, Step{"offside", true}}) {
        object->HandleEvent(nullptr, VoskString(s.event));
        EXPECT_EQ(corona->m_ucSwitchedOn != 0, s.on) << s.event;
    }
}

TEST(CoronaObjectTest, VisibilityWordsAndMissingSettingsTakeDefaults)
{
    struct Case {
        const char* word;
        std::int32_t mode;
    };
    // Whole words match in any case. An empty or unknown word, such as "RayCasts" with its extra
    // letter, gives 0, the same as "Always".
    for (Case c : {Case{"ZBuffer", 1}, Case{"zbuffer", 1}, Case{"RayCast", 2}, Case{"RAYCAST", 2},
                   Case{"RayCasts", 0}, Case{"Always", 0}, Case{"", 0}})
        EXPECT_EQ(CVoskGameObjectCoronaType::ParseVisibilityTest(VoskString(c.word)), c.mode) << c.word;

    // A node without [CORONA] gets a corona with every default.
    CoronaLevel world;
    // The text names the type but has no [CORONA] section, so every setting read from it is
    // missing.
    NiNode* lamp = MakeNode("Bare", level_test::Typed("Corona").c_str(), world.level->GetSceneRoot());
    CVoskGameObjectCorona* object = world.Make(lamp);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetCorona()->m_kColor, NiColor(1, 1, 1));
    EXPECT_TRUE(object->GetCorona()->m_ucSwitchedOn);
    EXPECT_EQ(object->GetCorona()->GetVisibilityTest(), 0);

    // A node that is no grouping node cannot hold one.
    NiPointer<NiPointLight> leaf = new NiPointLight;
    // The settings are good, so the two refusals below can only come from the node: a light, which
    // cannot take children, and a null pointer.
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString("[CORONA]\r\n")));
    EXPECT_EQ(world.type->CreateCorona(leaf, ini.Get(), world.level.Get(), nullptr, false), nullptr);
    EXPECT_EQ(world.type->CreateCorona(nullptr, ini.Get(), world.level.Get(), nullptr, false), nullptr);
}

TEST(CoronaObjectTest, CoronaTypeIsFoundWhateverItsCase)
{
    EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(nullptr), nullptr);
    for (const char* name : {"Corona", "CORONA", "corona"}) {
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel);
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), nullptr);
        // Other types are entered first, so the lookup has to pick the right one by name and must
        // give null while it is not there.
        for (const char* other : {"Tree", "Barrier", "Cone", "Zebra", "Camera"})
            EXPECT_TRUE(level->RegisterGameObjectType(new CVoskGameObjectType(other)));
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), nullptr);
        // A plain type object with the right name is enough: the lookup goes by name and not by
        // class.
        auto* corona = new CVoskGameObjectType(name);
        EXPECT_TRUE(level->RegisterGameObjectType(corona));
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), corona) << name;
        // A second type of the same name is not entered, but knows its level
        // (and the level still deletes it).
        auto* again = new CVoskGameObjectCoronaType;
        EXPECT_FALSE(level->RegisterGameObjectType(again));
        // The five other types and the first corona; the refused one is not counted.
        EXPECT_EQ(level->GetTypeRegistry().GetSize(), 6u);
        EXPECT_EQ(again->GetLevel(), level.Get());
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), corona);
    }
}

// Settings files named by "IniFile", below data/ini/.
class CoronaSettingsFileTest : public TempDirTest {};

TEST_F(CoronaSettingsFileTest, NamedFileGivesTheSettingsAndAMissingOrOutsideOneTheDefaults)
{
    WriteFile("data/ini/lamps.ini", "[CORONA]\r\nColor.R=0\r\nFadeInSpeed=9\r\nVisibilityTest=ZBuffer\r\n"
                                    "Texture=glow.tga\r\n");
    // Drops prefixes left from earlier, so that "file:" leads to this test's folder alone.
    VfsShutdown();
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    // Has to be in place before the first Make, because the named settings file is opened while
    // the corona is being created.
    VoskPushFileProvider(new CVoskNiFileCreator);
    struct Case {
        const char* text;
        float red;
        float fadeIn;
    };
    // A named file replaces the node's whole section and is not merged with it: red is 0 from the
    // file although the node says 255. If the file is missing or its path leaves the folder, the
    // node's own values are still ignored, so red is 1.0 and the fade speed 2.1, not 0 and 5. The
    // lower-case "none" counts as a file name.
    for (Case c : {Case{"[CORONA]\r\nIniFile=lamps.ini\r\nColor.R=255\r\n", 0.0f, 9.0f},
                   Case{"[CORONA]\r\nIniFile=missing.ini\r\nColor.R=0\r\nFadeInSpeed=5\r\n", 1.0f, 2.1f},
                   Case{"[CORONA]\r\nIniFile=../../lamps.ini\r\nColor.R=0\r\n", 1.0f, 2.1f},
                   Case{"[CORONA]\r\nIniFile=c:lamps.ini\r\nColor.R=0\r\n", 1.0f, 2.1f},
                   Case{"[CORONA]\r\nIniFile=none\r\nColor.R=0\r\n", 1.0f, 2.1f}}) { // only "None" exactly
        CoronaLevel world;
        CVoskGameObjectCorona* object = world.Make(world.Lamp(c.text));
        // A settings file that cannot be used does not stop the corona from being made.
        ASSERT_NE(object, nullptr) << c.text;
        EXPECT_FLOAT_EQ(object->GetCorona()->m_kColor.r, c.red) << c.text;
        EXPECT_FLOAT_EQ(object->GetCorona()->m_fFadeInSpeed, c.fadeIn) << c.text;
    }
    // The ini file system and the prefixes are shared by the whole process, so both are cleared
    // here to keep this file and folder from reaching later tests.
    CVoskIniFileSystem::CloseFile("data/ini/lamps.ini");
    VfsShutdown();
}

} // namespace
