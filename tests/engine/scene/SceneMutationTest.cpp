// Seeded random mutation of every test scene: each changed file either fails
// its load cleanly or loads into objects that update, copy, save and load again.
// A second pass releases each node of an animated, skinned scene between
// updates, in every playing state: nothing may keep writing to or reading
// from a node that is gone.
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiPathController.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "engine/support/SceneLoops.h"
#include "engine/support/TestScenes.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// One to four changes: bit flips, boundary values in words, cuts, inserted
// and removed stretches, and link-sized values pointing at other objects.
std::string Mutate(const std::string& seed, std::mt19937& rng)
{
    // Works on a copy, so the caller's seed file stays unchanged for later cases.
    std::string f = seed;
    static const std::uint32_t interesting[] = {
        0,     1,      2,       3,          4,           7,           0x7F,        0x80, 0xFF,
        0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 1024, 65535};
    const int changes = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 can empty the file. The loop then stops, because the modulo by the size
    // below would divide by zero.
    for (int c = 0; c < changes && !f.empty(); ++c) {
        const std::size_t at = rng() % f.size();
        switch (rng() % 6) {
        case 0:
            f[at] = static_cast<char>(f[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
        case 2: {
            // Two times in three a boundary value, otherwise a number from 0 to 15, small enough
            // to be the id of another object in the file.
            const std::uint32_t v = rng() % 3 ? interesting[rng() % std::size(interesting)] : rng() % 16;
            // Writes low byte first and stops at the end of the file: two bytes from the end, only
            // the lower half of the value is written.
            for (std::size_t i = 0; i < 4 && at + i < f.size(); ++i)
                f[at + i] = static_cast<char>(v >> (8 * i));
            break;
        }
        case 3:
            f.resize(at);
            break;
        case 4:
            // One to eight copies of a single random byte, which push every later field out of
            // place.
            f.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng())));
            break;
        default:
            // erase stops at the end of the string, so a count reaching past it removes only what
            // is left.
            f.erase(at, 1 + rng() % 8);
            break;
        }
    }
    return f;
}

