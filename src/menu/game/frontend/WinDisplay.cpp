// The display options (see WinDisplay.h).
#include "menu/game/frontend/WinDisplay.h"

#include "app/display/VoskNiDeviceDesc.h"
#include "app/frame/VoskNiApplication.h"
#include "gamedata/AppDataManager.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/game/AppDisplaySwitch.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "race/cameras/CameraStaticProperties.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Lets the player pick a resolution, colour depth and quality, and tries a new display mode before
// storing it. On opening, the mode in use is worked out from the window's size, and the list of
// offered modes is built around it. That list turns carousel items into renderer modes and back,
// so it has to match what the carousel shows. Apply saves the old renderer settings, switches, and
// leaves the outcome in m_iPending; OnPopupResult reads that to store the new mode, go back to the
// old settings, or reset the fields.
CVoskNiApplication* DisplayApp() { return dynamic_cast<CVoskNiApplication*>(GetApplication()); }

// Quality item 0 is the high setting (value 1), item 1 the low one (0).
std::uint32_t QualityOfItem(std::int32_t item) { return item == 0 ? 1 : 0; }

} // namespace

CWinDisplay::CWinDisplay(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinDisplay"), VoskString("ScrDisplay.nif")),
      m_kResolution(VoskString("CrsResolution")), m_kColourDepth(VoskString("CrsColourDepth")),
      m_kQuality(VoskString("CrsQuality"))
{
    SetDress(MenuDress(Hint(1001), Hint(1002)));
}

CWinDisplay::~CWinDisplay() = default;

std::int32_t CWinDisplay::ModeToItem(std::uint32_t mode)
{
    // Searches the fixed table, not the offered list: mode 8 gives item 2, while mode 6, which has
    // no row, gives 0.
    for (std::int32_t item = 0; item < kModeCount; ++item)
        if (kModes[item] == mode)
            return item;
    return 0;
}

void CWinDisplay::BindControls()
{
    BindControl(m_kResolution);
    BindControl(m_kColourDepth);
    BindControl(m_kQuality);
}

void CWinDisplay::RegisterEvents()
{
    for (CVoskMenuControlField* field : {&m_kResolution, &m_kColourDepth, &m_kQuality})
        AppRegisterCarousel(this, *field, nullptr, FOCUS_SOUND_ON_ENTER);
}

void CWinDisplay::OnShowBegin()
{
    m_iPending = PENDING_NONE;
    // The order matters: the list is built around the mode in use and its window size, and
    // ShowMode then looks its item up in that list.
    FindModeInUse();
    ListOfferedModes();
    const CAppGameDataOptions* options = AppMenuStoredOptions();
    if (!options)
        return;
    ShowMode(m_uiModeInUse, options->m_uiColourDepth);
    // Both 1 and 2 count as the high setting here, although Apply writes back only 1 or 0.
    AppShowCarouselItem(m_kQuality, options->m_uiQuality == 1 || options->m_uiQuality == 2 ? 0 : 1);
}

void CWinDisplay::FindModeInUse()
{
    // Cleared first, so the sizes stay 0 when the window gives none and the mode has to come from
    // the renderer settings.
    m_uiWindowWidth = 0;
    m_uiWindowHeight = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!GetWindowSize(width, height) || width == 0 || height == 0) {
        m_uiModeInUse = GetCurrentRendererSettings().m_uiMode;
        return;
    }
    m_uiWindowWidth = width;
    m_uiWindowHeight = height;
    // The size is kept besides the mode because a size outside the table has no row to read it
    // from later.
    m_uiModeInUse = CVoskNiDeviceDesc::ModeOfSize(width, height);
}

bool CWinDisplay::IsModeOffered(std::uint32_t mode)
{
    CVoskNiApplication* app = DisplayApp();
    if (!app)
        return true;
    CVoskNiRendererSetup& setup = app->GetRendererSetup();
    const CVoskNiRendererSettings current = setup.GetCurrentSettings();
    // One depth is enough: a mode the display has only at depth 1 is still offered, and the depth
    // is chosen separately.
    for (std::uint32_t depth : {0u, 1u})
        if (setup.IsDisplayOwnMode(AppDisplaySettingsFor(current, mode, depth)))
            return true;
    return false;
}

bool CWinDisplay::GetWindowSize(std::uint32_t& width, std::uint32_t& height)
{
    CVoskNiApplication* app = DisplayApp();
    return app && app->GetRendererSetup().GetWindowSize(width, height);
}

