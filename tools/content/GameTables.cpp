// The demo's game data files (see GameTables.h).
#include "GameTables.h"

#include "CarMaker.h"
#include "CarRoster.h"
#include "TrackMaker.h"

#include "app/text/AppTextTable.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace content {

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// A table file: the head section with the count, then one section per record.
IniText Table(const std::string& name, const std::vector<Lines>& records)
{
    IniText ini;
    ini.Add(name).lines = {{name + "Count", std::to_string(records.size())}};
    for (std::size_t i = 0; i < records.size(); ++i)
        ini.Add(name + std::to_string(i)).lines = records[i];
    return ini;
}

// Text numbers of the demo's names.
constexpr int kTextTrack = 100;
constexpr int kTextCar = 200;
constexpr int kTextLeague = 300;
constexpr int kTextChampionship = 400;
constexpr int kTextMedia = 500;
constexpr int kTextMediaPages = 510;

// The track of the second direction has the id of the first + 20.
constexpr int kReverseTrackOffset = 20;

// A track's name: its text in the game's own English words.
std::string TrackName(const TrackDesign& design)
{
    const int number = kTextTrack + design.id - 1;
    for (const SAppTextLine& line : AppTextLines(APP_TEXT_MENUS, kAppTextEnglish))
        if (line.iNumber == number)
            return line.text;
    return {};
}

IniText Texts(const Lines& lines)
{
    IniText ini;
    ini.Add("TEXT").lines = lines;
    return ini;
}

IniText Preset(const std::string& section, const Lines& lines)
{
    IniText ini;
    ini.Add(section).lines = lines;
    return ini;
}

} // namespace

