// Texturing property: construction and setters, the map records of each file
// version, linking of textures, copies, comparison and debug lines.
#include "PropertyTestSupport.h"
#include "support/StubRenderer.h"

#include "engine/core/NiTextureFileMap.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using proptest::CopyNameModeGuard;
using proptest::LoadOne;
using proptest::MemberLines;
using proptest::SaveOne;

namespace {

using B = SceneFileBuilder;
using TP = NiTexturingProperty;
// Link value for no object. A map record with it loads as a map without a texture.
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

// Refuses each source texture, which lets a test follow the path where the image cannot be turned
// into renderer data.
class FailingRenderer : public StubRenderer {
public:
    bool CreateSourceTextureData(NiSourceTexture*) override { return false; }
};

class NiTexturingPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterEngineClasses();
        NiPurgeTextureFileMap(true);
    }
    void TearDown() override
    {
        NiPurgeTextureFileMap(true);
        // Several tests switch precaching off and leave it so. It is shared by the whole process,
        // hence the reset here, which also runs after a failed assertion.
        NiTexture::SetPrecache(true);
    }
};

// A file-texture record.
B& Texture(B& b, const std::string& file)
{
    // Adds one object to the file. Links count objects from 0 in the order they are added, so the
    // place of this call among the others decides which number a map record must use.
    return b.Object("NiSourceTexture").NamedFields("").U8(1).String(file).U32(5).U32(2).U32(3).U8(1);
}

// A map record in the layout of the version.
B& MapRecord(B& b, std::uint32_t version, std::uint32_t texture, std::uint32_t clamp, std::uint32_t filter,
             std::uint32_t set, std::int16_t l = 0, std::int16_t k = -75)
{
    // Takes 20 bytes: four u32 values and two 16-bit ones. The defaults for l and k are those of a
    // newly built map. For a bump map the caller appends six floats after this.
    b.Link(texture)
        .U32(clamp)
        .U32(filter)
        .U32(set)
        .U16(static_cast<std::uint16_t>(l))
        .U16(static_cast<std::uint16_t>(k));
    // The older trailer makes the record 22 bytes. Its non-zero filler upsets the fields that
    // follow if a reader does not skip it.
    if (version < NiMakeVersion(4, 1, 0, 16))
        b.U16(0xBEEF);
    return b;
}

B& Presence(B& b, std::uint32_t version, bool present)
{
    if (version < NiMakeVersion(4, 1, 0, 0))
        return b.U32(present ? 1 : 0);
    return b.U8(present ? 1 : 0);
}

// For files with several top-level objects, where LoadOne would not do. The stream stays alive
// with the result, so objects can be read from it by raw pointer.
struct Loaded {
    NiStream stream;
    bool ok = false;
    explicit Loaded(const std::string& bytes)
    {
        MemoryBinaryStream input(bytes);
        stream.SetInputStream(&input);
        ok = stream.LoadFromStream();
        // The input is local to this constructor, so the stream must let go of it before it is
        // destroyed.
        stream.SetInputStream(nullptr);
    }
};

} // namespace

