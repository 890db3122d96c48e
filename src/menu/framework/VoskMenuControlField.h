// Control fields: the named handles through which screen code reaches its
// controls. A screen adds one field per control it uses to its window before
// the scene's controls are made; each control binds itself to the field of
// its name. A field and its control clear each other's link when either dies.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskWeakHandle.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/VoskMenuObject.h"

class CVoskMenuControl;
class CVoskMenuControlType;
class CVoskMenuWindow;

class CVoskMenuControlField : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    CVoskMenuControlField() = default;
    explicit CVoskMenuControlField(const VoskString& name) : m_sName(name) {}
    // Unbinds its control and leaves its window's list.
    ~CVoskMenuControlField() override;

    const VoskString& GetName() const { return m_sName; }
    void SetName(const VoskString& name) { m_sName = name; }

    // The bound control; null until one of the field's name is made, and
    // again once it has died.
    CVoskMenuControl* GetControl() const;
    // The bound control's type when it is a control type, else null.
    CVoskMenuControlType* GetControlType() const;
    // The bound control as menu class T (by its menu record), or null.
    template <class T>
    T* GetControlAs() const;

    // Binds both ways (a previous control is unbound first).
    void Bind(CVoskMenuControl* control);
    void Unbind();

    // The window whose list holds the field (weak), set by AddControlField.
    CVoskMenuWindow* GetWindow() const;
    void SetWindow(CVoskMenuWindow* window);

    CVoskWeakAnchor<CVoskMenuControlField>* GetWeakAnchor();

private:
    CVoskGameObjectWeak m_kControl;
    CVoskGameObjectWeak m_kWindow;
    VoskString m_sName;
    CVoskRCPtr<CVoskWeakAnchor<CVoskMenuControlField>> m_spAnchor;
};

using CVoskMenuControlFieldList = CVoskArray<CVoskMenuControlField*>;

// The first field of the list whose name equals name ignoring case, or null.
CVoskMenuControlField* FindControlField(const CVoskMenuControlFieldList& fields, const char* name);

template <class T>
T* CVoskMenuControlField::GetControlAs() const
{
    return VoskMenuCast<T>(m_kControl.Get());
}
