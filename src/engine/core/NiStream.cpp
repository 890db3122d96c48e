// The scene-file stream: its construction, last error, class-name registry,
// versions and load progress (loading, links and saving have files of their own).
#include "engine/core/NiStream.h"
#include "engine/core/NiStreamInternal.h"
#include "engine/core/NiSystem.h"
#include "foundation/VoskThreadCheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

using namespace nistream;

namespace nistream {

// Holds the process-wide state that streams share: the last error, the class-name registry, the
// version range and the progress settings. Stream failures and the free SetLastError both end in
// SetLastErrorV, which writes the code and text the static getters return. RegisterLoader creates
// and fills the registry, and the lookups treat a missing one as empty. Nothing here takes a lock.
unsigned int s_uiLastError = NiStream::ERROR_NONE;
char s_acLastError[1024] = "";

// Both bounds are set by a run-time call, so a static initialiser in another source file may still
// read them as 0.
const unsigned int s_uiLowestVersion = NiStream::ParseVersion("3.3.0.11");
const unsigned int s_uiHighestVersion = NiStream::ParseVersion("4.2.2.0");

int s_iProgressSteps = -1;
NiStream::ProgressCallback s_pfnProgress = nullptr;
unsigned int s_uiProgressSuppression = 0;
NiStream::ObjectHook s_pfnOldFileHook = nullptr;

// A text longer than 1023 characters is cut and still terminated. The caller keeps ownership of
// args and must call va_end itself.
void SetLastErrorV(unsigned int code, const char* format, va_list args)
{
    s_uiLastError = code;
    std::vsnprintf(s_acLastError, sizeof(s_acLastError), format, args);
}

void SetLastError(unsigned int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetLastErrorV(code, format, args);
    va_end(args);
}

} // namespace nistream

namespace {

// The class-name registry, created on first use and deleted at exit.
using ClassRegistry = NiTStringMap<NiStream::CreateFunction>;

struct ProcessMaps {
    ClassRegistry* registry = nullptr;
    ~ProcessMaps()
    {
        delete registry;
        registry = nullptr;
    }
};
// The null pointer is a constant initialiser, in place before any dynamic initialisation, so
// static initialisers of other files can register classes.
ProcessMaps s_kMaps;

} // namespace

NiStream* NiStream::ms_pkActive = nullptr;

// The null owner tables and the capacity of 0 belong together: AllocateOwnerTables allocates once
// a file needs more than the capacity. The null current id makes DeferLink refuse links taken
// outside link resolution.
NiStream::NiStream()
    : m_uiFileVersion(0), m_pcFileName(nullptr), m_kObjects(1024, 1024), m_pkInput(nullptr),
      m_pkOutput(nullptr), m_kTopObjects(1, 1), m_uiLinkIDIndex(0), m_uiLinkIDCountIndex(0),
      m_kReplacedObjects(0, 64), m_uiCurrent(NULL_LINK_ID), m_pcCurrentClass(nullptr), m_bFailed(false),
      m_puiOwnerSet(nullptr), m_puiOwner(nullptr), m_puiScratch(nullptr), m_pucTop(nullptr),
      m_uiOwnerCapacity(0)
{
    s_uiLastError = ERROR_NONE;
    s_acLastError[0] = 0;
}

NiStream::~NiStream()
{
    m_kObjects.RemoveAll();
    m_kReplacedObjects.RemoveAll();
    m_kTopObjects.RemoveAll();
    delete[] m_puiOwnerSet;
    delete[] m_puiOwner;
    delete[] m_puiScratch;
    delete[] m_pucTop;
    delete[] m_pcFileName;
}

// ---------------------------------------------------------------------------
// Errors, registry, versions

unsigned int NiStream::GetLastError() { return s_uiLastError; }

// Points into the shared buffer, so copy the text if it must outlive the next failure or stream
// construction.
const char* NiStream::GetLastErrorMessage() { return s_acLastError; }

// The failed flag belongs to this stream but the error text to the process, so a failure in
// another stream can still replace the message.
void NiStream::Fail(unsigned int code, const char* format, ...)
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    va_list args;
    va_start(args, format);
    SetLastErrorV(code, format, args);
    va_end(args);
}

int NiStream::RegisterLoader(const char* className, CreateFunction create)
{
    VOSK_ASSERT_MAIN_THREAD();
    if (!s_kMaps.registry)
        s_kMaps.registry = new ClassRegistry(37, false, ClassRegistry::EXACT);
    s_kMaps.registry->SetAt(className, create);
    return 0;
}

NiStream::CreateFunction NiStream::FindLoader(const char* className)
{
    CreateFunction create = nullptr;
    if (s_kMaps.registry && className)
        s_kMaps.registry->GetAt(className, create);
    return create;
}

unsigned int NiStream::GetLoaderNames(const char** names, unsigned int capacity)
{
    unsigned int count = 0;
    if (!s_kMaps.registry)
        return 0;
    NiTMapIterator pos = s_kMaps.registry->GetFirstPos();
    while (pos) {
        const char* name = nullptr;
        CreateFunction create = nullptr;
        s_kMaps.registry->GetNext(pos, name, create);
        // Counting goes on past capacity: with 40 names and room for 16, 16 are stored and 40 is
        // returned. A capacity of 0 never touches names.
        if (count < capacity)
            names[count] = name;
        ++count;
    }
    return count;
}

unsigned int NiStream::ParseVersion(const char* text)
{
    if (!text || !*text)
        return 0;
    unsigned int version = 0;
    int shift = 24;
    const char* part = text;
    while (shift >= 0) {
        version |= static_cast<unsigned int>(std::atoi(part)) << shift;
        shift -= 8;
        part = std::strchr(part, '.');
        if (!part)
            break;
        ++part;
    }
    return version;
}

unsigned int NiStream::GetLowestVersion() { return s_uiLowestVersion; }

unsigned int NiStream::GetHighestVersion() { return s_uiHighestVersion; }

// ---------------------------------------------------------------------------
// Progress

void NiStream::SetLoadProgressSteps(int steps) { s_iProgressSteps = steps; }

int NiStream::GetLoadProgressSteps() { return s_iProgressSteps; }

void NiStream::SetLoadProgressCallback(ProgressCallback callback) { s_pfnProgress = callback; }

NiStream::ProgressCallback NiStream::GetLoadProgressCallback() { return s_pfnProgress; }

void NiStream::RaiseProgressSuppression() { ++s_uiProgressSuppression; }

void NiStream::LowerProgressSuppression()
{
    // Without this test an unmatched call would wrap the unsigned counter to its maximum and leave
    // progress suppressed.
    if (s_uiProgressSuppression)
        --s_uiProgressSuppression;
}

unsigned int NiStream::GetProgressSuppression() { return s_uiProgressSuppression; }

void NiStream::SetOldFileHook(ObjectHook hook) { s_pfnOldFileHook = hook; }
