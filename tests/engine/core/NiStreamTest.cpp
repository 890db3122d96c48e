/*
 * Tests loading and saving of scene files through NiStream: header and version, records, links,
 * errors, progress calls, textures and file search. Small test classes stand for one kind of
 * record or failure each, and RegisterTestClasses makes the loadable ones known by name.
 * SceneFileBuilder produces valid, broken or expected bytes, which the tests pass to a stream or
 * compare with what one wrote. The last error, loaders, progress settings and old-file hook are
 * static and so shared between tests, which is why changed settings are put back. NiStreamTest
 * also compares the live object count before and after, so a leaked object fails the test.
 */
#include "engine/core/NiStream.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiStreamOptions.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiTimeController.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskString.h"
#include "foundation/VoskVfs.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"
#include "support/ScopedLoaders.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = SceneFileBuilder;
// The link value for no object; it ends a list or leaves a slot empty. Other link values are
// record positions in the file, counted from 0.
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

// A streamable named object: the named-object record and nothing more.
class TestNamed : public NiObjectNET {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestNamed; }
    // Only picks the class to create; the contents come from CopyInto, since TestNamed adds no
    // fields of its own.
    NiObject* CreateCopy() override
    {
        TestNamed* copy = new TestNamed;
        CopyInto(copy);
        return copy;
    }
};
NiImplementTypeRecord(TestNamed, NiObjectNET);

// Counts the objects read, for placing progress calls.
unsigned int g_objectsRead = 0;
class TestCounted : public NiObject {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestCounted; }
    void ReadFromStream(NiStream& stream) override
    {
        NiObject::ReadFromStream(stream);
        // Counted once the object's record is read, so a progress call made after the object at
        // index i sees i + 1.
        ++g_objectsRead;
    }
};
NiImplementTypeRecord(TestCounted, NiObject);

// A record with a flag the engine cannot read past (as a scene object's
// bounding volume): the record fails the load.
class TestVolume : public NiObject {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestVolume; }
    void ReadFromStream(NiStream& stream) override
    {
        NiObject::ReadFromStream(stream);
        unsigned char hasVolume = 0;
        stream.Read(hasVolume);
        // The flag counts only if it was really read. A file that ends here has already failed the
        // stream, and must not be reported as a bad record instead.
        if (!stream.HasFailed() && hasVolume)
            stream.Fail(NiStream::ERROR_BAD_RECORD, "bounding volume");
    }
};
NiImplementTypeRecord(TestVolume, NiObject);

// Fails the load from its last phase, where no stream is passed in.
class TestLateFailure : public NiObject {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestLateFailure; }
    void FinishStreamLoad() override
    {
        // The load is still running here, so the stream can be found through GetActiveStream.
        // ASSERT_NE returns from this void function on failure, so the next line does not run with
        // a null stream.
        ASSERT_NE(NiStream::GetActiveStream(), nullptr);
        NiStream::GetActiveStream()->Fail(NiStream::ERROR_BAD_GRAPH, "late");
    }
};
NiImplementTypeRecord(TestLateFailure, NiObject);

// Links to a variable number of objects of any class, plainly (no ownership).
class TestLinkList : public NiObject {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestLinkList; }
    void ReadFromStream(NiStream& stream) override
    {
        NiObject::ReadFromStream(stream);
        // Only the IDs are read now, because a link may point at a record further on in the file.
        // ResolveLinks turns them into objects later.
        stream.ReadLinkIDList();
    }
    void ResolveLinks(NiStream& stream) override
    {
        // The count must be taken before the links it covers, and exactly that many must be
        // fetched. Fetching more or fewer would shift the links of the objects resolved after this
        // one.
        unsigned int count = stream.TakeLinkIDCount();
        for (unsigned int i = 0; i < count; ++i)
            m_links.push_back(stream.GetNextLinkedObject());
    }
    // Counted references, in file order. An object that nothing else owns stays alive through this
    // list, and null links keep their place in it.
    std::vector<NiPointer<NiObject>> m_links;
};
NiImplementTypeRecord(TestLinkList, NiObject);

// Writes a link to an object it never registered.
class TestBadSaver : public NiObject {
public:
    // There is no Create function because this class is only saved. It does not register m_spOther
    // with the stream either, so no ID exists for the link written below.
    NiDeclareTypeRecord void WriteToStream(NiStream& stream) const override
    {
        NiObject::WriteToStream(stream);
        stream.WriteLinkID(m_spOther);
    }
    NiPointer<NiObject> m_spOther;
};
NiImplementTypeRecord(TestBadSaver, NiObject);

// A streamable controller: the controller record alone.
class TestChainController : public NiTimeController {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new TestChainController; }
    void UpdateAtTime(float) override {}
    // Accepts every target, so a controller test can attach it to a plain TestNamed.
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
};
NiImplementTypeRecord(TestChainController, NiTimeController);

// The least that makes a texture object: the size functions return 0 because the file map test
// looks only at identity and reference counts.
class TestTexture : public NiTexture {
public:
    unsigned int GetWidth() const override { return 0; }
    unsigned int GetHeight() const override { return 0; }
};

// The names must match the class names written into the files, since a loader is found by exact
// name. TestBadSaver and TestTexture are absent because no test loads them from a stream.
void RegisterTestClasses(ScopedLoaders& loaders)
{
    NiRegisterEngineClasses();
    loaders.Register("TestNamed", TestNamed::Create);
    loaders.Register("TestCounted", TestCounted::Create);
    loaders.Register("TestVolume", TestVolume::Create);
    loaders.Register("TestLateFailure", TestLateFailure::Create);
    loaders.Register("TestLinkList", TestLinkList::Create);
    loaders.Register("TestChainController", TestChainController::Create);
}

