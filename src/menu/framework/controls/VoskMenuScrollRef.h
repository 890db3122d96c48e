// Scrolled nodes: a control whose value is shown by scrolling a separate
// scene node (a carousel's strip of items, a character wheel) keeps a second
// animation manager for that node. Its value property queues its changes
// there: each step is a request that starts and commits the change like any
// property request and plays a range of the scrolled node's keyframes built
// for the step; the idle after it holds the node on the value's frame.
#pragma once

#include "menu/framework/VoskMenuAnimation.h"
#include "menu/framework/VoskMenuProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

template <class T>
class CVoskMenuAnimationScrollRef : public CVoskMenuAnimationRef {
public:
    CVoskMenuAnimationScrollRef(CVoskMenuProperty<T>* property, const T& from, const T& to, bool loop,
                                bool yield, bool hurry)
        : CVoskMenuAnimationRef(loop, yield, hurry), m_pkProperty(property),
          m_kOwner(VoskMenuPropertyOwnerObject(property)), m_kFrom(from), m_kTo(to)
    {
    }

    // A step (from differs from to) starts the change to its end value and
    // commits it when it stops; an idle changes nothing.
    void OnStart() override
    {
        if (IsStep() && m_kOwner.Get())
            m_pkProperty->StartChange(m_kTo);
    }
    void OnStop() override
    {
        if (IsStep() && m_kOwner.Get())
            m_pkProperty->Commit();
    }
    // A new unnamed range each time, from the owner's settings as they are
    // now; none once the owner has died or when the owner shows nothing.
    CVoskMenuAnimation* GetAnimation() override
    {
        m_spAnimation.Release();
        std::int32_t start = 0;
        std::int32_t end = 0;
        float duration = 0.0f;
        if (CVoskGameObject* owner = m_kOwner.Get(); owner && Range(owner, start, end, duration))
            m_spAnimation = new CVoskMenuAnimation(VoskString(), start, end, duration);
        return m_spAnimation.Get();
    }

    const T& GetFrom() const { return m_kFrom; }
    const T& GetTo() const { return m_kTo; }
    bool IsStep() const { return !VoskMenuValuesEqual(m_kFrom, m_kTo); }

protected:
    // The frames and seconds of the step for owner; false: nothing to play.
    virtual bool Range(CVoskGameObject* owner, std::int32_t& start, std::int32_t& end,
                       float& duration) const = 0;

private:
    CVoskMenuProperty<T>* m_pkProperty;
    CVoskGameObjectWeak m_kOwner;
    T m_kFrom;
    T m_kTo;
    CVoskRCPtr<CVoskMenuAnimation> m_spAnimation;
};

// The value property of a scrolled node: Base is the property class, Ref
// the step request made for each change (from the requested value to the
// new one) and for the idle of the new value. The manager belongs to the
// same control as the property and lives as long.
template <class Base, class Ref>
class CVoskMenuPropertyScrolled : public Base {
public:
    using Value = std::remove_cvref_t<decltype(std::declval<Base>().GetRequested())>;

    CVoskMenuPropertyScrolled(const char* name, const Value& defaultValue, CVoskMenuAnimationManager* manager)
        : Base(name, defaultValue, true), m_pkManager(manager)
    {
    }

    void QueueValue(const Value& value) override
    {
        if (this->GetOwner())
            m_pkManager->Queue(new Ref(this, this->GetRequested(), value, false, false, true));
    }
    void QueueIdle(const Value& value) override
    {
        if (this->GetOwner())
            m_pkManager->Queue(new Ref(this, value, value, true, true, false));
    }

private:
    CVoskMenuAnimationManager* m_pkManager;
};

// Seconds of one scroll step: a time that is negative or not finite plays
// the step in its own length (a negative speed would never end the step).
inline float VoskMenuScrollSeconds(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

// A frame number of a scrolled node, held to the 32-bit range.
inline std::int32_t VoskMenuScrollFrame(std::int64_t frame)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, INT32_MIN, INT32_MAX));
}

// The wrap of a looping scroll: from the first position back to the last
// plays from the extra position count (drawn like the first), and from the
// last on to the first plays to it, so a wrap scrolls one position onward.
inline void VoskMenuScrollWrap(std::int64_t& from, std::int64_t& to, std::int64_t count)
{
    if (from == to)
        return;
    if (from == 0 && to == count - 1)
        from = count;
    else if (from == count - 1 && to == 0)
        to = count;
}
