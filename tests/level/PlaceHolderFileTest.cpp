// Placeholders that load their replacement from a scene file on disk: shared
// and unshared loads, the transform rule, the replacement's own type and the
// nesting limit of files that lead back to themselves.
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "foundation/VoskVfs.h"
#include "level/LevelTestSupport.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "support/TempDirFixture.h"

#include <filesystem>
#include <string>

using namespace level_test;

namespace {

// Drives placeholder nodes through their type's Create and checks what ends up in the scene.
// WriteModel saves a small model into the working directory, PlaceHolder hangs a node under the
// group whose [Replace] text points at that file, and Create turns the node's text into an ini
// file and hands both to the placeholder type. Two trace types registered with the same level
// stand for the types a replacement can name, so the type of the returned object tells which file
// contents were used.
class PlaceHolderFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        VfsShutdown();
        // WriteModel saves to a relative path and this prefix maps to "./", so writing and loading
        // meet in the same place as long as the temporary directory is the working directory.
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        std::filesystem::create_directories(Dir() / "data" / "nif");
        m_spLevel = MakeLevel();
        m_pkPlaceHolders = new CVoskGameObjectPlaceHolderType;
        m_pkThings = new TraceType("Thing", &m_kTrace);
        m_pkOthers = new TraceType("Other", &m_kTrace);
        m_spLevel->RegisterGameObjectType(m_pkPlaceHolders);
        m_spLevel->RegisterGameObjectType(m_pkThings);
        m_spLevel->RegisterGameObjectType(m_pkOthers);
        m_spGroup = MakeNode("Group", nullptr, m_spLevel->GetSceneRoot());
        // The group is moved away from the origin so that local and world positions differ and a
        // test can tell which of the two was kept.
        m_spGroup->SetTranslate(NiPoint3(100, 0, 0));
    }
    void TearDown() override
    {
        // The references to the scene go first, then the file system, and the temporary directory
        // that backs it goes last.
        m_spGroup = nullptr;
        m_spLevel.Release();
        VfsShutdown();
        TempDirTest::TearDown();
    }

    // Writes data/nif/<file>: a root holding one node of that name and text at
    // (1, 2, 3), saved by the engine's own stream writer.
    void WriteModel(const char* file, const char* name, const std::string& text)
    {
        NiPointer<NiNode> root = MakeNode("ModelRoot");
        // The root holds the model, so a raw pointer is enough here; the root itself is kept by
        // the smart pointer until the file is saved.
        NiNode* model = MakeNode(name, text.c_str(), root);
        model->SetTranslate(NiPoint3(1, 2, 3));
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save((std::string("data/nif/") + file).c_str())) << NiStream::GetLastErrorMessage();
    }

    // A placeholder node under the group at (10, 0, 0) with the [Replace] lines.
    NiNode* PlaceHolder(const char* name, const std::string& replaceLines)
    {
        NiNode* node =
            MakeNode(name, Typed("Replace", ("[Replace]\r\n" + replaceLines).c_str()).c_str(), m_spGroup);
        node->SetTranslate(NiPoint3(10, 0, 0));
        // World transforms are brought up to date here, since the node has just been attached and
        // moved.
        m_spLevel->GetSceneRoot()->Update(0.0f, true);
        return node;
    }

    CVoskGameObject* Create(NiNode* node)
    {
        // The settings come straight from the node's user text, which is why a test can change the
        // behaviour by passing other [Replace] lines.
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString(node->GetName()), GetNodeUserText(node)));
        return m_pkPlaceHolders->Create(node, ini.Get(), m_spLevel.Get(), nullptr);
    }

    Trace m_kTrace;
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskGameObjectPlaceHolderType* m_pkPlaceHolders = nullptr;
    TraceType* m_pkThings = nullptr;
    TraceType* m_pkOthers = nullptr;
    NiPointer<NiNode> m_spGroup;
};

TEST_F(PlaceHolderFileTest, ReplacementTakesThePlaceAndItsOwnTypeMakesTheObject)
{
    WriteModel("crate.nif", "Crate", Typed("Thing"));
    // Held by a smart pointer because a successful Create detaches the node from the group, and
    // its parent is still read afterwards.
    NiPointer<NiNode> holder = PlaceHolder("Holder", "FileName=crate.nif\r\nObjectName=Crate\r\n");
    CVoskGameObjectHandle object(Create(holder));
    ASSERT_NE(object.Get(), nullptr);
    EXPECT_EQ(object->GetType(), m_pkThings);
    NiAVObject* made = object->GetNode();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Crate");
    EXPECT_EQ(made->GetParent(), m_spGroup.Get());
    EXPECT_EQ(holder->GetParent(), nullptr) << "the placeholder leaves the scene";
    // The placeholder's transform is copied (local, under the same parent).
    EXPECT_EQ(made->GetTranslate(), NiPoint3(10, 0, 0));
    // 100 from the group plus 10 from the placeholder; the (1, 2, 3) stored in the file has no
    // part in it.
    EXPECT_EQ(made->GetWorldTranslate(), NiPoint3(110, 0, 0));
    EXPECT_EQ(m_pkPlaceHolders->GetCache()->GetEntryCount(), 1u);
}

