// Screen polygons and screen textures: construction, scene-file records of
// both layouts, copies and comparison, and damaged files.
#include "RenderTestSupport.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The three arrays run in parallel, one entry per corner, and tests that need a triangle pass a
// count of 3 to use the first three. All values are exact in binary floating point, so they can be
// compared byte by byte after a round trip.
const NiPoint3 kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}};
const NiPoint2 kUVs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const NiColorA kColors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}, {1, 1, 1, 0}};

// Returns null both when loading fails and when the first object is of another type, so callers
// print the stream's last error along with the assertion. The caller supplies the stream because
// some tests save its contents again afterwards.
template <class T>
NiPointer<T> LoadFirst(const std::string& bytes, NiStream& stream)
{
    NiRegisterEngineClasses();
    if (!sceneio::LoadBytes(stream, bytes))
        return nullptr;
    return NiDynamicCast<T>(stream.GetObjectAt(0));
}

// Only the position varies between rectangles. Every colour component is non-zero, which the
// comparison test relies on when it sets them to 0 one at a time.
NiScreenTexture::ScreenRect Rect(std::int16_t top, std::int16_t left)
{
    return {top, left, 32, 16, 3, 4, NiColorA(1, 0.5f, 0.25f, 1)};
}

} // namespace

TEST(NiScreenOverlayTest, PolygonRecordRoundTrips)
{
    NiRegisterEngineClasses();
    NiPointer<NiScreenPolygon> full = new NiScreenPolygon(4, kCorners, kUVs, kColors);
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    full->SetProperty(alpha);
    std::string bytes = sceneio::SaveObjects({full});
    NiStream stream;
    NiPointer<NiScreenPolygon> loaded = LoadFirst<NiScreenPolygon>(bytes, stream);
    ASSERT_NE(loaded, nullptr) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(loaded->GetVertexCount(), 4u);
    EXPECT_EQ(std::memcmp(loaded->GetVertices(), kCorners, sizeof(kCorners)), 0);
    EXPECT_EQ(std::memcmp(loaded->GetTextures(), kUVs, sizeof(kUVs)), 0);
    EXPECT_EQ(std::memcmp(loaded->GetColors(), kColors, sizeof(kColors)), 0);
    auto* loadedAlpha =
        static_cast<NiAlphaProperty*>(loaded->GetPropertyState()->GetProperty(NiProperty::ALPHA));
    ASSERT_NE(loadedAlpha, nullptr);
    EXPECT_TRUE(loadedAlpha->GetAlphaBlending());
    // Saving what was loaded must give the same bytes, which also covers fields that the checks
    // above do not look at.
    EXPECT_EQ(sceneio::SaveBytes(stream), bytes);

    // Without coordinates and colours: both markers 0, both arrays absent.
    NiPointer<NiScreenPolygon> bare = new NiScreenPolygon(3, kCorners, nullptr, nullptr);
    bytes = sceneio::SaveObjects({bare});
    NiStream bareStream;
    loaded = LoadFirst<NiScreenPolygon>(bytes, bareStream);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTextures(), nullptr);
    EXPECT_EQ(loaded->GetColors(), nullptr);
    // Each marker is a single byte here, so two zero bytes are followed directly by the next word
    // of the record. The explicit lengths are needed because a plain C string would end at the
    // first zero byte.
    std::string markers = std::string(2, '\0') + std::string("\x0D\0\0\0", 4);
    EXPECT_NE(bytes.find(markers), std::string::npos);

    // A state without a property of a kind saves the default of that kind.
    auto* savedAlpha =
        static_cast<NiAlphaProperty*>(loaded->GetPropertyState()->GetProperty(NiProperty::ALPHA));
    ASSERT_NE(savedAlpha, nullptr);
    // The loaded property is an object of its own with the default's values, not the shared
    // default itself.
    EXPECT_NE(savedAlpha, NiAlphaProperty::GetDefault());
    EXPECT_TRUE(savedAlpha->IsSameAs(NiAlphaProperty::GetDefault()));
}

