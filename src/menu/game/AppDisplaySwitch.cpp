// Display switches of the videos and the start-up show (see AppDisplaySwitch.h).
#include "menu/game/AppDisplaySwitch.h"

#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "level/VoskLevelLog.h"

namespace {

// Moves the display to a requested mode and depth index, or to the pair stored in the saved game's
// options, through the application's renderer setup. A request passes the show-dialog gate, then
// the setup's check of a modified settings copy, then a comparison with the current settings, and
// the renderer is changed only if none of these ends it early. The application is looked up again
// on each call, and a missing one ends the request with -1.
CApplication* DisplaySwitchApp() { return dynamic_cast<CApplication*>(GetApplication()); }

} // namespace

CVoskNiRendererSettings AppDisplaySettingsFor(const CVoskNiRendererSettings& current, std::uint32_t modeIndex,
                                              std::uint32_t depthIndex)
{
    CVoskNiRendererSettings settings = current;
    settings.m_kVendor = VoskString();
    settings.m_uiMode = modeIndex;
    settings.m_uiDepth = depthIndex;
    settings.m_bFullscreen = true;
    settings.m_uiZDepth = CVoskNiRendererSettings::FOLLOW_COLOR_DEPTH;
    return settings;
}

bool AppMayChangeDisplay()
{
    CApplication* app = DisplaySwitchApp();
    return app && !app->GetEmbeddedRecord()->m_ucShowDialog;
}

std::int32_t AppSwitchDisplay(std::uint32_t modeIndex, std::uint32_t depthIndex)
{
    if (!AppMayChangeDisplay())
        return -1;
    // The application cannot be null here, because AppMayChangeDisplay has just returned true.
    CVoskNiRendererSetup& setup = DisplaySwitchApp()->GetRendererSetup();
    const CVoskNiRendererSettings settings =
        AppDisplaySettingsFor(setup.GetCurrentSettings(), modeIndex, depthIndex);
    const std::uint32_t code = setup.CheckRendererSettings(settings);
    if (code > RENDERER_NOT_HARDWARE)
        return static_cast<std::int32_t>(code);
    // The display already shows these settings on the default vendor: no new
    // renderer (the empty vendor name alone would make one).
    const CVoskNiRendererSettings& current = setup.GetCurrentSettings();
    // This copy borrows the current vendor name so that IsSameAs judges the other settings; the
    // vendor is compared separately with the default one below.
    CVoskNiRendererSettings named = settings;
    named.m_kVendor = current.m_kVendor;
    const CVoskNiDeviceVendor* vendor = setup.GetDefaultVendor();
    if (named.IsSameAs(current) && vendor && vendor->GetName() == current.m_kVendor)
        return static_cast<std::int32_t>(code);
    const std::uint32_t changed = setup.ChangeRendererSettings(settings);
    if (changed > RENDERER_NOT_HARDWARE)
        VoskLevelLog("the display cannot be switched to mode %u, depth %u: %s", modeIndex, depthIndex,
                     setup.GetErrorText().GetChars());
    return static_cast<std::int32_t>(code);
}

std::int32_t AppSwitchDisplayToSavedMode()
{
    CApplication* app = DisplaySwitchApp();
    // Without an application the cast receives null and yields null, so the single test below
    // covers a missing application as well as a missing data manager.
    auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
    if (!data)
        return -1;
    const CAppGameDataOptions& options = data->GetGameData().GetOptions();
    return AppSwitchDisplay(options.m_uiResolution, options.m_uiColourDepth);
}