std::vector<std::pair<std::string, IniText>> GameDataFiles()
{
    const std::string common = "data/Common/";
    std::vector<std::pair<std::string, IniText>> files;
    auto add = [&](const std::string& table, const std::vector<Lines>& records) {
        files.push_back({common + table + ".ini", Table(table, records)});
    };
    add("Race", {{{"Id", "1"},
                  {"TrackId", "1"},
                  {"PlayMode", "0"},
                  {"LapCount", "3"},
                  {"RaceCarCount", "2"},
                  {"BestLapTime", "6000"}}});
    // Each track in its first direction from id 1, driven the other way
    // with its id + 20. The game keeps a highscore list per record and finds
    // a track's list at its id, so the ids run on without a gap: those
    // between hold locked records on the demo ring's files, which no screen
    // offers.
    std::vector<Lines> tracks;
    auto track = [](int id, int text, const TrackDesign& design, bool reverse, bool locked) {
        const std::string stem = TrackFileStem(design, reverse);
        return Lines{{"Id", std::to_string(id)},     {"TextIdName", std::to_string(text)},
                     {"NIFFolder", design.stem},     {"NIFName", stem + ".opt"},
                     {"IniFilename", stem + ".ini"}, {"Locked", locked ? "1" : "0"}};
    };
    const std::vector<TrackDesign>& designs = TrackDesigns();
    for (const TrackDesign& design : designs)
        tracks.push_back(track(design.id, kTextTrack + design.id - 1, design, false, false));
    for (int id = int(designs.size()) + 1; id <= kReverseTrackOffset; ++id)
        tracks.push_back(track(id, kTextTrack, designs.front(), false, true));
    for (const TrackDesign& design : designs)
        tracks.push_back(
            track(design.id + kReverseTrackOffset, kTextTrack + design.id - 1, design, true, false));
    add("Track", tracks);
    std::vector<Lines> cars;
    for (const RosterCar& c : CarRoster())
        cars.push_back({{"Id", std::to_string(c.id)},
                        {"TextIdName", std::to_string(kTextCar + c.id - 1)},
                        {"VehicleName", c.vehicle},
                        {"Locked", c.locked ? "1" : "0"}});
    add("Cars", cars);
    // The options screen's preset ids: keyboard presets 1 to 3 for player
    // one and 4 to 6 for player two (arrows first for player one, W A S D
    // first for player two), then three presets of each other device type:
    // the pad from 7, the wheel from 10 and the joystick from 19.
    auto preset = [](int id, int device, const char* name, const char* file) {
        return Lines{{"Id", std::to_string(id)},
                     {"VirtualDeviceId", std::to_string(device)},
                     {"PresetName", name},
                     {"PresetIniFileName", file}};
    };
    add("Preset",
        {preset(1, 1, "Keyboard1", "KeyboardPreset.ini"), preset(2, 1, "Keyboard2", "KeyboardWasdPreset.ini"),
         preset(3, 1, "Keyboard3", "KeyboardPreset.ini"), preset(4, 1, "Keyboard2", "KeyboardWasdPreset.ini"),
         preset(5, 1, "Keyboard1", "KeyboardPreset.ini"), preset(6, 1, "Keyboard4", "KeyboardWasdPreset.ini"),
         preset(7, 3, "Pad1", "PadPreset.ini"), preset(8, 3, "Pad2", "PadPreset.ini"),
         preset(9, 3, "Pad3", "PadPreset.ini"), preset(10, 3, "Wheel1", "PadPreset.ini"),
         preset(11, 3, "Wheel2", "PadPreset.ini"), preset(12, 3, "Wheel3", "PadPreset.ini"),
         preset(19, 3, "Stick1", "PadPreset.ini"), preset(20, 3, "Stick2", "PadPreset.ini"),
         preset(21, 3, "Stick3", "PadPreset.ini")});
    add("Controller", {{{"Id", "1"}, {"DeviceId", "1"}, {"DeviceIndex", "0"}}});
    // Five default best laps (hundredths of a second) on each track in each
    // direction: the second track's longer straights are a little faster,
    // the other way round a little slower.
    const char* const bestLapNames[] = {"Demo", "Ace", "Blaze", "Comet", "Dash"};
    std::vector<Lines> bestLaps;
    for (const TrackDesign& design : designs)
        for (int reverse = 0; reverse < 2; ++reverse)
            for (int i = 0; i < 5; ++i)
                bestLaps.push_back(
                    {{"Id", std::to_string(bestLaps.size() + 1)},
                     {"TrackId", std::to_string(design.id + reverse * kReverseTrackOffset)},
                     {"BestLapTime", std::to_string(6000 - 300 * (design.id - 1) + 150 * reverse + 450 * i)},
                     {"Name", bestLapNames[i]}});
    add("TrackBestLapTime", bestLaps);
    // Four championships of four leagues, each league two or three races
    // on the demo's tracks. A league is a race series (a place to reach) or
    // a time trial (seconds to beat). Each league unlocks the next locked car
    // (the first league the second car) and offers the cars open at its
    // start: those of a new game and the ones the leagues before it
    // unlocked. Its opponents are the four cars of its rank, so later
    // leagues meet faster cars. The first championship unlocks the film; the
    // bonuses of the second and last championships come with their
    // completion.
    //
    // The races visit both tracks. The first championship drives them the
    // way a new game offers them; the later ones turn them round too (a
    // league race needs no unlocked track, and a new game keeps the second
    // direction locked on the track screen), so each of them visits both
    // tracks in both directions.
    const int demoRing = designs.front().id, harbour = designs.back().id;
    const int demoReverse = demoRing + kReverseTrackOffset, harbourReverse = harbour + kReverseTrackOffset;
    const int leagueRaces[][3] = {{demoRing, 0, 3},       {harbour, 1, 5},     {harbour, 0, 2},
                                  {demoRing, 1, 4},       {demoReverse, 0, 3}, {harbourReverse, 1, 4},
                                  {harbourReverse, 0, 2}, {demoReverse, 1, 3}};
    std::vector<Lines> races;
    for (const auto& [trackId, timeOfDay, laps] : leagueRaces)
        races.push_back({{"Id", std::to_string(races.size() + 1)},
                         {"TrackId", std::to_string(trackId)},
                         {"TimeOfDay", std::to_string(timeOfDay)},
                         {"Laps", std::to_string(laps)}});
    add("LeagueRace", races);
    std::vector<Lines> leagues;
    const std::vector<int> locked = LockedCarIds();
    std::vector<int> open = UnlockedCarIds();
    auto idList = [](const std::vector<int>& ids) {
        std::string text;
        for (int id : ids)
            text += (text.empty() ? "" : ",") + std::to_string(id);
        return text;
    };
    for (int i = 0; i < 16; ++i) {
        const int championship = i / 4;
        const bool timeTrial = i % 4 == 2;
        const int unlock = i < int(locked.size()) ? locked[std::size_t(i)] : 0;
        std::vector<int> opponents;
        for (int id = std::min(i + 2, kPoliceCarId - 4); int(opponents.size()) < 4; ++id)
            opponents.push_back(id);
        const char* raceIds =
            championship == 0 ? (i % 2 == 0 ? "1,2" : "3,4,1") : (i % 2 == 0 ? "5,3" : "7,4,8");
        leagues.push_back({{"Id", std::to_string(i + 1)},
                           {"DescriptionID", std::to_string(kTextLeague + i)},
                           {"RaceType", timeTrial ? "1" : "0"},
                           {"AvailableCarIds", idList(open)},
                           {"OpponentCarIds", idList(opponents)},
                           {"RaceIds", raceIds},
                           // The place to reach tightens with the championship;
                           // a time trial's lap in whole seconds.
                           {"Target", timeTrial ? std::to_string(90 - 5 * championship)
                                                : std::to_string(championship < 2 ? 3 - championship : 1)},
                           {"Police", "0"},
                           {"Traffic", i % 3 == 0 ? "0" : "1"},
                           {"UnlockCarId", std::to_string(unlock)},
                           {"UnlockTrackId", "0"},
                           {"UnlockThumbnailMovieId", "0"},
                           {"UnlockThumbnailPictureId", "0"}});
        if (unlock != 0)
            open.push_back(unlock);
    }
    add("League", leagues);
    std::vector<Lines> championships;
    for (int c = 0; c < 4; ++c) {
        championships.push_back({{"Id", std::to_string(c + 1)},
                                 {"NameId", std::to_string(kTextChampionship + c)},
                                 {"League1Id", std::to_string(4 * c + 1)},
                                 {"League2Id", std::to_string(4 * c + 2)},
                                 {"League3Id", std::to_string(4 * c + 3)},
                                 {"League4Id", std::to_string(4 * c + 4)},
                                 {"UnlockCarId", c == 0 ? "2" : "0"},
                                 {"UnlockTrackId", "0"},
                                 {"UnlockThumbnailMovieId", c == 0 ? "1" : "0"},
                                 {"UnlockThumbnailPictureId", c == 0 ? "1" : "0"},
                                 {"CompletedId", std::to_string(kTextChampionship + 10 + c)}});
    }
    add("Championship", championships);
    // The extras: two pictures (the first with two pages of text), a cast
    // entry showing both, a series entry reading the first as text, and one
    // film, locked until the championship is won.
    add("Picture",
        {{{"Id", "1"},
          {"TitleID", std::to_string(kTextMedia)},
          {"InformationList", std::to_string(kTextMediaPages) + "," + std::to_string(kTextMediaPages + 1)},
          {"NIFName", "mediaharbour.tga"}},
         {{"Id", "2"},
          {"TitleID", std::to_string(kTextMedia + 3)},
          {"InformationList", std::to_string(kTextMediaPages + 2)},
          {"NIFName", "medialighthouse.tga"}}});
    add("ThumbnailPicture", {{{"Id", "1"},
                              {"TitleID", std::to_string(kTextMedia + 1)},
                              {"NIFName", "mediacrew.tga"},
                              {"PictureListIds", "1,2"},
                              {"Locked", "0"}},
                             {{"Id", "2"},
                              {"TitleID", std::to_string(kTextMedia + 4)},
                              {"NIFName", "mediatales.tga"},
                              {"PictureListIds", "1"},
                              {"Locked", "0"}}});
    add("ThumbnailMovie", {{{"Id", "1"},
                            {"TitleID", std::to_string(kTextMedia + 2)},
                            {"NIFName", "medianightrun.tga"},
                            {"MovieName", "nightrun.avi"},
                            {"Locked", "1"}}});
    add("Media", {{{"Id", "1"}, {"MovieIds", "1"}, {"CastIds", "1"}, {"SeriesIds", "2"}, {"ExtraIds", "1"}}});

    // Every key a preset reads, so loading them adds nothing.
    const Lines analog = {{"AnalogSteering", "0"},
                          {"AnalogThrottle", "0"},
                          {"IsAnalogBrake", "0"},
                          {"AnalogSensitivity", "0.50"},
                          {"PressureSensitiveFactor", "1.00"}};
    // A preset binding holds one key combination. The two keyboard presets
    // use separate keys, so two players share one keyboard (pause on P for
    // both).
    struct SKeys {
        const char* left;
        const char* right;
        const char* up;
        const char* down;
        const char* turbo;
        const char* camera;
        const char* respawn;
        const char* horn;
        const char* handBrake;
    };
    auto keyboard = [&](const char* name, const SKeys& k) {
        Lines lines = {{"DeviceId", "Keyboard"}};
        lines.insert(lines.end(), analog.begin(), analog.end());
        const Lines actions = {{"SteerLeft", k.left},  {"SteerRight", k.right},
                               {"Throttle", k.up},     {"Brake", k.down},
                               {"Turbo", k.turbo},     {"NextCamera", k.camera},
                               {"Respawn", k.respawn}, {"Pause", "KEYB_P"},
                               {"Horn", k.horn},       {"HandBrake", k.handBrake},
                               {"Collide", ""},        {"Boost", ""},
                               {"InAir", ""},          {"Skid", ""},
                               {"Spring", ""}};
        lines.insert(lines.end(), actions.begin(), actions.end());
        return Preset(name, lines);
    };
    // Each keyboard file holds its layout and a variant with other keys for
    // the extra actions.
    IniText arrows = keyboard("Keyboard1", {"KEYB_LEFT", "KEYB_RIGHT", "KEYB_UP", "KEYB_DOWN", "KEYB_LSHIFT",
                                            "KEYB_C", "KEYB_R", "KEYB_H", "KEYB_SPACE"});
    arrows.sections.push_back(
        keyboard("Keyboard3", {"KEYB_LEFT", "KEYB_RIGHT", "KEYB_UP", "KEYB_DOWN", "KEYB_RCONTROL", "KEYB_END",
                               "KEYB_DELETE", "KEYB_RSHIFT", "KEYB_INSERT"})
            .sections.front());
    files.push_back({common + "KeyboardPreset.ini", arrows});
    IniText wasd = keyboard("Keyboard2", {"KEYB_A", "KEYB_D", "KEYB_W", "KEYB_S", "KEYB_Q", "KEYB_E",
                                          "KEYB_F", "KEYB_G", "KEYB_TAB"});
    wasd.sections.push_back(keyboard("Keyboard4", {"KEYB_A", "KEYB_D", "KEYB_W", "KEYB_S", "KEYB_LCONTROL",
                                                   "KEYB_1", "KEYB_2", "KEYB_3", "KEYB_LALT"})
                                .sections.front());
    files.push_back({common + "KeyboardWasdPreset.ini", wasd});
    // The pads: the left stick steers (analog), buttons the rest; every
    // output rumbles. The variants move throttle and brake (face buttons
    // swapped, or the stick's up and down) and the wheel and joystick
    // presets steer more gently.
    struct SPad {
        const char* name;
        const char* throttle;
        const char* brake;
        const char* sensitivity;
    };
    const SPad pads[] = {{"Pad1", "BUTTON1", "BUTTON2", "0.50"},   {"Pad2", "BUTTON2", "BUTTON1", "0.50"},
                         {"Pad3", "UP", "DOWN", "0.50"},           {"Wheel1", "BUTTON1", "BUTTON2", "0.30"},
                         {"Wheel2", "BUTTON2", "BUTTON1", "0.30"}, {"Wheel3", "UP", "DOWN", "0.30"},
                         {"Stick1", "BUTTON1", "BUTTON2", "0.70"}, {"Stick2", "BUTTON2", "BUTTON1", "0.70"},
                         {"Stick3", "UP", "DOWN", "0.70"}};
    IniText padFile;
    for (const SPad& p : pads) {
        Lines pad = {{"DeviceId", "Joystick"},
                     {"AnalogSteering", "1"},
                     {"AnalogThrottle", "0"},
                     {"IsAnalogBrake", "0"},
                     {"AnalogSensitivity", p.sensitivity},
                     {"PressureSensitiveFactor", "1.00"}};
        const Lines padActions = {
            {"SteerLeft", "LEFT"},    {"SteerRight", "RIGHT"}, {"Throttle", p.throttle},
            {"Brake", p.brake},       {"Turbo", "BUTTON3"},    {"NextCamera", "BUTTON7"},
            {"Respawn", "BUTTON4"},   {"Pause", "BUTTON10"},   {"Horn", "BUTTON5"},
            {"HandBrake", "BUTTON6"}, {"Collide", "X_AXIS"},   {"Boost", "X_AXIS"},
            {"InAir", "X_AXIS"},      {"Skid", "X_AXIS"},      {"Spring", ""}};
        pad.insert(pad.end(), padActions.begin(), padActions.end());
        padFile.sections.push_back(Preset(p.name, pad).sections.front());
    }
    files.push_back({common + "PadPreset.ini", padFile});

    // Each language's text files, from the game's own table of the texts it
    // ships.
    for (const char* language : kAppTextLanguages)
        for (EAppTextFile file : kAppTextFiles) {
            Lines lines;
            for (const SAppTextLine& line : AppTextLines(file, AppTextLanguageColumn(language)))
                lines.emplace_back(std::to_string(line.iNumber), line.text);
            files.push_back(
                {std::string("data/text/") + language + "/" + AppTextFileName(file), Texts(lines)});
        }

    IniText colours;
    colours.Add("Highlight").lines = {{"From", "255,255,255"}, {"To", "255,200,40"}};
    colours.Add("Locked").lines = {{"From", "255,255,255"}, {"To", "110,110,110"}};
    files.push_back({"data/ini/MenuColorTable.ini", colours});

    // The race HUD: which indicator groups each player role shows (the
    // camera director adds its other sections with their defaults).
    IniText director;
    director.Add("Indicators Racer").lines = {{"Lap", "1"},       {"Position", "1"}, {"Money", "0"},
                                              {"Countdown", "1"}, {"Damage", "1"},   {"Nitro", "1"},
                                              {"Time", "1"}};
    director.Add("Indicators TimeTrial").lines = {{"Lap", "1"},       {"Position", "0"}, {"Money", "0"},
                                                  {"Countdown", "1"}, {"Damage", "1"},   {"Nitro", "1"},
                                                  {"Time", "1"}};
    // Both players of a split screen see the half-screen overlay; [Overlay]
    // holds the indicators' blink, glow and counting settings.
    IniText::Section& twoPlayers = director.Add("Overlay Two player");
    for (const char* mode : {"Race", "TimeTrial", "Duel", "VersusCop"}) {
        twoPlayers.lines.push_back({mode, "Overlay2.nif"});
        twoPlayers.lines.push_back({std::string(mode) + "2", "Overlay2.nif"});
    }
    director.Add("Overlay").lines = {
        {"DamageBlinkPeriod", "0.5"},  {"DamageDangerLevel", "0.75"}, {"FinishedBlinkPeriod", "1.0"},
        {"LapBlinkPeriod", "0.6"},     {"MoneyBlinkPeriod", "1.0"},   {"MoneyVelocity", "1000.0"},
        {"PositionGlowPeriod", "0.5"}, {"ResetBlinkPeriod", "1.0"},   {"TotalLossBlinkPeriod", "1.0"},
        {"TurboBlinkPeriod", "0.4"},   {"TurboFullLevel", "0.9"},     {"WrongWayBlinkPeriod", "0.8"}};
    files.push_back({"data/ini/CinematicDirector.ini", director});
    return files;
}

