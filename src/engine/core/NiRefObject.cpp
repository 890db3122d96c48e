// Reference-counted engine root and the process-wide live-object count.
#include "engine/core/NiRefObject.h"

namespace {
// Engine work runs on the main thread only, so a plain counter suffices.
unsigned int s_uiLiveObjects = 0;
} // namespace

NiRefObject::NiRefObject() : m_uiRefCount(0) { ++s_uiLiveObjects; }

NiRefObject::NiRefObject(const NiRefObject&) : m_uiRefCount(0) { ++s_uiLiveObjects; }

NiRefObject::~NiRefObject() { --s_uiLiveObjects; }

unsigned int NiRefObject::GetTotalObjectCount() { return s_uiLiveObjects; }
