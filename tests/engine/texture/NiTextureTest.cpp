// Textures: precaching on the renderers, scene files that share textures by
// file name, the texture-quality reduction of stored images, render targets,
// blit sources and the precache pass after loads.
#include "TextureTestSupport.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskVfs.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneStreamTestIO.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using texturetest::FileTexture;
using texturetest::RecordingRenderer;

namespace {

using B = SceneFileBuilder;
using sceneio::LoadBytes;
using sceneio::SaveObjects;

// Leaves the process-wide texture state as start-up has it.
void ResetTextureState()
{
    // The file map outlives a single test, so a texture left in it would be found by name in the
    // next one.
    NiPurgeTextureFileMap(true);
    NiTexture::SetPrecache(true);
    SetTextureQualityOverrides(false, false);
    // A test that stops early can leave levels pushed; popping goes on until the current level
    // reads 0.
    while (GetTextureQuality() != 0)
        PopTextureQuality();
    VoskSetPrecacheProgressSteps(-1);
    NiStream::SetLoadProgressCallback(nullptr);
}

// The state is reset on both sides of a test, so neither leftovers from elsewhere nor an ASSERT
// that ends a test early carry over; gtest runs TearDown after a fatal failure in the body too.
class NiTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterEngineClasses();
        ResetTextureState();
    }
    void TearDown() override { ResetTextureState(); }
};

// A 64 x 64 RGBA32 image whose pixel (x, y) holds the bytes x, y, 7, 255.
NiPointer<NiPixelData> CoordinateImage(std::uint32_t width, std::uint32_t height)
{
    NiPointer<NiPixelData> data = new NiPixelData(width, height, NiPixelFormat::RGBA32, 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = data->GetPixel(x, y);
            // The casts keep the low eight bits, so coordinates from 256 up wrap: row 300 of the 2
            // x 512 image used further down stores 44.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    }
    return data;
}

// Reduces the recorded calls to their textures in call order, repeats included, so one vector
// comparison checks which textures were asked for, how often and in what order.
std::vector<NiTexture*> CalledTextures(const RecordingRenderer& renderer)
{
    std::vector<NiTexture*> textures;
    for (const RecordingRenderer::Call& call : renderer.m_akCalls)
        textures.push_back(call.m_pkTexture);
    return textures;
}

} // namespace

TEST_F(NiTextureTest, CreationPrecachesOnEveryRenderer)
{
    // Nothing hands these renderers to Create: existing is enough for them to be asked. They are
    // asked in creation order, which the failure case below relies on.
    NiPointer<RecordingRenderer> first = new RecordingRenderer, second = new RecordingRenderer;

    NiPointer<NiSourceTexture> texture = NiSourceTexture::Create("data/road.bmp");
    ASSERT_TRUE(texture);
    EXPECT_STREQ(texture->GetFileName(), "data/road.bmp");
    EXPECT_STREQ(texture->GetLoadPath(), "data/road.bmp");
    // Create was given no preferences, so these are the defaults.
    EXPECT_EQ(texture->GetFormatPreferences(), NiTexture::FormatPreferences(5, 2, 3));
    EXPECT_TRUE(texture->GetFixedImage());
    EXPECT_EQ(CalledTextures(*first), std::vector<NiTexture*>{texture.Get()});
    EXPECT_EQ(CalledTextures(*second), std::vector<NiTexture*>{texture.Get()});
    // The size comes from the first renderer record.
    EXPECT_EQ(texture->GetWidth(), 32u);
    EXPECT_EQ(texture->GetHeight(), 16u);

    // A renderer that cannot build its record makes creation fail; the walk
    // stops at it.
    first->m_bFail = true;
    EXPECT_FALSE(NiSourceTexture::Create("data/sky.bmp"));
    EXPECT_FALSE(NiSourceTexture::CreateFromPixelData(CoordinateImage(4, 4)));
    // One call for road.bmp and one for each of the two failed creations make 3. The second
    // renderer stays at 1 because the walk ended before reaching it.
    EXPECT_EQ(first->m_akCalls.size(), 3u);
    EXPECT_EQ(second->m_akCalls.size(), 1u);

    // With the switch off nothing asks the renderers.
    NiTexture::SetPrecache(false);
    NiPointer<NiPixelData> image = CoordinateImage(8, 4);
    NiPointer<NiSourceTexture> fromPixels = NiSourceTexture::CreateFromPixelData(image, {1, 0, 0});
    ASSERT_TRUE(fromPixels);
    EXPECT_EQ(first->m_akCalls.size(), 3u);
    EXPECT_EQ(fromPixels->GetFileName(), nullptr);
    EXPECT_EQ(fromPixels->GetPixelData(), image.Get());
    EXPECT_EQ(fromPixels->GetWidth(), 8u);
    EXPECT_EQ(fromPixels->GetHeight(), 4u);
    EXPECT_EQ(fromPixels->GetFormatPreferences(), NiTexture::FormatPreferences(1, 0, 0));
    // The texture gives up its reference here, so a count of 1 afterwards means that the local
    // pointer is the sole holder left.
    fromPixels->DestroyPixelData();
    EXPECT_EQ(image->GetRefCount(), 1u);

    // A file texture that no renderer built and without pixel data has no size.
    NiPointer<NiSourceTexture> unbuilt = NiSourceTexture::Create("data/unbuilt.bmp");
    EXPECT_EQ(unbuilt->GetWidth(), 0u);
    EXPECT_EQ(unbuilt->GetHeight(), 0u);
}

