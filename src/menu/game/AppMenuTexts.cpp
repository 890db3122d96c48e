// Menu texts (see AppMenuTexts.h).
#include "menu/game/AppMenuTexts.h"

#include "app/frame/Application.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Builds the strings the menus show for times, numbers, table text ids and league headers, and
// puts them on labels. Times and plain numbers are formatted directly, while a language text that
// carries conversions is compared with its arguments first, so it serves as a printf format only
// when the two agree. Game data is reached through AppMenuDataManager, and the track and league
// builders return an empty string when the record or race they need is absent. The label functions
// write a text or id into the control and then have it rebuild.
const char* const kNoTime = "--:--:--";

// Whole units of seconds * scale, or false when the value cannot be counted
// in an i32 (negative, not finite, too large).
bool WholeUnits(float seconds, float scale, std::int32_t& out)
{
    // In float, as the times are kept: 0.29 s shows 29 hundredths.
    const float value = seconds * scale;
    // The finite test catches NaN, which would pass both comparisons. The upper bound is 2^31,
    // which a float holds exactly, while 2^31 - 1 would round up to it; converting anything at or
    // past it to an i32 is undefined.
    if (!std::isfinite(value) || value < 0.0f || value >= 2147483648.0f)
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

VoskString ThreeFields(std::int32_t a, std::int32_t b, std::int32_t c)
{
    // Room for three full i32 values: "%02d" is a minimum width, so a field may grow to eleven
    // characters.
    char text[48];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", static_cast<int>(a), static_cast<int>(b),
                  static_cast<int>(c));
    return VoskString(text);
}

} // namespace

VoskString FormatRaceTime(float seconds)
{
    std::int32_t hundredths = 0;
    // Checking the hundredths, the largest of the three counts, also guarantees that the minutes
    // and seconds converted below fit.
    if (seconds == 0.0f || !WholeUnits(seconds, 100.0f, hundredths))
        return VoskString(kNoTime);
    // Each field truncates the time on its own, as the times are stored.
    const auto minutes = static_cast<std::int32_t>(seconds / 60.0f);
    const auto whole = static_cast<std::int32_t>(seconds);
    // 83.5 s gives 1 minute, 83 whole seconds and 8350 hundredths, shown as "01:23:50".
    return ThreeFields(minutes, whole % 60, hundredths % 100);
}

VoskString FormatPlayTime(float seconds)
{
    std::int32_t whole = 0;
    // Zero is a valid play time here and shows "00:00:00", unlike in FormatRaceTime.
    if (!WholeUnits(seconds, 1.0f, whole))
        return VoskString(kNoTime);
    const auto hours = static_cast<std::int32_t>(seconds / 3600.0f);
    const auto minutes = static_cast<std::int32_t>(seconds / 60.0f);
    // Only the hours are left unwrapped: 3725 s gives 1 hour, 62 minutes and 3725 seconds, shown
    // as "01:02:05".
    return ThreeFields(hours, minutes % 60, whole % 60);
}

VoskString FormatNumber(std::int32_t value)
{
    // The longest value, "-2147483648", takes eleven characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return VoskString(text);
}

VoskString FormatTextNumber(const VoskString& format, std::int64_t value)
{
    const std::string number = std::to_string(value);
    std::string out;
    bool placed = false;
    const char* text = format.GetChars();
    for (std::size_t i = 0, n = static_cast<std::size_t>(format.GetLength()); i < n; ++i) {
        // A '%' in the last place has no character after it to inspect, so it is copied like
        // ordinary text.
        if (text[i] != '%' || i + 1 >= n) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        if (next == '%') {
            out += '%';
            // Steps over the second character of the pair, which the loop would otherwise copy as
            // well.
            ++i;
        } else if (!placed && (next == 'd' || next == 'i' || next == 'u')) {
            // Only one number is placed: "%d/%d" with 5 becomes "5/%d".
            out += number;
            placed = true;
            ++i;
        } else {
            // Only the '%' is copied; the character after it gets its own turn, so "%5d" comes out
            // unchanged.
            out += text[i];
        }
    }
    return VoskString(out.c_str());
}

const VoskString& GetText(std::int32_t id) { return CVoskLanguage::GetInstance().GetShownText(id); }

