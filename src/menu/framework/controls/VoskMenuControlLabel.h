// The label: a control that shows a text through its own text generator.
// Its fifteen properties feed the generator; screens change "Text" or
// "TextID" and call UpdateText, which copies what changed and rebuilds only
// what that needs. Pointer input goes to the parent control, so a label
// inside a button passes clicks to it.
#pragma once

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"
#include "menu/framework/text/VoskMenuTextProperties.h"

class CVoskMenuControlLabel : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlLabel(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlLabel() override;

    // Attaches the generator to the label's node, then UpdateText.
    void OnPropertiesRead(CVoskIniSection* section) override;
    bool OnPointerPressed(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool OnPointerReleased(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool OnPointerNotify3(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool OnPointerNotify4(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool OnPointerNotify5(std::int32_t a, std::int32_t b, std::int32_t c) override;

    // Copies every requested property value that differs from the
    // generator's, marks what it needs, and builds.
    void UpdateText();

    CVoskMenuTextGenerator& GetGenerator() { return *m_spGenerator; }
    CVoskMenuPropertyString& GetText() { return m_kText; }
    CVoskMenuPropertyInt& GetTextId() { return m_kTextId; }
    CVoskMenuPropertyNiColorA& GetColor() { return m_kSettings.m_kColor; }
    CVoskMenuPropertyBool& GetFixedColor() { return m_kSettings.m_kFixedColor; }
    CVoskMenuPropertyFont& GetFont() { return m_kSettings.m_kFont; }
    CVoskMenuPropertyNiPoint2& GetDisplacement() { return m_kSettings.m_kDisplacement; }

private:
    CVoskRCPtr<CVoskMenuTextGenerator> m_spGenerator;
    CVoskMenuTextProperties m_kSettings;
    CVoskMenuPropertyString m_kText;
    CVoskMenuPropertyInt m_kTextId;
};

class CVoskMenuControlLabelType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlLabelType(const VoskString& name = VoskString("ControlLabel"));
    ~CVoskMenuControlLabelType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