TEST_F(NiTexturingPropertyTest, ConstructionAndSetters)
{
    NiPointer<TP> property = new TP;
    EXPECT_EQ(property->GetType(), 8u);
    EXPECT_EQ(property->GetApplyMode(), 2u);
    EXPECT_FALSE(property->IsMultiTexture());
    EXPECT_EQ(property->GetDecalMapCount(), 0u);
    EXPECT_EQ(property->GetMaps().GetSize(), 7u);
    EXPECT_EQ(property->GetMaps().GetAllocatedSize(), 7u);
    // Seven positions exist from the start but none holds a map. GetSize counts positions,
    // GetEffectiveSize the filled ones.
    EXPECT_EQ(property->GetMaps().GetEffectiveSize(), 0u);
    EXPECT_EQ(property->GetFlags(), 0u);

    // The property state's texturing slot holds the default instance.
    NiPointer<NiPropertyState> state = new NiPropertyState;
    EXPECT_EQ(state->GetProperty(NiProperty::TEXTURING), TP::GetDefault());

    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> road = NiSourceTexture::Create("road.bmp");
    // No base map exists yet, so the setter has to create one. The values checked below are the
    // defaults such a map starts with.
    property->SetBaseTexture(road);
    TP::Map* base = property->GetBaseMap();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetTexture(), road.Get());
    EXPECT_EQ(base->GetClampMode(), TP::WRAP_S_WRAP_T);
    EXPECT_EQ(base->GetFilterMode(), TP::FILTER_NEAREST);
    EXPECT_EQ(base->GetTextureIndex(), 0u);
    EXPECT_EQ(base->GetL(), 0);
    EXPECT_EQ(base->GetK(), -75);
    // One reference is the local pointer, the other belongs to the map.
    EXPECT_EQ(road->GetRefCount(), 2u);
    property->SetBaseClampMode(TP::CLAMP_S_CLAMP_T);
    property->SetBaseFilterMode(TP::FILTER_TRILERP);
    // The setters change the existing map in place. A replaced map would leave the base pointer
    // held here dangling.
    EXPECT_EQ(property->GetBaseMap(), base);
    EXPECT_EQ(base->GetClampMode(), TP::CLAMP_S_CLAMP_T);
    EXPECT_EQ(base->GetFilterMode(), TP::FILTER_TRILERP);
    // Takes away the texture but not the map, so the reference count falls to 1 while the base map
    // stays in its position.
    property->SetBaseTexture(nullptr);
    EXPECT_EQ(road->GetRefCount(), 1u);
    EXPECT_FALSE(property->IsMultiTexture()); // the base map alone

    // The glow map switches multi-texturing on and off.
    TP::Map* glow = new TP::Map(road, 1, TP::CLAMP_S_WRAP_T, TP::FILTER_BILERP);
    // The property takes ownership of the map passed in, so the test never deletes it.
    property->SetGlowMap(glow);
    EXPECT_TRUE(property->IsMultiTexture());
    EXPECT_EQ(property->GetMap(TP::GLOW_INDEX), glow);
    // Deleting the old map before storing the new one would destroy this very map. Reading its
    // texture index afterwards relies on it being alive.
    property->SetGlowMap(glow); // the same map: kept
    EXPECT_EQ(glow->GetTextureIndex(), 1u);
    // Clearing the position deletes the map, which releases its texture reference. From here on
    // the glow pointer must not be used.
    property->SetGlowMap(nullptr);
    EXPECT_FALSE(property->IsMultiTexture());
    EXPECT_EQ(road->GetRefCount(), 1u);
}

TEST_F(NiTexturingPropertyTest, PixelDataConstructor)
{
    NiPointer<NiPixelData> image = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
    {
        // The inner block ends this property, its map and its texture before the failing renderer
        // appears. Their references to the image are then gone, as the final count of 1 needs.
        NiPointer<TP> property = new TP(image);
        TP::Map* base = property->GetBaseMap();
        ASSERT_NE(base, nullptr);
        auto* texture = NiDynamicCast<NiSourceTexture>(base->GetTexture());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetPixelData(), image.Get());
        EXPECT_EQ(texture->GetFormatPreferences(), NiTexture::FormatPreferences());
        EXPECT_EQ(base->GetFilterMode(), TP::FILTER_BILERP);
        EXPECT_EQ(base->GetClampMode(), TP::WRAP_S_WRAP_T);
        EXPECT_EQ(property->GetMaps().GetEffectiveSize(), 1u);
    }
    // A renderer that cannot take the image leaves the base map without a texture.
    NiPointer<FailingRenderer> renderer = new FailingRenderer;
    // The renderer is found without being passed in. The base map is created all the same, and the
    // rejected texture must also give back its reference to the image.
    NiPointer<TP> property = new TP(image);
    ASSERT_NE(property->GetBaseMap(), nullptr);
    EXPECT_EQ(property->GetBaseMap()->GetTexture(), nullptr);
    EXPECT_EQ(image->GetRefCount(), 1u);
}

