// Menu object base and name comparison (see VoskMenuObject.h).
#include "menu/framework/VoskMenuObject.h"

#include "foundation/VoskCompare.h"

VoskMenuImplementRootTypeRecord(CVoskMenuObject);

CVoskMenuObject::~CVoskMenuObject() = default;

bool VoskMenuNamesEqual(const char* a, const char* b)
{
    return VoskCompareText(a ? a : "", b ? b : "", 0) == 0;
}