TEST_F(NiTextureTest, RendererRecordsAndTextureList)
{
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> a = NiSourceTexture::Create("a.bmp");
    NiPointer<NiSourceTexture> b = NiSourceTexture::Create("b.bmp");
    NiPointer<NiSourceTexture> c = NiSourceTexture::Create("c.bmp");
    // New textures join at the tail, so the list reads a, b, c from front to back.
    ASSERT_EQ(NiTexture::GetListTail(), c.Get());
    EXPECT_EQ(c->GetListPrev(), b.Get());
    EXPECT_EQ(b->GetListPrev(), a.Get());
    // Dropping the last reference destroys b in the middle of the list, and its neighbours must be
    // joined; letting c go afterwards covers removal at the tail.
    b = nullptr;
    EXPECT_EQ(a->GetListNext(), c.Get());
    EXPECT_EQ(c->GetListPrev(), a.Get());
    c = nullptr;
    EXPECT_EQ(NiTexture::GetListTail(), a.Get());
    EXPECT_EQ(a->GetListNext(), nullptr);

    // Records unlink themselves when they die; the texture deletes the rest.
    NiPointer<RecordingRenderer> r1 = new RecordingRenderer, r2 = new RecordingRenderer,
                                 r3 = new RecordingRenderer;
    // The three records have different sizes so that the texture's width tells which one it is
    // read from.
    auto* d1 = new RecordingRenderer::Data(r1, 1, 1);
    auto* d2 = new RecordingRenderer::Data(r2, 2, 2);
    auto* d3 = new RecordingRenderer::Data(r3, 3, 3);
    a->AddRendererData(d1);
    a->AddRendererData(d2);
    a->AddRendererData(d3);
    // Records are added at the head, so the chain is d3, d2, d1, and the width of 3 below is that
    // of d3.
    EXPECT_EQ(a->GetRendererData(), d3);
    EXPECT_EQ(a->FindRendererData(r1), d1);
    EXPECT_EQ(a->GetWidth(), 3u);
    delete d2; // interior
    EXPECT_EQ(d3->GetNext(), d1);
    a->RemoveRendererData(d2); // absent: nothing happens
    EXPECT_EQ(a->FindRendererData(r2), nullptr);
    delete d3; // head
    EXPECT_EQ(a->GetRendererData(), d1);
    EXPECT_EQ(d1->GetTexture(), a.Get());
    a = nullptr; // deletes d1

    NiTexture::SetDefaultMipmapping(true);
    EXPECT_TRUE(NiTexture::GetDefaultMipmapping());
    // ResetTextureState does not touch this switch, so the test turns it off again itself.
    NiTexture::SetDefaultMipmapping(false);
}

