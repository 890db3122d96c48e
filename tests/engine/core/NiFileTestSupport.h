// Helper for the NiFile tests: reading a whole file through NiFile in pieces,
// as loose files, archive items and packed items are read by the engine.
#pragma once

#include "engine/core/NiFile.h"

#include <string>

namespace nifiletest {

// Reads a whole file through NiFile in pieces of the given size (0: one read of
// up to 4 MiB); "<not good>" when it does not open.
inline std::string ReadThrough(const char* path, unsigned int piece)
{
    NiFile file(path, NiFile::READ_ONLY);
    if (!file.IsGood())
        return "<not good>";
    std::string out;
    const unsigned int step = piece ? piece : (1u << 22);
    std::string buf(step, '\0');
    for (unsigned int n; (n = file.Read(buf.data(), step)) > 0;) {
        out.append(buf.data(), n);
        if (!piece)
            break;
    }
    return out;
}

} // namespace nifiletest
