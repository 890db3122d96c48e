// Control fields (see VoskMenuControlField.h).
#include "menu/framework/VoskMenuControlField.h"

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuWindow.h"

// Joins named fields to live controls and keeps both ends of the link in step. Bind first frees
// the field from its old control and the control from its old field; Unbind clears both ends.
// Control and window are held weakly, so neither is kept alive by a field.
VoskMenuImplementTypeRecord(CVoskMenuControlField, CVoskMenuObject);

CVoskMenuControlField::~CVoskMenuControlField()
{
    Unbind();
    if (CVoskMenuWindow* window = GetWindow())
        window->RemoveControlField(this);
    // The anchor is counted and may outlive the field; clearing it stops its holders from reaching
    // a dead object.
    if (m_spAnchor.IsValid())
        m_spAnchor->Clear();
    m_sName = VoskString();
}

CVoskMenuControl* CVoskMenuControlField::GetControl() const
{
    return static_cast<CVoskMenuControl*>(m_kControl.Get());
}

CVoskMenuControlType* CVoskMenuControlField::GetControlType() const
{
    CVoskMenuControl* control = GetControl();
    return control ? dynamic_cast<CVoskMenuControlType*>(control->GetType()) : nullptr;
}

void CVoskMenuControlField::Bind(CVoskMenuControl* control)
{
    if (control == GetControl())
        return;
    Unbind();
    m_kControl = control;
    if (control) {
        // A control has one field at a time: if field A holds it and B binds it, A is emptied here
        // and the control then points to B.
        if (CVoskMenuControlField* old = control->GetControlField(); old && old != this)
            old->Unbind();
        control->SetControlField(this);
    }
}

void CVoskMenuControlField::Unbind()
{
    // Fetched before the reset, after which the handle could no longer name the control whose back
    // link must go.
    CVoskMenuControl* control = GetControl();
    m_kControl.Reset();
    if (control && control->GetControlField() == this)
        control->SetControlField(nullptr);
}

CVoskMenuWindow* CVoskMenuControlField::GetWindow() const
{
    return static_cast<CVoskMenuWindow*>(m_kWindow.Get());
}

void CVoskMenuControlField::SetWindow(CVoskMenuWindow* window) { m_kWindow = window; }

CVoskWeakAnchor<CVoskMenuControlField>* CVoskMenuControlField::GetWeakAnchor()
{
    // Made on first request and then shared by later callers.
    if (m_spAnchor.IsNull())
        m_spAnchor = new CVoskWeakAnchor<CVoskMenuControlField>(this);
    return m_spAnchor.Get();
}

CVoskMenuControlField* FindControlField(const CVoskMenuControlFieldList& fields, const char* name)
{
    for (CVoskMenuControlField* field : fields)
        if (field && VoskMenuNamesEqual(field->GetName().GetChars(), name))
            return field;
    return nullptr;
}