// A controller record: next, flags, frequency, phase, key times, target.
B& ControllerRecord(B& builder, std::uint32_t next, std::uint32_t target)
{
    // Changes the builder in place and returns it, so a caller may chain further calls or ignore
    // the result. The record has no field names, so the order of these calls is the layout.
    return builder.Object("TestChainController").Link(next).U16(12).F32(1).F32(0).F32(0).F32(1).Link(target);
}

using sceneio::LoadBytes;
using sceneio::SaveBytes;

// A small valid scene: a named object with two extra-data elements.
std::string SmallScene(std::uint32_t version = B::kVersion)
{
    // Records are numbered as they are added: Root is 0 and links to the string at 1, which links
    // to the raw bytes at 2, where kNull ends the list. Only record 0 is top-level, so the other
    // two are kept through it.
    return B(version)
        .Object("TestNamed")
        .NamedFields("Root", 1)
        .StringExtraData("[Car]\nMass=1200\n", 2)
        .ExtraData("\x01\x02\x03", kNull)
        .TopLevel({0})
        .Build();
}

// Fixture for tests that work on bytes in memory. It takes the live object count before the test
// body and compares it afterwards, when the body's own streams and pointers have been destroyed.
class NiStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses(m_kLoaders);
        // Taken after registration, so objects that registering may create belong to the baseline
        // and are not mistaken for leaks.
        m_liveBefore = NiRefObject::GetTotalObjectCount();
    }
    // Every object a test made is gone once its streams are.
    void TearDown() override { EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_liveBefore); }

    // Still exists while TearDown runs, as it did when the baseline was taken, so it does not
    // disturb the comparison.
    ScopedLoaders m_kLoaders;
    unsigned int m_liveBefore = 0;
};

} // namespace

// The header must begin with the fixed words at its first character; what follows them is ignored.
// The version that counts is the binary word, not the text: 0x0303000A is one below the lowest
// accepted and gives 3, while 0x04020201 is one above the highest and gives 4.
TEST_F(NiStreamTest, HeaderAndVersionChecks)
{
    struct Case {
        const char* header;
        std::uint32_t version;
        // The expected last error. 0 means that the load succeeds, with an empty message and one
        // top-level object.
        unsigned int code;
        const char* text;
    } cases[] = {
        {"Nimbus File Format, Version 4.2.2.0", 0x04020200, 0, ""},
        {"Nimbus File Format", 0x0303000B, 0, ""},
        {"Nimbus File Format and anything else", 0x04010000, 0, ""},
        {"\nNimbus File Format, Version 4.2.2.0", 0x04020200, 2, "is not a NIF file"},
        {" Nimbus File Format, Version 4.2.2.0", 0x04020200, 2, "is not a NIF file"},
        {"Nimbus File", 0x04020200, 2, "is not a NIF file"},
        {"Nimbus File Format", 0x0303000A, 3, "NIF version is too old"},
        {"Nimbus File Format", 0x04020201, 4, "unknown NIF version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        NiStream stream;
        std::string bytes =
            B(c.version).HeaderLine(c.header).Object("TestNamed").NamedFields("A").TopLevel({0}).Build();
        bool loaded = LoadBytes(stream, bytes);
        EXPECT_EQ(loaded, c.code == 0);
        EXPECT_EQ(NiStream::GetLastError(), c.code);
        EXPECT_STREQ(NiStream::GetLastErrorMessage(), c.text);
        EXPECT_EQ(stream.GetObjectCount(), loaded ? 1u : 0u);
    }
    // A header line with a carriage return still loads.
    NiStream stream;
    // This file has no objects at all, which also counts as a valid scene.
    EXPECT_TRUE(LoadBytes(stream, B().HeaderLine("Nimbus File Format\r").Build()));
}

TEST_F(NiStreamTest, VersionWords)
{
    EXPECT_EQ(NiStream::ParseVersion("3.3.0.11"), 0x0303000Bu);
    EXPECT_EQ(NiStream::ParseVersion("4.2.2.0"), 0x04020200u);
    EXPECT_EQ(NiStream::ParseVersion("4.1"), 0x04010000u);
    EXPECT_EQ(NiStream::ParseVersion(""), 0u);
    EXPECT_EQ(NiMakeVersion(4, 1, 0, 12), 0x0401000Cu);
    EXPECT_EQ(NiStream::GetLowestVersion(), 0x0303000Bu);
    EXPECT_EQ(NiStream::GetHighestVersion(), 0x04020200u);
}

TEST_F(NiStreamTest, LoadsRecordsAndResolvesLinks)
{
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, SmallScene())) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(NiStream::GetLastError(), 0u);
    ASSERT_EQ(stream.GetObjectCount(), 1u);
    TestNamed* root = NiDynamicCast<TestNamed>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetRefCount(), 1u); // held by the top-level list alone

    auto* text = NiDynamicCast<NiStringExtraData>(root->GetExtraData());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetValue(), "[Car]\nMass=1200\n");
    // The text has 16 characters and the size is 4 more than that.
    EXPECT_EQ(text->GetSize(), 20u);
    NiExtraData* bytes = text->GetNext();
    // An exact class check, because a NiStringExtraData would also pass as a NiExtraData.
    ASSERT_TRUE(NiIsExactKindOf<NiExtraData>(bytes));
    ASSERT_EQ(bytes->GetSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetData()), 3), "\x01\x02\x03");
    EXPECT_EQ(bytes->GetNext(), nullptr);

    // Name length 0 (and any length below 1) means no name; a null top-level
    // entry gives a null object.
    std::string unnamed = B().Object("TestNamed")
                              .NamedFields("")
                              .Object("TestNamed")
                              .U32(0x80000000u)
                              .Link(kNull)
                              .Link(kNull)
                              .TopLevel({kNull, 1, 0})
                              .Build();
    // Loading again replaces the stream's objects. The stream held the only reference to root, so
    // root, text and bytes must not be used from here on. The length 0x80000000 in the second
    // record is negative as a signed number and therefore means no name.
    ASSERT_TRUE(LoadBytes(stream, unnamed)) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(stream.GetObjectCount(), 3u);
    EXPECT_EQ(stream.GetObjectAt(0), nullptr);
    // The top-level list decides the order, not the records: entry 1 is record 1 and entry 2 is
    // record 0.
    EXPECT_EQ(static_cast<TestNamed*>(stream.GetObjectAt(1))->GetName(), nullptr);
    EXPECT_EQ(static_cast<TestNamed*>(stream.GetObjectAt(2))->GetName(), nullptr);

    // Saving an unnamed object stores length 0.
    NiStream saver;
    saver.InsertObject(stream.GetObjectAt(2));
    std::string saved = SaveBytes(saver);
    // IDs are given afresh on saving, so the object is record 0 here whatever place it had in the
    // loaded file.
    EXPECT_EQ(saved, B().Object("TestNamed").NamedFields("").TopLevel({0}).Build());
}