// In this version a marker takes four bytes. Reading only one of them would leave three bytes over
// and shift every value after it, which the checks on the coordinates and the linked property
// would show.
TEST(NiScreenOverlayTest, OldPolygonRecordsUseWordMarkers)
{
    const std::uint32_t version = NiMakeVersion(4, 0, 0, 2);
    SceneFileBuilder b(version);
    b.Object("NiScreenPolygon").U16(3);
    for (int i = 0; i < 3; ++i)
        b.F32(kCorners[i].x).F32(kCorners[i].y).F32(kCorners[i].z);
    b.U32(7); // any non-zero word: present
    for (int i = 0; i < 3; ++i)
        b.F32(kUVs[i].x).F32(kUVs[i].y);
    b.U32(0);
    // Links number the records in the order they are built: the polygon is 0 and the z-buffer
    // property below is 1. The null link is skipped without an error.
    b.Links({SceneFileBuilder::kNull, 1});
    b.Object("NiZBufferProperty").NamedFields("").U16(1).TopLevel({0});
    NiRegisterEngineClasses();
    NiStream stream;
    NiPointer<NiScreenPolygon> loaded = LoadFirst<NiScreenPolygon>(b.Build(), stream);
    ASSERT_NE(loaded, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(loaded->GetVertexCount(), 3u);
    ASSERT_NE(loaded->GetTextures(), nullptr);
    // The third coordinate pair is (1, 1), so this reads past the first entries and confirms that
    // the array starts at the right offset.
    EXPECT_EQ(loaded->GetTextures()[2].x, 1.0f);
    EXPECT_EQ(loaded->GetColors(), nullptr);
    EXPECT_TRUE(NiIsKindOf<NiZBufferProperty>(loaded->GetPropertyState()->GetProperty(NiProperty::ZBUFFER)));
}

TEST(NiScreenOverlayTest, PolygonsCompareTheirPropertiesByIdentity)
{
    // Two properties with equal values but separate identities: the polygons differ while each
    // holds its own and match once both hold the same one.
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty, twin = new NiAlphaProperty;
    NiPointer<NiScreenPolygon> a = new NiScreenPolygon(4, kCorners, kUVs, nullptr);
    NiPointer<NiScreenPolygon> b = new NiScreenPolygon(4, kCorners, kUVs, nullptr);
    a->SetProperty(alpha);
    b->SetProperty(twin);
    EXPECT_FALSE(a->IsSameAs(b));
    b->SetProperty(alpha);
    EXPECT_TRUE(a->IsSameAs(b));

    // A copy gets its own vertex array and its own property state, but the state refers to the
    // same property object. That sharing is what lets the copy compare equal under the identity
    // rule.
    NiPointer<NiScreenPolygon> copy = static_cast<NiScreenPolygon*>(a->CreateCopy());
    EXPECT_TRUE(copy->IsSameAs(a));
    EXPECT_NE(copy->GetVertices(), a->GetVertices());
    EXPECT_NE(copy->GetPropertyState(), a->GetPropertyState());
    EXPECT_EQ(copy->GetPropertyState()->GetProperty(NiProperty::ALPHA), alpha.Get());

    struct Case {
        const char* what;
        NiPointer<NiScreenPolygon> other;
    } cases[] = {
        {"fewer vertices", new NiScreenPolygon(3, kCorners, kUVs, nullptr)},
        {"no coordinates", new NiScreenPolygon(4, kCorners, nullptr, nullptr)},
        {"colours as well", new NiScreenPolygon(4, kCorners, kUVs, kColors)},
    };
    for (Case& c : cases) {
        // With the same property attached to each case, only the geometry can make the comparison
        // fail.
        c.other->SetProperty(alpha);
        EXPECT_FALSE(a->IsSameAs(c.other)) << c.what;
    }
    NiTArray<char*> lines(0, 8);
    a->AppendDebugStrings(lines);
    // The size is unsigned, so this must hold before 5 is subtracted from it. Counting back from
    // the end keeps the checks independent of how many lines the base classes write.
    ASSERT_GE(lines.GetSize(), 6u);
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 5), "--- NiScreenPolygon ---");
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 4), "m_usVertices = 4");
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

