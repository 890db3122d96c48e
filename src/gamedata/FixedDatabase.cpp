// Fixed property database (see FixedDatabase.h).
#include "gamedata/FixedDatabase.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskValueList.h"
#include "gamedata/GameDataLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads tables of typed records from ini files and links them by id. A record type declares its
// properties through the Add functions; CFixedTable::Load then creates the records and has each
// property read its own entry from the record's section. CFixedDatabase::Load runs this for the
// tables in the order they were added and resolves the foreign keys last, so keys have no records
// before that. The type objects here are shared by all records and serve only to create
// properties.
const CFixedPropIntType s_kIntType;
const CFixedPropStringType s_kStringType;
const CFixedPropIntListType s_kIntListType;
const CFixedPropFKType s_kKeyType;
const CFixedPropFKListType s_kKeyListType;

} // namespace

// Properties -------------------------------------------------------------------

void CFixedPropInt::Read(CVoskIniSection& section) { m_iValue = section.GetOrAddInt(GetName(), 0); }

void CFixedPropString::Read(CVoskIniSection& section)
{
    m_kValue = section.GetOrAddString(GetName(), "<no value>");
}

void CFixedPropIntList::Read(CVoskIniSection& section)
{
    // The default makes an absent entry read like a list written as Empty: no ids are added.
    const CVoskIniEntry* entry = section.GetEntry(GetName(), "Empty");
    if (!entry)
        return;
    const char* text = entry->GetValueChars();
    VoskString first;
    VoskListItemString(first, text, 0);
    // Only the first item decides, so a list that starts with Empty adds nothing even if ids
    // follow it.
    if (first.IsEmpty() || VoskCompareText(first.GetChars(), "Empty", 0) == 0)
        return;
    const int count = VoskListItemCount(text);
    for (int i = 0; i < count; ++i) {
        // Add fails once the array takes no more. The ids stored so far are kept, in file order.
        if (!m_kValues.Add(VoskListItemInt(text, i))) {
            GameDataDiagnostic("list '%s' holds more than %u ids; the rest is dropped", GetName(),
                               m_kValues.GetSize());
            return;
        }
    }
}

// Reads the ids, then lays out one null record per id, so that index i means the same entry in
// both arrays. ResolveForeignKeys later fills the records in by that index.
void CFixedPropFKList::Read(CVoskIniSection& section)
{
    CFixedPropIntList::Read(section);
    m_kRecords.RemoveAll();
    if (!m_kRecords.Reserve(m_kValues.GetSize()))
        return;
    for (std::uint32_t i = 0; i < m_kValues.GetSize(); ++i)
        m_kRecords.Add(nullptr);
}

// Records ----------------------------------------------------------------------

CFixedRecord::CFixedRecord() { m_pkId = AddInt("Id"); }

CFixedRecord::~CFixedRecord() = default;

// The record's array keeps the property alive, so the returned pointer is good while the record
// holds it. Properties are read in the order they are added.
CFixedProperty* CFixedRecord::AddProperty(const char* name, const CFixedPropertyType& type)
{
    CVoskRCPtr<CFixedProperty> property(type.Create(name));
    m_kProperties.Add(property);
    return property.Get();
}

CFixedPropInt* CFixedRecord::AddInt(const char* name)
{
    // The cast is unchecked and relies on the type object creating exactly this property class;
    // the other Add functions pair type and cast in the same way.
    return static_cast<CFixedPropInt*>(AddProperty(name, s_kIntType));
}

CFixedPropString* CFixedRecord::AddString(const char* name)
{
    return static_cast<CFixedPropString*>(AddProperty(name, s_kStringType));
}

CFixedPropIntList* CFixedRecord::AddIntList(const char* name)
{
    return static_cast<CFixedPropIntList*>(AddProperty(name, s_kIntListType));
}

// Stores the target table by name only. The name is looked up in ResolveForeignKeys, so the target
// may be added to the database after this table.
CFixedPropFK* CFixedRecord::AddKey(const char* name, const char* targetTable)
{
    auto* key = static_cast<CFixedPropFK*>(AddProperty(name, s_kKeyType));
    key->SetTargetTable(VoskString(targetTable));
    return key;
}

