// The game's own texts (see AppBuiltInTexts.h).
#include "app/text/AppBuiltInTexts.h"

#include <iterator>

namespace {

// The numbers are those of the memory-card rows in AppTextTable.cpp, so a number changed here must
// change there too. The words may differ: 309 names no folder here, and 409 to 413 have no row
// here. Text between # signs is stored as it stands and must keep its exact spelling to be filled
// in.
const SAppBuiltInText kCardTexts[] = {
    {201, "No memory card was found. The game will not be saved."},
    {202, "There is not enough room on the memory card: #NAME_OF_GAME# needs #SIZE_OF_SAVEGAME# KB."},
    {301, "The memory card is not formatted. Format it now?"},
    {309, "#NAME_OF_GAME# could not be saved."},
    {311, "Saving #NAME_OF_GAME#. Do not switch off."},
    {312, "Another memory card was put in. Save #NAME_OF_GAME# on it?"},
    {313, "#NAME_OF_GAME# was saved."},
    {401, "No saved game #NAME_OF_GAME# was found."},
    {402, "The memory card is not formatted."},
    {403, "No memory card was found."},
    {406, "#NAME_OF_GAME# could not be loaded. It may be damaged."},
    {407, "Loading #NAME_OF_GAME#. Do not switch off."},
    {408, "#NAME_OF_GAME# was loaded."},
    {601, "Checking the memory card..."},
    {803, "Formatting the memory card. Do not switch off."},
    {806, "The memory card was formatted."},
    {807, "The memory card could not be formatted."},
    {100001, "Go on without saving? Your progress will not be kept."},
    {100002, "Create a new saved game #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB)?"},
    {100003, "From now on the game keeps your progress in #NAME_OF_GAME#."},
    {100004, "No memory card in slot #NUMBER_OF_SLOT#."},
    {100005, "There is no room for #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Go on without saving?"},
    {100007, "Start over and overwrite #NAME_OF_GAME#?"},
    {100008, "Load #NAME_OF_GAME#? Progress not saved will be lost."},
    {100009, "Overwrite #NAME_OF_GAME#?"},
    {100010, "Start over and save a new #NAME_OF_GAME#?"},
};

// Each number and its English words also appear in the menu rows of AppTextTable.cpp; keep both in
// step.
const SAppBuiltInText kMenuTexts[] = {
    {1001, "Select"},  {1004, "Back"},           {1005, "Yes"}, {1006, "No"}, {1035, "Continue"},
    {1036, "Confirm"}, {2022, "Quit the game?"},
};

} // namespace

const SAppBuiltInText* AppBuiltInCardTexts(std::size_t& count)
{
    // The count is taken from the array itself, so a new row needs no other change. The caller
    // gets a pointer to static rows, valid for the whole run and not to be freed.
    count = std::size(kCardTexts);
    return kCardTexts;
}

const SAppBuiltInText* AppBuiltInMenuTexts(std::size_t& count)
{
    count = std::size(kMenuTexts);
    return kMenuTexts;
}