TEST(NiScreenOverlayTest, ScreenTextureRecordsAndComparison)
{
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    NiPointer<NiScreenTexture> texture = new NiScreenTexture(texturing);
    EXPECT_EQ(texture->GetNumScreenRects(), 0u);
    // The tops run from 0 down to -4, so the round trip also covers negative positions; index 4
    // must come back as -4.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(texture->AddScreenRect(Rect(static_cast<std::int16_t>(-i), 7)));
    std::string bytes = sceneio::SaveObjects({texture});
    NiStream stream;
    NiPointer<NiScreenTexture> loaded = LoadFirst<NiScreenTexture>(bytes, stream);
    ASSERT_NE(loaded, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_TRUE(loaded->IsSameAs(texture)); // texturing properties compare by value
    EXPECT_TRUE(loaded->GetScreenRect(4) == Rect(-4, 7));
    EXPECT_EQ(sceneio::SaveBytes(stream), bytes);

    NiPointer<NiScreenTexture> copy = static_cast<NiScreenTexture*>(texture->CreateCopy());
    EXPECT_TRUE(copy->IsSameAs(texture));
    // The copy shares the texturing property instead of duplicating it.
    EXPECT_EQ(copy->GetTexturingProperty(), texturing.Get());

    // One field changed in one rectangle.
    void (*changes[])(NiScreenTexture::ScreenRect&) = {
        [](NiScreenTexture::ScreenRect& r) { ++r.m_sPixTop; },
        [](NiScreenTexture::ScreenRect& r) { ++r.m_sPixLeft; },
        [](NiScreenTexture::ScreenRect& r) { ++r.m_usPixWidth; },
        [](NiScreenTexture::ScreenRect& r) { ++r.m_usPixHeight; },
        [](NiScreenTexture::ScreenRect& r) { ++r.m_usTexTop; },
        [](NiScreenTexture::ScreenRect& r) { ++r.m_usTexLeft; },
        [](NiScreenTexture::ScreenRect& r) { r.m_kColor.r = 0; },
        [](NiScreenTexture::ScreenRect& r) { r.m_kColor.g = 0; },
        [](NiScreenTexture::ScreenRect& r) { r.m_kColor.b = 0; },
        [](NiScreenTexture::ScreenRect& r) { r.m_kColor.a = 0; },
    };
    // Each pass starts from a fresh copy, so exactly one field differs. The check also shows that
    // a copy owns its rectangles: if they were shared, the change would appear on both sides and
    // the two would still compare equal.
    for (unsigned int i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i) {
        NiPointer<NiScreenTexture> other = static_cast<NiScreenTexture*>(texture->CreateCopy());
        changes[i](other->GetScreenRect(2));
        EXPECT_FALSE(other->IsSameAs(texture)) << "field " << i;
    }
    // The rectangles still match at this point, so the missing texturing property alone makes the
    // difference.
    copy->SetTexturingProperty(nullptr);
    EXPECT_FALSE(copy->IsSameAs(texture));
    copy->RemoveAllScreenRects();
    EXPECT_FALSE(copy->IsSameAs(texture));
}

TEST(NiScreenOverlayTest, DamagedRecordsFailCleanly)
{
    NiRegisterEngineClasses();
    // A rectangle count far beyond the data: the file ends first.
    SceneFileBuilder b;
    // A rectangle takes 28 bytes in the file, six 16-bit fields and four floats. The count claims
    // 4294967280 of them, about 120 GB, while three follow, so the load has to stop at the end of
    // the data.
    b.Object("NiScreenTexture").U32(0xFFFFFFF0u);
    for (int i = 0; i < 3; ++i)
        b.U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).F32(1).F32(1).F32(1).F32(1);
    b.TopLevel({0});
    NiStream stream;
    EXPECT_FALSE(sceneio::LoadBytes(stream, b.Build()));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED);

    // A property link to something that is not a property.
    SceneFileBuilder p;
    // The polygon record is well formed, with no vertices and both arrays absent, so the link to
    // record 1, a screen texture, is the only thing that can be rejected.
    p.Object("NiScreenPolygon").U16(0).U8(0).U8(0).Links({1});
    p.Object("NiScreenTexture").U32(0).Link(SceneFileBuilder::kNull).TopLevel({0});
    // The same stream is used again after its failed load, and the last error now describes this
    // second failure.
    EXPECT_FALSE(sceneio::LoadBytes(stream, p.Build()));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);

    // Every cut of a file holding both kinds fails as truncated.
    NiPointer<NiScreenPolygon> polygon = new NiScreenPolygon(4, kCorners, kUVs, kColors);
    // The texture takes the only reference to the new property, so no local pointer is needed to
    // free it.
    NiPointer<NiScreenTexture> texture = new NiScreenTexture(new NiTexturingProperty);
    texture->AddScreenRect(Rect(1, 2));
    texture->AddScreenRect(Rect(3, 4));
    std::string bytes = sceneio::SaveObjects({polygon, texture});
    // A step of 3 places the cuts at every offset within a four-byte word (40, 43, 46 and 49 leave
    // remainders 0, 3, 2 and 1), so files end inside values as well as between them.
    for (std::size_t cut = 40; cut < bytes.size(); cut += 3) {
        // A new stream for each cut keeps objects from an earlier partial load out of the next
        // one.
        NiStream cutStream;
        EXPECT_FALSE(sceneio::LoadBytes(cutStream, bytes.substr(0, cut))) << cut;
    }
}
