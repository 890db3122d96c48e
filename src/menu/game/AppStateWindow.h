// The window: the application state behind every menu screen and pop-up. It
// owns one menu scene file, turns the scene's annotated nodes into menu
// objects in its owner's menu level, shows itself with the window control's
// Visible animation, takes the menu actions while open, runs pop-ups over
// itself, hides and then finishes. Screens derive from CAppStateWindow and
// fill in the hooks; the base decides when each runs:
//   start:  scene loaded (first start only), action handler installed, Open
//   show:   Refresh, OnShowBegin (opening) ... OnShowEnd, OnActivate (open)
//   input:  OnActionPressed / OnActionReleased, else the focussed control
//   pop-up: ShowPopup ... OnPopupResult(answer), Refresh (open again)
//   hide:   Close ... OnHideEnd (closed, finished)
// The set-up hooks run with the menu level in immediate mode, so what they
// change takes effect without animating.
#pragma once

#include "app/frame/AppState.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "app/scene/VoskNiScene.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>
#include <vector>

class CAppMenuLevel;
class CAppMenuWindow;
class CAppStateMenuBase;
class CVoskBindedAction;
class CVoskMenuControl;
class CVoskMenuControlField;
class CVoskMenuEvent;
class CVoskMenuNode;
class NiNode;

// Puts the menu level in or out of immediate mode for a scope and gives it
// back the mode it had, so the scopes nest and a show that runs while the
// level is held in immediate mode leaves it so.
class CAppMenuImmediateScope {
public:
    CAppMenuImmediateScope(CAppMenuLevel* level, bool on);
    ~CAppMenuImmediateScope();
    CAppMenuImmediateScope(const CAppMenuImmediateScope&) = delete;
    CAppMenuImmediateScope& operator=(const CAppMenuImmediateScope&) = delete;

private:
    // Held: a hook may end the level's owner.
    CVoskRCPtr<CAppMenuLevel> m_spLevel;
    bool m_bWas;
};

class CAppStateWindowBase : public CAppState {
public:
    enum WindowState : std::int32_t {
        WINDOW_CLOSED = 0,
        WINDOW_OPENING = 1,
        WINDOW_OPEN = 2,
        WINDOW_CLOSING = 3,
        WINDOW_POPUP = 4,
    };
    enum PopupKind : std::int32_t {
        POPUP_INFO = 0,
        POPUP_YES_NO = 1,
        POPUP_INFO_TWO_CHOICES = 2,
    };
    // Menu scene nodes nested deeper than this are not visited (the depth
    // comes from the file).
    static constexpr std::uint32_t kMaxNodeDepth = 256;

    // sceneFile: the window's scene in the data folder of kind "Menu".
    CAppStateWindowBase(CAppStateMenuBase* owner, const VoskString& name, const VoskString& sceneFile);
    ~CAppStateWindowBase() override;

    // Loads the scene the first time, installs a menu action handler, and
    // opens the window (the show animation then drives the window state).
    void OnStart() override;
    // Removes the action handler; the scene and the menu objects stay.
    void OnStop() override;
    // The window state machine (finished pop-ups report here).
    void DoUpdate() override;
    // From opening to pop-up: the window's scene with the owner's menu
    // accumulator, then the pop-up over it. A closed window draws nothing.
    void DoRender(std::uint32_t pass) override;
    // Only the pop-up's input while one runs, else the menu actions.
    void DoPreUpdate() override;
    // A key to the pop-up while one runs, else, while the window is open, to
    // its focussed control (or the window control without one), which types
    // it or passes it to the window (Tab moves the focus).
    bool DoKeyPressed(CVoskInputDevice* device, std::int32_t key) override;

    // --- Hooks (all empty by default).
    // Add the screen's control fields with BindControl.
    virtual void BindControls() {}
    // Attach handlers to events of the bound controls.
    virtual void RegisterEvents() {}
    virtual void OnSceneLoaded(CVoskNiScene&) {}
    virtual void Refresh() {}
    virtual void OnShowBegin() {}
    virtual void OnShowEnd() {}
    virtual void OnActivate() {}
    // The finished pop-up's result (0 when no pop-up could be shown).
    virtual void OnPopupResult(std::uint32_t) {}
    virtual void OnHideEnd() {}
    virtual void OnFocusChanged(CVoskMenuControl*) {}
    // True when the window took the menu action.
    virtual bool OnActionPressed(std::int32_t) { return false; }
    virtual bool OnActionReleased(std::int32_t) { return false; }
    // Whether the player sees the window as it opens; one that is drawn only
    // later asks for its capture (TakeCaptureOnOpen) when it shows.
    virtual bool IsShownOnOpen() const { return true; }
    // Whether the open window takes the player's presses now; one that only
    // shows something for a while (a message that goes by itself) says no,
    // and a press made meanwhile is kept for the next screen that does.
    virtual bool TakesInput() const { return true; }
    // Whether a press kept while no screen took input goes to this window
    // once it takes input; one that asks what may not be answered unseen
    // (whether to overwrite a saved game) takes only presses made while it
    // asks, and the kept press waits for the screen after it.
    virtual bool TakesKeptPress() const { return true; }

