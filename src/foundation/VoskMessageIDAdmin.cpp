// Message-id registry.
#include "foundation/VoskMessageIDAdmin.h"

#include "foundation/VoskCompare.h"

namespace {

std::int32_t CompareByName(SVoskMessageID* const& element, SVoskMessageID* const& key)
{
    return VoskCompareText(element->m_sName.GetChars(), key->m_sName.GetChars(), 0);
}

std::int32_t CompareById(SVoskMessageID* const& element, SVoskMessageID* const& key)
{
    // Subtracting the two comparisons gives -1, 0 or 1 and cannot overflow, as subtracting the ids
    // could.
    return (element->m_iId > key->m_iId) - (element->m_iId < key->m_iId);
}

} // namespace

CVoskMessageIDAdmin::CVoskMessageIDAdmin()
    : m_FixedRange{1, 9999, -1}, m_RegisterRange{10001, 19999, -1}, m_aByName(&CompareByName),
      m_aById(&CompareById)
{
}

CVoskMessageIDAdmin::~CVoskMessageIDAdmin()
{
    // Every record is in the id order; the name order only shares them.
    for (SVoskMessageID* record : m_aById)
        delete record;
    m_aByName.RemoveAll(true);
    m_aById.RemoveAll(true);
}

CVoskMessageIDAdmin* CVoskMessageIDAdmin::GetInstance()
{
    // The static pointer holds one reference, so balanced AddRef and Release calls elsewhere
    // cannot destroy the registry while the program runs.
    static CVoskRCPtr<CVoskMessageIDAdmin> s_instance(new CVoskMessageIDAdmin);
    return s_instance.Get();
}

const SVoskMessageID* CVoskMessageIDAdmin::Register(const char* name)
{
    SRange& range = m_RegisterRange;
    const std::int32_t id = range.m_iNext == -1 ? range.m_iFirst : range.m_iNext;

    SVoskMessageID* record = new SVoskMessageID{id, VoskString(name ? name : "")};
    // A negative result means the record was not stored, so it is freed here. m_iNext has not
    // moved yet, so the next call tries the same id.
    if (m_aById.Add(record) < 0) {
        delete record;
        return nullptr;
    }
    range.m_iNext = id + 1;
    bool found = false;
    // Find leaves the position where the name belongs, so inserting there keeps the order that the
    // search in FindByName relies on.
    const std::int32_t at = m_aByName.Find(record, &found);
    if (!found)
        m_aByName.InsertAt(static_cast<std::uint32_t>(at), 1, record);
    return record;
}

const SVoskMessageID* CVoskMessageIDAdmin::FindByName(const char* name) const
{
    const char* text = name ? name : "";
    const SVoskMessageID* const* items = m_aByName.GetData();
    bool found = false;
    // The search compares the text itself with each record it visits, so no temporary record has
    // to be built as a key.
    const std::int32_t at = VoskSortedDetail::Search(
        static_cast<std::int32_t>(m_aByName.GetSize()), -1,
        [&](std::int32_t i) { return VoskCompareText(items[i]->m_sName.GetChars(), text, 0); }, &found);
    return found ? items[at] : nullptr;
}

const SVoskMessageID* CVoskMessageIDAdmin::FindById(std::int32_t id) const
{
    const SVoskMessageID* const* items = m_aById.GetData();
    bool found = false;
    const std::int32_t at = VoskSortedDetail::Search(
        static_cast<std::int32_t>(m_aById.GetSize()), -1,
        [&](std::int32_t i) { return (items[i]->m_iId > id) - (items[i]->m_iId < id); }, &found);
    return found ? items[at] : nullptr;
}