TEST_F(NiStreamTest, VertexWeightsAndPlainLinks)
{
    NiStream stream;
    // The weights are record 0 and the link list is record 1. Only the list is top-level, so the
    // weights outlive the load through the list's references alone.
    std::string bytes = B().Object("NiVertWeightsExtraData")
                            .Link(kNull)
                            .U32(0)
                            .U16(3)
                            .F32(0.5f)
                            .F32(0.25f)
                            .F32(1.0f)
                            .Object("TestLinkList")
                            .Links({0, kNull, 0})
                            .TopLevel({1})
                            .Build();
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* list = static_cast<TestLinkList*>(stream.GetObjectAt(0));
    ASSERT_EQ(list->m_links.size(), 3u);
    // A null link takes up an entry in the list, so the links after it keep their positions.
    EXPECT_EQ(list->m_links[1], nullptr);
    EXPECT_EQ(list->m_links[0], list->m_links[2]); // plain links may share
    auto* weights = NiDynamicCast<NiVertWeightsExtraData>(list->m_links[0]);
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->GetVertexCount(), 3u);
    EXPECT_EQ(weights->GetWeights()[0], 0.5f);
    EXPECT_EQ(weights->GetWeights()[2], 1.0f);
}

TEST_F(NiStreamTest, UnknownClassNamesItAndReleasesEarlierObjects)
{
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, SmallScene()));
    std::string bytes =
        B().Object("TestNamed").NamedFields("A").Object("NiMysteryNode").U32(7).TopLevel({0}).Build();
    // Record 0 has already been created when the unknown class at record 1 stops the load, so it
    // must be released along with the objects of the first load.
    EXPECT_FALSE(LoadBytes(stream, bytes));
    EXPECT_EQ(NiStream::GetLastError(), 5u);
    EXPECT_STREQ(NiStream::GetLastErrorMessage(),
                 "cannot find create function \nNiStream: Unable to find loader for class NiMysteryNode.\n");
    // The earlier load's objects are gone too.
    EXPECT_EQ(stream.GetObjectCount(), 0u);
}

namespace {

// One entry for each progress call, holding the number of objects read by then. This shows when
// the calls came as well as how many there were.
std::vector<unsigned int> g_progressAt;
void RecordProgress() { g_progressAt.push_back(g_objectsRead); }

// No top-level entries are added, so the objects are read and counted but are not in the stream's
// object list afterwards.
std::string CountedScene(unsigned int objects)
{
    B builder;
    for (unsigned int i = 0; i < objects; ++i)
        builder.Object("TestCounted");
    return builder.Build();
}

// Turns progress off when the test ends, even if a failed ASSERT returns early. The settings are
// static, so later loads would otherwise still call RecordProgress.
struct ProgressGuard {
    ~ProgressGuard()
    {
        NiStream::SetLoadProgressSteps(-1);
        NiStream::SetLoadProgressCallback(nullptr);
    }
};

} // namespace