TEST_F(NiTextureTest, RenderedTexturesArePowersOfTwo)
{
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    // 1 x 1 passes because 1 is the zeroth power of two. One bad side is enough to refuse: 256 x
    // 100 fails by its height, 3 x 4 by its width, and a zero on either side fails as well.
    struct Case {
        unsigned int width, height;
        bool made;
    } cases[] = {
        {256, 128, true}, {1, 1, true}, {256, 100, false}, {0, 64, false}, {64, 0, false}, {3, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        NiPointer<NiRenderedTexture> target = NiRenderedTexture::Create(c.width, c.height, renderer);
        // Comparing against the expected outcome covers refusals as well; the block below runs
        // just for targets that were made.
        ASSERT_EQ(target != nullptr, c.made);
        if (target) {
            EXPECT_EQ(target->GetWidth(), c.width);
            EXPECT_EQ(target->GetHeight(), c.height);
            EXPECT_EQ(target->FindRendererData(renderer)->GetWidth(), c.width);
        }
    }
    // The size is valid in both remaining cases, so the null result comes from the renderer: first
    // none is given, then one that cannot build its record.
    EXPECT_FALSE(NiRenderedTexture::Create(64, 64, nullptr));
    renderer->m_bFail = true;
    EXPECT_FALSE(NiRenderedTexture::Create(64, 64, renderer));
}

TEST_F(NiTextureTest, ReductionFactorByQualityLevel)
{
    // No override: the level does not count, but the larger side is still capped.
    PushTextureQuality(3);
    // Level 3 is pushed but has no say: the factor is the larger side over 256, giving 1, 2 and 4
    // for 256, 512 and 1024. With the override on, 129 x 129 at this level gives 8 below.
    EXPECT_EQ(GetTextureReductionFactor(256, 256), 1u);
    EXPECT_EQ(GetTextureReductionFactor(512, 512), 2u);
    EXPECT_EQ(GetTextureReductionFactor(256, 1024), 4u);
    PopTextureQuality();
    SetTextureQualityOverrides(false, true);
    // The smaller side picks a factor by level and the larger side sets a minimum. At level 1, 128
    // x 65 gives 2 and 128 x 64 gives 1, so the step lies just above 64. At level 3, 2 x 512 needs
    // no reduction for its smaller side, yet 512 / 256 = 2 applies. 2000 / 256 is 7 in whole
    // numbers, so a factor need not be a power of two.
    struct Case {
        unsigned int level;
        std::uint32_t width, height, factor;
    } cases[] = {
        {0, 256, 256, 1}, {0, 1024, 64, 4}, // the larger side is capped near 256
        {1, 128, 65, 2},  {1, 128, 64, 1},  {2, 64, 200, 2},    {2, 65, 65, 4},   {2, 32, 32, 1},
        {3, 8, 8, 1},     {3, 9, 9, 2},     {3, 33, 33, 4},     {3, 129, 129, 8}, {4, 129, 200, 8},
        {5, 256, 256, 1}, {3, 2, 512, 2},   {1, 2000, 2000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.width << " x " << c.height);
        PushTextureQuality(c.level);
        // An EXPECT rather than an ASSERT, so the pop below still runs after a mismatch and the
        // next case starts from a balanced stack.
        EXPECT_EQ(GetTextureReductionFactor(c.width, c.height), c.factor);
        PopTextureQuality();
    }
    // The low override lowers the level by one.
    SetTextureQualityOverrides(true, false);
    // Push returns the level that was current before it: 0 for this call and 2 for the next.
    // Lowered by one, level 2 acts as level 1, where 128 x 128 gives 2; level 0 has nothing to
    // lose and gives 1.
    EXPECT_EQ(PushTextureQuality(2), 0u);
    EXPECT_EQ(GetTextureReductionFactor(128, 128), 2u);
    EXPECT_EQ(PushTextureQuality(0), 2u);
    EXPECT_EQ(GetTextureReductionFactor(128, 128), 1u);
    PopTextureQuality();
    PopTextureQuality();
    PopTextureQuality(); // on an empty stack: nothing
    EXPECT_EQ(GetTextureQuality(), 0u);

    // The limit is inclusive: 4096 on both sides forces nothing, while a single side of 4097 is
    // enough.
    EXPECT_FALSE(ForceTextureMipmaps(4096, 4096));
    EXPECT_TRUE(ForceTextureMipmaps(4097, 16));
    EXPECT_TRUE(ForceTextureMipmaps(16, 4097));
}

TEST_F(NiTextureTest, StoredImagesAreReducedByPointSampling)
{
    NiTexture::SetPrecache(false);
    SetTextureQualityOverrides(false, true);
    PushTextureQuality(3); // a 64 x 64 image: factor 4

    // Filled by hand because the last argument is 0 here, where CoordinateImage passes 1. The
    // reduced image is still expected to have exactly one level.
    NiPointer<NiPixelData> image = new NiPixelData(64, 64, NiPixelFormat::RGBA32, 0);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* pixel = image->GetPixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = 7;
            pixel[3] = 255;
        }
    }
    NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(image);
    // The reduction belongs to the step that ends a stream load; calling it directly tests it
    // without a file.
    texture->FinishStreamLoad();
    NiPixelData* reduced = texture->GetPixelData();
    // The reduction must build a new image and leave the source alone, which is used again at full
    // size at the end of this test.
    ASSERT_NE(reduced, image.Get());
    ASSERT_EQ(reduced->GetMipmapLevels(), 1u);
    EXPECT_EQ(reduced->GetWidth(0), 16u);
    EXPECT_EQ(reduced->GetHeight(0), 16u);
    EXPECT_EQ(reduced->GetPixelFormat(), NiPixelFormat::RGBA32);
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint8_t* pixel = reduced->GetPixel(x, y);
            // One source pixel is taken from each 4 x 4 block, at offset 1 in both directions:
            // reduced pixel (3, 2) comes from (13, 9). Averaging the block would not be point
            // sampling.
            ASSERT_EQ(pixel[0], 1 + 4 * x);
            ASSERT_EQ(pixel[1], 1 + 4 * y);
            ASSERT_EQ(pixel[2], 7);
        }
    }

    // Images left as they are: a side that would end at 1, palette images
    // and compressed images.
    NiPointer<NiPixelData> narrow = CoordinateImage(2, 512); // factor 2, width 1
    // The palette's contents do not matter here; the image's format is what exempts it.
    NiPalEntry entries[256] = {};
    NiPointer<NiPixelData> paletted = new NiPixelData(64, 64, NiPixelFormat::PAL8, 1);
    paletted->SetPalette(new NiPalette(false, entries));
    NiPixelFormat dxt1;
    dxt1.FromFormat(NiPixelFormat::FORMAT_DXT1);
    NiPointer<NiPixelData> compressed = new NiPixelData(64, 64, dxt1, 1);
    // Level 3 and the override are still in force, and a 64 x 64 RGBA32 image was just reduced by
    // 4. The same pointer coming back therefore shows that the exemption applied, not that the
    // factor was 1.
    for (NiPixelData* kept : {narrow.Get(), paletted.Get(), compressed.Get()}) {
        NiPointer<NiSourceTexture> other = NiSourceTexture::CreateFromPixelData(kept);
        other->FinishStreamLoad();
        EXPECT_EQ(other->GetPixelData(), kept);
    }

    // Without an override nothing is reduced, and with the switch on the
    // renderers are asked afterwards.
    SetTextureQualityOverrides(false, false);
    NiTexture::SetPrecache(true);
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiPointer<NiSourceTexture> full = NiSourceTexture::CreateFromPixelData(image);
    // Creation with the switch on may have asked the renderer already; clearing leaves just the
    // calls that FinishStreamLoad makes.
    renderer->m_akCalls.clear();
    full->FinishStreamLoad();
    EXPECT_EQ(full->GetPixelData(), image.Get());
    EXPECT_EQ(CalledTextures(*renderer), std::vector<NiTexture*>{full.Get()});
}

