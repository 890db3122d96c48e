// Fixed database: property reading, key resolution (dangling ids, key lists,
// tables that refer to each other, empty or unknown targets), the guard
// against a second load and against absurd record counts.
#include "gamedata/FixedDatabase.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/GameDataLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Two tables that refer to each other, plus a key into a table that does not
// exist and one into a table without records.
class CParent : public CFixedRecord {
public:
    CParent()
    {
        m_pkName = AddString("Name");
        m_pkChildren = AddKeyList("ChildIds", "Child");
        m_pkNumbers = AddIntList("Numbers");
        m_pkNowhere = AddKey("NowhereId", "cars");
        m_pkEmpty = AddKey("EmptyId", "Empty");
    }
    CFixedPropString* m_pkName;
    CFixedPropFKList* m_pkChildren;
    CFixedPropIntList* m_pkNumbers;
    CFixedPropFK* m_pkNowhere;
    CFixedPropFK* m_pkEmpty;
};

class CChild : public CFixedRecord {
public:
    CChild() { m_pkParent = AddKey("ParentId", "Parent"); }
    CFixedPropFK* m_pkParent;
};

class CEmptyRecord : public CFixedRecord {};

// Tables read from texts held in memory.
class CTextDatabase : public CFixedDatabase {
public:
    explicit CTextDatabase(bool childFirst)
    {
        if (childFirst)
            AddChild();
        Add("Parent", new CFixedRecordTypeOf<CParent>);
        if (!childFirst)
            AddChild();
        Add("Empty", new CFixedRecordTypeOf<CEmptyRecord>);
    }
    std::map<std::string, std::string> m_kTexts;

protected:
    void OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out) override
    {
        out = new CVoskIniFakeFile(table.GetFileName(),
                                   VoskString(m_kTexts[table.GetName().GetChars()].c_str()));
        m_kFiles.Add(out);
    }

private:
    void AddChild() { Add("Child", new CFixedRecordTypeOf<CChild>); }
    void Add(const char* name, CFixedRecordType* type)
    {
        CFixedTable* table = AddTable(VoskString(name));
        table->SetRecordType(type);
        table->SetFileName(VoskString(name) + ".ini");
    }

public:
    CVoskArray<CVoskRCPtr<CVoskIniFile>> m_kFiles;
};

const char* const kParentText = "[Parent]\nParentCount=3\n"
                                "[Parent0]\nId=1\nName=first\nChildIds=2,9,1\nNumbers=Empty\n"
                                "[Parent1]\nId=2\nNumbers=1,,2\n"
                                "[Parent2]\nNumbers=7\nChildIds=\n";
const char* const kChildText =
    "[Child]\nChildCount=2\n[Child0]\nId=1\nParentId=2\n[Child1]\nId=2\nParentId=42\n";

TEST(FixedDatabaseTest, PropertiesReadWithTheirDefaults)
{
    CTextDatabase db(false);
    db.m_kTexts["Parent"] = kParentText;
    db.m_kTexts["Child"] = kChildText;
    ASSERT_TRUE(db.Load());
    const CFixedTable* parents = db.FindTable("Parent");
    ASSERT_NE(parents, nullptr);
    ASSERT_EQ(parents->GetRecordCount(), 3u);
    auto* first = static_cast<CParent*>(parents->GetRecordAt(0));
    auto* second = static_cast<CParent*>(parents->GetRecordAt(1));
    auto* third = static_cast<CParent*>(parents->GetRecordAt(2));
    EXPECT_STREQ(first->m_pkName->GetValue().GetChars(), "first");
    EXPECT_EQ(first->m_pkNumbers->GetCount(), 0u);
    // A missing string reads "<no value>" and is added to the file in memory.
    EXPECT_STREQ(second->m_pkName->GetValue().GetChars(), "<no value>");
    EXPECT_STREQ(db.m_kFiles[0]->GetString("Parent1", "Name", "").GetChars(), "<no value>");
    ASSERT_EQ(second->m_pkNumbers->GetCount(), 3u);
    EXPECT_EQ(second->m_pkNumbers->GetAt(0), 1);
    EXPECT_EQ(second->m_pkNumbers->GetAt(1), 0);
    EXPECT_EQ(second->m_pkNumbers->GetAt(2), 2);
    EXPECT_EQ(second->m_pkNumbers->GetAt(3), 0) << "outside the list";
    ASSERT_EQ(third->m_pkNumbers->GetCount(), 1u);
    EXPECT_EQ(third->m_pkNumbers->GetAt(0), 7);
    EXPECT_EQ(third->GetId(), 0) << "a section without Id";
    EXPECT_EQ(third->m_pkChildren->GetCount(), 0u) << "an empty value";
    EXPECT_EQ(parents->GetRecordAt(3), nullptr);

    // "cars" names no table: names match case-sensitively.
    EXPECT_EQ(db.FindTable("parent"), nullptr);
    EXPECT_EQ(db.FindRecord(VoskString("parent"), 1), nullptr);
}

