// Label (see VoskMenuControlLabel.h).
#include "menu/framework/controls/VoskMenuControlLabel.h"

#include "app/text/VoskNiFont.h"

VoskMenuImplementTypeRecord(CVoskMenuControlLabel, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlLabelType, CVoskMenuControlType);

CVoskMenuControlLabel::CVoskMenuControlLabel(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_spGenerator(new CVoskMenuTextGenerator(name)),
      m_kAlignment("Alignment", 0, false), m_kBilerp("Bilerp", false, false),
      m_kCharSpacing("CharSpacing", NiPoint2(0.0f, 0.0f), false), m_kClip("Clip", false, false),
      m_kColor("Color", NiColorA(1.0f, 1.0f, 1.0f, 1.0f), false), m_kLineBreak("CRLF", '~', false),
      m_kDisplacement("Displacement", NiPoint2(0.0f, 0.0f), false),
      m_kFixedBlending("FixedBlending", true, false), m_kFixedColor("FixedColor", true, false),
      m_kFont("Font", false), m_kLines("Lines", 1, false), m_kScale("Scale", 1.0f, false),
      m_kText("Text", VoskString(), false), m_kTextId("TextID", -1, false),
      m_kWordWrap("WordWrap", false, false)
{
    for (CVoskMenuPropertyBase* property :
         {static_cast<CVoskMenuPropertyBase*>(&m_kAlignment), static_cast<CVoskMenuPropertyBase*>(&m_kBilerp),
          static_cast<CVoskMenuPropertyBase*>(&m_kCharSpacing), static_cast<CVoskMenuPropertyBase*>(&m_kClip),
          static_cast<CVoskMenuPropertyBase*>(&m_kColor), static_cast<CVoskMenuPropertyBase*>(&m_kLineBreak),
          static_cast<CVoskMenuPropertyBase*>(&m_kDisplacement),
          static_cast<CVoskMenuPropertyBase*>(&m_kFixedBlending),
          static_cast<CVoskMenuPropertyBase*>(&m_kFixedColor), static_cast<CVoskMenuPropertyBase*>(&m_kFont),
          static_cast<CVoskMenuPropertyBase*>(&m_kLines), static_cast<CVoskMenuPropertyBase*>(&m_kScale),
          static_cast<CVoskMenuPropertyBase*>(&m_kText), static_cast<CVoskMenuPropertyBase*>(&m_kTextId),
          static_cast<CVoskMenuPropertyBase*>(&m_kWordWrap)})
        property->SetOwner(this);
    // The generator starts from the label's defaults, so an unchanged
    // property is never copied.
    SVoskMenuTextSettings& s = m_spGenerator->GetSettings();
    s.bBilerp = false;
    s.sText = VoskString();
}

CVoskMenuControlLabel::~CVoskMenuControlLabel() = default;

void CVoskMenuControlLabel::OnPropertiesRead(CVoskIniSection*)
{
    m_spGenerator->AttachToNode(GetSceneNode());
    UpdateText();
}

namespace {

template <class T>
bool CopyIfChanged(const T& requested, T& field)
{
    if (VoskMenuValuesEqual(requested, field))
        return false;
    field = requested;
    return true;
}

} // namespace

void CVoskMenuControlLabel::UpdateText()
{
    CVoskMenuTextGenerator& gen = *m_spGenerator;
    SVoskMenuTextSettings& s = gen.GetSettings();
    bool text = false;
    bool properties = false;
    bool arrays = false;
    text |= CopyIfChanged(m_kAlignment.GetRequested(), s.iAlignment);
    text |= CopyIfChanged(m_kCharSpacing.GetRequested(), s.kCharSpacing);
    text |= CopyIfChanged(m_kClip.GetRequested(), s.bClip);
    text |= CopyIfChanged(m_kLineBreak.GetRequested(), s.cLineBreak);
    text |= CopyIfChanged(m_kDisplacement.GetRequested(), s.kDisplacement);
    text |= CopyIfChanged(m_kLines.GetRequested(), s.iLines);
    text |= CopyIfChanged(m_kScale.GetRequested(), s.fScale);
    text |= CopyIfChanged(m_kText.GetRequested(), s.sText);
    properties |= CopyIfChanged(m_kBilerp.GetRequested(), s.bBilerp);
    const NiColorA& color = m_kColor.GetRequested();
    if (color.r != s.kColor.r || color.g != s.kColor.g || color.b != s.kColor.b || color.a != s.kColor.a) {
        s.kColor = color;
        text = properties = true;
    }
    if (CopyIfChanged(m_kFont.GetRequested(), s.spFont))
        text = properties = true;
    if (CopyIfChanged(m_kFixedBlending.GetRequested(), s.bFixedBlending))
        text = properties = arrays = true;
    if (CopyIfChanged(m_kFixedColor.GetRequested(), s.bFixedColor))
        text = properties = arrays = true;
    if (text || properties || arrays)
        gen.MarkDirty(text, properties, arrays);
    gen.SetTextID(m_kTextId.GetRequested());
    gen.SetWordWrap(m_kWordWrap.GetRequested());
    gen.BuildText();
}

#define VOSK_LABEL_POINTER_TO_PARENT(method)                                                                 \
    bool CVoskMenuControlLabel::method(std::int32_t a, std::int32_t b, std::int32_t c)                       \
    {                                                                                                        \
        CVoskMenuControl* parent = GetParentControl();                                                       \
        return parent && parent->method(a, b, c);                                                            \
    }
VOSK_LABEL_POINTER_TO_PARENT(OnPointerPressed)
VOSK_LABEL_POINTER_TO_PARENT(OnPointerReleased)
VOSK_LABEL_POINTER_TO_PARENT(OnPointerNotify3)
VOSK_LABEL_POINTER_TO_PARENT(OnPointerNotify4)
VOSK_LABEL_POINTER_TO_PARENT(OnPointerNotify5)
#undef VOSK_LABEL_POINTER_TO_PARENT

CVoskMenuControlLabelType::CVoskMenuControlLabelType(const VoskString& name) : CVoskMenuControlType(name) {}

CVoskMenuControlLabelType::~CVoskMenuControlLabelType() = default;

CVoskMenuControl* CVoskMenuControlLabelType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlLabel(name, this);
}