TEST_F(NiTextureTest, FileRecordsLoadSaveAndCompare)
{
    B b;
    FileTexture(b, "data/road.bmp", 5, 2, 3, 1, "Road");
    FileTexture(b, "data/sky.bmp", 4, 1, 0, 0);
    // The root list names records by their index in the file, in the order they were added to the
    // builder.
    b.TopLevel({0, 1});
    const std::string bytes = b.Build();

    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* road = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(0));
    auto* sky = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(1));
    ASSERT_TRUE(road && sky);
    EXPECT_STREQ(road->GetName(), "Road");
    EXPECT_STREQ(road->GetFileName(), "data/road.bmp");
    EXPECT_EQ(sky->GetFormatPreferences(), NiTexture::FormatPreferences(4, 1, 0));
    EXPECT_FALSE(sky->GetFixedImage());
    EXPECT_EQ(NiFindTextureFile("data/road.bmp"), road);
    // The record spells this name with a forward slash, so the file map treats both separators
    // alike.
    EXPECT_EQ(NiFindTextureFile("data\\sky.bmp"), sky);

    // Saving in file order must reproduce the input byte for byte, which checks reading and
    // writing against the builder's layout at once.
    EXPECT_EQ(SaveObjects({road, sky}), bytes);

    // Copies share the texture; comparison looks at names and preferences.
    EXPECT_EQ(road->Copy(), road);
    EXPECT_TRUE(road->IsSameAs(road));
    EXPECT_FALSE(road->IsSameAs(sky));
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> same = NiSourceTexture::Create("data/sky.bmp", {4, 1, 0});
    // A created texture has the fixed-image flag set, while the sky record holds 0. The flag takes
    // part in the comparison, as setting it again below shows.
    same->SetFixedImage(false);
    EXPECT_TRUE(same->IsSameAs(sky));
    same->SetFixedImage(true);
    EXPECT_FALSE(same->IsSameAs(sky));
    NiPointer<NiSourceTexture> upper = NiSourceTexture::Create("DATA/SKY.BMP", {4, 1, 0});
    upper->SetFixedImage(false);
    EXPECT_FALSE(upper->IsSameAs(sky)); // file names compare exactly

    NiTArray<char*> lines(8, 8);
    road->AppendDebugStrings(lines);
    // The check also keeps GetSize() - 2 from wrapping round in unsigned arithmetic. Lines ahead
    // of the last two are left open.
    ASSERT_GE(lines.GetSize(), 2u);
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 2), "--- NiTexture ---");
    EXPECT_STREQ(lines.GetAt(lines.GetSize() - 1), "--- NiSourceTexture ---");
    // The strings are new[] arrays that pass to the caller, so they are freed one by one here.
    for (unsigned int i = 0; i < lines.GetSize(); ++i)
        delete[] lines.GetAt(i);
}

