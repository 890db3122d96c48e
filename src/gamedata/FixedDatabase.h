// The fixed property database: named tables of records read once from ini
// files, each record a list of typed, named properties ("Id" first). After
// every table is read, each foreign key is resolved to the record it names,
// so game code follows keys as pointer reads. Tables are tens of records:
// lookups are linear. Records are never removed, so resolved keys stay valid
// as long as the database lives.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;
class CVoskIniSection;
class CFixedRecord;

// One column value. The type name is the class name; key resolution tells
// the kinds apart by it. The name (the ini key) is a column name of the code,
// a text that lives as long as the program.
class CFixedProperty : public CVoskRC {
public:
    explicit CFixedProperty(const char* name) : m_pszName(name) {}
    const char* GetName() const { return m_pszName; }
    virtual const char* GetTypeName() const { return "CFixedProperty"; }
    // Reads the value from the record's section; a missing key is added with
    // its default to the file in memory.
    virtual void Read(CVoskIniSection& section) = 0;

private:
    const char* m_pszName;
};

class CFixedPropInt : public CFixedProperty {
public:
    using CFixedProperty::CFixedProperty;
    const char* GetTypeName() const override { return "CFixedPropInt"; }
    void Read(CVoskIniSection& section) override;
    std::int32_t GetValue() const { return m_iValue; }
    void SetValue(std::int32_t value) { m_iValue = value; }

private:
    std::int32_t m_iValue = 0;
};

class CFixedPropString : public CFixedProperty {
public:
    explicit CFixedPropString(const char* name) : CFixedProperty(name), m_kValue("<no value>") {}
    const char* GetTypeName() const override { return "CFixedPropString"; }
    void Read(CVoskIniSection& section) override;
    const VoskString& GetValue() const { return m_kValue; }

private:
    VoskString m_kValue;
};

class CFixedPropIntList : public CFixedProperty {
public:
    using CFixedProperty::CFixedProperty;
    const char* GetTypeName() const override { return "CFixedPropIntList"; }
    // "Empty" (any case) or an empty first item give no entries; otherwise
    // every comma-separated item in order, converted as atoi does.
    void Read(CVoskIniSection& section) override;
    std::uint32_t GetCount() const { return m_kValues.GetSize(); }
    // 0 for an index outside the list.
    std::int32_t GetAt(std::uint32_t index) const
    {
        return index < m_kValues.GetSize() ? m_kValues[index] : 0;
    }
    const CVoskArray<std::int32_t>& GetValues() const { return m_kValues; }

protected:
    CVoskArray<std::int32_t> m_kValues;
};

// A key: the int is the target record's id.
class CFixedPropFK : public CFixedPropInt {
public:
    using CFixedPropInt::CFixedPropInt;
    const char* GetTypeName() const override { return "CFixedPropFK"; }
    const VoskString& GetTargetTable() const { return m_kTargetTable; }
    void SetTargetTable(const VoskString& table) { m_kTargetTable = table; }
    // The resolved record; null before resolution or when the target table is
    // missing or empty.
    CFixedRecord* GetRecord() const { return m_pkRecord; }
    void SetRecord(CFixedRecord* record) { m_pkRecord = record; }

private:
    VoskString m_kTargetTable;
    CFixedRecord* m_pkRecord = nullptr;
};

// A list of keys, resolved entry by entry.
class CFixedPropFKList : public CFixedPropIntList {
public:
    using CFixedPropIntList::CFixedPropIntList;
    const char* GetTypeName() const override { return "CFixedPropFKList"; }
    // Reads the ids, then one empty resolved slot per id.
    void Read(CVoskIniSection& section) override;
    const VoskString& GetTargetTable() const { return m_kTargetTable; }
    void SetTargetTable(const VoskString& table) { m_kTargetTable = table; }
    // Null for an index outside the list or an unresolved entry.
    CFixedRecord* GetRecord(std::uint32_t index) const
    {
        return index < m_kRecords.GetSize() ? m_kRecords[index] : nullptr;
    }
    void SetRecord(std::uint32_t index, CFixedRecord* record)
    {
        if (index < m_kRecords.GetSize())
            m_kRecords[index] = record;
    }

private:
    VoskString m_kTargetTable;
    CVoskArray<CFixedRecord*> m_kRecords;
};

// Factories of the property kinds.
class CFixedPropertyType {
public:
    virtual ~CFixedPropertyType() = default;
    virtual CFixedProperty* Create(const char* name) const = 0;
};

template <class TProperty>
class CFixedPropertyTypeOf : public CFixedPropertyType {
public:
    CFixedProperty* Create(const char* name) const override { return new TProperty(name); }
};

using CFixedPropIntType = CFixedPropertyTypeOf<CFixedPropInt>;
using CFixedPropStringType = CFixedPropertyTypeOf<CFixedPropString>;
using CFixedPropIntListType = CFixedPropertyTypeOf<CFixedPropIntList>;
using CFixedPropFKType = CFixedPropertyTypeOf<CFixedPropFK>;
using CFixedPropFKListType = CFixedPropertyTypeOf<CFixedPropFKList>;

// One row: "Id" and the table's columns in order. A table's record class
// adds its columns in its constructor and keeps a typed pointer to each (the
// property array owns them).
class CFixedRecord : public CVoskRC {
public:
    CFixedRecord();
    ~CFixedRecord() override;