// The number of calls must equal the step count however many objects the file has. An object
// brings at most one call, and the calls still owed are made once reading is over.
TEST_F(NiStreamTest, ProgressCallbackRunsExactlyStepCountTimes)
{
    ProgressGuard guard;
    NiStream::SetLoadProgressCallback(RecordProgress);
    NiStream::SetLoadProgressSteps(26);

    // 13 objects: after every object, then 13 more at the end.
    std::vector<unsigned int> expected13;
    for (unsigned int i = 1; i <= 13; ++i)
        expected13.push_back(i);
    // The first 13 is how many calls are still owed, 26 - 13; the second is the number of objects
    // read when they are made.
    expected13.insert(expected13.end(), 13, 13);

    // 100 objects: 26 calls while reading, where (26 x i) / 100 steps up.
    std::vector<unsigned int> expected100;
    // Starts below 0 so that the first object, whose step is 0, already brings a call.
    int last = -1;
    for (unsigned int i = 0; i < 100; ++i) {
        // For i = 0 to 3 the step is 0, and at i = 4 it is 104 / 100 = 1, so the second call comes
        // after 5 objects. At i = 99 it is 25, which gives the 26 steps 0 to 25.
        int step = static_cast<int>(26 * i / 100);
        if (step > last) {
            expected100.push_back(i + 1);
            last = step;
        }
    }
    ASSERT_EQ(expected100.size(), 26u);

    struct Case {
        unsigned int objects;
        // The last case has no objects, so its 26 calls are all made with 0 objects read.
        std::vector<unsigned int> calls;
    } cases[] = {{13, expected13}, {100, expected100}, {0, std::vector<unsigned int>(26, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        g_progressAt.clear();
        // The counter is global and runs on from earlier loads, so it must start at 0 for each
        // file.
        g_objectsRead = 0;
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, CountedScene(c.objects)));
        EXPECT_EQ(g_progressAt, c.calls);
    }

    // Suppressed, or without steps: no calls.
    g_progressAt.clear();
    NiStream::RaiseProgressSuppression();
    {
        NiStream stream;
        // An EXPECT, not an ASSERT: after a failure the test must still reach the lowering call,
        // because ProgressGuard does not undo the suppression.
        EXPECT_TRUE(LoadBytes(stream, CountedScene(13)));
    }
    NiStream::LowerProgressSuppression();
    // The callback stays installed here, so an empty list shows that the step count alone can turn
    // the calls off.
    NiStream::SetLoadProgressSteps(-1);
    {
        NiStream stream;
        EXPECT_TRUE(LoadBytes(stream, CountedScene(13)));
    }
    EXPECT_TRUE(g_progressAt.empty());
}

namespace {

// One malformed file with a name for the failure output and the error code its load must give.
struct Hostile {
    const char* what;
    std::string bytes;
    // In the list below, 6 means the data ends early, 7 a link out of range or to the wrong class,
    // 8 a class name too long, 9 a count too large, 10 a cycle, a second owner or the late
    // failure, and 11 a refused record.
    unsigned int code;
};

std::vector<Hostile> HostileFiles()
{
    // One character more than the longest class name accepted.
    std::string longName(256, 'N');
    // The huge counts and lengths stand in files of a few bytes, so a loader that reserved memory
    // before checking them would ask for gigabytes. In the cycle behind a head, 0 links to 1, 1 to
    // 2, 2 to 3 and 3 back to 1, so the walk does not come back to its starting object.
    return {
        {"extra-data link past the objects",
         B().Object("TestNamed").NamedFields("A", 5).TopLevel({0}).Build(), 7},
        {"link to an object of the wrong class",
         B().Object("TestNamed")
             .NamedFields("A", 1)
             .Object("TestNamed")
             .NamedFields("B")
             .TopLevel({0})
             .Build(),
         7},
        {"controller link to an object that is no controller",
         B().Object("TestNamed").NamedFields("A", kNull, 1).Object("TestCounted").TopLevel({0}).Build(), 7},
        {"top-level link past the objects", B().Object("TestNamed").NamedFields("A").TopLevel({1}).Build(),
         7},
        {"extra data listing itself", B().ExtraData("", 0).TopLevel({0}).Build(), 10},
        {"extra-data cycle", B().ExtraData("", 1).ExtraData("", 0).TopLevel({0}).Build(), 10},
        {"extra-data cycle behind a head",
         B().Object("TestNamed")
             .NamedFields("A", 1)
             .ExtraData("", 2)
             .ExtraData("", 3)
             .ExtraData("", 1)
             .TopLevel({0})
             .Build(),
         10},
        {"extra data owned twice",
         B().Object("TestNamed")
             .NamedFields("A", 2)
             .Object("TestNamed")
             .NamedFields("B", 2)
             .ExtraData("x")
             .TopLevel({0, 1})
             .Build(),
         10},
        {"controller chain looping back to its head",
         [] {
             // ControllerRecord needs a named builder, so this file is built in a lambda that is
             // called at once. Record 0 names 1 as its first controller, 1 goes on to 2, and 2
             // goes back to 1; both target record 0.
             B b;
             b.Object("TestNamed").NamedFields("A", kNull, 1);
             ControllerRecord(b, 2, 0);
             ControllerRecord(b, 1, 0);
             return b.TopLevel({0}).Build();
         }(),
         10},
        {"class name longer than 255 characters", B().Object(longName).TopLevel({0}).Build(), 8},
        {"class name length near 4 GB", B().ObjectCount(1).U32(0xFFFFFFF0u).Build(), 8},
        {"65,536 objects", B().ObjectCount(65536).Build(), 9},
        {"object count near 4 GB", B().ObjectCount(0xFFFFFFFFu).Build(), 9},
        {"top-level count near 4 GB",
         B().Object("TestNamed").NamedFields("A").TopLevelCount(0xFFFFFFF0u).Build(), 9},
        {"top-level count larger than the file",
         B().Object("TestNamed").NamedFields("A").TopLevel({0}).TopLevelCount(1000).Build(), 6},
        {"string length larger than the file", B().Object("TestNamed").U32(0x7FFFFFF0u).Bytes("abc").Build(),
         6},
        {"data size larger than the file",
         B().Object("NiExtraData").Link(kNull).U32(0xFFFFFFFFu).Bytes("abcd").Build(), 6},
        {"link list larger than the file", B().Object("TestLinkList").U32(0x40000000u).U32(0).Build(), 6},
        {"bounding volume",
         B().Object("TestNamed").NamedFields("A").Object("TestVolume").U8(1).TopLevel({0}).Build(), 11},
        {"failure after the links are resolved",
         B().Object("TestNamed")
             .NamedFields("A", 1)
             .ExtraData("x")
             .Object("TestLateFailure")
             .TopLevel({0})
             .Build(),
         10},
    };
}

} // namespace

