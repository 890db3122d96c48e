// The option word of external-file searches made while scene files load: a
// process-wide stack of words, so a caller can narrow the searches for the
// loads it starts and put the old word back after.
#pragma once

// The top of the option stack, or a default word with the eight low bits set.
unsigned int* GetCurrentStreamOptions();
// Pushes an option word (false when the stack is full) / pops the top one.
bool NiPushStreamOptions(unsigned int options);
void NiPopStreamOptions();
