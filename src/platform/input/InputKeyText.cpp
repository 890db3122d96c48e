// Standard-layout key text (see InputKeyText.h).
#include "platform/input/InputKeyText.h"

namespace {

// Gives the character of a keyboard scan code, or the shifted form of a character, from one
// constant table. InputStandardKeyText searches it by scan code, while InputStandardShifted
// handles letters by arithmetic and searches the same rows by plain character. Neither keeps state
// between calls.
struct KeyText {
    std::uint8_t scan;
    char plain;
    char shifted;
};

// Keys that give text; every other scan code gives none.
constexpr KeyText kKeyText[] = {
    {0x01, 0x1B, 0x1B}, {0x02, '1', '!'},  {0x03, '2', '@'},   {0x04, '3', '#'},   {0x05, '4', '$'},
    {0x06, '5', '%'},   {0x07, '6', '^'},  {0x08, '7', '&'},   {0x09, '8', '*'},   {0x0A, '9', '('},
    {0x0B, '0', ')'},   {0x0C, '-', '_'},  {0x0D, '=', '+'},   {0x0E, 0x08, 0x08}, {0x0F, 0x09, 0x09},
    {0x10, 'q', 'Q'},   {0x11, 'w', 'W'},  {0x12, 'e', 'E'},   {0x13, 'r', 'R'},   {0x14, 't', 'T'},
    {0x15, 'y', 'Y'},   {0x16, 'u', 'U'},  {0x17, 'i', 'I'},   {0x18, 'o', 'O'},   {0x19, 'p', 'P'},
    {0x1A, '[', '{'},   {0x1B, ']', '}'},  {0x1C, 0x0D, 0x0D}, {0x1E, 'a', 'A'},   {0x1F, 's', 'S'},
    {0x20, 'd', 'D'},   {0x21, 'f', 'F'},  {0x22, 'g', 'G'},   {0x23, 'h', 'H'},   {0x24, 'j', 'J'},
    {0x25, 'k', 'K'},   {0x26, 'l', 'L'},  {0x27, ';', ':'},   {0x28, '\'', '"'},  {0x29, '`', '~'},
    {0x2B, '\\', '|'},  {0x2C, 'z', 'Z'},  {0x2D, 'x', 'X'},   {0x2E, 'c', 'C'},   {0x2F, 'v', 'V'},
    {0x30, 'b', 'B'},   {0x31, 'n', 'N'},  {0x32, 'm', 'M'},   {0x33, ',', '<'},   {0x34, '.', '>'},
    {0x35, '/', '?'},   {0x37, '*', '*'},  {0x39, ' ', ' '},   {0x47, '7', '7'},   {0x48, '8', '8'},
    {0x49, '9', '9'},   {0x4A, '-', '-'},  {0x4B, '4', '4'},   {0x4C, '5', '5'},   {0x4D, '6', '6'},
    {0x4E, '+', '+'},   {0x4F, '1', '1'},  {0x50, '2', '2'},   {0x51, '3', '3'},   {0x52, '0', '0'},
    {0x53, '.', '.'},   {0x56, '\\', '|'}, {0x9C, 0x0D, 0x0D}, {0xB5, '/', '/'},
};

} // namespace

std::uint8_t InputStandardKeyText(std::uint8_t scanCode, bool shift)
{
    // Scan codes are unique in the table, so the row order doesn't matter here.
    for (const KeyText& k : kKeyText) {
        if (k.scan == scanCode)
            return static_cast<std::uint8_t>(shift ? k.shifted : k.plain);
    }
    // 0 can stand for no text because no row holds it as a character.
    return 0;
}

std::uint8_t InputStandardShifted(std::uint8_t c)
{
    // Letters return here, before the table: 'q' (0x71) gives 'Q' (0x51).
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint8_t>(c - 'a' + 'A');
    // 0xE9 gives 0xC9. 0xF7 is the division sign and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // accented small letters of the 8-bit set
        return static_cast<std::uint8_t>(c - 0x20);
    // Only the main block's keys: the keypad keeps its characters under shift.
    for (const KeyText& k : kKeyText) {
        // '7' matches scan 0x08 and gives '&'; '*' matches no row below 0x37 and is returned as it
        // came.
        if (k.scan < 0x37 && static_cast<std::uint8_t>(k.plain) == c)
            return static_cast<std::uint8_t>(k.shifted);
    }
    return c;
}
