/*
 * Builds one line of viewer text per call. The typed helpers pick a printf pattern for their
 * value, replace a null name and pass both to NiFormatViewerText, which measures, allocates and
 * prints. A null result from that formatter goes back to the caller unchanged.
 */
#include "engine/core/NiFormatViewer.h"

#include <cstdarg>
#include <cstdio>

namespace {
inline const char* NameOrNull(const char* pcName) { return pcName ? pcName : "(null)"; }
} // namespace

char* NiFormatViewerText(const char* pcFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, pcFormat);
    // The arguments are walked twice, once to measure and once to print. vsnprintf leaves the list
    // it was given indeterminate, so the copy must be taken before the first pass.
    va_list kCopy;
    va_copy(kCopy, kArgs);
    const int iLength = std::vsnprintf(nullptr, 0, pcFormat, kArgs);
    va_end(kArgs);
    if (iLength < 0) {
        va_end(kCopy);
        return nullptr;
    }
    // The measured length leaves out the terminator: the title line for "Foo" has 11 characters
    // and takes 12 bytes.
    char* pcText = new char[static_cast<std::size_t>(iLength) + 1];
    std::vsnprintf(pcText, static_cast<std::size_t>(iLength) + 1, pcFormat, kCopy);
    va_end(kCopy);
    return pcText;
}

char* NiFormatViewerTitle(const char* pcClassName)
{
    return NiFormatViewerText("--- %s ---", NameOrNull(pcClassName));
}

char* NiFormatViewerBool(const char* pcName, bool bValue)
{
    return NiFormatViewerText(bValue ? "%s = true" : "%s = false", NameOrNull(pcName));
}

char* NiFormatViewerByte(const char* pcName, std::uint8_t ucValue)
{
    return NiFormatViewerText("%s = %u", NameOrNull(pcName), static_cast<unsigned int>(ucValue));
}

char* NiFormatViewerShort(const char* pcName, std::int16_t sValue)
{
    return NiFormatViewerText("%s = %hd", NameOrNull(pcName), sValue);
}

char* NiFormatViewerUShort(const char* pcName, std::uint16_t usValue)
{
    return NiFormatViewerText("%s = %hu", NameOrNull(pcName), usValue);
}

char* NiFormatViewerInt(const char* pcName, std::int32_t iValue)
{
    return NiFormatViewerText("%s = %d", NameOrNull(pcName), iValue);
}

char* NiFormatViewerUInt(const char* pcName, std::uint32_t uiValue)
{
    return NiFormatViewerText("%s = %u", NameOrNull(pcName), uiValue);
}

char* NiFormatViewerFloat(const char* pcName, float fValue)
{
    // %g keeps six significant digits, so 1234567 is shown as 1.23457e+06.
    return NiFormatViewerText("%s = %g", NameOrNull(pcName), static_cast<double>(fValue));
}

char* NiFormatViewerPointer(const char* pcName, const void* pvValue)
{
    return NiFormatViewerText("%s = %p", NameOrNull(pcName), pvValue);
}