CAppDataManager* AppMenuDataManager()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    // A dynamic_cast of null gives null, so a missing application and a manager of another class
    // end the same way.
    return dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
}

CAppGameDataOptions* AppMenuStoredOptions()
{
    CAppDataManager* data = AppMenuDataManager();
    return data ? &data->GetGameData().GetOptions() : nullptr;
}

VoskString GetTrackNameText(std::int32_t trackId)
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data || !data->IsLoaded() || !data->GetDatabase().GetTrackTable())
        return VoskString();
    // The table answers an unknown id with its first record: check the id.
    CTrack* track = data->GetDatabase().FindTrack(trackId);
    if (!track || track->GetId() != trackId)
        return VoskString();
    return GetText(track->GetTextIdName());
}

std::int32_t GetRacerNameTextId(bool twoPlayers, std::int32_t racerNumber)
{
    if (racerNumber == 1)
        return twoPlayers ? 3043 : 3012;
    if (racerNumber == 2)
        return twoPlayers ? 3044 : 3012;
    // Racer 3 gets 3038 and racer 6 gets 3041, so the four texts must keep consecutive ids.
    if (racerNumber >= 3 && racerNumber <= 6)
        return 3038 + (racerNumber - 3);
    if (racerNumber >= 7 && racerNumber <= 14)
        return 999;
    return -1;
}

std::int32_t GetPositionTextId(std::int32_t position)
{
    return position >= 1 && position <= 4 ? 3014 + position : 999;
}

VoskString LeagueChampionshipText(CAppDataManager& data)
{
    const CAppMenuData& menu = data.GetMenuData();
    const std::uint32_t current = menu.m_uiCurrentChampionship;
    CFixedTable* championships = data.GetDatabase().GetChampionshipTable();
    // The same index reads the fixed table here and the menu data's championships below, so it
    // must lie within both. It is unsigned, so no lower bound is needed, and a record of another
    // class becomes null through the cast.
    const auto* championship =
        championships && current < championships->GetRecordCount() && current < CAppMenuData::kChampionships
            ? dynamic_cast<const CChampionship*>(championships->GetRecordAt(current))
            : nullptr;
    if (!championship)
        return VoskString();
    // The stored value counts from 0 and the shown league from 1.
    return FormatMenuText(3046, GetText(championship->GetNameId()).GetChars(),
                          static_cast<std::int32_t>(menu.GetChampionship(current).m_uiValue) + 1);
}

VoskString LeagueTrackText(const CAppLeagueData& league)
{
    const CAppLeagueTrackData* race = league.GetRace(league.m_uiCurrentRace);
    return race ? FormatMenuText(3074,
                                 GetTrackNameText(static_cast<std::int32_t>(race->m_uiTrackId)).GetChars())
                : VoskString();
}

VoskString LeagueRaceText(const CAppLeagueData& league)
{
    if (!league.GetRace(league.m_uiCurrentRace))
        return VoskString();
    // The race index counts from 0: index 2 of 8 races supplies the numbers 3 and 8.
    return FormatMenuText(3047, static_cast<std::int32_t>(league.m_uiCurrentRace) + 1,
                          static_cast<std::int32_t>(league.GetRaceCount()));
}

void SetLabelTextId(CVoskMenuControlLabel* label, std::int32_t id)
{
    if (!label)
        return;
    label->GetText().Set(VoskString());
    label->GetTextId().Set(id);
    // Runs after both the text and the id are set, so the rebuild never sees the new one paired
    // with the old other.
    label->UpdateText();
}

