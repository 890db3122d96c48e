// The settings the game starts with (see AppStartUpSettings.h).
#include "app/frame/AppStartUpSettings.h"

#include "foundation/VoskIniFile.h"

namespace {

const SAppStartUpSetting kStartUpSettings[] = {
    // English texts and speeds in miles per hour.
    {"General", "Language", "1"},
    // The front-end menus, then a race.
    {"Boot", "Menu Mode", "0"},
    {"Boot", "Game Mode", "0"},
    // The menus' fonts: the default, a smaller one, the quick-start menus'.
    {"Fonts", "0", "deffont.ini"},
    {"Fonts", "1", "smallfont.ini"},
    {"Fonts", "2", "ArialSmall.ini"},
};

} // namespace

std::span<const SAppStartUpSetting> AppStartUpSettings() { return kStartUpSettings; }

void AppAddStartUpSettings(CVoskIniFile& settings)
{
    for (const SAppStartUpSetting& setting : kStartUpSettings) {
        if (CVoskIniSection* section = settings.GetSection(setting.pcSection))
            section->GetEntry(setting.pcKey, setting.pcValue);
    }
}
