// The menu level: the game level, without physics world or visibility
// manager, in which every menu object lives. It registers the menu node
// types by name, owns the five menu navigation actions, loads the menu
// fonts, keeps the list of shown windows, carries the immediate-mode flag
// under which property changes skip their animations, and updates and draws
// a second level for the mouse cursor together with itself.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CVoskBindedAction;
class CVoskIniSection;
class CVoskNiEngineServices;
class CVoskNiFontMgr;
class CVoskMenuWindow;

class CVoskMenuLevel : public CVoskGameLevel {
public:
    static constexpr std::uint32_t kMenuActionCount = 5;

    // Takes the menu actions from the application's input manager (when one
    // is registered), so the input configuration's bindings apply to them.
    CVoskMenuLevel();
    ~CVoskMenuLevel() override;

    // The menu objects first, then the mouse level once it has been
    // initialised and finalised.
    void Update(const CVoskGameFrameContext& context) override;
    // The mouse level's pass before the level's own.
    void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass) override;
    // The mouse level's, then the level's own: both get or lose their
    // runtime lighting managers together.
    void Activate(std::uint32_t word) override;
    void Deactivate() override;

    // The framework's node types, each registered by its name.
    void RegisterNodeTypes();
    // Loads the font named by every entry of the main settings file's
    // [Fonts] (keys unused) through the application's font manager, which
    // becomes the one font properties look in.
    void LoadFonts(const CVoskGameFrameContext& context);
    // The same from a section, a manager and the services fonts load with.
    void LoadFonts(const CVoskIniSection* fontsSection, CVoskNiFontMgr* fonts,
                   CVoskNiEngineServices* services);

    // While set, property changes are applied at once (screens set it around
    // their set-up).
    void SetImmediate(bool on) { m_ucImmediate = on ? 1 : 0; }
    bool IsImmediate() const { return m_ucImmediate != 0; }

    // The fonts font properties look up (never loaded by the look-up).
    void SetFontManager(CVoskNiFontMgr* fonts);
    CVoskNiFontMgr* GetFontManager() const { return m_spFonts.Get(); }

    // The shown windows in the order they were shown; changed only by the
    // windows as they are shown, hidden and removed. Entries of windows
    // deleted directly read null until the next show drops them.
    void AddActiveWindow(CVoskMenuWindow* window);
    // Removes the first entry of window (later ones move up).
    void RemoveActiveWindow(CVoskMenuWindow* window);
    // Removes every entry of window: a window that leaves the level is shown
    // no more.
    void ForgetActiveWindow(CVoskMenuWindow* window);
    std::uint32_t GetActiveWindowCount() const { return m_aActiveWindows.GetSize(); }
    CVoskMenuWindow* GetActiveWindowAt(std::uint32_t index) const;

    // The ini text of the scene node under the pointer, which the pointer
    // picks of carousels and sliders read ([Mouse] "Item", "Position").
    // Nothing fills it while no pointer sender is wired; tests set it.
    const VoskString& GetPointerText() const { return m_sPointerText; }
    void SetPointerText(const VoskString& text) { m_sPointerText = text; }
    // The number of key in [Mouse] of the pointer text, read as the ini text
    // of a node named name; false when the text has none.
    bool GetPointerNumber(const VoskString& name, const char* key, std::int32_t& value) const;

    CVoskGameLevel* GetMouseLevel() const { return m_spMouseLevel.Get(); }
    // MenuLeft, MenuRight, MenuUp, MenuDown, MenuSelect; null without an
    // input manager.
    CVoskBindedAction* GetMenuAction(std::uint32_t index) const;

private:
    CVoskArray<CVoskGameObjectWeak> m_aActiveWindows;
    std::uint8_t m_ucImmediate = 0;
    CVoskRCPtr<CVoskGameLevel> m_spMouseLevel;
    CVoskRCPtr<CVoskBindedAction> m_aspActions[kMenuActionCount];
    CVoskRCPtr<CVoskNiFontMgr> m_spFonts;
    VoskString m_sPointerText;
};
