// The level's diagnostic channel: loading and run-time complaints about bad
// node texts, unknown types and capped values. Lines go to the debug log; a
// test or tool may install a sink that sees them as well.
#pragma once

using VoskLevelLogSink = void (*)(const char* line, void* context);

// Formats one line (at most 2047 characters) and reports it.
void VoskLevelLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink (null removes it); the previous sink is returned.
VoskLevelLogSink VoskSetLevelLogSink(VoskLevelLogSink sink, void* context, void** previousContext = nullptr);