void CWinDisplay::ListOfferedModes()
{
    // Apply reads the carousel's item through this list. The full table is the right match when
    // the control is no text carousel and keeps its own items; otherwise the filtered list
    // replaces it below.
    m_auiOfferedModes.assign(std::begin(kModes), std::end(kModes));
    auto* carousel = m_kResolution.GetControlAs<CVoskMenuControlCarouselText>();
    if (!carousel)
        return;
    const auto sizeOf = [&](std::uint32_t mode) {
        // MODE_COUNT stands for a window size outside the table and must not index RESOLUTIONS, so
        // the remembered window size is used.
        if (mode >= CVoskNiDeviceDesc::MODE_COUNT)
            return std::pair{m_uiWindowWidth, m_uiWindowHeight};
        return std::pair{CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiWidth,
                         CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiHeight};
    };
    const auto area = [&](std::uint32_t mode) {
        const auto [width, height] = sizeOf(mode);
        // Widened to 64 bits before multiplying, so the product cannot overflow.
        return std::uint64_t(width) * height;
    };
    std::vector<std::uint32_t> offered;
    // The mode in use is left out here and inserted afterwards, so it appears exactly once, even
    // if the display does not report it as its own.
    for (std::uint32_t mode : kModes)
        if (mode != m_uiModeInUse && IsModeOffered(mode))
            offered.push_back(mode);
    // With mode 8 in use and the rest offered, the list is 5, 7, 10, 11, and 8 goes in before the
    // first mode of larger area, or at the end if there is none. This keeps size order only as
    // long as kModes itself is in rising size order.
    offered.insert(std::find_if(offered.begin(), offered.end(),
                                [&](std::uint32_t mode) { return area(mode) > area(m_uiModeInUse); }),
                   m_uiModeInUse);
    m_auiOfferedModes = offered;
    std::vector<VoskString> texts;
    for (std::uint32_t mode : offered) {
        const auto [width, height] = sizeOf(mode);
        texts.push_back(VoskString::Format("%u x %u", unsigned(width), unsigned(height)));
    }
    carousel->SetItems(texts, std::vector<std::int32_t>(texts.size(), -1));
}

std::int32_t CWinDisplay::ItemOfMode(std::uint32_t mode) const
{
    for (std::size_t item = 0; item < m_auiOfferedModes.size(); ++item)
        if (m_auiOfferedModes[item] == mode)
            return static_cast<std::int32_t>(item);
    return -1;
}

void CWinDisplay::ShowMode(std::uint32_t mode, std::uint32_t depth)
{
    // A mode that is not listed (-1) shows as item 0.
    AppShowCarouselItem(m_kResolution, std::max(ItemOfMode(mode), 0));
    AppShowCarouselItem(m_kColourDepth, depth == 0 ? 0 : 1);
}

void CWinDisplay::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* resolution = m_kResolution.GetControlAs<CVoskMenuControlInteractive>(); window && resolution)
        window->SetFocus(resolution);
}

CVoskNiRendererSettings CWinDisplay::GetCurrentRendererSettings()
{
    CVoskNiApplication* app = DisplayApp();
    return app ? app->GetRendererSetup().GetCurrentSettings() : CVoskNiRendererSettings();
}

std::uint32_t CWinDisplay::CheckRendererSettings(const CVoskNiRendererSettings& settings)
{
    CVoskNiApplication* app = DisplayApp();
    return app ? app->GetRendererSetup().CheckRendererSettings(settings) : RENDERER_NO_DEFAULT_VENDOR;
}

std::uint32_t CWinDisplay::ChangeRendererSettings(const CVoskNiRendererSettings& settings)
{
    CVoskNiApplication* app = DisplayApp();
    return app ? app->GetRendererSetup().ChangeRendererSettings(settings) : RENDERER_NO_DEFAULT_VENDOR;
}

bool CWinDisplay::WindowTook(std::uint32_t mode)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Without a window size there is nothing to contradict the switch, so it counts as taken.
    if (!GetWindowSize(width, height))
        return true;
    return mode < CVoskNiDeviceDesc::MODE_COUNT && width == CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiWidth &&
           height == CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiHeight;
}

