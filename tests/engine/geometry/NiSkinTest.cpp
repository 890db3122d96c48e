// Skinning: software deformation, vertex renumbering, the skin records with
// their version branches and the refusal of inconsistent skins in files.
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiSkinPartition.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/scene/NiNode.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using B = SceneFileBuilder;
// Link value that stands for no object. SkinData uses it as the default partition link, and the
// refusal cases write it where a real link is required.
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

NiTransform Identity()
{
    NiTransform t;
    t.MakeIdentity();
    return t;
}

NiTransform Translation(float x, float y, float z)
{
    NiTransform t = Identity();
    t.m_Translate = NiPoint3(x, y, z);
    return t;
}

// A root parent with bones as its children, world transforms set directly.
struct Skeleton {
    // The parameter shadows the member, hence this->bones below. Bone b becomes child b of the
    // root, and tests rely on that by comparing GetBone(b) with GetAt(b). The name "Root" is what
    // the debug-line test expects to read back.
    explicit Skeleton(unsigned int bones)
    {
        root = new NiNode;
        root->SetName("Root");
        root->SetWorldTransform(Identity());
        for (unsigned int b = 0; b < bones; ++b) {
            NiPointer<NiNode> bone = new NiNode;
            bone->SetWorldTransform(Identity());
            root->AttachChild(bone);
            this->bones.push_back(bone);
        }
    }
    // Borrowed pointers in bone order, in the array form that the NiSkinInstance constructor
    // takes. They hold no reference, so the Skeleton has to outlive their use.
    std::vector<NiAVObject*> Raw() const
    {
        std::vector<NiAVObject*> raw;
        for (const auto& bone : bones)
            raw.push_back(bone);
        return raw;
    }
    NiPointer<NiNode> root;
    std::vector<NiPointer<NiNode>> bones;
};

