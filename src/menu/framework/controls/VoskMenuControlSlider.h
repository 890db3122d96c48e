// The slider: a focusable control with a position from 0 to "Count" - 1,
// changed by MenuLeft and MenuRight or by the pointer. A second animation
// manager moves the thumb node along its own keyframes, one frame per
// position: a change from p to q runs frames p to q in "ScrollTime" seconds,
// quick changes queue and play in order. While no movement plays, the thumb
// holds the frame of the current position every frame (the control's own
// animation sets the time of its whole subtree, the thumb's included).
#pragma once

#include "menu/framework/VoskMenuControlInteractive.h"

class CVoskMenuControlSlider;

// "Thumb": the node the thumb manager animates.
class CVoskMenuPropertySliderThumb : public CVoskMenuPropertyNode {
public:
    using CVoskMenuPropertyNode::CVoskMenuPropertyNode;
    bool Apply(const NiPointer<NiNode>& value) override;
};

// "Position": a change queues a thumb movement on the thumb manager rather
// than a transition of the control, and no idle.
class CVoskMenuPropertySliderPosition : public CVoskMenuPropertyInt {
public:
    using CVoskMenuPropertyInt::CVoskMenuPropertyInt;
    void QueueValue(const std::int32_t& value) override;
    void QueueIdle(const std::int32_t&) override {}
};

// One queued thumb movement: it starts and commits the "Position" change it
// carries, as every property change does, and plays the thumb from frame
// "from" to frame "to" in the slider's "ScrollTime".
class CVoskMenuAnimationSliderRef : public CVoskMenuAnimationPropertyRef<std::int32_t> {
public:
    CVoskMenuAnimationSliderRef(CVoskMenuControlSlider* slider, std::int32_t from, std::int32_t to);
    ~CVoskMenuAnimationSliderRef() override;

    // Made once, on first need; null once the slider has died.
    CVoskMenuAnimation* GetAnimation() override;

    std::int32_t GetFrom() const { return m_iFrom; }
    std::int32_t GetTo() const { return m_iTo; }

private:
    CVoskGameObjectWeak m_kSlider;
    std::int32_t m_iFrom;
    std::int32_t m_iTo;
    CVoskRCPtr<CVoskMenuAnimation> m_spAnimation;
};

class CVoskMenuControlSlider : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlSlider(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlSlider() override;

    // The control's animations and children, then the thumb, then the
    // "StateThumb" node at the time of the control's state animation.
    void Update(const CVoskGameFrameContext& context) override;
    void UnlinkAll() override;
    // Left and right step the position; up and down move the focus; others
    // go to the window.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;
    // Takes [Mouse] "Position" of the level's pointer text (held to the
    // slider's range), then the focus.
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;

    // "Count", at least 1.
    std::int32_t GetPositionCount() const;
    // "ScrollTime" as a movement's duration: 0 (the range's own length) for
    // a time below 0 or not finite.
    float GetMoveDuration() const;

    CVoskMenuAnimationManager* GetThumbManager() const { return m_spThumb.Get(); }
    CVoskMenuPropertyInt& GetCount() { return m_kCount; }
    CVoskMenuPropertySliderPosition& GetPosition() { return m_kPosition; }
    const CVoskMenuPropertySliderPosition& GetPosition() const { return m_kPosition; }
    CVoskMenuPropertyFloat& GetScrollTime() { return m_kScrollTime; }
    CVoskMenuPropertyNode& GetStateThumb() { return m_kStateThumb; }
    CVoskMenuPropertySliderThumb& GetThumb() { return m_kThumb; }

private:
    CVoskRCPtr<CVoskMenuAnimationManager> m_spThumb;
    CVoskMenuPropertyInt m_kCount;
    CVoskMenuPropertySliderPosition m_kPosition;
    CVoskMenuPropertyFloat m_kScrollTime;
    CVoskMenuPropertyNode m_kStateThumb;
    CVoskMenuPropertySliderThumb m_kThumb;
};

class CVoskMenuControlSliderType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlSliderType(const VoskString& name = VoskString("ControlSlider"));
    ~CVoskMenuControlSliderType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
