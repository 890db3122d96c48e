// Simple menu lines (see SimpleMenuItem.h).
#include "menu/game/quickstart/SimpleMenuItem.h"

#include "app/text/VoskNiFont.h"
#include "menu/VoskTextRect.h"
#include "menu/game/quickstart/SimpleMenuDef.h"

#include <algorithm>

namespace {

// Colours of the page's title and of the lines not highlighted.
constexpr float kTitleColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kLineColor[4] = {0.5f, 0.5f, 1.0f, 1.0f};

} // namespace

// The font text object exists from here on, so visibility can be set without a null check. It has
// nothing to draw until CreateText has run with a font.
CSimpleMenuItem::CSimpleMenuItem(const VoskString& text)
    : m_text(text), m_spFontText(new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS))
{
}

CSimpleMenuItem::~CSimpleMenuItem()
{
    // Children are counted and may outlive this item. The parent link is cleared only where it
    // still points here, since a child added to another item later belongs to that one.
    for (const CVoskRCPtr<CSimpleMenuItem>& child : m_children)
        if (child->m_pkParent == this)
            child->m_pkParent = nullptr;
    m_children.RemoveAll(true);
}

// The child is kept even without a font: it then takes a place and can be selected, but Draw
// leaves its row blank.
void CSimpleMenuItem::AddChild(CSimpleMenuItem* child, CVoskNiFont* font)
{
    if (!child)
        return;
    child->m_pkParent = this;
    child->CreateText(font);
    m_children.Add(CVoskRCPtr<CSimpleMenuItem>(child));
}

void CSimpleMenuItem::CreateText(CVoskNiFont* font)
{
    // A font text without a font would have nothing to lay out with.
    if (!font)
        return;
    SVoskTextRect clip;
    clip.InitFloat4(0.0f, 1.0f, 1.0f, 0.0f);
    const NiRect<float> rect{clip.fLeft, clip.fRight, clip.fTop, clip.fBottom};
    m_spFontText->Set(m_text.GetChars(), font, 0.0f, 0.0f, CVoskNiFontText::ALIGN_CENTER, kTextSize, 1.0f,
                      1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, rect, CVoskNiFontText::CLIP_NONE);
    // Draw and SetText test this flag before they use the font text.
    m_bTextCreated = true;
}

void CSimpleMenuItem::SetText(const VoskString& text)
{
    // Kept even before the font text is set up, so CreateText later starts with the newest text.
    // The list, switch and slider constructors rely on this.
    m_text = text;
    if (m_bTextCreated)
        m_spFontText->SetText(m_text.GetChars());
}

void CSimpleMenuItem::SetVisible(bool visible)
{
    m_spFontText->SetShown(visible);
    // Reaches the direct children only, not their own children.
    for (const CVoskRCPtr<CSimpleMenuItem>& child : m_children)
        child->m_spFontText->SetShown(visible);
}

CSimpleMenuItem* CSimpleMenuItem::SelectNext()
{
    const std::int32_t count = static_cast<std::int32_t>(m_children.GetSize());
    if (count == 0)
        return nullptr;
    // Wraps past the end and starts at the first line when none is selected: with 3 lines, -1
    // gives 0, 0 gives 1 and 2 gives 0.
    m_iSelected = (m_iSelected + 1 >= count || m_iSelected < 0) ? 0 : m_iSelected + 1;
    return GetSelected();
}

CSimpleMenuItem* CSimpleMenuItem::SelectPrevious()
{
    const std::int32_t count = static_cast<std::int32_t>(m_children.GetSize());
    if (count == 0)
        return nullptr;
    // Wraps the other way: with 3 lines, 0 and -1 both give 2, and 2 gives 1. An index beyond the
    // end also comes back to the last line.
    m_iSelected = (m_iSelected <= 0 || m_iSelected > count) ? count - 1 : m_iSelected - 1;
    return GetSelected();
}

CSimpleMenuItem* CSimpleMenuItem::GetSelected() const
{
    // The index may be -1 or lie outside the list, so callers must expect null.
    if (m_iSelected < 0 || static_cast<std::uint32_t>(m_iSelected) >= m_children.GetSize())
        return nullptr;
    return m_children[static_cast<std::uint32_t>(m_iSelected)].Get();
}