TEST_F(PlaceHolderFileTest, CopyTransformOffKeepsTheFileTransformUnderThePlaceHoldersParent)
{
    WriteModel("crate.nif", "Crate", Typed("Thing"));
    NiPointer<NiNode> holder =
        PlaceHolder("Holder", "FileName=crate.nif\r\nObjectName=Crate\r\nCopyTransform=0\r\n");
    CVoskGameObjectHandle object(Create(holder));
    ASSERT_NE(object.Get(), nullptr);
    NiAVObject* made = object->GetNode();
    EXPECT_EQ(made->GetParent(), m_spGroup.Get());
    EXPECT_EQ(made->GetTranslate(), NiPoint3(1, 2, 3));
    // 100 from the group plus the file's own 1, 2, 3; the placeholder's 10 is dropped.
    EXPECT_EQ(made->GetWorldTranslate(), NiPoint3(101, 2, 3));
}

TEST_F(PlaceHolderFileTest, SharedLoadsUseTheCacheAndUnsharedLoadsReadTheFileAgain)
{
    WriteModel("crate.nif", "Crate", Typed("Thing"));
    // This load fills the cache, so it has to happen before the file is rewritten below.
    CVoskGameObjectHandle first(Create(PlaceHolder("A", "FileName=crate.nif\r\nObjectName=Crate\r\n")));
    ASSERT_NE(first.Get(), nullptr);
    // The file changes on disk: the replacement now names another type.
    WriteModel("crate.nif", "Crate", Typed("Other"));
    CVoskGameObjectHandle shared(Create(PlaceHolder("B", "FileName=crate.nif\r\nObjectName=Crate\r\n")));
    CVoskGameObjectHandle unshared(
        Create(PlaceHolder("C", "FileName=crate.nif\r\nObjectName=Crate\r\nShareGeometry=0\r\n")));
    ASSERT_NE(shared.Get(), nullptr);
    ASSERT_NE(unshared.Get(), nullptr);
    EXPECT_EQ(shared->GetType(), m_pkThings) << "the cached copy";
    EXPECT_EQ(unshared->GetType(), m_pkOthers) << "the file read again";
    EXPECT_NE(shared->GetNode(), first->GetNode()) << "a copy of its own";
    // The unshared load added no entry of its own: the count is still the one made by the first
    // load.
    EXPECT_EQ(m_pkPlaceHolders->GetCache()->GetEntryCount(), 1u);
}

TEST_F(PlaceHolderFileTest, MissingFileOrObjectKeepsThePlaceHolder)
{
    WriteModel("crate.nif", "Crate", Typed("Thing"));
    LogCapture log;
    // Two ways to fail: the file does not exist, or it loads but has no node of the wanted name.
    // In both the placeholder must stay where it was.
    for (const char* lines :
         {"FileName=nothere.nif\r\nObjectName=Crate\r\n", "FileName=crate.nif\r\nObjectName=Nobody\r\n"}) {
        NiPointer<NiNode> holder = PlaceHolder("Holder", lines);
        EXPECT_EQ(Create(holder), nullptr) << lines;
        EXPECT_EQ(holder->GetParent(), m_spGroup.Get()) << lines;
    }
    EXPECT_TRUE(log.Contains("cannot be loaded"));
}

TEST_F(PlaceHolderFileTest, FileLeadingBackToItselfStopsAtTheNestingLimit)
{
    // The node inside the file is itself a placeholder for the same node of the same file, so each
    // replacement asks for the next one.
    const std::string loop = Typed("Replace", "[Replace]\r\nFileName=loop.nif\r\nObjectName=Loop\r\n");
    WriteModel("loop.nif", "Loop", loop);
    LogCapture log;
    NiPointer<NiNode> holder = PlaceHolder("Holder", "FileName=loop.nif\r\nObjectName=Loop\r\n");
    EXPECT_EQ(Create(holder), nullptr) << "the innermost replacement has no type of its own to make";
    EXPECT_TRUE(log.Contains("nested deeper than 8")) << (log.lines.empty() ? "" : log.lines.back());
    // The message must appear once, at the innermost level, and not again while the outer levels
    // return.
    std::size_t limits = 0;
    for (const std::string& line : log.lines)
        limits += line.find("nested deeper") != std::string::npos;
    EXPECT_EQ(limits, 1u);
    // Each level replaced the one before it: one copy is left under the group.
    std::uint32_t loops = 0;
    // A slot whose child was detached can be null, so each one is tested before its name is read.
    for (unsigned int i = 0; i < m_spGroup->GetArrayCount(); ++i)
        if (NiAVObject* child = m_spGroup->GetAt(i))
            loops += std::string(child->GetName()) == "Loop";
    EXPECT_EQ(loops, 1u);
}

} // namespace
