// Engine clock, frame time, message box, text compare and text copying.
#include "engine/core/NiSystem.h"

#include "foundation/VoskCompare.h"
#include "platform/system/PlatformConsole.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

NiMessageBoxHandler g_messageBox = nullptr;

} // namespace

// The steady clock does not follow changes to the system time. The base is set before the second
// reading, so the first result is close to 0.
double NiGetTimeInSeconds()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point base = Clock::now();
    return std::chrono::duration<double>(Clock::now() - base).count();
}

double NiGetFrameTime()
{
    static bool first = true;
    static double previous = 0.0;
    static double accumulated = 0.0;
    double now = NiGetTimeInSeconds();
    if (first) {
        first = false;
        previous = now;
        return 0.0;
    }
    if (now > previous)
        accumulated += now - previous;
    previous = now;
    return accumulated;
}

void NiMessageBox(const char* text, const char* caption)
{
    if (g_messageBox) {
        // Handlers get empty texts in place of null.
        g_messageBox(text ? text : "", caption ? caption : "");
        return;
    }
    PlatformConsoleLine(caption ? caption : "", ": ", text ? text : "");
}

void NiSetMessageBoxHandler(NiMessageBoxHandler handler) { g_messageBox = handler; }

// Neither text may be null. The result is the difference of the first unequal folded characters,
// so "ABC" against "abd" gives -1.
int NiStricmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = VoskFoldLower(*a);
        int cb = VoskFoldLower(*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

char* NiCopyText(const char* text)
{
    if (!text)
        return nullptr;
    std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    // The extra byte copies the terminator.
    std::memcpy(copy, text, length + 1);
    return copy;
}
