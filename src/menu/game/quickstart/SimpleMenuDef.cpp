// Simple menu definitions (see SimpleMenuDef.h).
#include "menu/game/quickstart/SimpleMenuDef.h"

#include "app/frame/AppState.h"
#include "menu/game/quickstart/SimpleMenuItem.h"

#include <cstring>

// Holds a menu's lines and their current choices apart from what is drawn. A line's choice is kept
// as text and its position is looked up when asked, so setting the text is enough to move it. The
// definition holds its lines by count and each line holds its shown counterpart, which is told to
// forget the line before being let go. When the menu ends, the first line flagged as selected runs
// its action, which may pass a result to the owning state.
CSimpleMenuDefItem::CSimpleMenuDefItem(const VoskString& name) : m_name(name), m_key(name) {}

CSimpleMenuDefItem::~CSimpleMenuDefItem() { SetUiItem(nullptr); }

void CSimpleMenuDefItem::AddChoice(const VoskString& text, std::int32_t value, bool makeCurrent)
{
    // The two arrays stay parallel: a choice whose value cannot be stored is
    // not added.
    if (!m_choices.Add(text))
        return;
    if (!m_values.Add(value)) {
        m_choices.RemoveAt(m_choices.GetSize() - 1);
        return;
    }
    if (makeCurrent)
        m_text = text;
}

std::int32_t CSimpleMenuDefItem::GetCurrentIndex() const
{
    // With the choices "Off" and "On", the text "On" gives 1 and "on" gives -1. Of equal texts the
    // first is found.
    for (std::uint32_t i = 0; i < m_choices.GetSize(); ++i)
        if (m_choices[i] == m_text)
            return static_cast<std::int32_t>(i);
    return -1;
}

void CSimpleMenuDefItem::SetUiItem(CSimpleMenuItem* item)
{
    // Setting the same item again must not unlink it, as it stays in use.
    if (m_spUiItem.Get() == item)
        return;
    if (m_spUiItem.IsValid())
        m_spUiItem->UnlinkDefItem(this);
    m_spUiItem = item;
}

void CSimpleMenuDefItemOwned::SetOwnerResult(std::uint32_t result)
{
    // Once the owner link is cleared, the line's action has no effect.
    if (m_pkOwner)
        m_pkOwner->SetResult(result);
}

CSimpleMenuDef::~CSimpleMenuDef() { m_items.RemoveAll(true); }

void CSimpleMenuDef::AddItem(CSimpleMenuDefItem* item)
{
    if (item)
        m_items.Add(CVoskRCPtr<CSimpleMenuDefItem>(item));
}

CSimpleMenuDefItem* CSimpleMenuDef::FindItem(const char* key) const
{
    if (!key)
        return nullptr;
    for (const CVoskRCPtr<CSimpleMenuDefItem>& item : m_items)
        if (std::strcmp(item->GetKey().GetChars(), key) == 0)
            return item.Get();
    return nullptr;
}

bool CSimpleMenuDef::ActivateSelected()
{
    for (std::uint32_t i = 0; i < m_items.GetSize(); ++i) {
        if (m_items[i]->IsSelected()) {
            // Held across the call: a line's action may let go of the menu.
            CVoskRCPtr<CSimpleMenuDefItem> item(m_items[i]);
            item->OnSelect();
            // Nothing of this object is touched after the action, which may have released it.
            return true;
        }
    }
    return false;
}

void CSimpleMenuDef::ClearOwner(const CAppState* owner)
{
    // Plain lines fail the cast, and lines owned by another state keep their link.
    for (const CVoskRCPtr<CSimpleMenuDefItem>& item : m_items)
        if (auto* owned = dynamic_cast<CSimpleMenuDefItemOwned*>(item.Get());
            owned && owned->GetOwner() == owner)
            owned->ClearOwner();
}
