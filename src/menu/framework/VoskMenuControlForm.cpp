// Forms (see VoskMenuControlForm.h).
#include "menu/framework/VoskMenuControlForm.h"

// Supplies the plain form control: the type object creates it and passes itself as its type, while
// the behaviour comes from CVoskMenuControl.
VoskMenuImplementTypeRecord(CVoskMenuControlForm, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlFormType, CVoskMenuControlType);

CVoskMenuControlForm::~CVoskMenuControlForm() = default;

CVoskMenuControlFormType::~CVoskMenuControlFormType() = default;

CVoskMenuControl* CVoskMenuControlFormType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlForm(name, this);
}
