// Progress bar and its items (see VoskMenuControlProgress.h).
#include "menu/framework/controls/VoskMenuControlProgress.h"

#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlField.h"

// Lights a row of items according to a number. Items join a bar when their ProgressControl
// property is applied, and the bar keeps only weak handles to them, so an item may die without
// telling it. Applying Progress then compares each item's Index with the value and sets its
// Selected property, from which GetStateName picks the state to show.
VoskMenuImplementTypeRecord(CVoskMenuControlProgress, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlProgressItem, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlProgressType, CVoskMenuControlType);
VoskMenuImplementTypeRecord(CVoskMenuControlProgressItemType, CVoskMenuControlType);

// With a value of 3, items with index 0, 1 and 2 are lit and those from 3 up are not. The value is
// copied before the loop, so a handler that sets Progress again does not shift the limit halfway
// through.
bool CVoskMenuPropertyProgress::Apply(const std::int32_t& value)
{
    auto* bar = VoskMenuCast<CVoskMenuControlProgress>(GetOwner());
    if (!bar)
        return true;
    // An item's change may run handlers that remove items: walk by index,
    // count read each step, dead entries skipped.
    const std::int32_t lit = value;
    for (std::uint32_t i = 0; i < bar->GetItemCount(); ++i) {
        CVoskMenuControlProgressItem* item = bar->GetItemAt(i);
        if (!item)
            continue;
        const bool on = item->GetIndex().GetRequested() < lit;
        // Setting only what differs keeps unchanged items from running their change handlers
        // again.
        if (on != item->GetSelected().GetRequested())
            item->GetSelected().Set(on);
    }
    return true;
}

bool CVoskMenuPropertyProgressControl::Apply(const CVoskMenuFieldHandle& value)
{
    // Leaving the old bar comes before joining the new one, so applying the same bar twice leaves
    // a single entry. A target that is empty or not a progress bar leaves the item in no bar.
    auto* item = VoskMenuCast<CVoskMenuControlProgressItem>(GetOwner());
    if (!item)
        return true;
    // The bar last applied: a direct set moves the item without a request.
    if (auto* old = VoskMenuCast<CVoskMenuControlProgress>(GetControl(TARGET)))
        old->RemoveItem(item);
    CVoskMenuControlField* field = value.Get();
    if (auto* bar = VoskMenuCast<CVoskMenuControlProgress>(field ? field->GetControl() : nullptr))
        bar->AddItem(item);
    return true;
}

// --- Bar.

CVoskMenuControlProgress::CVoskMenuControlProgress(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_kProgress("Progress", 0, true)
{
    m_kProgress.SetOwner(this);
}

CVoskMenuControlProgress::~CVoskMenuControlProgress() = default;

void CVoskMenuControlProgress::AddItem(CVoskMenuControlProgressItem* item)
{
    if (!item)
        return;
    // Drops handles of dead items to make room. Going from the end means a removal shifts only
    // entries already checked.
    for (std::uint32_t i = m_aItems.GetSize(); i-- > 0;)
        if (m_aItems[i].IsNull())
            m_aItems.RemoveAt(i);
    // Only the handle is stored; the item's Selected property is left as it is until Progress is
    // next applied.
    if (!m_aItems.Add(CVoskGameObjectWeak(item)))
        VoskLevelLog("Progress bar '%s' has too many items: '%s' is left out", GetName().GetChars(),
                     item->GetName().GetChars());
}

void CVoskMenuControlProgress::RemoveItem(CVoskMenuControlProgressItem* item)
{
    for (std::uint32_t i = 0; i < m_aItems.GetSize(); ++i) {
        if (m_aItems[i].Get() == item) {
            m_aItems.RemoveAt(i);
            return;
        }
    }
}

CVoskMenuControlProgressItem* CVoskMenuControlProgress::GetItemAt(std::uint32_t i) const
{
    // The cast relies on AddItem accepting nothing but progress items. Callers must expect null,
    // both past the end and for an item that has died.
    return i < m_aItems.GetSize() ? static_cast<CVoskMenuControlProgressItem*>(m_aItems[i].Get()) : nullptr;
}

// --- Item.

CVoskMenuControlProgressItem::CVoskMenuControlProgressItem(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_kSelected("Selected", false, true),
      m_kProgressControl("ProgressControl", false), m_kIndex("Index", 0, false)
{
    m_kSelected.SetOwner(this);
    m_kProgressControl.SetOwner(this);
    m_kIndex.SetOwner(this);
}

CVoskMenuControlProgressItem::~CVoskMenuControlProgressItem() = default;

void CVoskMenuControlProgressItem::GetStateName(VoskString& out, std::int32_t which) const
{
    // Both properties are read for the same requested state. A lit item that is disabled falls
    // through to the base class name.
    if (GetEnabled().Get(which) && m_kSelected.Get(which))
        out = "Selected";
    else
        CVoskMenuControl::GetStateName(out, which);
}

// --- Types.

CVoskMenuControlProgressType::CVoskMenuControlProgressType(const VoskString& name)
    : CVoskMenuControlType(name)
{
}

CVoskMenuControlProgressType::~CVoskMenuControlProgressType() = default;

CVoskMenuControl* CVoskMenuControlProgressType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlProgress(name, this);
}

CVoskMenuControlProgressItemType::CVoskMenuControlProgressItemType(const VoskString& name)
    : CVoskMenuControlType(name)
{
}

CVoskMenuControlProgressItemType::~CVoskMenuControlProgressItemType() = default;

CVoskMenuControl* CVoskMenuControlProgressItemType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlProgressItem(name, this);
}
