// The device selection dialog: windowed or full screen, a 3D driver, a
// resolution and a deep z-buffer, chosen before the renderer is created. The
// model holds the dialog's three lists, its check box and its selections and
// reacts as the dialog's controls do; a front end shows it (a window of our
// own, or a headless one that answers with the defaults). A failed creation
// shows the error and the dialog again.
#pragma once

#include "app/display/VoskNiRendererSettings.h"
#include "engine/render/device/NiDX7DeviceDesc.h"

#include <cstdint>
#include <string>
#include <vector>

class CVoskNiDeviceDialogModel {
public:
    enum List : int {
        MODE_LIST = 0,
        DRIVER_LIST = 1,
        RESOLUTION_LIST = 2,
    };
    struct Item {
        std::string text;
        const void* data; // mode list: 0 windowed, non-null full screen
    };
    struct Box {
        std::vector<Item> items;
        int selection = -1;
    };

    static constexpr const char* TITLE = "Select DX7 Display Device";
    static constexpr const char* CHECK_TEXT = "Use 24/32-bit ZBuffer if available";

    // Lists the given devices (the engine's device list by default).
    explicit CVoskNiDeviceDialogModel(const NiDX7DeviceList* devices = nullptr);

    // The dialog opens: windowed, every list filled.
    void Init();
    // Selection changes of the boxes.
    void SelectMode(int index);
    void SelectDriver(int index);
    void SelectResolution(int index);
    void SetDeepZ(bool deep) { m_bCheck = deep; }
    // A double click in the driver list confirms as OK does.
    void DoubleClickDriver() { Ok(); }
    void Ok();
    void Cancel();

    const Box& GetBox(int list) const { return m_akBoxes[list]; }
    bool IsChecked() const { return m_bCheck; }
    // 1 after OK, 0 after Cancel, -1 while open.
    int GetResult() const { return m_iResult; }

    const NiDX7DeviceDesc* GetSelectedDriver() const { return m_pkDriver; }
    const NiDX7DeviceDesc::DisplayMode* GetSelectedMode() const { return m_pkMode; }
    bool IsFullscreen() const { return m_bFullscreen; }
    bool IsDeepZ() const { return m_bDeepZ; }

private:
    void FillDrivers();
    void FillResolutions();
    void EmptyBoxes();

    const NiDX7DeviceList* m_pkDevices;
    Box m_akBoxes[3];
    bool m_bCheck = false;
    int m_iResult = -1;
    const NiDX7DeviceDesc* m_pkDriver = nullptr;
    const NiDX7DeviceDesc::DisplayMode* m_pkMode = nullptr;
    bool m_bFullscreen = false;
    bool m_bDeepZ = false;
};

// Shows the model until it is confirmed or cancelled.
class CVoskNiDeviceDialogFrontEnd {
public:
    virtual ~CVoskNiDeviceDialogFrontEnd() = default;
    // Runs the dialog on an initialised model; true for OK, false for Cancel
    // (or when it cannot be shown).
    virtual bool Run(CVoskNiDeviceDialogModel& model) = 0;
    virtual void ShowError(const char* caption, const char* text) = 0;
    // False for a front end that answers by itself: its retry loop ends at
    // the first failed attempt.
    virtual bool IsInteractive() const = 0;
};

// Answers with the defaults; cancels once an attempt has failed.
class CVoskNiHeadlessDeviceDialog : public CVoskNiDeviceDialogFrontEnd {
public:
    bool Run(CVoskNiDeviceDialogModel& model) override;
    void ShowError(const char* caption, const char* text) override;
    bool IsInteractive() const override { return false; }

    std::uint32_t GetRunCount() const { return m_uiRuns; }
    const std::string& GetLastError() const { return m_sLastError; }

private:
    std::uint32_t m_uiRuns = 0;
    std::string m_sLastError;
};

// The front end ShowDeviceDialog uses without one given: a window when the
// machine has a display, else the headless answers.
CVoskNiDeviceDialogFrontEnd& GetDefaultDeviceDialogFrontEnd();

// Runs the dialog and creates the chosen renderer, showing it again after a
// failed creation; null when cancelled. fullscreen receives the choice.
NiPointer<NiRenderer> ShowDeviceDialog(CVoskNiRendererHost& host, bool stencil, bool& fullscreen,
                                       CVoskNiDeviceDialogFrontEnd* frontEnd = nullptr);

// The engine frame's road to a renderer: the dialog when asked for (and no
// bit depth is given), else the default devices for the frame's fields.
void CreateRendererFromSettings(NiPointer<NiRenderer>& renderer, CVoskNiRendererHost& host, bool useDialog,
                                std::uint32_t bitDepth, std::uint32_t width, std::uint32_t height,
                                bool stencil, bool multitexture, bool& hardware, bool& fullscreen,
                                CVoskNiDeviceDialogFrontEnd* frontEnd = nullptr);
