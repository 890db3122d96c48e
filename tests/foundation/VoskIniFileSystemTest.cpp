/*
 * Drives the ini file system against real files in a temporary folder, through a file provider
 * that goes straight to the VFS. The fixture maps "file:" to the current directory and pushes a
 * creator, whose write budget lets a test make saves fail part-way. The tests follow a path from
 * opening through the list of open files, the kept texts and the saving by way of a temporary
 * file. The open list and the kept texts belong to one shared file system object, so state can
 * pass from test to test. Disk contents are compared byte for byte after saves, failed ones
 * included.
 */
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFileSync.h"
#include "support/TempDirFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A file provider straight over the virtual file system (the foundation's tests
// have no engine files); writes can be made to fail after a number of bytes.
class CVfsTestFile : public CVoskFileBase {
public:
    CVfsTestFile(const char* name, int mode, std::int64_t* writeBudget) : m_pBudget(writeBudget)
    {
        // The mode is an index: 0 reads, 1 creates, 2 appends. A mode outside that range leaves
        // the handle at -1, which IsGood reports as a failed open.
        static const int kModes[] = {VFS_MODE_READ, VFS_MODE_CREATE, VFS_MODE_APPEND};
        m_handle = mode >= 0 && mode <= 2 ? VfsOpen((std::string("file:") + name).c_str(), kModes[mode]) : -1;
    }
    ~CVfsTestFile() override
    {
        if (m_handle >= 0)
            VfsClose(m_handle);
    }
    bool IsGood() override { return m_handle >= 0; }
    std::int32_t GetSize() override { return m_handle >= 0 ? VfsGetStoredSize(m_handle) : -1; }
    std::uint32_t Read(void* buffer, std::uint32_t bytes) override
    {
        // VfsRead returns a signed count. A negative result must become 0, or the cast would turn
        // it into a huge number of bytes read.
        const int n = VfsRead(m_handle, buffer, static_cast<int>(bytes));
        return n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }
    std::uint32_t Write(const void* buffer, std::uint32_t bytes) override
    {
        std::uint32_t allowed = bytes;
        // A negative budget is never counted down, so -1 stays unlimited. Otherwise the write is
        // cut to what is left: with a budget of 10, a write of 30 bytes puts out 10, and the next
        // one puts out none. The caller sees the shortfall only in the returned count.
        if (*m_pBudget >= 0) {
            allowed = *m_pBudget < bytes ? static_cast<std::uint32_t>(*m_pBudget) : bytes;
            *m_pBudget -= allowed;
        }
        const int n = allowed ? VfsWrite(m_handle, buffer, static_cast<int>(allowed)) : 0;
        return n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }
    bool Flush() override { return m_handle >= 0; }
    bool Close() override
    {
        const bool ok = m_handle >= 0 && VfsClose(m_handle) == 0;
        // Clearing the handle keeps the destructor from closing it a second time. Another Close
        // then returns false.
        m_handle = -1;
        return ok;
    }

private:
    int m_handle;
    // Points into the creator, so one budget spans each file that creator opens, and the creator
    // must outlive them.
    std::int64_t* m_pBudget;
};

class CVfsTestCreator : public CVoskFileBaseCreator {
public:
    CVoskFileBase* Open(const char* name, int mode) override
    {
        // An object comes back even when the open failed; the caller has to ask IsGood.
        return new CVfsTestFile(name, mode, &m_writeBudget);
    }
    std::int64_t m_writeBudget = -1; // bytes that writes may still put out; -1 unlimited
};

class VoskIniFileSystemTest : public TempDirTest {
protected:
    // The base fixture runs first, and the prefix is added only after VfsShutdown, so the mapping
    // is made on a freshly shut down VFS. Paths given to the VFS and paths built from Dir() must
    // name the same files, or the disk checks would look in the wrong place.
    void SetUp() override
    {
        TempDirTest::SetUp();
        VfsShutdown();
        VfsAddPrefixDirectory("file:", ".\\");
        m_creator = new CVfsTestCreator;
        VoskPushFileProvider(m_creator.Get());
    }
    void TearDown() override
    {
        // The file system object outlives the test, so files nobody holds are dropped here, before
        // the VFS goes down. Write permission is global as well and is turned back on for the next
        // test.
        CVoskIniFileSystem::PurgeUnused();
        VfsSetWriteAllowed(true);
        VfsShutdown();
        TempDirTest::TearDown();
    }

