// Out-of-line destructor of the counted object (home of its virtual table).
#include "foundation/VoskRC.h"

CVoskRC::~CVoskRC() = default;
