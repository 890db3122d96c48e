// The failure screen's text and keys (see AppFailureScreen.h).
#include "app/frame/AppFailureScreen.h"

#include "app/frame/VoskNiApplication.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/text/VoskNiFont.h"

// Turns key presses into lasting quit and Enter flags for a failure screen, and lays out the error
// text such a screen shows. ProcessInput has to be called repeatedly, as the latches carry key
// state from one call to the next. Both Enter keys are joined before the edge test and so act as
// one key; without a keyboard the flags and latches stay unchanged.
void CAppDemoSceneActionHandler::ProcessInput()
{
    CVoskInputManager* input = GetInputManager();
    CVoskInputDevice* keyboard = input ? input->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    if (keyboard && PressedEdge(keyboard->GetControlValue(KEYB_ESC) > 0.001f, m_bLatch))
        m_bQuit = true;
    if (keyboard && PressedEdge(keyboard->GetControlValue(KEYB_RETURN) > 0.001f ||
                                    keyboard->GetControlValue(KEYB_ENTER) > 0.001f,
                                m_bEnterLatch))
        m_bEnter = true;
}

CVoskRCPtr<CVoskNiFontText> MakeLoadErrorText(const VoskString& text)
{
    auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication());
    CVoskNiFont* font = app ? app->FindFont("deffont") : nullptr;
    // No application, one of another type and a missing font all end here.
    if (!font)
        return CVoskRCPtr<CVoskNiFontText>();
    CVoskRCPtr<CVoskNiFontText> shown = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    // Lines run down from the top of the rectangle; the text's origin is the
    // rectangle's lower-left corner.
    const NiRect<float> rect{0.05f, 0.95f, 0.95f, 0.05f};
    // The rectangle is 0.95 - 0.05 = 0.9 high, so the first line sits one glyph height below 0.9.
    const float firstLine = rect.m_top - rect.m_bottom - CVoskNiFont::GLYPH_HEIGHT;
    shown->Set(text.GetChars(), font, 0.0f, firstLine, CVoskNiFontText::ALIGN_LEFT, 1.0f, 1.0f, 1.0f, 1.0f,
               1.0f, 0.0f, 0.0f, 0.0f, rect, CVoskNiFontText::CLIP_WRAP);
    return shown;
}
