// Text comparison functions (see VoskCompare.h).
#include "foundation/VoskCompare.h"

#include <cstring>

namespace {

// The case-insensitive compares fold to lower case, as the C library's do, so that
// characters between 'Z' and 'a' sort before letters.
inline unsigned char FoldLower(char c) { return VoskFoldLower(static_cast<unsigned char>(c)); }

inline unsigned char FoldPath(char c)
{
    return c == '/' ? static_cast<unsigned char>('\\') : VoskFoldUpper(c);
}

inline int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

int VoskCompareCounted(const char* a, int lengthA, const char* b, int lengthB, int mode)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    if (lengthA < 0)
        lengthA = 0;
    if (lengthB < 0)
        lengthB = 0;
    int common = lengthA < lengthB ? lengthA : lengthB;
    if (mode == 1) {
        int r = std::memcmp(a, b, static_cast<std::size_t>(common));
        if (r != 0)
            return Sign(r);
    } else {
        for (int i = 0; i < common; ++i) {
            unsigned char ca = FoldLower(a[i]);
            unsigned char cb = FoldLower(b[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
            if (ca == 0)
                break; // both texts end here, as the C library's counted compare stops
        }
    }
    return Sign(lengthA - lengthB);
}

int VoskCompareText(const char* a, const char* b, int caseSensitive)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    if (caseSensitive != 0)
        return Sign(std::strcmp(a, b));
    for (;; ++a, ++b) {
        unsigned char ca = FoldLower(*a);
        unsigned char cb = FoldLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int VoskComparePaths(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        unsigned char ca = FoldPath(*a);
        unsigned char cb = FoldPath(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1; // an ended text (NUL) sorts first
        if (ca == 0)
            return 0;
    }
}