    CFixedProperty* AddProperty(const char* name, const CFixedPropertyType& type);
    const CVoskArray<CVoskRCPtr<CFixedProperty>>& GetProperties() const { return m_kProperties; }
    std::int32_t GetId() const { return m_pkId->GetValue(); }
    // Every property reads itself from the section, in column order.
    void Read(CVoskIniSection& section);

protected:
    CFixedPropInt* AddInt(const char* name);
    CFixedPropString* AddString(const char* name);
    CFixedPropIntList* AddIntList(const char* name);
    CFixedPropFK* AddKey(const char* name, const char* targetTable);
    CFixedPropFKList* AddKeyList(const char* name, const char* targetTable);

private:
    CFixedPropInt* m_pkId = nullptr;
    CVoskArray<CVoskRCPtr<CFixedProperty>> m_kProperties;
};

class CFixedRecordType : public CVoskRC {
public:
    virtual CFixedRecord* CreateRecord() const = 0;
};

template <class TRecord>
class CFixedRecordTypeOf : public CFixedRecordType {
public:
    CFixedRecord* CreateRecord() const override { return new TRecord; }
};

class CFixedTable : public CVoskRC {
public:
    // More records than this are not read (the rest of the count is cut with
    // a diagnostic): the tables hold tens of records.
    static constexpr std::uint32_t kMaxRecords = 4096;

    explicit CFixedTable(const VoskString& name) : m_kName(name) {}
    ~CFixedTable() override;

    const VoskString& GetName() const { return m_kName; }
    const VoskString& GetFileName() const { return m_kFileName; }
    void SetFileName(const VoskString& name) { m_kFileName = name; }
    void SetRecordType(CFixedRecordType* type) { m_spRecordType = type; }

    // Reads "<name>Count" records from the sections "<name>0", "<name>1", ...
    // (a missing section gives a record of defaults). False, with the first
    // problem in problem, when the file is empty or missing, lacks its count
    // or a record section.
    bool Load(CVoskIniFile& file, VoskString* problem = nullptr);
    // A table the game cannot do without: a problem with it fails the
    // database's load.
    void SetRequired(bool required) { m_bRequired = required; }
    bool IsRequired() const { return m_bRequired; }

    std::uint32_t GetRecordCount() const { return m_kRecords.GetSize(); }
    // Null for an index outside the table.
    CFixedRecord* GetRecordAt(std::uint32_t index) const
    {
        return index < m_kRecords.GetSize() ? m_kRecords[index].Get() : nullptr;
    }
    const CVoskArray<CVoskRCPtr<CFixedRecord>>& GetRecordArray() const { return m_kRecords; }
    // Index of the first record holding the id; 0 when none does.
    std::uint32_t FindIndexById(std::int32_t id) const;
    // The record of that id, else the first record; null for an empty table.
    CFixedRecord* FindRecordById(std::int32_t id) const { return GetRecordAt(FindIndexById(id)); }
    // The first record holding exactly that id; null when none does.
    CFixedRecord* FindExactRecordById(std::int32_t id) const;

private:
    VoskString m_kName;
    VoskString m_kFileName;
    CVoskRCPtr<CFixedRecordType> m_spRecordType;
    CVoskArray<CVoskRCPtr<CFixedRecord>> m_kRecords;
    bool m_bRequired = false;
};

class CFixedDatabase {
public:
    CFixedDatabase() = default;
    virtual ~CFixedDatabase();
    CFixedDatabase(const CFixedDatabase&) = delete;
    CFixedDatabase& operator=(const CFixedDatabase&) = delete;

    CFixedTable* AddTable(const VoskString& name);
    // Loads every table in creation order, then resolves the keys. Every
    // table file that is missing, empty or lacks its count or a record
    // section is reported (ReportTableProblem); false when a required table
    // is among them (GetLoadError says which and why). A second call is
    // refused with a diagnostic (it would append every record again); false
    // then.
    bool Load();
    bool IsLoaded() const { return m_bLoaded; }
    // "the <table> table cannot be used (<problem>)" of the first required
    // table that did not load whole; empty when all did.
    const VoskString& GetLoadError() const { return m_kLoadError; }

    // The first table of that exact name (case-sensitive), or null.
    CFixedTable* FindTable(const char* name) const;
    // The record of the id in the table (its first record for an unknown id);
    // null for an unknown or empty table.
    CFixedRecord* FindRecord(const VoskString& table, std::int32_t id) const;
    std::uint32_t GetTableCount() const { return m_kTables.GetSize(); }
    CFixedTable* GetTableAt(std::uint32_t index) const
    {
        return index < m_kTables.GetSize() ? m_kTables[index].Get() : nullptr;
    }

    void ResolveForeignKeys();

protected:
    // The table's ini file, kept alive by the caller's reference.
    virtual void OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out) = 0;
    // Says that a table file did not load whole: on the terminal, once per
    // file, with what follows.
    virtual void ReportTableProblem(const char* path, const char* problem, bool required);

private:
    CVoskArray<CVoskRCPtr<CFixedTable>> m_kTables;
    VoskString m_kLoadError;
    bool m_bLoaded = false;
};
