// Building a graphical vehicle: names, the order of its steps, settings
// written back, the model from its file, colour sets, environment maps and
// their modifiers, the shadow, and the faults of missing arguments.
#include "GraphicalVehicleFixture.h"

#include "app/scene/EnvMapModifier.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "effects/VoskGameObjectLightingProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "foundation/VoskIniFileReader.h"
#include "vehicle/physics/GlowableObject.h"

namespace {

using gv_test::GraphicalVehicleTest;

// Every node below the root has no empty child slot.
void ExpectNoEmptySlots(NiNode* node)
{
    // A fatal assertion leaves only this helper, so a null node ends the walk here while the
    // calling test carries on with its next line.
    ASSERT_NE(node, nullptr);
    // The array count takes in vacated slots and the child count only filled ones. A node with
    // three slots whose middle child was detached gives 3 against 2 and fails, with its name
    // printed.
    EXPECT_EQ(node->GetArrayCount(), node->GetChildCount()) << node->GetName();
    // Recursion follows nodes only; shapes and effects have no child slots of their own to check.
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            ExpectNoEmptySlots(child);
}

// Builds two cars from one settings file and one saved model, then checks what belongs to each car
// alone and what the build leaves behind. The two numberings differ: the object name counts from 0
// and the scene root's name from 1, so the first car is GraphicVehicle_0 but CAR_1.
TEST_F(GraphicalVehicleTest, TwoCarsAreNamedByCountAndBuiltInTwentySteps)
{
    SaveModel(gv_test::MakeCarModel());
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    CVoskGameObjectGraphicalVehicle* first = Build(ini.Get());
    CVoskGameObjectGraphicalVehicle* second = Build(ini.Get());
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->GetName().GetChars(), "GraphicVehicle_0");
    EXPECT_STREQ(second->GetName().GetChars(), "GraphicVehicle_1");
    EXPECT_STREQ(first->GetRootNode()->GetName(), "VehicleRoot of CAR_1");
    EXPECT_STREQ(second->GetRootNode()->GetName(), "VehicleRoot of CAR_2");
    EXPECT_EQ(first->GetRootNode()->GetParent(), m_spRoot.Get());
    std::vector<std::int32_t> steps;
    for (std::int32_t i = 1; i <= 20; ++i)
        steps.push_back(i);
    // Comparing the whole list fixes the order as well as the number: a step that is skipped,
    // repeated or run early makes the lists differ.
    EXPECT_EQ(first->GetBuildSteps(), steps);

    // The model, its wheels, glowing nodes and the first colour set.
    EXPECT_NE(first->GetLODInfo().m_spModel, nullptr);
    EXPECT_EQ(first->GetLODInfo().m_aWheels.size(), 4u);
    EXPECT_EQ(first->GetLODInfo().m_aGlowables.GetSize(), 2u);
    // Each car's lamps draw with their own texturing (copied from the one the
    // cache shares), so one car's lights leave the other's alone.
    for (CVoskGameObjectGraphicalVehicle* car : {first, second})
        for (const CVoskRCPtr<CGlowableObject>& glowable : car->GetLODInfo().m_aGlowables) {
            // The renderer draws with the property state, not with what the glowable holds. Both
            // must point at the same texturing object, or switching a lamp would change a property
            // that is not drawn.
            NiPropertyState* state = glowable->GetGeometry()->GetPropertyState();
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->GetProperty(NiProperty::TEXTURING), glowable->GetTexturingProperty());
        }
    // This compares addresses, not contents: two equal copies pass, one shared object fails.
    EXPECT_NE(first->GetLODInfo().m_aGlowables[0]->GetTexturingProperty(),
              second->GetLODInfo().m_aGlowables[0]->GetTexturingProperty());
    EXPECT_EQ(first->GetColorSetCount(), 2u);
    EXPECT_EQ(first->GetCurrentColorSet(), 0);
    // Nodes taken out during the build, the shadow node among them, must not leave holes in their
    // parents' child arrays.
    ExpectNoEmptySlots(first->GetRootNode());
    // The shadow node is never drawn.
    EXPECT_EQ(FindObjectByName(first->GetRootNode(), "shadownode", 0), nullptr);
}

