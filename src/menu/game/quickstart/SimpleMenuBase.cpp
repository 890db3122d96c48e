// The base of concrete simple menus (see SimpleMenuBase.h).
#include "menu/game/quickstart/SimpleMenuBase.h"

#include "app/frame/Application.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "menu/game/quickstart/SimpleMenuState.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Runs a text menu from start to end around one shared definition. Starting creates the
// definition, lets the concrete menu fill it and load its saved texts, and only then hands it to
// the sub state that shows it. Each update watches that sub state, and once it has finished the
// choices are applied and saved from the same definition. The helpers build lines and read them
// back by their current text, so that text is what passes between the screen, the settings and the
// concrete menu.
CApplication* MenuApp() { return dynamic_cast<CApplication*>(GetApplication()); }

bool TextIs(const VoskString& text, const char* word)
{
    return VoskCompareText(text.GetChars(), word, 0) == 0;
}

} // namespace

CSimpleMenuBase::CSimpleMenuBase(const VoskString& name, std::uint32_t id) : CAppState(name, id) {}

// The definition is counted and may be held elsewhere after this state is gone, so its lines must
// not keep a pointer to it.
CSimpleMenuBase::~CSimpleMenuBase()
{
    if (m_spDefinition.IsValid())
        m_spDefinition->ClearOwner(this);
}

CVoskIniFile* CSimpleMenuBase::MainSettings()
{
    CApplication* app = MenuApp();
    return app ? app->GetMainSettings() : nullptr;
}

CVoskIniSection* CSimpleMenuBase::GetSettingsSection()
{
    CVoskIniFile* settings = MainSettings();
    // The name returned by GetIniSection is a temporary that lives until the end of this
    // statement, long enough for the lookup.
    return settings ? settings->GetSection(GetIniSection().GetChars()) : nullptr;
}

void CSimpleMenuBase::OnStart()
{
    m_fontName = VoskString("ArialSmall");
    m_bitmapName = VoskString("Menu.tga");
    if (CVoskIniSection* section = GetSettingsSection()) {
        m_fontName = section->GetOrAddString("Font", m_fontName);
        m_bitmapName = section->GetOrAddString("Bitmap", m_bitmapName);
    }
    // A second start without a stop would otherwise leave the old definition's lines pointing
    // here.
    if (m_spDefinition.IsValid())
        m_spDefinition->ClearOwner(this);
    // Must exist before BuildMenu, which reaches it through GetMenuDef.
    m_spDefinition = new CSimpleMenuDef(GetTitle());
    BuildMenu();
    // Comes after BuildMenu, since the lines must exist to receive saved texts, and before the
    // menu state is made from the definition.
    LoadSettings();
    CSimpleMenuDefState* state = new CSimpleMenuDefState(m_spDefinition.Get(), 0);
    state->SetFontName(m_fontName);
    state->SetBitmapName(m_bitmapName);
    state->SetNote(m_note);
    SetSubState(state);
}

void CSimpleMenuBase::OnStop()
{
    // Cut the links first: the sub state was given the definition too and is let go only below.
    if (m_spDefinition.IsValid())
        m_spDefinition->ClearOwner(this);
    m_spDefinition = nullptr;
    SetSubState(nullptr);
}

void CSimpleMenuBase::DoUpdate()
{
    CAppState::DoUpdate();
    CAppState* menu = GetSubState();
    if (!menu || !menu->IsFinished())
        return;
    SetFinished(true);
    ApplySettings();
    SaveSettings();
}

CSimpleMenuDefItem* CSimpleMenuBase::CreateListItem(const CVoskIntPairList& pairs)
{
    auto* item = new CSimpleMenuDefItem(pairs.GetName());
    // The first choice is recognised by the list still being empty, not by i being 0. With a null
    // pair at 0 and a valid one at 1, the valid one still becomes current.
    for (std::uint32_t i = 0; i < pairs.GetSize(); ++i)
        if (const CVoskIntPair* pair = pairs.GetAt(i))
            item->AddChoice(pair->GetName(), pair->GetId(), item->GetChoices().GetSize() == 0);
    return item;
}

