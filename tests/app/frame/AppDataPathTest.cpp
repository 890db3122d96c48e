// Data paths of every folder kind (the frame's rule and the game's folders),
// resource mounting order, options of the main settings file and the texture
// reduction rule they drive.
#include "app/frame/AppDataPath.h"
#include "app/frame/AppDataManagerBase.h"
#include "app/frame/AppOptions.h"
#include "app/frame/AppRenderOptions.h"
#include "app/frame/Game.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Two tracks whose file names are in lower case, so lookups written in other cases show that case
// is ignored. GetTrack does not check its index; callers must stay below GetTrackCount, which has
// to match both arrays.
class TrackData : public CAppDataManagerBase {
public:
    VoskString GetLanguageName() const override { return VoskString("english"); }
    std::uint32_t GetTrackCount() const override { return 2; }
    bool GetTrack(std::uint32_t index, VoskString& fileName, VoskString& folder) const override
    {
        static const char* const files[] = {"city.opt", "abc.opt"};
        static const char* const folders[] = {"City01", "Desert"};
        fileName = files[index];
        folder = folders[index];
        return true;
    }
};

std::string Resolve(const char* name, const char* kind, const CAppDataManagerBase* data)
{
    VoskString out;
    CGame::ResolveGamePath(out, VoskString(name), kind, data);
    return out.GetChars();
}