TEST_F(NiStreamTest, HostileFilesFailCleanly)
{
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.what);
        NiStream stream;
        // A good load comes first, so the stream holds objects that the failing load has to
        // release.
        ASSERT_TRUE(LoadBytes(stream, SmallScene()));
        EXPECT_FALSE(LoadBytes(stream, h.bytes));
        EXPECT_EQ(NiStream::GetLastError(), h.code) << NiStream::GetLastErrorMessage();
        EXPECT_NE(NiStream::GetLastErrorMessage()[0], 0);
        EXPECT_EQ(stream.GetObjectCount(), 0u);
        // Checked while the stream still exists, so the failed load itself must have released
        // everything, not the stream's destructor. Checking per case also names the file that
        // leaks.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_liveBefore);
    }
}

TEST_F(NiStreamTest, EveryTruncationOfAValidFileFails)
{
    // Record 0 heads the list 1, 2, 3, and record 4 links to 0 and 1. The cuts below therefore
    // fall inside names, sizes, raw data, floats and link lists.
    std::string full = B().Object("TestNamed")
                           .NamedFields("Root", 1)
                           .StringExtraData("[Car]\nMass=1200\n", 2)
                           .ExtraData("abc", 3)
                           .Object("NiVertWeightsExtraData")
                           .Link(kNull)
                           .U32(0)
                           .U16(2)
                           .F32(1)
                           .F32(2)
                           .Object("TestLinkList")
                           .Links({0, 1})
                           .TopLevel({0, 4})
                           .Build();
    {
        NiStream stream;
        // Shows that the whole file is valid; without this the failures below would prove nothing
        // about the cuts.
        ASSERT_TRUE(LoadBytes(stream, full)) << NiStream::GetLastErrorMessage();
    }
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, full.substr(0, length)));
        unsigned int code = NiStream::GetLastError();
        // A cut within the opening words leaves an unrecognised header, code 2. A cut in the data
        // after the header gives 6.
        EXPECT_TRUE(code == 2 || code == 6) << code;
        EXPECT_EQ(stream.GetObjectCount(), 0u);
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), m_liveBefore);
    }
}

// Loads the longest list a file can hold. Code that called itself once per element, while checking
// links or releasing, would go more than 65,000 calls deep here.
TEST_F(NiStreamTest, LongExtraDataChainLoadsAndReleases)
{
    B builder;
    // The most objects a file may have; 65,536 is refused among the hostile files.
    const std::uint32_t count = 65535;
    builder.Object("TestNamed").NamedFields("Head", 1);
    // Element i links to i + 1. The last one is 65534, whose next would be 65535, past the
    // records, so it gets kNull.
    for (std::uint32_t i = 1; i < count; ++i)
        builder.ExtraData("", i + 1 < count ? i + 1 : kNull);
    std::string bytes = builder.TopLevel({0}).Build();
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    unsigned int length = 0;
    for (NiExtraData* e = static_cast<TestNamed*>(stream.GetObjectAt(0))->GetExtraData(); e; e = e->GetNext())
        ++length;
    // The head object takes one of the records and is not extra data itself, which leaves 65,534
    // elements.
    EXPECT_EQ(length, count - 1);
}

