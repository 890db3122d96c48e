// Reads single values out of the ini-style texts that scene nodes carry, in
// place and without building an ini model, checking the syntax as it scans.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskUserDataParser {
public:
    // The parser reads the text in place; a null text reads as an empty one.
    explicit CVoskUserDataParser(const char* text);

    // Scans the text from its start for the key in the section (both compared
    // without regard to ASCII case). True with the value's first character and
    // length when found; the scan of the section ends at the next section header.
    // An empty key only reports through sectionFound whether the section exists
    // (the call returns false). A syntax error ends the scan: false.
    bool FindValue(const char* section, const char* key, const char** value, std::uint32_t* length,
                   bool* sectionFound);

    // The value found, or the default text; returns whether it was found.
    bool GetString(const char* section, const char* key, const char* defaultValue, VoskString& out);
    // True when the value is found and equals text (same length; caseMode 1 compares
    // bytes, any other mode ignores ASCII case).
    bool ValueEquals(const char* section, const char* key, const char* text, int caseMode);

    // False when the word appears nowhere in the text, ASCII case ignored: no
    // section, key or value of the text can then equal it, so a scan for it
    // may be skipped (most node texts belong to other kinds of node).
    static bool TextMayHold(const char* text, const char* word);

    // Syntax errors of the last scan (0 or 1) and the text of the last one.
    std::uint32_t GetErrorCount() const { return m_uiErrors; }
    const VoskString& GetLastError() const { return m_lastError; }
    // Syntax errors of every parser in the process.
    static std::uint32_t GetTotalErrorCount();

private:
    bool Fail(const char* message);

    const char* m_pText;
    const char* m_pCursor;
    std::uint32_t m_uiErrors = 0;
    VoskString m_lastError;
};
