// Three-way text comparisons: counted texts (ini keys), C texts (object names) and
// paths (case and slash direction ignored). All return -1, 0 or 1 and fold ASCII only.
#pragma once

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