TEST(FixedDatabaseTest, KeysResolveWhateverTheTableOrder)
{
    for (bool childFirst : {false, true}) {
        CTextDatabase db(childFirst);
        db.m_kTexts["Parent"] = kParentText;
        db.m_kTexts["Child"] = kChildText;
        ASSERT_TRUE(db.Load());
        const CFixedTable* parents = db.FindTable("Parent");
        const CFixedTable* children = db.FindTable("Child");
        auto* first = static_cast<CParent*>(parents->GetRecordAt(0));
        // The exact lookup does not fall back.
        EXPECT_EQ(children->FindExactRecordById(2), children->GetRecordAt(1));
        EXPECT_EQ(children->FindExactRecordById(9), nullptr);
        EXPECT_EQ(children->FindRecordById(9), children->GetRecordAt(0));
        // 2 and 1 name records; 9 names none and falls back to the first.
        ASSERT_EQ(first->m_pkChildren->GetCount(), 3u);
        EXPECT_EQ(first->m_pkChildren->GetRecord(0), children->GetRecordAt(1));
        EXPECT_EQ(first->m_pkChildren->GetRecord(1), children->GetRecordAt(0));
        EXPECT_EQ(first->m_pkChildren->GetRecord(2), children->GetRecordAt(0));
        EXPECT_EQ(first->m_pkChildren->GetRecord(3), nullptr);
        auto* child0 = static_cast<CChild*>(children->GetRecordAt(0));
        auto* child1 = static_cast<CChild*>(children->GetRecordAt(1));
        EXPECT_EQ(child0->m_pkParent->GetRecord(), parents->GetRecordAt(1));
        EXPECT_EQ(child1->m_pkParent->GetRecord(), parents->GetRecordAt(0)) << "dangling id";
        // Unknown and empty target tables give null, not a read past an array.
        EXPECT_EQ(first->m_pkNowhere->GetRecord(), nullptr);
        EXPECT_EQ(first->m_pkEmpty->GetRecord(), nullptr);
        EXPECT_EQ(db.FindTable("Empty")->FindIndexById(5), 0u);
        EXPECT_EQ(db.FindTable("Empty")->FindRecordById(5), nullptr);
    }
}

TEST(FixedDatabaseTest, SecondLoadAndAbsurdCountsAreRefused)
{
    CTextDatabase db(false);
    db.m_kTexts["Child"] = "[Child]\nChildCount=99999999\n";
    db.m_kTexts["Empty"] = "[Empty]\nEmptyCount=-2\n[Empty0]\nId=4\n";
    const std::uint32_t before = GameDataDiagnosticCount();
    ASSERT_TRUE(db.Load());
    EXPECT_EQ(db.FindTable("Child")->GetRecordCount(), CFixedTable::kMaxRecords);
    EXPECT_EQ(db.FindTable("Parent")->GetRecordCount(), 0u) << "no count key";
    EXPECT_EQ(db.FindTable("Empty")->GetRecordCount(), 0u) << "a negative count reads nothing";
    EXPECT_EQ(db.FindTable("Empty")->FindRecordById(4), nullptr);
    // The cut count, and two files that did not load whole (no Parent
    // file; Child's records past its sections).
    EXPECT_EQ(GameDataDiagnosticCount(), before + 3);
    EXPECT_FALSE(db.Load());
    EXPECT_EQ(db.FindTable("Child")->GetRecordCount(), CFixedTable::kMaxRecords);
    EXPECT_EQ(GameDataDiagnosticCount(), before + 4);
}

// A table file that is missing, has no count or lacks a record section is
// named once on the terminal; only a table the game needs fails the load.
TEST(FixedDatabaseTest, IncompleteTablesAreSaidAndRequiredOnesFailTheLoad)
{
    struct Case {
        const char* what;
        const char* parent;
        bool required;
        const char* said; // in the line and the load error
    } const cases[] = {
        {"whole", kParentText, true, nullptr},
        {"missing", "", true, "missing or empty"},
        {"no count", "[Parent]\n[Parent0]\nId=1\n", true, "no record count ParentCount in [Parent]"},
        {"a record section missing", "[Parent]\nParentCount=2\n[Parent0]\nId=1\n", true,
         "no record section [Parent1] (of 2 records)"},
        {"not required", "[Parent]\nParentCount=2\n[Parent1]\nId=1\n", false, "no record section [Parent0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextDatabase db(false);
        db.m_kTexts["Parent"] = c.parent;
        db.m_kTexts["Child"] = "[Child]\nChildCount=0\n";
        db.m_kTexts["Empty"] = "[Empty]\nEmptyCount=0\n";
        db.FindTable("Parent")->SetRequired(c.required);
        // Files are named once per process: each case reads its own.
        db.FindTable("Parent")->SetFileName(VoskString::Format("Parent-%s.ini", c.what));
        testing::internal::CaptureStderr();
        const bool loaded = db.Load();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, !c.said || !c.required);
        if (!c.said) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(db.GetLoadError().IsEmpty());
            continue;
        }
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.required) {
            EXPECT_NE(std::string(db.GetLoadError().GetChars()).find(c.said), std::string::npos);
            EXPECT_NE(said.find("the race cannot start"), std::string::npos) << said;
        }
        // The records read as the table says: a missing section gives one of
        // defaults.
        if (std::string(c.what) == "a record section missing") {
            EXPECT_EQ(db.FindTable("Parent")->GetRecordCount(), 2u);
        }
    }
}

} // namespace
