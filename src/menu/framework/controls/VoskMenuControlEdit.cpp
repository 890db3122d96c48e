// Character wheel (see VoskMenuControlEdit.h).
#include "menu/framework/controls/VoskMenuControlEdit.h"

#include "app/input/VoskInputNames.h"
#include "menu/framework/controls/VoskMenuCharacterSet.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"

// Turns menu actions and typed keys into movements of a character wheel and edits of a label's
// text. Turning changes m_kCurrentItem, whose changes are animated by a second animation manager,
// with Range giving the frames and the time. Select and typed keys both end in SelectCharacter,
// which runs the select events and then edits the label. m_cLastChar is shared with those events:
// it carries the character to them and a veto back.
VoskMenuImplementTypeRecord(CVoskMenuControlEdit, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlEditType, CVoskMenuControlInteractiveType);

bool CVoskMenuAnimationEditRef::Range(CVoskGameObject* owner, std::int32_t& start, std::int32_t& end,
                                      float& duration) const
{
    auto* edit = static_cast<CVoskMenuControlEdit*>(owner);
    // Indices rather than characters are scrolled, so both ends depend on the current "Items"; a
    // character not on the wheel gives -1. When looping, VoskMenuScrollWrap may adjust them before
    // they become frames.
    std::int64_t from = edit->IndexOfChar(GetFrom());
    std::int64_t to = edit->IndexOfChar(GetTo());
    if (edit->GetLooping().GetRequested())
        VoskMenuScrollWrap(from, to, edit->GetItems().GetRequested().GetLength());
    start = VoskMenuScrollFrame(from);
    end = VoskMenuScrollFrame(to);
    duration = VoskMenuScrollSeconds(edit->GetScrollTime().GetRequested());
    return true;
}

// The manager is declared ahead of m_kCarousel and m_kCurrentItem in the class, so it exists when
// they are given its pointer. Members are built in declaration order, so moving it below them
// would break this.
CVoskMenuControlEdit::CVoskMenuControlEdit(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_spCarouselAnimations(new CVoskMenuAnimationManager),
      m_kBackSpace("BackSpace", '~', false), m_kCarousel("Carousel", m_spCarouselAnimations.Get()),
      m_kCurrentItem("CurrentItem", 'A', m_spCarouselAnimations.Get()),
      m_kItems("Items", VoskString(kMenuDefaultCharacters), false), m_kLabel("Label", false),
      m_kLooping("Looping", true, false), m_kScrollTime("ScrollTime", 0.1f, false)
{
    for (CVoskMenuPropertyBase* property : std::initializer_list<CVoskMenuPropertyBase*>{
             &m_kBackSpace, &m_kCarousel, &m_kCurrentItem, &m_kItems, &m_kLabel, &m_kLooping, &m_kScrollTime})
        property->SetOwner(this);
}

CVoskMenuControlEdit::~CVoskMenuControlEdit() { m_spCarouselAnimations->Clear(); }

void CVoskMenuControlEdit::OnPropertiesRead(CVoskIniSection*)
{
    // The character read from the node text, which takes no request of its
    // own.
    m_kCurrentItem.QueueIdle(m_kCurrentItem.GetRequested());
}

void CVoskMenuControlEdit::UnlinkAll()
{
    m_spCarouselAnimations->Clear();
    m_spCarouselAnimations->SetNode(nullptr);
    CVoskMenuControlInteractive::UnlinkAll();
}

void CVoskMenuControlEdit::Update(const CVoskGameFrameContext& context)
{
    // Handlers run by either manager may remove the control.
    CVoskGameObjectWeak self(this);
    CVoskMenuControlInteractive::Update(context);
    if (!self.Get())
        return;
    // The local reference keeps the manager alive until its Update returns, even if a handler
    // destroys the control and its member with it.
    CVoskRCPtr<CVoskMenuAnimationManager> wheel(m_spCarouselAnimations);
    wheel->Update(context);
}

std::int32_t CVoskMenuControlEdit::IndexOfChar(char c) const
{
    return VoskMenuIndexOfChar(m_kItems.GetRequested(), c);
}

void CVoskMenuControlEdit::TurnTo(char c)
{
    const std::int32_t index = IndexOfChar(c);
    // The wheel's own spelling is stored, not c: with "ABC", turning to 'a' sets 'A'.
    if (index >= 0)
        m_kCurrentItem.Set(m_kItems.GetRequested().GetChars()[index]);
}

bool CVoskMenuControlEdit::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    if (action == ACTION_LEFT || action == ACTION_RIGHT) {
        const VoskString items = m_kItems.GetRequested();
        const std::int32_t length = items.GetLength();
        // With no characters the action still counts as handled, so it does not reach the base
        // class.
        if (length == 0)
            return true;
        // With three characters, left from index 0 gives -1, which becomes 2 when looping and 0
        // otherwise. A current character not on the wheel counts as -1, so right gives 0 and
        // looping left gives -2, then 1.
        std::int32_t j = IndexOfChar(m_kCurrentItem.GetRequested()) + (action == ACTION_LEFT ? -1 : 1);
        if (j < 0)
            j = m_kLooping.GetRequested() ? j + length : 0;
        else if (j >= length)
            j = m_kLooping.GetRequested() ? 0 : length - 1;
        // From a character not on the wheel with fewer than two characters
        // the rule above lands outside the set: start at its first.
        if (j < 0 || j >= length)
            j = 0;
        m_kCurrentItem.Set(items.GetChars()[j]);
        return true;
    }
    if (action == ACTION_SELECT) {
        SelectCharacter(m_kCurrentItem.GetRequested());
        return true;
    }
    return CVoskMenuControlInteractive::OnActionPressed(action, extra);
}

