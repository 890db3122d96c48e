// Application object (see Application.h).
#include "foundation/Application.h"

CApplication::~CApplication() = default;
