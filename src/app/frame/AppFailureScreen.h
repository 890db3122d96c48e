// What the game shows when it cannot go on or cannot load what the player
// asked for: the reason in the default font, white on black, and the keys
// that answer such a screen (Escape quits, Enter is noted).
#pragma once

#include "app/input/AppActionHandler.h"
#include "app/text/VoskNiFontText.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

// Watches keyboard 0's Escape key and notes a press.
class CAppDemoSceneActionHandler : public CAppActionHandler {
public:
    void ProcessInput() override;
    bool IsQuitRequested() const { return m_bQuit; }
    // Enter (either key) was pressed since the handler was made.
    bool IsEnterPressed() const { return m_bEnter; }
    void ForgetEnter() { m_bEnter = false; }

private:
    bool m_bLatch = false;
    bool m_bQuit = false;
    bool m_bEnterLatch = false;
    bool m_bEnter = false;
};

// A load error laid out in the application's default font over the whole
// screen, white on the black of a screen without a scene; null when no font
// can show it.
CVoskRCPtr<CVoskNiFontText> MakeLoadErrorText(const VoskString& text);
