// Menu properties: the typed settings of a menu control that can change while
// a screen is shown. Each keeps three values (0 committed, 1 target, 2
// requested), fires its changing handlers when a change begins and its
// changed handlers when it is committed, and, when animated, turns a change
// into two queued requests on its control's animation manager: the
// transition (which starts and commits the change) and the new state's idle.
//
// Change protocol, for a property of control C set to v:
//   Set(v)       v equal to the requested value: nothing. Animated and the
//                level not in immediate mode: queue the change and C's idle;
//                requested = v. Otherwise the value is taken at once
//                (committed = target = v), no handler runs, C's idle queued.
//   change start v differs from target: changing handlers, then Apply(v)
//                decides whether committed = target, target = v.
//   change stop  changed handlers, then committed = target.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskWeakHandle.h"
#include "menu/framework/VoskMenuAnimation.h"
#include "menu/framework/VoskMenuEvent.h"

#include <cstdint>

class CVoskIniEntry;
class CVoskMenuControl;
class CVoskMenuControlField;
class CVoskNiFont;
class NiNode;

class CVoskMenuPropertyBase : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    CVoskMenuPropertyBase(const char* name, bool animated);
    ~CVoskMenuPropertyBase() override;

    // Moves the property from its old owner's property list to the new one's.
    void SetOwner(CVoskMenuControl* owner);
    CVoskMenuControl* GetOwner() const { return m_pkOwner; }
    const VoskString& GetName() const { return m_sName; }
    bool IsAnimated() const { return m_ucAnimated != 0; }

    // Reads the value of a "Properties" entry into all three slots (no
    // handler, nothing queued).
    virtual void LoadFromText(const CVoskIniEntry& entry) = 0;
    // The stop of a change: changed handlers, then committed = target.
    virtual void Commit() = 0;
    // The start of a change: changing handlers.
    virtual void Begin() = 0;

    bool AddChangedEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kChanged, event); }
    bool AddChangingEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kChanging, event); }
    const CVoskMenuEventList& GetChangedEvents() const { return m_kChanged; }
    const CVoskMenuEventList& GetChangingEvents() const { return m_kChanging; }

    // True when changes skip animation: no owner to animate, or the owner's
    // menu level is in immediate mode.
    bool ChangesAtOnce() const;

protected:
    // Calls the handlers with the owner; false when a handler destroyed the
    // owner (and with it this property): the caller must return at once.
    bool Fire(const CVoskMenuEventList& list);
    // Queues on the owner's animation manager (dropped when it has none).
    void QueueOnOwner(CVoskMenuAnimationRef* reference);

    CVoskMenuEventList m_kChanged;
    CVoskMenuEventList m_kChanging;

private:
    CVoskMenuControl* m_pkOwner = nullptr;
    VoskString m_sName;
    std::uint8_t m_ucAnimated;
};

// Equality of property values as the change protocol compares them.
template <class T>
inline bool VoskMenuValuesEqual(const T& a, const T& b)
{
    return a == b;
}
inline bool VoskMenuValuesEqual(const NiPoint2& a, const NiPoint2& b) { return a.x == b.x && a.y == b.y; }
template <class T>
inline bool VoskMenuValuesEqual(const CVoskRCPtr<T>& a, const CVoskRCPtr<T>& b)
{
    return a.Get() == b.Get();
}
template <class T>
inline bool VoskMenuValuesEqual(const NiPointer<T>& a, const NiPointer<T>& b)
{
    return a.Get() == b.Get();
}

template <class T>
class CVoskMenuProperty : public CVoskMenuPropertyBase {
public:
    enum Slot : std::int32_t {
        COMMITTED = 0,
        TARGET = 1,
        REQUESTED = 2
    };

    CVoskMenuProperty(const char* name, const T& defaultValue, bool animated)
        : CVoskMenuPropertyBase(name, animated), m_aValues{defaultValue, defaultValue, defaultValue}
    {
    }

    // Slot 0 committed, 1 target, 2 requested (other indexes read slot 2).
    const T& Get(std::int32_t index) const { return m_aValues[index >= 0 && index < 2 ? index : 2]; }
    const T& GetCommitted() const { return m_aValues[COMMITTED]; }
    const T& GetTarget() const { return m_aValues[TARGET]; }
    const T& GetRequested() const { return m_aValues[REQUESTED]; }

