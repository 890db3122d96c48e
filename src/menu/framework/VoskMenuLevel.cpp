// Menu level (see VoskMenuLevel.h).
#include "menu/framework/VoskMenuLevel.h"

#include "app/text/VoskNiFont.h"

CVoskMenuLevel::CVoskMenuLevel() : CVoskGameLevel(false, nullptr) {}

CVoskMenuLevel::~CVoskMenuLevel() = default;

void CVoskMenuLevel::SetFontManager(CVoskNiFontMgr* fonts) { m_spFonts = fonts; }
