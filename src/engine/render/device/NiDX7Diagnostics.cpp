/*
 * Formats renderer reports into one static buffer, passes them to an optional hook, and keeps the
 * last error text in a second buffer.
 */
#include "engine/render/device/NiDX7Diagnostics.h"

#include <cstdio>

namespace NiDX7Diagnostics {

namespace {
char s_acLastError[256] = {};
char s_acLastReport[254] = {};
ReportHook s_pfnHook = nullptr;

void Format(const char* prefix, const char* text)
{
    // At most 253 characters fit, so a long text loses its newline: the 17-character progress
    // prefix leaves room for 235 characters and the newline. The next report overwrites the
    // buffer, so a hook must copy what it keeps.
    std::snprintf(s_acLastReport, sizeof(s_acLastReport), "%s%s\n", prefix, text ? text : "");
    if (s_pfnHook)
        s_pfnHook(s_acLastReport);
}
} // namespace

void Progress(const char* text) { Format("NI D3D Renderer: ", text); }

void Warning(const char* text) { Format("NI D3D Renderer WARNING: ", text); }

void Error(const char* text)
{
    Format("NI D3D Renderer ERROR: ", text);
    SetLastErrorString(text);
}

void SetLastErrorString(const char* text)
{
    if (!text) {
        s_acLastError[0] = 0;
        return;
    }
    std::snprintf(s_acLastError, sizeof(s_acLastError), "%s", text);
}

const char* GetLastErrorString() { return s_acLastError; }

const char* GetLastReport() { return s_acLastReport; }

void SetReportHook(ReportHook hook) { s_pfnHook = hook; }

} // namespace NiDX7Diagnostics