TEST(SceneMutationTest, MutatedScenesFailCleanlyOrLiveThroughEveryPass)
{
    const std::vector<testscenes::Scene> scenes = testscenes::MakeTestScenes();
    // Also keeps the scene index below from dividing by zero if no scenes were made.
    ASSERT_GT(scenes.size(), 40u);
    // Every scene loads as saved.
    for (const testscenes::Scene& scene : scenes) {
        // An unchanged scene has to load first, or a failed load further down would say nothing
        // about the mutation.
        NiStream stream;
        EXPECT_TRUE(sceneio::LoadBytes(stream, scene.bytes))
            << scene.name << ": " << NiStream::GetLastErrorMessage();
        std::vector<NiPointer<NiObject>> loaded;
        for (unsigned int k = 0; k < stream.GetObjectCount(); ++k)
            loaded.push_back(stream.GetObjectAt(k));
        sceneloops::Release(loaded);
    }

    // The fixed seed makes a reported case repeatable, but one generator serves all cases, so
    // repeating case i means running the cases before it as well.
    std::mt19937 rng(0x5CE4E5u);
    constexpr int CASES = 4000;
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        // Takes the scenes in turn. With 41 scenes, 4000 cases give each of them 97 or 98
        // mutations.
        const testscenes::Scene& scene = scenes[i % scenes.size()];
        const std::string file = Mutate(scene.bytes, rng);
        std::vector<NiPointer<NiObject>> roots;
        {
            // The stream lives only in this block, while roots holds references that keep the
            // loaded objects alive beyond it.
            NiStream stream;
            if (!sceneio::LoadBytes(stream, file)) {
                // A failed load must report an error and leave no top-level objects, not a partly
                // filled stream.
                EXPECT_NE(NiStream::GetLastError(), NiStream::ERROR_NONE) << scene.name << " case " << i;
                EXPECT_EQ(stream.GetObjectCount(), 0u) << scene.name << " case " << i;
                continue;
            }
            for (unsigned int k = 0; k < stream.GetObjectCount(); ++k)
                roots.push_back(stream.GetObjectAt(k));
        }
        ++loaded;
        // The stream is gone: the objects live on their own now.
        std::vector<NiPointer<NiObject>> copies;
        for (const NiPointer<NiObject>& root : roots) {
            if (auto* object = NiDynamicCast<NiAVObject>(root.Get()))
                object->Update(0.5f);
            // A top-level entry may be null, and its copy is then null too. Copying comes after
            // the update, so the copies start from updated state.
            copies.push_back(root ? root->Copy() : nullptr);
        }
        // Originals and copies go through the same save, reload and update, so state lost or
        // damaged by copying shows up as well.
        for (const std::vector<NiPointer<NiObject>>* set : {&roots, &copies}) {
            NiStream saver;
            for (const NiPointer<NiObject>& object : *set)
                saver.InsertObject(object);
            MemoryBinaryStream output;
            saver.SetOutputStream(&output);
            const bool saved = saver.SaveToStream();
            // The output is declared after the saver and so destroyed before it. Detaching it here
            // leaves the saver no pointer to a dead stream, even when the assertion below returns
            // early.
            saver.SetOutputStream(nullptr);
            ASSERT_TRUE(saved) << scene.name << " case " << i << ": " << NiStream::GetLastErrorMessage();
            NiStream again;
            ASSERT_TRUE(sceneio::LoadBytes(again, output.Written()))
                << scene.name << " case " << i << ": " << NiStream::GetLastErrorMessage();
            std::vector<NiPointer<NiObject>> reloaded;
            for (unsigned int k = 0; k < again.GetObjectCount(); ++k) {
                if (auto* object = NiDynamicCast<NiAVObject>(again.GetObjectAt(k)))
                    object->Update(1.0f);
                reloaded.push_back(again.GetObjectAt(k));
            }
            sceneloops::Release(reloaded);
        }
        sceneloops::Release(copies);
        sceneloops::Release(roots);
    }
    // Some mutations keep the file loadable, so the later passes run too.
    EXPECT_GT(loaded, CASES / 20);
}

// Position keys from (0, from) to (1, to), looping.
NiKeyframeController* MutationMover(const NiPoint3& from, const NiPoint3& to)
{
    // The create function makes both keys at once. The time of key 0 is not set here and stays as
    // created, while key 1 gets time 1.
    auto* keys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(2));
    NiAnimKey::At(keys, 0)->m_Pos = from;
    NiAnimKey::At(keys, 1)->m_fTime = 1.0f;
    NiAnimKey::At(keys, 1)->m_Pos = to;
    auto* data = new NiKeyframeData;
    // The key array is handed to the data object and not freed here.
    data->ReplacePosKeys(keys, 2, KEYTYPE_LINEAR);
    auto* controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(NiTimeController::LOOP);
    return controller;
}

NiNode* Named(const char* name, NiNode* parent)
{
    auto* node = new NiNode;
    // With a parent, the parent holds the only reference and the returned pointer is valid just as
    // long as the node stays attached. Without one, the caller must put the result in an
    // NiPointer, as root does below.
    node->SetName(name);
    if (parent)
        parent->AttachChild(node);
    return node;
}

// root: hips -> spine -> head, animated by two sequences over the same
// objects; skeleton -> boneA -> boneB with a quad skinned to both bones;
// watcher turning towards head; rider on a path.
struct ReleaseScene {
    // Of the nodes only the root is held here. The others belong to their parents, so detaching
    // one really destroys it, while the sequences, skin and look-at controller survive to be
    // questioned afterwards.
    NiPointer<NiNode> root = Named("root", nullptr);
    NiPointer<NiKeyframeManager> manager = new NiKeyframeManager;
    NiPointer<NiSequence> walk = new NiSequence("walk");
    NiPointer<NiSequence> wave = new NiSequence("wave");
    NiPointer<NiSkinInstance> skin;
    NiPointer<NiLookAtController> lookAt;