    static bool IsOpen(const char* path)
    {
        // Looks only in the open list and opens nothing, so it can show that a file is gone. The
        // index output is optional.
        return CVoskIniFileSystem::GetInstance()->FindOpenFile(path, nullptr);
    }
    bool Exists(const std::string& relPath) const { return std::filesystem::exists(Dir() / relPath); }
    // Counts the direct entries of a folder, subfolders included. Tests expect 1 after a save to
    // show that no temporary file stayed behind. A missing folder makes the iterator throw.
    std::size_t FilesIn(const std::string& relFolder) const
    {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Dir() / relFolder)) {
            (void)entry;
            ++n;
        }
        return n;
    }

    CVoskRCPtr<CVfsTestCreator> m_creator;
};

// Kept texts last as long as the process: each test uses paths of its own.

TEST_F(VoskIniFileSystemTest, OnePathOneObject)
{
    WriteFile("data/ini/Same.ini", "[S]\nv=1\n");
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Same.ini");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetInt("S", "v", 0), 1);
    EXPECT_EQ(file->GetFileSystem(), CVoskIniFileSystem::GetInstance());
    EXPECT_STREQ(CVoskIniFileSystem::GetInstance()->GetName().GetChars(), "Default system");
    // The open list ignores letter case, so these spellings lead to the object opened first.
    EXPECT_EQ(CVoskIniFileSystem::GetFileRaw("DATA/INI/SAME.INI"), file);
    EXPECT_EQ(CVoskIniFileSystem::OpenEx("data/ini/same.ini", false), file);
    CVoskRCPtr<CVoskIniFile> held;
    CVoskIniFileSystem::OpenRef(held, "data/ini/same.INI");
    EXPECT_EQ(held.Get(), file);
    // Only the counted pointer adds a reference; the raw pointers returned by Open, GetFileRaw and
    // OpenEx do not. Releasing it below therefore destroys the file, and the raw pointer must not
    // be used afterwards.
    EXPECT_EQ(file->GetRefCount(), 1);
    // The open list compares texts: other slashes make a second object.
    CVoskIniFile* other = CVoskIniFileSystem::Open("data\\ini\\Same.ini");
    EXPECT_NE(other, file);
    EXPECT_EQ(other->GetInt("S", "v", 0), 1);
    // Starts at a value the search does not give, so the check for -1 proves that a failed search
    // writes the index.
    std::int32_t index = -2;
    EXPECT_FALSE(CVoskIniFileSystem::GetInstance()->FindOpenFile("data/ini/Nope.ini", &index));
    EXPECT_EQ(index, -1);

    // The last reference's release destroys the file and takes it off the list.
    held.Release();
    EXPECT_FALSE(IsOpen("data/ini/Same.ini"));
    EXPECT_TRUE(IsOpen("data\\ini\\Same.ini"));
}

TEST_F(VoskIniFileSystemTest, MissingPaths)
{
    const std::uint32_t before = CVoskIniFileSystem::GetInstance()->GetOpenFileCount();
    // With false as second argument a missing file gives null and leaves no entry in the open
    // list. GetFile below gives an empty file object for a missing path instead.
    EXPECT_EQ(CVoskIniFileSystem::OpenEx("data/ini/Missing1.ini", false), nullptr);
    EXPECT_EQ(CVoskIniFileSystem::GetInstance()->GetOpenFileCount(), before);
    EXPECT_FALSE(Exists("data/ini/Missing1.ini"));

    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::GetFile(file, "data/ini/Missing2.ini");
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file->GetSectionCount(), 0u);
    // Defaults filled in and saved create the file.
    std::filesystem::create_directories(Dir() / "data/ini");
    CVoskIniSection* section = file->GetSection("Audio");
    EXPECT_EQ(section->GetOrAddInt("Volume", 80), 80);
    EXPECT_FLOAT_EQ(section->GetOrAddFloat("Balance", 0.5f), 0.5f);
    // Save does not create folders, which is why the test made data/ini first.
    EXPECT_TRUE(file->Save());
    // The float default 0.5 is stored with two decimals, and a section ends with an empty line.
    EXPECT_EQ(ReadFile("data/ini/Missing2.ini"), "[Audio]\r\nVolume=80\r\nBalance=0.50\r\n\r\n");
    EXPECT_EQ(FilesIn("data/ini"), 1u); // no temporary file left
}

