// Three-way text comparisons: counted texts (ini keys), C texts (object names) and
// paths (case and slash direction ignored). All return -1, 0 or 1 and fold ASCII only.
#pragma once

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