TEST(AppDataPathTest, EveryFolderKindResolves)
{
    TrackData data;
    // The file name keeps its spelling in each row, while the folder depends on the kind: "Nif"
    // and "Ini" give lower-case folders, but a kind without a rule, such as "Vehicle" or "Other",
    // is used as written. An unknown track has an empty folder name, which leaves the double slash
    // in "data/tracks//nowhere.opt".
    const struct {
        const char* name;
        const char* kind;
        const char* path;
    } cases[] = {
        // The frame's rule.
        {"Korvu04.ini", "root", "Korvu04.ini"},
        {"Korvu04.ini", "ROOT", "Korvu04.ini"},
        {"sky.nif", "bitmaps", "data/bitmaps/sky.nif"},
        {"car.nif", "Nif", "data/nif/car.nif"},
        {"PreLoad.INI", "Ini", "data/ini/PreLoad.INI"},
        {"SoundGroups.ini", "Sound", "data/Sound/SoundGroups.ini"},
        {"anything", "Other", "data/Other/anything"},
        // The game's folders, whatever case the kind is written in.
        {"ABC.opt", "Tracks", "data/tracks/Desert/ABC.opt"},
        {"abc.ini", "tracks", "data/tracks/Desert/abc.ini"},
        {"City.OPT", "TRACKS", "data/tracks/City01/City.OPT"},
        {"nowhere.opt", "Tracks", "data/tracks//nowhere.opt"},
        {"Langstrings.INI", "TextLanguage", "data/text/english/Langstrings.INI"},
        {"speech.wav", "soundlanguage", "data/sound/english/speech.wav"},
        {"main.nif", "MenuNif", "data/menu/main.nif"},
        {"main.ini", "MenuIni", "data/menu/main.ini"},
        {"car1.bmp", "Thumbnail", "data/menu/thumbs/car1.bmp"},
        {"car1.bmp", "Pictures", "data/menu/Pictures/car1.bmp"},
        // Listed folders without a rule of their own fall back to the frame's.
        {"Car_1.ini", "Vehicle", "data/Vehicle/Car_1.ini"},
        {"x.ini", "Ini", "data/ini/x.ini"},
        {"x.nif", "Nif", "data/nif/x.nif"},
        {"INTRO.avi", "Video", "data/Video/INTRO.avi"},
        // The menus' scenes, settings files and background pictures.
        {"ScrMain.nif", "Menu", "data/Menu/ScrMain.nif"},
        {"Back.nif", "menu/Img", "data/menu/Img/Back.nif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        EXPECT_EQ(Resolve(c.name, c.kind, &data), c.path);
    }
    // Without a data manager there are no tracks and no language.
    EXPECT_EQ(Resolve("abc.opt", "Tracks", nullptr), "data/tracks//abc.opt");
    // A null data manager is allowed: the language comes out empty and its slash stays, just as
    // for an unknown track.
    EXPECT_EQ(Resolve("a.ini", "TextLanguage", nullptr), "data/text//a.ini");
}

TEST(AppDataPathTest, TrackFolderCutsAtTheFirstEndingOnly)
{
    TrackData data;
    // Only the part before the first ending is compared, so "abc.OPT.bak" and "ABC.ini" both come
    // down to abc and find "abc.opt". The name "ab" shows that the beginning of a track's name is
    // not enough.
    EXPECT_STREQ(CGame::FindTrackFolder(VoskString("abc.OPT.bak"), &data).GetChars(), "Desert");
    EXPECT_STREQ(CGame::FindTrackFolder(VoskString("ABC.ini"), &data).GetChars(), "Desert");
    EXPECT_STREQ(CGame::FindTrackFolder(VoskString("ab"), &data).GetChars(), "");
}

// A failed open gives a marker text instead of an empty string, so a missing file cannot be taken
// for an empty one. Handle 0 is valid; only negative values mean failure.
std::string ReadPath(const char* path)
{
    const int handle = VfsOpen(path, VFS_MODE_READ);
    if (handle < 0)
        return "<missing>";
    std::string out(static_cast<std::size_t>(VfsGetSize(handle)), '\0');
    VfsRead(handle, out.data(), static_cast<int>(out.size()));
    VfsClose(handle);
    return out;
}

class AppMountTest : public TempDirTest {};

TEST_F(AppMountTest, ProgramFolderIsSearchedBeforeTheArchive)
{
    WriteFile("data/ini/a.ini", "loose");
    ASSERT_TRUE(archive_test::WriteArchive113(
        "Korvu04", {{"data/ini/a.ini", "archived"}, {"data/ini/b.ini", "only archived"}}));
    // The result counts what was mounted: 2 is the folder and the archive, 1 the folder alone, and
    // 0 nothing, as the other mounting tests show.
    EXPECT_EQ(AppMountResources(4, VoskString("Korvu04")), 2);
    EXPECT_EQ(ReadPath("file:data/ini/a.ini"), "loose");
    EXPECT_EQ(ReadPath("file:DATA/Ini/B.INI"), "only archived");
    // The data roots are never written: no file is created, opened for
    // writing, replaced or removed under "file:".
    for (int mode : {VFS_MODE_CREATE, VFS_MODE_WRITE, VFS_MODE_READWRITE, VFS_MODE_APPEND}) {
        EXPECT_EQ(VfsOpen("file:new.txt", mode), -1) << mode;
        EXPECT_EQ(VfsOpen("file:data/ini/a.ini", mode), -1) << mode;
        // Read straight after the refused open, because a later call may replace the last error.
        EXPECT_EQ(VfsGetLastError(), VFS_ERR_WRITE_DENIED);
    }
    EXPECT_FALSE(std::filesystem::exists(Dir() / "new.txt"));
    // The path has no "file:" prefix here, yet the removal is refused too; leaving out the prefix
    // is no way round the rule.
    EXPECT_FALSE(VoskRemoveFile("data/ini/a.ini"));
    EXPECT_FALSE(VoskMakeFileWritable("file:data/ini/a.ini"));
    EXPECT_FALSE(VoskMoveFileAside("data/ini/a.ini", "data/ini/c.ini"));
    // The temporary file is put in place first, so the replacement below is refused because of its
    // target and not for want of a source.
    WriteFile("data/ini/a.~ini", "new");
    EXPECT_FALSE(VoskReplaceFileWithTemp("data/ini/a.~ini", "data/ini/a.ini"));
    EXPECT_EQ(ReadPath("file:data/ini/a.ini"), "loose");
    const int handle = VfsOpen("file:data/ini/a.ini", VFS_MODE_READ);
    EXPECT_GE(handle, 0);
    VfsClose(handle);
    // Another prefix over the same folder stays writable (the player's own
    // folders may lie anywhere).
    ASSERT_EQ(VfsAddPrefixDirectory("save:", (Dir().string() + "/").c_str()), 0);
    const int mine = VfsOpen("save:mine.txt", VFS_MODE_CREATE);
    EXPECT_GE(mine, 0);
    VfsClose(mine);
}

TEST_F(AppMountTest, MissingArchiveLeavesTheFolderAndOtherModesMountNothing)
{
    WriteFile("data/ini/a.ini", "loose");
    EXPECT_EQ(AppMountResources(4, VoskString("Korvu04")), 1);
    EXPECT_EQ(ReadPath("file:data/ini/a.ini"), "loose");
    EXPECT_EQ(AppMountResources(7, VoskString("Korvu04")), 0);
}

TEST_F(AppMountTest, DiscModesSearchTheArchiveFirstAndRefuseWriting)
{
    EXPECT_EQ(AppMountResources(1, VoskString("Korvu04")), 1); // the folder; no archive there
    EXPECT_LT(VfsOpen("file:new.txt", VFS_MODE_CREATE), 0);
    // The mount in disc mode switched writing off for the whole process, not just for this test.
    // Without this line, later tests that create files through the VFS would fail.
    VfsSetWriteAllowed(true);
}

// ---------------------------------------------------------------- options

class AppOptionsTest : public TempDirTest {
protected:
    void TearDown() override
    {
        // The overrides and the quality level are global and outlive a test. They are reset here
        // so that the next test can read its own switches; the loop takes off levels left by a
        // test that ended between a push and its pop.
        AppResetTextureQualityOverrides();
        while (GetTextureQuality() != 0)
            PopTextureQuality();
        TempDirTest::TearDown();
    }
};

TEST_F(AppOptionsTest, MissingOptionsAreAddedWithTheirDefaults)
{
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString("Korvu04.ini"), VoskString("[General]\nDisableSound=1\n"));
    SAppGeneralOptions general;
    AppReadGeneralOptions(*ini, general);
    EXPECT_TRUE(general.bDisableSound);
    EXPECT_FALSE(general.bScreenShotMode);
    // The fallback "?" would come back if the key were still missing, so "0" proves that reading
    // the options also wrote the default into the settings.
    EXPECT_STREQ(ini->GetString("General", "ScreenShotMode", "?").GetChars(), "0");
    EXPECT_STREQ(ini->GetString("General", "EnableScreenShot", "?").GetChars(), "0");

    CAppRenderOptions render;
    // Starts at the opposite of the default, so the 1 expected below must come from Read and not
    // from the constructor.
    render.m_ucWorldSpaceEnvMapping = 0;
    render.Read(*ini);
    EXPECT_EQ(render.m_ucMipMapByDefault, 1);
    EXPECT_EQ(render.m_ucWorldSpaceEnvMapping, 1);
    EXPECT_EQ(render.m_ucShowDialog, 0);
    EXPECT_STREQ(ini->GetString("RenderOptionsGeneral", "MipMapByDefault", "?").GetChars(), "1");
    EXPECT_STREQ(ini->GetString("RenderOptionsPC", "WorldSpaceEnvMapping", "?").GetChars(), "1");
    // Unlike the two keys above, this one is added with an empty value, which counts as off.
    EXPECT_STREQ(ini->GetString("RenderOptionsPC", "ShowDialog", "?").GetChars(), "");

    // The same object is read again with both values reversed, which shows that a key in the file
    // replaces what an earlier Read left behind.
    CVoskRCPtr<CVoskIniFile> set = new CVoskIniFakeFile(
        VoskString("x.ini"), VoskString("[RenderOptionsPC]\nShowDialog=1\nWorldSpaceEnvMapping=0\n"));
    render.Read(*set);
    EXPECT_EQ(render.m_ucShowDialog, 1);
    EXPECT_EQ(render.m_ucWorldSpaceEnvMapping, 0);
}

