// Menu properties (see VoskMenuProperty.h).
#include "menu/VoskMenuProperty.h"

CVoskMenuPropertyBase::~CVoskMenuPropertyBase() = default;

CVoskMenuPropertyBool::~CVoskMenuPropertyBool() = default;
