// The cooked collision cache: hulls and soup trees taken from it are those
// building gives, records are taken only for the data they were made from,
// and damaged or foreign records are built again.
#include "platform/physics/PhysicsKitCooked.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitInternal.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace cooked = physkit::cooked;

namespace {

// Points of a lumpy ball: qhull's work, not a box.
std::vector<float> BallPoints(std::uint32_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> points;
    while (points.size() < count * 3) {
        const float x = unit(random), y = unit(random), z = unit(random);
        if (x * x + y * y + z * z <= 1.0f)
            points.insert(points.end(), {x * 2.0f, y * 3.0f, z});
    }
    return points;
}

// A bumpy ground of n x n quads, two triangles each.
struct SSoup {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::uint32_t Triangles() const { return std::uint32_t(indices.size() / 3); }
};

SSoup Ground(std::uint32_t n)
{
    SSoup soup;
    for (std::uint32_t y = 0; y <= n; ++y)
        for (std::uint32_t x = 0; x <= n; ++x)
            soup.vertices.insert(
                soup.vertices.end(),
                {float(x), float(y), 0.3f * std::sin(0.7f * float(x)) * std::cos(0.4f * float(y))});
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            soup.indices.insert(soup.indices.end(), {a, b, d, a, d, c});
        }
    return soup;
}

// A soup's triangles' corners, each triangle on its own, as gathered soups are.
std::vector<float> Corners(const SSoup& soup)
{
    std::vector<float> corners;
    for (std::uint32_t index : soup.indices)
        corners.insert(corners.end(), soup.vertices.begin() + index * 3,
                       soup.vertices.begin() + index * 3 + 3);
    return corners;
}

PhysKitShape* MakeSoup(const SSoup& soup)
{
    return PhysKitCreateSoupShape(soup.vertices.data(), std::uint32_t(soup.vertices.size() / 3),
                                  soup.indices.data(), soup.Triangles(), false);
}

// What a soup shape's tree and box hold, byte for byte.
std::string TreeBytes(const PhysKitShape* shape)
{
    auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape->m_pkShape);
    btOptimizedBvh* tree = mesh->getOptimizedBvh();
    std::string bytes;
    auto add = [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    add(&mesh->getLocalAabbMin(), 12);
    add(&mesh->getLocalAabbMax(), 12);
    for (int i = 0; i < tree->getQuantizedNodeArray().size(); ++i) {
        const btQuantizedBvhNode& node = tree->getQuantizedNodeArray()[i];
        add(node.m_quantizedAabbMin, 12);
        add(&node.m_escapeIndexOrTriangleIndex, 4);
    }
    for (int i = 0; i < tree->getSubtreeInfoArray().size(); ++i) {
        const btBvhSubtreeInfo& subtree = tree->getSubtreeInfoArray()[i];
        add(subtree.m_quantizedAabbMin, 12);
        add(&subtree.m_rootNodeIndex, 8);
    }
    return bytes;
}

// The hits of a fan of rays down onto the soup, as text.
std::string RayHits(PhysKitShape* shape)
{
    PhysKitEnvironment* env = PhysKitCreateEnvironment();
    PhysKitBodyDesc desc;
    desc.m_pkShape = shape;
    desc.m_bUnmovable = true;
    PhysKitBody* body = PhysKitCreateBody(env, desc);
    std::string hits;
    for (float x = 0.25f; x < 20.0f; x += 1.7f)
        for (float y = 0.1f; y < 20.0f; y += 1.3f) {
            const float start[3] = {x, y, 5.0f}, down[3] = {0.1f, 0.0f, -1.0f};
            PhysKitRayHit hit;
            if (PhysKitRayCast(env, start, down, 20.0f, hit))
                hits += std::to_string(hit.m_fDistance) + " " + std::to_string(hit.m_afNormal[2]) + "\n";
            else
                hits += "none\n";
        }
    PhysKitDeleteBody(env, body);
    PhysKitDeleteEnvironment(env);
    return hits;
}

