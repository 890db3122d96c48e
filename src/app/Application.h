// The application object. Only the embedded render options live here so far;
// the frame, its renderer and its states come with the application code.
#pragma once

#include "app/AppRenderOptions.h"

class CApplication {
public:
    CApplication() = default;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;
    virtual ~CApplication();

    // The render options that the main settings file fills.
    CAppRenderOptions* GetEmbeddedRecord() { return &m_kRenderOptions; }

protected:
    CAppRenderOptions m_kRenderOptions;
};
