/*
 * Checks the scene walker and the operations built on it. A traversal calls Visit for each object,
 * keeps the path from the root to that object, and lets the visitor prune a branch or detach the
 * object in hand. ChangeSceneEffects selects by mode number what happens to the effects, lights or
 * geometry below a node. The remaining tests cover property removal and a modifier that swaps the
 * texture of matching environment map effects and sets their strength.
 */
#include "app/AppTestSupport.h"

#include "app/scene/EnvMapModifier.h"
#include "app/scene/VoskNiObjectIterator.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/texture/NiSourceTexture.h"

#include <cmath>
#include <vector>

namespace {

using apptest::MakeNode;
using apptest::MakeStrip;

// Records each visit with the path length, and can detach what it visits.
class RecordingIterator : public CVoskNiObjectIterator {
public:
    void Visit(NiAVObject* object, bool& descend) override
    {
        // These are raw pointers that keep nothing alive. A detached object may be gone once the
        // walk ends, so they should be compared but not dereferenced.
        m_kVisited.push_back(object);
        // The path already includes the visited object, so the starting object sees a size of 1.
        m_kPathSizes.push_back(GetPath().GetSize());
        if (m_pkDetach == object && object->GetParent()) {
            object->GetParent()->DetachChild(object);
            // The name is read after the detach on purpose: it works only because the path still
            // holds a reference to the object.
            m_kSurvivor = object->GetName();
        }
        if (m_pkPrune == object)
            descend = false;
    }
    std::vector<NiAVObject*> m_kVisited;
    std::vector<unsigned int> m_kPathSizes;
    NiAVObject* m_pkDetach = nullptr;
    NiAVObject* m_pkPrune = nullptr;
    std::string m_kSurvivor;
};

TEST(VoskNiObjectIteratorTest, TraversalKeepsThePathAndSurvivesDetaching)
{
    NiPointer<NiTriShape> single = MakeStrip(1);
    RecordingIterator one;
    one.Traverse(single);
    EXPECT_EQ(one.m_kVisited, std::vector<NiAVObject*>{single.Get()});
    EXPECT_EQ(one.m_kPathSizes, std::vector<unsigned int>{1u});
    // The path is empty again once the traversal returns.
    EXPECT_EQ(one.GetPath().GetSize(), 0u);

    NiPointer<NiNode> root = MakeNode("Root");
    // Only the tree holds the nodes.
    auto attach = [&](const char* name) {
        NiPointer<NiNode> node = MakeNode(name);
        root->AttachChild(node);
        return node.Get();
    };
    NiNode* a = attach("A");
    NiNode* b = attach("B");
    a->AttachChild(MakeNode("A1"));
    b->AttachChild(MakeNode("B1"));
    RecordingIterator walk;
    walk.m_pkDetach = a; // the tree's only reference goes; the path keeps it
    walk.m_pkPrune = b;
    walk.Traverse(root);
    ASSERT_EQ(walk.m_kVisited.size(), 4u);
    // The sizes belong to Root, A, A1 and B. A's child is visited although A has just been
    // detached, B is not skipped when the child list shrinks, and pruning B hides B1.
    EXPECT_EQ(walk.m_kPathSizes, (std::vector<unsigned int>{1u, 2u, 3u, 2u}));
    EXPECT_EQ(walk.m_kSurvivor, "A");
    EXPECT_EQ(root->GetChildCount(), 1u);
}

TEST(VoskNiObjectIteratorTest, EffectChangerModes)
{
    auto build = [](NiPointer<NiTextureEffect>& effect, NiPointer<NiPointLight>& light) {
        NiPointer<NiNode> root = MakeNode("Root");
        NiPointer<NiNode> holder = MakeNode("Holder");
        root->AttachChild(holder);
        effect = new NiTextureEffect;
        light = new NiPointLight;
        // The effect hangs below the holder but is also registered as affecting the root. These
        // are two separate links, and removal in mode 2 has to undo both.
        holder->AttachChild(effect);
        root->AttachChild(light);
        root->AttachEffect(effect);
        return root;
    };
    NiPointer<NiTextureEffect> effect;
    NiPointer<NiPointLight> light;
    NiPointer<NiNode> root = build(effect, light);
    effect->SetSwitch(true);
    light->SetSwitch(true);

    struct Step {
        unsigned int mode;
        unsigned int changes;
        bool effectOn;
        bool lightOn;
    };
    // The steps run in order on one scene, so each starts from the switches left by the last.
    // Modes 0 and 1 turn texture effects off and on, 3 and 4 do so for lights, and 5 and 9 change
    // nothing here. The count covers only switches that really changed, so repeating a mode gives
    // 0.
    const Step steps[] = {
        {0, 1, false, true}, {0, 0, false, true}, {1, 1, true, true}, {3, 1, true, false},
        {3, 0, true, false}, {4, 1, true, true},  {5, 0, true, true}, {9, 0, true, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ChangeSceneEffects(root, s.mode, 0), s.changes) << s.mode;
        EXPECT_EQ(effect->GetSwitch(), s.effectOn) << s.mode;
        EXPECT_EQ(light->GetSwitch(), s.lightOn) << s.mode;
    }

    // Mode 2 takes the effect out of the scene, counting it even when off.
    effect->SetSwitch(false);
    EXPECT_EQ(ChangeSceneEffects(root, 2, 0), 1u);
    EXPECT_EQ(effect->GetParent(), nullptr);
    EXPECT_TRUE(effect->GetAffectedNodeList().IsEmpty());
    EXPECT_TRUE(light->GetSwitch());
}

TEST(VoskNiObjectIteratorTest, PropertyRemoverAndOptimiser)
{
    NiPointer<NiNode> root = MakeNode("Root");
    NiPointer<NiTriShape> shape = MakeStrip(2);
    root->AttachChild(shape);
    // The strip has no material yet, so there is nothing to remove and the count stays at zero.
    CVoskNiObjectIteratorRemoveProperty none(NiProperty::MATERIAL, 0);
    none.Traverse(root);
    EXPECT_EQ(none.GetRemovalCount(), 0u);

    root->AttachProperty(new NiMaterialProperty);
    shape->AttachProperty(new NiMaterialProperty);
    CVoskNiObjectIteratorRemoveProperty remover(NiProperty::MATERIAL, 0);
    remover.Traverse(root);
    // One property comes from the root and one from the shape, so the remover handles the starting
    // node as well as its descendants.
    EXPECT_EQ(remover.GetRemovalCount(), 2u);
    EXPECT_EQ(shape->GetProperty(NiProperty::MATERIAL), nullptr);

    // A degenerate triangle is dropped and unused vertices go.
    NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    // Vertex 3 has the same position as vertex 0, so triangle (0, 3, 1) has no area. Dropping it
    // leaves one triangle on vertices 0, 1 and 2, with nothing using vertex 3.
    std::uint16_t* list = new std::uint16_t[6]{0, 1, 2, 0, 3, 1};
    NiPointer<NiTriShape> messy = new NiTriShape(4, positions, nullptr, nullptr, nullptr, 2, list);
    root->AttachChild(messy);
    // Mode 6 tidies geometry rather than switching effects, so it reports 0 changes even though
    // the mesh shrinks.
    EXPECT_EQ(ChangeSceneEffects(root, 6, 0), 0u);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(messy->GetModelData());
    EXPECT_EQ(data->GetVertexCount(), 3u);
    EXPECT_EQ(data->GetTriangleCount(), 1u);
}

TEST(VoskNiObjectIteratorTest, EnvMapModifierMatchesBareNamesAndSetsLevel)
{
    NiPointer<NiSourceTexture> chrome = NiSourceTexture::Create("textures/Chrome_Env.bmp");
    NiPointer<NiSourceTexture> replacement = NiSourceTexture::Create("textures/night.bmp");
    ASSERT_TRUE(chrome && replacement);
    NiPointer<NiAVObject> reference = MakeNode("Car");

    struct Case {
        const char* pattern;
        float level;
        bool applied;
        std::uint32_t written;
    };
    // A pattern is compared, ignoring case, with the file name stripped of folder and extension,
    // so the rows containing "textures/" or ".bmp" do not match. The level is multiplied by 128
    // and held within 0..256: 1.0 gives 128, 3.5 would give 448 but stops at 256, and -1.0 gives
    // 0.
    const Case cases[] = {
        {"chrome*", 1.0f, true, 128},         {"Chrome_Env", 3.5f, true, 256},
        {"chrome*", -1.0f, true, 0},          {"textures/chrome*", 1.0f, false, 128},
        {"Chrome_Env.bmp", 1.0f, false, 128},
    };
    for (const Case& c : cases) {
        NiPointer<NiNode> holder = MakeNode("Holder");
        NiPointer<NiTextureEffect> effect = new NiTextureEffect;
        effect->SetEffectTexture(chrome);
        holder->AttachChild(effect);
        CVoskRCPtr<CEnvMapModifier> modifier =
            new CEnvMapModifier(c.pattern, replacement, c.level, false, false);
        EXPECT_EQ(modifier->Apply(effect, reference), c.applied) << c.pattern;
        EXPECT_EQ(effect->GetUserValue(0), c.written) << c.pattern;
        EXPECT_EQ(effect->GetEffectTexture(), c.applied ? replacement.Get() : chrome.Get());
        // A successful Apply also takes the effect out of its parent; a mismatch leaves it where
        // it was.
        EXPECT_EQ(effect->GetParent(), c.applied ? nullptr : holder.Get());
    }

    NiPointer<NiTextureEffect> effect = new NiTextureEffect;
    effect->SetEffectTexture(chrome);
    // With both flags set, user value 1 becomes 1. This effect has no parent, so Apply must also
    // cope with one that is not in a scene.
    CVoskRCPtr<CEnvMapModifier> modeOnly = new CEnvMapModifier("*", replacement, 1.0f, true, true);
    EXPECT_TRUE(modeOnly->Apply(effect, reference));
    EXPECT_EQ(effect->GetUserValue(1), 1u);
    EXPECT_EQ(effect->GetUserValue(0), 128u);

    // Orientations of a forward axis along X, exactly up and nearly up: no
    // zero columns.
    const NiPoint3 forwards[] = {{1, 0, 0}, {0, 0, 1}, {1e-5f, 0, 1}};
    // For the last two directions the reference's first and third columns coincide or nearly do,
    // so it is no proper rotation. Every resulting column must still have unit length.
    for (const NiPoint3& f : forwards) {
        NiMatrix3 reference;
        reference.SetColumns(f, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z);
        const NiMatrix3 o = CEnvMapModifier::BuildOrientation(reference);
        for (unsigned int col = 0; col < 3; ++col) {
            NiPoint3 c;
            o.GetColumn(col, c);
            EXPECT_NEAR(c.Length(), 1.0f, 1e-4f) << f.x << " " << f.z << " col " << col;
        }
    }
    NiMatrix3 flat;
    flat.SetIdentity();
    NiPoint3 column;
    CEnvMapModifier::BuildOrientation(flat).GetColumn(1, column);
    // The identity's forward axis is X, and the second column of the result points exactly the
    // opposite way.
    EXPECT_EQ(column, NiPoint3(-1.0f, 0.0f, 0.0f));
    NiPurgeTextureFileMap(true);
}

} // namespace