// A soup shape's vertices as it keeps them.
std::vector<float> SoupVertices(const PhysKitShape* shape)
{
    std::uint32_t count = 0;
    const float* vertices = PhysKitGetSoupVertices(shape, count);
    return vertices ? std::vector<float>(vertices, vertices + std::size_t(count) * 3) : std::vector<float>();
}

class PhysicsKitCookedTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_kFolder = (Dir() / "cooked").string();
    }
    void TearDown() override
    {
        PhysKitSetCookedFolder(nullptr);
        TempDirTest::TearDown();
    }
    std::vector<std::filesystem::path> Records() const
    {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(m_kFolder))
            for (const auto& entry : std::filesystem::directory_iterator(m_kFolder))
                files.push_back(entry.path());
        return files;
    }
    std::string m_kFolder;
};

TEST_F(PhysicsKitCookedTest, HullsFromTheCacheAreTheBuiltOnesAndTheRecordIsWhatIsTaken)
{
    const std::vector<float> points = BallPoints(300, 7);
    const std::uint32_t count = std::uint32_t(points.size() / 3);
    std::vector<float> builtVertices, vertices;
    std::vector<std::uint32_t> builtTriangles, triangles;
    ASSERT_TRUE(PhysKitBuildHull(points.data(), count, builtVertices, builtTriangles));
    EXPECT_TRUE(Records().empty()) << "no folder, no records";

    PhysKitSetCookedFolder(m_kFolder.c_str());
    for (int pass = 0; pass < 2; ++pass) { // cooked, then taken
        ASSERT_TRUE(PhysKitBuildHull(points.data(), count, vertices, triangles));
        EXPECT_EQ(vertices, builtVertices) << "pass " << pass;
        EXPECT_EQ(triangles, builtTriangles) << "pass " << pass;
        ASSERT_EQ(Records().size(), 1u);
    }
    // A box's hull needs no qhull and is not kept.
    const std::vector<float> box = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    ASSERT_TRUE(PhysKitBuildHull(box.data(), 8, vertices, triangles));
    EXPECT_EQ(Records().size(), 1u);

    // The record is what a later build takes: one made for these points with
    // another (valid) hull is taken as it is.
    cooked::SHull other;
    other.m_bOk = true;
    other.m_kPointIndices = {0, 1, 2, 3};
    other.m_kTriangles = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    const cooked::SKey key = cooked::HullKey(points.data(), count);
    std::ofstream(cooked::FileFor(key, "hull"), std::ios::binary) << cooked::EncodeHull(key, count, other);
    ASSERT_TRUE(PhysKitBuildHull(points.data(), count, vertices, triangles));
    EXPECT_EQ(vertices, std::vector<float>(points.begin(), points.begin() + 12));
    EXPECT_EQ(triangles, other.m_kTriangles);
}

// Hulls built ahead take cooked records where the cache holds them and
// build (and cook) the rest: what is handed over is what building gives.
TEST_F(PhysicsKitCookedTest, HullsBuiltAheadTakeTheCacheAndCookTheRest)
{
    const std::vector<std::vector<float>> sets = {
        BallPoints(200, 3), BallPoints(150, 4), {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
                                                 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}};
    struct SBuilt {
        bool ok = false;
        std::vector<float> vertices;
        std::vector<std::uint32_t> triangles;
    };
    auto build = [](const std::vector<float>& points) {
        SBuilt hull;
        hull.ok =
            PhysKitBuildHull(points.data(), std::uint32_t(points.size() / 3), hull.vertices, hull.triangles);
        return hull;
    };
    std::vector<SBuilt> expected;
    for (const std::vector<float>& set : sets)
        expected.push_back(build(set));

    PhysKitSetCookedFolder(m_kFolder.c_str());
    build(sets[0]); // cooked: the first set is taken from the cache ahead
    ASSERT_EQ(Records().size(), 1u);
    PhysKitPrebuildHulls(sets);
    EXPECT_EQ(Records().size(), 2u) << "the second set cooked as it is built ahead, the box never";
    for (std::size_t i = sets.size(); i-- > 0;) {
        const SBuilt hull = build(sets[i]);
        EXPECT_EQ(hull.ok, expected[i].ok) << "set " << i;
        EXPECT_EQ(hull.vertices, expected[i].vertices) << "set " << i;
        EXPECT_EQ(hull.triangles, expected[i].triangles) << "set " << i;
    }
    PhysKitDropPrebuiltHulls();
}

