// Device selection dialog: model, front ends and the creation loop.
#include "app/display/VoskNiDeviceDialog.h"

#include "app/frame/NiApplication.h"
#include "engine/render/NiDX7Renderer.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/window/DeviceDialogWindow.h"

#include <cstdio>
#include <string>

namespace {

// Joined to the application name in ShowDeviceDialog to form the title of the error box shown
// after a failed attempt.
const char* const FAILURE_CAPTION = "Renderer Creation Failure";

// Full screen is marked by any non-null item data of the mode list.
const int FULLSCREEN_MARK = 1;

} // namespace

// A null list selects the engine's own. The model keeps just the address, and its list items later
// hold addresses of the device records, so a list passed in must outlive the model.
CVoskNiDeviceDialogModel::CVoskNiDeviceDialogModel(const NiDX7DeviceList* devices)
    : m_pkDevices(devices ? devices : &NiDX7Devices::GetDeviceList())
{
}

// The order matters: the windowed flag is set before FillDrivers, which filters by it, and
// FillDrivers sets the driver that FillResolutions reads. The model opens windowed, so the
// resolution list starts empty.
void CVoskNiDeviceDialogModel::Init()
{
    // A new dialog: the check box starts clear.
    m_iResult = -1;
    m_bCheck = false;
    Box& modes = m_akBoxes[MODE_LIST];
    modes.items.clear();
    modes.items.push_back({"Windowed", nullptr});
    modes.selection = 0;
    m_bFullscreen = false;
    modes.items.push_back({"Fullscreen", &FULLSCREEN_MARK});
    FillDrivers();
    FillResolutions();
}

// Rebuilds the driver list for the current mode and selects its first entry. Full screen lists the
// whole device list, windowed just the devices that can run in a window: of three devices with one
// that cannot, two are listed windowed and three in full screen. With no match the driver is null
// and the selection -1.
void CVoskNiDeviceDialogModel::FillDrivers()
{
    Box& drivers = m_akBoxes[DRIVER_LIST];
    drivers.items.clear();
    drivers.selection = -1;
    for (const NiDX7DeviceDesc* device : *m_pkDevices) {
        if (m_bFullscreen || device->IsWindowed())
            drivers.items.push_back({device->GetName(), device});
    }
    drivers.selection = 0;
    m_pkDriver = drivers.items.empty() ? nullptr : static_cast<const NiDX7DeviceDesc*>(drivers.items[0].data);
    if (drivers.items.empty())
        drivers.selection = -1;
}

// Rebuilds the resolution list from the current driver, so m_pkDriver and m_bFullscreen must be up
// to date before the call. Windowed or without a driver the list stays empty with selection -1,
// which Ok later turns into a null mode.
void CVoskNiDeviceDialogModel::FillResolutions()
{
    Box& resolutions = m_akBoxes[RESOLUTION_LIST];
    resolutions.items.clear();
    resolutions.selection = -1;
    // Windowed, the selected mode stays as it was.
    if (!m_bFullscreen || !m_pkDriver)
        return;
    // Index in the list, not in the device's modes, since scaled modes are skipped. For a scaled
    // mode, then 640x480x32, then 640x480x16, it becomes 1. If 640x480x16 is reported more than
    // once, the last one counts.
    int preferred = -1;
    // The display's own modes only, as the display reports them.
    for (const NiDX7DeviceDesc::DisplayMode& mode : m_pkDriver->GetModes()) {
        if (mode.m_bScaled)
            continue;
        // Large enough for the longest text: three 32-bit numbers of up to ten digits, the
        // separators and the terminator take 41 bytes.
        char text[64];
        const unsigned int bits = mode.m_kFormat.GetBitsPerPixel();
        std::snprintf(text, sizeof(text), "%u x %u x %u bpp", mode.m_uiWidth, mode.m_uiHeight, bits);
        // Read before the entry is added, when the list's size is still the index the entry is
        // about to get.
        if (mode.m_uiWidth == 640 && mode.m_uiHeight == 480 && bits == 16)
            preferred = static_cast<int>(resolutions.items.size());
        resolutions.items.push_back({text, &mode});
    }
    // A full-screen driver without modes of its own leaves the mode null; ShowDeviceDialog then
    // falls back to 640 x 480 at 16 bits.
    if (resolutions.items.empty()) {
        m_pkMode = nullptr;
        return;
    }
    resolutions.selection = preferred >= 0 ? preferred : 0;
    m_pkMode = static_cast<const NiDX7DeviceDesc::DisplayMode*>(resolutions.items[0].data);
}

