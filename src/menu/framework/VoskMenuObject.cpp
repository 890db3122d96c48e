// Menu object base and name comparison (see VoskMenuObject.h).
#include "menu/framework/VoskMenuObject.h"

#include "foundation/VoskCompare.h"

VoskMenuImplementRootTypeRecord(CVoskMenuObject);

CVoskMenuObject::~CVoskMenuObject() = default;

bool VoskMenuNamesEqual(const char* a, const char* b)
{
    return VoskCompareText(a ? a : "", b ? b : "", 0) == 0;
}

std::int32_t VoskMenuParseInt(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > kLimit)
            value = kLimit; // saturates; later digits cannot bring it back
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value >= kLimit ? kLimit - 1 : value);
}

std::int32_t VoskMenuListInt(const char* list, std::int32_t index, bool* present)
{
    if (present)
        *present = false;
    if (!list || !*list || index < 0)
        return 0;
    const char* item = list;
    for (std::int32_t i = 0; i < index; ++i) {
        while (*item && *item != ',')
            ++item;
        if (!*item)
            return 0;
        ++item;
    }
    if (present)
        *present = true;
    return VoskMenuParseInt(item);
}
