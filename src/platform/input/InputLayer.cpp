// Back-end choice and result texts of the input layer (see InputLayer.h).
#include "platform/input/InputLayer.h"

#include "platform/input/InputScript.h"
#include "platform/input/InputSdl.h"

namespace {
// Chooses the back end for new input systems and turns result codes into text. InputLayerUseScript
// only stores a pointer, and InputLayerCreateSystem looks at it once for each system, so a script
// has to be installed before the system that should read it is created.
CInputScript* g_pkScript = nullptr;
}

CInputLayerSystem* InputLayerCreateSystem()
{
    // The system keeps a reference to the script, so the script must outlive it.
    if (g_pkScript)
        return InputScriptCreateSystem(*g_pkScript);
    return InputSdlCreateSystem();
}

void InputLayerUseScript(CInputScript* script) { g_pkScript = script; }

const char* InputLayerDescribeResult(std::int32_t result)
{
    switch (result) {
    case INPUT_OK:
        return "The operation completed successfully.";
    case INPUT_ERR_NOTACQUIRED:
        return "The operation cannot be performed unless the device is acquired.";
    case INPUT_ERR_OTHERAPPHASPRIO:
        return "Another window has the input focus; the device cannot be acquired.";
    case INPUT_ERR_INVALIDPARAM:
        return "An invalid parameter was passed to the function.";
    case INPUT_ERR_OBJECTNOTFOUND:
        return "The requested object does not exist on the device.";
    case INPUT_ERR_UNSUPPORTED:
        return "The function called is not supported for this device.";
    case INPUT_ERR_NOTINITIALIZED:
        return "The device has not been given a data format.";
    case INPUT_ERR_READFAULT:
        return "The device could not be read.";
    default:
        // A code outside the list gives null, which callers must check before printing.
        return nullptr;
    }
}
