// A counted, sorted set of strings that stores each distinct text once, so that
// users holding equal texts can share one buffer.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskStringPool : public CVoskRC {
public:
    CVoskStringPool();
    ~CVoskStringPool() override;

    // The stored string equal to text (byte-wise), adding a copy when there is none;
    // null only when the pool cannot grow. The pointer stays valid until the next
    // Add; the stored characters keep their address while the pool lives.
    VoskString* Add(const VoskString& text);

    std::uint32_t GetSize() const { return m_strings.GetSize(); }
    const VoskString& operator[](std::uint32_t index) const { return m_strings[index]; }

private:
    CVoskSortedArray<VoskString> m_strings; // ascending, unique
};
