// The engine's small system services: the engine clock and accumulated frame
// time, the message box (filled in by the application's platform layer), a
// case-insensitive text compare and the copying of texts the engine owns.
#pragma once

// Seconds since the clock's base, taken at the first call.
double NiGetTimeInSeconds();

// Accumulated frame time: 0 on the first call; afterwards each call adds the
// non-negative difference between the current and the previous clock reading.
double NiGetFrameTime();

// Shows a message with an OK button, on top of every window and without owner.
// Until the application installs its handler, the text goes to stderr.
void NiMessageBox(const char* text, const char* caption);

using NiMessageBoxHandler = void (*)(const char* text, const char* caption);
// Installs the platform's message box; null restores the stderr default.
void NiSetMessageBoxHandler(NiMessageBoxHandler handler);

// ASCII case-insensitive comparison of C texts: <0, 0 or >0.
int NiStricmp(const char* a, const char* b);

// A copy of a C text made with new[] (the caller frees it with delete[]); null for null.
char* NiCopyText(const char* text);
