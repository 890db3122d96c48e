// The menu level: the game level, without physics world or visibility
// manager, in which every menu object lives. It carries the immediate-mode
// flag under which property changes skip their animations and the font
// manager whose loaded fonts the font properties name.
#pragma once

#include "foundation/VoskRC.h"
#include "level/VoskGameLevel.h"

#include <cstdint>

class CVoskNiFontMgr;

class CVoskMenuLevel : public CVoskGameLevel {
public:
    CVoskMenuLevel();
    ~CVoskMenuLevel() override;

    // While set, property changes are applied at once (screens set it around
    // their set-up).
    void SetImmediate(bool on) { m_ucImmediate = on ? 1 : 0; }
    bool IsImmediate() const { return m_ucImmediate != 0; }

    // The fonts font properties look up (never loaded by the look-up).
    void SetFontManager(CVoskNiFontMgr* fonts);
    CVoskNiFontMgr* GetFontManager() const { return m_spFonts.Get(); }

private:
    std::uint8_t m_ucImmediate = 0;
    CVoskRCPtr<CVoskNiFontMgr> m_spFonts;
};
