// Menu properties: the typed settings of a menu control with their two event
// lists and three value slots (committed, target, requested). Only the members
// and accessors that the menus' callers touch live here so far; loading, the
// change protocol and animation come with the menu framework.
#pragma once

#include "foundation/VoskRC.h"
#include "menu/framework/VoskMenuEvent.h"

#include <cstdint>
#include <type_traits>

class CVoskMenuPropertyBase : public CVoskRC {
public:
    CVoskMenuPropertyBase() = default;
    ~CVoskMenuPropertyBase() override;

    // Append to the first or the second event list (each holds a reference).
    void AddEventA(CVoskMenuEvent* event) { AddMenuEvent(m_kEventsA, event); }
    void AddEventB(CVoskMenuEvent* event) { AddMenuEvent(m_kEventsB, event); }

    const CVoskMenuEventList& GetEventsA() const { return m_kEventsA; }
    const CVoskMenuEventList& GetEventsB() const { return m_kEventsB; }

protected:
    CVoskMenuEventList m_kEventsA;
    CVoskMenuEventList m_kEventsB;
};

// Value slots 0 committed, 1 target, 2 requested (the current value).
template <class T>
class CVoskMenuProperty : public CVoskMenuPropertyBase {
public:
    explicit CVoskMenuProperty(T defaultValue = T()) : m_aValues{defaultValue, defaultValue, defaultValue} {}

    // An equal value changes nothing; the new value is stored last.
    void SetValue(T value)
    {
        if (value == m_aValues[2])
            return;
        m_aValues[2] = value;
    }

    // Slot i (0 to 2, not tested); callers pass 2.
    std::int32_t GetWordTableEntry(int i) const requires std::is_same_v<T, int> { return m_aValues[i]; }
    std::uint8_t GetByteTableEntry(int i) const requires(sizeof(T) == 1)
    {
        return static_cast<std::uint8_t>(m_aValues[i]);
    }

protected:
    T m_aValues[3];
};

// A bool property with four more event lists: entered-true, entered-false,
// leaving-false and leaving-true.
class CVoskMenuPropertyBool : public CVoskMenuProperty<bool> {
public:
    explicit CVoskMenuPropertyBool(bool defaultValue = false) : CVoskMenuProperty<bool>(defaultValue) {}
    ~CVoskMenuPropertyBool() override;

protected:
    CVoskMenuEventList m_kEnteredTrue;
    CVoskMenuEventList m_kEnteredFalse;
    CVoskMenuEventList m_kLeavingFalse;
    CVoskMenuEventList m_kLeavingTrue;
};
