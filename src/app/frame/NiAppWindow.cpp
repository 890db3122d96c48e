// Engine main window (see NiAppWindow.h).
#include "app/frame/NiAppWindow.h"

#include "app/frame/NiApplication.h"
#include "engine/core/NiSystem.h"

#include <cstdio>
#include <cstring>

// Opens, tracks and tears down a main window with a render child inside it, and records whether it
// has a status bar. Create treats the constructor's sizes as client sizes, asks the global
// application about menu and full-screen state, and adds the bar between making the two windows.
// Adding the bar makes the main window 20 taller and removing it 20 shorter, so m_bStatusBar keeps
// the two steps paired. The destructor goes through Destroy before it frees the caption and the
// pane array.
NiAppWindow::NiAppWindow(const char* caption, std::uint32_t width, std::uint32_t height,
                         std::uint32_t statusPanes, std::uint32_t style)
    : m_uiWidth(width), m_uiHeight(height), m_uiParentWidth(width), m_uiParentHeight(height),
      m_uiStatusPanes(statusPanes), m_uiStyle(style)
{
    m_pcCaption = NiCopyText(caption && *caption ? caption : NI_APPLICATION_NAME);
}

NiAppWindow::~NiAppWindow()
{
    Destroy();
    delete[] m_pbStatusHandles;
    m_pbStatusHandles = nullptr;
    delete[] m_pcCaption;
    m_pcCaption = nullptr;
}

plat::Window NiAppWindow::Create(std::int32_t showCommand)
{
    NiApplication* app = GetApplication();
    std::int32_t left = 0, top = 0, right = std::int32_t(m_uiWidth), bottom = std::int32_t(m_uiHeight);
    // The frame is added around the wanted client area: if 0, 0, 640, 480 becomes -3, -23, 643,
    // 483, the window is made 646 by 506.
    plat::AdjustWindowRect(left, top, right, bottom, m_uiStyle, app && app->GetMenuId() != 0);
    std::uint32_t mainStyle = m_uiStyle;
    std::uint32_t childStyle = plat::STYLE_CHILD | plat::STYLE_VISIBLE;
    if (app && app->GetFullscreen() && app->GetRendererType() != 0) {
        mainStyle = plat::STYLE_POPUP;
        childStyle = plat::STYLE_CHILD;
    }
    m_hWnd = plat::CreateWindow(NI_APPLICATION_CLASS, m_pcCaption, mainStyle, 0, 0, right - left,
                                bottom - top, nullptr, nullptr);
    if (!m_hWnd)
        return nullptr;
    if (m_uiStatusPanes)
        CreateStatusBar();
    m_hRenderWnd = plat::CreateWindow(NI_APPLICATION_CLASS, nullptr, childStyle, 0, 0,
                                      std::int32_t(m_uiWidth), std::int32_t(m_uiHeight), m_hWnd, nullptr);
    plat::ShowWindow(m_hWnd, showCommand);
    plat::UpdateWindow(m_hWnd);
    return m_hWnd;
}

void NiAppWindow::CreateStatusBar()
{
    NiApplication* app = GetApplication();
    // Zeroing the count also makes GetStatusPanes report none from then on.
    if (app && app->GetFullscreen())
        m_uiStatusPanes = 0;
    if (!m_uiStatusPanes || m_bStatusBar || !m_hWnd)
        return;
    if (!m_pbStatusHandles)
        m_pbStatusHandles = new bool[m_uiStatusPanes]();
    m_pbStatusHandles[0] = true;
    std::int32_t w = 0, h = 0;
    if (plat::GetWindowSize(m_hWnd, w, h))
        plat::MoveWindow(m_hWnd, 0, 0, w, h + STATUS_BAR_HEIGHT, true);
    m_bStatusBar = true;
}

void NiAppWindow::DestroyStatusBar()
{
    if (!m_bStatusBar)
        return;
    if (m_pbStatusHandles)
        m_pbStatusHandles[0] = false;
    std::int32_t w = 0, h = 0;
    if (m_hWnd && plat::GetWindowSize(m_hWnd, w, h))
        plat::MoveWindow(m_hWnd, 0, 0, w, h - STATUS_BAR_HEIGHT, true);
    m_bStatusBar = false;
    m_acStatusText[0] = '\0';
}

void NiAppWindow::Destroy()
{
    // The bar goes first because removing it resizes the main window, which must still exist.
    DestroyStatusBar();
    if (m_hWnd && plat::IsWindow(m_hWnd))
        plat::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_hRenderWnd = nullptr;
}

void NiAppWindow::SetStatusText(const char* text)
{
    if (!m_bStatusBar)
        return;
    std::snprintf(m_acStatusText, sizeof(m_acStatusText), "%s", text ? text : "");
}
