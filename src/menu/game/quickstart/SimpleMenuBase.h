// The base of every concrete simple text menu: it takes its font and
// picture from its own section of the main settings file, has the concrete
// menu build a definition and load the saved choices into it, shows it as a
// definition state, and when that ends applies and saves the choices. Also
// the helpers concrete menus build their lines with and read them back by.
#pragma once

#include "app/frame/AppState.h"
#include "foundation/VoskIntPair.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "menu/game/quickstart/SimpleMenuDef.h"

#include <cstdint>

class CVoskIniFile;
class CVoskIniSection;

class CSimpleMenuBase : public CAppState {
public:
    CSimpleMenuBase(const VoskString& name, std::uint32_t id);
    ~CSimpleMenuBase() override;

    // Reads "Font" (default "ArialSmall") and "Bitmap" (default "Menu.tga")
    // of the menu's section, builds the definition, loads the saved choices
    // and starts the menu state.
    void OnStart() override;
    void OnStop() override;
    // Once the menu state has finished: this state finishes, then the
    // choices are applied and saved.
    void DoUpdate() override;

    // What each concrete menu supplies.
    virtual VoskString GetIniSection() = 0;
    virtual VoskString GetTitle() = 0;
    virtual void BuildMenu() = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual void ApplySettings() = 0;

    CSimpleMenuDef* GetMenuDef() const { return m_spDefinition.Get(); }
    // A line under the menu shown while it runs (before the start).
    void SetNote(const VoskString& note) { m_note = note; }
    const VoskString& GetFontName() const { return m_fontName; }
    const VoskString& GetBitmapName() const { return m_bitmapName; }

    // New definition items; the caller adds them with AddItem. The first
    // choice is current in the lists and numbers, "No" and "Off" in the
    // yes/no and on/off lines.
    static CSimpleMenuDefItem* CreateListItem(const CVoskIntPairList& pairs);
    static CSimpleMenuDefItem* CreateNumberItem(const VoskString& name, std::int32_t count,
                                                std::int32_t first);
    static CSimpleMenuDefItem* CreateStringListItem(const VoskString& name,
                                                    const CVoskArray<VoskString>& strings);
    static CSimpleMenuDefItem* CreateYesNoItem(const VoskString& name);
    static CSimpleMenuDefItem* CreateOnOffItem(const VoskString& name);
    // The text is "Yes" or "On", ignoring case.
    static bool IsItemOn(const CSimpleMenuDefItem* item);
    // The id of the pair named by the text (ignoring case); 0 for a text
    // that names none.
    static std::int32_t GetChoiceId(const CSimpleMenuDefItem* item, const CVoskIntPairList& pairs);
    // The text's leading decimal number (0 without one), saturated to 32 bits.
    static std::int32_t GetItemInt(const CSimpleMenuDefItem* item);
    static VoskString GetItemText(const CSimpleMenuDefItem* item);

protected:
    // The main settings file, or null without an application.
    static CVoskIniFile* MainSettings();
    // The menu's section of it (created when missing), or null.
    CVoskIniSection* GetSettingsSection();
    // Each named line's text from the section, the line's text the default
    // (missing keys added); and the lines' texts back into it, then the file
    // written through the application's safe save. Null lines are skipped.
    void LoadItemTexts(CSimpleMenuDefItem* const* items, std::uint32_t count);
    void SaveItemTexts(CSimpleMenuDefItem* const* items, std::uint32_t count);

private:
    CVoskRCPtr<CSimpleMenuDef> m_spDefinition;
    VoskString m_fontName;
    VoskString m_bitmapName;
    VoskString m_note;
};
