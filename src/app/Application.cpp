// Application object (see Application.h).
#include "app/Application.h"

#include "app/AppActionHandler.h"

// Registers the embedded input manager for the whole program, and at destruction unregisters it
// only if it is still the registered one.
CApplication::CApplication() { SetInputManager(&m_kInputManager); }

CApplication::~CApplication()
{
    if (GetInputManager() == &m_kInputManager)
        SetInputManager(nullptr);
    m_kInputManager.Shutdown();
}