TEST_F(AppOptionsTest, TextureReductionFollowsTheOverridesOfTheMainSettings)
{
    // No override: only the cap on the larger side, whatever the level.
    CVoskRCPtr<CVoskIniFile> none = new CVoskIniFakeFile(VoskString("Korvu04.ini"), VoskString(""));
    AppReadTextureQualityOverrides(*none);
    EXPECT_FALSE(IsTextureQualityForced());
    EXPECT_STREQ(none->GetString("General", "OverrideTextureQualityLow", "?").GetChars(), "");
    for (unsigned int level : {0u, 2u, 4u}) {
        PushTextureQuality(level);
        // The larger side is brought down to 256: 512 / 256 gives 2, 1024 / 256 gives 4, and 256 x
        // 256 stays as it is. The level pushed makes no difference without an override.
        EXPECT_EQ(GetTextureReductionFactor(512, 512), 2u);
        EXPECT_EQ(GetTextureReductionFactor(256, 1024), 4u);
        EXPECT_EQ(GetTextureReductionFactor(256, 256), 1u);
        PopTextureQuality();
    }

    // The switches are read once per run.
    CVoskRCPtr<CVoskIniFile> normal = new CVoskIniFakeFile(
        VoskString("Korvu04.ini"), VoskString("[General]\nOverrideTextureQualityNormal=1\n"));
    // The first read, which found no override, still holds, so this file's switch has no effect
    // until the reset below.
    AppReadTextureQualityOverrides(*normal);
    EXPECT_FALSE(IsTextureQualityForced());
    AppResetTextureQualityOverrides();
    AppReadTextureQualityOverrides(*normal);
    EXPECT_TRUE(IsTextureQualityNormalOverride());
    PushTextureQuality(2);
    // With the normal override, level 2 divides by up to 4 but stops at a side of 32: 128 / 4 =
    // 32, 64 / 2 = 32, and 32 is left alone.
    EXPECT_EQ(GetTextureReductionFactor(64, 64), 2u);
    EXPECT_EQ(GetTextureReductionFactor(128, 128), 4u);
    EXPECT_EQ(GetTextureReductionFactor(32, 32), 1u);
    PopTextureQuality();

    // Both set: the low override lowers level 1 to 0.
    AppResetTextureQualityOverrides();
    CVoskRCPtr<CVoskIniFile> both = new CVoskIniFakeFile(
        VoskString("Korvu04.ini"),
        VoskString("[General]\nOverrideTextureQualityNormal=1\nOverrideTextureQualityLow=1\n"));
    AppReadTextureQualityOverrides(*both);
    PushTextureQuality(1);
    // At level 0 nothing is divided for quality, and 256 is not above the cap, so the factor is 1.
    EXPECT_EQ(GetTextureReductionFactor(256, 256), 1u);
    PopTextureQuality();

    // One side over 4096 is enough, however small the other is; 4096 itself is still allowed.
    EXPECT_TRUE(IsBeyondTextureSizeLimit(4097, 16));
    EXPECT_FALSE(IsBeyondTextureSizeLimit(4096, 4096));
}