    // Loads the scene and makes its menu objects, once: a window that has its
    // window control skips it. A scene that cannot be loaded (or has no
    // window node) gives a bare window control without nodes, so the window
    // still opens, runs its hooks and finishes with its result.
    void LoadScene();
    void Open();
    void Close();
    // Adds a control field to the window control's list (before its
    // controls are made, so they bind to it); false without a window control.
    bool BindControl(CVoskMenuControlField& field);
    // One menu action, while the window is open and takes input: its press
    // edge goes to OnActionPressed and, when not taken, to the window
    // control; likewise its release edge, when the window had its press (the
    // release of a key pressed on the screen before is not this one's). A
    // press while the window loads, opens or closes, or does not take input,
    // is kept with the owner for the next screen that takes input (the first
    // press only), which gets it as its first input.
    void HandleMenuAction(CVoskBindedAction* action);
    // Open and taking input.
    bool IsTakingInput() const { return m_iWindowState == WINDOW_OPEN && TakesInput(); }
    // Runs the owner's pop-up of that kind with the text of the id over this
    // window. An unknown kind, or pop-ups not made yet, reports 0 to
    // OnPopupResult in the next update.
    void ShowPopup(std::int32_t kind, std::int32_t textId);
    void ShowPopupText(std::int32_t kind, const VoskString& text);
    // Makes the pop-up the sub-state with immediate mode off, so its show
    // animation plays even when asked from inside a set-up hook.
    void RunPopup(CAppStateWindowBase* window);

    CAppStateMenuBase* GetOwner() const { return m_kOwner.Get(); }
    // The owner's menu level; null once the owner is gone.
    CAppMenuLevel* GetMenuLevel() const;
    std::int32_t GetWindowState() const { return m_iWindowState; }
    CAppMenuWindow* GetMenuWindow() const;
    CVoskNiScene& GetScene() { return *m_spScene; }
    const VoskString& GetSceneFileName() const { return m_sSceneFile; }
    const VoskString& GetSettingsIniName() const { return m_sSettingsIni; }

    CVoskWeakAnchor<CAppStateWindowBase>* GetWeakAnchor() { return m_spAnchor.Get(); }

private:
    // The four Visible handlers and the focus handler.
    void HandleShowBegin(CVoskMenuNode*);
    void HandleShowEnd(CVoskMenuNode*);
    // Asks for the capture waiting for this window (when it is shown as it
    // opens), then says the window is open once it takes input.
    void TellOpen();
    // When states are told: "open NAME" each time the open window starts to
    // take input (as it opens, after a pop-up, when a window that waited on
    // its own asks the player), so a key driver presses only then.
    void SayOpenWhenTakingInput();
    // Says which pressed action or key the open window takes (screen lines
    // only).
    void TellPress(const VoskString& what) const;
    void HandleHideBegin(CVoskMenuNode*);
    void HandleHideEnd(CVoskMenuNode*);
    void HandleFocus(CVoskMenuNode* window);
    // Turns the annotated nodes under root into menu objects, depth first.
    void CreateMenuObjects(NiNode* root);
    // The window control of a scene without one.
    void CreateBareWindow();
    void AttachWindowEvents();
    // Takes the window's menu objects out of their level: the window control,
    // every control under it and the other objects its scene made.
    void RemoveMenuObjects();
    // Ends the pop-up state: the finished pop-up (if any) is taken off first,
    // and the window is open again unless the hook showed another pop-up.
    void FinishPopup(std::uint32_t result);
    // A key to the focussed control (or the window control), which may type
    // it; true when taken.
    bool TypeKey(CVoskInputDevice* device, std::int32_t key);
    // The press of an action: OnActionPressed, else the window control.
    void PressAction(CVoskBindedAction* action);
    // The owner's kept press, to a window that takes input and kept presses:
    // its key as typed, then its action's press, and its release when the
    // key is up again by now (else the release edge comes as usual). A
    // window that takes no kept press drops it when it takes a press of its
    // own: the kept one is older than what the player answered.
    void TakeKeptPress();

    // The actions whose press this window took and whose release has not
    // come yet.
    std::vector<std::int32_t> m_aiPressedHere;
    // "open" was said since the window last took no input.
    bool m_bSaidOpen = false;

    CVoskRCPtr<CVoskWeakAnchor<CAppStateWindowBase>> m_spAnchor;
    CVoskWeakHandle<CAppStateMenuBase> m_kOwner;
    VoskString m_sSceneFile;
    VoskString m_sSettingsIni;
    std::int32_t m_iWindowState = WINDOW_CLOSED;
    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskGameObjectWeak m_kMenuWindow;
    // The scene's menu objects that are no controls (no parent link leads to
    // the window from them).
    std::vector<CVoskGameObjectWeak> m_aSceneObjects;
};