TEST_F(NiTexturingPropertyTest, CurrentRecordWithBaseAndBumpMaps)
{
    // The property first, then the textures it links.
    const std::uint32_t v = SceneFileBuilder::kVersion;
    B b;
    // The last three values are the flags, the apply mode 4 and the count of 7 map positions.
    // Exactly seven presence flags have to follow.
    b.Object("NiTexturingProperty").NamedFields("Ground").U16(0x0013).U32(4).U32(7);
    Presence(b, v, true);
    // Link 1 is road.bmp, the first object after the property. L and K differ from the defaults,
    // so a reader that skipped them would be noticed.
    MapRecord(b, v, 1, TP::CLAMP_S_WRAP_T, TP::FILTER_BILERP, 0, 3, -9);
    for (int i = 1; i < 5; ++i)
        Presence(b, v, false);
    Presence(b, v, true);
    // Position 5 is the bump map, after the base map and four empty positions. Its six extra
    // floats are luma scale 2, luma offset 0.25 and the matrix 1, -1, 0.5, 3.
    MapRecord(b, v, 2, TP::WRAP_S_WRAP_T, TP::FILTER_TRILERP, 1)
        .F32(2)
        .F32(0.25f)
        .F32(1)
        .F32(-1)
        .F32(0.5f)
        .F32(3);
    Presence(b, v, false);
    Texture(b, "road.bmp");
    Texture(b, "bumps.bmp");
    b.TopLevel({0});
    const std::string bytes = b.Build();

    NiPointer<NiObject> object = LoadOne(bytes);
    auto* property = NiDynamicCast<TP>(object.Get());
    ASSERT_NE(property, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(property->GetApplyMode(), 4u);
    EXPECT_EQ(property->GetFlags(), 0x0013u);
    EXPECT_EQ(property->GetMaps().GetSize(), 7u);
    EXPECT_TRUE(property->IsMultiTexture());
    EXPECT_EQ(property->GetDecalMapCount(), 0u);
    TP::Map* base = property->GetBaseMap();
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(static_cast<NiSourceTexture*>(base->GetTexture())->GetFileName(), "road.bmp");
    EXPECT_EQ(base->GetL(), 3);
    EXPECT_EQ(base->GetK(), -9);
    TP::BumpMap* bump = property->GetBumpMap();
    ASSERT_NE(bump, nullptr);
    EXPECT_STREQ(static_cast<NiSourceTexture*>(bump->GetTexture())->GetFileName(), "bumps.bmp");
    EXPECT_EQ(bump->GetLumaScale(), 2.0f);
    EXPECT_EQ(bump->GetLumaOffset(), 0.25f);
    float m[4];
    // The four values are kept because the comparison part below uses them to restore the copy's
    // matrix.
    bump->GetBumpMat(m[0], m[1], m[2], m[3]);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[3], 3.0f);
    for (unsigned int i : {1u, 2u, 3u, 4u, 6u})
        EXPECT_EQ(property->GetMap(i), nullptr);

    // Saved at the current version, the file comes back byte for byte.
    EXPECT_EQ(SaveOne(property), bytes);

    // Copies own new maps and share the textures; they compare equal.
    CopyNameModeGuard names(NiObject::COPY_NAME_SAME);
    // In this mode the copy is also called Ground, so a difference in names cannot decide the
    // comparisons that follow.
    NiPointer<NiObject> copyObject = property->Copy();
    auto* copy = static_cast<TP*>(copyObject.Get());
    ASSERT_NE(copy, property);
    // A shared map would be owned by two properties at once, and a change to the copy would show
    // in the original.
    EXPECT_NE(copy->GetBaseMap(), base);
    EXPECT_EQ(copy->GetBaseMap()->GetTexture(), base->GetTexture());
    ASSERT_NE(copy->GetBumpMap(), nullptr);
    EXPECT_NE(copy->GetBumpMap(), bump);
    EXPECT_EQ(copy->GetFlags(), 0x0013u);
    EXPECT_TRUE(copy->IsMultiTexture());
    EXPECT_TRUE(copy->IsSameAs(property));
    EXPECT_TRUE(property->IsSameAs(copy));

    // What comparison looks at.
    copy->GetBumpMap()->SetBumpMat(1, 0, 0, 1);
    EXPECT_FALSE(copy->IsSameAs(property));
    // Each change is undone before the next one, so that every failed comparison has a single
    // cause.
    copy->GetBumpMap()->SetBumpMat(m[0], m[1], m[2], m[3]);
    copy->SetFlags(0); // not compared
    EXPECT_TRUE(copy->IsSameAs(property));
    copy->GetBaseMap()->SetK(0);
    EXPECT_FALSE(copy->IsSameAs(property));
    copy->GetBaseMap()->SetK(-9);
    NiTexture::SetPrecache(false);
    copy->SetBaseTexture(NiSourceTexture::Create("road.bmp")); // an equal texture
    EXPECT_TRUE(copy->IsSameAs(property));
    // A missing texture counts as a difference here. The comparison of NiTextureEffect, by
    // contrast, ignores its texture.
    copy->SetBaseTexture(nullptr);
    EXPECT_FALSE(copy->IsSameAs(property));
}

