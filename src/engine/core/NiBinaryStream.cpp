// Line reading over any engine stream.
#include "engine/core/NiBinaryStream.h"

NiBinaryStream::~NiBinaryStream() = default;

unsigned int NiBinaryStream::GetLine(char* buffer, unsigned int size)
{
    if (size < 2) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    unsigned int consumed = 0;
    unsigned int stored = 0;
    while (stored < size - 1) {
        char c;
        if (Read(&c, 1) != 1)
            break;
        // Counts LF and CR too, so "ab\r\n" stores 2 characters and returns 4; a blank line
        // returns at least 1, and 0 means no byte was read.
        ++consumed;
        if (c == '\n')
            break;
        if (c != '\r')
            buffer[stored++] = c;
    }
    buffer[stored] = 0;
    return consumed;
}
