// Menu properties (see VoskMenuProperty.h).
#include "foundation/VoskMenuProperty.h"

CVoskMenuPropertyBase::~CVoskMenuPropertyBase() = default;

CVoskMenuPropertyBool::~CVoskMenuPropertyBool() = default;
