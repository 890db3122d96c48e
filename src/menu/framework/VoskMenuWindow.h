// The menu window: the control at the root of one menu scene. It holds the
// control fields of its screen, in the order the screen added them, so that
// each control made from the scene binds to the field of its name. Focus,
// cameras and drawing build on this class.
#pragma once

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"

class CVoskMenuWindow : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuWindow(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuWindow() override;

    CVoskMenuWindow* GetWindow() const override { return const_cast<CVoskMenuWindow*>(this); }

    // Appends a field (not owned; it leaves the list when it dies); false
    // with a diagnostic when the list is full.
    bool AddControlField(CVoskMenuControlField* field);
    void RemoveControlField(CVoskMenuControlField* field);
    const CVoskMenuControlFieldList& GetControlFields() const { return m_aFields; }
    CVoskMenuControlField* FindControlField(const char* name) const
    {
        return ::FindControlField(m_aFields, name);
    }

    // Called by CreateControl when the window has been made from its node.
    virtual void OnWindowCreated(CApplication*) {}

private:
    CVoskMenuControlFieldList m_aFields;
};

// Factory base of window kinds; the game's window type makes the window.
class CVoskMenuWindowType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuWindowType(const VoskString& name);
    ~CVoskMenuWindowType() override;
};
