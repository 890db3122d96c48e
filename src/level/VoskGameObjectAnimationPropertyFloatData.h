// Key data of a float animation property: the values that the property steps
// through. Only the value array and its count live here so far; timing, cycle
// modes and the key reader come with the animation properties.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskGameObjectAnimationPropertyFloatData : public CVoskRC {
public:
    CVoskGameObjectAnimationPropertyFloatData();
    ~CVoskGameObjectAnimationPropertyFloatData() override;

    // The number of float keys held.
    virtual std::uint32_t GetKeyCount() const;

    CVoskArray<float>& GetKeys() { return m_keys; }
    const CVoskArray<float>& GetKeys() const { return m_keys; }

private:
    CVoskArray<float> m_keys;
};
