// Text settings as menu properties (see VoskMenuTextProperties.h).
#include "menu/framework/text/VoskMenuTextProperties.h"

#include "app/text/VoskNiFont.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include <initializer_list>

namespace {

// Keeps a text generator's settings in step with a set of menu properties. CopyIfChanged compares
// and stores one value, and its result tells Apply which kind of rebuild to ask for: the text
// layout, the render properties or new arrays. InitGenerator belongs before the first Apply, so
// that both sides start from the same values. Apply then runs on each update and ends by building.
template <class T>
bool CopyIfChanged(const T& requested, T& field)
{
    if (VoskMenuValuesEqual(requested, field))
        return false;
    field = requested;
    return true;
}

} // namespace

CVoskMenuTextProperties::CVoskMenuTextProperties()
    : m_kAlignment("Alignment", 0, false), m_kBilerp("Bilerp", false, false),
      m_kCharSpacing("CharSpacing", NiPoint2(0.0f, 0.0f), false), m_kClip("Clip", false, false),
      m_kColor("Color", NiColorA(1.0f, 1.0f, 1.0f, 1.0f), false), m_kLineBreak("CRLF", '~', false),
      m_kDisplacement("Displacement", NiPoint2(0.0f, 0.0f), false),
      m_kFixedBlending("FixedBlending", true, false), m_kFixedColor("FixedColor", true, false),
      m_kFont("Font", false), m_kLines("Lines", 1, false), m_kScale("Scale", 1.0f, false),
      m_kWordWrap("WordWrap", false, false)
{
}

void CVoskMenuTextProperties::SetOwner(CVoskMenuControl* owner)
{
    // The list type is spelled out because the members have different classes, so a braced list of
    // their addresses would not deduce one.
    for (CVoskMenuPropertyBase* property : std::initializer_list<CVoskMenuPropertyBase*>{
             &m_kAlignment, &m_kBilerp, &m_kCharSpacing, &m_kClip, &m_kColor, &m_kLineBreak, &m_kDisplacement,
             &m_kFixedBlending, &m_kFixedColor, &m_kFont, &m_kLines, &m_kScale, &m_kWordWrap})
        property->SetOwner(owner);
}

void CVoskMenuTextProperties::InitGenerator(CVoskMenuTextGenerator& generator) const
{
    SVoskMenuTextSettings& s = generator.GetSettings();
    // Bilerp needs copying because its property starts false while the generator's own setting
    // starts true. Nothing is marked dirty here, which suits a new generator, whose flags all
    // start true.
    s.bBilerp = m_kBilerp.GetRequested();
    s.sText = VoskString();
}

void CVoskMenuTextProperties::Apply(CVoskMenuTextGenerator& generator, const VoskString& text,
                                    std::int32_t textId) const
{
    SVoskMenuTextSettings& s = generator.GetSettings();
    bool dirtyText = false;
    bool properties = false;
    bool arrays = false;
    // The |= always evaluates its right side, so each value is copied even when an earlier one
    // already set the flag; a short-circuiting || would skip the later copies.
    dirtyText |= CopyIfChanged(m_kAlignment.GetRequested(), s.iAlignment);
    dirtyText |= CopyIfChanged(m_kCharSpacing.GetRequested(), s.kCharSpacing);
    dirtyText |= CopyIfChanged(m_kClip.GetRequested(), s.bClip);
    dirtyText |= CopyIfChanged(m_kLineBreak.GetRequested(), s.cLineBreak);
    dirtyText |= CopyIfChanged(m_kDisplacement.GetRequested(), s.kDisplacement);
    dirtyText |= CopyIfChanged(m_kLines.GetRequested(), s.iLines);
    dirtyText |= CopyIfChanged(m_kScale.GetRequested(), s.fScale);
    dirtyText |= CopyIfChanged(text, s.sText);
    properties |= CopyIfChanged(m_kBilerp.GetRequested(), s.bBilerp);
    const NiColorA& color = m_kColor.GetRequested();
    if (color.r != s.kColor.r || color.g != s.kColor.g || color.b != s.kColor.b || color.a != s.kColor.a) {
        s.kColor = color;
        dirtyText = properties = true;
    }
    if (CopyIfChanged(m_kFont.GetRequested(), s.spFont))
        dirtyText = properties = true;
    // The fixed blending and fixed colour switches are the two settings that also ask for new
    // arrays.
    if (CopyIfChanged(m_kFixedBlending.GetRequested(), s.bFixedBlending))
        dirtyText = properties = arrays = true;
    if (CopyIfChanged(m_kFixedColor.GetRequested(), s.bFixedColor))
        dirtyText = properties = arrays = true;
    if (dirtyText || properties || arrays)
        generator.MarkDirty(dirtyText, properties, arrays);
    // The id and word wrap go through the generator's setters, outside the flags gathered above.
    // BuildText comes last so that it sees every change.
    generator.SetTextID(textId);
    generator.SetWordWrap(m_kWordWrap.GetRequested());
    generator.BuildText();
}