TEST(AppGameTest, FontListsEndAtTheFirstMissingOrEmptyKey)
{
    // The keys are counted up from 0. In "Fonts" key 2 is missing, so 3=late.ini is not reached;
    // in "GameFonts" key 1 is there but empty, which hides 2=b.ini in the same way.
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("Korvu04.ini"),
        VoskString("[Fonts]\n0=deffont.ini\n1=small.ini\n3=late.ini\n[GameFonts]\n0=a.ini\n1=\n2=b.ini\n"));
    std::vector<std::string> fonts;
    CGame::ForEachFontName(*ini, "Fonts", CGame::kMaxGameFonts,
                           [&](const VoskString& name) { fonts.push_back(name.GetChars()); });
    EXPECT_EQ(fonts, (std::vector<std::string>{"deffont.ini", "small.ini"}));
    // The callback appends, so the names of the first section have to go before the second is
    // read.
    fonts.clear();
    CGame::ForEachFontName(*ini, "GameFonts", CGame::kMaxGameFonts,
                           [&](const VoskString& name) { fonts.push_back(name.GetChars()); });
    EXPECT_EQ(fonts, (std::vector<std::string>{"a.ini"}));
    // Reading adds no keys.
    EXPECT_EQ(ini->FindSection("Fonts")->GetEntryCount(), 3u);
}

TEST(AppGameTest, ExtraRootsComeFromTheSettingsThenTheCommandLine)
{
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("Korvu04.ini"),
        VoskString("[General]\nDataRoot0=/media/disc\nDataRoot1=/opt/extra\nDataRoot3=x\n"));
    // "PC" is passed over, "-root" takes the word after it as a folder, and the last "-ROOT" has
    // no word after it and adds nothing. With DataRoot2 missing from the settings, DataRoot3 is
    // not reached, which leaves three roots.
    CVoskArray<VoskString> words;
    for (const char* w : {"PC", "-root", "/srv/data", "-ROOT"})
        words.Add(VoskString(w));
    CVoskArray<VoskString> roots;
    CGame::GetExtraRoots(roots, ini.Get(), words);
    ASSERT_EQ(roots.GetSize(), 3u);
    EXPECT_STREQ(roots[0].GetChars(), "/media/disc");
    EXPECT_STREQ(roots[1].GetChars(), "/opt/extra");
    EXPECT_STREQ(roots[2].GetChars(), "/srv/data");
}

} // namespace