TEST_F(PhysicsKitCookedTest, SoupTreesFromTheCacheAreTheBuiltOnes)
{
    const SSoup soup = Ground(40);
    PhysKitShape* built = MakeSoup(soup);
    ASSERT_NE(built, nullptr);
    const std::string builtTree = TreeBytes(built);
    const std::string builtHits = RayHits(built);
    PhysKitDeleteShape(built);
    EXPECT_TRUE(Records().empty());

    PhysKitSetCookedFolder(m_kFolder.c_str());
    for (int pass = 0; pass < 2; ++pass) { // cooked, then taken
        PhysKitShape* shape = MakeSoup(soup);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(TreeBytes(shape), builtTree) << "pass " << pass;
        EXPECT_EQ(RayHits(shape), builtHits) << "pass " << pass;
        PhysKitDeleteShape(shape);
        ASSERT_EQ(Records().size(), 1u);
    }
    // The record is what a later shape takes: a node's box changed in it
    // shows in the shape's tree.
    const std::filesystem::path record = Records().front();
    std::string bytes;
    {
        std::ifstream in(record, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::uint32_t vertexCount = std::uint32_t(soup.vertices.size() / 3);
    const cooked::SKey key =
        cooked::TreeKey(soup.vertices.data(), vertexCount, soup.indices.data(), soup.Triangles());
    cooked::STree tree;
    std::string why;
    ASSERT_TRUE(
        cooked::DecodeTree(bytes.data(), bytes.size(), key, vertexCount, soup.Triangles(), tree, why));
    tree.m_kNodes[0].m_auiMin[0] ^= 1;
    std::ofstream(record, std::ios::binary) << cooked::EncodeTree(key, vertexCount, soup.Triangles(), tree);
    PhysKitShape* changed = MakeSoup(soup);
    EXPECT_NE(TreeBytes(changed), builtTree);
    PhysKitDeleteShape(changed);
    // A damaged record gives a build again, with the same tree.
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(record, std::ios::binary) << bytes;
    PhysKitShape* again = MakeSoup(soup);
    EXPECT_EQ(TreeBytes(again), builtTree);
    PhysKitDeleteShape(again);
    std::ifstream in(record, std::ios::binary);
    std::string rewritten(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(rewritten, bytes) << "the damaged record is cooked again";
}

// Each way a record can be wrong is refused with a reason; the first case,
// the record as written, is taken.
TEST_F(PhysicsKitCookedTest, RecordsAreTakenOnlyWholeAndForTheirOwnData)
{
    const SSoup soup = Ground(6);
    const std::uint32_t vertexCount = std::uint32_t(soup.vertices.size() / 3);
    const cooked::SKey key =
        cooked::TreeKey(soup.vertices.data(), vertexCount, soup.indices.data(), soup.Triangles());
    PhysKitSetCookedFolder(m_kFolder.c_str());
    PhysKitDeleteShape(MakeSoup(soup));
    ASSERT_EQ(Records().size(), 1u);
    std::string written;
    {
        std::ifstream in(Records().front(), std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), {});
    }
    cooked::STree tree;
    std::string why;
    ASSERT_TRUE(
        cooked::DecodeTree(written.data(), written.size(), key, vertexCount, soup.Triangles(), tree, why))
        << why;
    ASSERT_EQ(tree.m_kNodes.size(), 2 * soup.Triangles());

    // Records made with one fault each (sealed with a right checksum).
    const std::vector<std::pair<std::string, std::function<void(cooked::STree&)>>> faults = {
        {"a leaf past the triangles", [&](cooked::STree& t) { t.m_kNodes[0].m_iEscapeOrTriangle = 72; }},
        {"a leaf of another part", [](cooked::STree& t) { t.m_kNodes[0].m_iEscapeOrTriangle = 1 << 21; }},
        {"a skip past the used nodes",
         [](cooked::STree& t) { t.m_kNodes[0].m_iEscapeOrTriangle = -(t.m_iUsedNodes + 1); }},
        {"a skip of no node",
         [](cooked::STree& t) {
             for (cooked::STreeNode& node : t.m_kNodes)
                 if (node.m_iEscapeOrTriangle < 0) {
                     node.m_iEscapeOrTriangle = INT32_MIN;
                     return;
                 }
         }},
        {"more used nodes than nodes", [](cooked::STree& t) { t.m_iUsedNodes = int(t.m_kNodes.size()) + 1; }},
        {"a subtree past the used nodes",
         [](cooked::STree& t) { t.m_kSubtrees[0].m_iSize = t.m_iUsedNodes + 1; }},
        {"a flat tree box", [](cooked::STree& t) { t.m_afTreeMax[1] = t.m_afTreeMin[1]; }},
        {"a zero quantization", [](cooked::STree& t) { t.m_afQuantization[2] = 0.0f; }},
        {"a quantization past 16 bits", [](cooked::STree& t) { t.m_afQuantization[0] *= 2.0f; }},
        {"a tree box of no finite span",
         [](cooked::STree& t) {
             t.m_afTreeMin[2] = -FLT_MAX;
             t.m_afTreeMax[2] = FLT_MAX;
         }},
        {"a tree box short of the soup's",
         [](cooked::STree& t) {
             t.m_afTreeMin[0] = t.m_afLocalMin[0] + 0.5f;
             t.m_afQuantization[0] = 65533.0f / (t.m_afTreeMax[0] - t.m_afTreeMin[0]);
         }},
        {"more nodes than two a triangle",
         [](cooked::STree& t) { t.m_kNodes.resize(t.m_kNodes.size() + 1); }},
    };
    for (const auto& [name, fault] : faults) {
        cooked::STree bad = tree;
        fault(bad);
        const std::string bytes = cooked::EncodeTree(key, vertexCount, soup.Triangles(), bad);
        cooked::STree out;
        EXPECT_FALSE(
            cooked::DecodeTree(bytes.data(), bytes.size(), key, vertexCount, soup.Triangles(), out, why))
            << name;
        EXPECT_FALSE(why.empty()) << name;
    }
    // Another soup's key or counts, a changed byte, any shorter file.
    cooked::SKey otherKey = key;
    otherKey.m_uiLow ^= 1;
    EXPECT_FALSE(cooked::DecodeTree(written.data(), written.size(), otherKey, vertexCount, soup.Triangles(),
                                    tree, why));
    EXPECT_FALSE(cooked::DecodeTree(written.data(), written.size(), key, vertexCount + 1, soup.Triangles(),
                                    tree, why));
    for (std::size_t at = 0; at < written.size(); at += 7) {
        std::string changed = written;
        changed[at] ^= 0x10;
        EXPECT_FALSE(
            cooked::DecodeTree(changed.data(), changed.size(), key, vertexCount, soup.Triangles(), tree, why))
            << "byte " << at;
    }
    for (std::size_t size = 0; size < written.size(); ++size)
        EXPECT_FALSE(cooked::DecodeTree(written.data(), size, key, vertexCount, soup.Triangles(), tree, why))
            << size << " bytes";

    // A file that fails to read is named with the system's reason, not taken
    // in part (and then called damaged).
    cooked::SetFileRead([](int, void*, std::size_t) -> std::ptrdiff_t {
        errno = EIO;
        return -1;
    });
    std::string read = "stale";
    testing::internal::CaptureStderr();
    const bool readOk = cooked::ReadRecord(Records().front().string(), read);
    const std::string said = testing::internal::GetCapturedStderr();
    cooked::SetFileRead(nullptr);
    EXPECT_FALSE(readOk);
    EXPECT_TRUE(read.empty());
    EXPECT_NE(said.find(std::strerror(EIO)), std::string::npos) << said;
    ASSERT_TRUE(cooked::ReadRecord(Records().front().string(), read));
    EXPECT_EQ(read, written);

    // A hull record naming a point the set lacks, or a vertex past its own.
    const std::vector<float> points = BallPoints(20, 3);
    const cooked::SKey hullKey = cooked::HullKey(points.data(), 20);
    cooked::SHull hull;
    hull.m_bOk = true;
    hull.m_kPointIndices = {0, 1, 2, 20};
    hull.m_kTriangles = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    std::string bytes = cooked::EncodeHull(hullKey, 20, hull);
    cooked::SHull out;
    EXPECT_FALSE(cooked::DecodeHull(bytes.data(), bytes.size(), hullKey, 20, out, why));
    hull.m_kPointIndices.back() = 19;
    hull.m_kTriangles.back() = 4;
    bytes = cooked::EncodeHull(hullKey, 20, hull);
    EXPECT_FALSE(cooked::DecodeHull(bytes.data(), bytes.size(), hullKey, 20, out, why));
    hull.m_kTriangles.back() = 0;
    bytes = cooked::EncodeHull(hullKey, 20, hull);
    EXPECT_TRUE(cooked::DecodeHull(bytes.data(), bytes.size(), hullKey, 20, out, why)) << why;
}

} // namespace

namespace {

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files written by rename get a new one.
ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// A load in a bundle keeps its hulls and trees in one file and no record
// files; a later load takes them from it with the same results; a record of
// its own file from before joins the bundle; a damaged bundle is named and
// everything is cooked again into a new one.
TEST_F(PhysicsKitCookedTest, ALoadKeepsItsRecordsInOneBundle)
{
    const SSoup soup = Ground(12);
    const std::vector<float> ball = BallPoints(200, 5), other = BallPoints(150, 9);
    std::vector<float> builtVertices, vertices;
    std::vector<std::uint32_t> builtTriangles, triangles;
    ASSERT_TRUE(PhysKitBuildHull(ball.data(), 200, builtVertices, builtTriangles));
    PhysKitShape* built = MakeSoup(soup);
    const std::string builtTree = TreeBytes(built);
    PhysKitDeleteShape(built);

    PhysKitSetCookedFolder(m_kFolder.c_str());
    // A record file from a load without a bundle.
    ASSERT_TRUE(PhysKitBuildHull(other.data(), 150, vertices, triangles));
    ASSERT_EQ(Records().size(), 1u);
    const std::filesystem::path single = Records().front();
    const std::string bundle = cooked::BundleFor("Data/Track.nif");
    // Whether the bundle held records as it began, which tells a load it
    // was cooked before.
    auto load = [&](bool held) {
        PhysKitBeginCookedBundle("Data/Track.nif");
        EXPECT_EQ(PhysKitCookedBundleHeldRecords(), held);
        EXPECT_TRUE(PhysKitBuildHull(ball.data(), 200, vertices, triangles));
        EXPECT_EQ(vertices, builtVertices);
        EXPECT_EQ(triangles, builtTriangles);
        EXPECT_TRUE(PhysKitBuildHull(other.data(), 150, vertices, triangles));
        PhysKitShape* shape = MakeSoup(soup);
        EXPECT_EQ(TreeBytes(shape), builtTree);
        PhysKitDeleteShape(shape);
        PhysKitEndCookedBundle();
        EXPECT_FALSE(PhysKitCookedBundleHeldRecords());
    };
    load(false);
    ASSERT_EQ(Records().size(), 2u) << "the old record and the bundle";
    std::vector<cooked::SBundleRecord> records;
    std::string why;
    const std::string first = FileBytes(bundle);
    ASSERT_TRUE(cooked::DecodeBundle(first.data(), first.size(), records, why)) << why;
    EXPECT_EQ(records.size(), 3u);

    // Taken from the bundle alone (the old record gone), and left as it was.
    std::filesystem::remove(single);
    const ino_t inode = Inode(bundle);
    load(true);
    EXPECT_EQ(FileBytes(bundle), first);
    EXPECT_EQ(Inode(bundle), inode) << "an unchanged bundle is not written again";
    ASSERT_EQ(Records().size(), 1u);

    // A record whose bytes the bundle's checksum holds over is not summed
    // again, but still checked: one of wrong counts in a bundle sealed anew
    // is named, built again and the bundle written whole again.
    std::vector<cooked::SBundleRecord> faulty = records;
    for (cooked::SBundleRecord& record : faulty)
        if (record.m_kName.ends_with(".tree")) {
            const std::uint32_t nodes = 0xfffffff0u;
            std::memcpy(record.m_kBytes.data() + 104, &nodes, 4); // the node count
        }
    std::ofstream(bundle, std::ios::binary) << cooked::EncodeBundle(faulty);
    testing::internal::CaptureStderr();
    load(true);
    const std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("damaged (counts)"), std::string::npos) << refused;
    EXPECT_EQ(FileBytes(bundle), first);

    // Damaged: named, built again and written whole again.
    std::string damaged = first;
    damaged[damaged.size() / 2] ^= 0x04;
    std::ofstream(bundle, std::ios::binary) << damaged;
    testing::internal::CaptureStderr();
    load(false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("checksum"), std::string::npos) << said;
    EXPECT_EQ(FileBytes(bundle), first);
    EXPECT_EQ(Records().size(), 1u);
}

// Each way a bundle can be wrong is refused with a reason; what is read
// writes back to the same bytes.
TEST_F(PhysicsKitCookedTest, BundlesAreTakenOnlyWhole)
{
    const std::string hullName = std::string(32, 'a') + ".hull", treeName = std::string(32, '0') + ".tree";
    const std::vector<cooked::SBundleRecord> records = {{hullName, "one"}, {treeName, std::string(40, 'x')}};
    const std::string written = cooked::EncodeBundle(records);
    std::vector<cooked::SBundleRecord> read;
    std::string why;
    ASSERT_TRUE(cooked::DecodeBundle(written.data(), written.size(), read, why)) << why;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].m_kBytes, records[1].m_kBytes);
    EXPECT_EQ(cooked::EncodeBundle(read), written);
    ASSERT_TRUE(
        cooked::DecodeBundle(cooked::EncodeBundle({}).data(), cooked::EncodeBundle({}).size(), read, why));
    EXPECT_TRUE(read.empty());

    const std::vector<std::pair<const char*, std::vector<cooked::SBundleRecord>>> faults = {
        {"a name out of the folder", {{"../" + hullName, "x"}}},
        {"a name with a capital", {{std::string(32, 'A') + ".hull", "x"}}},
        {"a name without a kind", {{std::string(32, 'a') + ".", "x"}}},
        {"a name too long", {{std::string(32, 'a') + "." + std::string(40, 'z'), "x"}}},
        {"one record twice", {{hullName, "x"}, {hullName, "y"}}},
    };
    for (const auto& [name, bad] : faults) {
        const std::string bytes = cooked::EncodeBundle(bad);
        EXPECT_FALSE(cooked::DecodeBundle(bytes.data(), bytes.size(), read, why)) << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_TRUE(read.empty()) << name;
    }
    for (std::size_t at = 0; at < written.size(); ++at) {
        std::string changed = written;
        changed[at] ^= 0x20;
        EXPECT_FALSE(cooked::DecodeBundle(changed.data(), changed.size(), read, why)) << "byte " << at;
    }
    for (std::size_t size = 0; size < written.size(); ++size)
        EXPECT_FALSE(cooked::DecodeBundle(written.data(), size, read, why)) << size << " bytes";
}

