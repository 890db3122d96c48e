// The physics scene-file record and the compact surface images.
#include "engine/core/NiStream.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "support/MemoryBinaryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Builds small physics images from a four-cornered solid, stores them in a scene-file record,
// writes the record to memory and reads it back. Tetrahedron supplies the images, Save turns an
// object into bytes, and Load gives the first object read, or null on failure. The tests compare a
// reloaded record with its source, then shorten or patch the bytes and expect the load to be
// refused. The record class is registered once, before the first test of the suite.
unsigned char* Tetrahedron(std::uint32_t kind)
{
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::uint32_t t[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    // A hull is built with a triangle count of 0, a soup with all four faces of t.
    return PhysicsImageBuild(kind, v, 4, t, kind == PHYSICS_IMAGE_HULL ? 0 : 4);
}

std::string Save(NiObject* object)
{
    NiStream stream;
    stream.InsertObject(object);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    EXPECT_TRUE(stream.SaveToStream());
    // output is declared after stream and so is destroyed first; clearing the pointer keeps stream
    // from holding a dead one.
    stream.SetOutputStream(nullptr);
    return output.Written();
}

NiPointer<NiObject> Load(const std::string& bytes)
{
    NiStream stream;
    MemoryBinaryStream input(bytes.data(), bytes.size());
    stream.SetInputStream(&input);
    const bool ok = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    // A load that succeeds but yields no objects also counts as null.
    return ok && stream.GetObjectCount() ? stream.GetObjectAt(0) : nullptr;
}

class PhysicsStreamableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { NiVoskPhysicsStreamable::RegisterStreamable(); }
};

TEST_F(PhysicsStreamableTest, TwoEntriesRoundTripWithTheirByteCount)
{
    unsigned char* hull = Tetrahedron(PHYSICS_IMAGE_HULL);
    unsigned char* soup = Tetrahedron(PHYSICS_IMAGE_STATIC_SOUP);
    NiPointer<NiVoskPhysicsStreamable> empty = new NiVoskPhysicsStreamable();
    NiPointer<NiVoskPhysicsStreamable> record = new NiVoskPhysicsStreamable();
    ASSERT_TRUE(record->AddEntry(VoskString("rock"), hull));
    ASSERT_TRUE(record->AddEntry(VoskString("track floor"), soup));
    const std::string bytes = Save(record);
    const std::size_t expected =
        (4 + PhysicsImageGetSize(hull) + 4 + 4) + (4 + PhysicsImageGetSize(soup) + 4 + 11);
    // Subtracting the size of an empty record leaves just the two entries, whose names add 4 and
    // 11 characters.
    EXPECT_EQ(bytes.size() - Save(empty).size(), expected);
    NiPointer<NiObject> loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(NiIsKindOf<NiVoskPhysicsStreamable>(loaded));
    EXPECT_TRUE(record->IsSameAs(loaded));
    auto* back = static_cast<NiVoskPhysicsStreamable*>(loaded.Get());
    ASSERT_EQ(back->GetEntryCount(), 2u);
    EXPECT_STREQ(back->GetEntry(1)->m_kName.GetChars(), "track floor");
    CPhysicalSurface surface(nullptr);
    // Taking the data leaves the entry's pointer null, so the record that compared equal above no
    // longer does.
    EXPECT_TRUE(surface.SetCompactSurface(back->TakeEntryData(1)));
    EXPECT_EQ(back->GetEntry(1)->m_pucData, nullptr);
    EXPECT_FALSE(record->IsSameAs(loaded));
    // Every shorter file fails cleanly.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(Load(bytes.substr(0, n))) << n;
    PhysicsImageFree(hull);
    PhysicsImageFree(soup);
}

TEST_F(PhysicsStreamableTest, HostileImagesFailTheLoad)
{
    unsigned char* soup = Tetrahedron(PHYSICS_IMAGE_STATIC_SOUP);
    NiPointer<NiVoskPhysicsStreamable> record = new NiVoskPhysicsStreamable();
    ASSERT_TRUE(record->AddEntry(VoskString("s"), soup));
    const std::string bytes = Save(record);
    const std::size_t at = bytes.find("KPCS");
    ASSERT_NE(at, std::string::npos);
    auto patch = [&](std::size_t offset, const void* value) {
        std::string copy = bytes;
        std::memcpy(&copy[at + offset], value, 4);
        return copy;
    };
    const std::uint32_t many = 1000000, past = 9;
    const float nan = std::nanf("");
    EXPECT_FALSE(Load(patch(12, &many)));      // vertices beyond the size
    EXPECT_FALSE(Load(patch(16, &many)));      // triangles beyond the size
    // The vertices start 32 bytes in and take 4 * 12 = 48 bytes, so this is the first index; 9 is
    // past the last vertex, 3.
    EXPECT_FALSE(Load(patch(32 + 48, &past))); // an index past the vertices
    EXPECT_FALSE(Load(patch(32 + 4, &nan)));   // a vertex that is not a number
    const std::uint32_t huge = 0xFFFFFFF0u;
    // The cast wraps -4 to a huge offset, and adding it to at wraps back to at - 4, just before
    // the image.
    EXPECT_FALSE(Load(patch(static_cast<std::size_t>(-4), &huge))); // the byte size itself
    EXPECT_TRUE(Load(bytes));
    VoskString error;
    EXPECT_FALSE(PhysicsImageCheck(soup, PhysicsImageGetSize(soup) - 16, &error));
    EXPECT_FALSE(error.IsEmpty());
    PhysicsImageFree(soup);
}

TEST_F(PhysicsStreamableTest, ImagesOfSixteenMebibytesAreRefused)
{
    // 16777216 / 12 gives 1398101, plus one is 1398102 vertices, or 16777224 bytes: 8 over the
    // limit from vertices alone.
    const std::uint32_t vertices = (16u << 20) / 12 + 1;
    std::vector<float> v(std::size_t(vertices) * 3, 0.0f);
    EXPECT_EQ(PhysicsImageBuild(PHYSICS_IMAGE_HULL, v.data(), vertices, nullptr, 0), nullptr);
}

} // namespace
