// The application object. The embedded render options and input manager live here
// so far; the frame, its renderer and its states come with the application code.
#pragma once

#include "app/AppRenderOptions.h"
#include "app/VoskInputManager.h"

class CApplication {
public:
    // Registers the embedded input manager as the application's (GetInputManager).
    CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;
    virtual ~CApplication();

    // The render options that the main settings file fills.
    CAppRenderOptions* GetEmbeddedRecord() { return &m_kRenderOptions; }

    // The embedded input manager: initialised once the window exists, updated
    // each frame, shut down with the application.
    CVoskInputManager& GetEmbeddedInputManager() { return m_kInputManager; }

protected:
    CAppRenderOptions m_kRenderOptions;
    CVoskInputManager m_kInputManager;
};
