// Application preload: destinations by name, errors counted without stopping,
// and the settings texts kept by the ini file system.
#include "app/frame/AppPreload.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiTextureCache.h"
#include "foundation/VoskIniFileSystem.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

class AppPreloadTest : public EngineFileTest {};

TEST_F(AppPreloadTest, EntriesGoToTheirCachesAndUnknownOnesCountAsErrors)
{
    CVoskRCPtr<CVoskNiGeometryCache> physics = new CVoskNiGeometryCache("p", false, false);
    CVoskRCPtr<CVoskNiGeometryCache> misc = new CVoskNiGeometryCache("m", false, false);
    CVoskRCPtr<CVoskNiTextureCache> textures = new CVoskNiTextureCache("t");
    CAppPreload preload(physics.Get(), misc.Get(), textures.Get());

    // The folder comes out in lower case under data/, so "ini" and "a.ini" give data/ini/a.ini,
    // and "Nif" with "x.nif" gives data/nif/x.nif.
    EXPECT_STREQ(preload.ResolvePath(VoskString("a.ini"), VoskString("ini")).GetChars(), "data/ini/a.ini");
    EXPECT_STREQ(preload.ResolvePath(VoskString("x.nif"), VoskString("Nif")).GetChars(), "data/nif/x.nif");

    int errors = 0;
    preload.HandleEntry(VoskString("data/ini/a.ini"), VoskString("Bogus"), VoskString(), errors);
    EXPECT_EQ(errors, 1);
    // The count is the caller's and HandleEntry only adds to it. This call and the next add one
    // each to the 1 already there, which makes 3, and the physics cache is left without an entry.
    preload.HandleEntry(VoskString("data/nif/missing.nif"), VoskString("physicsgeomcache"), VoskString("Obj"),
                        errors);
    preload.HandleEntry(VoskString("data/nif/missing.nif"), VoskString("MiscNifCache"), VoskString("Obj"),
                        errors);
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(physics->GetEntryCount(), 0u);

    // A list of batches: the unknown destination does not stop the next batch.
    WriteFile("data/ini/kept.ini", "[A]\r\nkey=value\r\n");
    WriteFile("data/ini/PreLoad.INI",
              "[Batch0]\r\nDestination=Bogus\r\n0=x.ini\r\n"
              "[Batch1]\r\nDestination=INIRawText\r\nDefaultFolder=ini\r\n0=kept.ini\r\n");
    // With a cursor of -1 one call goes through the list and leaves the cursor at 2, one past
    // Batch1. It returns true although Batch0 names an unknown destination.
    int cursor = -1;
    EXPECT_TRUE(preload.Load("data/ini/PreLoad.INI", cursor));
    EXPECT_EQ(cursor, 2);
    // From 0 the same variable has to be passed again, because it carries the position from call
    // to call; here the second call returns false.
    cursor = 0;
    EXPECT_TRUE(preload.Load("data/ini/PreLoad.INI", cursor));
    EXPECT_FALSE(preload.Load("data/ini/PreLoad.INI", cursor));
    // The key is the resolved path, folder included, not the bare kept.ini that the batch lists.
    EXPECT_NE(CVoskIniFileSystem::GetInstance()->FindKeptText("data/ini/kept.ini"), nullptr);
}

} // namespace