TEST_F(NiTextureTest, PixelDataRecordsRoundTripAndAreReducedOnLoad)
{
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> texture =
        NiSourceTexture::CreateFromPixelData(CoordinateImage(64, 64), {2, 0, 1});
    texture->SetName("Stored");
    texture->SetFixedImage(false);
    NiTexture::SetPrecache(true);
    const std::string bytes = SaveObjects({texture});

    // Read back with the switch on: the renderers are asked as the load finishes.
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* loaded = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    // The loaded texture has an image object of its own, so equality must come from comparing
    // contents, not pointers.
    EXPECT_TRUE(loaded->IsSameAs(texture));
    EXPECT_EQ(CalledTextures(*renderer), std::vector<NiTexture*>{loaded});
    EXPECT_EQ(SaveObjects({loaded}), bytes);

    // Another image makes the textures differ.
    NiTexture::SetPrecache(false);
    NiPointer<NiSourceTexture> other =
        NiSourceTexture::CreateFromPixelData(CoordinateImage(64, 32), {2, 0, 1});
    // Name, preferences and flag are made equal so that the image, 64 x 32 against 64 x 64, is the
    // one difference left.
    other->SetName("Stored");
    other->SetFixedImage(false);
    EXPECT_FALSE(other->IsSameAs(texture));
    NiTexture::SetPrecache(true);

    // With reduced texture quality, the stored image shrinks as it loads.
    SetTextureQualityOverrides(false, true);
    PushTextureQuality(1); // smaller side 64: factor 1
    NiStream unreduced;
    ASSERT_TRUE(LoadBytes(unreduced, bytes));
    EXPECT_EQ(static_cast<NiSourceTexture*>(unreduced.GetObjectAt(0))->GetPixelData()->GetWidth(0), 64u);
    // Level 1 stays below this on the stack and the top one counts; TearDown pops both.
    PushTextureQuality(2); // factor 2
    NiStream reduced;
    ASSERT_TRUE(LoadBytes(reduced, bytes));
    NiPixelData* image = static_cast<NiSourceTexture*>(reduced.GetObjectAt(0))->GetPixelData();
    ASSERT_EQ(image->GetWidth(0), 32u);
    EXPECT_EQ(image->GetHeight(0), 32u);
    // With factor 2 the sample sits at offset 0 in its block, so pixel (3, 5) comes from (6, 10).
    // With factor 4 the offset is 1, as the point-sampling test shows.
    EXPECT_EQ(image->GetPixel(3, 5)[0], 6);
    EXPECT_EQ(image->GetPixel(3, 5)[1], 10);
}

TEST_F(NiTextureTest, OldFilesRenumberPixelLayoutFour)
{
    struct Case {
        std::uint32_t version, layout, expected;
    } cases[] = {
        {NiMakeVersion(3, 3, 0, 11), 4, 5},
        {NiMakeVersion(3, 3, 0, 11), 3, 3},
        {NiMakeVersion(3, 3, 0, 12), 4, 4},
        {NiMakeVersion(4, 2, 2, 0), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " layout " << c.layout);
        B b(c.version);
        FileTexture(b, "data/road.bmp", c.layout);
        b.TopLevel({0});
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
        auto* texture = static_cast<NiSourceTexture*>(stream.GetObjectAt(0));
        EXPECT_EQ(texture->GetFormatPreferences().m_uiPixelLayout, c.expected);
        // The next case names the same file. Were the entry still in the map, that load would get
        // this texture back, with this case's layout.
        NiPurgeTextureFileMap(true);
    }
}

TEST_F(NiTextureTest, OneTexturePerFileAcrossRecordsAndScenes)
{
    // The first record carries extra data; the second names the same file
    // with other separators and carries none.
    B b;
    // The last argument links the texture to record 1, the extra data added next.
    FileTexture(b, "data/Road.bmp", 5, 2, 3, 1, "First", 1);
    b.StringExtraData("[Texture]\n");
    FileTexture(b, "data\\Road.bmp", 1, 1, 1, 0, "Second");
    // Record 1 is the extra data, so the textures are records 0 and 2, and the stream's object 1
    // is the second texture.
    b.TopLevel({0, 2});

    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
    auto* first = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(0));
    ASSERT_TRUE(first);
    // The second record gives way to the texture already made for that file, so both roots are one
    // object.
    EXPECT_EQ(stream.GetObjectAt(1), first);
    // The shared texture keeps its own record's values and extra data.
    EXPECT_STREQ(first->GetName(), "First");
    EXPECT_EQ(first->GetFormatPreferences(), NiTexture::FormatPreferences(5, 2, 3));
    ASSERT_NE(first->GetExtraData(), nullptr);

    // A later scene that names the file gets the same texture while the map holds it.
    B later;
    FileTexture(later, "data/Road.bmp");
    later.TopLevel({0});
    NiStream second;
    ASSERT_TRUE(LoadBytes(second, later.Build())) << NiStream::GetLastErrorMessage();
    // The later record carries no extra data, and sharing the texture must not strip what the
    // first scene gave it.
    EXPECT_EQ(second.GetObjectAt(0), first);
    EXPECT_NE(first->GetExtraData(), nullptr);

    // Once nothing but the map holds it, a new load purges it.
    NiPointer<NiObject> keep = first;
    // Both streams hold the texture, so both are emptied while keep protects it. Clearing keep
    // afterwards leaves the file map as the sole holder.
    stream.RemoveAllObjects();
    second.RemoveAllObjects();
    keep = nullptr;
    NiStream third;
    // An empty scene is enough, because the purge belongs to the load and not to what is read. The
    // raw pointer first must not be used from here on.
    ASSERT_TRUE(LoadBytes(third, B().Build()));
    EXPECT_EQ(NiFindTextureFile("data/Road.bmp"), nullptr);
}

