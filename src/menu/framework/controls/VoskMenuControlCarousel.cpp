// Carousels (see VoskMenuControlCarousel.h).
#include "menu/framework/controls/VoskMenuControlCarousel.h"

#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <algorithm>

// Implements three selectors whose current item moves with the left and right actions. The plain
// one requests each item it passes, the simple one scrolls a strip with a second animation
// manager, and the text one shows the current item's string through a text generator. All three
// get their next item from VoskMenuCarouselTarget and work from requested values, so quick presses
// build on each other even while an animation is running. Setting a property can run handlers that
// remove the carousel, hence the weak handles.
VoskMenuImplementTypeRecord(CVoskMenuControlCarousel, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlCarouselSimple, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlCarouselText, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlCarouselType, CVoskMenuControlInteractiveType);
VoskMenuImplementTypeRecord(CVoskMenuControlCarouselSimpleType, CVoskMenuControlInteractiveType);
VoskMenuImplementTypeRecord(CVoskMenuControlCarouselTextType, CVoskMenuControlInteractiveType);

namespace {

// The step of a direction action: -1 left, +1 right, 0 for other actions.
std::int32_t CarouselStepOf(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_LEFT)
        return -1;
    if (action == CVoskMenuControl::ACTION_RIGHT)
        return 1;
    return 0;
}

// "ClickLeft" or "ClickRight" on the control's own animations, then its idle.
void QueueCarouselClick(CVoskMenuControl* control, std::int32_t step)
{
    CVoskMenuAnimationManager* manager = control->GetAnimationManager();
    // Without a manager only the click animation is missed; the item is set by the caller.
    if (!manager)
        return;
    manager->Queue(
        new CVoskMenuAnimationNameRef(VoskString(step < 0 ? "ClickLeft" : "ClickRight"), false, false, true));
    manager->Queue(new CVoskMenuAnimationControlRef(control, true, true, false));
}

} // namespace

std::int32_t VoskMenuCarouselTarget(std::int32_t current, std::int32_t count, bool looping, std::int32_t step)
{
    // Callers take -1 as "no item to go to".
    if (count <= 0)
        return -1;
    // Added in 64 bits, so a current item near the 32-bit limits cannot overflow.
    std::int64_t target = static_cast<std::int64_t>(current) + step;
    // With 5 items, a step of 1 from item 4 gives 0 when looping and 4 otherwise; a step of -1
    // from item 0 gives 4 or 0. A larger step past the end is not carried over: 3 plus 4 also
    // lands on 0 when looping. A current item outside the range is brought back inside.
    if (target < 0)
        target = looping ? count - 1 : 0;
    else if (target >= count)
        target = looping ? 0 : count - 1;
    return static_cast<std::int32_t>(target);
}

std::int32_t VoskMenuPointerItem(CVoskMenuControl* control)
{
    // The level keeps the pointer's numbers under the control's name. The item found is not
    // checked against the item count here, so callers must test its range.
    const CVoskMenuLevel* level = control ? control->GetMenuLevel() : nullptr;
    std::int32_t item = -1;
    if (!level || !level->GetPointerNumber(control->GetName(), "Item", item))
        return -1;
    return item;
}

// --- Plain carousel.

CVoskMenuControlCarousel::CVoskMenuControlCarousel(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_kCurrentItem("CurrentItem", 0, true),
      m_kItemCount("ItemCount", 1, false), m_kLooping("Looping", true, false)
{
    m_kCurrentItem.SetOwner(this);
    m_kItemCount.SetOwner(this);
    m_kLooping.SetOwner(this);
}

CVoskMenuControlCarousel::~CVoskMenuControlCarousel() = default;

void CVoskMenuControlCarousel::GetStateName(VoskString& out, std::int32_t which) const
{
    // The invisible state carries no item suffix, so one name serves for all items.
    if (!GetVisible().Get(which)) {
        out = kMenuStateInvisible;
        return;
    }
    CVoskMenuControlInteractive::GetStateName(out, which);
    // Item 3 adds "_ITEM3" to the base class's state name, which gives each item its own set of
    // states.
    out = VoskString::Format("%s_%s%d", out.GetChars(), "ITEM", m_kCurrentItem.Get(which));
}

bool CVoskMenuControlCarousel::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    if (const std::int32_t step = CarouselStepOf(action)) {
        const std::int32_t target = VoskMenuCarouselTarget(
            m_kCurrentItem.GetRequested(), m_kItemCount.GetRequested(), m_kLooping.GetRequested(), step);
        if (target >= 0)
            StepTo(target);
        // Left and right are handled here even when there are no items or the end has been
        // reached.
        return true;
    }
    return CVoskMenuControlInteractive::OnActionPressed(action, extra);
}

