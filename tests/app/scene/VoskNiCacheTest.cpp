/*
 * Checks how scene nodes and textures are loaded once and reused, and how a preload list is turned
 * into load requests. The geometry cache is driven with a small saved scene, which is deleted at
 * chosen moments to prove whether a request still needs the file. The texture cache is checked
 * against the global texture map and a renderer that can be told to fail. The preload tests write
 * INI files and record the entries handed to an overridden handler, with the caller's cursor
 * carrying progress from one call to the next.
 */
#include "app/AppTestSupport.h"

#include "app/frame/VoskPreload.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFileSystem.h"
#include "support/EngineFileFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using apptest::MakeNode;
using apptest::MakeStrip;

class VoskNiCacheTest : public AppSceneTest {
protected:
    // Car > Wheel > WheelShape (a strip with duplicate vertices), Car > Body.
    void SaveCar(const char* path)
    {
        NiPointer<NiNode> car = MakeNode("Car");
        NiPointer<NiNode> wheel = MakeNode("Wheel");
        // Two quads of four vertices each sharing an edge: 8 vertices, 6 unique.
        NiPoint3* positions = new NiPoint3[8];
        // Quad 0 covers x from 0 to 1 and quad 1 from 1 to 2. Vertices 1 and 4 are therefore both
        // (1, 0, 0), and 3 and 6 are both (1, 1, 0), which leaves 6 distinct positions out of 8.
        for (int q = 0; q < 2; ++q) {
            positions[4 * q + 0] = NiPoint3(float(q), 0.0f, 0.0f);
            positions[4 * q + 1] = NiPoint3(float(q + 1), 0.0f, 0.0f);
            positions[4 * q + 2] = NiPoint3(float(q), 1.0f, 0.0f);
            positions[4 * q + 3] = NiPoint3(float(q + 1), 1.0f, 0.0f);
        }
        // Four triangles, two per quad. The second quad repeats the first one's pattern with 4
        // added, so no index is shared until equal vertices are merged.
        std::uint16_t* list = new std::uint16_t[12]{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        NiPointer<NiTriShape> shape = new NiTriShape(8, positions, nullptr, nullptr, nullptr, 4, list);
        shape->SetName("WheelShape");
        wheel->AttachChild(shape);
        car->AttachChild(wheel);
        car->AttachChild(MakeNode("Body"));
        SaveScene(path, {car});
    }
};

TEST_F(VoskNiCacheTest, GeometryCacheSharesOneEntryPerRequestAndHandsOutCopies)
{
    SaveCar("cars/car.nif");
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("Test", false, false);
    NiPointer<NiNode> parent = MakeNode("Parent");
    NiPointer<NiNode> first;
    // Node names are matched without regard to case: "wheel" finds "Wheel", and the copy is
    // attached to the given parent.
    ASSERT_TRUE(cache->Get("cars/car.nif", parent, "wheel", first, "", false));
    EXPECT_STREQ(first->GetName(), "Wheel");
    EXPECT_EQ(first->GetParent(), parent.Get());
    EXPECT_TRUE(FindObjectByName(first, "WheelShape", 1)) << "copies keep the names";

    // The same request in other letters shares the entry: the file is gone
    // and the copy still comes.
    std::filesystem::remove(Dir() / "cars/car.nif");
    NiPointer<NiNode> second;
    ASSERT_TRUE(cache->Get("CARS/CAR.NIF", nullptr, "WHEEL", second, "", false));
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    EXPECT_NE(second.Get(), first.Get());
    // With a null parent the copy is handed out unattached.
    EXPECT_EQ(second->GetParent(), nullptr);

    // Another variant is another entry (and needs the file again).
    NiPointer<NiNode> untouched = MakeNode("Untouched");
    // The output starts out holding another node, so the check after the failed call shows that
    // failure leaves the caller's pointer alone.
    NiPointer<NiNode> out = untouched;
    EXPECT_FALSE(cache->Get("cars/car.nif", nullptr, "wheel", out, "red", false));
    EXPECT_EQ(out.Get(), untouched.Get());
    EXPECT_EQ(cache->GetEntryCount(), 1u);
}

TEST_F(VoskNiCacheTest, RootObjectNameIsExactAndFailuresCacheNothing)
{
    SaveCar("car.nif");
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("Test", false, false);
    NiPointer<NiNode> out;
    // This special name asks for the scene's root whatever it is called, here Car with its two
    // children.
    ASSERT_TRUE(cache->Get("car.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false));
    EXPECT_STREQ(out->GetName(), "Car");
    EXPECT_EQ(out->GetChildCount(), 2u);

    NiPointer<NiNode> none;
    // Unlike node names, the special root name must match in case; in lower case it finds nothing.
    EXPECT_FALSE(cache->Get("car.nif", nullptr, "vosk_root_object_name", none, "", false));
    EXPECT_FALSE(cache->Get("car.nif", nullptr, "WheelShape", none, "", false)) << "not a node";
    EXPECT_FALSE(cache->Get("missing.nif", nullptr, VOSK_ROOT_OBJECT_NAME, none, "", false));
    EXPECT_EQ(none.Get(), nullptr);
    // The one entry is the root request; the three failures added none.
    EXPECT_EQ(cache->GetEntryCount(), 1u);

    // Optimised masters have their duplicate vertices merged.
    NiPointer<NiNode> wheel;
    // The last argument requests merging of equal vertices. The separate variant "opt" gives it an
    // entry of its own, so the copy taken earlier still has 8 vertices.
    ASSERT_TRUE(cache->Get("car.nif", nullptr, "Wheel", wheel, "opt", true));
    NiTriShape* shape = NiDynamicCast<NiTriShape>(FindObjectByName(wheel, "WheelShape", 1));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetModelData()->GetVertexCount(), 6u);
    EXPECT_EQ(
        NiDynamicCast<NiTriShape>(FindObjectByName(out, "WheelShape", 1))->GetModelData()->GetVertexCount(),
        8u);

    CVoskRCPtr<CVoskNiGeometryCache> other = new CVoskNiGeometryCache("Other", false, false);
    other->CopyEntriesFrom(*cache);
    ASSERT_EQ(other->GetEntryCount(), 2u);
    // Copying entries between caches clones the nodes and keeps their order: the root request
    // stays first and "opt" second.
    EXPECT_NE(other->GetEntryAt(0)->m_spNode.Get(), cache->GetEntryAt(0)->m_spNode.Get());
    EXPECT_STREQ(other->GetEntryAt(1)->m_sVariant.GetChars(), "opt");
}

TEST_F(VoskNiCacheTest, KeptStreamAndUncachedModes)
{
    SaveCar("car.nif");
    // The second argument keeps the loaded stream, the third turns off the caching of entries.
    CVoskRCPtr<CVoskNiGeometryCache> kept = new CVoskNiGeometryCache("Kept", true, false);
    NiPointer<NiNode> wheel;
    NiPointer<NiNode> body;
    ASSERT_TRUE(kept->Get("car.nif", nullptr, "wheel", wheel, "", false));
    std::filesystem::remove(Dir() / "car.nif");
    // Body was not requested before, so no entry can answer for it, and the file is gone: only the
    // kept stream can supply it.
    ASSERT_TRUE(kept->Get("CAR.nif", nullptr, "body", body, "", false)) << "read from the kept stream";
    EXPECT_STREQ(body->GetName(), "Body");

    SaveCar("car.nif");
    CVoskRCPtr<CVoskNiGeometryCache> uncached = new CVoskNiGeometryCache("Plain", false, true);
    NiPointer<NiNode> parent = MakeNode("Parent");
    // The node still arrives attached to the parent, but no entry is left behind.
    ASSERT_TRUE(uncached->Get("car.nif", parent, "Wheel", wheel, "", false));
    EXPECT_EQ(wheel->GetParent(), parent.Get());
    EXPECT_EQ(uncached->GetEntryCount(), 0u);
}

TEST_F(VoskNiCacheTest, TextureCacheNormalisesNamesAndRetriesFailedTextures)
{
    CVoskRCPtr<CVoskNiTextureCache> cache = new CVoskNiTextureCache("Test");
    NiTexture* a = cache->Load("Textures\\Car.BMP");
    ASSERT_TRUE(a);
    // Backslashes become slashes and letters become lower case before the lookup, so both
    // spellings reach one entry.
    EXPECT_EQ(cache->Load("textures/car.bmp"), a);
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    EXPECT_STREQ(cache->GetEntryName(0).GetChars(), "textures/car.bmp");
    EXPECT_EQ(NiFindTextureFile("textures/car.bmp"), a);
    EXPECT_EQ(cache->Find("TEXTURES/car.bmp"), a);
    // Find only looks: an unknown name gives null and, as the next count shows, adds no entry.
    EXPECT_EQ(cache->Find("other.bmp"), nullptr);
    EXPECT_EQ(cache->GetEntryCount(), 1u);

    // A texture the renderer cannot take is retried in its own entry.
    const bool precache = NiTexture::GetPrecache();
    // With precaching on, Load asks the renderer for the texture at once, which is what lets the
    // failing renderer below turn the result into null.
    NiTexture::SetPrecache(true);
    {
        NiPointer<apptest::TestRenderer> renderer = new apptest::TestRenderer;
        renderer->m_bTexturesWork = false;
        EXPECT_EQ(cache->Load("broken.bmp"), nullptr);
        EXPECT_EQ(cache->Load("BROKEN.bmp"), nullptr);
        // One entry for the car and one for both spellings of the broken texture: a failure keeps
        // its entry but returns null.
        EXPECT_EQ(cache->GetEntryCount(), 2u);
        // One read at its first draw asks no renderer now, and leaves the
        // precache switch as it was.
        NiTexture* later = cache->Load("font.bmp", true);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->GetRendererData(), nullptr);
        EXPECT_TRUE(static_cast<NiSourceTexture*>(later)->GetReadWhenDrawn());
        EXPECT_TRUE(NiTexture::GetPrecache());
        EXPECT_EQ(cache->Load("font.bmp"), later);
        EXPECT_EQ(cache->GetEntryCount(), 3u);
        renderer->m_bTexturesWork = true;
        // Once the renderer works, the same entry succeeds, so the count stays at 3.
        EXPECT_NE(cache->Load("broken.bmp"), nullptr);
        EXPECT_EQ(cache->GetEntryCount(), 3u);
    }
    // The precache switch is static, so the earlier value must be put back for the tests that run
    // afterwards.
    NiTexture::SetPrecache(precache);
    // The cache gives up its references before the global map is purged.
    cache = nullptr;
    NiPurgeTextureFileMap(true);
}

// Records each entry as "path|destination|parameter" instead of loading it, so that a batch can be
// compared as a list of strings. The integer reference is left untouched.
class RecordingPreload : public CVoskPreload {
public:
    void HandleEntry(const VoskString& path, const VoskString& destination, const VoskString& parameter,
                     int&) override
    {
        m_kCalls.push_back(std::string(path.GetChars()) + "|" + destination.GetChars() + "|" +
                           parameter.GetChars());
    }
    std::vector<std::string> m_kCalls;
};

class VoskPreloadTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        UseEngineFileCreator();
    }
    void TearDown() override
    {
        CVoskIniFileSystem::PurgeUnused();
        AppSceneTest::TearDown();
    }
};

