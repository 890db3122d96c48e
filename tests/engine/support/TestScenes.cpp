// Test scenes built through the engine's own objects and saved by its stream.
#include "engine/support/TestScenes.h"

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTransform.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiBillboardNode.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiSwitchNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/support/SceneLoops.h"
#include "support/MemoryBinaryStream.h"

#include <cstring>

namespace testscenes {

namespace {

// Builds small scene graphs from the engine's own classes, writes them to memory through NiStream
// and collects the bytes under names. The Make helpers assemble geometry, skinning, lights,
// textures and keyframes; Save turns finished roots into a string, an empty one meaning failure,
// and Loads tells whether such a string reads back. MakeTestScenes registers the classes before
// using any of this, then adds the default objects that survive the round trip, followed by the
// composed graphs. The animated graph holds itself through counted links, so it is cut apart once
// it has been saved.
std::string Save(std::initializer_list<NiObject*> roots)
{
    NiStream stream;
    for (NiObject* root : roots)
        stream.InsertObject(root);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    const bool ok = stream.SaveToStream();
    // The output was declared after the stream and is destroyed before it, so it is detached here;
    // otherwise the stream would end its life pointing at a dead object.
    stream.SetOutputStream(nullptr);
    return ok ? output.Written() : std::string();
}

bool Loads(const std::string& bytes)
{
    // Save reports failure as an empty string, so that counts as not loadable and no stream is
    // tried.
    if (bytes.empty())
        return false;
    NiStream stream;
    MemoryBinaryStream input(bytes);
    stream.SetInputStream(&input);
    const bool ok = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    return ok;
}

// Copies the list into a new[] array and hands it over as a raw pointer; nothing in these helpers
// frees it. T needs a default constructor, because the elements exist before the loop assigns
// them.
template <class T>
T* Array(std::initializer_list<T> values)
{
    T* a = new T[values.size()];
    std::size_t i = 0;
    for (const T& v : values)
        a[i++] = v;
    return a;
}

// Unit square at height z, its corners running round the edge from the origin: (0,0), (1,0),
// (1,1), (0,1). The index lists in MakeShape and MakeStrips rely on this order.
NiPoint3* Quad(float z)
{
    return Array<NiPoint3>({NiPoint3(0, 0, z), NiPoint3(1, 0, z), NiPoint3(1, 1, z), NiPoint3(0, 1, z)});
}

NiTriShape* MakeShape(float z)
{
    // Two triangles need 2 * 3 = 6 indices; 0 1 2 and 0 2 3 share the diagonal between corners 0
    // and 2. The vertex arrays must have four entries to match the count passed first.
    auto* data = new NiTriShapeData(
        4, Quad(z),
        Array<NiPoint3>({NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)}),
        Array<NiColorA>(
            {NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 1), NiColorA(0, 0, 1, 1), NiColorA(1, 1, 1, 1)}),
        Array<NiPoint2>({NiPoint2(0, 0), NiPoint2(1, 0), NiPoint2(1, 1), NiPoint2(0, 1)}), 2,
        Array<std::uint16_t>({0, 1, 2, 0, 2, 3}));
    auto* shape = new NiTriShape(data);
    shape->SetName("quad");
    return shape;
}

NiTriStrips* MakeStrips()
{
    // One strip of length 4 gives 4 - 2 = 2 triangles. The order 0 1 3 2 zigzags across the quad,
    // giving 0 1 3 and 1 3 2; the edge order 0 1 2 3 would make the two triangles overlap.
    auto* data = new NiTriStripsData(4, Quad(2), nullptr, nullptr, nullptr, 2, 1, Array<std::uint16_t>({4}),
                                     Array<std::uint16_t>({0, 1, 3, 2}));
    return new NiTriStrips(data);
}

NiPixelData* MakePixels()
{
    auto* pixels = new NiPixelData(4, 4, NiPixelFormat::PAL8, 1);
    // At one byte per pixel the single 4 x 4 level takes the values 0, 7, 14 and so on up to 15 *
    // 7 = 105, all of them valid indices into the 256 palette entries.
    for (std::uint32_t i = 0; i < pixels->GetTotalSizeInBytes(); ++i)
        pixels->GetPixels(0)[i] = static_cast<std::uint8_t>(i * 7);
    NiPalEntry entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255};
    pixels->SetPalette(new NiPalette(false, entries));
    return pixels;
}

// A skinned quad under a root with two bones.
NiNode* MakeSkinned()
{
    NiNode* root = new NiNode;
    root->SetName("skeleton");
    NiNode* first = new NiNode;
    NiNode* second = new NiNode;
    second->SetTranslate(NiPoint3(0, 1, 0));
    root->AttachChild(first);
    first->AttachChild(second);
    // The order pairs with the bone data filled in below: bones[b] belongs to GetBoneData()[b].
    NiAVObject* bones[2] = {first, second};
    NiTransform identity;
    identity.MakeIdentity();
    auto* data = new NiSkinData(2, identity);
    for (unsigned int b = 0; b < 2; ++b) {
        NiSkinBoneData& bone = data->GetBoneData()[b];
        bone.m_kSkinToBone.MakeIdentity();
        bone.m_kBound.SetCenterAndRadius(NiPoint3(0.5f, 0.5f, 0), 1.0f);
        bone.m_pkWeights = new NiSkinWeight[2];
        bone.m_usWeightCount = 2;
        // Bone b takes vertices 2b and 2b + 1 at full weight: bone 0 has 0 and 1, bone 1 has 2 and
        // 3. So the four corners are covered once and their weights sum to 1.
        bone.m_pkWeights[0] = {static_cast<std::uint16_t>(2 * b), 1.0f};
        bone.m_pkWeights[1] = {static_cast<std::uint16_t>(2 * b + 1), 1.0f};
    }
    NiTriShape* shape = MakeShape(0);
    shape->SetSkinInstance(new NiSkinInstance(data, root, bones));
    root->AttachChild(shape);
    return root;
}