TEST_F(NiTextureTest, DamagedRecordsFailTheLoad)
{
    B good;
    FileTexture(good, "data/road.bmp");
    good.TopLevel({0});
    const std::string bytes = good.Build();
    // Cut inside the record: after the name, inside the preferences, before
    // the fixed-image byte.
    for (std::size_t cut : {bytes.size() - 30, bytes.size() - 10, bytes.size() - 9}) {
        SCOPED_TRACE(cut);
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, bytes.substr(0, cut)));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED);
        // A failed load must not leave its half-read texture in the map, where a later scene would
        // find it.
        EXPECT_EQ(NiFindTextureFile("data/road.bmp"), nullptr);
    }

    // Pixel-data links that lead nowhere or to another class.
    for (std::uint32_t link : {5u, 0u}) {
        SCOPED_TRACE(link);
        B b;
        // The first byte says that no file name is stored and the second that pixel data is, so a
        // link follows before the preferences.
        b.Object("NiSourceTexture").NamedFields("").U8(0).U8(1).Link(link).U32(5).U32(2).U32(3).U8(1);
        b.TopLevel({0});
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, b.Build()));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
    }

    // A texture without an image at all loads and saves as such.
    B empty;
    // Both bytes are 0, so there is neither a name nor a link, and the preferences follow
    // directly.
    empty.Object("NiSourceTexture").NamedFields("").U8(0).U8(0).U32(5).U32(2).U32(3).U8(1);
    empty.TopLevel({0});
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, empty.Build()));
    auto* texture = static_cast<NiSourceTexture*>(stream.GetObjectAt(0));
    EXPECT_EQ(texture->GetFileName(), nullptr);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(SaveObjects({texture}), empty.Build());
}

TEST_F(NiTextureTest, BlitSourcesLoadAndAskTheRenderers)
{
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    B b;
    // A leading 1 announces a file name. The second record's two zeros announce neither a name nor
    // pixel data, so it ends there.
    b.Object("NiBltSource").U8(1).String("data/logo.tga");
    b.Object("NiBltSource").U8(0).U8(0);
    b.TopLevel({0, 1});
    const std::string bytes = b.Build();

    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* logo = NiDynamicCast<NiBltSource>(stream.GetObjectAt(0));
    auto* blank = NiDynamicCast<NiBltSource>(stream.GetObjectAt(1));
    ASSERT_TRUE(logo && blank);
    EXPECT_STREQ(logo->GetFileName(), "data/logo.tga");
    EXPECT_STREQ(logo->GetLoadPath(), "data/logo.tga");
    EXPECT_EQ(blank->GetFileName(), nullptr);
    EXPECT_EQ(renderer->m_apkBltSources, (std::vector<NiBltSource*>{logo, blank}));
    // Blit sources have a list of their own, which grows at the tail in the order the records are
    // read.
    EXPECT_EQ(NiBltSource::GetListTail(), blank);
    EXPECT_EQ(blank->GetListPrev(), logo);
    EXPECT_EQ(logo->GetWidth(), 0u);
    EXPECT_TRUE(logo->IsSameAs(blank)); // blit sources compare by class only
    EXPECT_EQ(logo->Copy(), logo);
    EXPECT_EQ(SaveObjects({logo, blank}), bytes);

    // Truncated, and a pixel-data link to another class.
    NiStream damaged;
    // The root list with two entries takes 4 + 2 * 4 = 12 bytes, so dropping 13 also removes the
    // last byte of the second record.
    EXPECT_FALSE(LoadBytes(damaged, bytes.substr(0, bytes.size() - 13)));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED);
    B wrong;
    wrong.Object("NiBltSource").U8(0).U8(1).Link(0);
    wrong.TopLevel({0});
    // The stream is used again after a failed load, and the error must be the new one, not the
    // truncation left from before.
    EXPECT_FALSE(LoadBytes(damaged, wrong.Build()));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
}

namespace {

// The callback is a plain function without state of its own, so the count is a global that SetUp
// sets back to zero.
unsigned int g_progressCalls = 0;
void CountProgress() { ++g_progressCalls; }

// Adds files on disk to the texture tests. The base SetUp runs first and the base TearDown last,
// so the file system is mounted and shut down while the temporary directory exists.
class NiTexturePrecacheTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        ResetTextureState();
        // Installs the pass that a stream's Load runs once the file has been read; the ordering
        // test below depends on it.
        NiSetTexturePrecacheFunction(VoskPrecacheTextureFiles);
        // Drops prefixes left by an earlier test before the directory is added. Should the ASSERT
        // below fail, gtest skips the test body.
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        g_progressCalls = 0;
    }
    void TearDown() override
    {
        ResetTextureState();
        VfsShutdown();
        TempDirTest::TearDown();
    }
};

} // namespace