// Saves a model whose four wheels carry different user texts and checks which offset each built
// wheel has read. Only the first text has the right key in the right section; the others must fall
// back to zero.
TEST_F(GraphicalVehicleTest, WheelOffsetIsReadOnlyFromItsOwnKeyInTheWheelSection)
{
    // Wheels named in order front left, front right, rear left, rear right.
    const struct {
        // Row n belongs to wheel index n. Row 0 shows that letter case and leading blanks do not
        // matter; row 1 has no wheel section; row 2 has the right key in a wrong section; row 3
        // has a key that merely begins with the right name, so a prefix match would wrongly give
        // 7,8,9.
        const char* text;
        NiPoint3 offset;
    } cases[4] = {
        {"[General]\r\nType=GraphicalWheel\r\n[Wheel]\r\n  OffsetFromPhysics = 1,2,3\r\n", {1, 2, 3}},
        {"[General]\r\nType=GraphicalWheel\r\n", {0, 0, 0}},
        {"[General]\r\nType=GraphicalWheel\r\n[other]\r\noffsetfromphysics=4,5,6\r\n", {0, 0, 0}},
        {"[wheel]\noffsetfromphysicsX=7,8,9\n[General]\nType=GraphicalWheel\n", {0, 0, 0}},
    };
    // The order matters: each name must yield its own position as wheel index, from 0 for left
    // front to 3 for right rear, because the expected offsets are looked up by that index.
    const char* names[4] = {"wheel left front", "wheel right front", "wheel left rear", "wheel right rear"};
    NiPointer<NiNode> car = level_test::MakeNode("CAR");
    level_test::MakeNode("Body", nullptr, car)->AttachChild(MakeCubeShape(4.0f));
    for (int i = 0; i < 4; ++i)
        level_test::MakeNode(names[i], cases[i].text, car)->AttachChild(MakeCubeShape(1.0f));
    car->Update(0.0f, true);
    SaveModel(car);
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    CVoskGameObjectGraphicalVehicle* vehicle = Build(ini.Get());
    ASSERT_TRUE(vehicle);
    const auto& wheels = vehicle->GetLODInfo().m_aWheels;
    ASSERT_EQ(wheels.size(), 4u);
    for (const GraphicalWheel& wheel : wheels) {
        // A name that names no wheel has index -1. The assertion stops the test before such an
        // index reaches the table below.
        ASSERT_GE(wheel.GetWheelIndex(), 0);
        EXPECT_EQ(wheel.GetOffsetFromPhysics(), cases[wheel.GetWheelIndex()].offset) << wheel.GetWheelIndex();
    }
}