void CVoskMenuControlCarousel::StepTo(std::int32_t target)
{
    const std::int64_t n = m_kItemCount.GetRequested();
    if (target < 0 || target >= n)
        return;
    // A step's handlers may remove the carousel.
    CVoskGameObjectWeak self(this);
    // Requests the items from one end to the other, both included, in either direction: from 3 to
    // 1 it sets 3, 2, 1 and stops at 0. The handle is tested before each item because the last Set
    // may have removed the carousel.
    auto run = [this, &self](std::int64_t from, std::int64_t to) {
        const std::int64_t direction = to >= from ? 1 : -1;
        for (std::int64_t item = from; self.Get() && item != to + direction; item += direction)
            m_kCurrentItem.Set(static_cast<std::int32_t>(item));
    };
    const std::int64_t cur = m_kCurrentItem.GetRequested();
    if (cur < 0 || cur >= n) {
        // From outside the items (a node text can set any number): one step.
        m_kCurrentItem.Set(target);
        return;
    }
    const std::int64_t dist = target > cur ? target - cur : cur - target;
    if (dist == 0)
        return;
    // Goes over the end only when that is strictly shorter. With 10 items, 8 to 1 is 7 steps
    // straight and 3 steps round, so it wraps; on a tie it goes straight.
    const bool wraps = m_kLooping.GetRequested() && n - dist < dist;
    // A long run in one step: a request pair per passed item would fill the
    // animation queue and leave the carousel short of the target for good.
    if ((wraps ? n - dist : dist) > kMaxSteppedItems) {
        m_kCurrentItem.Set(target);
        return;
    }
    if (wraps) {
        if (target < cur) {
            // With 10 items, going from 8 to 1 sets 9, then 0 and 1. The test matters at item 9,
            // where run(10, 9) would count down from an item 10 that does not exist.
            if (cur + 1 <= n - 1)
                run(cur + 1, n - 1);
            run(0, target);
        } else {
            // The mirror case: 1 to 8 of 10 sets 0, then 9 and 8. At item 0 the first run is left
            // out, as it would begin at -1.
            if (cur - 1 >= 0)
                run(cur - 1, 0);
            run(n - 1, target);
        }
        return;
    }
    // Starts next to the current item, which is already requested: 2 to 5 sets 3, 4 and 5.
    run(target > cur ? cur + 1 : cur - 1, target);
}

// --- Simple carousel.

bool CVoskMenuAnimationCarouselRef::Range(CVoskGameObject* owner, std::int32_t& start, std::int32_t& end,
                                          float& duration) const
{
    // The cast is unchecked: this reference may be queued only for a simple carousel.
    auto* carousel = static_cast<CVoskMenuControlCarouselSimple*>(owner);
    const std::int64_t frames = carousel->GetFramesPerItem().GetRequested();
    // No frames per item: nothing scrolls (the change commits at once).
    if (frames <= 0)
        return false;
    std::int64_t from = GetFrom();
    std::int64_t to = GetTo();
    // Works on item numbers, so it must come before they are multiplied into frames.
    if (carousel->GetLooping().GetRequested())
        VoskMenuScrollWrap(from, to, carousel->GetItemCount().GetRequested());
    // With 10 frames per item, item 2 stands for frame 20. The product is formed in 64 bits, so
    // large item numbers do not overflow a 32-bit value.
    start = VoskMenuScrollFrame(from * frames);
    end = VoskMenuScrollFrame(to * frames);
    duration = VoskMenuScrollSeconds(carousel->GetScrollTime().GetRequested());
    return true;
}

bool CVoskMenuPropertyCarousel::Apply(const NiPointer<NiNode>& node)
{
    // Applying the property points the strip's manager at the new node, so the scrolling plays
    // there and not on the control's own node.
    m_pkManager->SetNode(node.Get());
    return true;
}

