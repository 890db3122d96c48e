// The focus follower: a menu node that marks the focussed control of its
// window with one scene object that travels between the controls. The scene
// names an animation per control (played over and over while it has the
// focus) and one per move, "<from>_TO_<to>"; moves that come while one
// plays wait in a queue and play in order. It binds to its window on its
// first update and holds it weakly.
#pragma once

#include "foundation/VoskArray.h"
#include "menu/framework/VoskMenuNode.h"

class CVoskMenuWindow;

class CVoskMenuFocusFollower : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuFocusFollower(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuFocusFollower() override;

    // Binds once, then plays the queued moves and the focussed control's
    // animation.
    void Update(const CVoskGameFrameContext& context) override;
    // The window's focus event: queues the move to its focussed control when
    // the name differs (letter case counts).
    void OnFocusChanged(CVoskMenuNode* window);

    // Finds the enclosing window, listens to its focus and updates with it.
    void Bind();

    // Null before binding, without a window, or once it has died.
    CVoskMenuWindow* GetWindow() const;
    bool IsBound() const { return m_ucBound != 0; }
    const VoskString& GetFocusName() const { return m_sFocusName; }
    const VoskString& GetAnimationName() const { return m_sAnimationName; }
    std::uint32_t GetMoveCount() const { return m_aMoves.GetSize(); }
    const VoskString& GetMoveAt(std::uint32_t i) const { return m_aMoves[i]; }

private:
    CVoskGameObjectWeak m_kWindow;
    CVoskArray<VoskString> m_aMoves;
    VoskString m_sFocusName;
    VoskString m_sAnimationName;
    std::uint8_t m_ucBound = 0;
};

class CVoskMenuFocusFollowerType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuFocusFollowerType(const VoskString& name = VoskString("FocusFollower"));
    ~CVoskMenuFocusFollowerType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
};
