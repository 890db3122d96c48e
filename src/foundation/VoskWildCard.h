// Name patterns as settings files give them: "*" for every name, "Name*" for names
// that begin with Name, "*Name" for names that contain Name, "Name" for that name.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskWildCard {
public:
    enum EKind : std::uint32_t {
        KIND_NONE = 0,     // matches nothing (empty pattern, or a '*' inside)
        KIND_ANY = 1,      // "*"
        KIND_PREFIX = 2,   // "Name*"
        KIND_CONTAINS = 3, // "*Name" (only the leading '*' is special)
        KIND_EXACT = 4,    // "Name"
    };

    CVoskWildCard();
    explicit CVoskWildCard(const char* pattern);

    // Trims and classifies the pattern; true unless it matches nothing.
    bool SetPattern(const char* pattern);
    // Compares without regard to ASCII case unless set case-sensitive.
    bool Match(const char* name) const;

    void SetCaseSensitive(bool caseSensitive) { m_bCaseSensitive = caseSensitive ? 1 : 0; }
    bool IsCaseSensitive() const { return m_bCaseSensitive != 0; }
    std::uint32_t GetKind() const { return m_uiKind; }
    // The pattern as matched: trimmed, without its special '*'.
    const VoskString& GetPattern() const { return m_sPattern; }

private:
    VoskString m_sPattern;
    std::uint32_t m_uiKind;
    std::uint8_t m_bCaseSensitive;
};
