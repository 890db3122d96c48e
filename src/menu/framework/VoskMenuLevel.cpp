// Menu level (see VoskMenuLevel.h).
#include "menu/framework/VoskMenuLevel.h"

#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputManager.h"
#include "app/scene/VoskNiScene.h"
#include "app/text/VoskNiFont.h"
#include "foundation/VoskArrayRemove.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlForm.h"
#include "menu/framework/VoskMenuFocusFollower.h"
#include "menu/framework/VoskMenuMouse.h"
#include "menu/framework/VoskMenuRotator.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlCheckBox.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlOption.h"
#include "menu/framework/controls/VoskMenuControlPlaceholder.h"
#include "menu/framework/controls/VoskMenuControlProgress.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/framework/controls/VoskMenuControlState.h"
#include "menu/framework/text/VoskMenuText.h"

namespace {

// Runs the menu as a game level with a separate level for the mouse cursor beside it. Update
// serves the menu objects before the cursor, while passes, activation and deactivation reach the
// cursor level first. The constructor sets up the scene, the cursor level and the navigation
// actions; node types and fonts come through calls of their own. Shown windows are held by weak
// handles in the order they were added, so whoever reads the list must expect null entries. The
// pointer text is parsed afresh for each number asked of it.
struct SMenuActionName {
    std::int32_t iId;
    const char* pcName;
};
// The position in this table is the index GetMenuAction takes: 0 gives MenuLeft, 4 gives
// MenuSelect. A surplus entry does not compile, but raising kMenuActionCount without adding an
// entry leaves one with id 0 and a null name.
constexpr SMenuActionName kMenuActions[CVoskMenuLevel::kMenuActionCount] = {
    {1001, "MenuLeft"}, {1002, "MenuRight"}, {1003, "MenuUp"}, {1004, "MenuDown"}, {1005, "MenuSelect"},
};

} // namespace

CVoskMenuLevel::CVoskMenuLevel() : CVoskGameLevel(false, nullptr)
{
    // The local reference ends with the constructor, so the scene lives on through the level that
    // receives it in SetScene.
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    SetScene(scene.Get());
    m_spMouseLevel = new CVoskMenuMouseLevel;
    if (CVoskInputManager* input = GetInputManager())
        for (std::uint32_t i = 0; i < kMenuActionCount; ++i)
            m_aspActions[i] =
                input->FindOrCreateAction(kMenuActions[i].iId, VoskString(kMenuActions[i].pcName));
}

// This body runs before the members and the base class are destroyed, so whatever is released here
// still finds the window list and the actions in place.
CVoskMenuLevel::~CVoskMenuLevel()
{
    SetScene(nullptr);
    m_aActiveWindows.RemoveAll(true);
    m_spMouseLevel = nullptr;
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions)
        action = nullptr;
}

void CVoskMenuLevel::Update(const CVoskGameFrameContext& context)
{
    CVoskGameLevel::Update(context);
    // The counted reference keeps the mouse level alive through its own Update.
    CVoskRCPtr<CVoskGameLevel> mouse(m_spMouseLevel);
    if (mouse.IsValid() && mouse->IsInitialized() && mouse->IsFinalized()) {
        // The mouse level's objects must see their own level in the context, so a copy is changed
        // and the caller's context stays as it was.
        CVoskGameFrameContext copy = context;
        copy.m_pkLevel = mouse.Get();
        mouse->Update(copy);
    }
}

void CVoskMenuLevel::UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass)
{
    // Both levels run the same pass number within one call, the cursor's level with a context that
    // names it.
    if (CVoskRCPtr<CVoskGameLevel> mouse(m_spMouseLevel); mouse.IsValid()) {
        CVoskGameFrameContext copy = context;
        copy.m_pkLevel = mouse.Get();
        mouse->UpdatePasses(copy, pass);
    }
    CVoskGameLevel::UpdatePasses(context, pass);
}

void CVoskMenuLevel::Activate(std::uint32_t word)
{
    if (m_spMouseLevel.IsValid())
        m_spMouseLevel->Activate(word);
    CVoskGameLevel::Activate(word);
}

// Deactivation keeps the order of Activate, mouse level first, and does not reverse it.
void CVoskMenuLevel::Deactivate()
{
    if (m_spMouseLevel.IsValid())
        m_spMouseLevel->Deactivate();
    CVoskGameLevel::Deactivate();
}

// The "Mouse" type is not in this list, because the mouse level registers it for itself.
void CVoskMenuLevel::RegisterNodeTypes()
{
    // Registered in name order; the rich controls join this list.
    RegisterGameObjectType(new CVoskMenuControlButtonType(VoskString("ControlButton")));
    RegisterGameObjectType(new CVoskMenuControlCarouselType(VoskString("ControlCarousel")));
    RegisterGameObjectType(new CVoskMenuControlCarouselSimpleType(VoskString("ControlCarouselSimple")));
    RegisterGameObjectType(new CVoskMenuControlCarouselTextType(VoskString("ControlCarouselText")));
    RegisterGameObjectType(new CVoskMenuControlCheckBoxType(VoskString("ControlCheckBox")));
    RegisterGameObjectType(new CVoskMenuControlEditType(VoskString("ControlEdit")));
    RegisterGameObjectType(new CVoskMenuControlEditGridType(VoskString("ControlEditGrid")));
    // Made without an explicit name, so the name comes from the type's own constructor.
    RegisterGameObjectType(new CVoskMenuControlFormType);
    RegisterGameObjectType(new CVoskMenuControlLabelType(VoskString("ControlLabel")));
    RegisterGameObjectType(new CVoskMenuControlOptionType(VoskString("ControlOption")));
    RegisterGameObjectType(new CVoskMenuControlPlaceholderType(VoskString("ControlPlaceholder")));
    RegisterGameObjectType(new CVoskMenuControlProgressType(VoskString("ControlProgress")));
    RegisterGameObjectType(new CVoskMenuControlProgressItemType(VoskString("ControlProgressItem")));
    RegisterGameObjectType(new CVoskMenuControlSliderType(VoskString("ControlSlider")));
    RegisterGameObjectType(new CVoskMenuControlStateType(VoskString("ControlState")));
    RegisterGameObjectType(new CVoskMenuRotatorType(VoskString("Rotator")));
    RegisterGameObjectType(new CVoskMenuTextType(VoskString("Text")));
    RegisterGameObjectType(new CVoskMenuFocusFollowerType(VoskString("FocusFollower")));
}

