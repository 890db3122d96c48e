// Value-list item readers (see VoskValueList.h).
#include "foundation/VoskValueList.h"

#include "foundation/VoskNumberText.h"

#include <cstring>

namespace {

// Finds item index of the list: its start and its length. False when the list has
// fewer items.
bool FindItem(const char* text, char separator, int index, const char** start, int* length)
{
    if (!text || index < 0)
        return false;
    const char* p = text;
    for (int n = 0; n < index; ++n) {
        // The test for a zero separator matters: strchr would match the terminating NUL, and p
        // would step past the text. With separator 0 the whole text is item 0.
        const char* next = separator ? std::strchr(p, separator) : nullptr;
        if (!next)
            return false;
        p = next + 1;
    }
    // The last item has no separator after it and runs to the NUL; after a trailing separator it
    // is empty.
    const char* end = separator ? std::strchr(p, separator) : nullptr;
    *start = p;
    *length = static_cast<int>(end ? end - p : static_cast<std::ptrdiff_t>(std::strlen(p)));
    return true;
}

// Copies the item into buffer (100 bytes), cut to its first 99 characters.
// The buffer is empty when the item is missing.
void CopyItem(char (&buffer)[100], const char* text, char separator, int index)
{
    const char* start = nullptr;
    int length = 0;
    buffer[0] = '\0';
    if (!FindItem(text, separator, index, &start, &length))
        return;
    if (length > 99)
        length = 99;
    std::memcpy(buffer, start, static_cast<std::size_t>(length));
    buffer[length] = '\0';
}

} // namespace

int VoskListItemCount(const char* text, char separator)
{
    if (!text || !text[0])
        return 0;
    // Empty items count as well: "1,,3" gives 3 and "1," gives 2.
    int count = 1;
    if (separator) {
        for (const char* p = text; *p; ++p) {
            if (*p == separator)
                ++count;
        }
    }
    return count;
}

double VoskListItemFloat(const char* text, char separator, int index)
{
    char buffer[100];
    // The copy puts a NUL where the item ends, so the number scan cannot run on into the next
    // item.
    CopyItem(buffer, text, separator, index);
    return VoskNumberText::ScanDouble(buffer).value;
}

int VoskListItemInt(const char* text, char separator, int index)
{
    char buffer[100];
    CopyItem(buffer, text, separator, index);
    return VoskNumberText::ScanInt(buffer).value;
}

bool VoskListItemBool(const char* text, char separator, int index)
{
    char buffer[100];
    CopyItem(buffer, text, separator, index);
    // A missing item leaves the buffer empty, which classifies as another word and so reads as
    // false.
    int c = VoskClassifyBool(buffer);
    return c == VOSK_BOOL_TRUE || c == VOSK_BOOL_OTHER_TRUE;
}

void VoskListItemString(VoskString& out, const char* text, char separator, int index)
{
    const char* start = nullptr;
    int length = 0;
    // The string is built straight from the list, so the 99-character cut of the number readers
    // does not apply here.
    if (!FindItem(text, separator, index, &start, &length) || length == 0)
        out = VoskString();
    else
        out = VoskString(start, 0, length);
}
