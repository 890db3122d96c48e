// Slider (see VoskMenuControlSlider.h).
#include "menu/framework/controls/VoskMenuControlSlider.h"

#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuScrollRef.h"

#include <algorithm>

// Moves a thumb node along its keyframes to show a whole-number position. A key press or pointer
// pick sets the position property, whose QueueValue puts a CVoskMenuAnimationSliderRef on the
// thumb's own animation manager; Update then plays that queue after the control's own animations.
// The request reaches the slider through a weak reference, while the properties reach it through
// their owner. UnlinkAll drops the thumb manager, so code that uses it checks for null first.
VoskMenuImplementTypeRecord(CVoskMenuControlSlider, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlSliderType, CVoskMenuControlInteractiveType);

bool CVoskMenuPropertySliderThumb::Apply(const NiPointer<NiNode>& value)
{
    auto* slider = VoskMenuCast<CVoskMenuControlSlider>(GetOwner());
    // A null value is passed on too, so clearing "Thumb" also clears the manager's node.
    if (CVoskMenuAnimationManager* thumb = slider ? slider->GetThumbManager() : nullptr)
        thumb->SetNode(value.Get());
    return true;
}

void CVoskMenuPropertySliderPosition::QueueValue(const std::int32_t& value)
{
    auto* slider = VoskMenuCast<CVoskMenuControlSlider>(GetOwner());
    // GetRequested() still gives the value before this change, so quick steps join up: 2 to 3,
    // then 3 to 4.
    if (CVoskMenuAnimationManager* thumb = slider ? slider->GetThumbManager() : nullptr)
        thumb->Queue(new CVoskMenuAnimationSliderRef(slider, GetRequested(), value));
}

// The slider must not be null, as its position property is taken here; QueueValue calls this only
// after finding a slider with a thumb manager.
CVoskMenuAnimationSliderRef::CVoskMenuAnimationSliderRef(CVoskMenuControlSlider* slider, std::int32_t from,
                                                         std::int32_t to)
    : CVoskMenuAnimationPropertyRef<std::int32_t>(&slider->GetPosition(), to, false, false, true),
      m_kSlider(slider), m_iFrom(from), m_iTo(to)
{
}

CVoskMenuAnimationSliderRef::~CVoskMenuAnimationSliderRef() = default;

CVoskMenuAnimation* CVoskMenuAnimationSliderRef::GetAnimation()
{
    auto* slider = static_cast<CVoskMenuControlSlider*>(m_kSlider.Get());
    if (!slider)
        return nullptr;
    // "ScrollTime" is read at the first call, not when the step is queued.
    if (m_spAnimation.IsNull())
        m_spAnimation = new CVoskMenuAnimation(VoskString(), m_iFrom, m_iTo, slider->GetMoveDuration());
    return m_spAnimation.Get();
}

// --- Slider.

CVoskMenuControlSlider::CVoskMenuControlSlider(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_spThumb(new CVoskMenuAnimationManager),
      m_kCount("Count", 1, false), m_kPosition("Position", 0, true), m_kScrollTime("ScrollTime", 0.1f, false),
      m_kStateThumb("StateThumb", false), m_kThumb("Thumb", false)
{
    m_kCount.SetOwner(this);
    m_kPosition.SetOwner(this);
    m_kScrollTime.SetOwner(this);
    m_kStateThumb.SetOwner(this);
    m_kThumb.SetOwner(this);
}

CVoskMenuControlSlider::~CVoskMenuControlSlider()
{
    if (m_spThumb.IsValid())
        m_spThumb->Clear();
}

void CVoskMenuControlSlider::UnlinkAll()
{
    // Cleared before the release, because another counted pointer, such as the one in Update, may
    // keep the manager and its queue alive.
    if (m_spThumb.IsValid())
        m_spThumb->Clear();
    m_spThumb.Release();
    CVoskMenuControlInteractive::UnlinkAll();
}

// A "Count" of 0 or -3 gives 1, so the last position is never below 0 and the clamp in
// OnPointerPressed keeps valid bounds.
std::int32_t CVoskMenuControlSlider::GetPositionCount() const { return std::max(m_kCount.GetRequested(), 1); }

float CVoskMenuControlSlider::GetMoveDuration() const
{
    return VoskMenuScrollSeconds(m_kScrollTime.GetRequested());
}

void CVoskMenuControlSlider::Update(const CVoskGameFrameContext& context)
{
    // Handlers run by either manager may destroy the slider.
    CVoskGameObjectWeak self(this);
    CVoskMenuControlInteractive::Update(context);
    if (!self.Get())
        return;
    // The local counted pointer keeps the manager alive through its own update even if a handler
    // calls UnlinkAll. At rest, frames become seconds at 30 a second: position 6 puts the node at
    // 0.2.
    if (CVoskRCPtr<CVoskMenuAnimationManager> thumb(m_spThumb); thumb.IsValid()) {
        thumb->Update(context);
        if (!self.Get())
            return;
        // No movement plays: the thumb holds the frame of the position, over
        // whatever time the control's own animation gave its subtree.
        if (thumb->GetCurrent() == nullptr)
            if (NiAVObject* node = thumb->GetNode())
                node->Update(static_cast<float>(m_kPosition.GetTarget() / 30.0), true);
    }
    // Comes after the thumb's update, so this time stands if both reach the same node. Without an
    // animation manager the time is 0.
    if (NiNode* node = m_kStateThumb.GetRequested()) {
        const CVoskMenuAnimationManager* own = GetAnimationManager();
        node->Update(own ? own->GetCurrentTime() : 0.0f, true);
    }
}

bool CVoskMenuControlSlider::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    switch (action) {
    case ACTION_LEFT:
    case ACTION_RIGHT: {
        // Wide arithmetic: a position from data may sit at either end of the
        // 32-bit range.
        const std::int64_t at = m_kPosition.GetRequested();
        // With a count of 5, right from 4 stays at 4 and sets nothing, while right from a stray 9
        // comes back to 4.
        const std::int64_t next = action == ACTION_LEFT
                                      ? std::max<std::int64_t>(at - 1, 0)
                                      : std::min<std::int64_t>(at + 1, GetPositionCount() - 1);
        if (next != at)
            m_kPosition.Set(static_cast<std::int32_t>(next));
        return true;
    }
    case ACTION_UP:
    case ACTION_DOWN:
        VoskMenuMoveFocusForAction(GetWindow(), action);
        return true;
    default:
        return CVoskMenuControl::OnActionPressed(action, extra);
    }
}

bool CVoskMenuControlSlider::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    CVoskGameObjectWeak self(this);
    const CVoskMenuLevel* level = GetMenuLevel();
    std::int32_t picked = 0;
    // With a count of 5, a picked 9 becomes 4 and -2 becomes 0. If no number is found the position
    // stays, but focus is still taken.
    if (level && level->GetPointerNumber(GetName(), "Position", picked)) {
        // Held to the range: the position picks the thumb's frame.
        const std::int32_t at = std::clamp(picked, 0, GetPositionCount() - 1);
        if (at != m_kPosition.GetRequested())
            m_kPosition.Set(at);
    }
    if (self.Get())
        SetFocus(true);
    return false;
}

CVoskMenuControlSliderType::CVoskMenuControlSliderType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}

CVoskMenuControlSliderType::~CVoskMenuControlSliderType() = default;

CVoskMenuControl* CVoskMenuControlSliderType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlSlider(name, this);
}