// Carousel and CurrentItem receive the strip manager's pointer in the initializer list. Members
// are initialized in the order of their declaration, so the manager must stay declared before both
// properties.
CVoskMenuControlCarouselSimple::CVoskMenuControlCarouselSimple(const VoskString& name,
                                                               CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_spCarouselAnimations(new CVoskMenuAnimationManager),
      m_kCarousel("Carousel", m_spCarouselAnimations.Get()),
      m_kCurrentItem("CurrentItem", 0, m_spCarouselAnimations.Get()),
      m_kFramesPerItem("FramesPerItem", 1, false), m_kItemCount("ItemCount", 1, false),
      m_kLooping("Looping", true, false), m_kScrollTime("ScrollTime", 0.1f, false)
{
    for (CVoskMenuPropertyBase* property : std::initializer_list<CVoskMenuPropertyBase*>{
             &m_kCarousel, &m_kCurrentItem, &m_kFramesPerItem, &m_kItemCount, &m_kLooping, &m_kScrollTime})
        property->SetOwner(this);
}

// The body runs before the members are destroyed, so queued animations are dropped while the
// properties still exist.
CVoskMenuControlCarouselSimple::~CVoskMenuControlCarouselSimple() { m_spCarouselAnimations->Clear(); }

void CVoskMenuControlCarouselSimple::OnPropertiesRead(CVoskIniSection*)
{
    // The item read from the node text, which takes no request of its own.
    m_kCurrentItem.QueueIdle(m_kCurrentItem.GetRequested());
}

void CVoskMenuControlCarouselSimple::UnlinkAll()
{
    // The strip's manager belongs to this class, so it is emptied and let go of its node here,
    // before the base class unlinks the rest.
    m_spCarouselAnimations->Clear();
    m_spCarouselAnimations->SetNode(nullptr);
    CVoskMenuControlInteractive::UnlinkAll();
}

void CVoskMenuControlCarouselSimple::Update(const CVoskGameFrameContext& context)
{
    // Handlers run by either manager may remove the carousel.
    CVoskGameObjectWeak self(this);
    // The counted copy keeps the manager alive through its own Update, even if a handler removes
    // the carousel in the middle of it.
    if (CVoskRCPtr<CVoskMenuAnimationManager> own(GetAnimationManager()); own.IsValid()) {
        own->Update(context);
        if (!self.Get())
            return;
    }
    // Updated after the control's own manager and held in the same way.
    CVoskRCPtr<CVoskMenuAnimationManager> strip(m_spCarouselAnimations);
    strip->Update(context);
    if (!self.Get())
        return;
    // Calls CVoskGameObject directly, past the classes in between, since the control's own manager
    // has already been updated above.
    CVoskGameObject::Update(context);
}

bool CVoskMenuControlCarouselSimple::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    CVoskGameObjectWeak self(this);
    const std::int32_t item = VoskMenuPointerItem(this);
    // The requested item is not requested again, which would queue a needless scroll. The focus is
    // taken below even when the pointer is on no valid item.
    if (item >= 0 && item < m_kItemCount.GetRequested() && item != m_kCurrentItem.GetRequested())
        m_kCurrentItem.Set(item);
    if (self.Get())
        SetFocus(true);
    return false;
}

bool CVoskMenuControlCarouselSimple::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    const std::int32_t step = CarouselStepOf(action);
    if (!step)
        return CVoskMenuControlInteractive::OnActionPressed(action, extra);
    CVoskGameObjectWeak self(this);
    const std::int32_t target = VoskMenuCarouselTarget(
        m_kCurrentItem.GetRequested(), m_kItemCount.GetRequested(), m_kLooping.GetRequested(), step);
    if (target >= 0)
        m_kCurrentItem.Set(target);
    // The click animation also plays when the item could not move, for example at the last item
    // without looping.
    if (self.Get())
        QueueCarouselClick(this, step);
    return true;
}

// --- Text carousel.

CVoskMenuControlCarouselText::CVoskMenuControlCarouselText(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_spGenerator(new CVoskMenuTextGenerator(name)),
      m_kCurrentItem("CurrentItem", 0, true), m_kItemCount("ItemCount", 1, false),
      m_kLooping("Looping", true, false), m_kTextNode("TextNode", false)
{
    m_kCurrentItem.SetOwner(this);
    m_kItemCount.SetOwner(this);
    m_kLooping.SetOwner(this);
    m_kSettings.SetOwner(this);
    m_kTextNode.SetOwner(this);
    m_kSettings.InitGenerator(*m_spGenerator);
}

CVoskMenuControlCarouselText::~CVoskMenuControlCarouselText() = default;

void CVoskMenuControlCarouselText::OnPropertiesRead(CVoskIniSection* section)
{
    // Emptied first, so reading the properties again replaces the texts instead of adding to them.
    m_aItemTexts.RemoveAll(true);
    m_aItemTextIds.RemoveAll(true);
    std::int32_t count = m_kItemCount.GetRequested();
    constexpr std::int32_t kMaxItems = static_cast<std::int32_t>(CVoskArray<VoskString>::kMaxCount);
    // The limit applies to the texts only: ItemCount keeps its value, and UpdateText shows items
    // without a stored text as empty.
    if (count > kMaxItems) {
        VoskLevelLog("Text carousel '%s': %d items asked, texts are read for the first %d",
                     GetName().GetChars(), count, kMaxItems);
        count = kMaxItems;
    }
    // Three items read Text0 to Text2 and TextID0 to TextID2. Each pass adds to both lists, so one
    // index serves for both; a missing text is empty and a missing id is -1. A count of zero or
    // less reads nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        const VoskString text =
            CVoskIniSection::QueryString(section, VoskString::Format("Text%d", i).GetChars(), "");
        const std::int32_t id =
            CVoskIniSection::QueryInt(section, VoskString::Format("TextID%d", i).GetChars(), -1);
        if (!m_aItemTexts.Add(text) || !m_aItemTextIds.Add(id))
            break;
    }
    // The generator gets its node before the first text is applied to it.
    m_spGenerator->AttachToNode(m_kTextNode.GetRequested().Get());
    UpdateText();
}

