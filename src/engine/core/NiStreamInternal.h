// What the scene-file stream's own files share: the header line, the last
// error, the version range, and the load progress settings, all process-wide.
#pragma once

#include "engine/core/NiStream.h"

#include <cstdarg>

namespace nistream {

// The header line every scene file starts with, and the one this engine writes.
inline constexpr char kHeaderPrefix[] = "Nimbus File Format";
inline constexpr char kHeaderLine[] = "Nimbus File Format, Version 4.2.2.0\n";

extern unsigned int s_uiLastError;
extern char s_acLastError[1024];

extern const unsigned int s_uiLowestVersion;
extern const unsigned int s_uiHighestVersion;

extern int s_iProgressSteps;
extern NiStream::ProgressCallback s_pfnProgress;
extern unsigned int s_uiProgressSuppression;
extern NiStream::ObjectHook s_pfnOldFileHook;

void SetLastErrorV(unsigned int code, const char* format, va_list args);
void SetLastError(unsigned int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace nistream
