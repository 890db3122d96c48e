// Code shared by the concrete property classes: the default instance each
// class keeps for the property-state tables, and debug lines of enumerated
// members.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/scene/NiPropertyState.h"

// The shared default instance of a property class: created at start-up,
// entered as its type's default in the property-state tables and released at
// exit. Each property class's source defines one of these objects.
template <class T>
class NiPropertyDefault {
public:
    // Creates the default at once and makes it the default of its type.
    explicit NiPropertyDefault(unsigned int type)
    {
        Get();
        NiPropertyState::SetDefaultGetter(type, &GetProperty);
    }

    // The default instance, made on first use so that start-up order does not
    // matter; the static pointer holds one reference until exit.
    static T* Get()
    {
        static NiPointer<T> s_spDefault(new T);
        return s_spDefault;
    }

private:
    static NiProperty* GetProperty() { return Get(); }
};

// Appends the line of an enumerated member: formats[value] (such as
// "%s = ALPHA_ONE") with the member name, or an empty line for a value the
// table does not name.
inline void NiAppendEnumDebugString(NiTArray<char*>& strings, const char* name, unsigned int value,
                                    const char* const* formats, unsigned int count)
{
    if (value < count)
        NiAppendDebugString(strings, formats[value], name);
    else
        NiAppendDebugString(strings, "%s", "");
}

// Appends "%s = true" or "%s = false" with the member name.
inline void NiAppendBoolDebugString(NiTArray<char*>& strings, const char* name, bool value)
{
    NiAppendDebugString(strings, value ? "%s = true" : "%s = false", name);
}