TEST_F(NiTexturePrecacheTest, LoadsPrecacheAfterReadingInNameOrder)
{
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    B b;
    // Listed out of order and in mixed case: the expected order A, b, C ignores case, whereas
    // comparing bytes would put C ahead of b.
    FileTexture(b, "data/b.bmp");
    FileTexture(b, "data/C.bmp");
    FileTexture(b, "data/A.bmp");
    b.TopLevel({0, 1, 2});
    WriteFile("data/scene.nif", b.Build());

    NiStream stream;
    ASSERT_TRUE(stream.Load("data/scene.nif")) << NiStream::GetLastErrorMessage();
    NiTexture* textureB = static_cast<NiTexture*>(stream.GetObjectAt(0));
    NiTexture* textureC = static_cast<NiTexture*>(stream.GetObjectAt(1));
    NiTexture* textureA = static_cast<NiTexture*>(stream.GetObjectAt(2));
    // No renderer was asked while the file was read; the pass afterwards
    // (with progress suppressed) asks for each texture in name order, and the
    // switch is on again.
    ASSERT_EQ(renderer->m_akCalls.size(), 3u);
    EXPECT_EQ(CalledTextures(*renderer), (std::vector<NiTexture*>{textureA, textureB, textureC}));
    for (const RecordingRenderer::Call& call : renderer->m_akCalls) {
        // The calls come from the pass, which runs with progress suppressed once and with the
        // precache switch already on again.
        EXPECT_EQ(call.m_uiSuppression, 1u);
        EXPECT_TRUE(call.m_bPrecacheSwitch);
    }
    EXPECT_TRUE(NiTexture::GetPrecache());

    // A second load of the same scene finds every texture built already.
    NiStream again;
    ASSERT_TRUE(again.Load("data/scene.nif"));
    // The first stream and the file map still hold the textures, so the second load shares them
    // along with the records already built.
    EXPECT_EQ(renderer->m_akCalls.size(), 3u);
    EXPECT_EQ(again.GetObjectAt(2), textureA);

    // A load with the switch off keeps it off.
    NiTexture::SetPrecache(false);
    ASSERT_TRUE(again.Load("data/scene.nif"));
    // Load puts back the value it found instead of simply turning the switch on.
    EXPECT_FALSE(NiTexture::GetPrecache());
    NiTexture::SetPrecache(true);
    // A missing file restores the switch too.
    EXPECT_FALSE(again.Load("data/missing.nif"));
    EXPECT_TRUE(NiTexture::GetPrecache());
}

TEST_F(NiTexturePrecacheTest, PassCountsFailuresAndReportsProgress)
{
    NiTexture::SetPrecache(false);
    // The pass works from the file map, so entries put there by hand are enough and no scene is
    // needed. With the switch off, creating the textures asks no renderer.
    for (const char* name : {"t1.bmp", "t2.bmp", "t3.bmp"})
        NiSetTextureFile(name, NiSourceTexture::Create(name));
    NiPointer<RecordingRenderer> renderer = new RecordingRenderer;
    NiTexture::SetPrecache(true);

    // Progress: after textures 0, 1 and 2 of 3 (steps 0, 4 and 9 of 14), then
    // the rest at the end.
    VoskSetPrecacheProgressSteps(14);
    NiStream::SetLoadProgressCallback(CountProgress);
    renderer->m_bFail = true;
    // Failures are counted and the pass goes on to the next texture, so three failing textures
    // give 3.
    EXPECT_EQ(VoskPrecacheTextureFiles(), 3u);
    // In whole numbers 0 * 14 / 3 = 0, 1 * 14 / 3 = 4 and 2 * 14 / 3 = 9, so 9 calls come along
    // the way and the remaining 5 at the end.
    EXPECT_EQ(g_progressCalls, 14u);

    // Built textures and those read when first drawn are skipped; a step
    // count of 0 reports nothing.
    renderer->m_bFail = false;
    NiPointer<NiTexture> built = NiFindTextureFile("t2.bmp");
    // With t2 built here and t3 marked below, t1 is the one texture left for the pass.
    static_cast<NiSourceTexture*>(built.Get())->PrecacheOnAllRenderers();
    NiPointer<NiTexture> later = NiFindTextureFile("t3.bmp");
    static_cast<NiSourceTexture*>(later.Get())->SetReadWhenDrawn(true);
    // Drops the calls of the failing pass and of building t2, so that the comparison below sees
    // the next pass alone.
    renderer->m_akCalls.clear();
    VoskSetPrecacheProgressSteps(0);
    g_progressCalls = 0;
    // The result counts failures, not textures handled: t1 is built successfully and gives 0.
    EXPECT_EQ(VoskPrecacheTextureFiles(), 0u);
    EXPECT_EQ(CalledTextures(*renderer), (std::vector<NiTexture*>{NiFindTextureFile("t1.bmp")}));
    EXPECT_EQ(later->GetRendererData(), nullptr);
    EXPECT_EQ(g_progressCalls, 0u);

    // With nothing to precache the count is still reached.
    VoskSetPrecacheProgressSteps(14);
    // By now t1 and t2 have their records and t3 is still marked, so the whole step count is
    // reported without any texture being processed.
    EXPECT_EQ(VoskPrecacheTextureFiles(), 0u);
    EXPECT_EQ(g_progressCalls, 14u);
}

