// The fixed captions of the menu scenes: headings, row titles, column heads
// and the item texts of carousels the screens only step through. A scene
// names each by its text id, so the language's text table decides what it
// reads (the words are in the game's table of its texts, AppTextTable.h);
// the ids lie in a block of their own (2100..2199) beside the ones the
// screens set themselves; the race HUD's labels take ids of the block too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace content {

namespace caption {
// The racer set-up.
inline constexpr int kRaceSettings = 2100;
inline constexpr int kLaps = 2101;
inline constexpr int kDifficulty = 2102;
inline constexpr int kDamage = 2103;
inline constexpr int kTraffic = 2104;
inline constexpr int kPolice = 2105;
inline constexpr int kGhostCar = 2106;
inline constexpr int kCatchUp = 2107;
inline constexpr int kOff = 2108;
inline constexpr int kOn = 2109;
inline constexpr int kEasy = 2110;
inline constexpr int kNormal = 2111;
inline constexpr int kHard = 2112;
// The track and role screens.
inline constexpr int kChooseTrack = 2113;
inline constexpr int kTrack = 2114;
inline constexpr int kTimeOfDay = 2115;
inline constexpr int kDay = 2116;
inline constexpr int kDusk = 2117;
inline constexpr int kDawn = 2118;
inline constexpr int kNight = 2119;
inline constexpr int kDirection = 2120;
inline constexpr int kForward = 2121;
inline constexpr int kReverse = 2122;
inline constexpr int kChooseSide = 2123;
inline constexpr int kSide = 2124;
inline constexpr int kFugitive = 2125;
// The credits: the title and its four lines.
inline constexpr int kCredits = 2126;
inline constexpr int kCreditLines = 2127;
// The highscores and the standings.
inline constexpr int kKind = 2131;
inline constexpr int kBestLaps = 2132;
inline constexpr int kRaces = 2133;
inline constexpr int kBefore = 2134;
inline constexpr int kRacePoints = 2135;
inline constexpr int kTotal = 2136;
// The display and controller screens.
inline constexpr int kResolution = 2137;
inline constexpr int kColours = 2138;
inline constexpr int kQuality = 2139;
inline constexpr int kHigh = 2140;
inline constexpr int kLow = 2141;
inline constexpr int k16Bit = 2142;
inline constexpr int k32Bit = 2143;
// The nine binding rows from "steer left" to "horn", in the screen's order.
inline constexpr int kBindingRows = 2144;
inline constexpr int kSteering = 2153;
inline constexpr int kKeyboard = 2154; // then gamepad, wheel, joystick
inline constexpr int kPresets = 2158;  // presets 1 to 3
// The name wheel's end and delete keys.
inline constexpr int kWheelEnd = 2161;
inline constexpr int kWheelDelete = 2162;
// The name entry's hints: what the keys do there.
inline constexpr int kNameTypeHint = 2180;
inline constexpr int kNameDefaultHint = 2181;
// The race HUD's labels and signs, and the remark on a lap the line refused
// (driven the wrong way, a checkpoint missed), whose ids the HUD's code
// names itself.
inline constexpr int kHudLap = 2163;
inline constexpr int kHudTime = 2164;
inline constexpr int kHudLast = 2165;
inline constexpr int kHudPosition = 2166;
inline constexpr int kHudMoney = 2167;
inline constexpr int kHudTurbo = 2168;
inline constexpr int kHudDamage = 2169;
inline constexpr int kHudWrongWay = 2170;
inline constexpr int kHudGo = 2171;
inline constexpr int kHudLapRefusedWrongWay = 2172;
inline constexpr int kHudLapRefusedCheckpoint = 2173;
// The labels the HUD's code replaces at the start of a race, named in its
// scenes as it first names them: the best time and kilometres per hour.
inline constexpr int kHudBest = 30027;
inline constexpr int kHudKilometresPerHour = 30013;
// The main menu's sound and display items title their screens.
inline constexpr int kSoundTitle = 2013;
inline constexpr int kDisplayTitle = 2014;
// "Locked", as the championship screen says it.
inline constexpr int kLocked = 1037;
} // namespace caption

// A label's or text node's key naming its text id.
std::string TextIdKey(int id);

// A text carousel's items: their count and the keys naming each item's
// text ("Text%d") or text id ("TextID%d").
struct CarouselItems {
    std::size_t count = 0;
    std::string keys;
};
CarouselItems ItemTexts(const std::vector<std::string>& texts);
CarouselItems ItemTextIds(const std::vector<int>& ids);

} // namespace content
