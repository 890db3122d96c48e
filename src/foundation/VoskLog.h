// Text logs of the foundation library ("Error.log", "Debug.log" in the log
// folder, the current directory unless one is set) and the last-resort stop for
// fatal internal errors of the heap.
#pragma once

#include <cstdint>
#include <string>

// The folder the logs go to ("" for the current directory; a trailing '/' is
// added); filesOff sends every line to standard error instead. A log that
// cannot be written in its folder goes to standard error too.
void VoskSetLogFolder(const std::string& folder, bool filesOff = false);
std::string VoskGetLogFolder();

// Appends one line to "Error.log"; the first line of a run empties the file.
void VoskLogError(const char* text);

// Appends one line to "Debug.log"; the first line of a run empties the file. The
// file stays open between lines, is flushed after each one and closed at exit.
void VoskLogDebug(const char* text);

// Reports a failed consistency check to "VoskLowLevelAbort.log", the debugger
// output, "Error.log" and "Debug.log", then ends the process.
[[noreturn]] void VoskLowLevelAbort(const char* message, const char* file, std::int32_t line);

// Debugger line output: the text and a line break (standard error on this platform).
void VoskDebugOutput(const char* text);

// Whether the renderer runs in a window (set when the renderer is created). In a
// window the abort ends through the C runtime's abort; in full screen by exit code -1.
void VoskSetWindowed(bool windowed);
bool VoskIsWindowed();