TEST_F(VoskIniFileSystemTest, KeptTextOutlivesFileAndDisk)
{
    // The Keep setting in the file's own text asks the file system to hold that text in memory
    // beyond the life of the file object.
    WriteFile("data/ini/Kept.ini", "// kept\n[CVoskIniFileSystem]\nKeep=1\n[S]\nv = 42\n");
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Kept.ini");
    ASSERT_NE(file, nullptr);
    const CVoskIniRawTextEntry* kept = CVoskIniFileSystem::GetInstance()->FindKeptText("DATA\\INI\\kept.ini");
    ASSERT_NE(kept, nullptr);
    // Nobody holds a counted reference, so the purge drops the object. With the disk file removed
    // as well, the next Open can only be served from the kept text.
    CVoskIniFileSystem::PurgeUnused();
    EXPECT_FALSE(IsOpen("data/ini/Kept.ini"));
    std::filesystem::remove(Dir() / "data/ini/Kept.ini");

    file = CVoskIniFileSystem::Open("data/ini/Kept.ini");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetInt("S", "v", 0), 42);
    // The kept texts compare as paths: another spelling finds the text too.
    CVoskIniFile* other = CVoskIniFileSystem::OpenEx("data\\ini\\KEPT.ini", false);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, file);
    EXPECT_EQ(other->GetInt("S", "v", 0), 42);

    // A text kept already is not replaced.
    file->GetSection("S")->GetEntry("v", "")->SetValue("7");
    EXPECT_FALSE(CVoskIniFileSystem::KeepText(file));
    // The value 7 lived only in the closed object. Opening again parses the kept text, which still
    // says 42.
    EXPECT_TRUE(CVoskIniFileSystem::CloseFile("data/ini/Kept.ini"));
    EXPECT_EQ(CVoskIniFileSystem::Open("data/ini/Kept.ini")->GetInt("S", "v", 0), 42);

    // A file without the setting is not kept.
    WriteFile("data/ini/NotKept.ini", "[CVoskIniFileSystem]\nKeep=0\n");
    CVoskIniFileSystem::Open("data/ini/NotKept.ini");
    EXPECT_EQ(CVoskIniFileSystem::GetInstance()->FindKeptText("data/ini/NotKept.ini"), nullptr);
}

TEST_F(VoskIniFileSystemTest, KeepTextStoresTheFileAsSaved)
{
    // Open, unlike OpenEx with false, gives an object for a path with no file on disk.
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Preload.ini");
    file->GetSection("S")->GetOrAddString("Name", "Value");
    // Stores what a save would write, CRLF line ends and closing empty line included, without
    // writing to disk. The second call returns false because the path has a kept text by then.
    EXPECT_TRUE(CVoskIniFileSystem::KeepText(file));
    EXPECT_FALSE(CVoskIniFileSystem::KeepText(file));
    CVoskIniTextBuffer text;
    ASSERT_TRUE(
        CVoskIniFileSystem::GetInstance()->FindKeptText("data/ini/Preload.ini")->GetText()->Unpack(text));
    EXPECT_EQ(std::string(text.GetData(), text.GetSize()), "[S]\r\nName=Value\r\n\r\n");
    EXPECT_TRUE(CVoskIniFileSystem::CloseFile("data/ini/preload.ini"));
    // The first call took the path off the open list, so there is nothing left to close.
    EXPECT_FALSE(CVoskIniFileSystem::CloseFile("data/ini/preload.ini"));
    EXPECT_STREQ(CVoskIniFileSystem::Open("data/ini/Preload.ini")->GetString("S", "Name", "").GetChars(),
                 "Value");
}