// Builds a car from settings that lack most keys and follows the defaults: into the built car,
// into the settings held in memory, and through a write and a second read, while the file on disk
// stays untouched.
TEST_F(GraphicalVehicleTest, MissingKeysTakeDefaultsInMemoryAndRoleFiveReadsNoWheels)
{
    SaveModel(gv_test::MakeCarModel());
    CVoskRCPtr<CVoskIniFile> ini =
        Settings("[Wheels]\nScale=3\n[colorsets]\nsetcount=1\n[colorset_0]\narraycount=1\n");
    // Taken before the build, so the later comparison would show a write made while defaults were
    // filled in.
    const std::string onDisk = m_kFiles.ReadFile("data/vehicle/car_g.ini");
    CVoskGameObjectGraphicalVehicleType::CArgs args;
    args.m_pkSettings = ini.Get();
    args.m_pkParentNode = m_spRoot;
    // The car name is the source of the default node names: lodnodename and damagenodename are
    // both expected to become CAR below.
    args.m_sCarName = VoskString("CAR");
    args.m_iRole = 5;
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get(), &args);
    ASSERT_NE(car, nullptr);
    // The settings say Scale=3, so a value of 1 shows that the wheel section was not read for role
    // 5, rather than that the key was missing.
    EXPECT_FLOAT_EQ(car->GetWheelSettings().m_fScale, 1.0f);

    // The defaults are kept in memory; the data set's file stays as it was.
    EXPECT_EQ(m_kFiles.ReadFile("data/vehicle/car_g.ini"), onDisk);
    CVoskIniStringWriter memory;
    ASSERT_TRUE(ini->Write(memory));
    const std::string text = memory.GetText().GetChars();
    // These are plain substring searches in the written text. Where nothing follows the equals
    // sign, the key must exist but its value is left open.
    for (const char* line : {"lodfilename=", "lodnodename=CAR", "damagefilename=", "damagenodename=CAR",
                             "color_1=255,255,255", "Width=", "Radius="})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // A missing colour is white, and so is the colour written for it when
    // the file is read again.
    ASSERT_EQ(car->GetColorSetCount(), 1u);
    // Colour keys count from 1 and array elements from 0, so color_1 fills element 0.
    ASSERT_EQ(car->GetColorSet(0).GetSize(), 1u);
    EXPECT_EQ(car->GetColorSet(0)[0], NiColor(1, 1, 1));
    // The round trip guards the scale of the channels: white is 1.0 in memory and 255 in the text,
    // and must come back as 1.0, not as 255 or 1/255.
    CVoskRCPtr<CVoskIniFile> again = new CVoskIniFakeFile(VoskString("again.ini"), VoskString(text.c_str()));
    args.m_pkSettings = again.Get();
    CVoskGameObjectGraphicalVehicle* second = Build(again.Get(), &args);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetColorSet(0)[0], NiColor(1, 1, 1));
    // Nothing named a model file: the car has an empty model.
    ASSERT_NE(car->GetLODInfo().m_spModel, nullptr);
}

TEST_F(GraphicalVehicleTest, MissingSettingsOrParentGiveNoCar)
{
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    // Taken before the first refused call and compared at the end, so a half-built car left under
    // the scene root would show.
    const unsigned int children = m_spRoot->GetChildCount();
    CVoskGameObjectGraphicalVehicleType::CArgs args;
    args.m_pkParentNode = m_spRoot;
    // The parent is set and the settings are not; the next call turns this round, so each refusal
    // has a single cause.
    EXPECT_EQ(m_pkType->CreateVehicle(args, Frame()), nullptr);
    args.m_pkSettings = ini.Get();
    args.m_pkParentNode = nullptr;
    EXPECT_EQ(m_pkType->CreateVehicle(args, Frame()), nullptr);
    EXPECT_EQ(m_pkType->GetInstanceCount(), 0u);
    // A refused car writes nothing: no defaults go into its settings file.
    EXPECT_EQ(m_kFiles.ReadFile("data/vehicle/car_g.ini"), kSettings);
    // The key lodnodename is one that a successful build fills in, which makes its absence a sign
    // that the refusal came before the defaults. The section itself must be present in the
    // fixture's settings, since the result of the search is used directly.
    EXPECT_EQ(ini->FindSection("lod_0")->FindEntry("lodnodename"), nullptr);

    // A level without the "GraphicVehicle" type (or no level) makes no car.
    args.m_pkParentNode = m_spRoot;
    CVoskRCPtr<CVoskGameLevel> bare = new CVoskGameLevel(true);
    EXPECT_EQ(CVoskGameObjectGraphicalVehicleType::CreateFromLevel(level_test::Frame(bare.Get(), 0.0f), args),
              nullptr);
    // A default frame context carries no level at all, unlike the bare level above, which exists
    // but has no such type registered.
    EXPECT_EQ(CVoskGameObjectGraphicalVehicleType::CreateFromLevel(CVoskGameFrameContext(), args), nullptr);
    EXPECT_EQ(m_pkType->GetInstanceCount(), 0u);
    EXPECT_EQ(m_spRoot->GetChildCount(), children);
}