TEST_F(NiTexturingPropertyTest, VersionBranchesOfTheRecord)
{
    // Six stored maps, all present, the last linking the texture.
    struct Case {
        std::uint32_t version;
        // The six stored maps become seven positions when the file predates the bump position,
        // because an empty one is inserted at index 5.
        unsigned int positions; // after loading
        // The sixth stored map moves from index 5 to 6 in that case and becomes a decal map.
        // Otherwise it stays at 5 as the bump map.
        unsigned int lastPosition;
    } cases[] = {
        {NiMakeVersion(3, 3, 0, 11), 7, 6}, // no bump position: u32 flags, trailers, maps move up
        {NiMakeVersion(3, 3, 0, 13), 6, 5}, // bump position, u32 flags, trailers
        {NiMakeVersion(4, 1, 0, 15), 6, 5}, // u8 flags, trailers
        {NiMakeVersion(4, 2, 2, 0), 6, 5},  // u8 flags, no trailers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        const bool bumpPosition = c.version >= NiMakeVersion(3, 3, 0, 13);
        B b(c.version);
        // The texture comes first here, as object 0, and the property is object 1. The link
        // therefore points backwards, unlike in the test above.
        Texture(b, "decal.bmp");
        b.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(6);
        for (unsigned int i = 0; i < 6; ++i) {
            Presence(b, c.version, true);
            // The stored index is also written as the texture set, which marks each map: finding
            // set 5 at the last position proves which record ended up there. Only that map links
            // to the texture.
            MapRecord(b, c.version, i == 5 ? 0 : kNull, i, 0, i);
            if (i == 5 && bumpPosition)
                b.F32(1).F32(0).F32(0.5f).F32(0).F32(0).F32(0.5f);
        }
        b.TopLevel({1});
        NiPointer<NiObject> object = LoadOne(b.Build());
        auto* property = NiDynamicCast<TP>(object.Get());
        ASSERT_NE(property, nullptr) << NiStream::GetLastErrorMessage();
        EXPECT_EQ(property->GetMaps().GetSize(), c.positions);
        TP::Map* last = property->GetMap(c.lastPosition);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetTextureIndex(), 5u);
        ASSERT_NE(last->GetTexture(), nullptr);
        EXPECT_EQ(property->GetDecalMapCount(), c.lastPosition >= 6 ? 1u : 0u);
        // Maps in front of the inserted position keep their index, so position 4 still holds set
        // 4.
        EXPECT_EQ(property->GetMap(4)->GetTextureIndex(), 4u);
        if (!bumpPosition) {
            EXPECT_EQ(property->GetMap(TP::BUMP_INDEX), nullptr);
        } else {
            EXPECT_NE(property->GetBumpMap(), nullptr);
        }

        // Saved at the current version and read back, it is the same property.
        NiPointer<NiObject> again = LoadOne(SaveOne(property));
        ASSERT_NE(again, nullptr) << NiStream::GetLastErrorMessage();
        EXPECT_TRUE(again->IsSameAs(property));
        // Each case uses the same file name, so the map is purged before the next version is
        // loaded.
        NiPurgeTextureFileMap(true);
    }

    // An old file with fewer maps than the bump position gets none inserted.
    const std::uint32_t old = NiMakeVersion(3, 3, 0, 11);
    B b(old);
    Texture(b, "base.bmp");
    // With only two positions there is nothing at or beyond index 5 to move, and the list must
    // stay at 2.
    b.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(2);
    Presence(b, old, true);
    MapRecord(b, old, 0, 3, 0, 0);
    Presence(b, old, false);
    Texture(b, "after.bmp"); // links after the property still resolve
    b.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(1);
    Presence(b, old, true);
    // The objects are base.bmp, the first property, after.bmp and the second property, so link 2
    // is after.bmp. It resolves only if the first property consumed exactly its own bytes and
    // links.
    MapRecord(b, old, 2, 3, 0, 0);
    b.TopLevel({1, 3});
    Loaded loaded(b.Build());
    ASSERT_TRUE(loaded.ok) << NiStream::GetLastErrorMessage();
    // GetObjectAt counts within the top-level list, not within the file: 0 is object 1 and 1 is
    // object 3.
    auto* first = static_cast<TP*>(loaded.stream.GetObjectAt(0));
    auto* second = static_cast<TP*>(loaded.stream.GetObjectAt(1));
    EXPECT_EQ(first->GetMaps().GetSize(), 2u);
    EXPECT_FALSE(first->IsMultiTexture());
    EXPECT_STREQ(static_cast<NiSourceTexture*>(second->GetBaseMap()->GetTexture())->GetFileName(),
                 "after.bmp");
}