TEST_F(NiStreamTest, SavedGraphLoadsEqualAndWritesTheRecordLayout)
{
    NiPointer<TestNamed> first = new TestNamed;
    first->SetName("Chassis");
    NiPointer<NiExtraData> raw = new NiExtraData;
    // The bytes include 0 and 0xFF, so the length has to be given; treated as text, the data would
    // end at its first byte.
    raw->SetData("\x00\x7F\xFF", 3);
    // AddExtraData puts the new element at the head, so the file lists them in reverse: the null
    // text is record 1, the wheel text 2, the weights 3 and these bytes 4.
    first->AddExtraData(raw);
    NiPointer<NiVertWeightsExtraData> weights = new NiVertWeightsExtraData;
    const float w[3] = {0.125f, -2.5f, 3.0e10f};
    weights->SetWeights(3, w);
    first->AddExtraData(weights);
    first->AddExtraData(new NiStringExtraData("[Wheel]\nRadius=0.35\n"));
    // A null text is saved with size 0 and length 0, the two zero words after its link in the
    // expected bytes.
    first->AddExtraData(new NiStringExtraData(nullptr));
    NiPointer<TestNamed> second = new TestNamed; // unnamed, no extra data

    NiStream saver;
    saver.InsertObject(first);
    saver.InsertObject(second);
    saver.InsertObject(first); // listed twice, saved once
    std::string bytes = SaveBytes(saver);

    // Objects in registration order: the root, then its list from the head.
    std::string expected = B().Object("TestNamed")
                               .NamedFields("Chassis", 1)
                               .Object("NiStringExtraData")
                               .Link(2)
                               .U32(0)
                               .U32(0)
                               .StringExtraData("[Wheel]\nRadius=0.35\n", 3)
                               .Object("NiVertWeightsExtraData")
                               .Link(4)
                               .U32(0)
                               .U16(3)
                               .F32(0.125f)
                               .F32(-2.5f)
                               .F32(3.0e10f)
                               .ExtraData(std::string("\x00\x7F\xFF", 3))
                               .Object("TestNamed")
                               .NamedFields("")
                               .TopLevel({0, 5, 0})
                               .Build();
    EXPECT_EQ(bytes, expected);

    NiStream loader;
    ASSERT_TRUE(LoadBytes(loader, bytes)) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(loader.GetObjectCount(), 3u);
    // Loading makes new objects, so the comparison is by content and not by address.
    EXPECT_TRUE(loader.GetObjectAt(0)->IsSameAs(first));
    EXPECT_TRUE(loader.GetObjectAt(1)->IsSameAs(second));
    // The first object was inserted twice but has one record, and both top-level entries must lead
    // back to one shared object.
    EXPECT_EQ(loader.GetObjectAt(0), loader.GetObjectAt(2));
    EXPECT_FALSE(loader.GetObjectAt(0)->IsSameAs(second));

    // Saved again, the loaded graph gives the same bytes.
    EXPECT_EQ(SaveBytes(loader), bytes);

    // A controller chain comes back in order, its targets the loaded object.
    NiPointer<TestChainController> c1 = new TestChainController, c2 = new TestChainController;
    // Attached first, so it ends up second in the chain: c1 takes the head when it is attached.
    // The frequency of 2 set on c1 alone lets the check after loading tell the two apart.
    c2->SetTargetObject(second);
    c1->SetTargetObject(second);
    c1->SetFrequency(2.0f);
    NiStream chainSaver;
    // Only the target is inserted; its controllers get into the file through its links.
    chainSaver.InsertObject(second);
    NiStream chainLoader;
    ASSERT_TRUE(LoadBytes(chainLoader, SaveBytes(chainSaver))) << NiStream::GetLastErrorMessage();
    auto* loaded = static_cast<TestNamed*>(chainLoader.GetObjectAt(0));
    EXPECT_TRUE(loaded->IsSameAs(second));
    NiTimeController* head = loaded->GetControllers();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->GetNext(), nullptr);
    EXPECT_EQ(head->GetFrequency(), 2.0f);
    // The target must be the newly loaded object, not the one that was saved.
    EXPECT_EQ(head->GetTarget(), loaded);
    EXPECT_EQ(head->GetNext()->GetTarget(), loaded);
    c1->SetTargetObject(nullptr);
    c2->SetTargetObject(nullptr);
}

TEST_F(NiStreamTest, SaveFailures)
{
    // A link to an object nobody registered.
    NiPointer<TestBadSaver> bad = new TestBadSaver;
    // Held by bad alone and not inserted in the stream, so the save finds no ID for it.
    bad->m_spOther = new TestNamed;
    {
        NiStream stream;
        stream.InsertObject(bad);
        MemoryBinaryStream output;
        stream.SetOutputStream(&output);
        EXPECT_FALSE(stream.SaveToStream());
        EXPECT_EQ(NiStream::GetLastError(), unsigned(NiStream::ERROR_CANNOT_SAVE));
    }
    // A full disk.
    {
        NiStream stream;
        stream.InsertObject(new TestNamed);
        MemoryBinaryStream output;
        // The header line alone takes 36 bytes, so writing starts well and fails further on in the
        // file.
        output.SetWriteLimit(50);
        stream.SetOutputStream(&output);
        EXPECT_FALSE(stream.SaveToStream());
        EXPECT_EQ(NiStream::GetLastError(), unsigned(NiStream::ERROR_CANNOT_SAVE));
    }
    // More objects than a file can list.
    {
        NiStream stream;
        MemoryBinaryStream output;
        stream.SetOutputStream(&output);
        NiPointer<TestNamed> extra = new TestNamed;
        extra->AddExtraData(new NiExtraData);
        stream.InsertObject(extra);
        // This adds MAX_OBJECTS - 1 objects to the two already there, extra and its extra data,
        // giving one too many. The top-level list has exactly MAX_OBJECTS entries, so the limit
        // must count the objects reached through links too.
        for (unsigned int i = 1; i < NiStream::MAX_OBJECTS; ++i)
            stream.InsertObject(new TestCounted);
        EXPECT_FALSE(stream.SaveToStream());
        EXPECT_EQ(NiStream::GetLastError(), unsigned(NiStream::ERROR_TOO_MANY_OBJECTS));
    }
}

TEST_F(NiStreamTest, OldFilesGetTheUpdateHookOnEveryObject)
{
    // Static, so the lambda below can use it without a capture and still serve as a plain
    // function.
    static std::vector<NiObject*> s_hooked;
    NiStream::SetOldFileHook([](NiObject* object) { s_hooked.push_back(object); });
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, SmallScene(0x0401000B)));
    EXPECT_EQ(s_hooked.size(), 3u);
    s_hooked.clear();
    ASSERT_TRUE(LoadBytes(stream, SmallScene(0x0401000C)));
    EXPECT_TRUE(s_hooked.empty());
    // Put back the hook the engine installs at registration.
    NiStream::SetOldFileHook(NiAVObject::ComputeRootUpdateFlags);
}