// The screen window: the "RunTime Settings" of its window node's external
// menu ini (the node's [General] "ini", kind "MenuIni", the file its
// properties come from) decide background elements; then the background
// elements and navigation hints of the owner's standing windows, the menu
// sounds and a full-screen fade.
class CAppStateWindow : public CAppStateWindowBase {
public:
    enum BackgroundElement : std::int32_t {
        ELEMENT_PICTURE = 0,
        ELEMENT_BORDER = 1,
        ELEMENT_CONTROLLER = 2,
        ELEMENT_SELECT_CAR = 3,
        ELEMENT_TRANSPARENT = 4,
        ELEMENT_COUNT = 5,
    };
    enum NavigationHint : std::int32_t {
        HINT_ACCEPT = 0,
        HINT_CANCEL = 1,
    };

    CAppStateWindow(CAppStateMenuBase* owner, const VoskString& name, const VoskString& sceneFile);
    ~CAppStateWindow() override;

    // One of the navigation bar's hints: the text of an id, or a given text.
    struct SHint {
        bool m_bVisible = false;
        std::int32_t m_iTextId = 0;
        const char* m_pcText = ""; // used when not null, in place of the id
    };
    static constexpr SHint Hint(std::int32_t textId) { return {true, textId, nullptr}; }
    static constexpr SHint TextHint(const char* text) { return {true, 0, text}; }
    static constexpr SHint NoHint() { return {}; }
    // How a window dresses its owner's standing windows: which elements of
    // the background show (in their order) and its accept and cancel hints.
    struct SDress {
        bool m_abElements[ELEMENT_COUNT] = {};
        SHint m_kAccept;
        SHint m_kCancel;
    };
    // The menu screens' dress: the background's picture and border.
    static constexpr SDress MenuDress(SHint accept, SHint cancel)
    {
        return {{true, true, false, false, false}, accept, cancel};
    }
    // No element of the background shows.
    static constexpr SDress BareDress(SHint accept, SHint cancel) { return {{}, accept, cancel}; }

    // The window base's update, then the fade's.
    void DoUpdate() override;
    // The window base's render, then the fade's (drawn in pass 1).
    void DoRender(std::uint32_t pass) override;
    // Applies the RunTime Settings, then the window's dress (when it has
    // one); screens call it first in theirs.
    void Refresh() override;

    // Focus off the focussed control, if any.
    void ClearFocus();
    // Shows or hides an element of the owner's background, unless this
    // window's RunTime Settings decided it.
    void SetBackgroundElement(std::int32_t element, bool visible);
    // The dress every Refresh applies (a window sets it when made).
    void SetDress(const SDress& dress)
    {
        m_kDress = dress;
        m_bHasDress = true;
    }
    // The background elements and both hints of a dress (a window whose
    // dress changes as it runs applies its own).
    void ApplyDress(const SDress& dress);
    // The accept (0) or cancel (1) hint of the owner's navigation bar, with
    // the text of the id or the given text.
    void SetNavigationHint(std::int32_t slot, bool visible, std::int32_t textId);
    void SetNavigationHintText(std::int32_t slot, bool visible, const VoskString& text);

    enum FocusSound : std::int32_t {
        FOCUS_SOUND_ON_ENTER = 0,
        FOCUS_SOUND_ON_LEAVE = 1,
    };
    // The button in the field calls click when clicked and plays the focus
    // sound as it takes (or loses) the focus; false, with click dropped, when
    // the field holds no button.
    bool RegisterButton(CVoskMenuControlField& field, CVoskMenuEvent* click, FocusSound sound);

    // The accept and back tails of a window's action: the confirm (or
    // cancel) sound, then the window closes; true, the action is taken.
    bool AcceptAndClose();
    bool BackAndClose();
    // The menu sounds, each played once.
    void PlayConfirmSound();
    void PlayCancelSound();
    void PlayDeniedSound();
    void PlaySelectionSound();
    void PlayFocusSound();
    // Event handler forms of the focus and selection sounds.
    void PlayFocusSoundEvent(CVoskMenuNode*) { PlayFocusSound(); }
    void PlaySelectionSoundEvent(CVoskMenuNode*) { PlaySelectionSound(); }

    CVoskGameObjectScreenFade& GetFade() { return m_kFade; }
    // Whether the RunTime Settings decided the element.
    bool IsElementSet(std::int32_t element) const
    {
        return element >= 0 && element < ELEMENT_COUNT && m_abElementSet[element];
    }

private:
    void ApplyRunTimeSettings();

    CVoskGameObjectScreenFade m_kFade;
    bool m_abElementSet[ELEMENT_COUNT] = {};
    SDress m_kDress;
    bool m_bHasDress = false;
};

// Whether a file name from data may be opened below the data folders: no
// absolute path, drive, scheme prefix or ".." part. A refused name is
// reported with what it was for.
bool AppIsSafeMenuFileName(const VoskString& name, const char* what);