// A soup kept by what it was gathered from: taken, it is the soup and tree
// building gives; a record made of another kind of soup, damaged or of
// faulty counts, vertices or tree, is named once and gives no shape.
TEST_F(PhysicsKitCookedTest, SoupsKeptByTheirSourceAreTheBuiltOnesAndTakenOnlyWhole)
{
    // The ground as separate triangles, as gathered soups are.
    const SSoup ground = Ground(12);
    const std::vector<float> corners = Corners(ground);
    const std::uint32_t count = std::uint32_t(corners.size() / 3);
    std::vector<std::uint32_t> flat(count);
    for (std::uint32_t i = 0; i < count; ++i)
        flat[i] = i;
    PhysKitShape* built = PhysKitCreateSoupShape(corners.data(), count, flat.data(), count / 3, false);
    const std::string builtTree = TreeBytes(built);
    const std::string builtHits = RayHits(built);
    PhysKitDeleteShape(built);

    PhysKitSetCookedFolder(m_kFolder.c_str());
    const cooked::SKey key{0x1234, 0x5678};
    EXPECT_EQ(cooked::TakeSoupShape(key, false), nullptr); // nothing kept yet, quietly
    PhysKitShape* made = cooked::MakeSoupShape(key, corners.data(), count, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TreeBytes(made), builtTree);
    PhysKitDeleteShape(made);
    ASSERT_EQ(Records().size(), 1u);
    PhysKitShape* taken = cooked::TakeSoupShape(key, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(SoupVertices(taken), corners);
    EXPECT_EQ(TreeBytes(taken), builtTree);
    EXPECT_EQ(RayHits(taken), builtHits);
    PhysKitDeleteShape(taken);

    // A movable soup keeps no tree; its record is no unmovable one's.
    const cooked::SKey movableKey{0x1234, 0x5679};
    PhysKitDeleteShape(cooked::MakeSoupShape(movableKey, corners.data(), count, true));
    PhysKitShape* movable = cooked::TakeSoupShape(movableKey, true);
    ASSERT_NE(movable, nullptr);
    EXPECT_FALSE(movable->m_pkTree);
    PhysKitDeleteShape(movable);

    const std::string written = FileBytes(cooked::FileFor(key, "soup"));
    cooked::SSoup soup;
    std::string why;
    ASSERT_TRUE(cooked::DecodeSoup(written.data(), written.size(), key, soup, why)) << why;
    ASSERT_TRUE(soup.m_bTree);
    EXPECT_EQ(cooked::EncodeSoup(key, soup), written);
    const cooked::SSoup small = [&] {
        std::vector<float> few(corners.begin(), corners.begin() + 18);
        PhysKitShape* two = cooked::MakeSoupShape(cooked::SKey{9, 9}, few.data(), 6, false);
        PhysKitDeleteShape(two);
        const std::string bytes = FileBytes(cooked::FileFor(cooked::SKey{9, 9}, "soup"));
        cooked::SSoup out;
        EXPECT_TRUE(cooked::DecodeSoup(bytes.data(), bytes.size(), cooked::SKey{9, 9}, out, why)) << why;
        return out;
    }();

    // Records sealed with one fault each: refused as they are decoded, or
    // when the tree is laid over the soup.
    struct SFault {
        const char* name;
        bool decoded;
        std::function<void(cooked::SSoup&)> make;
    };
    const std::vector<SFault> faults = {
        {"a vertex short of whole triangles", false,
         [](cooked::SSoup& s) { s.m_kVertices.resize(s.m_kVertices.size() - 3); }},
        {"a vertex that is no number", false, [](cooked::SSoup& s) { s.m_kVertices[7] = std::nanf(""); }},
        {"a leaf past the triangles", false,
         [](cooked::SSoup& s) { s.m_kTree.m_kNodes[0].m_iEscapeOrTriangle = 1 << 20; }},
        {"a tree of another soup", true, [&](cooked::SSoup& s) { s.m_kTree = small.m_kTree; }},
        {"a tree whose box is not the soup's", true, [](cooked::SSoup& s) { s.m_kVertices[0] = -5.0f; }},
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        cooked::SSoup bad = soup;
        faults[i].make(bad);
        const cooked::SKey badKey{0xbad, i};
        const std::string path = cooked::FileFor(badKey, "soup");
        std::ofstream(path, std::ios::binary) << cooked::EncodeSoup(badKey, bad);
        const std::string bytes = FileBytes(path);
        cooked::SSoup out;
        EXPECT_EQ(cooked::DecodeSoup(bytes.data(), bytes.size(), badKey, out, why), faults[i].decoded)
            << faults[i].name;
        testing::internal::CaptureStderr();
        EXPECT_EQ(cooked::TakeSoupShape(badKey, false), nullptr) << faults[i].name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << faults[i].name << ": " << said;
    }
    // Another key, the other kind of soup, a changed byte, any shorter file.
    EXPECT_FALSE(cooked::DecodeSoup(written.data(), written.size(), movableKey, soup, why));
    testing::internal::CaptureStderr();
    EXPECT_EQ(cooked::TakeSoupShape(key, true), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("made from other data"), std::string::npos);
    for (std::size_t at = 0; at < written.size(); at += 13) {
        std::string changed = written;
        changed[at] ^= 0x08;
        EXPECT_FALSE(cooked::DecodeSoup(changed.data(), changed.size(), key, soup, why)) << "byte " << at;
    }
    for (std::size_t size = 0; size < written.size(); size += 5)
        EXPECT_FALSE(cooked::DecodeSoup(written.data(), size, key, soup, why)) << size << " bytes";
}

// A soup taken from a bundle is read where the bundle holds its record (no
// copy of its vertices) and keeps those bytes: it stays whole and answers
// the same after its bundle has ended, another has begun and ended, and
// the file has been replaced.
TEST_F(PhysicsKitCookedTest, ASoupTakenFromABundleKeepsItsBytesPastTheBundle)
{
    const SSoup ground = Ground(12);
    const std::vector<float> corners = Corners(ground);
    const std::uint32_t count = std::uint32_t(corners.size() / 3);
    PhysKitSetCookedFolder(m_kFolder.c_str());
    const cooked::SKey key{0x50f, 0x1};
    PhysKitBeginCookedBundle("Data/Track.nif");
    PhysKitShape* made = cooked::MakeSoupShape(key, corners.data(), count, false);
    ASSERT_NE(made, nullptr);
    const std::string builtTree = TreeBytes(made);
    const std::string builtHits = RayHits(made);
    PhysKitDeleteShape(made);
    PhysKitEndCookedBundle();

    PhysKitBeginCookedBundle("Data/Track.nif");
    ASSERT_TRUE(PhysKitCookedBundleHeldRecords());
    PhysKitShape* taken = cooked::TakeSoupShape(key, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->m_kVertices.empty()) << "the vertices are the record's own";
    PhysKitEndCookedBundle();
    PhysKitBeginCookedBundle("Data/Other.nif");
    PhysKitEndCookedBundle();
    std::ofstream(cooked::BundleFor("Data/Track.nif"), std::ios::binary | std::ios::trunc) << "replaced";
    EXPECT_EQ(SoupVertices(taken), corners);
    EXPECT_EQ(TreeBytes(taken), builtTree);
    EXPECT_EQ(RayHits(taken), builtHits);
    PhysKitDeleteShape(taken);
}

// A key is the hash of the bytes, however they are handed over in pieces:
// pieces too short to fill a word were once dropped, so that two sources
// differing there had one key.
TEST(CookedHasherTest, PiecesHashAsTheirWhole)
{
    std::string bytes(61, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 37 + 11);
    cooked::CHasher whole(7);
    whole.Add(bytes.data(), bytes.size());
    const cooked::SKey key = whole.Finish();
    for (const std::vector<std::size_t>& pieces : std::vector<std::vector<std::size_t>>{
             {1}, {2, 3}, {4, 2, 1, 9}, {7, 1}, {3, 3, 3, 8}, {12, 4, 36}}) {
        cooked::CHasher hasher(7);
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            const std::size_t size = std::min(pieces[i % pieces.size()], bytes.size() - at);
            hasher.Add(bytes.data() + at, size);
            at += size;
        }
        EXPECT_EQ(hasher.Finish(), key) << "pieces of " << pieces.front();
    }
    for (std::size_t changed = 0; changed < bytes.size(); changed += 6) {
        std::string other = bytes;
        other[changed] ^= 1;
        cooked::CHasher hasher(7);
        for (std::size_t at = 0; at < other.size(); at += 3)
            hasher.Add(other.data() + at, std::min<std::size_t>(3, other.size() - at));
        EXPECT_FALSE(hasher.Finish() == key) << "byte " << changed;
    }
}
