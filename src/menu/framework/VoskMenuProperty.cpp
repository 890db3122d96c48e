// Menu properties (see VoskMenuProperty.h).
#include "menu/framework/VoskMenuProperty.h"

CVoskMenuPropertyBase::~CVoskMenuPropertyBase() = default;

CVoskMenuPropertyBool::~CVoskMenuPropertyBool() = default;
