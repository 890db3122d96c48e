// Application object (see Application.h).
#include "app/Application.h"

CApplication::~CApplication() = default;
