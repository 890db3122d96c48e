// Name patterns.
#include "foundation/VoskWildCard.h"

#include "foundation/VoskCompare.h"

#include <cstring>

namespace {

// True when the n bytes at a and b agree (by ASCII case-folding unless caseSensitive).
bool SameBytes(const char* a, const char* b, std::size_t n, bool caseSensitive)
{
    // Exact case can compare raw bytes; otherwise both sides are folded byte by byte, so the
    // stored pattern keeps its own spelling.
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (VoskFoldLower(a[i]) != VoskFoldLower(b[i]))
            return false;
    }
    return true;
}

} // namespace

CVoskWildCard::CVoskWildCard() : m_uiKind(KIND_NONE), m_bCaseSensitive(0) {}

CVoskWildCard::CVoskWildCard(const char* pattern) : m_uiKind(KIND_NONE), m_bCaseSensitive(0)
{
    // SetPattern leaves the case flag alone, so SetCaseSensitive works before or after it.
    SetPattern(pattern);
}

bool CVoskWildCard::SetPattern(const char* pattern)
{
    m_sPattern = pattern ? pattern : "";
    m_sPattern.TrimLeft();
    m_sPattern.TrimRight();
    const int length = m_sPattern.GetLength();
    if (length == 0) {
        m_uiKind = KIND_NONE;
    } else if (m_sPattern == "*") {
        m_uiKind = KIND_ANY;
    } else if (m_sPattern[0] == '*') {
        // Tested before the trailing star, so "*Name*" becomes "contains Name*" and its last star
        // is compared as an ordinary character.
        m_uiKind = KIND_CONTAINS;
        m_sPattern.Delete(0, 1);
    } else if (m_sPattern[length - 1] == '*') {
        // A lone "*" was handled above, so at least one character remains after the deletion.
        m_uiKind = KIND_PREFIX;
        m_sPattern.Delete(length - 1, 1);
    } else if (m_sPattern.Find("*") < 0) {
        m_uiKind = KIND_EXACT;
    } else {
        m_uiKind = KIND_NONE;
    }
    return m_uiKind != KIND_NONE;
}

bool CVoskWildCard::Match(const char* name) const
{
    const char* text = name ? name : "";
    const bool cs = m_bCaseSensitive != 0;
    const char* pattern = m_sPattern.GetChars();
    const std::size_t n = static_cast<std::size_t>(m_sPattern.GetLength());
    switch (m_uiKind) {
    case KIND_ANY:
        return true;
    case KIND_PREFIX:
        // The length test comes first so that the comparison never reads past the end of a shorter
        // name.
        return std::strlen(text) >= n && SameBytes(text, pattern, n, cs);
    case KIND_CONTAINS: {
        const std::size_t length = std::strlen(text);
        // Written as a sum because length - n would wrap around for a name shorter than the
        // pattern. "*Car" on "OldCar2" has n = 3 and length = 7, tries at = 0 to 4 and hits at 3.
        for (std::size_t at = 0; at + n <= length; ++at) {
            if (SameBytes(text + at, pattern, n, cs))
                return true;
        }
        return false;
    }
    case KIND_EXACT:
        return std::strlen(text) == n && SameBytes(text, pattern, n, cs);
    default:
        return false;
    }
}
