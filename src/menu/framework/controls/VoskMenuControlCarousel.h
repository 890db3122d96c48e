// Carousels: focusable controls holding one current item of a fixed number
// and stepping through them with MenuLeft and MenuRight (a car, a track, a
// colour, a difficulty). With "Looping" the item after the last is the first
// and a wrap takes the short way round; without it they stop at both ends.
// Three ways to show the item:
// - the plain carousel by its own state animations (Focussed_ITEM3, and a
//   step plays Focussed_ITEM2_TO_Focussed_ITEM3);
// - the simple carousel by scrolling a separate "Carousel" node to the
//   item's frame, "FramesPerItem" frames per item in "ScrollTime" seconds;
// - the text carousel by showing the item's "Text%d" (or "TextID%d").
#pragma once

#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/controls/VoskMenuScrollRef.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"
#include "menu/framework/text/VoskMenuTextProperties.h"

#include <cstdint>
#include <vector>

class CVoskMenuControlCarouselSimple;

// The items a carousel steps to: the result of MenuLeft (-1) or MenuRight
// (+1) from current among count items, or -1 when the carousel has no items.
std::int32_t VoskMenuCarouselTarget(std::int32_t current, std::int32_t count, bool looping,
                                    std::int32_t step);

class CVoskMenuControlCarousel : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlCarousel(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlCarousel() override;

    // The interactive name and "_ITEM<n>" while visible (Focussed_ITEM3).
    void GetStateName(VoskString& out, std::int32_t which) const override;
    // MenuLeft and MenuRight step; MenuUp and MenuDown move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    // Runs longer than this many items take one step to the target.
    static constexpr std::int64_t kMaxSteppedItems = 64;

    // Moves "CurrentItem" to target one item at a time, each step its own
    // change (and transition), the short way round when looping; a longer
    // run than kMaxSteppedItems is one change.
    void StepTo(std::int32_t target);

    CVoskMenuPropertyInt& GetCurrentItem() { return m_kCurrentItem; }
    CVoskMenuPropertyInt& GetItemCount() { return m_kItemCount; }
    CVoskMenuPropertyBool& GetLooping() { return m_kLooping; }

private:
    CVoskMenuPropertyInt m_kCurrentItem;
    CVoskMenuPropertyInt m_kItemCount;
    CVoskMenuPropertyBool m_kLooping;
};

// A step of the simple carousel's strip: from item x FramesPerItem to
// to item x FramesPerItem in ScrollTime.
class CVoskMenuAnimationCarouselRef : public CVoskMenuAnimationScrollRef<std::int32_t> {
public:
    using CVoskMenuAnimationScrollRef::CVoskMenuAnimationScrollRef;

protected:
    bool Range(CVoskGameObject* owner, std::int32_t& start, std::int32_t& end,
               float& duration) const override;
};

// "CurrentItem" of the simple carousel: its changes scroll the strip.
using CVoskMenuPropertyCarouselItem =
    CVoskMenuPropertyScrolled<CVoskMenuPropertyInt, CVoskMenuAnimationCarouselRef>;

// "Carousel": the node below the control that scrolls; it becomes the node
// of the carousel's strip animations.
class CVoskMenuPropertyCarousel : public CVoskMenuPropertyNode {
public:
    CVoskMenuPropertyCarousel(const char* name, CVoskMenuAnimationManager* manager)
        : CVoskMenuPropertyNode(name, false), m_pkManager(manager)
    {
    }
    bool Apply(const NiPointer<NiNode>& node) override;

private:
    CVoskMenuAnimationManager* m_pkManager;
};