TEST_F(VoskPreloadTest, BatchesRunOnePerCallAcrossNumberingGaps)
{
    // An entry reads name, folder, parameter, and a blank or absent field falls back to the
    // section's defaults. "b.nif,,q" thus becomes nif/b.nif with q, while "c.nif,bitmaps" changes
    // the folder and keeps p.
    WriteFile("PreLoad.INI", "[Batch0]\nDestination=Geometry\nDefaultFolder=nif\nDefaultParam=p\n"
                             "0=a.nif\n1=b.nif,,q\n30=c.nif,bitmaps\n"
                             "[Batch3]\nDestination=Textures\n0=t.bmp\n"
                             "[Batch30]\n0=../escape.nif\n1=x.nif,c:\\windows\n2=ok.nif\n3=..\\up.nif\n"
                             "4=y.nif,nif\\..\\..\n5=/abs.nif\n6=z.nif,file:\n"
                             "[Batch60]\n0=never.nif\n");
    RecordingPreload preload;
    // A cursor of -1 only counts the batches. Nothing is handled, which is why the records can be
    // compared after the next call without clearing them first.
    int cursor = -1;
    ASSERT_TRUE(preload.Load("PreLoad.INI", cursor));
    EXPECT_EQ(cursor, 3) << "sections 0, 3 and 30; 60 lies past the limit";

    // From zero upwards, each call handles the batch at the cursor and advances it by one. The
    // result tells whether more batches remain, so the call for the last batch returns false
    // although it did its work.
    cursor = 0;
    EXPECT_TRUE(preload.Load("PreLoad.INI", cursor));
    EXPECT_EQ(cursor, 1);
    // Keys 0 and 1 raise the key limit to 45, so key 30 is found.
    const std::vector<std::string> first = {"nif/a.nif|Geometry|p", "nif/b.nif|Geometry|q",
                                            "bitmaps/c.nif|Geometry|p"};
    EXPECT_EQ(preload.m_kCalls, first);

    preload.m_kCalls.clear();
    EXPECT_TRUE(preload.Load("PreLoad.INI", cursor));
    EXPECT_EQ(preload.m_kCalls, std::vector<std::string>{"t.bmp|Textures|"});
    preload.m_kCalls.clear();
    EXPECT_FALSE(preload.Load("PreLoad.INI", cursor));
    EXPECT_EQ(cursor, 3);
    // Only key 2 passes. The others climb out with "..", start at the root, or name a drive or
    // scheme, in either the name or the folder. Defaults of Batch0 do not carry over, hence the
    // empty fields.
    EXPECT_EQ(preload.m_kCalls, std::vector<std::string>{"ok.nif||"}) << "names leaving the data are refused";

    int none = -1;
    EXPECT_FALSE(preload.Load("Missing.INI", none));
    EXPECT_EQ(none, 0);
}

TEST_F(VoskPreloadTest, SectionsPastTheGapAreNotFound)
{
    WriteFile("Gap.INI", "[Batch0]\n0=a.nif\n[Batch60]\n0=b.nif\n");
    RecordingPreload preload;
    // Counting mode again: Batch0 is found and Batch60 is not, so the total is 1.
    int cursor = -1;
    EXPECT_TRUE(preload.Load("Gap.INI", cursor));
    EXPECT_EQ(cursor, 1);
}

} // namespace
