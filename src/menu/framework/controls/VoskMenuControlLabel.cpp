// Label (see VoskMenuControlLabel.h).
#include "menu/framework/controls/VoskMenuControlLabel.h"

// Joins a control's properties to a text generator that the label owns. The constructor prepares
// the generator, OnPropertiesRead attaches it to the scene node and builds the first text, and
// later changes reach it through UpdateText.
VoskMenuImplementTypeRecord(CVoskMenuControlLabel, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlLabelType, CVoskMenuControlType);

CVoskMenuControlLabel::CVoskMenuControlLabel(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_spGenerator(new CVoskMenuTextGenerator(name)),
      m_kText("Text", VoskString(), false), m_kTextId("TextID", -1, false)
{
    m_kSettings.SetOwner(this);
    m_kText.SetOwner(this);
    m_kTextId.SetOwner(this);
    // The generator gets its initial settings here, but has no node until OnPropertiesRead.
    m_kSettings.InitGenerator(*m_spGenerator);
}

CVoskMenuControlLabel::~CVoskMenuControlLabel() = default;

void CVoskMenuControlLabel::OnPropertiesRead(CVoskIniSection*)
{
    // Attaching comes first so that the build in UpdateText already has its node.
    m_spGenerator->AttachToNode(GetSceneNode());
    UpdateText();
}

void CVoskMenuControlLabel::UpdateText()
{
    // Passes the text and its ID together, both as last requested, so setting either property
    // alone changes nothing on screen until this runs.
    m_kSettings.Apply(*m_spGenerator, m_kText.GetRequested(), m_kTextId.GetRequested());
}

// Each expansion hands the arguments unchanged to the parent's method of the same name and returns
// its answer. Without a parent the result is false.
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
