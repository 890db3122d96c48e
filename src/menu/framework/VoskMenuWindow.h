// The menu window: the control at the root of one menu scene. It holds the
// control fields of its screen, in the order the screen added them, so that
// each control made from the scene binds to the field of its name; keeps
// which control has the focus and moves it along the controls' focus links;
// draws its scene with the scene's camera in pass 0 and switches the
// scene's lights as it is shown or hidden.
#pragma once

#include "app/scene/VoskNiCamera.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuControlInteractive.h"

class CVoskMenuWindow : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuWindow(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuWindow() override;

    CVoskMenuWindow* GetWindow() const override { return const_cast<CVoskMenuWindow*>(this); }

    // Appends a field (not owned; it leaves the list when it dies); false
    // with a diagnostic when the list is full.
    bool AddControlField(CVoskMenuControlField* field);
    void RemoveControlField(CVoskMenuControlField* field);
    const CVoskMenuControlFieldList& GetControlFields() const { return m_aFields; }
    CVoskMenuControlField* FindControlField(const char* name) const
    {
        return ::FindControlField(m_aFields, name);
    }

    // Called by CreateControl when the window has been made from its node.
    virtual void OnWindowCreated(CApplication*) {}
    // Fills the camera list from the scene the window's node belongs to.
    void CollectCameras(CApplication* application);
    CVoskNiCameraList& GetCameras() { return m_kCameras; }

    // --- Focus.
    // Focuses control (null: none). Nothing happens, and nothing fires, for
    // the focussed control or one that is not focusable.
    void SetFocus(CVoskMenuControlInteractive* control);
    // The focussed control; null when none or when it has died.
    CVoskMenuControlInteractive* GetFocus() const;
    void FocusTabNext() { MoveFocus(CVoskMenuControlInteractive::LINK_TAB_NEXT); }
    void FocusTabPrev() { MoveFocus(CVoskMenuControlInteractive::LINK_TAB_PREV); }
    void FocusNextUp() { MoveFocus(CVoskMenuControlInteractive::LINK_UP); }
    void FocusNextDown() { MoveFocus(CVoskMenuControlInteractive::LINK_DOWN); }
    void FocusNextLeft() { MoveFocus(CVoskMenuControlInteractive::LINK_LEFT); }
    void FocusNextRight() { MoveFocus(CVoskMenuControlInteractive::LINK_RIGHT); }
    // Moves along one link of the focussed control, or, without focus, to
    // "FirstControl" or else the first focusable interactive field.
    void MoveFocus(CVoskMenuControlInteractive::Link link);
    // Refresh on every bound control in field order, then on the window.
    void RefreshControls();
    // Called with the window after every focus change.
    bool AddFocusEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kFocusEvents, event); }
    CVoskMenuPropertyControl& GetFirstControl() { return m_kFirstControl; }

    // --- Control overrides.
    // The four directions move the focus and are handled; others are not.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;
    bool OnActionReleased(std::int32_t, std::int32_t) override { return false; }
    // Tab moves the focus (shift: backwards).
    bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift) override;
    bool HandleInputEventAlt(CVoskInputDevice*, std::int32_t, bool) override { return false; }
    // Lights on or off with the window; the level's active-window list.
    void OnNodeShown(bool shown) override;
    // A window leaves the level with every control under it, whoever
    // removes it.
    void OnRemovedFromLevel() override;
    // Pass 0 of a window that is not hidden draws its scene.
    void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass) override;

private:
    void RemoveControlsFrom(CVoskGameLevel* level);

    CVoskMenuControlFieldList m_aFields;
    CVoskMenuPropertyControl m_kFirstControl;
    CVoskGameObjectWeak m_kFocus;
    CVoskNiCameraList m_kCameras;
    CVoskMenuEventList m_kFocusEvents;
};

// Factory base of window kinds; the game's window type makes the window.
class CVoskMenuWindowType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuWindowType(const VoskString& name);
    ~CVoskMenuWindowType() override;
};
