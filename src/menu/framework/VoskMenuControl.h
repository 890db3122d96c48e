// The menu control base: a menu node with the standard properties Visible,
// Enabled, "ContextHelp" and "ContextHelpID", a place in the tree of
// controls, a binding to its window's control field, and the state names
// from which its animations are chosen. A control never draws: its scene
// node's keyframe animation plays the idle of its state and, on every state
// change, "<old state>_TO_<new state>". Input it does not answer goes to its
// window. Also the control factory base, whose CreateControl turns an
// annotated scene node into a control.
#pragma once

#include "foundation/VoskArray.h"
#include "level/VoskGameObject.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/VoskMenuProperty.h"

#include <cstdint>

class CApplication;
class CVoskInputDevice;
class CVoskMenuControl;
class CVoskMenuControlField;
class CVoskMenuLevel;
class CVoskMenuWindow;

// Visible: while its control reads its properties, or while the level is in
// immediate mode, a new value shows or hides the scene node at once.
class CVoskMenuPropertyVisible : public CVoskMenuPropertyBool {
public:
    CVoskMenuPropertyVisible(const char* name, bool defaultValue, bool animated)
        : CVoskMenuPropertyBool(name, defaultValue, animated)
    {
    }
    bool Apply(const bool& value) override;
};

class CVoskMenuControl : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

        // Menu action ids.
        enum Action : std::int32_t {
        ACTION_LEFT = 1001,
        ACTION_RIGHT = 1002,
        ACTION_UP = 1003,
        ACTION_DOWN = 1004,
        ACTION_SELECT = 1005,
        ACTION_BACK = 3000,
        ACTION_START = 3004,
    };
    // Values of GetStateName's which.
    enum Which : std::int32_t {
        COMMITTED = 0,
        TARGET = 1
    };

    CVoskMenuControl(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControl() override;

    // Animations first, then the game object's update (children).
    void Update(const CVoskGameFrameContext& context) override;
    void UnlinkAll() override;
    // Reads every entry whose key names a property (case ignored; the last
    // of two wins), with the reading flag set, then OnPropertiesRead.
    void ReadProperties(CVoskIniSection* section) override;

    // --- The control's own operations.
    // The state for the committed (0) or target (1) values: Invisible,
    // Visible (shown but disabled) or Enabled.
    virtual void GetStateName(VoskString& out, std::int32_t which) const;
    // Once per control after its window has loaded all controls.
    virtual void Refresh() {}
    // The scene node was shown (true) or hidden (false).
    virtual void OnNodeShown(bool) {}
    virtual void OnCreated() {}
    virtual void OnPropertiesRead(CVoskIniSection*) {}
    // Keyboard and pointer notifications. The menus run on menu actions and
    // wire no sender to these; a keyboard key goes to the window.
    virtual bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift);
    virtual bool HandleInputEventAlt(CVoskInputDevice* device, std::int32_t key, bool shift);
    virtual bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual bool OnPointerReleased(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual bool OnPointerNotify3(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual bool OnPointerNotify4(std::int32_t, std::int32_t, std::int32_t) { return false; }
    virtual bool OnPointerNotify5(std::int32_t, std::int32_t, std::int32_t) { return false; }
    // A menu action became pressed or released; unanswered ones go to the
    // window, which answers false when nothing takes them.
    virtual bool OnActionPressed(std::int32_t action, std::int32_t extra);
    virtual bool OnActionReleased(std::int32_t action, std::int32_t extra);
    // The parent's window (a window answers itself); null outside a window.
    virtual CVoskMenuWindow* GetWindow() const;
    virtual void SetEnabled(bool value) { m_kEnabled.Set(value); }
    virtual void SetVisible(bool value) { m_kVisible.Set(value); }

    void GetCurrentStateName(VoskString& out) const { GetStateName(out, TARGET); }
    // "<committed state>_TO_<target state>".
    void GetTransitionName(VoskString& out) const;

    // The Visible handlers: un-hide when a show begins, hide when a hide is
    // committed.
    void ShowNode(CVoskMenuNode* = nullptr);
    void HideNode(CVoskMenuNode* = nullptr);

    // --- Tree and binding.
    CVoskMenuControl* GetParentControl() const { return static_cast<CVoskMenuControl*>(m_kParent.Get()); }
    std::uint32_t GetChildCount() const { return m_aChildren.GetSize(); }
    // Null for a child that has died.
    CVoskMenuControl* GetChildAt(std::uint32_t i) const
    {
        return static_cast<CVoskMenuControl*>(m_aChildren[i].Get());
    }
    // Makes parent this control's parent and this control its last child.
    void SetParentControl(CVoskMenuControl* parent);
    CVoskMenuControlField* GetControlField() const { return m_pkField; }
    // Set by the field's binding and cleared by whichever of the two dies.
    void SetControlField(CVoskMenuControlField* field) { m_pkField = field; }
    // The menu level the control lives in, or null.
    CVoskMenuLevel* GetMenuLevel() const;

    // --- Properties.
    // Called by CVoskMenuPropertyBase::SetOwner; false when the list is full.
    bool AddProperty(CVoskMenuPropertyBase* property);
    void RemoveProperty(CVoskMenuPropertyBase* property);
    std::uint32_t GetPropertyCount() const { return m_aProperties.GetSize(); }
    CVoskMenuPropertyBase* GetPropertyAt(std::uint32_t i) const { return m_aProperties[i]; }
    CVoskMenuPropertyBase* FindProperty(const char* name) const;

    CVoskMenuPropertyBool& GetEnabled() { return m_kEnabled; }
    CVoskMenuPropertyVisible& GetVisible() { return m_kVisible; }
    const CVoskMenuPropertyBool& GetEnabled() const { return m_kEnabled; }
    const CVoskMenuPropertyVisible& GetVisible() const { return m_kVisible; }
    const CVoskMenuPropertyString& GetContextHelp() const { return m_kContextHelp; }
    const CVoskMenuPropertyInt& GetContextHelpId() const { return m_kContextHelpId; }

    // Whether the control counts its scene node as hidden (the window draws
    // only while it is not).
    bool IsNodeHidden() const { return m_ucNodeHidden != 0; }
    bool IsReadingProperties() const { return m_ucReading != 0; }

private:
    void ReleaseLinks();

    CVoskArray<CVoskGameObjectWeak> m_aChildren;
    CVoskGameObjectWeak m_kParent;
    CVoskMenuControlField* m_pkField = nullptr;
    // Declared before the properties: they enter it as they are built.
    CVoskArray<CVoskMenuPropertyBase*> m_aProperties;
    CVoskMenuPropertyBool m_kEnabled;
    CVoskMenuPropertyVisible m_kVisible;
    CVoskMenuPropertyString m_kContextHelp;
    CVoskMenuPropertyInt m_kContextHelpId;
    std::uint8_t m_ucNodeHidden = 1;
    std::uint8_t m_ucReading = 0;
};

// Factory base of every control kind.
class CVoskMenuControlType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlType(const VoskString& name);
    ~CVoskMenuControlType() override;

    // A new control of the type's class; null in the base.
    virtual CVoskMenuControl* CreateControlObject(const VoskString& name);

    // Builds a control for the scene node: adds it to the level, puts it
    // under parent, shows the node and binds the control to it, loads its
    // animations and then its properties, binds it to its window's field of
    // its name (or, for a window, lets it take part in the passes), queues
    // its idle and calls OnCreated. Null when the type makes no control.
    CVoskMenuControl* CreateControl(NiAVObject* node, CVoskIniFile* ini, CVoskMenuControl* parent,
                                    const VoskString& name, CVoskGameLevel* level, CApplication* application);

    // The level's creation of annotated nodes: the name is [General] "Name"
    // (the scene node's name when missing), the parent the nearest control
    // bound above the node.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
};
