// The game's own texts in its own language (English), by text number: the
// memory-card messages and the menus' answers and hints every screen needs.
// The game shows them where the language files lack a text; the content
// maker writes them into the data set's English files.
#pragma once

#include <cstddef>
#include <cstdint>

struct SAppBuiltInText {
    std::int32_t iNumber;
    const char* pcText;
};

// The memory-card messages ("MCStrings.INI"); "#NAME_OF_GAME#",
// "#SIZE_OF_SAVEGAME#" and "#NUMBER_OF_SLOT#" are filled in by the game.
const SAppBuiltInText* AppBuiltInCardTexts(std::size_t& count);
// The menus' answers, hints and the quit question ("Langstrings.INI").
const SAppBuiltInText* AppBuiltInMenuTexts(std::size_t& count);