TEST_F(NiTexturingPropertyTest, NoMapsAndDamagedRecords)
{
    // No map positions: the base setter grows the list.
    B empty;
    empty.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(0);
    empty.TopLevel({0});
    NiPointer<NiObject> object = LoadOne(empty.Build());
    auto* property = NiDynamicCast<TP>(object.Get());
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetMaps().GetSize(), 0u);
    // An empty list is saved as it is and not filled up to the seven positions of a new property.
    EXPECT_EQ(SaveOne(property), empty.Build());
    // Has to add a position as well as a map, since there is no index 0 to put the map in.
    property->SetBaseFilterMode(TP::FILTER_BILERP);
    ASSERT_NE(property->GetBaseMap(), nullptr);
    EXPECT_EQ(property->GetMaps().GetSize(), 1u);

    const std::uint32_t v = SceneFileBuilder::kVersion;
    B good;
    Texture(good, "road.bmp");
    good.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(2);
    // The first position is empty and the second filled, so the cuts below pass through both kinds
    // of flag.
    Presence(good, v, false);
    Presence(good, v, true);
    MapRecord(good, v, 0, 3, 0, 0);
    good.TopLevel({1});
    const std::string bytes = good.Build();
    ASSERT_NE(LoadOne(bytes), nullptr);
    // Cut anywhere inside the property's own fields.
    const std::size_t end = bytes.size() - 8;
    // The end lies before the 8 bytes of the top-level list. The last 30 bytes of the property are
    // mode and count (8), two flags (2) and one map record (20), so the first cut falls right
    // behind the 16-bit flags. Each byte offset is tried.
    for (std::size_t cut = end - 30; cut < end; ++cut) {
        EXPECT_EQ(LoadOne(bytes.substr(0, cut)), nullptr) << cut;
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED) << cut;
    }

    // A texture link to another class or past the objects fails the load; a
    // null link gives a map without a texture.
    for (std::uint32_t link : {1u, 9u, kNull}) {
        // With the texture as object 0 and the property as object 1, link 1 names the property
        // itself and link 9 lies past both objects.
        SCOPED_TRACE(link);
        B b;
        Texture(b, "road.bmp");
        b.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(1);
        Presence(b, v, true);
        MapRecord(b, v, link, 3, 0, 0);
        b.TopLevel({1});
        NiPointer<NiObject> loaded = LoadOne(b.Build());
        if (link == kNull) {
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(static_cast<TP*>(loaded.Get())->GetBaseMap()->GetTexture(), nullptr);
        } else {
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
        }
    }

    // A map count no property can hold.
    B huge;
    // The count 70000 is above 65535, the largest 16-bit value, and no map data follows it. The
    // expected error is a bad record and not a truncated file, so the count has to be rejected
    // before any map is read.
    huge.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(70000);
    huge.TopLevel({0});
    EXPECT_EQ(LoadOne(huge.Build()), nullptr);
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
}

