// The pictures of a media screen, one slot per item, loaded when first
// needed: the shown one at once, the others one per frame outwards from the
// item the screen opened on, alternately to the right and to the left. A
// slot is tried once: a missing or refused file stays empty.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

class CFixedPropFKList;
class CFixedRecord;
class CFixedTable;
class NiTexturingProperty;

// The record a key list's entry names, or null: a lookup answers the first
// record for an id the table lacks, which names another entry.
CFixedRecord* AppMediaKeyRecord(const CFixedPropFKList* keys, std::uint32_t index);
// The record of that id in the table, or null.
CFixedRecord* AppMediaRecordById(const CFixedTable* table, std::int32_t id);

class CAppMediaPictures {
public:
    CAppMediaPictures();
    ~CAppMediaPictures();
    CAppMediaPictures(const CAppMediaPictures&) = delete;
    CAppMediaPictures& operator=(const CAppMediaPictures&) = delete;

    // One empty slot per name (a file of the data kind; an empty name has no
    // picture); preloading starts around centre and takes limit steps.
    void Reset(std::vector<VoskString> names, const char* kind, std::int32_t centre, std::int32_t limit);
    // One preload step, when steps remain: true when one was taken.
    bool Step();
    // The picture of the slot, loaded now when it was not tried; null for a
    // missing file or a slot outside.
    NiTexturingProperty* Load(std::int32_t slot);
    bool IsLoaded(std::int32_t slot) const;
    // Every slot goes; no preloading until the next reset.
    void Release();

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_aSlots.size()); }
    std::int32_t GetCentre() const { return m_iCentre; }
    std::int32_t GetStep() const { return m_iStep; }

    // The file a table names: its extension replaced by ".nif" (added
    // without one); empty for an empty name.
    static VoskString PictureFileName(const VoskString& name);

private:
    struct SSlot {
        NiPointer<NiTexturingProperty> spPicture;
        VoskString sName;
        bool bTried = false;
    };
    std::vector<SSlot> m_aSlots;
    const char* m_pcKind = "";
    std::int32_t m_iCentre = -1;
    std::int32_t m_iStep = -1;
    std::int32_t m_iLimit = 0;
};
