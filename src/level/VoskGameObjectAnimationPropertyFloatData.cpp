// Float animation key data (see VoskGameObjectAnimationPropertyFloatData.h).
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

CVoskGameObjectAnimationPropertyFloatData::CVoskGameObjectAnimationPropertyFloatData() = default;

CVoskGameObjectAnimationPropertyFloatData::~CVoskGameObjectAnimationPropertyFloatData() = default;

std::uint32_t CVoskGameObjectAnimationPropertyFloatData::GetKeyCount() const { return m_keys.GetSize(); }
