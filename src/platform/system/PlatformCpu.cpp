// The processor's feature query (see PlatformCpu.h).
#include "platform/system/PlatformCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool PlatformCpuHasFeatureQuery()
{
#if defined(__x86_64__) || defined(__i386__)
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}