CFixedPropFKList* CFixedRecord::AddKeyList(const char* name, const char* targetTable)
{
    auto* keys = static_cast<CFixedPropFKList*>(AddProperty(name, s_kKeyListType));
    keys->SetTargetTable(VoskString(targetTable));
    return keys;
}

void CFixedRecord::Read(CVoskIniSection& section)
{
    for (std::uint32_t i = 0; i < m_kProperties.GetSize(); ++i)
        m_kProperties[i]->Read(section);
}

// Tables -----------------------------------------------------------------------

CFixedTable::~CFixedTable() = default;

// Reads the count from the section named after the table, then one section per record: a table
// Cars with CarsCount=3 reads [Cars0], [Cars1] and [Cars2]. False means something was lacking, not
// that the table is empty; the records that could be made stay in it.
bool CFixedTable::Load(CVoskIniFile& file, VoskString* problem)
{
    char key[300];
    std::snprintf(key, sizeof key, "%sCount", m_kName.GetChars());
    // Keeps the first problem only and returns false, so a caller can note the problem and set its
    // result in one step.
    auto say = [problem](const VoskString& what) {
        if (problem && problem->IsEmpty())
            *problem = what;
        return false;
    };
    bool whole = true;
    // Asked with the Find calls before GetSection and GetEntry below, whose default of "0" would
    // hide a missing count.
    if (file.GetSectionCount() == 0)
        whole = say(VoskString("missing or empty"));
    else if (const CVoskIniSection* section = file.FindSection(m_kName.GetChars());
             !section || !section->FindEntry(key))
        whole = say(VoskString::Format("no record count %s in [%s]", key, m_kName.GetChars()));
    CVoskIniSection* head = file.GetSection(m_kName.GetChars());
    const CVoskIniEntry* countEntry = head ? head->GetEntry(key, "0") : nullptr;
    // Text that is no number gives 0, and a negative count becomes 0 below, so either reads no
    // records.
    const int count = countEntry ? std::atoi(countEntry->GetValueChars()) : 0;
    std::uint32_t wanted = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    if (wanted > kMaxRecords) {
        GameDataDiagnostic("table %s announces %u records; the first %u are read", m_kName.GetChars(), wanted,
                           kMaxRecords);
        wanted = kMaxRecords;
    }
    // Without a record type nothing can be created, but the verdict on the count still stands.
    if (m_spRecordType.IsNull())
        return whole;
    if (wanted > m_kRecords.GetCapacity() && !m_kRecords.Reserve(wanted)) {
        GameDataDiagnostic("table %s: no memory for %u records", m_kName.GetChars(), wanted);
        return say(VoskString::Format("no memory for %u records", wanted));
    }
    for (std::uint32_t i = 0; i < wanted; ++i) {
        CVoskRCPtr<CFixedRecord> record(m_spRecordType->CreateRecord());
        std::snprintf(key, sizeof key, "%s%u", m_kName.GetChars(), i);
        // A missing record section gives a record of defaults, and is said.
        if (!file.FindSection(key))
            whole = say(VoskString::Format("no record section [%s] (of %u records)", key, wanted));
        CVoskIniSection* section = file.GetSection(key);
        // Stops at the first record that cannot be made; the ones before it remain in the table.
        if (record.IsNull() || !section)
            return say(VoskString::Format("record %u cannot be made", i));
        record->Read(*section);
        m_kRecords.Add(record);
    }
    return whole;
}

// Gives 0 for an unknown id, which is also the index of the first record. Use FindExactRecordById
// where the two must be told apart.
std::uint32_t CFixedTable::FindIndexById(std::int32_t id) const
{
    for (std::uint32_t i = 0; i < m_kRecords.GetSize(); ++i)
        if (m_kRecords[i]->GetId() == id)
            return i;
    return 0;
}

// Null for an unknown id; with duplicate ids the first record in file order wins.
CFixedRecord* CFixedTable::FindExactRecordById(std::int32_t id) const
{
    for (const CVoskRCPtr<CFixedRecord>& record : m_kRecords)
        if (record->GetId() == id)
            return record.Get();
    return nullptr;
}