void CSimpleMenuItem::Draw()
{
    const std::uint32_t count = m_children.GetSize();
    // Puts the middle of the lines at 0.5, with the title one spacing before the first. With 3
    // lines the title is at 0.5 plus 2 spacings, and the lines follow at plus 1, 0 and minus 1
    // spacing.
    float y = float(count + 1) * kLineSpacing / 2.0f + 0.5f;
    if (m_bTextCreated) {
        m_spFontText->SetPosition(0.5f, y);
        m_spFontText->SetColor(kTitleColor[0], kTitleColor[1], kTitleColor[2], kTitleColor[3]);
        m_spFontText->Render();
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Taken off before the check below, so a line without text still keeps its row.
        y -= kLineSpacing;
        CSimpleMenuItem& child = *m_children[i];
        if (!child.m_bTextCreated)
            continue;
        CVoskNiFontText& text = *child.m_spFontText;
        text.SetPosition(0.5f, y);
        // The highlighted line keeps the pulse its state gives it.
        if (static_cast<std::int32_t>(i) != m_iSelected)
            text.SetColor(kLineColor[0], kLineColor[1], kLineColor[2], kLineColor[3]);
        text.Render();
    }
}

// --- action line

CActionItem::CActionItem(CSimpleMenuDefItem* defItem)
    : CSimpleMenuItem(defItem ? defItem->GetName() : VoskString()), m_pkDefItem(defItem)
{
}

std::int32_t CActionItem::OnSelect()
{
    // Only marks the line. Its action runs later, when ActivateSelected finds the flag on the
    // definition.
    if (m_pkDefItem)
        m_pkDefItem->SetSelected(true);
    return ANSWER_STAY;
}

// Called by the definition line when it is destroyed or given another shown item. The link is a
// plain pointer, so it must be cleared here; a call for some other line changes nothing.
void CActionItem::UnlinkDefItem(const CSimpleMenuDefItem* item)
{
    if (m_pkDefItem == item)
        m_pkDefItem = nullptr;
}

// --- list of choices

CSimpleMenuItemToggleList::CSimpleMenuItemToggleList(const VoskString& label,
                                                     const CVoskArray<VoskString>& choices,
                                                     std::int32_t index)
    : CSimpleMenuItem(VoskString()), m_choices(choices), m_iIndex(index), m_label(label)
{
    // Composed in the body, once the label, choices and index are set; the base is therefore built
    // with an empty text. OnChanged is not called, so building the line writes nothing back.
    SetText(ComposeText());
}

std::int32_t CSimpleMenuItemToggleList::OnLeft()
{
    Step(-1);
    return ANSWER_STAY;
}

std::int32_t CSimpleMenuItemToggleList::OnRight()
{
    Step(1);
    return ANSWER_STAY;
}

// Moves one choice with wrap-around; only the sign of the direction counts. With 3 choices, a step
// right takes 2 to 0 and a step left takes 0 to 2. From -1, where the text matched no choice,
// right goes to the first and left to the last.
void CSimpleMenuItemToggleList::Step(std::int32_t direction)
{
    const std::int32_t count = static_cast<std::int32_t>(m_choices.GetSize());
    if (count == 0)
        m_iIndex = -1;
    else if (direction < 0)
        m_iIndex = (m_iIndex <= 0 || m_iIndex > count) ? count - 1 : m_iIndex - 1;
    else
        m_iIndex = (m_iIndex < 0 || m_iIndex + 1 >= count) ? 0 : m_iIndex + 1;
    SetText(ComposeText());
    // Runs after the index and the shown text have changed, so an override reads the new choice.
    OnChanged();
}

VoskString CSimpleMenuItemToggleList::GetChoice() const
{
    if (m_iIndex < 0 || static_cast<std::uint32_t>(m_iIndex) >= m_choices.GetSize())
        return VoskString();
    return m_choices[static_cast<std::uint32_t>(m_iIndex)];
}

