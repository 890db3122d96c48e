// Menu window (see VoskMenuWindow.h).
#include "menu/framework/VoskMenuWindow.h"

#include "foundation/VoskArrayRemove.h"
#include "level/VoskLevelLog.h"

VoskMenuImplementTypeRecord(CVoskMenuWindow, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuWindowType, CVoskMenuControlType);

CVoskMenuWindow::CVoskMenuWindow(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type)
{
}

CVoskMenuWindow::~CVoskMenuWindow()
{
    for (CVoskMenuControlField* field : m_aFields)
        if (field && field->GetWindow() == this)
            field->SetWindow(nullptr);
}

bool CVoskMenuWindow::AddControlField(CVoskMenuControlField* field)
{
    if (!field)
        return false;
    if (!m_aFields.Add(field)) {
        VoskLevelLog("Menu window '%s' has too many control fields: '%s' is left out", GetName().GetChars(),
                     field->GetName().GetChars());
        return false;
    }
    field->SetWindow(this);
    return true;
}

void CVoskMenuWindow::RemoveControlField(CVoskMenuControlField* field) { VoskArrayRemove(m_aFields, field); }

CVoskMenuWindowType::CVoskMenuWindowType(const VoskString& name) : CVoskMenuControlType(name) {}

CVoskMenuWindowType::~CVoskMenuWindowType() = default;
