// The placeholder: a control without behaviour of its own that marks a
// place in a screen. "Filename" and "Scale" are kept for the screen's use
// and load nothing.
#pragma once

#include "menu/framework/VoskMenuControl.h"

class CVoskMenuControlPlaceholder : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlPlaceholder(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlPlaceholder() override;

    const CVoskMenuPropertyString& GetFilename() const { return m_kFilename; }
    const CVoskMenuPropertyFloat& GetScale() const { return m_kScale; }

private:
    CVoskMenuPropertyString m_kFilename;
    CVoskMenuPropertyFloat m_kScale;
};

class CVoskMenuControlPlaceholderType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlPlaceholderType(const VoskString& name = VoskString("ControlPlaceholder"));
    ~CVoskMenuControlPlaceholderType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