// Compares per component with an absolute tolerance. The tight default suits blended positions and
// bounds; normals pass through a fast square root and need the looser 5e-3 that callers hand in.
void ExpectNear(const NiPoint3& actual, const NiPoint3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool Load(NiStream& stream, const std::string& bytes) { return sceneio::LoadBytes(stream, bytes); }

// Insertion order fixes where each object is found after a reload: the first one given comes back
// as GetObjectAt(0). Objects that are merely linked, such as bones and skin data, are written too
// but do not count as top-level objects.
std::string Save(std::initializer_list<NiObject*> objects)
{
    NiStream stream;
    for (NiObject* object : objects)
        stream.InsertObject(object);
    return sceneio::SaveBytes(stream);
}

// A plain node record with the given children.
B& Node(B& b, std::uint32_t version, std::initializer_list<std::uint32_t> children)
{
    b.Object("NiNode").NamedFields("").U16(0).F32(0).F32(0).F32(0);
    // Of the nine values, indices 0, 4 and 8 are the diagonal, so this writes an identity matrix.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(1).F32(0).F32(0).F32(0).Links({});
    if (version < NiMakeVersion(4, 1, 0, 0))
        b.U32(0);
    else
        b.U8(0);
    return b.Links(children).Links({});
}

// Writes rotation, translation and scale in that order: an identity matrix, then (x, 0, 0), then
// 1. Only x varies, which is enough to tell one bone's transform from another's after loading.
B& TransformFields(B& b, float x = 0.0f)
{
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    return b.F32(x).F32(0).F32(0).F32(1);
}

// One bone as SkinData writes it: x is the translation along x of its transform, and each pair is
// a vertex index with its weight.
struct BoneRecord {
    float x;
    std::vector<std::pair<std::uint16_t, float>> weights;
};

// A skin data record of the file version's layout.
B& SkinData(B& b, std::uint32_t version, const std::vector<BoneRecord>& bones,
            std::uint32_t partition = kNull, bool weights = true, std::uint32_t boneCount = 0xFFFFFFFFu)
{
    // The bone count normally follows from the list. Any boneCount other than 0xFFFFFFFF is
    // written instead, without adding bones, so a test can claim more records than the file holds.
    b.Object("NiSkinData");
    TransformFields(b).U32(boneCount == 0xFFFFFFFFu ? static_cast<std::uint32_t>(bones.size()) : boneCount);
    if (version >= NiMakeVersion(4, 0, 0, 1))
        b.Link(partition);
    if (version >= NiMakeVersion(4, 1, 0, 13))
        b.U8(weights ? 1 : 0);
    for (const BoneRecord& bone : bones) {
        // The weight count is written even when the weights themselves are left out.
        // OlderRecordsReadTheirLayouts checks that such a bone loads with its count and a null
        // weight array.
        TransformFields(b, bone.x).F32(0).F32(0).F32(0).F32(1).U16(
            static_cast<std::uint16_t>(bone.weights.size()));
        if (weights) {
            for (auto [v, w] : bone.weights)
                b.U16(v).F32(w);
        }
    }
    if (version == NiMakeVersion(4, 1, 0, 9))
        b.U8(0x5A);
    return b;
}

// Data and root parent are single links; the bones are a counted list. That count has to match the
// bone count in the linked skin data for the skin to load.
B& SkinInstance(B& b, std::uint32_t data, std::uint32_t root, std::initializer_list<std::uint32_t> bones)
{
    return b.Object("NiSkinInstance").Link(data).Link(root).Links(bones);
}

// The defaults form a consistent partition: three vertices, one triangle, two bones, and 3 x 2 = 6
// palette entries. A test spoils one rule by changing a field. The counts and the lists are
// independent, so changing a list's length means changing its count as well.
struct PartitionRecord {
    std::uint16_t vertices = 3, triangles = 1, bones = 2, strips = 0, bonesPerVertex = 2;
    std::vector<std::uint16_t> boneList{0, 1};
    std::vector<std::uint16_t> vertexMap{0, 1, 2};
    std::vector<std::uint16_t> stripLengths;
    std::vector<std::uint16_t> indices{0, 1, 2};
    bool palette = true;
    // Two entries per vertex, each an index into boneList rather than into the skin's bones. With
    // two bones, 0 and 1 are the valid values.
    std::vector<std::uint8_t> paletteEntries{0, 1, 0, 1, 1, 0};
};

// Field order matters: five counts, bone list, vertex map, weights, strip lengths, indices,
// palette flag, palette. The lists are written as they stand, without comparing them with the
// counts.
B& SkinPartition(B& b, const std::vector<PartitionRecord>& parts)
{
    b.Object("NiSkinPartition").U32(static_cast<std::uint32_t>(parts.size()));
    for (const PartitionRecord& p : parts) {
        b.U16(p.vertices).U16(p.triangles).U16(p.bones).U16(p.strips).U16(p.bonesPerVertex);
        for (auto v : p.boneList)
            b.U16(v);
        for (auto v : p.vertexMap)
            b.U16(v);
        // The weights alternate between 0.75 and 0.25, so with the default two bones per vertex
        // each vertex sums to 1. Their number comes from the counts, not from a list: 3 x 2 = 6
        // floats.
        for (unsigned int i = 0; i < unsigned(p.vertices) * p.bonesPerVertex; ++i)
            b.F32(i % 2 ? 0.25f : 0.75f);
        for (auto v : p.stripLengths)
            b.U16(v);
        // The same field holds strip indices when the partition has strips and a triangle list
        // when it has none.
        for (auto v : p.indices)
            b.U16(v);
        b.U8(p.palette ? 1 : 0);
        if (p.palette) {
            for (auto v : p.paletteEntries)
                b.U8(v);
        }
    }
    return b;
}

class NiSkinTest : public ::testing::Test {
protected:
    // Runs before each test, so the registration has to tolerate being repeated within one
    // process.
    void SetUp() override { NiRegisterEngineClasses(); }
};

} // namespace

// Both halves of the blend are easy to follow by hand. Bone 0 carries the origin to (2, 0, 0) and
// bone 1 leaves it there, so half of each gives (1, 0, 0).
TEST_F(NiSkinTest, TwoBonesBlendPositionsAndNormals)
{
    // One vertex at the origin, half on each bone.
    Skeleton skeleton(2);
    NiPointer<NiSkinData> data = new NiSkinData(2, Identity());
    const NiSkinWeight half{0, 0.5f};
    data->SetBoneWeights(0, 1, &half);
    data->SetBoneWeights(1, 1, &half);
    std::vector<NiAVObject*> bones = skeleton.Raw();
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(data, skeleton.root, bones.data());

    // Bone 0 moves 2 along x and turns a quarter about z; bone 1 stays.
    NiTransform moved = Translation(2, 0, 0);
    // acos(-1) is pi, so this is a turn of 90 degrees.
    moved.m_Rotate.SetRotationZ(std::acos(-1.0f) / 2);
    skeleton.bones[0]->SetWorldTransform(moved);

    const NiPoint3 position(0, 0, 0);
    const NiPoint3 normal(1, 0, 0);
    NiPoint3 outPosition, outNormal;
    // The stride is the distance in bytes from one output vertex to the next; the size of one
    // point means tightly packed output.
    skin->Deform(&position, &normal, 1, &outPosition, &outNormal, sizeof(NiPoint3));
    ExpectNear(outPosition, NiPoint3(1, 0, 0));
    // Taken from the same matrix, so the test does not depend on which way a positive angle turns.
    // The two weights are equal and vanish in the normalization, so the plain sum has the right
    // direction.
    NiPoint3 expected = moved.m_Rotate * normal + normal;
    expected.Normalize();
    ExpectNear(outNormal, expected, 5e-3f); // fast square root

    // The root parent's world transform cancels out of the skin space.
    skeleton.root->SetWorldTransform(Translation(0, 5, 0));
    // Bone 0 now stands at (2, 5, 0), bone 1 and the root at (0, 5, 0). Relative to the root
    // nothing has changed, so the result must again be (1, 0, 0).
    moved.m_Translate.y = 5;
    skeleton.bones[0]->SetWorldTransform(moved);
    skeleton.bones[1]->SetWorldTransform(Translation(0, 5, 0));
    // Null for both normal arguments asks for positions alone.
    skin->Deform(&position, nullptr, 1, &outPosition, nullptr, sizeof(NiPoint3));
    ExpectNear(outPosition, NiPoint3(1, 0, 0));
}