// Database ---------------------------------------------------------------------

CFixedDatabase::~CFixedDatabase() = default;

// Names are not checked for duplicates, and FindTable returns the first table added under a name.
CFixedTable* CFixedDatabase::AddTable(const VoskString& name)
{
    CVoskRCPtr<CFixedTable> table(new CFixedTable(name));
    m_kTables.Add(table);
    return table.Get();
}

bool CFixedDatabase::Load()
{
    if (m_bLoaded) {
        GameDataDiagnostic("the fixed database is loaded already; a second load is refused");
        return false;
    }
    // Set before any file is read, so a load that failed cannot be repeated on this object either.
    m_bLoaded = true;
    m_kLoadError = VoskString();
    for (std::uint32_t i = 0; i < m_kTables.GetSize(); ++i) {
        CFixedTable& table = *m_kTables[i];
        CVoskRCPtr<CVoskIniFile> file;
        OpenTableFile(table, file);
        VoskString problem;
        // A file that did not open leaves the problem empty, which becomes "missing" below.
        if (file.IsValid() && table.Load(*file, &problem))
            continue;
        if (problem.IsEmpty())
            problem = "missing";
        const VoskString path = file.IsValid() ? file->GetName() : table.GetFileName();
        ReportTableProblem(path.GetChars(), problem.GetChars(), table.IsRequired());
        // The file is named on its own line; the race's reason names the
        // table.
        if (table.IsRequired() && m_kLoadError.IsEmpty())
            m_kLoadError = VoskString::Format("the %s table cannot be used (%s)", table.GetName().GetChars(),
                                              problem.GetChars());
    }
    // Runs after the loop because a key may point into a table that is read later than its own.
    ResolveForeignKeys();
    return m_kLoadError.IsEmpty();
}

void CFixedDatabase::ReportTableProblem(const char* path, const char* problem, bool required)
{
    GameDataDiagnostic("table file %s: %s", path, problem);
    VoskReportDataFile(path, problem,
                       required ? "the race cannot start"
                                : "read as it stands (what it lacks takes its defaults)");
}

CFixedTable* CFixedDatabase::FindTable(const char* name) const
{
    for (std::uint32_t i = 0; i < m_kTables.GetSize(); ++i)
        if (m_kTables[i]->GetName() == name)
            return m_kTables[i].Get();
    return nullptr;
}

// Null when no table has that name; otherwise the table's own lookup decides.
CFixedRecord* CFixedDatabase::FindRecord(const VoskString& table, std::int32_t id) const
{
    const CFixedTable* found = FindTable(table.GetChars());
    return found ? found->FindRecordById(id) : nullptr;
}

void CFixedDatabase::ResolveForeignKeys()
{
    for (std::uint32_t t = 0; t < m_kTables.GetSize(); ++t) {
        const CVoskArray<CVoskRCPtr<CFixedRecord>>& records = m_kTables[t]->GetRecordArray();
        for (std::uint32_t r = 0; r < records.GetSize(); ++r) {
            const CVoskArray<CVoskRCPtr<CFixedProperty>>& properties = records[r]->GetProperties();
            for (std::uint32_t p = 0; p < properties.GetSize(); ++p) {
                CFixedProperty* property = properties[p].Get();
                const char* type = property->GetTypeName();
                // The type name selects the unchecked cast, so it must match the property's real
                // class. A property with any other type name is left alone.
                if (std::strcmp(type, "CFixedPropFK") == 0) {
                    auto* key = static_cast<CFixedPropFK*>(property);
                    key->SetRecord(FindRecord(key->GetTargetTable(), key->GetValue()));
                } else if (std::strcmp(type, "CFixedPropFKList") == 0) {
                    auto* keys = static_cast<CFixedPropFKList*>(property);
                    // Each id is looked up on its own and stored at its own index, which keeps ids
                    // and records in step.
                    for (std::uint32_t i = 0; i < keys->GetCount(); ++i)
                        keys->SetRecord(i, FindRecord(keys->GetTargetTable(), keys->GetAt(i)));
                }
            }
        }
    }
}
