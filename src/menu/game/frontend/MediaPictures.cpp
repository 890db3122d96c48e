// The media screens' pictures (see MediaPictures.h).
#include "menu/game/frontend/MediaPictures.h"

#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/FixedDatabase.h"
#include "menu/game/AppStateWindow.h"

#include <string>

// Finds records strictly by id and keeps a set of lazily loaded pictures. Reset names the slots
// and sets the centre, Step then loads one neighbour per call, and Load serves a slot on demand.
// Both ways go through Load and its tried flag, so they can be mixed in any order.
CFixedRecord* AppMediaKeyRecord(const CFixedPropFKList* keys, std::uint32_t index)
{
    CFixedRecord* record = keys ? keys->GetRecord(index) : nullptr;
    // The count test has to stay before GetAt, which it keeps inside the list.
    return record && index < keys->GetCount() && record->GetId() == keys->GetAt(index) ? record : nullptr;
}

CFixedRecord* AppMediaRecordById(const CFixedTable* table, std::int32_t id)
{
    CFixedRecord* record = table ? table->FindRecordById(id) : nullptr;
    return record && record->GetId() == id ? record : nullptr;
}

CAppMediaPictures::CAppMediaPictures() = default;
CAppMediaPictures::~CAppMediaPictures() = default;

void CAppMediaPictures::Reset(std::vector<VoskString> names, const char* kind, std::int32_t centre,
                              std::int32_t limit)
{
    m_aSlots.clear();
    m_aSlots.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        m_aSlots[i].sName = std::move(names[i]);
    // Only the pointer is kept, so the text must outlive its use here, as a string literal does.
    m_pcKind = kind;
    m_iCentre = centre;
    m_iStep = 0;
    m_iLimit = limit;
}

bool CAppMediaPictures::Step()
{
    const std::int32_t count = GetCount();
    if (m_iCentre < 0 || m_iStep < 0 || m_iStep >= m_iLimit || count == 0)
        return false;
    // Steps 0, 1, 2, 3 ... reach centre + 1, - 1, + 2, - 2 ...
    const std::int32_t distance = m_iStep / 2 + 1;
    const std::int32_t side = m_iStep % 2 == 0 ? distance : -distance;
    // The remainder of a negative number is negative in C++, hence the added count: with 5 slots,
    // centre 0 and step 1, side is -1 and the slot becomes 4. More steps than slots only revisit
    // slots already tried.
    const std::int32_t slot = ((m_iCentre + side) % count + count) % count;
    Load(slot);
    ++m_iStep;
    return true;
}

NiTexturingProperty* CAppMediaPictures::Load(std::int32_t slot)
{
    if (slot < 0 || slot >= GetCount())
        return nullptr;
    SSlot& entry = m_aSlots[static_cast<std::size_t>(slot)];
    if (!entry.bTried) {
        // Set before the attempt, so a failure counts as a try too.
        entry.bTried = true;
        if (entry.sName.GetLength() > 0 && AppIsSafeMenuFileName(entry.sName, "picture"))
            entry.spPicture = AppLoadMenuPicture(entry.sName, m_pcKind);
    }
    return entry.spPicture;
}

bool CAppMediaPictures::IsLoaded(std::int32_t slot) const
{
    return slot >= 0 && slot < GetCount() && m_aSlots[static_cast<std::size_t>(slot)].spPicture != nullptr;
}

void CAppMediaPictures::Release()
{
    m_aSlots.clear();
    // The negative centre and step make Step return false until Reset sets them again.
    m_iCentre = -1;
    m_iStep = -1;
    m_iLimit = 0;
}

VoskString CAppMediaPictures::PictureFileName(const VoskString& name)
{
    if (name.IsEmpty())
        return VoskString();
    const char* text = name.GetChars();
    const std::int32_t length = name.GetLength();
    std::int32_t dot = -1;
    // Searching backwards and stopping at a separator keeps a dot in a folder name from counting
    // as the extension: "a.b/pic" becomes "a.b/pic.nif".
    for (std::int32_t i = length; i-- > 0;) {
        if (text[i] == '/' || text[i] == '\\')
            break;
        if (text[i] == '.') {
            dot = i;
            break;
        }
    }
    const std::string stem(text, static_cast<std::size_t>(dot < 0 ? length : dot));
    return VoskString((stem + ".nif").c_str());
}
