// Formatters for the lines with which engine objects describe their members in
// the viewer. Each returns a new heap text sized to its formatted length; the
// line list that receives it owns it and frees it with delete[].
#pragma once

#include <cstdint>

char* NiFormatViewerTitle(const char* pcClassName);        // "--- %s ---"
char* NiFormatViewerBool(const char* pcName, bool bValue); // "%s = true" / "%s = false"
char* NiFormatViewerByte(const char* pcName, std::uint8_t ucValue);
char* NiFormatViewerShort(const char* pcName, std::int16_t sValue);
char* NiFormatViewerUShort(const char* pcName, std::uint16_t usValue);
char* NiFormatViewerInt(const char* pcName, std::int32_t iValue);
char* NiFormatViewerUInt(const char* pcName, std::uint32_t uiValue);
char* NiFormatViewerFloat(const char* pcName, float fValue);
char* NiFormatViewerPointer(const char* pcName, const void* pvValue);

// printf-style line of any shape, sized to its formatted length; null when the
// format fails.
char* NiFormatViewerText(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
