// The description of a simple text menu before it is shown: a title and its
// lines, each a label with an optional list of choice texts and the choice
// now current. Concrete menus build one, the menu state shows it, and the
// chosen texts are read back from it when the menu ends.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppState;
class CSimpleMenuItem;

class CSimpleMenuDefItem : public CVoskRC {
public:
    explicit CSimpleMenuDefItem(const VoskString& name);
    // Unlinks the line shown for it, which may outlive it.
    ~CSimpleMenuDefItem() override;

    // Runs when the menu ends on this line; a plain line does nothing.
    virtual void OnSelect() {}

    // Appends a choice; with makeCurrent the line's text becomes it.
    void AddChoice(const VoskString& text, std::int32_t value, bool makeCurrent);
    void AddChoice(const VoskString& text, bool makeCurrent) { AddChoice(text, 0, makeCurrent); }

    void SetText(const VoskString& text) { m_text = text; }
    const VoskString& GetText() const { return m_text; }
    const VoskString& GetName() const { return m_name; }
    const VoskString& GetKey() const { return m_key; }
    // Set when the line's action is chosen; never cleared.
    void SetSelected(bool selected) { m_bSelected = selected; }
    bool IsSelected() const { return m_bSelected; }
    // Position of the text among the choices (compared exactly), or -1.
    std::int32_t GetCurrentIndex() const;

    const CVoskArray<VoskString>& GetChoices() const { return m_choices; }
    const CVoskArray<std::int32_t>& GetValues() const { return m_values; }

    // The line shown for this item; empty until the menu is shown.
    CSimpleMenuItem* GetUiItem() const { return m_spUiItem.Get(); }
    void SetUiItem(CSimpleMenuItem* item);

private:
    VoskString m_name;
    VoskString m_text;
    VoskString m_key;
    CVoskArray<std::int32_t> m_values;
    bool m_bSelected = false;
    CVoskArray<VoskString> m_choices;
    CVoskRCPtr<CSimpleMenuItem> m_spUiItem;
};

// Lines that end the menu with a result for the menu state that made them.
// The state is not owned: it clears the link when it lets go of the menu.
class CSimpleMenuDefItemOwned : public CSimpleMenuDefItem {
public:
    CSimpleMenuDefItemOwned(const VoskString& name, CAppState* owner)
        : CSimpleMenuDefItem(name), m_pkOwner(owner)
    {
    }
    CAppState* GetOwner() const { return m_pkOwner; }
    void ClearOwner() { m_pkOwner = nullptr; }

protected:
    void SetOwnerResult(std::uint32_t result);

private:
    CAppState* m_pkOwner;
};

// "Start" and "Back" end with result 0, "Quit" with 1.
class CSimpleMenuDefItemStart : public CSimpleMenuDefItemOwned {
public:
    using CSimpleMenuDefItemOwned::CSimpleMenuDefItemOwned;
    void OnSelect() override { SetOwnerResult(0); }
};

class CSimpleMenuDefItemBack : public CSimpleMenuDefItemOwned {
public:
    using CSimpleMenuDefItemOwned::CSimpleMenuDefItemOwned;
    void OnSelect() override { SetOwnerResult(0); }
};

class CSimpleMenuDefItemQuit : public CSimpleMenuDefItemOwned {
public:
    using CSimpleMenuDefItemOwned::CSimpleMenuDefItemOwned;
    void OnSelect() override { SetOwnerResult(1); }
};

class CSimpleMenuDef : public CVoskRC {
public:
    explicit CSimpleMenuDef(const VoskString& title) : m_title(title) {}
    ~CSimpleMenuDef() override;

    void AddItem(CSimpleMenuDefItem* item);
    // The first item whose key equals the text exactly, or null.
    CSimpleMenuDefItem* FindItem(const char* key) const;
    // Runs OnSelect of the first item whose selected flag is set; false when
    // none is.
    bool ActivateSelected();
    // Clears the owner link of every line that points at the state.
    void ClearOwner(const CAppState* owner);

    const VoskString& GetTitle() const { return m_title; }
    std::uint32_t GetItemCount() const { return m_items.GetSize(); }
    CSimpleMenuDefItem* GetItem(std::uint32_t index) const
    {
        return index < m_items.GetSize() ? m_items[index].Get() : nullptr;
    }

private:
    VoskString m_title;
    CVoskArray<CVoskRCPtr<CSimpleMenuDefItem>> m_items;
};