    // The change request (see the file comment).
    void Set(const T& value)
    {
        if (VoskMenuValuesEqual(value, m_aValues[REQUESTED]))
            return;
        const T copy(value); // value may be one of the slots
        if (IsAnimated() && !ChangesAtOnce()) {
            QueueValue(copy);
            QueueIdle(copy);
            m_aValues[REQUESTED] = copy;
            return;
        }
        if (Apply(copy))
            m_aValues[TARGET] = copy;
        m_aValues[COMMITTED] = m_aValues[TARGET];
        QueueIdle(copy);
        m_aValues[REQUESTED] = copy;
    }

    // Takes the value when Apply accepts it (committed = old target); no
    // handler, nothing queued, the requested value unchanged.
    void SetDirect(const T& value) { TakeIfApplied(T(value)); }

    // Decides whether a new value is taken and performs its immediate side
    // effects.
    virtual bool Apply(const T&) { return true; }

    void Commit() override
    {
        if (!Fire(m_kChanged))
            return;
        m_aValues[COMMITTED] = m_aValues[TARGET];
    }
    void Begin() override { Fire(m_kChanging); }

    // Queues the owner's idle (the value is not used).
    virtual void QueueIdle(const T& value);
    // Queues the change to value (its transition starts and commits it).
    virtual void QueueValue(const T& value);

    // The start step of a queued change.
    void StartChange(const T& value)
    {
        if (VoskMenuValuesEqual(value, m_aValues[TARGET]))
            return;
        const T copy(value);
        if (!BeginAndSurvive())
            return;
        TakeIfApplied(copy);
    }

protected:
    // Begin, false when a handler destroyed the owner.
    virtual bool BeginAndSurvive() { return Fire(m_kChanging); }
    // Every slot takes a parsed value (Apply runs first, its answer unused).
    void TakeLoaded(const T& value)
    {
        const T copy(value);
        Apply(copy);
        m_aValues[COMMITTED] = copy;
        m_aValues[TARGET] = copy;
        m_aValues[REQUESTED] = copy;
    }

    T m_aValues[3];

private:
    // The old target becomes committed and value the target when Apply takes
    // it; value must be a copy, never one of the slots.
    void TakeIfApplied(const T& value)
    {
        if (Apply(value)) {
            m_aValues[COMMITTED] = m_aValues[TARGET];
            m_aValues[TARGET] = value;
        }
    }
};

// The queued change of a property: its start applies the value, its stop
// commits it, and in between the owner's transition plays. Nothing happens
// once the owner has died.
template <class T>
class CVoskMenuAnimationPropertyRef : public CVoskMenuAnimationRef {
public:
    CVoskMenuAnimationPropertyRef(CVoskMenuProperty<T>* property, const T& value, bool loop = false,
                                  bool yield = false, bool hurry = true)
        : CVoskMenuAnimationRef(loop, yield, hurry), m_pkProperty(property), m_kOwner(OwnerObject(property)),
          m_kValue(value)
    {
    }

    void OnStart() override
    {
        if (m_kOwner.Get())
            m_pkProperty->StartChange(m_kValue);
    }
    void OnStop() override
    {
        if (m_kOwner.Get())
            m_pkProperty->Commit();
    }
    CVoskMenuAnimation* GetAnimation() override { return TransitionOf(m_kOwner.Get(), GetManager()); }

    const T& GetValue() const { return m_kValue; }

private:
    static CVoskGameObject* OwnerObject(CVoskMenuPropertyBase* property);
    static CVoskMenuAnimation* TransitionOf(CVoskGameObject* owner, CVoskMenuAnimationManager* manager);

    CVoskMenuProperty<T>* m_pkProperty;
    CVoskGameObjectWeak m_kOwner;
    T m_kValue;
};

// A bool with four more lists: entered-true and entered-false run before the
// changed handlers at a commit, leaving-true and leaving-false (by the old
// target) before the changing handlers at a start.
class CVoskMenuPropertyBool : public CVoskMenuProperty<bool> {
public:
    CVoskMenuPropertyBool(const char* name, bool defaultValue, bool animated);
    ~CVoskMenuPropertyBool() override;

    void LoadFromText(const CVoskIniEntry& entry) override;
    void Commit() override;
    void Begin() override { BeginAndSurvive(); }

    bool AddEnteredTrue(CVoskMenuEvent* event) { return AddMenuEvent(m_kEnteredTrue, event); }
    bool AddEnteredFalse(CVoskMenuEvent* event) { return AddMenuEvent(m_kEnteredFalse, event); }
    bool AddLeavingFalse(CVoskMenuEvent* event) { return AddMenuEvent(m_kLeavingFalse, event); }
    bool AddLeavingTrue(CVoskMenuEvent* event) { return AddMenuEvent(m_kLeavingTrue, event); }

protected:
    bool BeginAndSurvive() override;

