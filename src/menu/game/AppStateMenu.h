// Menu states: the application states that host menu windows (the main menu,
// the after-race screens and the in-race pause derive from them). A menu
// state owns the menu level in which all its windows' menu objects live and
// are updated, and the alpha accumulator that sorts the menus' transparent
// geometry, given to the renderer only while a window draws. CAppStateMenu
// adds the four standing windows: the background and the navigation bar,
// updated and drawn under the current window every frame, and the
// information and yes/no pop-ups that any window can ask for.
#pragma once

#include "app/frame/AppState.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CAppMenuLevel;
class CAppStateWindowBase;
class CWinBackground;
class CWinInfo;
class CWinNavigation;
class CWinYesNo;
class NiAccumulator;
class NiAlphaAccumulator;

class CAppStateMenuBase : public CAppState {
public:
    // Prepares the menu level: the framework's node types and "AppWindow"
    // registered, the level initialised, its fonts loaded, finalised, and an
    // empty scene root.
    CAppStateMenuBase(const VoskString& name, std::uint32_t id);
    ~CAppStateMenuBase() override;

    // Keeps the renderer's accumulator and makes a fresh menu accumulator.
    // The engine's count of frustum planes the alpha accumulator tests is
    // set to 0 (and left so). No press is kept from an earlier run.
    void OnStart() override;
    // The menu level, then the current window.
    void DoUpdate() override;
    // A press kept for the next window is dropped while the current
    // sub-state is no window (a video plays, nothing runs); then the
    // handler's input and the sub-state's.
    void DoPreUpdate() override;

    // One key pressed while no window of the menu took input (one loaded,
    // opened or closed, or showed a message that goes by itself), kept for
    // the next window that takes input; only the first such key is kept.
    void KeepPress(std::int32_t key);
    // The kept key, -1 for none; it is no longer kept.
    std::int32_t TakeKeptPress();
    bool HasKeptPress() const { return m_iKeptKey >= 0; }
    void ForgetKeptPress() { m_iKeptKey = -1; }

    // The pop-up of a kind (0 and 2 information, 1 yes/no) with its text;
    // none in the base.
    virtual CAppStateWindowBase* GetPopup(std::int32_t kind, std::int32_t textId);
    virtual CAppStateWindowBase* GetPopupText(std::int32_t kind, const VoskString& text);
    // The standing windows; none in the base.
    virtual CWinBackground* GetBackgroundWindow() const { return nullptr; }
    virtual CWinNavigation* GetNavigationWindow() const { return nullptr; }

    CAppMenuLevel* GetMenuLevel() const { return m_spLevel.Get(); }
    NiAlphaAccumulator* GetMenuAccumulator() const;
    NiAccumulator* GetSavedAccumulator() const;

    CVoskWeakAnchor<CAppStateMenuBase>* GetWeakAnchor() { return m_spAnchor.Get(); }

private:
    CVoskRCPtr<CVoskWeakAnchor<CAppStateMenuBase>> m_spAnchor;
    CVoskRCPtr<CAppMenuLevel> m_spLevel;
    NiPointer<NiAccumulator> m_spSavedAccumulator;
    NiPointer<NiAlphaAccumulator> m_spMenuAccumulator;
    std::int32_t m_iKeptKey = -1;
};

class CAppStateMenu : public CAppStateMenuBase {
public:
    CAppStateMenu(const VoskString& name, std::uint32_t id);
    ~CAppStateMenu() override;

    // Fresh background and navigation windows, loaded and opened.
    void OnStart() override;
    // Closes background and navigation, releases all four windows and the
    // ini files nobody holds any more.
    void OnStop() override;
    // Background and navigation, then the menu level and the current window.
    void DoUpdate() override;
    // Background and navigation, then the current window.
    void DoRender(std::uint32_t pass) override;

    CAppStateWindowBase* GetPopup(std::int32_t kind, std::int32_t textId) override;
    CAppStateWindowBase* GetPopupText(std::int32_t kind, const VoskString& text) override;
    CWinBackground* GetBackgroundWindow() const override;
    CWinNavigation* GetNavigationWindow() const override;

    // Makes the information and yes/no pop-ups and loads their scenes
    // (controllers call it when they start).
    void CreatePopups();
    // Each of the two on its own (the front end's loading makes them in
    // separate frames).
    void CreateInfoPopup();
    void CreateYesNoPopup();
    CWinInfo* GetInfoPopup() const;
    CWinYesNo* GetYesNoPopup() const;

private:
    // The pop-up of the kind, its text not yet set; none for other kinds.
    CAppStateWindowBase* PopupOfKind(std::int32_t kind);

    CVoskRCPtr<CWinBackground> m_spBackground;
    CVoskRCPtr<CWinNavigation> m_spNavigation;
    CVoskRCPtr<CWinInfo> m_spInfo;
    CVoskRCPtr<CWinYesNo> m_spYesNo;
};