// Handles a change in the mode list. An index outside the list is ignored, and choosing the mode
// already active keeps the driver and resolution selections. A real change rebuilds both lists and
// puts the driver back to the first entry.
void CVoskNiDeviceDialogModel::SelectMode(int index)
{
    Box& modes = m_akBoxes[MODE_LIST];
    if (index < 0 || index >= int(modes.items.size()))
        return;
    modes.selection = index;
    const bool fullscreen = modes.items[std::size_t(index)].data != nullptr;
    if (fullscreen == m_bFullscreen)
        return;
    // Set before the lists are refilled, because both fill methods read it.
    m_bFullscreen = fullscreen;
    FillDrivers();
    FillResolutions();
}

// An index past the end is ignored, while a negative one clears the selection. The resolutions
// depend on the driver, so they are rebuilt in either case; without a driver that empties them.
void CVoskNiDeviceDialogModel::SelectDriver(int index)
{
    Box& drivers = m_akBoxes[DRIVER_LIST];
    if (index >= int(drivers.items.size()))
        return;
    drivers.selection = index < 0 ? -1 : index;
    m_pkDriver = drivers.selection >= 0
                     ? static_cast<const NiDX7DeviceDesc*>(drivers.items[std::size_t(index)].data)
                     : nullptr;
    FillResolutions();
}

// Moves the selection alone; m_pkMode is brought in line with it when Ok runs. A negative index
// clears the selection, an index past the end changes nothing.
void CVoskNiDeviceDialogModel::SelectResolution(int index)
{
    Box& resolutions = m_akBoxes[RESOLUTION_LIST];
    if (index >= int(resolutions.items.size()))
        return;
    resolutions.selection = index < 0 ? -1 : index;
}

// Takes the final choice from the box selections, not from what earlier selection changes left in
// the members. This must come before EmptyBoxes, which drops the items and sets the selections to
// -1. The pointers survive that, since they refer to the device records and not to the items.
void CVoskNiDeviceDialogModel::Ok()
{
    const Box& drivers = m_akBoxes[DRIVER_LIST];
    const Box& resolutions = m_akBoxes[RESOLUTION_LIST];
    m_pkDriver = drivers.selection >= 0
                     ? static_cast<const NiDX7DeviceDesc*>(drivers.items[std::size_t(drivers.selection)].data)
                     : nullptr;
    m_pkMode = resolutions.selection >= 0 ? static_cast<const NiDX7DeviceDesc::DisplayMode*>(
                                                resolutions.items[std::size_t(resolutions.selection)].data)
                                          : nullptr;
    // The check box reaches IsDeepZ here and nowhere else, so a cancelled dialog does not carry it
    // over.
    m_bDeepZ = m_bCheck;
    EmptyBoxes();
    m_iResult = 1;
}

// Leaves the selected driver and mode as they were, so a caller must look at GetResult before
// using them.
void CVoskNiDeviceDialogModel::Cancel()
{
    EmptyBoxes();
    m_iResult = 0;
}

// After this a second Ok would find no selection and set driver and mode to null, so front ends
// check the result before confirming again.
void CVoskNiDeviceDialogModel::EmptyBoxes()
{
    for (Box& box : m_akBoxes) {
        box.items.clear();
        box.selection = -1;
    }
}

// The first run confirms what Init preselected. Once ShowError has stored a text, later runs
// cancel, which ends a retry loop even if the caller does not ask IsInteractive.
bool CVoskNiHeadlessDeviceDialog::Run(CVoskNiDeviceDialogModel& model)
{
    ++m_uiRuns;
    if (!m_sLastError.empty()) {
        model.Cancel();
        return false;
    }
    model.Ok();
    return true;
}

void CVoskNiHeadlessDeviceDialog::ShowError(const char*, const char* text)
{
    m_sLastError = text ? text : "";
}