TEST_F(NiStreamTest, RegistryAndVoskStrings)
{
    EXPECT_NE(NiStream::FindLoader("NiExtraData"), nullptr);
    EXPECT_NE(NiStream::FindLoader("NiStringExtraData"), nullptr);
    EXPECT_NE(NiStream::FindLoader("NiVertWeightsExtraData"), nullptr);
    // The base class has no loader of its own, so a file cannot ask for one by this name.
    EXPECT_EQ(NiStream::FindLoader("NiObjectNET"), nullptr);
    EXPECT_EQ(NiStream::FindLoader("niextradata"), nullptr); // exact names

    // A later registration replaces the earlier one.
    NiStream::RegisterLoader("TestSwap", TestCounted::Create);
    NiStream::RegisterLoader("TestSwap", TestNamed::Create);
    EXPECT_EQ(NiStream::FindLoader("TestSwap"), &TestNamed::Create);
    // These names were registered directly and not through m_kLoaders, so the test clears the
    // entry itself.
    NiStream::RegisterLoader("TestSwap", nullptr);

    NiStream saver;
    MemoryBinaryStream output;
    saver.SetOutputStream(&output);
    saver.WriteVoskString(VoskString("Tyre"));
    saver.WriteVoskString(VoskString());
    saver.WriteString(nullptr);
    std::string written = output.Written();
    // A string is a 4-byte length, low byte first, followed by its characters without a
    // terminator: 8 bytes for Tyre, then 4 each for the empty and the null string. The length 16
    // is needed because the literal contains zero bytes.
    EXPECT_EQ(written, std::string("\x04\0\0\0Tyre\0\0\0\0\0\0\0\0", 16));

    NiStream reader;
    MemoryBinaryStream input(written + std::string("\xFF\xFF\xFF\xFF", 4));
    reader.SetInputStream(&input);
    EXPECT_TRUE(reader.ReadVoskString() == "Tyre");
    EXPECT_TRUE(reader.ReadVoskString().IsEmpty());
    // A length of 0 reads back as null here but as an empty string through ReadVoskString, so
    // ReadString cannot tell an empty string from a missing one.
    EXPECT_EQ(reader.ReadString(), nullptr);
    EXPECT_EQ(reader.ReadString(), nullptr); // length -1
    // A length of -1 is read as no string and is not an error.
    EXPECT_FALSE(reader.HasFailed());
}

TEST_F(NiStreamTest, TextureFileMapSharesByPathAndPurgesUnheld)
{
    // The map is global, so entries left by other tests have to go before the counts below can be
    // exact.
    NiPurgeTextureFileMap(true);
    // Names meet in either separator; their case must agree for the hash
    // (the names come lower-cased from path building).
    NiPointer<TestTexture> kept = new TestTexture;
    NiSetTextureFile("data\\bitmaps\\road.bmp", kept);
    NiSetTextureFile("data/bitmaps/sky.bmp", new TestTexture);
    EXPECT_EQ(NiFindTextureFile("data/bitmaps/road.bmp"), kept.Get());
    EXPECT_EQ(NiFindTextureFile("data\\bitmaps/road.bmp"), kept.Get());
    EXPECT_EQ(NiFindTextureFile("data/bitmaps/grass.bmp"), nullptr);
    EXPECT_EQ(NiGetTextureFileMap()->GetCount(), 2u);

    NiPurgeTextureFileMap(false); // the sky is held by the map alone
    EXPECT_EQ(NiGetTextureFileMap()->GetCount(), 1u);
    EXPECT_EQ(NiFindTextureFile("data\\bitmaps\\sky.bmp"), nullptr);
    // One reference belongs to the test and one to the map entry, which stayed because the map was
    // not the only holder.
    EXPECT_EQ(kept->GetRefCount(), 2u);

    // With true the entry goes even though the texture is still held. The map gives up only its
    // own reference, so the count drops from 2 to 1.
    NiPurgeTextureFileMap(true);
    EXPECT_EQ(NiGetTextureFileMap()->GetCount(), 0u);
    EXPECT_EQ(kept->GetRefCount(), 1u);
}

// The options form a stack whose top is in force, with 0xFF when nothing is pushed. A push can
// fail, and a push that succeeds needs one pop, or the later tests run with the wrong options.
TEST_F(NiStreamTest, StreamOptionStack)
{
    EXPECT_EQ(*GetCurrentStreamOptions(), 0xFFu);
    ASSERT_TRUE(NiPushStreamOptions(0x80));
    EXPECT_EQ(*GetCurrentStreamOptions(), 0x80u);
    NiPopStreamOptions();
    EXPECT_EQ(*GetCurrentStreamOptions(), 0xFFu);
}

namespace {

// Fixture for tests that go through real files. It works in a temporary directory with a fresh
// file system setup, and unlike NiStreamTest it does not compare object counts.
class NiStreamFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        RegisterTestClasses(m_kLoaders);
        // Shut down before the prefix is added, so that the setup of an earlier test does not
        // carry over.
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
    void TearDown() override
    {
        // The precache function is global; left in place, it would go on counting loads made by
        // other tests.
        NiSetTexturePrecacheFunction(nullptr);
        VfsShutdown();
        TempDirTest::TearDown();
    }
    ScopedLoaders m_kLoaders;
};

unsigned int g_precacheCalls = 0;
unsigned int g_precacheSuppression = 0;
unsigned int CountPrecache()
{
    ++g_precacheCalls;
    // Noted during the pass, because the suppression is lowered again before Load returns.
    g_precacheSuppression = NiStream::GetProgressSuppression();
    return 0;
}

} // namespace

