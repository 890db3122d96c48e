// Character sets of the name-entry controls (the character wheel and the
// edit grid): look-ups that ignore letter case, and the character a typed
// key gives.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskInputDevice;

// The characters of a wheel or grid that names none.
inline constexpr const char* kMenuDefaultCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

// The first index of c in set ignoring letter case, among its first limit
// characters; -1 when absent (character 0 is never found).
std::int32_t VoskMenuIndexOfChar(const VoskString& set, char c, std::uint32_t limit = UINT32_MAX);
// Whether a and b are the same letter or character, case ignored.
bool VoskMenuSameChar(char a, char b);

// The character of key: the keyboard's (the current layout with the shift
// state of its last update) when device is the keyboard, otherwise the
// standard layout's with shift; backSpace for the backspace key; 0 for a key
// that gives none.
char VoskMenuKeyCharacter(CVoskInputDevice* device, std::int32_t key, bool shift, char backSpace);