    CVoskMenuEventList m_kEnteredTrue;
    CVoskMenuEventList m_kEnteredFalse;
    CVoskMenuEventList m_kLeavingFalse;
    CVoskMenuEventList m_kLeavingTrue;
};

// Decimal integer (leading digits; none give 0; clamped to 32 bits).
class CVoskMenuPropertyInt : public CVoskMenuProperty<std::int32_t> {
public:
    CVoskMenuPropertyInt(const char* name, std::int32_t defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// The first character of the value (an empty value gives character 0).
class CVoskMenuPropertyChar : public CVoskMenuProperty<char> {
public:
    CVoskMenuPropertyChar(const char* name, char defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// Hundredths: 150 reads as 1.5.
class CVoskMenuPropertyFloat : public CVoskMenuProperty<float> {
public:
    CVoskMenuPropertyFloat(const char* name, float defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// "x,y" in hundredths; a missing item reads 0.
class CVoskMenuPropertyNiPoint2 : public CVoskMenuProperty<NiPoint2> {
public:
    CVoskMenuPropertyNiPoint2(const char* name, const NiPoint2& defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// "r,g,b,a" of 0..255 (clamped); a missing item reads 0, so three items
// give alpha 0.
class CVoskMenuPropertyNiColorA : public CVoskMenuProperty<NiColorA> {
public:
    CVoskMenuPropertyNiColorA(const char* name, const NiColorA& defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// The whole value text.
class CVoskMenuPropertyString : public CVoskMenuProperty<VoskString> {
public:
    CVoskMenuPropertyString(const char* name, const VoskString& defaultValue, bool animated)
        : CVoskMenuProperty(name, defaultValue, animated)
    {
    }
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// A font the menu level has loaded, by name (case ignored); null when none.
class CVoskMenuPropertyFont : public CVoskMenuProperty<CVoskRCPtr<CVoskNiFont>> {
public:
    CVoskMenuPropertyFont(const char* name, bool animated);
    ~CVoskMenuPropertyFont() override;
    void LoadFromText(const CVoskIniEntry& entry) override;
};

using CVoskMenuFieldHandle = CVoskWeakHandle<CVoskMenuControlField>;

// A field of the owner's window, by name (case ignored); held weakly, so a
// field that dies with its screen reads null. The control is looked up
// through the field at each use.
class CVoskMenuPropertyControl : public CVoskMenuProperty<CVoskMenuFieldHandle> {
public:
    CVoskMenuPropertyControl(const char* name, bool animated);
    ~CVoskMenuPropertyControl() override;
    void LoadFromText(const CVoskIniEntry& entry) override;

    CVoskMenuControlField* GetField(std::int32_t index) const { return Get(index).Get(); }
    // The control bound to the field held at index, or null.
    CVoskMenuControl* GetControl(std::int32_t index) const;
};

// A node of the owner's scene subtree by name, kept only when it is an
// NiNode.
class CVoskMenuPropertyNode : public CVoskMenuProperty<NiPointer<NiNode>> {
public:
    CVoskMenuPropertyNode(const char* name, bool animated);
    ~CVoskMenuPropertyNode() override;
    void LoadFromText(const CVoskIniEntry& entry) override;
};

// --- Template members that need the control.

CVoskGameObject* VoskMenuPropertyOwnerObject(CVoskMenuPropertyBase* property);
CVoskMenuAnimation* VoskMenuTransitionOf(CVoskGameObject* owner, CVoskMenuAnimationManager* manager);
CVoskMenuAnimationRef* VoskMenuMakeIdleRef(CVoskMenuPropertyBase* property);

template <class T>
CVoskGameObject* CVoskMenuAnimationPropertyRef<T>::OwnerObject(CVoskMenuPropertyBase* property)
{
    return VoskMenuPropertyOwnerObject(property);
}

template <class T>
CVoskMenuAnimation* CVoskMenuAnimationPropertyRef<T>::TransitionOf(CVoskGameObject* owner,
                                                                   CVoskMenuAnimationManager* manager)
{
    return VoskMenuTransitionOf(owner, manager);
}

template <class T>
void CVoskMenuProperty<T>::QueueIdle(const T&)
{
    QueueOnOwner(VoskMenuMakeIdleRef(this));
}

template <class T>
void CVoskMenuProperty<T>::QueueValue(const T& value)
{
    if (GetOwner())
        QueueOnOwner(new CVoskMenuAnimationPropertyRef<T>(this, value));
}