CSimpleMenuDefItem* CSimpleMenuBase::CreateNumberItem(const VoskString& name, std::int32_t count,
                                                      std::int32_t first)
{
    auto* item = new CSimpleMenuDefItem(name);
    for (std::int32_t i = 0; i < count; ++i) {
        // Added in 64 bits so that the sum itself cannot overflow. A count of 3 from 5 gives the
        // choices 5, 6 and 7; a count of 0 or less gives a line without choices.
        const std::int32_t value = static_cast<std::int32_t>(std::int64_t(first) + i);
        item->AddChoice(VoskString::Format("%d", value), value, i == 0);
    }
    return item;
}

CSimpleMenuDefItem* CSimpleMenuBase::CreateStringListItem(const VoskString& name,
                                                          const CVoskArray<VoskString>& strings)
{
    auto* item = new CSimpleMenuDefItem(name);
    // These choices carry the value 0, so only their texts tell them apart.
    for (std::uint32_t i = 0; i < strings.GetSize(); ++i)
        item->AddChoice(strings[i], i == 0);
    return item;
}

CSimpleMenuDefItem* CSimpleMenuBase::CreateYesNoItem(const VoskString& name)
{
    auto* item = new CSimpleMenuDefItem(name);
    item->AddChoice(VoskString("Yes"), true);
    // Each current choice replaces the line's text, so the last one added wins and the line starts
    // on "No".
    item->AddChoice(VoskString("No"), true);
    return item;
}

CSimpleMenuDefItem* CSimpleMenuBase::CreateOnOffItem(const VoskString& name)
{
    auto* item = new CSimpleMenuDefItem(name);
    item->AddChoice(VoskString("On"), true);
    // Wins over "On" in the same way, being added last.
    item->AddChoice(VoskString("Off"), true);
    return item;
}

bool CSimpleMenuBase::IsItemOn(const CSimpleMenuDefItem* item)
{
    return item && (TextIs(item->GetText(), "Yes") || TextIs(item->GetText(), "On"));
}

// A null line also gives 0, so an id of 0 in the list cannot be told from no match.
std::int32_t CSimpleMenuBase::GetChoiceId(const CSimpleMenuDefItem* item, const CVoskIntPairList& pairs)
{
    if (!item)
        return 0;
    const std::int32_t index = pairs.FindIndexByName(item->GetText().GetChars());
    if (index < 0 || !pairs.GetAt(static_cast<std::uint32_t>(index)))
        return 0;
    return pairs.GetAt(static_cast<std::uint32_t>(index))->GetId();
}

std::int32_t CSimpleMenuBase::GetItemInt(const CSimpleMenuDefItem* item)
{
    if (!item)
        return 0;
    // As atoi reads it, but a number too large for 32 bits is held at the
    // end of the range instead of being undefined.
    errno = 0;
    // "12 laps" gives 12, and "3000000000" is held at 2147483647.
    const long long value = std::strtoll(item->GetText().GetChars(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

VoskString CSimpleMenuBase::GetItemText(const CSimpleMenuDefItem* item)
{
    return item ? item->GetText() : VoskString();
}

void CSimpleMenuBase::LoadItemTexts(CSimpleMenuDefItem* const* items, std::uint32_t count)
{
    CVoskIniSection* section = GetSettingsSection();
    if (!section)
        return;
    // The line's name is its key in the section, so lines of one name share a setting. A stored
    // text is taken even if it is none of the line's choices; GetCurrentIndex then gives -1.
    for (std::uint32_t i = 0; i < count; ++i)
        if (CSimpleMenuDefItem* item = items[i])
            item->SetText(section->GetOrAddString(item->GetName().GetChars(), item->GetText()));
}

void CSimpleMenuBase::SaveItemTexts(CSimpleMenuDefItem* const* items, std::uint32_t count)
{
    CVoskIniSection* section = GetSettingsSection();
    if (!section)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        CSimpleMenuDefItem* item = items[i];
        if (!item)
            continue;
        // An existing entry is changed in place, so a second save does not add the key again.
        if (CVoskIniEntry* entry = section->FindEntry(item->GetName().GetChars()))
            entry->SetValue(item->GetText());
        else
            section->AddEntry(item->GetName().GetChars(), item->GetText().GetChars());
    }
    // The player's settings copy only; a settings file of the data set, or
    // one that could not be read, is never written.
    if (CApplication* app = MenuApp())
        app->SaveRootIni();
}