// Nodes of several kinds, properties, lights as children and effects, extra
// data, textures with stored pixels, strips and lines.
NiNode* MakeTrack()
{
    NiNode* root = new NiNode;
    root->SetName("track");
    root->AddExtraData(new NiStringExtraData("[Track]\nLaps=3\n"));
    root->AttachProperty(new NiZBufferProperty);
    auto* material = new NiMaterialProperty;
    root->AttachProperty(material);

    NiTriShape* shape = MakeShape(1);
    shape->AttachProperty(new NiAlphaProperty);
    shape->AttachProperty(new NiTexturingProperty(MakePixels()));
    root->AttachChild(shape);

    auto* switcher = new NiSwitchNode;
    switcher->AttachChild(MakeStrips());
    switcher->AttachChild(MakeShape(3));
    root->AttachChild(switcher);

    auto* billboard = new NiBillboardNode;
    billboard->AttachChild(
        new NiLines(new NiLinesData(2, Array<NiPoint3>({NiPoint3(0, 0, 0), NiPoint3(1, 1, 1)}), nullptr,
                                    nullptr, nullptr, Array<std::uint8_t>({1, 0}))));
    root->AttachChild(billboard);

    auto* ambient = new NiAmbientLight;
    auto* point = new NiPointLight;
    point->SetTranslate(NiPoint3(0, 0, 5));
    root->AttachChild(ambient);
    root->AttachChild(point);
    // Both lights are now linked twice from the root, so the save has to write one record with two
    // links instead of two copies.
    root->AttachEffect(ambient);
    root->AttachEffect(point);
    return root;
}

// Loops of counted links a scene may legally hold: a camera below the root
// that names the root as its scene, and a keyframe manager on the root whose
// bound sequence animates the root itself, so the sequence's controller sits
// ahead of the manager in the root's chain.
NiNode* MakeAnimated()
{
    NiNode* root = new NiNode;
    root->SetName("animated");
    NiNode* arm = new NiNode;
    arm->SetName("arm");
    root->AttachChild(arm);
    NiCamera* camera = new NiCamera;
    root->AttachChild(camera);
    camera->SetScene(root);
    auto* manager = new NiKeyframeManager;
    manager->SetTargetObject(root);
    NiPointer<NiSequence> sequence = new NiSequence("wave");
    // These match the names given to the root and the arm above, which is how the sequence's
    // controllers find their nodes.
    for (const char* name : {"animated", "arm"}) {
        auto* data = new NiKeyframeData;
        // A bare key pointer carries neither type nor count, so the KEYTYPE_LINEAR and the 2 used
        // here have to be repeated to ReplaceScaleKeys.
        auto* keys = static_cast<NiFloatKey*>(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR)->m_pfnCreate(2));
        NiAnimKey::At(keys, 1)->m_fTime = 1.0f;
        NiAnimKey::At(keys, 1)->m_fValue = 2.0f;
        NiAnimKey::At(keys, 0)->m_fValue = 1.0f;
        data->ReplaceScaleKeys(keys, 2, KEYTYPE_LINEAR);
        auto* controller = new NiKeyframeController;
        controller->SetData(data);
        sequence->AddObject(name, controller);
    }
    // Added last, when the nodes have their names and the sequence holds both controllers.
    manager->AddSequence(sequence, true);
    return root;
}

} // namespace

std::vector<Scene> MakeTestScenes()
{
    NiRegisterEngineClasses();
    std::vector<Scene> scenes;
    auto add = [&](const std::string& name, const std::string& bytes) {
        if (!bytes.empty())
            scenes.push_back({name, bytes});
    };

    // Every registered class on its own, as its default object saves, where
    // that file loads (a shape without data, for one, does not).
    const char* names[256];
    const unsigned int count = NiStream::GetLoaderNames(names, 256);
    // Testing the array size as well as the count keeps the loop inside names should the count
    // exceed 256.
    for (unsigned int i = 0; i < count && i < 256; ++i) {
        NiStream::CreateFunction create = NiStream::FindLoader(names[i]);
        // The counted pointer keeps the object alive through the save and frees it at the end of
        // the pass.
        NiPointer<NiObject> object = create ? create() : nullptr;
        const std::string bytes = object ? Save({object}) : std::string();
        if (Loads(bytes))
            add(std::string("class-") + names[i], bytes);
    }

    NiPointer<NiNode> track = MakeTrack();
    add("track", Save({track}));
    NiPointer<NiNode> skinned = MakeSkinned();
    add("skinned", Save({skinned}));
    add("track-and-skinned", Save({track, skinned}));
    NiPointer<NiNode> animated = MakeAnimated();
    add("animated", Save({animated}));
    // Runs after the save, since it strips the camera's scene and the controller chains that the
    // saved bytes are meant to contain.
    sceneloops::Release({NiPointer<NiObject>(animated)});
    return scenes;
}

} // namespace testscenes