TEST_F(NiTexturingPropertyTest, DebugLines)
{
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> road = NiSourceTexture::Create("road.bmp");
    NiPointer<TP> property = new TP;
    property->SetBaseTexture(road);
    property->SetBaseClampMode(9); // outside the table: an empty line
    char texture[64];
    // Formats the address with the same %p conversion, whose output depends on the platform, so no
    // fixed text could be expected here.
    std::snprintf(texture, sizeof texture, "m_spTexture  = %p", static_cast<void*>(road.Get()));
    EXPECT_EQ(MemberLines(property), (std::vector<std::string>{
                                         "MultiTexture Decal Map = 0",
                                         texture,
                                         "",
                                         "m_eFilter  = FILTER_NEAREST",
                                         "m_uiTexCoord  = 0",
                                         "m_sL = 0",
                                         "m_sK = -75",
                                     }));

    NiPointer<TP> bumped = new TP;
    bumped->SetGlowMap(new TP::Map(nullptr, 2, TP::CLAMP_S_CLAMP_T, TP::FILTER_BILERP_MIPNEAREST));
    std::vector<std::string> lines = MemberLines(bumped);
    // One map gives seven lines. Empty positions add none, so the glow map's lines come first
    // although it sits at index 4, the number shown in its title.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "MultiTexture Glow Map = 4");
    EXPECT_EQ(lines[2], "m_eClamp  = CLAMP_S_CLAMP_T");
    EXPECT_EQ(lines[3], "m_eFilter  = FILTER_BILERP_MIPNEAREST");
    EXPECT_EQ(lines[4], "m_uiTexCoord  = 2");

    const std::uint32_t v = SceneFileBuilder::kVersion;
    B b;
    b.Object("NiTexturingProperty").NamedFields("").U16(0).U32(2).U32(6);
    // Five empty positions put the next map at index 5, which makes it a bump map and requires the
    // six floats after its record.
    for (int i = 0; i < 5; ++i)
        Presence(b, v, false);
    Presence(b, v, true);
    MapRecord(b, v, kNull, 3, 0, 0).F32(1.5f).F32(0).F32(0.5f).F32(0).F32(0).F32(0.5f);
    b.TopLevel({0});
    NiPointer<NiObject> loaded = LoadOne(b.Build());
    ASSERT_NE(loaded, nullptr);
    lines = MemberLines(static_cast<NiProperty*>(loaded.Get()));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "MultiTexture Bump Map = 5");
    EXPECT_EQ(lines[1], "m_fLumaScale = 1.5");
    EXPECT_EQ(lines[6], "m_fBumpMat11 = 0.5");
}