class CVoskMenuControlCarouselSimple : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlCarouselSimple(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlCarouselSimple() override;

    // Queues the strip's idle on the current item read.
    void OnPropertiesRead(CVoskIniSection* section) override;

    // The control's animations, then the strip's, then the children.
    void Update(const CVoskGameFrameContext& context) override;
    void UnlinkAll() override;
    // Picks the pointer's item, then takes the focus.
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;
    // MenuLeft and MenuRight step and play "ClickLeft" or "ClickRight" (even
    // when the item stays); MenuUp and MenuDown move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    CVoskMenuAnimationManager* GetCarouselAnimations() const { return m_spCarouselAnimations.Get(); }
    CVoskMenuPropertyInt& GetCurrentItem() { return m_kCurrentItem; }
    CVoskMenuPropertyInt& GetFramesPerItem() { return m_kFramesPerItem; }
    CVoskMenuPropertyInt& GetItemCount() { return m_kItemCount; }
    CVoskMenuPropertyBool& GetLooping() { return m_kLooping; }
    CVoskMenuPropertyFloat& GetScrollTime() { return m_kScrollTime; }

private:
    CVoskRCPtr<CVoskMenuAnimationManager> m_spCarouselAnimations;
    CVoskMenuPropertyCarousel m_kCarousel;
    CVoskMenuPropertyCarouselItem m_kCurrentItem;
    CVoskMenuPropertyInt m_kFramesPerItem;
    CVoskMenuPropertyInt m_kItemCount;
    CVoskMenuPropertyBool m_kLooping;
    CVoskMenuPropertyFloat m_kScrollTime;
};

class CVoskMenuControlCarouselText : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlCarouselText(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlCarouselText() override;

    // Reads the item texts, attaches the generator to "TextNode", shows the
    // current item.
    void OnPropertiesRead(CVoskIniSection* section) override;
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;
    // As the simple carousel, the text following each change.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    // Shows the requested item's text with the requested settings; an item
    // outside the read texts shows an empty text.
    void UpdateText();
    // Sets "CurrentItem" and shows it when item is one of the items.
    void SetCurrentItem(std::int32_t item);
    // Replaces the items by the program's: one per text, each shown by its
    // text id (the language table's text) when that is 0 or more, else as
    // the text stands. "ItemCount" follows; the current item is kept when it
    // is still one of them, else it becomes the first.
    void SetItems(const std::vector<VoskString>& texts, const std::vector<std::int32_t>& textIds);

    CVoskMenuTextGenerator& GetGenerator() { return *m_spGenerator; }
    CVoskMenuPropertyInt& GetCurrentItem() { return m_kCurrentItem; }
    CVoskMenuPropertyInt& GetItemCount() { return m_kItemCount; }
    CVoskMenuPropertyBool& GetLooping() { return m_kLooping; }
    std::uint32_t GetItemTextCount() const { return m_aItemTexts.GetSize(); }
    const VoskString& GetItemText(std::uint32_t i) const { return m_aItemTexts[i]; }
    std::int32_t GetItemTextId(std::uint32_t i) const { return m_aItemTextIds[i]; }

private:
    CVoskRCPtr<CVoskMenuTextGenerator> m_spGenerator;
    CVoskMenuPropertyInt m_kCurrentItem;
    CVoskMenuPropertyInt m_kItemCount;
    CVoskMenuPropertyBool m_kLooping;
    CVoskMenuTextProperties m_kSettings;
    CVoskMenuPropertyNode m_kTextNode;
    CVoskArray<VoskString> m_aItemTexts;
    CVoskArray<std::int32_t> m_aItemTextIds;
};

class CVoskMenuControlCarouselType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlCarouselType(const VoskString& name = VoskString("ControlCarousel"));
    ~CVoskMenuControlCarouselType() override;
    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};

class CVoskMenuControlCarouselSimpleType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlCarouselSimpleType(
            const VoskString& name = VoskString("ControlCarouselSimple"));
    ~CVoskMenuControlCarouselSimpleType() override;
    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};

class CVoskMenuControlCarouselTextType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlCarouselTextType(const VoskString& name = VoskString("ControlCarouselText"));
    ~CVoskMenuControlCarouselTextType() override;
    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};

// The item a pointer press picks from the level's pointer text ([Mouse]
// "Item" read as an ini file named after control), or -1 for none.
std::int32_t VoskMenuPointerItem(CVoskMenuControl* control);