TEST_F(VoskIniFileSystemTest, CloseFileKeepsHoldersWorking)
{
    WriteFile("data/ini/Held.ini", "[S]\nv=1\n");
    CVoskRCPtr<CVoskIniFile> held;
    CVoskIniFileSystem::GetFile(held, "data/ini/Held.ini");
    EXPECT_TRUE(CVoskIniFileSystem::CloseFile("data/ini/HELD.ini"));
    // Closing takes the file off the list and cuts its link to the file system, but a counted
    // holder keeps the object and its values alive.
    EXPECT_EQ(held->GetFileSystem(), nullptr);
    EXPECT_EQ(held->GetInt("S", "v", 0), 1);

    WriteFile("data/ini/Held.ini", "[S]\nv=2\n");
    CVoskIniFile* again = CVoskIniFileSystem::Open("data/ini/Held.ini");
    EXPECT_NE(again, held.Get());
    EXPECT_EQ(again->GetInt("S", "v", 0), 2); // read anew
    held.Release();                           // destroys the closed file only
    // Both objects have the same path. Destroying the closed one must not take the newer one off
    // the list.
    EXPECT_TRUE(IsOpen("data/ini/Held.ini"));

    // PurgeUnused spares held files.
    CVoskRCPtr<CVoskIniFile> keep(again);
    CVoskIniFileSystem::Open("data/ini/Other.ini");
    CVoskIniFileSystem::PurgeUnused();
    EXPECT_TRUE(IsOpen("data/ini/Held.ini"));
    EXPECT_FALSE(IsOpen("data/ini/Other.ini"));
}

TEST_F(VoskIniFileSystemTest, CompressedTexts)
{
    std::string random;
    // A fixed seed gives the same text on each run.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Yields bytes from 1 to 255, so the text never contains a NUL.
        random += static_cast<char>(1 + (seed >> 16) % 255);
    }
    std::string repetitive;
    for (int i = 0; i < 4000; ++i)
        repetitive += "Key" + std::to_string(i % 10) + "=1.00\r\n";
    struct Case {
        std::string text;
        bool packed;
    };
    const Case cases[] = {
        {"", false},
        {std::string(31, 'a'), false}, // 32 bytes with the NUL: kept as it is
        {std::string(32, 'a'), true},
        {random, false}, // does not get smaller
        {repetitive, true},
    };
    for (const Case& c : cases) {
        CVoskCompressedText text(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(text.IsPacked(), c.packed) << c.text.size();
        // The unpacked size counts the closing NUL: a text of 32 letters reports 33. The size of
        // the unpacked buffer, checked below, leaves it out.
        EXPECT_EQ(text.GetUnpackedSize(), c.text.size() + 1);
        // The bound asks for real shrinking while leaving a few bytes for short texts: 32 letters
        // must pack into fewer than 26 bytes.
        if (c.packed)
            EXPECT_LT(text.GetStoredSize(), c.text.size() / 2 + 10);
        else
            EXPECT_EQ(text.GetData()[c.text.size()], 0);
        CVoskIniTextBuffer out;
        ASSERT_TRUE(text.Unpack(out));
        EXPECT_EQ(std::string(out.GetData(), out.GetSize()), c.text);
    }
}

TEST_F(VoskIniFileSystemTest, LargeFilesAreReadWhole)
{
    std::string text = "[CVoskIniFileSystem]\r\nKeep=true\r\n";
    for (int s = 0; s < 400; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            text += "Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\r\n";
    }
    text += "[Last]\r\nend=yes";
    ASSERT_GT(text.size(), 100000u);
    WriteFile("data/ini/Large.ini", text);
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Large.ini");
    // 400 numbered sections, the one with the Keep setting, and Last.
    EXPECT_EQ(file->GetSectionCount(), 402u);
    // Values are s * 100 + k, so section 399 with key 19 gives 39919. Reading a value near the end
    // shows that the text was not cut off.
    EXPECT_EQ(file->GetInt("Section399", "Key19", 0), 39919);
    EXPECT_STREQ(file->GetString("Last", "end", "").GetChars(), "yes");
    // Kept and opened again from memory.
    CVoskIniFileSystem::PurgeUnused();
    std::filesystem::remove(Dir() / "data/ini/Large.ini");
    file = CVoskIniFileSystem::Open("data/ini/Large.ini");
    EXPECT_EQ(file->GetInt("Section250", "Key3", 0), 25003);
    EXPECT_STREQ(file->GetString("Last", "end", "").GetChars(), "yes");
}

