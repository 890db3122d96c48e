// Text menu node (see VoskMenuText.h).
#include "menu/framework/text/VoskMenuText.h"

#include "app/frame/VoskNiApplication.h"
#include "engine/scene/NiAVObject.h"
#include "level/VoskGameLevel.h"
#include "menu/framework/VoskMenuLevel.h"

// Creates text nodes from a scene node and its ini settings. CreateObject makes the object, joins
// it to the level, ties its generator to the node, reads the settings and builds the text, in that
// order.
VoskMenuImplementTypeRecord(CVoskMenuText, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVoskMenuTextType, CVoskMenuNodeType);

CVoskNiFontMgr* VoskMenuFontsOf(CVoskGameLevel* level)
{
    if (auto* menu = dynamic_cast<CVoskMenuLevel*>(level))
        return menu->GetFontManager();
    // Other levels that show menu texts (the heads-up overlay) use the
    // running application's fonts.
    auto* application = level ? dynamic_cast<CVoskNiApplication*>(GetApplication()) : nullptr;
    return application ? application->GetFontManager() : nullptr;
}

CVoskMenuText::CVoskMenuText(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuNode(name, type), m_spGenerator(new CVoskMenuTextGenerator(name))
{
}

CVoskMenuText::~CVoskMenuText() = default;

void CVoskMenuText::ReadProperties(CVoskIniSection* section)
{
    m_spGenerator->ReadSettings(section, VoskMenuFontsOf(GetLevel()));
}

CVoskMenuTextType::CVoskMenuTextType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVoskMenuTextType::~CVoskMenuTextType() = default;

CVoskGameObject* CVoskMenuTextType::CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                                 CApplication*)
{
    NiPointer<NiAVObject> hold(node);
    VoskString name = ini ? ini->GetString("General", "Name", "") : VoskString();
    // An unnamed text is numbered by the type's instance count, such as "Text3" for a count of 3.
    if (name.GetLength() == 0)
        name = VoskString::Format("Text%u", GetInstanceCount());
    auto* text = new CVoskMenuText(name, this);
    // Must come before ReadProperties, which finds the fonts through GetLevel(); without a font
    // the generator draws no characters.
    if (level)
        level->AddGameObject(text);
    text->SetFlag(CVoskGameObject::FLAG_RACE_MARK, false);
    text->SetNode(node, text->GetVizType());
    // BuildText does nothing until the generator has a shape, so the node is attached first.
    text->GetGenerator().AttachToNode(node);
    CVoskRCPtr<CVoskIniFile> slot(ini);
    text->ReadProperties(text->GetIniSection(slot, "Properties"));
    text->GetGenerator().BuildText();
    return text;
}
