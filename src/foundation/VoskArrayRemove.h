// Removal by value from a growable array: the first element equal to the
// value goes, later ones move up one place (order kept). Kept beside the
// array rather than in it, as lists of handles and pointers use it.
#pragma once

#include "foundation/VoskArray.h"

#include <cstdint>

// False, the array unchanged, when no element equals value.
template <class T, class TSize>
bool VoskArrayRemove(CVoskArray<T, TSize>& array, const T& value)
{
    const std::int32_t at = array.Find(value);
    if (at < 0)
        return false;
    array.RemoveAt(static_cast<std::uint32_t>(at));
    return true;
}
