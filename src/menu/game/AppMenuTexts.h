// The texts the game's menu screens show for numbers, times and text ids:
// race and play times, numbers, the language table's texts, track and racer
// names, finishing positions, and the two ways of putting a text on a label.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManager;
class CAppLeagueData;
struct CAppGameDataOptions;
class CVoskMenuControlLabel;

// The application's game data manager; null without one.
CAppDataManager* AppMenuDataManager();
// The saved game's options (volumes, presets, display); null without game
// data.
CAppGameDataOptions* AppMenuStoredOptions();

// "mm:ss:hh" (minutes not wrapped, so 100 minutes show "100:00:00"); 0 is a
// time not set and shows "--:--:--", and so does a time that is negative,
// not finite or too large to count in hundredths.
VoskString FormatRaceTime(float seconds);
// "hh:mm:ss"; a time that is negative, not finite or too large shows
// "--:--:--".
VoskString FormatPlayTime(float seconds);
VoskString FormatNumber(std::int32_t value);
// A text from the tables used as a number format: its first "%d" (or "%i",
// "%u") shows the value and "%%" a percent sign; any other conversion is
// kept as it stands, so a text from data never reads what is not there.
VoskString FormatTextNumber(const VoskString& format, std::int64_t value);

// The language table's text of an id as the screen shows it: the id itself
// ("#2025") for an id the table lacks, empty for ids below 1.
const VoskString& GetText(std::int32_t id);
// The name of the track with that id (1-based) from the track table; empty
// without game data or for an id the table lacks.
VoskString GetTrackNameText(std::int32_t trackId);
// Racer 1 and 2 are "you" with one player and the two players' names with
// two; 3 to 6 the computer racers; 7 to 14 the unnamed text 999; others -1.
std::int32_t GetRacerNameTextId(bool twoPlayers, std::int32_t racerNumber);
// "1st" to "4th" as 3015 to 3018; other positions 999.
std::int32_t GetPositionTextId(std::int32_t position);

// The header texts of a league race (its run's league data): "<championship>,
// league <n>" of the menus' current championship (empty when its record is
// missing), "Track: <name>" and "Race <n> of <count>" of the run's current
// race (empty without that race).
VoskString LeagueChampionshipText(CAppDataManager& data);
VoskString LeagueTrackText(const CAppLeagueData& league);
VoskString LeagueRaceText(const CAppLeagueData& league);

// The label shows the text of the id (its own text emptied), or the given
// text (its text id -1); a null label is ignored.
void SetLabelTextId(CVoskMenuControlLabel* label, std::int32_t id);
void SetLabelText(CVoskMenuControlLabel* label, const VoskString& text);
// A label of several lines whose text takes fewer is moved down by half the
// lines left over, so the text stands in the middle of its box (the lines
// otherwise fill from the top); a null label is ignored.
void CentreLabelLines(CVoskMenuControlLabel* label);

// Whether a text from the language tables, used as a printf format, has
// exactly the conversions of `kinds` in order ('d' an int: %d or %i, 's' a
// text: %s), flags, width and precision allowed, "%%" a plain percent.
bool IsMenuFormatOf(const char* format, const char* kinds);
// The text of the id used as a format with one text, one number, or two
// numbers. A text whose conversions do not fit is shown with the arguments
// appended plainly after a space each, with a diagnostic.
VoskString FormatMenuText(std::int32_t id, const char* text, std::int32_t number);
VoskString FormatMenuText(std::int32_t id, const char* text);
VoskString FormatMenuText(std::int32_t id, std::int32_t first, std::int32_t second);
