// The texts the game ships, in each language of its data set, by text
// number. The content maker writes the data set's language files from this
// table; the game shows a text's English words wherever the language files
// lack it (missing, emptied or damaged files, or a language named by
// settings that cannot be read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// The data set's languages, in the order of a row's words; English, the
// game's own, first.
inline constexpr const char* kAppTextLanguages[] = {"english", "german", "dutch", "french"};
inline constexpr std::size_t kAppTextLanguageCount = std::size(kAppTextLanguages);
inline constexpr int kAppTextEnglish = 0;

// A text number with its words in each language.
struct SAppText {
    std::int32_t iNumber;
    const char* apcWords[kAppTextLanguageCount];
};

// A language file of the data set ("data/text/<language>/<name>").
enum EAppTextFile : std::uint32_t {
    APP_TEXT_MENUS,       // the records' names, the menus, their captions and the HUD
    APP_TEXT_MORE_MENUS,  // the media, the options screens, the key and pad names
    APP_TEXT_MEMORY_CARD, // the memory card's messages
};
inline constexpr EAppTextFile kAppTextFiles[] = {APP_TEXT_MENUS, APP_TEXT_MORE_MENUS, APP_TEXT_MEMORY_CARD};

struct SAppTextLine {
    std::int32_t iNumber;
    std::string text;
};

// A language's column in kAppTextLanguages; -1 for any other name.
int AppTextLanguageColumn(const char* language);
// The file's name in a language's folder.
const char* AppTextFileName(EAppTextFile file);
// The file's texts in a column of kAppTextLanguages, in the order the file
// holds them; none for a column outside the table.
std::vector<SAppTextLine> AppTextLines(EAppTextFile file, int column);