void CWinDisplay::Apply()
{
    if (CAppGameDataOptions* options = AppMenuStoredOptions()) {
        // Written before the mode is tried, so the quality stays stored whatever becomes of the
        // mode. The second argument is the item of the value stored now: 0 for a nonzero quality,
        // 1 for zero.
        options->m_uiQuality = QualityOfItem(AppCarouselTarget(m_kQuality, options->m_uiQuality ? 0 : 1));
        CVoskCameraPropertyStaticVisibilityManager::SetRearViewMirrorAllowed(options->m_uiQuality != 0);
    }
    // Must be read before any switch: this is the record that both ways back, here and in
    // OnPopupResult, hand to the renderer.
    m_kOldSettings = GetCurrentRendererSettings();
    const std::int32_t modeItem = AppCarouselTarget(m_kResolution, std::max(ItemOfMode(m_uiModeInUse), 0));
    const std::int32_t depthItem = AppCarouselTarget(m_kColourDepth, m_kOldSettings.m_uiDepth ? 1 : 0);
    // Guards the index: an item below 0 or past the end of the list counts as the mode in use.
    const bool listed = modeItem >= 0 && std::size_t(modeItem) < m_auiOfferedModes.size();
    const std::uint32_t mode = listed ? m_auiOfferedModes[std::size_t(modeItem)] : m_uiModeInUse;
    const std::uint32_t depth = depthItem == 0 ? 0 : 1;
    // The mode in use at the depth in use: nothing to switch.
    if (mode == m_uiModeInUse && depth == m_kOldSettings.m_uiDepth) {
        Close();
        return;
    }
    // A window size outside the table keeps the picture the settings give it.
    m_kNewSettings = AppDisplaySettingsFor(
        m_kOldSettings, mode < CVoskNiDeviceDesc::MODE_COUNT ? mode : m_kOldSettings.m_uiMode, depth);
    std::uint32_t code = CheckRendererSettings(m_kNewSettings);
    // The switch is tried only if the check passed, and its code then replaces the check's. The
    // tests below thus see either the check's refusal or the result of the switch.
    if (code <= RENDERER_NOT_HARDWARE)
        code = ChangeRendererSettings(m_kNewSettings);
    // A mode outside the table has no size to compare, so a change of depth alone at such a size
    // skips this test.
    if (code <= RENDERER_NOT_HARDWARE && mode < CVoskNiDeviceDesc::MODE_COUNT && !WindowTook(mode)) {
        // Switched, but the window kept another size: the mode is not in
        // force, so the old one comes back.
        VoskLevelLog("Display mode %u x %u not taken by the window: the old mode stays",
                     unsigned(CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiWidth),
                     unsigned(CVoskNiDeviceDesc::RESOLUTIONS[mode].m_uiHeight));
        const std::uint32_t back = ChangeRendererSettings(m_kOldSettings);
        if (back > RENDERER_NOT_HARDWARE)
            VoskLevelLog("Display: going back to the old mode failed (code %u)", back);
        // Read again from the window rather than assumed, since going back can fail as well.
        FindModeInUse();
        // Set before the popup opens, as OnPopupResult tells by this value which message was
        // answered.
        m_iPending = PENDING_FAILED;
        ShowPopup(POPUP_INFO, 3412);
        return;
    }
    if (code <= RENDERER_NOT_HARDWARE) {
        // From here m_uiModeInUse is the mode being tried, while the stored resolution and depth
        // stay as they were until answer 2.
        FindModeInUse();
        m_iPending = PENDING_CONFIRM;
        ShowPopup(POPUP_INFO_TWO_CHOICES, 3413);
        return;
    }
    VoskLevelLog("Display mode %u at depth %u refused (code %u): the old mode stays", m_kNewSettings.m_uiMode,
                 m_kNewSettings.m_uiDepth, code);
    m_iPending = PENDING_FAILED;
    ShowPopup(POPUP_INFO, 3412);
}

void CWinDisplay::OnPopupResult(std::uint32_t answer)
{
    const std::int32_t pending = m_iPending;
    if (pending == PENDING_CONFIRM && answer == 2) {
        m_iPending = PENDING_NONE;
        if (CAppGameDataOptions* options = AppMenuStoredOptions()) {
            // Taken from the settings record, not from m_uiModeInUse, which may be MODE_COUNT and
            // is then no renderer mode.
            options->m_uiResolution = m_kNewSettings.m_uiMode;
            options->m_uiColourDepth = m_kNewSettings.m_uiDepth;
        }
        Close();
    } else if (pending == PENDING_CONFIRM && answer == 3) {
        m_iPending = PENDING_NONE;
        // Resolution and depth have not been stored yet, so only the renderer has to be switched
        // back.
        const std::uint32_t code = ChangeRendererSettings(m_kOldSettings);
        if (code > RENDERER_NOT_HARDWARE)
            VoskLevelLog("Display: going back to the old mode failed (code %u)", code);
        FindModeInUse();
    } else if (pending == PENDING_FAILED) {
        // Acknowledged: the fields show the mode in use again.
        m_iPending = PENDING_NONE;
        ShowMode(m_uiModeInUse, m_kOldSettings.m_uiDepth);
    }
}

bool CWinDisplay::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        PlayConfirmSound();
        Apply();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        // Leaves without Apply, so whatever the carousels show is dropped.
        return BackAndClose();
    }
    return false;
}
