// Shared parses of ini texts (see VoskIniTextCache.h).
#include "foundation/VoskIniTextCache.h"

#include "foundation/VoskString.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// With is_transparent here and std::equal_to<> in the map, find takes a string_view directly, so
// looking up a text already held builds no std::string.
struct STextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

using ParseMap = std::unordered_map<std::string, CVoskRCPtr<CVoskIniFile>, STextHash, std::equal_to<>>;

struct SOpenCache {
    ParseMap* m_pkParses = nullptr;
    std::uint32_t m_uiDepth = 0;
};

thread_local SOpenCache t_kOpen;

CVoskIniFile* ParseText(std::string_view text)
{
    return new CVoskIniFakeFile(VoskString(""), text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

CVoskIniTextCache::CScope::CScope()
{
    // The depth before the increment decides: only the outermost scope makes the map, and nested
    // ones just count.
    if (t_kOpen.m_uiDepth++ == 0)
        t_kOpen.m_pkParses = new ParseMap;
}

CVoskIniTextCache::CScope::~CScope()
{
    if (--t_kOpen.m_uiDepth == 0) {
        // This drops the map's references only; a CVoskSharedIni that outlives the scope still
        // holds its parse.
        delete t_kOpen.m_pkParses;
        t_kOpen.m_pkParses = nullptr;
    }
}

CVoskSharedIni CVoskIniTextCache::Parse(const char* text)
{
    // Null counts as the empty text, and texts that differ only beyond kMaxLength share one entry.
    const std::string_view whole(text ? text : "",
                                 text ? strnlen(text, static_cast<std::size_t>(VoskString::kMaxLength)) : 0);
    ParseMap* parses = t_kOpen.m_pkParses;
    if (!parses)
        return CVoskSharedIni(ParseText(whole));
    const auto found = parses->find(whole);
    if (found != parses->end())
        return CVoskSharedIni(found->second.Get());
    CVoskIniFile* ini = ParseText(whole);
    // The key is an owned copy because whole points into the caller's buffer, which may be gone by
    // the next call.
    parses->emplace(std::string(whole), CVoskRCPtr<CVoskIniFile>(ini));
    return CVoskSharedIni(ini);
}

std::uint32_t CVoskIniTextCache::GetHeldCount()
{
    return t_kOpen.m_pkParses ? static_cast<std::uint32_t>(t_kOpen.m_pkParses->size()) : 0;
}
