// Path splitting and joining with drive letters and either separator.
#include "engine/core/NiPath.h"

#include "foundation/VoskCompare.h"

#include <cstring>

namespace {

// Writes n folded characters and then a terminator, so out needs room for n + 1; from may be a
// slice of a longer text.
void LowerCopy(char* out, const char* from, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<char>(VoskFoldLower(from[i]));
    }
    out[n] = 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

NiPath::NiPath(const char* path)
{
    // Every part is emptied first, so a null path counts as valid and an overlong one leaves
    // nothing half filled.
    m_directory[0] = m_drive[0] = m_extension[0] = m_name[0] = m_subFolder[0] = 0;
    m_valid = true;
    if (!path)
        return;
    std::size_t driveLen = (path[0] && path[1] == ':') ? 2 : 0;
    const char* rest = path + driveLen;
    const char* lastSep = nullptr;
    for (const char* p = rest; *p; ++p)
        if (IsSeparator(*p))
            lastSep = p;
    std::size_t dirLen = lastSep ? static_cast<std::size_t>(lastSep - rest) + 1 : 0;
    const char* file = rest + dirLen;
    // Searching only behind the last separator keeps a dot in a folder name out of the extension:
    // "C:\Data.v1\Tree.NIF" gives "c:", "\data.v1\", "tree" and ".nif".
    const char* dot = std::strrchr(file, '.');
    std::size_t nameLen = dot ? static_cast<std::size_t>(dot - file) : std::strlen(file);
    std::size_t extLen = dot ? std::strlen(dot) : 0;
    // The terminator needs the last byte, so 255 characters fit and 256 do not.
    if (dirLen >= sizeof(m_directory) || nameLen >= sizeof(m_name) || extLen >= sizeof(m_extension)) {
        m_valid = false;
        return;
    }
    LowerCopy(m_drive, path, driveLen);
    LowerCopy(m_directory, rest, dirLen);
    LowerCopy(m_name, file, nameLen);
    LowerCopy(m_extension, file + nameLen, extLen);
}

bool NiPath::SetSubFolder(const char* folder)
{
    std::size_t n = folder ? std::strlen(folder) : 0;
    if (n >= sizeof(m_subFolder))
        return false;
    // Null clears the sub-folder, while a text that is too long has already returned and left the
    // old one in place.
    LowerCopy(m_subFolder, folder ? folder : "", n);
    return true;
}

bool NiPath::Rebuild(char* out) const
{
    const std::size_t max = GetMaxLength();
    // Takes the longest join before its length is checked: 2 + 4 x 255 characters and at most
    // three inserted ones, 1025 in all.
    char buf[1100];
    std::size_t n = 0;
    auto put = [&](const char* s) {
        std::size_t k = std::strlen(s);
        std::memcpy(buf + n, s, k);
        n += k;
    };
    put(m_drive);
    put(m_directory);
    if (m_subFolder[0]) {
        if (n > std::strlen(m_drive) && !IsSeparator(buf[n - 1]))
            put("\\");
        put(m_subFolder);
    }
    // As the path maker does: a directory always ends in a separator.
    if (n > std::strlen(m_drive) && !IsSeparator(buf[n - 1]))
        put("\\");
    put(m_name);
    if (m_extension[0] && m_extension[0] != '.')
        put(".");
    put(m_extension);
    // At most 259 characters pass, which leaves room for the terminator.
    if (n >= max) {
        out[0] = 0;
        return false;
    }
    LowerCopy(out, buf, n);
    return true;
}
