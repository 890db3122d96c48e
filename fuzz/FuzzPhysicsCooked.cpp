// Cooked collision records, other cooked data and bundles of them: any bytes are refused with a
// reason or read, and what is read is exactly what writing it back gives. The input is also
// taken as a soup tree's body, sealed as the cache writes it: a tree that
// passes the checks is then taken by a soup shape and walked by rays and by
// a ball resting on it, which must stay inside its nodes and triangles.
#include "FuzzCommon.h"
#include "FuzzCookedSoup.h"
#include "platform/physics/PhysicsKit.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cooked = physkit::cooked;

namespace {

// Rays and a resting ball over an unmovable soup shape (deleted after).
void WalkSoup(PhysKitShape* shape)
{
    FUZZ_CHECK(shape);
    PhysKitEnvironment* env = PhysKitCreateEnvironment();
    PhysKitBodyDesc ground;
    ground.m_pkShape = shape;
    ground.m_bUnmovable = true;
    PhysKitBody* floor = PhysKitCreateBody(env, ground);
    PhysKitBodyDesc ball;
    ball.m_bBall = true;
    ball.m_fBallRadius = 0.6f;
    ball.m_afPosition[0] = 2.0f;
    ball.m_afPosition[1] = 2.0f;
    ball.m_afPosition[2] = 0.5f;
    PhysKitBody* rolling = PhysKitCreateBody(env, ball);
    for (float x = -0.5f; x < 5.0f; x += 0.9f) {
        const float start[3] = {x, 0.3f * x, 3.0f}, direction[3] = {0.2f, 0.1f, -0.97f};
        PhysKitRayHit hit;
        PhysKitRayCast(env, start, direction, 10.0f, hit);
    }
    PhysKitSimulateSpan(env, 1.0f / 30.0f);
    PhysKitDeleteBody(env, rolling);
    PhysKitDeleteBody(env, floor);
    PhysKitDeleteEnvironment(env);
    PhysKitDeleteShape(shape);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SFuzzCookedSoup soup = FuzzCookedSoup();
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("korvu-fuzz-cooked-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    const cooked::SKey key =
        cooked::TreeKey(soup.vertices.data(), soup.VertexCount(), soup.indices.data(), soup.TriangleCount());
    std::string why;

    // The bytes as they stand, as a hull and as a tree record.
    cooked::SHull hull;
    if (cooked::DecodeHull(data, size, key, 25, hull, why))
        FUZZ_CHECK(cooked::EncodeHull(key, 25, hull) ==
                   std::string(reinterpret_cast<const char*>(data), size));
    else
        FUZZ_CHECK(!why.empty());
    cooked::STree tree;
    if (cooked::DecodeTree(data, size, key, soup.VertexCount(), soup.TriangleCount(), tree, why))
        FUZZ_CHECK(cooked::EncodeTree(key, soup.VertexCount(), soup.TriangleCount(), tree) ==
                   std::string(reinterpret_cast<const char*>(data), size));
    else
        FUZZ_CHECK(!why.empty());

    std::string payload;
    if (cooked::DecodeData(data, size, key, payload, why))
        FUZZ_CHECK(cooked::EncodeData(key, payload) ==
                   std::string(reinterpret_cast<const char*>(data), size));
    else
        FUZZ_CHECK(!why.empty());

    cooked::SSoup gathered;
    if (cooked::DecodeSoup(data, size, key, gathered, why))
        FUZZ_CHECK(cooked::EncodeSoup(key, gathered) ==
                   std::string(reinterpret_cast<const char*>(data), size));
    else
        FUZZ_CHECK(!why.empty());

    // The bytes as a gathered soup's body: what passes is taken, as an
    // unmovable soup walked, and refused as a movable one or the other way.
    const std::string soupRecord = FuzzSealSoup(key, data, size);
    if (cooked::DecodeSoup(soupRecord.data(), soupRecord.size(), key, gathered, why)) {
        cooked::SetFolder(folder);
        std::ofstream(cooked::FileFor(key, "soup"), std::ios::binary) << soupRecord;
        PhysKitShape* other = cooked::TakeSoupShape(key, gathered.m_bTree);
        FUZZ_CHECK(!other);
        PhysKitShape* taken = cooked::TakeSoupShape(key, !gathered.m_bTree);
        std::uint32_t count = 0;
        const float* vertices = PhysKitGetSoupVertices(taken, count);
        FUZZ_CHECK(!taken ||
                   std::vector<float>(vertices, vertices + std::size_t(count) * 3) == gathered.m_kVertices);
        if (taken && gathered.m_bTree)
            WalkSoup(taken);
        else
            PhysKitDeleteShape(taken);
        cooked::SetFolder("");
    }

    // The bytes as a bundle of records.
    std::vector<cooked::SBundleRecord> records;
    if (cooked::DecodeBundle(data, size, records, why))
        FUZZ_CHECK(cooked::EncodeBundle(records) == std::string(reinterpret_cast<const char*>(data), size));
    else
        FUZZ_CHECK(!why.empty() && records.empty());

    // The bytes as a tree's body: what passes is walked.
    const std::string record = FuzzSealTree(soup, data, size);
    if (!cooked::DecodeTree(record.data(), record.size(), key, soup.VertexCount(), soup.TriangleCount(), tree,
                            why))
        return 0;
    cooked::SetFolder(folder);
    std::ofstream(cooked::FileFor(key, "tree"), std::ios::binary) << record;
    WalkSoup(PhysKitCreateSoupShape(soup.vertices.data(), soup.VertexCount(), soup.indices.data(),
                                    soup.TriangleCount(), false));
    cooked::SetFolder("");
    return 0;
}