// Oversized counts in the settings are cut to 16 sets of 16 colours, so a bad file cannot drive
// huge allocations. Applying a set is then tried with an index past the end, with a valid one, and
// with colour sets disabled.
TEST_F(GraphicalVehicleTest, ColourSetsAreBoundedAndAppliedOnlyWhenNew)
{
    CVoskRCPtr<CVoskIniFile> ini =
        Settings("[colorsets]\nsetcount=100000\n[colorset_0]\narraycount=99999\ncolor_1=255,128,0\n");
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get());
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetColorSetCount(), 16u);
    EXPECT_EQ(car->GetColorSet(0).GetSize(), 16u);
    EXPECT_FLOAT_EQ(car->GetColorSet(0)[0].g, 128.0f / 255.0f);
    EXPECT_EQ(car->GetCurrentColorSet(), 0);
    // Valid indices run from 0 to 15, so 16 is the first one outside; the call must leave the
    // current set at 0.
    car->ApplyColorSet(16);
    EXPECT_EQ(car->GetCurrentColorSet(), 0);
    car->ApplyColorSet(3);
    EXPECT_EQ(car->GetCurrentColorSet(), 3);
    // Index 4 is within range, so only this switch can be the reason that the current set stays at
    // 3.
    car->m_ucColorSetsEnabled = 0;
    car->ApplyColorSet(4);
    EXPECT_EQ(car->GetCurrentColorSet(), 3);
}

TEST_F(GraphicalVehicleTest, DamageFileMakesACachedCarLoadFromItsFile)
{
    SaveModel(gv_test::MakeCarModel());
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("test", false, false);
    // Both rounds share one cache. The first, without a damage file, adds the entry; the second
    // names one and must leave the count at 1.
    for (const char* damage : {"", "damage.nif"}) {
        CVoskRCPtr<CVoskIniFile> ini =
            Settings(std::string("[lod_0]\nlodfilename=car.nif\ndamagefilename=") + damage + "\n");
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_pkSettings = ini.Get();
        args.m_pkParentNode = m_spRoot;
        args.m_sCarName = VoskString("CAR");
        args.m_pkGeometryCache = cache.Get();
        ASSERT_NE(Build(ini.Get(), &args), nullptr);
        CVoskIniFileSystem::PurgeUnused();
    }
    // Only the first car went through the cache.
    EXPECT_EQ(cache->GetEntryCount(), 1u);
}

// Walks a small tree built by hand, without a full build. Effects are renamed after their parent
// node, and empty nodes are removed while the walk is under way.
TEST_F(GraphicalVehicleTest, TextureEffectWalkRenamesAndStripsEmptyNodesInPlace)
{
    NiPointer<NiNode> root = level_test::MakeNode("Root");
    NiNode* body = level_test::MakeNode("Body", nullptr, root);
    // Two empty nodes lie side by side on purpose. If the walk moved on by one slot after a
    // removal, it would step over EmptyB, which would have slid into the place of EmptyA.
    level_test::MakeNode("EmptyA", nullptr, body);
    level_test::MakeNode("EmptyB", nullptr, body);
    NiNode* after = level_test::MakeNode("After", nullptr, body);
    auto* chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    after->AttachChild(chrome);
    // Attached after the node "After", this effect is expected second in the list, so the walk
    // goes down into a child before it reaches later siblings.
    auto* unnamed = new NiTextureEffect;
    body->AttachChild(unnamed);

    CVoskGameObjectGraphicalVehicle car(VoskString("car"), nullptr);
    CVoskArray<NiPointer<NiTextureEffect>> list;
    car.CollectTextureEffects(list, root);
    ASSERT_EQ(list.GetSize(), 2u);
    // A named effect becomes parent name, hyphen, own name; one without a name takes the parent's
    // name alone, with no hyphen.
    EXPECT_STREQ(list[0]->GetName(), "After-Chrome");
    EXPECT_STREQ(list[1]->GetName(), "Body");
    EXPECT_EQ(FindObjectByName(root, "EmptyA", 0), nullptr);
    EXPECT_EQ(FindObjectByName(root, "EmptyB", 0), nullptr);
    // A node whose only child is a texture effect stays.
    EXPECT_EQ(after->GetParent(), body);
}

