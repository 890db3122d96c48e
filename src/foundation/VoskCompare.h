// Three-way text comparisons: counted texts (ini keys), C texts (object names) and
// paths (case and slash direction ignored). All return -1, 0 or 1 and fold ASCII only.
#pragma once

#include <cstddef>
#include <string_view>

// ASCII case folding, the one rule of every case-blind comparison: only 'A'..'Z'
// and 'a'..'z' change; every other byte stays as it is.
constexpr unsigned char VoskFoldLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
constexpr unsigned char VoskFoldUpper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Where sub first appears in text at or after start, ASCII case ignored;
// npos when it does not (or sub is empty).
constexpr std::size_t VoskFindNoCase(std::string_view text, std::string_view sub, std::size_t start = 0)
{
    if (sub.empty() || start >= text.size() || sub.size() > text.size() - start)
        return std::string_view::npos;
    const unsigned char first = VoskFoldUpper(static_cast<unsigned char>(sub[0]));
    for (std::size_t i = start; i + sub.size() <= text.size(); ++i) {
        if (VoskFoldUpper(static_cast<unsigned char>(text[i])) != first)
            continue;
        std::size_t k = 1;
        while (k < sub.size() && VoskFoldUpper(static_cast<unsigned char>(text[i + k])) ==
                                     VoskFoldUpper(static_cast<unsigned char>(sub[k])))
            ++k;
        if (k == sub.size())
            return i;
    }
    return std::string_view::npos;
}

// Compares the first min(lengthA, lengthB) characters, byte for byte when mode is 1
// and without regard to case for any other mode; when those agree the shorter text
// sorts first. A null text sorts before any other; two nulls are equal.
int VoskCompareCounted(const char* a, int lengthA, const char* b, int lengthB, int mode);

// C texts; caseSensitive 0 ignores case, any other value compares bytes. A null text
// sorts before any other; two nulls are equal.
int VoskCompareText(const char* a, const char* b, int caseSensitive);

// Paths compared with 'a'..'z' folded to upper case and '/' taken as '\'.
// Null reads as an empty path.
int VoskComparePaths(const char* a, const char* b);