TEST_F(NiTexturePrecacheTest, ImagesAreReadFromTheLocatedFile)
{
    // An image stored as a scene file, beside the scene that names it.
    NiPointer<NiPixelData> image = CoordinateImage(8, 4);
    {
        std::filesystem::create_directories(Dir() / "data");
        NiStream saver;
        // The image is the file's root object, which is the form that LoadPixelData reads back
        // below.
        saver.InsertObject(image);
        ASSERT_TRUE(saver.Save("data/stone.nif")) << NiStream::GetLastErrorMessage();
    }
    B b;
    // The name has no directory and a capital letter, while the file is data/stone.nif. Loading
    // has to look beside the scene and ignore case.
    FileTexture(b, "Stone.nif");
    FileTexture(b, "missing.nif");
    b.TopLevel({0, 1});
    WriteFile("data/scene.nif", b.Build());

    NiStream stream;
    ASSERT_TRUE(stream.Load("data/scene.nif")) << NiStream::GetLastErrorMessage();
    auto* stone = static_cast<NiSourceTexture*>(stream.GetObjectAt(0));
    auto* missing = static_cast<NiSourceTexture*>(stream.GetObjectAt(1));
    EXPECT_STREQ(stone->GetFileName(), "Stone.nif");
    // The path found is kept apart from the name in the record, which stays as written; a file
    // that is not found keeps its own name as its path.
    EXPECT_STREQ(stone->GetLoadPath(), "data/stone.nif");
    EXPECT_EQ(NiFindTextureFile("data\\stone.nif"), stone); // keys are compared as paths
    EXPECT_STREQ(missing->GetLoadPath(), "missing.nif");

    // No renderer exists here to ask for the image, so it is read explicitly.
    stone->LoadPixelData();
    NiPixelData* read = stone->GetPixelData();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsSameAs(image));
    EXPECT_EQ(stone->GetWidth(), 8u);
    // The texture's saved form still names the file as the scene did.
    B expected;
    FileTexture(expected, "Stone.nif");
    expected.TopLevel({0});
    // The pixels are in memory at this point, yet the saved record must match one that holds just
    // the file name, neither the pixels nor the located path.
    NiStream saver;
    saver.InsertObject(stone);
    MemoryBinaryStream output;
    saver.SetOutputStream(&output);
    ASSERT_TRUE(saver.SaveToStream());
    EXPECT_EQ(output.Written(), expected.Build());

    // A file that cannot be found leaves the pixel data null.
    missing->LoadPixelData();
    EXPECT_EQ(missing->GetPixelData(), nullptr);
    stone->DestroyPixelData();
    EXPECT_EQ(stone->GetPixelData(), nullptr);
}

TEST_F(NiTexturePrecacheTest, RecordsNamingOneFileFindItAndALaterLoadLooksAgain)
{
    std::filesystem::create_directories(Dir() / "data");
    // The content is no real image: these records need the file to exist, and nothing in this test
    // reads its pixels.
    WriteFile("data/stone.bmp", "bmp");
    B b;
    // Both names appear twice, so the second record of each meets whatever the first look-up left
    // behind, found or not.
    FileTexture(b, "Stone.bmp");
    FileTexture(b, "missing.bmp");
    FileTexture(b, "Stone.bmp");
    FileTexture(b, "missing.bmp");
    b.TopLevel({0, 1, 2, 3});
    WriteFile("data/scene.nif", b.Build());

    NiStream stream;
    ASSERT_TRUE(stream.Load("data/scene.nif")) << NiStream::GetLastErrorMessage();
    for (unsigned int i : {0u, 2u})
        EXPECT_STREQ(static_cast<NiSourceTexture*>(stream.GetObjectAt(i))->GetLoadPath(), "data/stone.bmp");
    for (unsigned int i : {1u, 3u})
        EXPECT_STREQ(static_cast<NiSourceTexture*>(stream.GetObjectAt(i))->GetLoadPath(), "missing.bmp");

    // The next load of the same stream finds the file made since.
    WriteFile("data/missing.bmp", "bmp");
    // A failed look-up may serve the other records of one load but must not outlast it, or both
    // records would keep the bare name although the file now exists.
    ASSERT_TRUE(stream.Load("data/scene.nif")) << NiStream::GetLastErrorMessage();
    for (unsigned int i : {1u, 3u})
        EXPECT_STREQ(static_cast<NiSourceTexture*>(stream.GetObjectAt(i))->GetLoadPath(), "data/missing.bmp");
}