TEST_F(GraphicalVehicleTest, CleanupLeavesTheSpecularMap)
{
    EditGlobalVehicleOptions().m_bCleanupEnvMaps = true;
    NiPointer<NiNode> model = level_test::MakeNode("CAR");
    NiNode* body = level_test::MakeNode("Body", nullptr, model);
    body->AttachChild(MakeCubeShape(1.0f));
    for (const char* name : {"EnvBase", "EnvSpecular"}) {
        auto* effect = new NiTextureEffect;
        effect->SetName(name);
        model->AttachChild(effect);
        // The effect hangs below the model but acts on the body, so the body's effect list is what
        // the cleanup must shorten.
        effect->AttachAffectedNode(body);
    }
    SaveModel(model);
    CVoskRCPtr<CVoskIniFile> ini = Settings("[lod_0]\nlodfilename=car.nif\n");
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get());
    ASSERT_NE(car, nullptr);
    auto* loadedBody = NiDynamicCast<NiNode>(FindObjectByName(car->GetRootNode(), "Body", 0));
    ASSERT_NE(loadedBody, nullptr);
    // Two effects were attached, so a count of 1 means one was dropped. It is asserted before the
    // head of the list is used.
    ASSERT_EQ(loadedBody->GetEffectList().GetCount(), 1u);
    EXPECT_STREQ(loadedBody->GetEffectList().GetHead()->GetName(), "CAR-EnvSpecular");
}

// Loads modifier lists from text and checks two separate results: whether the section was wholly
// good, and how many modifiers were kept. A false result does not discard the good entries.
TEST_F(GraphicalVehicleTest, ModifierEntriesAreCountedAndMalformedOnesSkipped)
{
    const struct {
        // Row 1 promises three entries and holds two: false, yet both are kept. In row 2 the entry
        // with seven fields is dropped and the x key adds nothing, which leaves the glass entry
        // alone. Row 3 has a single field, too few for a modifier.
        const char* text;
        bool result;
        std::uint32_t modifiers;
    } cases[] = {
        {"[m]\nCount=2\n0=chrome*,env.bmp,0.5\n1=glass*,env2.bmp\n", true, 2},
        {"[m]\nCount=3\n0=chrome*,env.bmp,0.5\n1=glass*,env2.bmp\n", false, 2},
        {"[m]\nCount=2\n0=a,b,1,0,0,0,1\n1=glass*,env2.bmp\nx=ignored\n", false, 1},
        {"[m]\n0=only\n", false, 0},
    };
    for (const auto& c : cases) {
        // Modifiers are held by the type object, so each row gets a new one and its count starts
        // from nothing.
        CVoskGameObjectGraphicalVehicleType type;
        CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("track"), VoskString(c.text));
        EXPECT_EQ(type.LoadEnvMapModifiers(ini->FindSection("m"), Frame()), c.result) << c.text;
        EXPECT_EQ(type.GetEnvMapModifierCount(), c.modifiers) << c.text;
        if (c.modifiers == 2) {
            // The third field is the strength; the second entry leaves it out and gets 1.0.
            EXPECT_FLOAT_EQ(type.GetEnvMapModifier(0)->GetStrength(), 0.5f);
            EXPECT_FLOAT_EQ(type.GetEnvMapModifier(1)->GetStrength(), 1.0f);
        }
    }
}

