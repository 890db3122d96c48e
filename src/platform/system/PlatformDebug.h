// The debugger: whether one watches this process, and stopping into it.
#pragma once

// True when a debugger traces this process.
bool PlatformDebuggerAttached();

// Stops in the debugger; without one the process dies, so ask first.
void PlatformDebugBreak();
