// Ini files read and saved through the engine's file creator, as the running
// program does it.
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <filesystem>
#include <string>

namespace {

// Sends ini files through CVoskNiFileCreator, with "file:" mapped to the current directory. The
// file system setup is shared state, so it is shut down before and after each test.
class VoskIniNiFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        VfsShutdown();
        VfsAddPrefixDirectory("file:", ".\\");
        VfsSetWriteAllowed(true);
        VoskPushFileProvider(new CVoskNiFileCreator);
    }
    void TearDown() override
    {
        CVoskIniFileSystem::PurgeUnused();
        // The test ends with writing switched off, which must not carry over to the next one.
        VfsSetWriteAllowed(true);
        VfsShutdown();
        TempDirTest::TearDown();
    }
};

TEST_F(VoskIniNiFileTest, ReadChangeAndSave)
{
    std::string text = "; a comment line is no setting\r\n[Display]\r\nWidth = 800\r\n";
    for (int i = 0; i < 6000; ++i)
        text += "Filler" + std::to_string(i) + "=" + std::string(10, 'x') + "\r\n";
    text += "Last=1";
    ASSERT_GT(text.size(), 65513u);
    WriteFile("data/ini/NiGame.ini", text);

    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::GetFile(file, "data/ini/NiGame.ini");
    ASSERT_EQ(file->GetSectionCount(), 1u);
    // Names are found regardless of case, and the default 0 would expose a miss.
    EXPECT_EQ(file->GetInt("display", "width", 0), 800);
    EXPECT_EQ(file->GetInt("Display", "Last", 0), 1);
    // 6000 fillers plus Width and Last; the comment line is not counted.
    EXPECT_EQ(file->GetSectionAt(0)->GetEntryCount(), 6002u);

    file->GetSection("Display")->GetEntry("Width", "")->SetValue("1024");
    ASSERT_TRUE(file->Save());
    const std::string saved = ReadFile("data/ini/NiGame.ini");
    // Saving writes the parsed settings, not the original text: the comment and the spaces around
    // '=' are gone, and the last line gains its line end and a blank line.
    EXPECT_EQ(saved.substr(0, 32), "[Display]\r\nWidth=1024\r\nFiller0=x");
    EXPECT_EQ(saved.substr(saved.size() - 13), "x\r\nLast=1\r\n\r\n");

    // Without write permission the save fails and the file stays as it was.
    VfsSetWriteAllowed(false);
    file->GetSection("Display")->GetEntry("Width", "")->SetValue("640");
    EXPECT_FALSE(file->Save());
    EXPECT_EQ(ReadFile("data/ini/NiGame.ini"), saved);
    // Counting the directory's entries shows that the failed save left no additional file behind.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir() / "data/ini")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

} // namespace