// Builds several cars from the same model with changing arguments. Keeping the type gives what the
// node's text says; otherwise the volume flag chooses between volume and quad. Going back to Map
// at the end shows that an earlier car's choice has not altered the shared model data.
TEST_F(GraphicalVehicleTest, ShadowSettingsComeFromTheShadowNodesParent)
{
    SaveModel(gv_test::MakeCarModel());
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    CVoskGameObjectGraphicalVehicleType::CArgs args;
    args.m_pkSettings = ini.Get();
    args.m_pkParentNode = m_spRoot;
    args.m_sCarName = VoskString("CAR");
    args.m_iRole = 2;
    args.m_iKeepShadowType = 1;
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get(), &args);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->GetLightingPropertyCount(), 1u);
    // The parent "Body" says Map; the shadow node's own text (Never) is not read.
    EXPECT_EQ(car->GetLightingProperty(0)->GetShadowType(), CVoskGameObjectLightingProperty::SHADOW_MAP);
    EXPECT_EQ(car->GetLightingProperty(0)->m_ucActive, 1);
    // Switching shadows off keeps the lighting property and only makes it inactive, so it is still
    // there to be read afterwards.
    car->UpdateShadows(false, Frame());
    EXPECT_EQ(car->GetShadowState(), 2);
    EXPECT_EQ(car->GetLightingProperty(0)->m_ucActive, 0);

    // Volume unless kept; no shadow at all with the effects off.
    args.m_iKeepShadowType = 0;
    args.m_iVolumeShadow = 1;
    car = Build(ini.Get(), &args);
    ASSERT_EQ(car->GetLightingPropertyCount(), 1u);
    EXPECT_EQ(car->GetLightingProperty(0)->GetShadowType(), CVoskGameObjectLightingProperty::SHADOW_VOLUME);
    // Each car of the model takes the type asked for it, whatever an earlier one took.
    args.m_iVolumeShadow = 0;
    EXPECT_EQ(Build(ini.Get(), &args)->GetLightingProperty(0)->GetShadowType(),
              CVoskGameObjectLightingProperty::SHADOW_QUAD);
    args.m_iKeepShadowType = 1;
    EXPECT_EQ(Build(ini.Get(), &args)->GetLightingProperty(0)->GetShadowType(),
              CVoskGameObjectLightingProperty::SHADOW_MAP);
    args.m_iKeepShadowType = 0;
    // The arguments otherwise match those that gave a quad shadow above, so the count of zero
    // comes from the effects flag alone.
    args.m_ucEffects = 0;
    EXPECT_EQ(Build(ini.Get(), &args)->GetLightingPropertyCount(), 0u);
}

TEST_F(GraphicalVehicleTest, NoCasterNoShadowAndARootNamedShadowNodeStaysInTheScene)
{
    // The model carries a dynamic effect, and its only node below is the
    // shadow node: nothing is left to cast.
    NiPointer<NiNode> model = level_test::MakeNode("CAR", "[Lighting]\r\nShadowType=Map\r\n");
    // This shape sits directly on the model's root, not under a node of its own, so it does not
    // count as a caster.
    model->AttachChild(MakeCubeShape(4.0f));
    auto* chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    model->AttachChild(chrome);
    model->AttachEffect(chrome);
    level_test::MakeNode("ShadowNode", "", model)->AttachChild(MakeCubeShape(1.0f));
    SaveModel(model);
    CVoskRCPtr<CVoskIniFile> ini = Settings(kSettings);
    CVoskGameObjectGraphicalVehicle* car = Build(ini.Get());
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetLightingPropertyCount(), 0u);
    // The shadow node is removed even though no shadow was made from it; left in place, it would
    // be drawn as part of the car.
    EXPECT_EQ(CVoskGameObjectGraphicalVehicle::FindShadowNode(car->GetRootNode()), nullptr) << "taken out";
    // There is no lighting property to switch here; the call only has to return without touching
    // one.
    car->UpdateShadows(true, Frame());

    // A root that answers to the shadow node's name is the car itself.
    car->GetRootNode()->SetName("shadownode");
    CVoskGameObjectGraphicalVehicleType::CArgs args;
    args.m_pkSettings = ini.Get();
    args.m_pkParentNode = m_spRoot;
    // Runs the shadow step again on the renamed root. A search that accepted the root itself would
    // detach it from the scene and take the whole car with it.
    car->SetUpShadow(args, Frame());
    EXPECT_EQ(car->GetRootNode()->GetParent(), m_spRoot.Get());
    EXPECT_EQ(car->GetLightingPropertyCount(), 0u);
}

} // namespace