    ReleaseScene()
    {
        NiNode* hips = Named("hips", root);
        NiNode* spine = Named("spine", hips);
        Named("head", spine);
        manager->SetTargetObject(root);
        // The order fixes the indices: hips is object 0 of both sequences, which the test later
        // reads with GetObject(0).
        for (const char* name : {"hips", "spine", "head"}) {
            // Both sequences drive the position of the same nodes, walk along x from 0 to 1 and
            // wave along y from 1 to 2, so blends and morphs have two sources for each node.
            walk->AddObject(name, MutationMover(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0)));
            wave->AddObject(name, MutationMover(NiPoint3(0, 1, 0), NiPoint3(0, 2, 0)));
        }
        EXPECT_TRUE(manager->AddSequence(walk, true));
        EXPECT_TRUE(manager->AddSequence(wave, true));

        NiNode* skeleton = Named("skeleton", root);
        NiNode* boneA = Named("boneA", skeleton);
        // A child of boneA, so releasing boneA takes both bones and releasing boneB takes only the
        // second.
        NiNode* boneB = Named("boneB", boneA);
        NiTransform identity;
        identity.MakeIdentity();
        auto* skinData = new NiSkinData(2, identity);
        for (std::uint16_t b = 0; b < 2; ++b) {
            NiSkinBoneData& bone = skinData->GetBoneData()[b];
            bone.m_kSkinToBone.MakeIdentity();
            bone.m_kBound.SetCenterAndRadius(NiPoint3(0.5f, 0.5f, 0), 1.0f);
            // Bone 0 gets vertices 0 and 1, bone 1 gets vertices 2 and 3, each with weight 1.
            // Every vertex thus follows exactly one bone and its weights add up to 1.
            bone.m_pkWeights =
                new NiSkinWeight[2]{{std::uint16_t(2 * b), 1.0f}, {std::uint16_t(2 * b + 1), 1.0f}};
            bone.m_usWeightCount = 2;
        }
        NiAVObject* bones[2] = {boneA, boneB};
        auto* points = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        auto* shape = new NiTriShape(new NiTriShapeData(4, points, nullptr, nullptr, nullptr, 2,
                                                        new std::uint16_t[6]{0, 1, 2, 0, 2, 3}));
        shape->SetName("skin");
        skin = new NiSkinInstance(skinData, skeleton, bones);
        shape->SetSkinInstance(skin);
        // The shape hangs below the skeleton, so releasing the skeleton removes the bones and the
        // shape together, leaving the skin instance held by the member.
        skeleton->AttachChild(shape);

        NiNode* watcher = Named("watcher", root);
        lookAt = new NiLookAtController;
        lookAt->SetTargetObject(watcher);
        lookAt->SetLookAt(root->FindByName("head"));

        NiNode* rider = Named("rider", root);
        auto* path = new NiPathController;
        auto* pathKeys = static_cast<NiPosKey*>(NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR)->m_pfnCreate(2));
        // Only the second key is set: the path ends at (4, 0, 0), and the percent track below
        // reaches 1 at the same time, 1.
        NiAnimKey::At(pathKeys, 1)->m_fTime = 1.0f;
        NiAnimKey::At(pathKeys, 1)->m_Pos = NiPoint3(4, 0, 0);
        auto* pathData = new NiPosData;
        pathData->ReplaceAnim(pathKeys, 2, KEYTYPE_LINEAR);
        auto* percent = static_cast<NiFloatKey*>(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR)->m_pfnCreate(2));
        NiAnimKey::At(percent, 1)->m_fTime = 1.0f;
        NiAnimKey::At(percent, 1)->m_fValue = 1.0f;
        auto* pctData = new NiFloatData;
        pctData->ReplaceAnim(percent, 2, KEYTYPE_LINEAR);
        path->SetData(pathData, pctData);
        path->SetTargetObject(rider);
    }
};