void AddGameDataSettings(IniText& mainSettings)
{
    std::string all, racers;
    for (const RosterCar& c : CarRoster()) {
        all += (all.empty() ? "" : ",") + std::to_string(c.id);
        if (c.id != kPoliceCarId)
            racers += (racers.empty() ? "" : ",") + std::to_string(c.id);
    }
    std::string tracks;
    for (const TrackDesign& design : TrackDesigns())
        tracks += (tracks.empty() ? "" : ",") + std::to_string(design.id);
    mainSettings.Add("Active Data").lines = {{"TrackIds", tracks}, {"CarIds", all}};
    // What the track and car screens offer: every track (the direction is
    // the track screen's choice), every car but the police car races and
    // flees, the police car hunts.
    mainSettings.Add("order").lines = {{"tracks", tracks},
                                       {"vehicles", racers},
                                       {"CopVehicles", std::to_string(kPoliceCarId)},
                                       {"FugitiveVehicles", racers}};
    mainSettings.Add("FugitiveVehicles").lines = {{"order", racers}};
    // A quick race's opponents: the other cars of the player's car's group,
    // the cars in ranks of five.
    IniText::Section& groups = mainSettings.Add("QuickRaceGroup");
    for (int g = 0; g < 4; ++g) {
        std::string group;
        for (int id = 1 + 5 * g; id <= 5 + 5 * g && id < kPoliceCarId; ++id)
            group += (group.empty() ? "" : ",") + std::to_string(id);
        groups.lines.push_back({"group" + std::to_string(g), group});
    }
}

int TrackNameTextId(int trackId) { return kTextTrack + trackId - 1; }

std::vector<MenuCard> MenuTrackCards()
{
    // Green for the demo ring's fields, blue for the harbour.
    const std::uint8_t colours[][3] = {{40, 120, 60}, {40, 90, 150}};
    std::vector<MenuCard> cards;
    for (const TrackDesign& design : TrackDesigns()) {
        const std::uint8_t* c = colours[std::size_t(design.id - 1) % std::size(colours)];
        cards.push_back({design.id, TrackName(design), {c[0], c[1], c[2]}});
    }
    return cards;
}

std::vector<MenuCard> MenuCarCards()
{
    std::vector<MenuCard> cards;
    for (const RosterCar& c : CarRoster()) {
        MenuCard card{c.id, c.name, {0, 0, 0}};
        int rgb[3] = {0, 0, 0};
        std::sscanf(c.paints[0], "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]);
        for (int i = 0; i < 3; ++i)
            card.rgb[i] = std::uint8_t(std::clamp(rgb[i], 0, 255));
        cards.push_back(card);
    }
    return cards;
}

} // namespace content
