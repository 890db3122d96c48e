// The text settings that text-showing controls (the label, the text
// carousel) keep as menu properties, and their copy into a text generator:
// only what differs from the generator's own copy is written, and the
// generator is marked for just the rebuild that needs.
#pragma once

#include "menu/framework/VoskMenuProperty.h"

#include <cstdint>

class CVoskMenuControl;
class CVoskMenuTextGenerator;

class CVoskMenuTextProperties {
public:
    CVoskMenuTextProperties();

    // Lists every property with the control (call once, from its constructor).
    void SetOwner(CVoskMenuControl* owner);
    // Starts the generator from these defaults, so an unchanged property is
    // never copied.
    void InitGenerator(CVoskMenuTextGenerator& generator) const;
    // Copies the requested values, the text and its id into the generator,
    // marks what changed and builds.
    void Apply(CVoskMenuTextGenerator& generator, const VoskString& text, std::int32_t textId) const;

    CVoskMenuPropertyInt m_kAlignment;
    CVoskMenuPropertyBool m_kBilerp;
    CVoskMenuPropertyNiPoint2 m_kCharSpacing;
    CVoskMenuPropertyBool m_kClip;
    CVoskMenuPropertyNiColorA m_kColor;
    CVoskMenuPropertyChar m_kLineBreak;
    CVoskMenuPropertyNiPoint2 m_kDisplacement;
    CVoskMenuPropertyBool m_kFixedBlending;
    CVoskMenuPropertyBool m_kFixedColor;
    CVoskMenuPropertyFont m_kFont;
    CVoskMenuPropertyInt m_kLines;
    CVoskMenuPropertyFloat m_kScale;
    CVoskMenuPropertyBool m_kWordWrap;
};
