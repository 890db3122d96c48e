// The lines a simple text menu shows: an item with its font text and the
// lines below it (a page), and the kinds that act on the arrow keys: an
// action line, a list of choices, an on/off switch and a number slider.
// Navigation answers: 0 stay, 1 open the highlighted line as a page, 2 back
// to the parent page.
#pragma once

#include "app/text/VoskNiFontText.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CSimpleMenuDefItem;
class CVoskNiFont;

class CSimpleMenuItem : public CVoskRC {
public:
    enum EAnswer : std::int32_t {
        ANSWER_STAY = 0,
        ANSWER_OPEN = 1,
        ANSWER_PARENT = 2,
    };

    explicit CSimpleMenuItem(const VoskString& text);
    // Unlinks the children, which may outlive their page.
    ~CSimpleMenuItem() override;

    virtual std::int32_t OnSelect() { return ANSWER_OPEN; }
    virtual std::int32_t OnLeft() { return ANSWER_STAY; }
    virtual std::int32_t OnRight() { return ANSWER_STAY; }
    virtual std::int32_t OnBack() { return ANSWER_PARENT; }
    // The definition item that goes is no longer reached through this line.
    virtual void UnlinkDefItem(const CSimpleMenuDefItem*) {}

    // The child becomes a line of this page, its text made with the font.
    void AddChild(CSimpleMenuItem* child, CVoskNiFont* font);
    // Lays the text out with the font: centred at (0, 0), size 1.876, white,
    // over the whole screen. Without a font the line stays without text.
    void CreateText(CVoskNiFont* font);
    // Before the text is made only kept; afterwards laid out again.
    void SetText(const VoskString& text);
    const VoskString& GetText() const { return m_text; }
    bool IsTextCreated() const { return m_bTextCreated; }
    // This line's text and its children's, one level down.
    void SetVisible(bool visible);

    // Move the highlight with wrap-around; the new highlighted child, or
    // null (nothing moves) without children.
    CSimpleMenuItem* SelectNext();
    CSimpleMenuItem* SelectPrevious();
    CSimpleMenuItem* GetSelected() const;
    std::int32_t GetSelectedIndex() const { return m_iSelected; }

    // Draws the page: its own text in red, then the children one line apart
    // below it, the block centred on half the screen height.
    void Draw();

    CSimpleMenuItem* GetParent() const { return m_pkParent; }
    std::uint32_t GetChildCount() const { return m_children.GetSize(); }
    CSimpleMenuItem* GetChild(std::uint32_t index) const
    {
        return index < m_children.GetSize() ? m_children[index].Get() : nullptr;
    }
    CVoskNiFontText& GetFontText() { return *m_spFontText; }
    const CVoskNiFontText& GetFontText() const { return *m_spFontText; }

    static constexpr float kLineSpacing = 0.06f;
    static constexpr float kTextSize = 1.876f;

private:
    CVoskArray<CVoskRCPtr<CSimpleMenuItem>> m_children;
    bool m_bTextCreated = false;
    VoskString m_text;
    CVoskRCPtr<CVoskNiFontText> m_spFontText;
    std::int32_t m_iSelected = 0;
    CSimpleMenuItem* m_pkParent = nullptr;
};

// A line that ends the menu on its definition item: choosing it sets the
// item's selected flag.
class CActionItem : public CSimpleMenuItem {
public:
    explicit CActionItem(CSimpleMenuDefItem* defItem);
    std::int32_t OnSelect() override;
    std::int32_t OnLeft() override { return ANSWER_STAY; }
    std::int32_t OnRight() override { return ANSWER_STAY; }
    void UnlinkDefItem(const CSimpleMenuDefItem* item) override;
    CSimpleMenuDefItem* GetDefItem() const { return m_pkDefItem; }

private:
    CSimpleMenuDefItem* m_pkDefItem;
};

// A label and a list of choice texts stepped through with left and right,
// wrapping at both ends; "label : choice", or the label alone while no
// choice is current (index -1).
class CSimpleMenuItemToggleList : public CSimpleMenuItem {
public:
    CSimpleMenuItemToggleList(const VoskString& label, const CVoskArray<VoskString>& choices,
                              std::int32_t index);
    std::int32_t OnSelect() override { return ANSWER_STAY; }
    std::int32_t OnLeft() override;
    std::int32_t OnRight() override;
    virtual std::int32_t OnChanged() { return ANSWER_STAY; }

    std::int32_t GetIndex() const { return m_iIndex; }
    const VoskString& GetLabel() const { return m_label; }
    // The current choice, or empty without one.
    VoskString GetChoice() const;

private:
    void Step(std::int32_t direction);
    VoskString ComposeText() const;

    CVoskArray<VoskString> m_choices;
    std::int32_t m_iIndex;
    VoskString m_label;
};

// A choice list of a definition item: each change copies the chosen text
// into the item.
class CToggleItem : public CSimpleMenuItemToggleList {
public:
    explicit CToggleItem(CSimpleMenuDefItem* defItem);
    std::int32_t OnChanged() override;
    void UnlinkDefItem(const CSimpleMenuDefItem* item) override;
    CSimpleMenuDefItem* GetDefItem() const { return m_pkDefItem; }

private:
    CSimpleMenuDefItem* m_pkDefItem;
};

// "label: ON" / "label: OFF"; left and right both flip it.
class CSimpleMenuItemToggle : public CSimpleMenuItem {
public:
    CSimpleMenuItemToggle(const VoskString& label, bool value);
    std::int32_t OnSelect() override { return ANSWER_STAY; }
    std::int32_t OnLeft() override { return Flip(); }
    std::int32_t OnRight() override { return Flip(); }
    virtual std::int32_t OnChanged() { return ANSWER_STAY; }
    bool GetValue() const { return m_bValue; }

private:
    std::int32_t Flip();
    VoskString ComposeText() const;

    bool m_bValue;
    VoskString m_label;
};

// "label: value"; left and right step the value, held within its range.
class CSimpleMenuItemSlider : public CSimpleMenuItem {
public:
    CSimpleMenuItemSlider(const VoskString& label, std::int32_t value = 0, std::int32_t minimum = 0,
                          std::int32_t maximum = 100, std::int32_t step = 1);
    std::int32_t OnSelect() override { return ANSWER_STAY; }
    std::int32_t OnLeft() override { return Step(-1); }
    std::int32_t OnRight() override { return Step(1); }
    virtual std::int32_t OnChanged() { return ANSWER_STAY; }
    // Clamps the value into the new range; the text is left as it is.
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t GetValue() const { return m_iValue; }

private:
    std::int32_t Step(std::int32_t direction);
    VoskString ComposeText() const;

    std::int32_t m_iValue;
    std::int32_t m_iMinimum;
    std::int32_t m_iMaximum;
    std::int32_t m_iStep;
    VoskString m_label;
};