VoskString CSimpleMenuItemToggleList::ComposeText() const
{
    // Without a valid choice the label stands alone, with no separator.
    if (m_iIndex < 0 || static_cast<std::uint32_t>(m_iIndex) >= m_choices.GetSize())
        return m_label;
    // A label "Laps" with the choice "3" reads "Laps : 3". The string returned by GetChoice lives
    // until the call ends, so its characters stay valid while they are formatted.
    return VoskString::Format("%s : %s", m_label.GetChars(), GetChoice().GetChars());
}

// Starts on the choice that equals the definition's text. If none does, the index is -1 and the
// label shows alone, while the definition keeps its text until the player steps the line.
CToggleItem::CToggleItem(CSimpleMenuDefItem* defItem)
    : CSimpleMenuItemToggleList(defItem ? defItem->GetName() : VoskString(),
                                defItem ? defItem->GetChoices() : CVoskArray<VoskString>(),
                                defItem ? defItem->GetCurrentIndex() : -1),
      m_pkDefItem(defItem)
{
}

std::int32_t CToggleItem::OnChanged()
{
    // Writes the choice back as text, the form in which the definition keeps it. After unlinking
    // there is nothing to write to.
    if (m_pkDefItem)
        m_pkDefItem->SetText(GetChoice());
    return ANSWER_STAY;
}

// The definition line holds this item by count, while this link back is a plain pointer. That
// avoids a cycle, but the link must be cleared before the line goes away.
void CToggleItem::UnlinkDefItem(const CSimpleMenuDefItem* item)
{
    if (m_pkDefItem == item)
        m_pkDefItem = nullptr;
}

// --- on/off switch

CSimpleMenuItemToggle::CSimpleMenuItemToggle(const VoskString& label, bool value)
    : CSimpleMenuItem(VoskString()), m_bValue(value), m_label(label)
{
    SetText(ComposeText());
}

std::int32_t CSimpleMenuItemToggle::Flip()
{
    m_bValue = !m_bValue;
    SetText(ComposeText());
    // Called last, so an override sees the flipped value and the text already shown.
    OnChanged();
    return ANSWER_STAY;
}

VoskString CSimpleMenuItemToggle::ComposeText() const
{
    return VoskString::Format("%s: %s", m_label.GetChars(), m_bValue ? "ON" : "OFF");
}

// --- slider

CSimpleMenuItemSlider::CSimpleMenuItemSlider(const VoskString& label, std::int32_t value,
                                             std::int32_t minimum, std::int32_t maximum, std::int32_t step)
    : CSimpleMenuItem(VoskString()), m_iValue(value), m_iMinimum(minimum),
      m_iMaximum(std::max(minimum, maximum)), m_iStep(step), m_label(label)
{
    // The maximum was raised to at least the minimum, because clamp needs its bounds in order. A
    // minimum of 5 with a maximum of 2 becomes the range 5 to 5, and the value is then 5.
    m_iValue = std::clamp(m_iValue, m_iMinimum, m_iMaximum);
    SetText(ComposeText());
}

void CSimpleMenuItemSlider::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    m_iMinimum = minimum;
    // Keeps the bounds in order for the clamp below and for later steps.
    m_iMaximum = std::max(minimum, maximum);
    m_iValue = std::clamp(m_iValue, m_iMinimum, m_iMaximum);
}

std::int32_t CSimpleMenuItemSlider::Step(std::int32_t direction)
{
    // Widened, so a step near the ends of the integer range cannot overflow.
    const std::int64_t next = std::int64_t(m_iValue) + std::int64_t(direction) * m_iStep;
    // Stops at the ends instead of wrapping as the lists do: 95 with a step of 10 and a maximum of
    // 100 gives 105, held at 100.
    m_iValue = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, m_iMinimum, m_iMaximum));
    SetText(ComposeText());
    // Runs even when the value was already at its end and did not move.
    OnChanged();
    return ANSWER_STAY;
}

VoskString CSimpleMenuItemSlider::ComposeText() const
{
    return VoskString::Format("%s: %d", m_label.GetChars(), m_iValue);
}