TEST_F(VoskIniFileSystemTest, FailedSavesKeepThePreviousFile)
{
    const std::string original = "[S]\r\nv=1\r\n\r\n";
    WriteFile("data/ini/Save.ini", original);
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Save.ini");
    // Built alongside the file, line by line in the order the keys are added, to give the exact
    // bytes and size of a complete save.
    std::string expected = "[S]\r\nv=1\r\n";
    for (int i = 0; i < 50; ++i) {
        const std::string key = "k" + std::to_string(i);
        file->GetSection("S")->GetOrAddInt(key.c_str(), i);
        expected += key + "=" + std::to_string(i) + "\r\n";
    }
    expected += "\r\n";

    // Writes that stop part-way, at the start or in the last bytes.
    const std::int64_t size = static_cast<std::int64_t>(expected.size());
    for (std::int64_t budget : {std::int64_t(0), std::int64_t(10), size / 2, size - 1}) {
        // Set anew for each round, since the writes of the round before used it up.
        m_creator->m_writeBudget = budget;
        EXPECT_FALSE(file->Save()) << budget;
        EXPECT_EQ(ReadFile("data/ini/Save.ini"), original) << budget;
        // A failed save must also remove its temporary file.
        EXPECT_EQ(FilesIn("data/ini"), 1u) << budget;
    }
    m_creator->m_writeBudget = -1;

    // A folder that does not exist, and a file system that allows no writing.
    CVoskIniFakeFile elsewhere("nofolder/Save.ini", "[S]\nv=2\n");
    EXPECT_FALSE(elsewhere.Save());
    EXPECT_FALSE(Exists("nofolder"));
    VfsSetWriteAllowed(false);
    EXPECT_FALSE(file->Save());
    EXPECT_EQ(ReadFile("data/ini/Save.ini"), original);
    VfsSetWriteAllowed(true);

    // The budget is the byte count of the expected text, so the save passes only if it writes no
    // more than that. Reaching 0 on the last write is not a failure.
    m_creator->m_writeBudget = size; // exactly enough
    ASSERT_TRUE(file->Save());
    EXPECT_EQ(ReadFile("data/ini/Save.ini"), expected);
    EXPECT_EQ(FilesIn("data/ini"), 1u);
}

// A setting or section name longer than a counted string is read cut short;
// saving would write the cut copy over the player's file, so nothing is saved.
TEST_F(VoskIniFileSystemTest, OverLongLinesAreNeverWrittenBackCut)
{
    const std::string longValue(std::size_t(VoskString::kMaxLength) + 10, 'x');
    const std::string longName(std::size_t(VoskString::kMaxLength) + 1, 'S');
    const std::string texts[] = {"[S]\nshort=1\nlong=" + longValue + "\n", "[" + longName + "]\nv=1\n",
                                 "[S]\n" + longValue + "=1\n"};
    for (const std::string& text : texts) {
        // The element's distance from the start of the array is its index, giving Long0, Long1 and
        // Long2. Separate paths keep the cases from sharing an open file.
        const std::string path = "data/ini/Long" + std::to_string(&text - texts) + ".ini";
        WriteFile(path, text);
        CVoskIniFile* file = CVoskIniFileSystem::Open(path.c_str());
        ASSERT_NE(file, nullptr);
        // Zero means that no line was cut; another value marks the file as unfit for saving.
        EXPECT_NE(file->GetFirstCutLine(), 0u) << path;
        // Changes the file in memory, so a save that went through would show in the text on disk.
        file->GetSection("S")->GetOrAddInt("added", 7);
        EXPECT_FALSE(file->Save()) << path;
        EXPECT_EQ(ReadFile(path), text) << path;
    }
    // Exactly as long as a setting may be: kept whole and saved.
    const std::string fits = "[S]\nk=" + std::string(std::size_t(VoskString::kMaxLength) - 2, 'y') + "\n";
    // The key and equals sign take two characters and the value kMaxLength - 2, so the line is
    // exactly kMaxLength long.
    WriteFile("data/ini/Fits.ini", fits);
    CVoskIniFile* file = CVoskIniFileSystem::Open("data/ini/Fits.ini");
    EXPECT_EQ(file->GetFirstCutLine(), 0u);
    EXPECT_TRUE(file->Save());
    EXPECT_NE(ReadFile("data/ini/Fits.ini").find(fits.substr(4, 100)), std::string::npos);
}

