// The option stack of external-file searches (see NiStreamOptions.h).
#include "engine/core/NiStreamOptions.h"
#include "foundation/VoskThreadCheck.h"

namespace {

constexpr unsigned int kOptionStackSize = 16;
unsigned int s_auiOptionStack[kOptionStackSize];
unsigned int s_uiOptionDepth = 0;
unsigned int s_uiDefaultOptions = 0;

} // namespace

// Callers get a pointer to the live word, so a write through it changes the current options. After
// a push or pop it must be fetched again.
unsigned int* GetCurrentStreamOptions()
{
    if (s_uiOptionDepth)
        return &s_auiOptionStack[s_uiOptionDepth - 1];
    // A default of zero is refilled with 0xFF, so it cannot be used to switch searches off; push a
    // zero word for that.
    if (!s_uiDefaultOptions)
        s_uiDefaultOptions = 0xFF;
    return &s_uiDefaultOptions;
}

bool NiPushStreamOptions(unsigned int options)
{
    VOSK_ASSERT_MAIN_THREAD();
    // A refused push changes nothing, so pop only after a push that returned true.
    if (s_uiOptionDepth == kOptionStackSize)
        return false;
    s_auiOptionStack[s_uiOptionDepth++] = options;
    return true;
}

void NiPopStreamOptions()
{
    if (s_uiOptionDepth)
        --s_uiOptionDepth;
}
