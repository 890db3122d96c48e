// Debug-build check for entry points whose state takes no lock and so belongs
// to the main thread alone (file slots, scene-stream state, buffer rings).
#pragma once

#include <cassert>

#include "foundation/VoskMem.h"

#define VOSK_ASSERT_MAIN_THREAD()                                                                            \
    assert(VoskMem::IsMainThread() && "called on a thread other than the main one")
