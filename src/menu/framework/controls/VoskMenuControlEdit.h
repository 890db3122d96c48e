// The character wheel: a name entered with the menu actions. MenuLeft and
// MenuRight turn a wheel node (one keyframe per character of "Items", and
// one more drawn like the first for the wrap) to the next character;
// MenuSelect types the character under the wheel into the "Label" control,
// and the "BackSpace" character deletes its last character instead. A typed
// key whose character is on the wheel turns the wheel to it and types it.
// Characters are compared ignoring letter case; the text keeps the case
// typed. Screens may veto a character from a selected event by setting the
// last character to one not on the wheel (0).
#pragma once

#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuScrollRef.h"

#include <cstdint>

// A step of the wheel: from the from character's frame (its index in
// "Items") to the to character's, in "ScrollTime".
class CVoskMenuAnimationEditRef : public CVoskMenuAnimationScrollRef<char> {
public:
    using CVoskMenuAnimationScrollRef::CVoskMenuAnimationScrollRef;

protected:
    bool Range(CVoskGameObject* owner, std::int32_t& start, std::int32_t& end,
               float& duration) const override;
};

// "CurrentItem" of the wheel: its changes turn the wheel node.
using CVoskMenuPropertyEditItem = CVoskMenuPropertyScrolled<CVoskMenuPropertyChar, CVoskMenuAnimationEditRef>;

class CVoskMenuControlEdit : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlEdit(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlEdit() override;

    // Queues the wheel's idle on the current character read.
    void OnPropertiesRead(CVoskIniSection* section) override;

    // The control's animations, the children, then the wheel's.
    void Update(const CVoskGameFrameContext& context) override;
    void UnlinkAll() override;
    // A key whose character is on the wheel turns to it and types it; Tab
    // moves the focus; other keys go to the window.
    bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift) override;
    // MenuLeft and MenuRight turn, MenuSelect types, MenuUp and MenuDown
    // move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    bool AddSelectEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kSelectEvents, event); }
    char GetLastChar() const { return m_cLastChar; }
    void SetLastChar(char c) { m_cLastChar = c; }
    // The first index of c in "Items" (case ignored), or -1.
    std::int32_t IndexOfChar(char c) const;
    bool HasChar(char c) const { return IndexOfChar(c) >= 0; }
    // Turns the wheel to c in one step when c is on it.
    void TurnTo(char c);
    // Types c (as written) into the label, or deletes for "BackSpace", after
    // the selected events.
    void SelectCharacter(char c);

    CVoskMenuAnimationManager* GetCarouselAnimations() const { return m_spCarouselAnimations.Get(); }
    CVoskMenuPropertyChar& GetBackSpace() { return m_kBackSpace; }
    CVoskMenuPropertyChar& GetCurrentItem() { return m_kCurrentItem; }
    CVoskMenuPropertyString& GetItems() { return m_kItems; }
    CVoskMenuPropertyControl& GetLabel() { return m_kLabel; }
    CVoskMenuPropertyBool& GetLooping() { return m_kLooping; }
    CVoskMenuPropertyFloat& GetScrollTime() { return m_kScrollTime; }

private:
    CVoskRCPtr<CVoskMenuAnimationManager> m_spCarouselAnimations;
    CVoskMenuPropertyChar m_kBackSpace;
    CVoskMenuPropertyCarousel m_kCarousel;
    CVoskMenuPropertyEditItem m_kCurrentItem;
    CVoskMenuPropertyString m_kItems;
    CVoskMenuPropertyControl m_kLabel;
    CVoskMenuPropertyBool m_kLooping;
    CVoskMenuPropertyFloat m_kScrollTime;
    char m_cLastChar = 0;
    CVoskMenuEventList m_kSelectEvents;
};

class CVoskMenuControlEditType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlEditType(const VoskString& name = VoskString("ControlEdit"));
    ~CVoskMenuControlEditType() override;
    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