namespace {

// The dialog window of the platform layer, driven by the model.
class WindowDeviceDialog : public CVoskNiDeviceDialogFrontEnd, private devdlg::Controller {
public:
    // Lends the model to the controller callbacks below while the platform dialog runs. m_pkModel
    // is valid only during RunDialog, and the callbacks use it unchecked.
    bool Run(CVoskNiDeviceDialogModel& model) override
    {
        m_pkModel = &model;
        const devdlg::Outcome outcome = devdlg::RunDialog(*this);
        m_pkModel = nullptr;
        if (outcome == devdlg::Outcome::Ok) {
            // Activate may already have confirmed the model. Calling Ok again would read the
            // emptied boxes and lose the chosen driver and mode.
            if (model.GetResult() != 1)
                model.Ok();
            return true;
        }
        if (model.GetResult() != 0)
            model.Cancel();
        return false;
    }
    void ShowError(const char* caption, const char* text) override { devdlg::ShowMessage(caption, text); }
    bool IsInteractive() const override { return true; }

private:
    // Copies the model's state into the view. The labels follow the order of the List enum, so
    // index 0 is the mode list, 1 the drivers and 2 the resolutions. The view's items are cleared
    // first, so that repeated calls do not append to them.
    void Describe(devdlg::View& view) override
    {
        static const char* const labels[3] = {"Mode:", "Driver:", "Resolution:"};
        view.title = std::string(NI_APPLICATION_NAME) + ": " + CVoskNiDeviceDialogModel::TITLE;
        for (int i = 0; i < 3; ++i) {
            const CVoskNiDeviceDialogModel::Box& box = m_pkModel->GetBox(i);
            view.lists[i].label = labels[i];
            view.lists[i].items.clear();
            for (const CVoskNiDeviceDialogModel::Item& item : box.items)
                view.lists[i].items.push_back(item.text);
            view.lists[i].selection = box.selection;
        }
        view.checkText = CVoskNiDeviceDialogModel::CHECK_TEXT;
        view.checked = m_pkModel->IsChecked();
    }
    void Select(int list, int item) override
    {
        if (list == CVoskNiDeviceDialogModel::MODE_LIST)
            m_pkModel->SelectMode(item);
        else if (list == CVoskNiDeviceDialogModel::DRIVER_LIST)
            m_pkModel->SelectDriver(item);
        else
            m_pkModel->SelectResolution(item);
    }
    // In the driver list this selects the item and confirms at once, so Run finds the result
    // already 1. In the other lists nothing is confirmed.
    bool Activate(int list, int item) override
    {
        if (list != CVoskNiDeviceDialogModel::DRIVER_LIST)
            return false;
        m_pkModel->SelectDriver(item);
        m_pkModel->DoubleClickDriver();
        return true;
    }
    void SetCheck(bool checked) override { m_pkModel->SetDeepZ(checked); }

    CVoskNiDeviceDialogModel* m_pkModel = nullptr;
};

} // namespace

// Both front ends are created on the first call and live until the process ends, so the returned
// reference stays valid. The display is looked up again on each call.
CVoskNiDeviceDialogFrontEnd& GetDefaultDeviceDialogFrontEnd()
{
    static WindowDeviceDialog s_kWindow;
    static CVoskNiHeadlessDeviceDialog s_kHeadless;
    if (devdlg::HasDisplay())
        return s_kWindow;
    return s_kHeadless;
}

