// Character sets of the name-entry controls (see VoskMenuCharacterSet.h).
#include "menu/framework/controls/VoskMenuCharacterSet.h"

#include "app/input/VoskInputNames.h"
#include "app/input/VoskKeyboardDevice.h"
#include "platform/input/InputKeyText.h"

#include <algorithm>

namespace {

// Compares characters without regard to case and turns keys into characters for name entry; only
// the ASCII letters a to z are folded, so other characters match only themselves.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

bool VoskMenuSameChar(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

std::int32_t VoskMenuIndexOfChar(const VoskString& set, char c, std::uint32_t limit)
{
    if (c == 0)
        return -1;
    const char* chars = set.GetChars();
    // The shorter of length and limit decides: 'C' in "abc" with limit 2 is compared with a and b
    // only and gives -1.
    const std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(set.GetLength()), limit);
    const char wanted = AsciiUpper(c);
    for (std::uint32_t i = 0; i < count; ++i)
        if (AsciiUpper(chars[i]) == wanted)
            return static_cast<std::int32_t>(i);
    return -1;
}

char VoskMenuKeyCharacter(CVoskInputDevice* device, std::int32_t key, bool shift, char backSpace)
{
    // Tested before the device, so backspace gives the caller's character on the keyboard too.
    if (key == KEYB_BACK)
        return backSpace;
    if (auto* keyboard = dynamic_cast<CVoskKeyboardDevice*>(device))
        return static_cast<char>(keyboard->TranslateKey(key));
    return static_cast<char>(InputStandardKeyText(VoskKeyScanCode(key), shift));
}
