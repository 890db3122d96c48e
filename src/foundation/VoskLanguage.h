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
    // Adds the text under the number unless the number has one already (the
    // first text of a number wins, as in Load).
    void Add(std::int32_t number, const VoskString& text);
    // The text of a number; the empty text when the number is absent.
    const VoskString& GetText(std::int32_t number) const;
    // Whether the number has a text in the table.
    bool Has(std::int32_t number) const;
    // The text of a number as the screen shows it: its text, else the number
    // itself ("#2025"), so a text the table lacks is never shown as nothing;
    // the empty text for numbers below 1 (no text).
    const VoskString& GetShownText(std::int32_t number) const;
    std::uint32_t GetCount() const { return m_records.GetSize(); }

    // The process-wide table, created on first use.
    static CVoskLanguage& GetInstance();

private:
    struct SRecord {
        std::int32_t iNumber;
        VoskString text;
    };
    static std::int32_t CompareNumbers(SRecord* const& element, SRecord* const& key);

    // The record of the number in records, or null.
    static SRecord* Find(const CVoskSortedArray<SRecord*>& records, std::int32_t number);
    static void Clear(CVoskSortedArray<SRecord*>& records);

    CVoskSortedArray<SRecord*> m_records; // ascending by number, unique
    // The numbers shown without a text, made as they are first asked for.
    mutable CVoskSortedArray<SRecord*> m_shownNumbers;
};