NiPointer<NiRenderer> ShowDeviceDialog(CVoskNiRendererHost& host, bool stencil, bool& fullscreen,
                                       CVoskNiDeviceDialogFrontEnd* frontEnd)
{
    CVoskNiDeviceDialogFrontEnd& dialog = frontEnd ? *frontEnd : GetDefaultDeviceDialogFrontEnd();
    // The client area's size and screen position are taken before the first attempt, so the window
    // can be put back after an attempt that failed. If either query fails, the window is left
    // where it is.
    const gfx::Window main = host.GetMainWindow();
    gfx::Rect remembered{0, 0, 0, 0};
    std::int32_t left = 0;
    std::int32_t top = 0;
    const bool haveRect = gfx::GetSystem()->GetClientRect(main, remembered) &&
                          gfx::GetSystem()->ClientToScreen(main, left, top);

    std::uint32_t base = stencil ? std::uint32_t(NIAPP_CREATE_STENCIL) : 0u;
    for (std::uint32_t attempt = 0;; ++attempt) {
        // A dialog that answers by itself gets one attempt.
        if (attempt > 0 && !dialog.IsInteractive())
            return nullptr;
        // A new model for each attempt: after an error the dialog opens again with its defaults,
        // not with the choice that failed.
        CVoskNiDeviceDialogModel model;
        model.Init();
        if (!dialog.Run(model) || model.GetResult() != 1)
            return nullptr;
        fullscreen = model.IsFullscreen();
        const std::uint32_t flags = base | (model.IsDeepZ() ? NIAPP_CREATE_DEEP_Z : NIAPP_CREATE_DEFAULT);
        NiPointer<NiRenderer> renderer;
        if (!fullscreen) {
            renderer = VoskNiCreateDeviceRenderer(0, 0, 0, flags, host.GetRenderWindow(), main,
                                                  model.GetSelectedDriver());
        } else if (const NiDX7DeviceDesc::DisplayMode* mode = model.GetSelectedMode()) {
            const std::uint32_t bits = mode->m_kFormat.GetBitsPerPixel();
            // Depths other than 16 and 32 add no depth flag; a 24-bit mode is requested by its
            // size alone.
            std::uint32_t depth = 0;
            if (bits == 16)
                depth = NIAPP_CREATE_16BIT;
            else if (bits == 32)
                depth = NIAPP_CREATE_32BIT;
            renderer = VoskNiCreateDeviceRenderer(1, mode->m_uiWidth, mode->m_uiHeight, flags | depth, main,
                                                  main, model.GetSelectedDriver());
        } else {
            renderer = VoskNiCreateDeviceRenderer(1, 640, 480, flags | NIAPP_CREATE_16BIT, main, main,
                                                  model.GetSelectedDriver());
        }
        if (renderer)
            return renderer;

        if (haveRect)
            host.MoveMainWindow(left, top, int(remembered.right - remembered.left),
                                int(remembered.bottom - remembered.top));
        // Fixed size: snprintf cuts a long renderer message at 511 characters and still terminates
        // it.
        char text[512];
        std::snprintf(text, sizeof(text),
                      "D3D Render Creation Error\nError string from renderer was:\n\"%s\"\n",
                      VoskNiGetRendererError());
        dialog.ShowError((std::string(NI_APPLICATION_NAME) + ": " + FAILURE_CAPTION).c_str(), text);
        // Later attempts do not ask for a stencil buffer.
        base = 0;
    }
}

// A non-zero bit depth bypasses the dialog even when it was asked for. On return hardware tells
// what the created renderer really is; if none was created it keeps the caller's value.
void CreateRendererFromSettings(NiPointer<NiRenderer>& renderer, CVoskNiRendererHost& host, bool useDialog,
                                std::uint32_t bitDepth, std::uint32_t width, std::uint32_t height,
                                bool stencil, bool multitexture, bool& hardware, bool& fullscreen,
                                CVoskNiDeviceDialogFrontEnd* frontEnd)
{
    if (useDialog && bitDepth == 0) {
        renderer = ShowDeviceDialog(host, stencil, fullscreen, frontEnd);
    } else {
        std::uint32_t flags = NIAPP_CREATE_DEFAULT;
        if (stencil)
            flags |= NIAPP_CREATE_STENCIL;
        if (!multitexture)
            flags |= NIAPP_CREATE_NO_MULTITEXTURE;
        const NiDX7DeviceDesc* device = nullptr;
        if (hardware)
            device = fullscreen ? NiDX7Devices::GetDefaultFullscreenDevice()
                                : NiDX7Devices::GetDefaultWindowedDevice();
        else
            device = NiDX7Devices::GetDefaultDevice();
        const gfx::Window main = host.GetMainWindow();
        // A depth of 16 or 32 requests full screen at the given width and height. With any other
        // depth the fullscreen argument decides, and width and height are not used.
        if (bitDepth == 16 || bitDepth == 32)
            renderer = VoskNiCreateDeviceRenderer(
                1, width, height, flags | (bitDepth == 16 ? NIAPP_CREATE_16BIT : NIAPP_CREATE_32BIT), main,
                main, device);
        else if (fullscreen)
            renderer = VoskNiCreateDeviceRenderer(1, 640, 480, flags, main, main, device);
        else
            renderer = VoskNiCreateDeviceRenderer(0, 0, 0, flags, host.GetRenderWindow(), main, device);
    }
    if (renderer)
        hardware = (renderer->GetFlags() & NiDX7Renderer::CAPS_HARDWARE) != 0;
}