// What the fake flush saw: each path and the saved file's text at that moment.
std::vector<std::pair<std::string, std::string>> g_syncs;
std::string g_syncWatched;
bool g_syncFails = false;

// Stands in for the platform's flush. It is a plain function, so it shares its state with the test
// through globals. Reading the watched file at each call shows whether the rename had happened by
// then.
bool RecordSync(const char* path)
{
    std::ifstream in(g_syncWatched, std::ios::binary);
    g_syncs.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
    return !g_syncFails;
}

TEST_F(VoskIniFileSystemTest, SaveFlushesTheNewFileBeforeTheRenameAndTheFolderAfter)
{
    const std::string original = "[S]\r\nv=1\r\n\r\n";
    WriteFile("data/ini/Sync.ini", original);
    g_syncWatched = (Dir() / "data/ini/Sync.ini").string();
    PlatformSetSyncFunction(RecordSync);
    CVoskIniFakeFile file("data/ini/Sync.ini", "[S]\nv=2\n");

    g_syncs.clear();
    g_syncFails = false;
    ASSERT_TRUE(file.Save());
    // Exactly two flushes, in order: the temporary file while the old text is still in place, then
    // the folder once the new text is there.
    ASSERT_EQ(g_syncs.size(), 2u);
    EXPECT_NE(g_syncs[0].first.find("Sync.~ini"), std::string::npos) << g_syncs[0].first;
    EXPECT_EQ(g_syncs[0].second, original);
    EXPECT_EQ(g_syncs[1].second, "[S]\r\nv=2\r\n\r\n"); // the folder, after the rename

    // A flush the device refuses fails the save and keeps the old file.
    g_syncFails = true;
    CVoskIniFakeFile again("data/ini/Sync.ini", "[S]\nv=3\n");
    EXPECT_FALSE(again.Save());
    EXPECT_EQ(ReadFile("data/ini/Sync.ini"), "[S]\r\nv=2\r\n\r\n");
    EXPECT_EQ(FilesIn("data/ini"), 1u);
    // The flush function is set for the whole process, so it is put back for later tests.
    PlatformSetSyncFunction(nullptr);
}

TEST_F(VoskIniFileSystemTest, SaveReplacesTheFileUnderItsOwnLetterCase)
{
    WriteFile("data/Ini/Mixed.INI", "[Old]\r\n");
    CVoskIniFakeFile file("data/ini/mixed.ini", "[New]\nk=v\n");
    ASSERT_TRUE(file.Save());
    // Path and disk name differ only in letter case. The save must replace the existing file and
    // keep its spelling, not add a second one.
    EXPECT_EQ(FilesIn("data/Ini"), 1u);
    EXPECT_EQ(ReadFile("data/Ini/Mixed.INI"), "[New]\r\nk=v\r\n\r\n");
    EXPECT_STREQ(CVoskIniFileWriter::MakeTempName("data/ini/a.ini").GetChars(), "data/ini/a.~ini");
    // The tilde goes in front of the extension. A dot in a folder name does not count as one, so a
    // name without an extension gets ".~" at its end.
    EXPECT_STREQ(CVoskIniFileWriter::MakeTempName("data.d/Settings").GetChars(), "data.d/Settings.~");
}

} // namespace