void CVoskMenuControlCarouselText::UpdateText()
{
    // Uses the requested item, so the text changes with the request and does not wait for an
    // animation to finish.
    const std::int32_t item = m_kCurrentItem.GetRequested();
    // The index must lie within the stored texts as well as ItemCount, as either can be the
    // smaller. Otherwise an empty text with id -1 is applied, which replaces the last item's text.
    const bool shown = item >= 0 && static_cast<std::uint32_t>(item) < m_aItemTexts.GetSize() &&
                       item < m_kItemCount.GetRequested();
    m_kSettings.Apply(*m_spGenerator, shown ? m_aItemTexts[static_cast<std::uint32_t>(item)] : VoskString(),
                      shown ? m_aItemTextIds[static_cast<std::uint32_t>(item)] : -1);
}

void CVoskMenuControlCarouselText::SetCurrentItem(std::int32_t item)
{
    // An item outside the range is ignored, not moved to the nearest valid one.
    if (item < 0 || item >= m_kItemCount.GetRequested())
        return;
    CVoskGameObjectWeak self(this);
    m_kCurrentItem.Set(item);
    if (self.Get())
        UpdateText();
}

void CVoskMenuControlCarouselText::SetItems(const std::vector<VoskString>& texts,
                                            const std::vector<std::int32_t>& textIds)
{
    m_aItemTexts.RemoveAll(true);
    m_aItemTextIds.RemoveAll(true);
    std::int32_t count = 0;
    // A short id list is filled up with -1: three texts with one id give that id, -1 and -1. Ids
    // beyond the last text are ignored.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!m_aItemTexts.Add(texts[i]) || !m_aItemTextIds.Add(i < textIds.size() ? textIds[i] : -1))
            break;
        ++count;
    }
    CVoskGameObjectWeak self(this);
    // Set after both lists are filled, so handlers run by the change find the new texts. The count
    // covers only the items that were stored.
    m_kItemCount.Set(count);
    const std::int32_t current = m_kCurrentItem.GetRequested();
    // A current item that the new list does not reach goes back to the first: item 5 of a list of
    // 3 becomes 0.
    if (current < 0 || current >= count)
        m_kCurrentItem.Set(0);
    if (self.Get())
        UpdateText();
}

bool CVoskMenuControlCarouselText::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    CVoskGameObjectWeak self(this);
    const std::int32_t item = VoskMenuPointerItem(this);
    if (item >= 0 && item < m_kItemCount.GetRequested()) {
        // Clicking the current item makes no new request, but its text is still applied again.
        if (item != m_kCurrentItem.GetRequested())
            m_kCurrentItem.Set(item);
        if (self.Get())
            UpdateText();
    }
    // Tested again because the item change may have removed the carousel; the focus is taken even
    // without a valid item.
    if (self.Get())
        SetFocus(true);
    return false;
}

bool CVoskMenuControlCarouselText::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    const std::int32_t step = CarouselStepOf(action);
    if (!step)
        return CVoskMenuControlInteractive::OnActionPressed(action, extra);
    CVoskGameObjectWeak self(this);
    const std::int32_t target = VoskMenuCarouselTarget(
        m_kCurrentItem.GetRequested(), m_kItemCount.GetRequested(), m_kLooping.GetRequested(), step);
    // At the end of a list that does not loop the target equals the current item, so nothing is
    // requested, yet the click animation below still plays.
    if (target >= 0 && target != m_kCurrentItem.GetRequested()) {
        m_kCurrentItem.Set(target);
        if (self.Get())
            UpdateText();
    }
    if (self.Get())
        QueueCarouselClick(this, step);
    return true;
}

// --- Types.

CVoskMenuControlCarouselType::CVoskMenuControlCarouselType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}
CVoskMenuControlCarouselType::~CVoskMenuControlCarouselType() = default;
// The three factories differ only in the carousel class they make; each passes itself to the new
// control as its type object.
CVoskMenuControl* CVoskMenuControlCarouselType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlCarousel(name, this);
}

CVoskMenuControlCarouselSimpleType::CVoskMenuControlCarouselSimpleType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}
CVoskMenuControlCarouselSimpleType::~CVoskMenuControlCarouselSimpleType() = default;
CVoskMenuControl* CVoskMenuControlCarouselSimpleType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlCarouselSimple(name, this);
}

CVoskMenuControlCarouselTextType::CVoskMenuControlCarouselTextType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}
CVoskMenuControlCarouselTextType::~CVoskMenuControlCarouselTextType() = default;
CVoskMenuControl* CVoskMenuControlCarouselTextType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlCarouselText(name, this);
}