TEST(SceneMutationTest, NodesReleasedBetweenUpdatesLeaveNothingBehind)
{
    // Runs before the baseline count, so objects that registration may create are not taken for
    // leftovers.
    NiRegisterEngineClasses();
    const char* const victims[] = {"hips",  "spine", "head",    "skeleton", "boneA",
                                   "boneB", "skin",  "watcher", "rider"};
    enum Playing {
        PLAY,
        BLEND,
        BLEND_FROM_PARTNER,
        MORPH,
        MORPH_TRANSITION,
        PLAYING_COUNT
    };
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    for (int playing = 0; playing < PLAYING_COUNT; ++playing) {
        for (const char* victim : victims) {
            {
                // The block ends the scene's life before the object count is compared below.
                ReleaseScene scene;
                switch (playing) {
                case PLAY:
                    scene.manager->StartSequence(scene.walk, 0.0f);
                    break;
                case BLEND:
                    scene.manager->StartSequence(scene.walk, 0.0f);
                    scene.manager->StartBlend(scene.wave, NiSequence::BLEND_IN, 1.0f);
                    break;
                case BLEND_FROM_PARTNER:
                    scene.manager->StartBlend(scene.wave, NiSequence::BLENDING, 1.0f, scene.walk, 0.0f);
                    break;
                case MORPH:
                    scene.manager->StartMorph(scene.walk, scene.wave, 0.5f);
                    break;
                default:
                    scene.manager->StartMorphTransition(scene.walk, scene.wave, 0.0f, 1.0f);
                    break;
                }
                // One update before the release, so that the controllers have already worked on
                // the node that is about to go.
                scene.root->Update(0.1f);
                // A raw pointer on purpose: an NiPointer here would keep the node alive through
                // the updates that follow.
                NiAVObject* gone = scene.root->FindByName(victim);
                ASSERT_TRUE(gone && gone->GetParent()) << victim;
                // Held only by its parent: detaching releases it.
                gone->GetParent()->DetachChild(gone);
                // The last time lies beyond the final key at 1.0, so the updates also cover the
                // end of the key range and the wrap of the looping movers.
                for (float t : {0.3f, 0.6f, 1.4f}) {
                    scene.root->Update(t);
                    NiPoint3 out[4];
                    // The shape is gone when the victim is the skin or the skeleton. In the other
                    // cases Deform runs, with one or both bones missing if a bone was released.
                    if (scene.root->FindByName("skin"))
                        scene.skin->Deform(static_cast<NiTriShape*>(scene.root->FindByName("skin"))
                                               ->GetModelData()
                                               ->GetVertices(),
                                           nullptr, 4, out, nullptr, sizeof(NiPoint3));
                }
                const std::string name = victim;
                // Links into the released subtree read null; the rest stay.
                const bool headGone = name == "head" || name == "spine" || name == "hips";
                // Comparing two booleans checks both directions. For spine, the look-at link must
                // be null because head was below it, while object 0 of walk, the hips, must still
                // be there.
                EXPECT_EQ(scene.lookAt->GetLookAt() == nullptr, headGone) << victim;
                EXPECT_EQ(scene.walk->GetObject(0) == nullptr, name == "hips") << victim;
                const bool boneAGone = name == "boneA" || name == "skeleton";
                EXPECT_EQ(scene.skin->GetBone(0) == nullptr, boneAGone) << victim;
                EXPECT_EQ(scene.skin->GetBone(1) == nullptr, boneAGone || name == "boneB") << victim;
            }
            // Equal counts show that the scene, the released subtree and the playing state left no
            // object behind, and that none was released twice.
            EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before) << victim << " while playing " << playing;
        }
    }
}

} // namespace
