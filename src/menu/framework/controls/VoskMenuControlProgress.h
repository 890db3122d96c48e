// The progress bar: a bar made of separate item controls, each naming its
// bar through "ProgressControl". A "Progress" of n lights ("Selected") the
// items whose "Index" is below n; items of one index light together. The
// bar holds its items weakly: an item that dies leaves only an empty entry.
#pragma once

#include "menu/framework/VoskMenuControl.h"

class CVoskMenuControlProgressItem;

// "Progress": taking a value lights the bar's items below it.
class CVoskMenuPropertyProgress : public CVoskMenuPropertyInt {
public:
    CVoskMenuPropertyProgress(const char* name, std::int32_t defaultValue, bool animated)
        : CVoskMenuPropertyInt(name, defaultValue, animated)
    {
    }
    bool Apply(const std::int32_t& value) override;
};

// "ProgressControl": a field naming the item's bar; taking a new field moves
// the item from the old bar's list to the new one's.
class CVoskMenuPropertyProgressControl : public CVoskMenuPropertyControl {
public:
    using CVoskMenuPropertyControl::CVoskMenuPropertyControl;
    bool Apply(const CVoskMenuFieldHandle& value) override;
};

class CVoskMenuControlProgress : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlProgress(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlProgress() override;

    // Appends the item (entries of items that died are dropped first).
    void AddItem(CVoskMenuControlProgressItem* item);
    // Removes the item's first entry.
    void RemoveItem(CVoskMenuControlProgressItem* item);
    std::uint32_t GetItemCount() const { return m_aItems.GetSize(); }
    // Null for an item that has died.
    CVoskMenuControlProgressItem* GetItemAt(std::uint32_t i) const;

    CVoskMenuPropertyProgress& GetProgress() { return m_kProgress; }
    const CVoskMenuPropertyProgress& GetProgress() const { return m_kProgress; }

private:
    CVoskArray<CVoskGameObjectWeak> m_aItems;
    CVoskMenuPropertyProgress m_kProgress;
};

class CVoskMenuControlProgressItem : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlProgressItem(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlProgressItem() override;

    // "Selected" while lit and enabled, else Invisible, Enabled or Visible.
    void GetStateName(VoskString& out, std::int32_t which) const override;

    CVoskMenuPropertyBool& GetSelected() { return m_kSelected; }
    const CVoskMenuPropertyBool& GetSelected() const { return m_kSelected; }
    CVoskMenuPropertyProgressControl& GetProgressControl() { return m_kProgressControl; }
    CVoskMenuPropertyInt& GetIndex() { return m_kIndex; }
    const CVoskMenuPropertyInt& GetIndex() const { return m_kIndex; }

private:
    CVoskMenuPropertyBool m_kSelected;
    CVoskMenuPropertyProgressControl m_kProgressControl;
    CVoskMenuPropertyInt m_kIndex;
};

class CVoskMenuControlProgressType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlProgressType(const VoskString& name = VoskString("ControlProgress"));
    ~CVoskMenuControlProgressType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};

class CVoskMenuControlProgressItemType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlProgressItemType(const VoskString& name = VoskString("ControlProgressItem"));
    ~CVoskMenuControlProgressItemType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
