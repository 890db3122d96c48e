// Control and window types of the menu tests, the fuzz target of menu
// controls and the tools' tests: plain controls, windows that take their
// screen's fields as they are made, and a control carrying one property of
// every kind.
#pragma once

#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuWindow.h"

#include <initializer_list>
#include <vector>

namespace menu_test {

// A plain control of the base class.
class PlainControlType : public CVoskMenuControlType {
public:
    PlainControlType() : CVoskMenuControlType(VoskString("ControlPlain")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        return new CVoskMenuControl(name, this);
    }
};

// The game's window type in small ("AppWindow"): each window it makes takes
// the fields listed here, as a screen adds its fields before its controls
// are made, and is reported through made.
class PlainWindowType : public CVoskMenuWindowType {
public:
    PlainWindowType() : CVoskMenuWindowType(VoskString("AppWindow")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        auto* window = new CVoskMenuWindow(name, this);
        for (CVoskMenuControlField* field : fields)
            window->AddControlField(field);
        if (made)
            *made = window;
        return window;
    }
    std::vector<CVoskMenuControlField*> fields;
    CVoskMenuWindow** made = nullptr;
};

class KindsControl : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    KindsControl(const VoskString& name, CVoskGameObjectType* type, bool animated)
        : CVoskMenuControl(name, type), count("Count", 0, animated), letter("Letter", 'x', animated),
          scale("Scale", 1.0f, animated), pos("Pos", NiPoint2(1.0f, 1.0f), animated),
          colour("Colour", NiColorA(1.0f, 1.0f, 1.0f, 1.0f), animated),
          text("Text", VoskString("none"), animated), font("Font", animated), link("Link", animated),
          sub("Sub", animated)
    {
        for (CVoskMenuPropertyBase* p : std::initializer_list<CVoskMenuPropertyBase*>{
                 &count, &letter, &scale, &pos, &colour, &text, &font, &link, &sub})
            p->SetOwner(this);
    }
    CVoskMenuPropertyInt count;
    CVoskMenuPropertyChar letter;
    CVoskMenuPropertyFloat scale;
    CVoskMenuPropertyNiPoint2 pos;
    CVoskMenuPropertyNiColorA colour;
    CVoskMenuPropertyString text;
    CVoskMenuPropertyFont font;
    CVoskMenuPropertyControl link;
    CVoskMenuPropertyNode sub;
};

inline constinit const NiTypeRecord KindsControl::ms_kMenuTypeRecord("KindsControl",
                                                                     &CVoskMenuControl::ms_kMenuTypeRecord,
                                                                     sizeof(KindsControl));

// "ControlKinds"; its controls' properties animate when animated is set.
class KindsType : public CVoskMenuControlType {
public:
    explicit KindsType(bool animated)
        : CVoskMenuControlType(VoskString("ControlKinds")), m_bAnimated(animated)
    {
    }
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        return new KindsControl(name, this, m_bAnimated);
    }

private:
    bool m_bAnimated;
};

} // namespace menu_test
