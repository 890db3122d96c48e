// Progress, warning and error reports of the device renderer, and the
// process-wide last renderer error that the application shows when creating a
// renderer fails. Reports are formatted and dropped; errors of creation are
// also kept as the last error (at most 255 characters).
#pragma once

namespace NiDX7Diagnostics {

// "NI D3D Renderer: %s\n", formatted into a 254-character buffer and dropped.
void Progress(const char* text);
// "NI D3D Renderer WARNING: %s\n", dropped.
void Warning(const char* text);
// "NI D3D Renderer ERROR: %s\n", dropped; the text itself becomes the last error.
void Error(const char* text);

// Copies the text (at most 255 characters) into the last error; null empties it.
void SetLastErrorString(const char* text);
const char* GetLastErrorString();

// The last formatted report, kept for tests and the debugger.
const char* GetLastReport();

// Called with every formatted report when installed (null removes it); lets
// tests and tools follow the renderer's progress.
using ReportHook = void (*)(const char* report);
void SetReportHook(ReportHook hook);

} // namespace NiDX7Diagnostics