void CentreLabelLines(CVoskMenuControlLabel* label)
{
    if (!label)
        return;
    // The line count comes from the generator's last build, so the label must already have its
    // text set and updated when this is called.
    CVoskMenuTextGenerator& generator = label->GetGenerator();
    const std::int32_t boxLines = std::max(generator.GetSettings().iLines, 1);
    // The lines the last build laid the text out in (at least one).
    const VoskString& shown = generator.GetShownText();
    const auto count = static_cast<std::uint32_t>(shown.GetLength());
    std::int32_t lines = 0;
    // Each turn finds one line's end and goes on with the character after it, stopping at the
    // box's height even if text remains.
    for (std::uint32_t start = 0; start < count && lines < boxLines; ++lines)
        start = generator.FindLineEnd(shown.GetChars(), count, start) + 1;
    lines = std::max(lines, 1);
    const NiPoint2 now = label->GetDisplacement().GetRequested();
    // The vertical offset is replaced and not added to, so repeated calls do not push the text
    // further down. A box of 4 lines holding 1 gives 0.5 * 3 = 1.5 lines; a full box gives 0.
    label->GetDisplacement().Set(NiPoint2(now.x, 0.5f * static_cast<float>(boxLines - lines)));
    label->UpdateText();
}

void SetLabelText(CVoskMenuControlLabel* label, const VoskString& text)
{
    if (!label)
        return;
    label->GetText().Set(text);
    // An id left from an earlier SetLabelTextId must not stay beside the literal text.
    label->GetTextId().Set(-1);
    label->UpdateText();
}

namespace {

// A width or precision of at most three digits: a text from data asking for
// a field of millions of characters would have the format build it.
bool SkipFieldDigits(const char*& p)
{
    // The caller's pointer is moved past all the digits, even when there are too many. No digits
    // at all is accepted, since width and precision are optional.
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    return digits <= 3;
}

} // namespace

bool IsMenuFormatOf(const char* format, const char* kinds)
{
    if (!format || !kinds)
        return false;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // The pointer stands on the second '%', and the loop's own step passes it, so it does not
        // start a new conversion.
        if (*p == '%')
            continue;
        // A leading '0' is taken as a flag, so "%05d" leaves only "5" to count as the width.
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            ++p;
        if (!SkipFieldDigits(p))
            return false;
        if (*p == '.') {
            ++p;
            if (!SkipFieldDigits(p))
                return false;
        }
        const char kind = *p == 'i' ? 'd' : *p;
        // Once the kinds are used up, *kinds is the terminator and matches neither letter, so a
        // surplus conversion fails here without reading further. A text ending in a lone '%' is
        // rejected here too, before the loop could step past its end. "%*d" and "%ld" fail as
        // well, as they would take other arguments.
        if ((kind != 'd' && kind != 's') || *kinds != kind)
            return false;
        ++kinds;
    }
    // Kinds left over mean the text has too few conversions: "%s" alone does not fit "sd".
    return *kinds == '\0';
}

namespace {

// The text of the id when it fits the kinds; else empty with a diagnostic.
bool CheckedFormat(std::int32_t id, const char* kinds, VoskString& format)
{
    // Filled in before the check, because the callers show the text in their fallback as well.
    format = GetText(id);
    if (IsMenuFormatOf(format.GetChars(), kinds))
        return true;
    VoskLevelLog("Menu text %d '%s' does not take the arguments %s: they are shown after it", id,
                 format.GetChars(), kinds);
    return false;
}

// A format already checked against its arguments.
VoskString FormatChecked(const char* format, ...)
{
    // The compiler cannot check these arguments against a run-time format, so calls belong only
    // behind a successful CheckedFormat with the matching kinds.
    va_list args;
    va_start(args, format);
    VoskString result = VoskString::FormatV(format, args);
    va_end(args);
    return result;
}

} // namespace

VoskString FormatMenuText(std::int32_t id, const char* text, std::int32_t number)
{
    VoskString format;
    if (CheckedFormat(id, "sd", format))
        return FormatChecked(format.GetChars(), text, number);
    // The rejected text is passed as an argument to "%s" and not as the format, so its own
    // conversions are printed and not carried out.
    return VoskString::Format("%s %s %d", format.GetChars(), text, number);
}

VoskString FormatMenuText(std::int32_t id, const char* text)
{
    VoskString format;
    if (CheckedFormat(id, "s", format))
        return FormatChecked(format.GetChars(), text);
    return VoskString::Format("%s %s", format.GetChars(), text);
}

VoskString FormatMenuText(std::int32_t id, std::int32_t first, std::int32_t second)
{
    VoskString format;
    if (CheckedFormat(id, "dd", format))
        return FormatChecked(format.GetChars(), first, second);
    return VoskString::Format("%s %d %d", format.GetChars(), first, second);
}
