// The state that shows a simple text menu: a title and its lines over a
// full-screen picture, the highlighted line fading in and out once a second,
// driven by the arrow keys and Return through its own action handler. The
// definition state builds its lines from a menu definition and finishes
// once a line's action has been chosen.
#pragma once

#include "app/frame/AppState.h"
#include "app/input/AppActionHandler.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "menu/game/quickstart/SimpleMenuDef.h"
#include "menu/game/quickstart/SimpleMenuItem.h"

#include <cstdint>

class CVoskNiFont;
class CVoskNiScreenPolyBitmap;

class CSimpleMenuState : public CAppState {
public:
    // Logs the menu's title and the program's build stamp to the error log.
    CSimpleMenuState(const VoskString& title, std::uint32_t id);
    ~CSimpleMenuState() override;

    // Both before the state starts.
    void SetFontName(const VoskString& name) { m_fontName = name; }
    void SetBitmapName(const VoskString& name) { m_bitmapName = name; }
    // An extra line under the menu (a message for the player); empty for none.
    void SetNote(const VoskString& note) { m_note = note; }

    void OnStart() override;
    void OnStop() override;
    // Nothing in the first five updates; then the highlighted line pulses.
    void DoUpdate() override;
    // Pass 1: the picture, then the page's lines.
    void DoRender(std::uint32_t pass) override;

    // Opens the highlighted line for answer 1, goes to the parent page for 2.
    void HandleResult(std::int32_t answer);

    CSimpleMenuItem* GetRoot() const { return m_spRoot.Get(); }
    CSimpleMenuItem* GetPage() const { return m_spPage.Get(); }
    CVoskNiFont* GetFont() const { return m_spFont.Get(); }
    CVoskNiScreenPolyBitmap* GetBackground() const { return m_spBackground.Get(); }
    CSimpleMenuItem* GetNoteItem() const { return m_spNote.Get(); }
    const VoskString& GetTitle() const { return m_title; }
    std::int32_t GetUpdateCount() const { return m_iUpdates; }

    static constexpr std::int32_t kInertUpdates = 5;
    static constexpr float kPulsePeriod = 1.0f;

private:
    static float Now();

    CVoskRCPtr<CSimpleMenuItem> m_spRoot;
    CVoskRCPtr<CSimpleMenuItem> m_spPage;
    std::int32_t m_iUpdates = 0;
    CVoskRCPtr<CVoskNiFont> m_spFont;
    VoskString m_title;
    VoskString m_fontName;
    VoskString m_bitmapName;
    CVoskRCPtr<CVoskNiScreenPolyBitmap> m_spBackground;
    float m_fBlinkStart = 0.0f;
    VoskString m_note;
    CVoskRCPtr<CSimpleMenuItem> m_spNote;
};

// A menu state whose lines are the definition's: an action line for an item
// without choices, a choice list otherwise.
class CSimpleMenuDefState : public CSimpleMenuState {
public:
    CSimpleMenuDefState(CSimpleMenuDef* definition, std::uint32_t id);

    void OnStart() override;
    // Finishes in the update after a line's action was chosen, running that
    // line's OnSelect.
    void DoUpdate() override;

    CSimpleMenuDef* GetDefinition() const { return m_spDefinition.Get(); }

private:
    CVoskRCPtr<CSimpleMenuDef> m_spDefinition;
};

// The menu's keys on keyboard 0: the arrows, Return ("MnSelect") and
// Backspace ("MnBack", bound but not acted on: no key leaves a page). Up and
// down move the highlight, left and right change the highlighted line, and
// Return chooses it when let go.
class CSimpleMenuActionHandler : public CAppActionHandler {
public:
    enum EAction : std::uint32_t {
        ACTION_UP,
        ACTION_DOWN,
        ACTION_LEFT,
        ACTION_RIGHT,
        ACTION_SELECT,
        ACTION_BACK,
        ACTION_COUNT
    };

    // The state is not owned: it detaches the handler when it stops.
    explicit CSimpleMenuActionHandler(CSimpleMenuState* state);
    // Takes the six actions out of the input manager.
    ~CSimpleMenuActionHandler() override;

    void ProcessInput() override;
    void Detach() { m_pkState = nullptr; }

    CVoskBindedAction* GetAction(std::uint32_t index) const
    {
        return index < ACTION_COUNT ? m_aspActions[index].Get() : nullptr;
    }

private:
    CVoskRCPtr<CVoskBindedAction> m_aspActions[ACTION_COUNT];
    CSimpleMenuState* m_pkState;
    bool m_abPressed[ACTION_COUNT] = {};
};
