// Render options (see AppRenderOptions.h).
#include "app/frame/AppRenderOptions.h"

#include "foundation/VoskIniFile.h"

namespace {

// A bool key added with its default text when missing ("" reads as off).
std::uint8_t ReadFlag(CVoskIniFile& file, const char* section, const char* key, const char* defaultText)
{
    CVoskIniSection* s = file.GetSection(section);
    CVoskIniEntry* entry = s ? s->GetEntry(key, defaultText) : nullptr;
    return (entry ? entry->GetBool() : VoskString(defaultText).ToBool()) ? 1 : 0;
}

} // namespace

void CAppRenderOptions::Read(CVoskIniFile& mainSettings)
{
    m_ucMipMapByDefault = ReadFlag(mainSettings, "RenderOptionsGeneral", "MipMapByDefault", "1");
    m_ucWorldSpaceEnvMapping = ReadFlag(mainSettings, "RenderOptionsPC", "WorldSpaceEnvMapping", "1");
    m_ucShowDialog = ReadFlag(mainSettings, "RenderOptionsPC", "ShowDialog", "");
}