bool CVoskMenuControlEdit::HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    const char c = VoskMenuKeyCharacter(device, key, shift, m_kBackSpace.GetRequested());
    const std::int32_t index = IndexOfChar(c);
    if (index < 0)
        return CVoskMenuControlInteractive::HandleInputEvent(device, key, shift);
    CVoskGameObjectWeak self(this);
    // Comparing indices leaves the wheel still when only the case differs: typing 'a' over 'A'
    // turns nothing, yet c goes on to be typed as 'a'.
    if (IndexOfChar(m_kCurrentItem.GetRequested()) != index)
        m_kCurrentItem.Set(m_kItems.GetRequested().GetChars()[index]);
    if (self.Get())
        SelectCharacter(c);
    return true;
}

void CVoskMenuControlEdit::SelectCharacter(char c)
{
    const std::int32_t index = IndexOfChar(c);
    if (index < 0)
        return;
    const char onWheel = m_kItems.GetRequested().GetChars()[index];
    m_cLastChar = onWheel;
    CVoskGameObjectWeak self(this);
    InvokeMenuEvents(m_kSelectEvents, this, this);
    // A handler can stop the typing but not replace the character: if it sets another one from the
    // wheel, c is still typed and m_cLastChar is put back below.
    if (!self.Get() || !HasChar(m_cLastChar))
        return; // removed, or the character was vetoed
    m_cLastChar = onWheel;
    auto* label =
        VoskMenuCast<CVoskMenuControlLabel>(m_kLabel.GetControl(CVoskMenuPropertyControl::REQUESTED));
    // Without a label the select events have already run; only the text edit is skipped.
    if (!label)
        return;
    VoskString text = label->GetText().GetRequested();
    // The backspace character must be in "Items" as well, since the lookup at the top returns
    // before this point otherwise.
    if (VoskMenuSameChar(c, m_kBackSpace.GetRequested())) {
        if (text.GetLength() == 0)
            return;
        text = text.Mid(0, text.GetLength() - 1);
    } else {
        text += c;
    }
    label->GetText().Set(text);
    label->UpdateText();
}

CVoskMenuControlEditType::CVoskMenuControlEditType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}
CVoskMenuControlEditType::~CVoskMenuControlEditType() = default;
CVoskMenuControl* CVoskMenuControlEditType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlEdit(name, this);
}
