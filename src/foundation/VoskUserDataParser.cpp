// Scanner of scene-node ini texts (see VoskUserDataParser.h).
#include "foundation/VoskUserDataParser.h"

#include "foundation/VoskCompare.h"

#include <cstring>

namespace {

// Finds one value at a time in a sectioned key=value text by a forward scan. FindValue does the
// scanning for GetString and ValueEquals; it restarts at the beginning of the text on each call,
// so lookups can come in any order. A value comes back as a pointer and length into the caller's
// text, which must therefore outlive the parser's use. Fail counts an error twice: in the parser,
// where the next scan clears it, and in this process-wide total.
std::uint32_t g_uiTotalErrors = 0;

// The newline is left out on purpose: it ends names and values, so the blank-skipping loops must
// stop at it.
inline bool IsUserDataBlank(char c) { return c == '\r' || c == '\t' || c == ' '; }

inline bool IsUserDataAlnum(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    // Setting bit 0x20 folds capitals onto small letters: 'Q' (0x51) becomes 'q' (0x71). Bytes
    // from 0x80 up stay above 'z' and are refused.
    return (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

bool SameNoCase(const char* a, std::uint32_t lengthA, const char* b, std::uint32_t lengthB)
{
    return lengthA == lengthB && VoskCompareCounted(a, int(lengthA), b, int(lengthB), 0) == 0;
}

// Where syntax error messages go: nowhere for now, the counts record them.
void ReportSyntaxError(const VoskString&) {}

} // namespace

CVoskUserDataParser::CVoskUserDataParser(const char* text) : m_pText(text ? text : ""), m_pCursor(m_pText) {}

std::uint32_t CVoskUserDataParser::GetTotalErrorCount() { return g_uiTotalErrors; }

bool CVoskUserDataParser::TextMayHold(const char* text, const char* word)
{
    if (!text || !word || !*word)
        return false;
    // The library's character-set search finds each place the word's first
    // character starts (in either case); only those are compared.
    const unsigned char first = static_cast<unsigned char>(word[0]);
    const char starts[3] = {static_cast<char>(VoskFoldLower(first)), static_cast<char>(VoskFoldUpper(first)),
                            0};
    const std::size_t length = std::strlen(word);
    // The search resumes one character after the last start, not after the compared part, so
    // overlapping starts count: "aab" is found in "aaab" at the second 'a'.
    for (const char* p = std::strpbrk(text, starts); p; p = std::strpbrk(p + 1, starts)) {
        std::size_t k = 1;
        while (k < length && p[k] &&
               VoskFoldLower(static_cast<unsigned char>(p[k])) ==
                   VoskFoldLower(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// Returns false in every case, so that the scanner can record an error and leave in one statement.
bool CVoskUserDataParser::Fail(const char* message)
{
    m_lastError = VoskString::Format("Syntax error in INI/UserData: %s", message);
    ReportSyntaxError(m_lastError);
    ++m_uiErrors;
    ++g_uiTotalErrors;
    return false;
}

bool CVoskUserDataParser::FindValue(const char* section, const char* key, const char** value,
                                    std::uint32_t* length, bool* sectionFound)
{
    if (!section)
        section = "";
    if (!key)
        key = "";
    const std::uint32_t sectionLength = static_cast<std::uint32_t>(std::strlen(section));
    const std::uint32_t keyLength = static_cast<std::uint32_t>(std::strlen(key));
    if (sectionFound)
        *sectionFound = false;
    m_pCursor = m_pText;
    m_uiErrors = 0;
    bool anySection = false;
    bool entered = false;
    const char* p = m_pText;
    for (;;) {
        // Kept at the start of the current token, so after a syntax error the cursor shows where
        // the faulty entry begins.
        m_pCursor = p;
        const char c = *p;
        if (c == '\0')
            return false;
        if (IsUserDataBlank(c)) {
            ++p;
        } else if (c == '[') {
            // Only the first section of the wanted name is searched; a second one with the same
            // name is not reached.
            if (entered)
                return false; // the wanted section ended without the key
            ++p;
            while (IsUserDataBlank(*p))
                ++p;
            const char* name = p;
            while (*p && *p != ']' && *p != '\n')
                ++p;
            const char* nameEnd = p;
            while (nameEnd > name && IsUserDataBlank(nameEnd[-1]))
                --nameEnd;
            if (nameEnd == name)
                return Fail("Empty section name");
            if (*p != ']')
                return Fail("Missing closing ']'");
            ++p;
            // Newlines are skipped too, but none is required: a setting may follow its header on
            // the same line.
            while (IsUserDataBlank(*p) || *p == '\n')
                ++p;
            anySection = true;
            if (SameNoCase(name, std::uint32_t(nameEnd - name), section, sectionLength)) {
                entered = true;
                if (sectionFound)
                    *sectionFound = true;
                if (keyLength == 0)
                    return false;
            }
        } else if (IsUserDataAlnum(c)) {
            if (!anySection)
                return Fail("Setting without section");
            const char* name = p;
            while (*p && *p != '=' && *p != '\n')
                ++p;
            if (*p != '=')
                return Fail("Missing '='");
            const char* nameEnd = p;
            while (nameEnd > name && IsUserDataBlank(nameEnd[-1]))
                --nameEnd;
            ++p;
            // Settings of other sections still pass the '=' check above before they are skipped.
            // For "Volume = 0.5 " the name is trimmed to "Volume" and the value to "0.5", length
            // 3. The first matching key wins, and text after it is not checked.
            if (entered && SameNoCase(name, std::uint32_t(nameEnd - name), key, keyLength)) {
                while (IsUserDataBlank(*p))
                    ++p;
                const char* start = p;
                while (*p && *p != '\n')
                    ++p;
                const char* end = p;
                while (end > start && IsUserDataBlank(end[-1]))
                    --end;
                m_pCursor = start;
                if (value)
                    *value = start;
                if (length)
                    *length = static_cast<std::uint32_t>(end - start);
                return true;
            }
            while (*p && *p != '\n')
                ++p;
        } else if (c == '\n') {
            while (*p == '\n')
                ++p;
        } else if (c == '/') {
            // A single slash at the start of an entry makes the rest of the line a comment; within
            // a value it is an ordinary character.
            while (*p && *p != '\n')
                ++p;
        } else {
            return Fail("Unexpected character");
        }
    }
}

bool CVoskUserDataParser::GetString(const char* section, const char* key, const char* defaultValue,
                                    VoskString& out)
{
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (FindValue(section, key, &value, &length, nullptr)) {
        // The value has no NUL of its own, so its length must be passed; length 0 gives an empty
        // string and still counts as found.
        out = VoskString(value, 0, static_cast<int>(length));
        return true;
    }
    out = VoskString(defaultValue);
    return false;
}

bool CVoskUserDataParser::ValueEquals(const char* section, const char* key, const char* text, int caseMode)
{
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (!FindValue(section, key, &value, &length, nullptr))
        return false;
    const std::uint32_t textLength = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    return length == textLength &&
           VoskCompareCounted(value, int(length), text ? text : "", int(textLength), caseMode) == 0;
}
