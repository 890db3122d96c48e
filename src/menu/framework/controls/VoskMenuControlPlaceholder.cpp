// Placeholder (see VoskMenuControlPlaceholder.h).
#include "menu/framework/controls/VoskMenuControlPlaceholder.h"

// Gives a screen a control that holds two properties and adds no input, update or drawing code to
// its base class.
VoskMenuImplementTypeRecord(CVoskMenuControlPlaceholder, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlPlaceholderType, CVoskMenuControlType);

CVoskMenuControlPlaceholder::CVoskMenuControlPlaceholder(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_kFilename("Filename", VoskString(), false),
      m_kScale("Scale", 1.0f, false)
{
    // Until a screen sets them, the file name is empty and the scale is 1.0.
    m_kFilename.SetOwner(this);
    m_kScale.SetOwner(this);
}

CVoskMenuControlPlaceholder::~CVoskMenuControlPlaceholder() = default;

CVoskMenuControlPlaceholderType::CVoskMenuControlPlaceholderType(const VoskString& name)
    : CVoskMenuControlType(name)
{
}

CVoskMenuControlPlaceholderType::~CVoskMenuControlPlaceholderType() = default;

// Passes this type object on to the new control, which the caller receives as a raw pointer.
CVoskMenuControl* CVoskMenuControlPlaceholderType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlPlaceholder(name, this);
}