TEST_F(NiSkinTest, IdentityBonesReproduceTheRestPoseInAStridedBuffer)
{
    Skeleton skeleton(3);
    NiPointer<NiSkinData> data = new NiSkinData(3, Identity());
    // Across the three bones the weights of vertex 0, 1 and 2 each add up to 1: vertex 1 has 0.25
    // + 0.75, vertex 2 has 0.5 + 0.25 + 0.25. Identity bones then give back the input position.
    const NiSkinWeight w0[] = {{0, 1.0f}, {1, 0.25f}, {2, 0.5f}};
    const NiSkinWeight w1[] = {{1, 0.75f}, {2, 0.25f}};
    const NiSkinWeight w2[] = {{2, 0.25f}, {7, 1.0f}}; // vertex 7 lies beyond the buffer
    data->SetBoneWeights(0, 3, w0);
    data->SetBoneWeights(1, 2, w1);
    data->SetBoneWeights(2, 2, w2);
    std::vector<NiAVObject*> bones = skeleton.Raw();
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(data, skeleton.root, bones.data());

    const NiPoint3 positions[4] = {{1, 2, 3}, {-4, 0.5f, 2}, {0, 0, -8}, {9, 9, 9}};
    // The first two normals are not of unit length, which shows that Deform normalizes its result:
    // (0, 0, 2) has to come out as (0, 0, 1).
    const NiPoint3 normals[4] = {{0, 0, 2}, {3, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    // Interleaved vertices of 32 bytes: position, normal, two spare floats.
    struct Vertex {
        NiPoint3 position, normal;
        float spare[2];
    };
    Vertex buffer[4];
    // Fills the buffer with a non-zero pattern. Zeros found later in vertex 3 must then have been
    // written by Deform, and spare floats that are still non-zero were skipped by it.
    std::memset(buffer, 0x7F, sizeof(buffer));
    // Positions and normals go to the same interleaved buffer, so both outputs advance by the
    // whole 32-byte vertex.
    skin->Deform(positions, normals, 4, &buffer[0].position, &buffer[0].normal, sizeof(Vertex));
    for (int v = 0; v < 3; ++v) {
        ExpectNear(buffer[v].position, positions[v]);
        NiPoint3 unit = normals[v];
        unit.Normalize();
        ExpectNear(buffer[v].normal, unit, 5e-3f);
    }
    // No bone weights vertex 3: it stays at zero; the spare floats are untouched.
    EXPECT_EQ(buffer[3].position, NiPoint3::ZERO);
    EXPECT_EQ(buffer[3].normal, NiPoint3::ZERO);
    // A clear that ran straight through the buffer instead of stepping by the stride would have
    // zeroed this float.
    EXPECT_NE(buffer[0].spare[0], 0.0f);

    // Without positions there is nothing to blend.
    NiPoint3 out[4];
    // Null positions are accepted, and the output is still cleared for the four vertices.
    skin->Deform(nullptr, nullptr, 4, out, nullptr, sizeof(NiPoint3));
    for (const NiPoint3& p : out)
        EXPECT_EQ(p, NiPoint3::ZERO);
}

TEST_F(NiSkinTest, RemapVerticesDropsAndRenumbersWeights)
{
    NiPointer<NiSkinData> data = new NiSkinData(2, Identity());
    const NiSkinWeight w0[] = {{3, 0.5f}, {1, 1.0f}, {4, 0.5f}};
    const NiSkinWeight w1[] = {{3, 0.5f}};
    data->SetBoneWeights(0, 3, w0);
    data->SetBoneWeights(1, 1, w1);
    // Indexed by old vertex, giving the new one; 0xFFFFFFFF drops the vertex. Here 1 becomes 2, 4
    // becomes 1, and 2 and 3 disappear.
    const std::uint32_t map[5] = {0, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 1};
    data->RemapVertices(map, 5);
    const NiSkinBoneData* bones = data->GetBoneData();
    // Bone 0 loses its weight on vertex 3 and keeps the other two in their old order: (1, 1.0)
    // becomes (2, 1.0) and (4, 0.5) becomes (1, 0.5).
    ASSERT_EQ(bones[0].m_usWeightCount, 2);
    EXPECT_EQ(bones[0].m_pkWeights[0].m_usVertex, 2);
    EXPECT_EQ(bones[0].m_pkWeights[0].m_fWeight, 1.0f);
    EXPECT_EQ(bones[0].m_pkWeights[1].m_usVertex, 1);
    EXPECT_EQ(bones[1].m_usWeightCount, 0);
    // A bone left without weights has a null array, not an empty allocation, so code that walks
    // the weights must go by the count.
    EXPECT_EQ(bones[1].m_pkWeights, nullptr);
    // The limit is one more than the highest vertex named: the largest new index is 2, so 3.
    EXPECT_EQ(data->GetVertexLimit(), 3u);

    // A skin that lost every weight still saves as a skin with weights.
    const std::uint32_t none[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    data->RemapVertices(none, 5);
    // HasWeights describes the kind of skin and not its content, so it stays true although both
    // bones are now empty.
    EXPECT_TRUE(data->HasWeights());
    EXPECT_EQ(data->GetVertexLimit(), 0u);
}

// Fills the skin with values that are not defaults, so a field lost or swapped in the round trip
// shows up either in IsSameAs or in the byte comparison.
TEST_F(NiSkinTest, SavedSkinLoadsEqualAndSavesTheSameBytes)
{
    Skeleton skeleton(2);
    NiTransform rootToSkin = Translation(1, 2, 3);
    rootToSkin.m_fScale = 2;
    NiPointer<NiSkinData> data = new NiSkinData(2, rootToSkin);
    const NiSkinWeight w0[] = {{0, 0.5f}, {2, 1.0f}};
    const NiSkinWeight w1[] = {{0, 0.5f}, {1, 1.0f}};
    data->SetBoneWeights(0, 2, w0);
    data->SetBoneWeights(1, 2, w1);
    data->GetBoneData()[1].m_kBound = NiBound(NiPoint3(0, 1, 0), 4);
    NiPointer<NiSkinPartition> partition = new NiSkinPartition;
    NiSkinPartition::Partition* part = partition->CreatePartitions(1);
    part->m_usVertices = 3;
    part->m_usBones = 2;
    part->m_usBonesPerVertex = 1;
    part->m_usStrips = 1;
    part->m_usTriangles = 1;
    part->m_pusBones = new std::uint16_t[2]{0, 1};
    // Maps a partition vertex to a skin vertex. The order 2, 0, 1 is deliberately not the
    // identity, so a lost map would be noticed.
    part->m_pusVertexMap = new std::uint16_t[3]{2, 0, 1};
    part->m_pfWeights = new float[3]{1, 1, 1};
    // One strip of three indices makes 3 - 2 = 1 triangle, in agreement with m_usTriangles above.
    part->m_pusStripLengths = new std::uint16_t[1]{3};
    part->m_pusTriangles = new std::uint16_t[3]{0, 1, 2};
    data->SetSkinPartition(partition);
    std::vector<NiAVObject*> bones = skeleton.Raw();
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(data, skeleton.root, bones.data());

    // The root goes in first, so it is object 0 after loading and the instance is object 1. The
    // bones, data and partition come along through links.
    const std::string bytes = Save({skeleton.root, skin});
    NiStream stream;
    ASSERT_TRUE(Load(stream, bytes)) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(stream.GetObjectCount(), 2u);
    auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    auto* loaded = NiDynamicCast<NiSkinInstance>(stream.GetObjectAt(1));
    ASSERT_TRUE(root && loaded);
    EXPECT_TRUE(loaded->IsSameAs(skin));
    EXPECT_EQ(loaded->GetRootParent(), root);
    ASSERT_EQ(loaded->GetBoneCount(), 2u);
    // The bone link must resolve to the very node that hangs under the loaded root, not to a
    // second copy of it.
    EXPECT_EQ(loaded->GetBone(1), root->GetAt(1));
    EXPECT_TRUE(loaded->GetSkinData()->GetSkinPartition()->IsSameAs(partition));
    EXPECT_EQ(Save({root, loaded}), bytes);

    // Comparisons see the skin data's details, not the bones.
    data->GetBoneData()[1].m_pkWeights[1].m_fWeight = 0.5f;
    EXPECT_FALSE(loaded->IsSameAs(skin));
    // Entry 0 was 2. The loaded partition has arrays of its own, so editing the source makes the
    // two differ.
    part->m_pusVertexMap[0] = 1;
    EXPECT_FALSE(loaded->GetSkinData()->GetSkinPartition()->IsSameAs(partition));
}

TEST_F(NiSkinTest, OlderRecordsReadTheirLayouts)
{
    struct Case {
        std::uint32_t version;
        bool weights;
    };
    const Case cases[] = {
        {NiMakeVersion(4, 0, 0, 0), true},  // no partition link, always weights
        {NiMakeVersion(4, 1, 0, 9), true},  // one trailing byte after the bones
        {NiMakeVersion(4, 1, 0, 12), true}, // no weights flag yet
        {NiMakeVersion(4, 2, 2, 0), false}, // weights left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // In the order a save registers them: root, bones, instance, data.
        B b(c.version);
        Node(b, c.version, {1, 2});
        Node(b, c.version, {});
        Node(b, c.version, {});
        // A forward link: data is object 4 and is written after the instance, so the loader must
        // resolve links after reading the records.
        SkinInstance(b, 4, 0, {1, 2});
        // The bones carry x = 1 and x = 2 and weight counts of 2 and 1, so a layout read at the
        // wrong offset gives visibly wrong values below.
        SkinData(b, c.version, {{1.0f, {{0, 1.0f}, {1, 0.5f}}}, {2.0f, {{1, 0.5f}}}}, kNull, c.weights);
        const std::string bytes = b.TopLevel({0, 3}).Build();
        NiStream stream;
        ASSERT_TRUE(Load(stream, bytes)) << NiStream::GetLastErrorMessage();
        auto* skin = NiDynamicCast<NiSkinInstance>(stream.GetObjectAt(1));
        // The current layout saves back as it came, the weights flag included.
        if (c.version == SceneFileBuilder::kVersion) {
            EXPECT_EQ(Save({stream.GetObjectAt(0), skin}), bytes);
        }
        ASSERT_NE(skin, nullptr);
        const NiSkinData* data = skin->GetSkinData();
        ASSERT_EQ(data->GetBoneCount(), 2u);
        const NiSkinBoneData* bones = data->GetBoneData();
        EXPECT_EQ(bones[1].m_kSkinToBone.m_Translate.x, 2.0f);
        // The count survives even where the weights were left out; HasWeights and the array
        // pointer tell the two situations apart.
        EXPECT_EQ(bones[0].m_usWeightCount, 2);
        EXPECT_EQ(data->HasWeights(), c.weights);
        if (c.weights) {
            ASSERT_NE(bones[0].m_pkWeights, nullptr);
            EXPECT_EQ(bones[0].m_pkWeights[1].m_usVertex, 1);
            EXPECT_EQ(bones[0].m_pkWeights[1].m_fWeight, 0.5f);
        } else {
            EXPECT_EQ(bones[0].m_pkWeights, nullptr);
        }
    }
}

TEST_F(NiSkinTest, InconsistentSkinsAreRefused)
{
    const std::uint32_t v = SceneFileBuilder::kVersion;
    // Objects: 0 root with bones 1, 2; 3 skin data; 4 skin instance;
    // 5 partition when a case adds one.
    using Build = std::function<void(B&)>;
    // A consistent pair of bones that the cases share, so each refusal comes from the one thing
    // its own builder changes.
    const std::vector<BoneRecord> twoBones = {{0.0f, {{0, 1.0f}}}, {0.0f, {{1, 1.0f}}}};
    struct Case {
        const char* name;
        Build build;
        unsigned int error;
    };
    const Case cases[] = {
        {"bone counts differ",
         [&](B& b) {
             // The data has two bones, the instance lists one. Both records are readable and the
             // links are good, so this counts as a bad record, not a bad link.
             SkinData(b, v, twoBones);
             SkinInstance(b, 3, 0, {1});
         },
         NiStream::ERROR_BAD_RECORD},
        {"null skin data",
         [&](B& b) {
             SkinData(b, v, twoBones);
             SkinInstance(b, kNull, 0, {1, 2});
         },
         NiStream::ERROR_BAD_LINK},
        {"skin data link to a node",
         [&](B& b) {
             SkinData(b, v, twoBones);
             // Object 1 exists but is a node: a link must point to an object of the right class,
             // not merely to some object.
             SkinInstance(b, 1, 0, {1, 2});
         },
         NiStream::ERROR_BAD_LINK},
        {"null root parent",
         [&](B& b) {
             SkinData(b, v, twoBones);
             SkinInstance(b, 3, kNull, {1, 2});
         },
         NiStream::ERROR_BAD_LINK},
        {"null bone",
         [&](B& b) {
             SkinData(b, v, twoBones);
             SkinInstance(b, 3, 0, {1, kNull});
         },
         NiStream::ERROR_BAD_LINK},
        {"partition link to a node",
         [&](B& b) {
             SkinData(b, v, twoBones, 1);
             SkinInstance(b, 3, 0, {1, 2});
         },
         NiStream::ERROR_BAD_LINK},
        {"partition uses a bone the skin lacks",
         [&](B& b) {
             // Link 5 points forward to the partition, which is appended after the instance and so
             // gets that number.
             SkinData(b, v, twoBones, 5);
             SkinInstance(b, 3, 0, {1, 2});
             PartitionRecord p;
             // The skin has bones 0 and 1, so 2 is the first index out of range.
             p.boneList = {0, 2};
             SkinPartition(b, {p});
         },
         NiStream::ERROR_BAD_RECORD},
        {"partition triangle beyond its vertices",
         [&](B& b) {
             SkinData(b, v, twoBones, 5);
             SkinInstance(b, 3, 0, {1, 2});
             PartitionRecord p;
             // Three vertices allow the indices 0 to 2; 3 is the first one past them.
             p.indices = {0, 1, 3};
             SkinPartition(b, {p});
         },
         NiStream::ERROR_BAD_RECORD},
        {"partition strip beyond its vertices",
         [&](B& b) {
             SkinData(b, v, twoBones, 5);
             SkinInstance(b, 3, 0, {1, 2});
             PartitionRecord p;
             p.strips = 1;
             p.stripLengths = {4};
             p.indices = {0, 1, 2, 3};
             SkinPartition(b, {p});
         },
         NiStream::ERROR_BAD_RECORD},
        {"palette names a bone beyond the partition's",
         [&](B& b) {
             SkinData(b, v, twoBones, 5);
             SkinInstance(b, 3, 0, {1, 2});
             PartitionRecord p;
             // The fourth entry is 2, but the partition lists two bones, so 0 and 1 are the valid
             // entries.
             p.paletteEntries = {0, 1, 0, 2, 1, 0};
             SkinPartition(b, {p});
         },
         NiStream::ERROR_BAD_RECORD},
        // Plain links to objects the file does not keep: freed at the end of
        // the load, they would leave the skin pointing at released memory.
        {"bone in a tree the file does not keep",
         [&](B& b) {
             SkinData(b, v, twoBones);
             // Bone 6 is a child of node 5, and node 5 is neither a top-level object nor below the
             // root.
             SkinInstance(b, 3, 0, {1, 6});
             Node(b, v, {6});
             Node(b, v, {});
         },
         NiStream::ERROR_BAD_LINK},
        {"root parent the file does not keep",
         [&](B& b) {
             SkinData(b, v, twoBones);
             SkinInstance(b, 3, 5, {1, 2});
             Node(b, v, {});
         },
         NiStream::ERROR_BAD_LINK},
        {"bone count beyond the file",
         [&](B& b) {
             // The record claims 0x40000000 bones and contains two. The expected error is
             // truncation, so the count has to be measured against the bytes left in the file.
             SkinData(b, v, twoBones, kNull, true, 0x40000000u);
             SkinInstance(b, 3, 0, {1, 2});
         },
         NiStream::ERROR_TRUNCATED},
        {"partition count beyond the file",
         [&](B& b) {
             SkinData(b, v, twoBones, 5);
             SkinInstance(b, 3, 0, {1, 2});
             b.Object("NiSkinPartition").U32(0xFFFFFFF0u).U16(1);
         },
         NiStream::ERROR_TRUNCATED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three nodes always come first, so that data becomes object 3 and the instance object
        // 4. A builder that adds its records in another order would break the top-level list
        // below.
        B b(v);
        Node(b, v, {1, 2});
        Node(b, v, {});
        Node(b, v, {});
        c.build(b);
        NiStream stream;
        EXPECT_FALSE(Load(stream, b.TopLevel({0, 4}).Build()));
        // The last error is static state and not part of the stream, so it is read before another
        // load can replace it.
        EXPECT_EQ(NiStream::GetLastError(), c.error) << NiStream::GetLastErrorMessage();
        // A refused file leaves nothing behind, not even the nodes that were read without trouble.
        EXPECT_EQ(stream.GetObjectCount(), 0u);
    }
}

// The counterpart of the refused bone outside the kept tree: bone 2 is not under the root here,
// but being a top-level object is enough to keep it alive.
TEST_F(NiSkinTest, BonesKeptByTheFileAsTopLevelObjectsLoad)
{
    const std::uint32_t v = SceneFileBuilder::kVersion;
    const std::vector<BoneRecord> twoBones = {{0.0f, {{0, 1.0f}}}, {0.0f, {{1, 1.0f}}}};
    B b(v);
    Node(b, v, {1});
    Node(b, v, {});
    Node(b, v, {});
    SkinData(b, v, twoBones);
    SkinInstance(b, 3, 0, {1, 2});
    NiStream stream;
    // Positions follow this list and not the object numbers: the instance is GetObjectAt(1) and
    // the bone with number 2 is GetObjectAt(2).
    ASSERT_TRUE(Load(stream, b.TopLevel({0, 4, 2}).Build())) << NiStream::GetLastErrorMessage();
    auto* skin = NiDynamicCast<NiSkinInstance>(stream.GetObjectAt(1));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetBone(1), stream.GetObjectAt(2));
}

TEST_F(NiSkinTest, DebugLinesNameTheRootParentAndBoneCount)
{
    auto lines = [](const NiObject& object) {
        NiTArray<char*> strings(8, 8);
        object.AppendDebugStrings(strings);
        std::vector<std::string> result;
        for (unsigned int i = 0; i < strings.GetSize(); ++i) {
            result.push_back(strings.GetAt(i));
            // The strings are handed over as new[] arrays, and the receiver has to free them.
            delete[] strings.GetAt(i);
        }
        // Skips the three lines that the base object prints first, so the comparisons see just
        // what the class itself adds.
        return std::vector<std::string>(result.begin() + 3, result.end());
    };
    NiPointer<NiSkinInstance> empty = new NiSkinInstance;
    EXPECT_EQ(lines(*empty), std::vector<std::string>{"--- NiSkinInstance ---"});

    Skeleton skeleton(2);
    NiPointer<NiSkinData> data = new NiSkinData(2, Identity());
    // A null bone array is accepted here. The bone count still prints as 2 because it follows from
    // the skin data.
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(data, skeleton.root, nullptr);
    EXPECT_EQ(lines(*skin),
              (std::vector<std::string>{"--- NiSkinInstance ---", "Root Parent = Root", "Bone Count = 2"}));
    skeleton.root->SetName(nullptr);
    EXPECT_EQ(lines(*skin)[1], "Root Parent = NULL");
    // Skin data and partitions print the object lines only.
    EXPECT_EQ(lines(*data).size(), 0u);
    NiPointer<NiSkinPartition> partition = new NiSkinPartition;
    EXPECT_EQ(lines(*partition).size(), 0u);
}

namespace {

// A skinned strip of four vertices under a root that also holds its bones.
struct SkinnedStrip {
    // The strip is attached after the two bones and is therefore child 2 of the root, which the
    // copy test uses to find it. Bone 0 owns vertices 0 and 1, bone 1 owns 2 and 3.
    SkinnedStrip() : skeleton(2)
    {
        NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        strips = new NiTriStrips(4, positions, nullptr, nullptr, nullptr, 2, 1, new std::uint16_t[1]{4},
                                 new std::uint16_t[4]{0, 1, 2, 3});
        data = new NiSkinData(2, Identity());
        const NiSkinWeight w0[] = {{0, 1.0f}, {1, 1.0f}};
        const NiSkinWeight w1[] = {{2, 1.0f}, {3, 1.0f}};
        data->SetBoneWeights(0, 2, w0);
        data->SetBoneWeights(1, 2, w1);
        std::vector<NiAVObject*> bones = skeleton.Raw();
        skin = new NiSkinInstance(data, skeleton.root, bones.data());
        strips->SetSkinInstance(skin);
        skeleton.root->AttachChild(strips);
    }
    Skeleton skeleton;
    NiPointer<NiTriStrips> strips;
    NiPointer<NiSkinData> data;
    NiPointer<NiSkinInstance> skin;
};

} // namespace

TEST_F(NiSkinTest, SkinnedBoundMergesTheBonesSpheres)
{
    SkinnedStrip scene;
    NiSkinBoneData* bones = scene.data->GetBoneData();
    bones[0].m_kBound = NiBound(NiPoint3::ZERO, 1.0f);
    bones[1].m_kBound = NiBound(NiPoint3::ZERO, 1.0f);
    // Seen from the root at z = 10 the spheres are centred at (0, 0, -10) and (4, 0, -10). With
    // radius 1 they span x from -1 to 5, so the merged sphere has centre x = 2 and radius 3.
    scene.skeleton.bones[1]->SetWorldTransform(Translation(4, 0, 0));
    // The root parent moved too: the bound is in its (skin) space.
    scene.skeleton.root->SetWorldTransform(Translation(0, 0, 10));
    NiBound bound;
    scene.skin->UpdateModelBound(bound);
    ExpectNear(bound.m_kCenter, NiPoint3(2, 0, -10));
    EXPECT_FLOAT_EQ(bound.m_fRadius, 3.0f);

    // Geometry takes it as its model bound when its world bound is updated.
    scene.strips->SetWorldTransform(Identity());
    scene.strips->UpdateWorldBound();
    ExpectNear(scene.strips->GetModelData()->GetBound().m_kCenter, NiPoint3(2, 0, -10));
}

TEST_F(NiSkinTest, CopiesRebindOnlyWhenTheBonesWereCopied)
{
    SkinnedStrip scene;
    // The name mode is static and shared with the other tests, so it is saved here and put back
    // after the copies.
    const unsigned int mode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    // Copying the root takes its children along, so the copied strip can be bound to copied bones.
    // The instance must be new, while the skin data is shared with the source.
    NiPointer<NiNode> rootCopy = static_cast<NiNode*>(scene.skeleton.root->Copy());
    NiPointer<NiTriStrips> stripsCopy = static_cast<NiTriStrips*>(scene.strips->Copy());
    NiObject::SetCopyNameMode(mode);

    auto* copied = NiDynamicCast<NiTriStrips>(rootCopy->GetAt(2));
    ASSERT_NE(copied, nullptr);
    NiSkinInstance* skin = copied->GetSkinInstance();
    ASSERT_NE(skin, nullptr);
    EXPECT_NE(skin, scene.skin.Get());
    EXPECT_EQ(skin->GetSkinData(), scene.data.Get());
    EXPECT_EQ(skin->GetRootParent(), rootCopy.Get());
    EXPECT_EQ(skin->GetBone(0), rootCopy->GetAt(0));
    EXPECT_EQ(skin->GetBone(1), rootCopy->GetAt(1));
    EXPECT_TRUE(rootCopy->IsSameAs(scene.skeleton.root));

    // The geometry alone keeps the source skeleton.
    EXPECT_EQ(stripsCopy->GetSkinInstance(), scene.skin.Get());
    EXPECT_EQ(stripsCopy->GetModelData(), scene.strips->GetModelData());
}

TEST_F(NiSkinTest, SkinsThatNameMissingVerticesAreRefused)
{
    {
        // The unchanged scene has to load first; otherwise the refusals below could have some
        // other cause.
        SkinnedStrip scene;
        const std::string bytes = Save({scene.skeleton.root});
        NiStream stream;
        EXPECT_TRUE(Load(stream, bytes)) << NiStream::GetLastErrorMessage();
    }
    {
        SkinnedStrip scene;
        const NiSkinWeight beyond[] = {{2, 1.0f}, {4, 1.0f}};
        // Replaces the weights of bone 1. The strip has four vertices, so 4 is the first index it
        // lacks.
        scene.data->SetBoneWeights(1, 2, beyond);
        NiStream stream;
        EXPECT_FALSE(Load(stream, Save({scene.skeleton.root})));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
        EXPECT_NE(std::string(NiStream::GetLastErrorMessage()).find("vertex 4"), std::string::npos)
            << NiStream::GetLastErrorMessage();
    }
    {
        SkinnedStrip scene;
        NiPointer<NiSkinPartition> partition = new NiSkinPartition;
        NiSkinPartition::Partition* part = partition->CreatePartitions(1);
        part->m_usVertices = 2;
        // Entry 3 is the last vertex of the strip, and 9 names one it does not have.
        part->m_pusVertexMap = new std::uint16_t[2]{3, 9};
        scene.data->SetSkinPartition(partition);
        NiStream stream;
        EXPECT_FALSE(Load(stream, Save({scene.skeleton.root})));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
    }
}

// The same rule for an indexed triangle shape: bone 1 names vertex 5 while the shape has three
// vertices. Skin data alone does not know the vertex count, so the fault shows only together with
// the geometry.
TEST_F(NiSkinTest, SkinnedShapesThatNameMissingVerticesAreRefused)
{
    Skeleton skeleton(2);
    NiPointer<NiTriShape> shape = new NiTriShape(3, new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr,
                                                 nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 2});
    NiPointer<NiSkinData> data = new NiSkinData(2, Identity());
    const NiSkinWeight w0[] = {{0, 1.0f}, {1, 1.0f}};
    const NiSkinWeight beyond[] = {{2, 1.0f}, {5, 1.0f}};
    data->SetBoneWeights(0, 2, w0);
    data->SetBoneWeights(1, 2, beyond);
    std::vector<NiAVObject*> bones = skeleton.Raw();
    shape->SetSkinInstance(new NiSkinInstance(data, skeleton.root, bones.data()));
    skeleton.root->AttachChild(shape);

    NiStream stream;
    EXPECT_FALSE(Load(stream, Save({skeleton.root})));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
}
