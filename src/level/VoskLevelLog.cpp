// Level diagnostics (see VoskLevelLog.h).
#include "level/VoskLevelLog.h"

#include "foundation/VoskLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Formats each line once, sends it to the debug log and then to the sink if one is set; the sink
// and its context are swapped as a pair.
VoskLevelLogSink s_pfnSink = nullptr;
void* s_pSinkContext = nullptr;

} // namespace

void VoskLevelLog(const char* format, ...)
{
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    VoskLogDebug(line);
    if (s_pfnSink)
        s_pfnSink(line, s_pSinkContext);
}

VoskLevelLogSink VoskSetLevelLogSink(VoskLevelLogSink sink, void* context, void** previousContext)
{
    VoskLevelLogSink previous = s_pfnSink;
    // Read before it is overwritten, so a caller can put the old pair back later.
    if (previousContext)
        *previousContext = s_pSinkContext;
    s_pfnSink = sink;
    s_pSinkContext = context;
    return previous;
}
