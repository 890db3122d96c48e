// Language table (see VoskLanguage.h).
#include "foundation/VoskLanguage.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskStringPool.h"

#include <memory>

namespace {

const VoskString& EmptyText()
{
    static const VoskString empty;
    return empty;
}

} // namespace

std::int32_t CVoskLanguage::CompareNumbers(SRecord* const& element, SRecord* const& key)
{
    return (element->iNumber > key->iNumber) - (element->iNumber < key->iNumber);
}

CVoskLanguage::CVoskLanguage() : m_records(&CompareNumbers, false, true) {}

CVoskLanguage::~CVoskLanguage() { Clear(); }

CVoskLanguage& CVoskLanguage::GetInstance()
{
    static const std::unique_ptr<CVoskLanguage> instance(new CVoskLanguage);
    return *instance;
}

void CVoskLanguage::Clear()
{
    for (SRecord* record : m_records)
        delete record;
    m_records.RemoveAll(true);
}

void CVoskLanguage::Load(CVoskIniFile& file)
{
    const CVoskIniSection* section = file.GetSection("TEXT");
    if (!section)
        return;
    for (std::uint32_t i = 0; i < section->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        auto* record = new SRecord{entry->GetKey().ToInt(), entry->GetValue()};
        bool found = false;
        const std::int32_t at = m_records.Find(record, &found);
        if (found || !m_records.InsertAt(static_cast<std::uint32_t>(at), 1, record))
            delete record;
    }
    // Equal texts share one buffer: each record keeps the pool's copy.
    CVoskRCPtr<CVoskStringPool> pool(new CVoskStringPool);
    for (SRecord* record : m_records) {
        if (const VoskString* shared = pool->Add(record->text))
            record->text = *shared;
    }
}

const VoskString& CVoskLanguage::GetText(std::int32_t number) const
{
    SRecord key{number, VoskString()};
    bool found = false;
    const std::int32_t at = m_records.Find(&key, &found);
    return found ? m_records[static_cast<std::uint32_t>(at)]->text : EmptyText();
}
