// The engine frame's main window: a top-level window with an optional status bar
// and a render child window that a windowed renderer draws into. Full-screen
// applications never get a status bar.
#pragma once

#include "platform/window/PlatformWindow.h"

#include <cstdint>

class NiAppWindow {
public:
    // The caption is copied; none or an empty one gives "Nimbus Application".
    NiAppWindow(const char* caption, std::uint32_t width, std::uint32_t height, std::uint32_t statusPanes,
                std::uint32_t style);
    virtual ~NiAppWindow();
    NiAppWindow(const NiAppWindow&) = delete;
    NiAppWindow& operator=(const NiAppWindow&) = delete;

    // Creates the main window and its render child and shows them; the main
    // window, or null when it could not be made.
    plat::Window Create(std::int32_t showCommand);
    void CreateStatusBar();
    void DestroyStatusBar();
    // Destroys the windows (the status bar first); safe to call again.
    void Destroy();

    plat::Window GetWindowReference() const { return m_hWnd; }
    plat::Window GetRenderWindowReference() const { return m_hRenderWnd; }
    const char* GetWindowCaption() const { return m_pcCaption; }
    std::uint32_t GetWidth() const { return m_uiWidth; }
    std::uint32_t GetHeight() const { return m_uiHeight; }
    void SetWidth(std::uint32_t width) { m_uiWidth = width; }
    void SetHeight(std::uint32_t height) { m_uiHeight = height; }
    std::uint32_t GetParentWidth() const { return m_uiParentWidth; }
    std::uint32_t GetParentHeight() const { return m_uiParentHeight; }
    void SetParentWidth(std::uint32_t width) { m_uiParentWidth = width; }
    void SetParentHeight(std::uint32_t height) { m_uiParentHeight = height; }
    std::uint32_t GetStatusPanes() const { return m_uiStatusPanes; }
    bool HasStatusBar() const { return m_bStatusBar; }
    std::uint32_t GetStyle() const { return m_uiStyle; }
    // Height the status bar takes from the client area.
    static constexpr std::int32_t STATUS_BAR_HEIGHT = 20;
    // The text of the bar's first pane (the bar is drawn by the system elsewhere;
    // here it keeps its text).
    void SetStatusText(const char* text);
    const char* GetStatusText() const { return m_acStatusText; }

    // The window handles, kept when they are made elsewhere (tests, the frame).
    void SetWindowReference(plat::Window window) { m_hWnd = window; }
    void SetRenderWindowReference(plat::Window window) { m_hRenderWnd = window; }

private:
    plat::Window m_hWnd = nullptr;
    plat::Window m_hRenderWnd = nullptr;
    bool* m_pbStatusHandles = nullptr; // one entry per pane; the first marks the bar
    char* m_pcCaption = nullptr;
    std::uint32_t m_uiWidth;
    std::uint32_t m_uiHeight;
    std::uint32_t m_uiParentWidth;
    std::uint32_t m_uiParentHeight;
    std::uint32_t m_uiStatusPanes;
    bool m_bStatusBar = false;
    std::uint32_t m_uiStyle;
    char m_acStatusText[64] = {};
};
