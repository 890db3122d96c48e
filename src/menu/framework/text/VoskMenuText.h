// The "Text" menu node: a scene node's placeholder shape showing the fixed
// text of its settings through one text generator. It has no per-frame work
// of its own; owners that change the text rebuild it.
#pragma once

#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

class CVoskMenuText : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuText(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuText() override;

    // The settings go to the generator (fonts from the node's menu level).
    void ReadProperties(CVoskIniSection* section) override;

    CVoskMenuTextGenerator& GetGenerator() { return *m_spGenerator; }

private:
    CVoskRCPtr<CVoskMenuTextGenerator> m_spGenerator;
};

class CVoskMenuTextType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuTextType(const VoskString& name = VoskString("Text"));
    ~CVoskMenuTextType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
};

// The font manager of the level when it is a menu level, else the running
// application's (null without a level or an application).
class CVoskNiFontMgr;
CVoskNiFontMgr* VoskMenuFontsOf(CVoskGameLevel* level);
