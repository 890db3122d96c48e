// Out-of-line destructor: gives the polymorphic root a single home for its
// virtual table.
#include "foundation/VoskObject.h"

CVoskObjectVirtual::~CVoskObjectVirtual() = default;