TEST_F(NiStreamFileTest, SaveAndLoadThroughFiles)
{
    NiSetTexturePrecacheFunction(CountPrecache);
    g_precacheCalls = 0;

    NiPointer<TestNamed> root = new TestNamed;
    root->SetName("Track");
    root->AddExtraData(new NiStringExtraData("[Track]\nLaps=3\n"));
    NiStream saver;
    saver.InsertObject(root);
    std::filesystem::create_directories(Dir() / "data");
    ASSERT_TRUE(saver.Save("data/track.nif")) << NiStream::GetLastErrorMessage();
    // The header line is 35 characters and a line feed, with no carriage return.
    EXPECT_EQ(ReadFile("data/track.nif").substr(0, 36), "Nimbus File Format, Version 4.2.2.0\n");

    NiStream loader;
    ASSERT_TRUE(loader.Load("data/track.nif")) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(loader.GetObjectCount(), 1u);
    EXPECT_TRUE(loader.GetObjectAt(0)->IsSameAs(root));
    EXPECT_STREQ(loader.GetFileName(), "data/track.nif");
    // Still 1 after a save and a load, so saving runs no precache pass. The pass ran with progress
    // suppressed once, and the level is back at 0 afterwards.
    EXPECT_EQ(g_precacheCalls, 1u);
    EXPECT_EQ(g_precacheSuppression, 1u);
    EXPECT_EQ(NiStream::GetProgressSuppression(), 0u);

    // A missing file: code 1 naming the file; nothing was read, so no
    // precache pass runs (it would drive the loading window's progress).
    EXPECT_FALSE(loader.Load("data/missing.nif"));
    EXPECT_EQ(NiStream::GetLastError(), 1u);
    EXPECT_STREQ(NiStream::GetLastErrorMessage(), "data/missing.nif cannot load file");
    EXPECT_EQ(loader.GetObjectCount(), 0u);
    EXPECT_EQ(g_precacheCalls, 1u);

    // A file that opens but fails to load still gets its precache pass.
    WriteFile("data/broken.nif", "not a scene");
    EXPECT_FALSE(loader.Load("data/broken.nif"));
    EXPECT_EQ(NiStream::GetLastError(), 2u);
    EXPECT_EQ(g_precacheCalls, 2u);

    // A new stream clears the last error.
    NiStream fresh;
    // The last error is shared by all streams, so it has to be read before another stream is
    // created.
    EXPECT_EQ(NiStream::GetLastError(), 0u);
    EXPECT_STREQ(NiStream::GetLastErrorMessage(), "");
}

// The search tries the scene's folder with the whole name, then the name as given, then the
// scene's folder with the bare file name. The first three cases remove the earlier matches one by
// one to show this order.
TEST_F(NiStreamFileTest, LocateFileTriesCandidatesInOrder)
{
    // An empty scene is enough: it is loaded only to give the stream a file name, whose folder the
    // search starts from.
    WriteFile("data/scene.nif", B().Build());
    struct Case {
        std::vector<std::string> existing;
        // Clearing 0x80 turns the search off, and clearing 0x02 rejects the first candidate. With
        // 0x04 clear the name as given is still found later, but not once 0x01 is clear as well.
        unsigned int options;
        const char* found; // null: not found
    } cases[] = {
        {{"data/sub/tex.bmp", "sub/tex.bmp", "data/tex.bmp"}, 0xFF, "data\\sub\\tex.bmp"},
        {{"sub/tex.bmp", "data/tex.bmp"}, 0xFF, "sub\\tex.bmp"},
        {{"data/tex.bmp"}, 0xFF, "data\\tex.bmp"},
        {{}, 0xFF, nullptr},
        {{"data/sub/tex.bmp"}, 0x7F, nullptr},                         // searching is off
        {{"data/sub/tex.bmp", "data/tex.bmp"}, 0xFD, "data\\tex.bmp"}, // candidate 1 not accepted
        {{"sub/tex.bmp"}, 0xFB, "sub\\tex.bmp"},                       // found again as the third candidate
        {{"sub/tex.bmp"}, 0xFA, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found ? c.found : "not found");
        // Remove what the last case created, or its files could be found before those of this
        // case. The scene file itself stays.
        std::filesystem::remove_all(Dir() / "sub");
        std::filesystem::remove(Dir() / "data/tex.bmp");
        std::filesystem::remove_all(Dir() / "data/sub");
        for (const std::string& path : c.existing)
            WriteFile(path, "bmp");

        NiStream stream;
        ASSERT_TRUE(stream.Load("data\\scene.nif")) << NiStream::GetLastErrorMessage();
        // Pushed after the load, so that the options act on the search alone.
        ASSERT_TRUE(NiPushStreamOptions(c.options));
        // The name takes 12 bytes with its terminator. The result data\sub\tex.bmp has 16
        // characters and cannot fit here, so LocateFile must replace the pointer, and with an
        // array from new[], as the test frees whatever name points to with delete[].
        char* name = new char[13];
        std::memcpy(name, "Sub\\Tex.BMP", 12);
        bool found = stream.LocateFile(name);
        NiPopStreamOptions();
        EXPECT_EQ(found, c.found != nullptr);
        // A found name comes back in lower case with backslashes; if nothing is found, the name
        // must be left exactly as it was, capitals included.
        EXPECT_STREQ(name, c.found ? c.found : "Sub\\Tex.BMP");
        delete[] name;
    }
}
