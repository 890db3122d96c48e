// The language table: display texts of the chosen language by text number,
// filled from the language's ini files and asked by the menus and the HUD.
#pragma once

#include "foundation/VoskObject.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;

class CVoskLanguage : public CVoskObjectVirtualNoCopy {
public:
    CVoskLanguage();
    ~CVoskLanguage() override;

    // Adds every entry of the file's section "TEXT" (number=text, file order) whose
    // number is not in the table yet: the first text of a number wins, also across
    // files. Equal texts then share one buffer. The section is added to the file
    // when missing.
    void Load(CVoskIniFile& file);
    // Empties the table.
    void Clear();
    // The text of a number; the empty text when the number is absent.
    const VoskString& GetText(std::int32_t number) const;
    std::uint32_t GetCount() const { return m_records.GetSize(); }

    // The process-wide table, created on first use.
    static CVoskLanguage& GetInstance();

private:
    struct SRecord {
        std::int32_t iNumber;
        VoskString text;
    };
    static std::int32_t CompareNumbers(SRecord* const& element, SRecord* const& key);

    CVoskSortedArray<SRecord*> m_records; // ascending by number, unique
};
