// Options of the main settings file (see AppOptions.h).
#include "app/frame/AppOptions.h"

#include "app/frame/AppGameServices.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskIniFile.h"

namespace {

// Reads switches from the [General] section of the main settings and passes texture and car
// questions on to the services that answer them. The general options are read on every call, the
// texture overrides once until the reset clears this flag.
bool s_bOverridesRead = false;

bool ReadFlag(CVoskIniFile& file, const char* key, bool current)
{
    CVoskIniSection* general = file.GetSection("General");
    // The current value is both the default for a missing key and the answer when the section is
    // missing.
    return general ? general->GetOrAddBool(key, current) : current;
}

} // namespace

void AppReadGeneralOptions(CVoskIniFile& mainSettings, SAppGeneralOptions& options)
{
    options.bScreenShotMode = ReadFlag(mainSettings, "ScreenShotMode", options.bScreenShotMode);
    options.bEnableScreenShot = ReadFlag(mainSettings, "EnableScreenShot", options.bEnableScreenShot);
    options.bDisableSound = ReadFlag(mainSettings, "DisableSound", options.bDisableSound);
}

void AppReadTextureQualityOverrides(CVoskIniFile& mainSettings)
{
    if (s_bOverridesRead)
        return;
    // Set before the read, so a file without the section also uses up the one read, with both
    // overrides off.
    s_bOverridesRead = true;
    CVoskIniSection* general = mainSettings.GetSection("General");
    auto flag = [&](const char* key) {
        CVoskIniEntry* entry = general ? general->GetEntry(key, "") : nullptr;
        return entry && entry->GetBool();
    };
    const bool low = flag("OverrideTextureQualityLow");
    const bool normal = flag("OverrideTextureQualityNormal");
    SetTextureQualityOverrides(low, normal);
}

void AppResetTextureQualityOverrides()
{
    s_bOverridesRead = false;
    SetTextureQualityOverrides(false, false);
}

bool IsBeyondTextureSizeLimit(std::uint32_t width, std::uint32_t height)
{
    return ForceTextureMipmaps(width, height);
}

bool GetCarPhysicsTemplateName(VoskString& out, const VoskString& carName, std::int32_t carNumber)
{
    // Cleared first, so the caller gets no stale name when no service is installed.
    out = VoskString();
    auto read = GetAppGameServices().pfnReadPhysicsTemplateName;
    return read && read(out, carName, carNumber);
}
