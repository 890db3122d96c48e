// Language table (see VoskLanguage.h).
#include "foundation/VoskLanguage.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskStringPool.h"

#include <memory>

namespace {

const VoskString& EmptyText()
{
    // Static because the getters return references, which must outlive the call.
    static const VoskString empty;
    return empty;
}

} // namespace

std::int32_t CVoskLanguage::CompareNumbers(SRecord* const& element, SRecord* const& key)
{
    // Gives -1, 0 or 1; subtracting the numbers themselves could overflow when their signs differ.
    return (element->iNumber > key->iNumber) - (element->iNumber < key->iNumber);
}

CVoskLanguage::CVoskLanguage()
    : m_records(&CompareNumbers, false, true), m_shownNumbers(&CompareNumbers, false, true)
{
}

CVoskLanguage::~CVoskLanguage()
{
    Clear();
    Clear(m_shownNumbers);
}

CVoskLanguage& CVoskLanguage::GetInstance()
{
    static const std::unique_ptr<CVoskLanguage> instance(new CVoskLanguage);
    return *instance;
}

void CVoskLanguage::Clear(CVoskSortedArray<SRecord*>& records)
{
    // The array holds plain pointers, so the records are deleted here before their slots are
    // dropped.
    for (SRecord* record : records)
        delete record;
    records.RemoveAll(true);
}

void CVoskLanguage::Clear() { Clear(m_records); }

void CVoskLanguage::Add(std::int32_t number, const VoskString& text)
{
    auto* record = new SRecord{number, text};
    bool found = false;
    // For an absent number Find gives the place that keeps the order: adding 20 to 10 and 30
    // inserts at 1. A record that is not taken in still belongs to this function and is deleted.
    const std::int32_t at = m_records.Find(record, &found);
    if (found || !m_records.InsertAt(static_cast<std::uint32_t>(at), 1, record))
        delete record;
}

void CVoskLanguage::Load(CVoskIniFile& file)
{
    const CVoskIniSection* section = file.GetSection("TEXT");
    if (!section)
        return;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        Add(entry->GetKey().ToInt(), entry->GetValue());
    }
    // Equal texts share one buffer: each record keeps the pool's copy.
    CVoskRCPtr<CVoskStringPool> pool(new CVoskStringPool);
    // Runs over the whole table, so texts from earlier loads are shared too. When the pool returns
    // null, the record keeps its own text.
    for (SRecord* record : m_records) {
        if (const VoskString* shared = pool->Add(record->text))
            record->text = *shared;
    }
}

CVoskLanguage::SRecord* CVoskLanguage::Find(const CVoskSortedArray<SRecord*>& records, std::int32_t number)
{
    // The comparison reads only iNumber, so a key on the stack with an empty text is enough.
    SRecord key{number, VoskString()};
    bool found = false;
    const std::int32_t at = records.Find(&key, &found);
    return found ? records[static_cast<std::uint32_t>(at)] : nullptr;
}

const VoskString& CVoskLanguage::GetText(std::int32_t number) const
{
    const SRecord* record = Find(m_records, number);
    return record ? record->text : EmptyText();
}

bool CVoskLanguage::Has(std::int32_t number) const { return Find(m_records, number) != nullptr; }

const VoskString& CVoskLanguage::GetShownText(std::int32_t number) const
{
    // The table is asked first on each call, so a text loaded later takes over from a "#" text
    // made earlier.
    if (const SRecord* record = Find(m_records, number))
        return record->text;
    if (number < 1)
        return EmptyText();
    // These records stay until the table is destroyed, even through the public Clear, so the
    // references returned for them remain valid that long.
    if (const SRecord* shown = Find(m_shownNumbers, number))
        return shown->text;
    auto* record = new SRecord{number, VoskString::Format("#%d", number)};
    bool found = false;
    // The number is known to be absent here, so only the insert position matters.
    const std::int32_t at = m_shownNumbers.Find(record, &found);
    // When the insert fails nothing would own the record, so it is deleted and the static empty
    // text is returned instead.
    if (!m_shownNumbers.InsertAt(static_cast<std::uint32_t>(at), 1, record)) {
        delete record;
        return EmptyText();
    }
    return record->text;
}