void CVoskMenuLevel::LoadFonts(const CVoskGameFrameContext& context)
{
    CApplication* application = context.m_pkApplication;
    if (!application)
        return;
    // Held until the function ends, since the section passed on below belongs to this file.
    CVoskRCPtr<CVoskIniFile> root;
    application->GetRootIni(root);
    // A missing settings file or section is passed on as null: the font manager is still set and
    // just the loading is left out.
    LoadFonts(root.IsValid() ? root->FindSection("Fonts") : nullptr, application->GetFontManager(),
              application);
}

void CVoskMenuLevel::LoadFonts(const CVoskIniSection* fontsSection, CVoskNiFontMgr* fonts,
                               CVoskNiEngineServices* services)
{
    // Comes before the null checks, so a null manager also replaces the one set earlier.
    SetFontManager(fonts);
    if (!fontsSection || !fonts)
        return;
    for (std::uint32_t i = 0; i < fontsSection->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = fontsSection->GetEntryAt(i);
        const VoskString name = entry->GetValue();
        // Entries with an empty value are skipped, and a font that fails to load is logged without
        // stopping the rest.
        if (name.GetLength() > 0 && !fonts->GetOrLoadFont(name.GetChars(), services))
            VoskLevelLog("Menu font '%s' could not be loaded", name.GetChars());
    }
}

void CVoskMenuLevel::SetFontManager(CVoskNiFontMgr* fonts) { m_spFonts = fonts; }

// Duplicates are not filtered: a window added twice has two entries and needs two calls of
// RemoveActiveWindow, or one of ForgetActiveWindow.
void CVoskMenuLevel::AddActiveWindow(CVoskMenuWindow* window)
{
    if (!window)
        return;
    // Null matches no living window, so this call drops dead entries and nothing else.
    ForgetActiveWindow(nullptr); // entries of windows deleted meanwhile
    if (!m_aActiveWindows.Add(CVoskGameObjectWeak(window)))
        VoskLevelLog("Menu level: too many shown windows, '%s' is not listed", window->GetName().GetChars());
}

void CVoskMenuLevel::RemoveActiveWindow(CVoskMenuWindow* window)
{
    for (std::uint32_t i = 0; i < m_aActiveWindows.GetSize(); ++i) {
        // Dead entries read null, so a null window would match the first of them.
        if (m_aActiveWindows[i].Get() == window) {
            m_aActiveWindows.RemoveAt(i);
            return;
        }
    }
}

// Compacts the list in place and keeps its order. With A, a dead entry, B, A in the list and A to
// forget, B moves to index 0, to ends at 1, and the three entries from index 1 are cut off.
void CVoskMenuLevel::ForgetActiveWindow(CVoskMenuWindow* window)
{
    std::uint32_t to = 0;
    const std::uint32_t count = m_aActiveWindows.GetSize();
    for (std::uint32_t from = 0; from < count; ++from) {
        CVoskGameObject* shown = m_aActiveWindows[from].Get();
        // Dead entries go as well, whichever window was asked for.
        if (!shown || shown == window)
            continue;
        if (to != from)
            m_aActiveWindows[to] = m_aActiveWindows[from];
        ++to;
    }
    if (to < count)
        m_aActiveWindows.RemoveAt(to, count - to);
}

// Null means either an index past the end or a window that has died. The cast holds because
// AddActiveWindow, the one place that puts new entries in the list, accepts menu windows only.
CVoskMenuWindow* CVoskMenuLevel::GetActiveWindowAt(std::uint32_t index) const
{
    return index < m_aActiveWindows.GetSize() ? static_cast<CVoskMenuWindow*>(m_aActiveWindows[index].Get())
                                              : nullptr;
}

// With the lines "[Mouse]" and "Item=3" as pointer text, key "Item" sets value to 3 and returns
// true. On false, value keeps what the caller had in it.
bool CVoskMenuLevel::GetPointerNumber(const VoskString& name, const char* key, std::int32_t& value) const
{
    if (m_sPointerText.IsEmpty())
        return false;
    // The section and the entry point into this parsed file, so the reference has to last until
    // the number is read.
    CVoskRCPtr<CVoskIniFile> text(new CVoskIniFakeFile(name, m_sPointerText));
    const CVoskIniSection* mouse = text->FindSection("Mouse");
    const CVoskIniEntry* entry = mouse ? mouse->FindEntry(key) : nullptr;
    // Success depends on the key being there, not on its text being a number.
    if (!entry)
        return false;
    value = entry->GetValue().ToInt();
    return true;
}

CVoskBindedAction* CVoskMenuLevel::GetMenuAction(std::uint32_t index) const
{
    // The index is unsigned, so a negative number passed in turns into a large one and gives null.
    return index < kMenuActionCount ? m_aspActions[index].Get() : nullptr;
}
