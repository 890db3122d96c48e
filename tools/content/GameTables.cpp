// The demo's game data files (see GameTables.h).
#include "GameTables.h"

#include "CarMaker.h"
#include "CarRoster.h"
#include "OverlayMaker.h"
#include "TrackMaker.h"
#include "menus/MenuCaptions.h"
#include "menus/OptionsMediaScenes.h"

#include "app/text/AppBuiltInTexts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace content {

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Appends the game's own texts of a list as number=text lines.
void AddBuiltInTexts(Lines& lines, const SAppBuiltInText* (*list)(std::size_t&))
{
    std::size_t count = 0;
    const SAppBuiltInText* texts = list(count);
    for (std::size_t i = 0; i < count; ++i)
        lines.emplace_back(std::to_string(texts[i].iNumber), texts[i].pcText);
}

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

// The tracks' names in each language (a column of kLanguages), by id.
std::string TrackName(const TrackDesign& design, int language)
{
    const char* const names[][4] = {{"Demo Ring", "Demo-Ring", "Demoring", "Anneau demo"},
                                    {"Harbour Oval", "Hafen-Oval", "Havenovaal", "Ovale du port"}};
    return names[std::size_t(design.id - 1) % std::size(names)][language];
}

// The names of the tables' records in a language: the tracks, the cars
// (which keep their names), the cups with their verdicts and the leagues'
// descriptions.
Lines RecordNames(int language)
{
    Lines lines;
    for (const TrackDesign& design : TrackDesigns())
        lines.push_back({std::to_string(kTextTrack + design.id - 1), TrackName(design, language)});
    for (const RosterCar& c : CarRoster())
        lines.push_back({std::to_string(kTextCar + c.id - 1), c.name});
    const char* const cups[][4] = {{"Bronze Cup", "Bronzepokal", "Bronzen beker", "Coupe Bronze"},
                                   {"Silver Cup", "Silberpokal", "Zilveren beker", "Coupe Argent"},
                                   {"Gold Cup", "Goldpokal", "Gouden beker", "Coupe Or"},
                                   {"Master Cup", "Meisterpokal", "Meesterbeker", "Coupe Maitre"}};
    const char* const won[] = {" won", " gewonnen", " gewonnen", " gagnee"};
    const char* const timeTrial[] = {"Time trial: beat the lap time.", "Zeitfahren: schlage die Rundenzeit.",
                                     "Tijdrit: verbeter de rondetijd.", "Chrono : battez le temps au tour."};
    const char* const series[] = {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.",
                                  "Raceserie: eindig hoog genoeg.", "Serie : finissez assez haut."};
    for (int c = 0; c < 4; ++c) {
        lines.push_back({std::to_string(kTextChampionship + c), cups[c][language]});
        lines.push_back(
            {std::to_string(kTextChampionship + 10 + c), std::string(cups[c][language]) + won[language]});
        for (int l = 0; l < 4; ++l)
            lines.push_back(
                {std::to_string(kTextLeague + 4 * c + l), l == 2 ? timeTrial[language] : series[language]});
    }
    return lines;
}

// The media's names and pages in a language.
Lines MediaTexts(int language)
{
    static const IdWords texts[] = {
        {kTextMedia,
         {"Harbour at dusk", "Hafen in der Abenddaemmerung", "Haven in de schemering",
          "Le port au crepuscule"}},
        {kTextMedia + 1, {"The crew", "Die Crew", "De ploeg", "L'equipe"}},
        {kTextMedia + 2, {"Night run", "Nachtfahrt", "Nachtrit", "Course de nuit"}},
        {kTextMedia + 3, {"Lighthouse", "Leuchtturm", "Vuurtoren", "Le phare"}},
        {kTextMedia + 4,
         {"Tales of the road", "Geschichten von der Strasse", "Verhalen van de weg",
          "Histoires de la route"}},
        {kTextMediaPages,
         {"The crew tune the cars by the harbour.", "Die Crew stimmt die Autos am Hafen ab.",
          "De ploeg stelt de auto's af bij de haven.", "L'equipe regle les voitures au port."}},
        {kTextMediaPages + 1,
         {"At dusk the first night run begins.", "In der Daemmerung beginnt die erste Nachtfahrt.",
          "In de schemering begint de eerste nachtrit.",
          "Au crepuscule commence la premiere course de nuit."}},
        {kTextMediaPages + 2,
         {"The old lighthouse marks the last bend.", "Der alte Leuchtturm kuendigt die letzte Kurve an.",
          "De oude vuurtoren wijst de laatste bocht aan.", "Le vieux phare annonce le dernier virage."}},
    };
    return WordsInColumn(texts, language);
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

    // The menus' navigation hints, pop-up answers, questions, titles and
    // outcomes in each language (English first, as the files hold them).
    const struct {
        const char* language;
        Lines lines;
    } menuTexts[] = {
        {"english",
         {{"1018", "TIME LEFT"},
          {"30006", "BEST LAP"},
          {"30012", "mph"},
          {"30013", "km/h"},
          {"30027", "BEST"},
          // The main menu's rows, their items and the refused race.
          {"2001", "Single race"},
          {"2002", "Championship"},
          {"2003", "Time trial"},
          {"2004", "Police chase"},
          {"2005", "Duel"},
          {"2006", "Police chase"},
          {"2007", "Pictures"},
          {"2008", "Series"},
          {"2009", "Films"},
          {"2010", "Controls player 1"},
          {"2011", "Controls player 2"},
          {"2012", "Progress"},
          {"2013", "Sound"},
          {"2014", "Display"},
          {"2015", "Highscores"},
          {"2016", "Exit"},
          {"2017", "Single player"},
          {"2018", "Two players"},
          {"2019", "Options"},
          {"2020", "Extras"},
          {"2024", "This race cannot be set up."},
          {"1050", "Press select to start"},
          {"2210", "Reset your progress? Your saved game is overwritten."},
          {"2211", "Completed"},
          {"2212", "Time played"},
          {"2213", "Reset progress"},
          {"2216", "Start a new saved game?"},
          {"2218", "%d%%"},
          {"3100", "Resume"},
          {"3101", "Restart"},
          {"3102", "Quit race"},
          {"3103", "Race paused"},
          {"3104", "League race paused"},
          {"3105", "Music"},
          {"3106", "Sound"},
          {"3108", "Restart the race?"},
          {"3110", "Quit the race?"},
          {"3113", "Quit the league race?"},
          // The front end's loading screen and car screen titles.
          {"2023", "Loading the menus..."},
          {"2701", "Choose your car"},
          {"2706", "Player 1: choose your car"},
          {"2707", "Player 2: choose your car"},
          // The race's loading screen.
          {"2025", "Single race"},
          {"2026", "Time trial"},
          {"2027", "Duel"},
          {"2028", "Laps:"},
          {"2032", "Chase"},
          {"2037", "Cop chase"},
          {"2040", "Next race"},
          {"2041", "Loading..."},
          {"3015", "1st"},
          {"3016", "2nd"},
          {"3017", "3rd"},
          {"3018", "4th"},
          {"3046", "%s, league %d"},
          {"3047", "Race %d of %d"},
          {"3060", "Your place:"},
          {"3061", "Goal:"},
          {"3062", "Time to beat:"},
          {"3063", "win"},
          {"3064", "top two"},
          {"3065", "top three"},
          {"3066", "finish"},
          {"3074", "Track: %s"},
          {"3075", "Time limit:"},
          // The championship and league screens and their outcomes.
          {"1037", "Locked"},
          {"2509", "%s"},
          {"2635", "League 1"},
          {"2636", "League 2"},
          {"2637", "League 3"},
          {"2638", "League 4"},
          {"3024", "League completed!"},
          {"3028", "Bonus: the first championship's secret is yours."},
          {"3030", "League not completed. Try again!"},
          {"3034", "Bonus: every car, track and film is unlocked."},
          {"3052", "New car unlocked"},
          {"3053", "New track unlocked"},
          {"3070", "New film unlocked"},
          // The race's outcome, results and name entry.
          {"999", "Racer"},
          {"1009", "Fugitive caught!"},
          {"1040", "Chase lost"},
          {"2305", "Record"},
          {"3006", "Total time"},
          {"3007", "Best lap"},
          {"3012", "You"},
          {"3014", "Finished!"},
          {"3019", "Target time beaten!"},
          {"3020", "Target time missed"},
          {"3035", "Player 1 wins!"},
          {"3036", "Player 2 wins!"},
          {"3037", "Nobody wins"},
          {"3038", "Vera"},
          {"3039", "Otto"},
          {"3040", "Ilse"},
          {"3041", "Rasmus"},
          {"3043", "Player 1"},
          {"3044", "Player 2"},
          {"3045", "Wrecked!"},
          {"3054", "Enter your name"},
          {"3055", "Player 1, enter your name"},
          {"3056", "Player 2, enter your name"},
          {"3057", "NEW BEST LAP"},
          {"3067", "Target time"},
          {"3068", "Your lap"},
          {"3069", "The fugitive got away"},
          {"3200", "Race again?"},
          {"30017", "You won the chase!"}}},
        {"dutch",
         {{"1018", "RESTTIJD"},
          {"30006", "BESTE RONDE"},
          {"30012", "mph"},
          {"30013", "km/u"},
          {"30027", "BESTE"},
          {"1001", "Kiezen"},
          {"1004", "Terug"},
          {"1005", "Ja"},
          {"1006", "Nee"},
          {"1035", "Verder"},
          {"1036", "Bevestigen"},
          {"2022", "Het spel verlaten?"},
          {"1050", "Druk op kiezen"},
          {"2210", "Je voortgang wissen? Je opgeslagen spel wordt overschreven."},
          {"2211", "Voltooid"},
          {"2212", "Speeltijd"},
          {"2213", "Alles wissen"},
          {"2216", "Een nieuw opgeslagen spel beginnen?"},
          {"2218", "%d%%"},
          {"3100", "Verder spelen"},
          {"3101", "Opnieuw"},
          {"3102", "Race verlaten"},
          {"3103", "Race gepauzeerd"},
          {"3104", "Competitierace gepauzeerd"},
          {"3105", "Muziek"},
          {"3106", "Geluid"},
          {"3108", "De race opnieuw starten?"},
          {"3110", "De race verlaten?"},
          {"3113", "De competitierace verlaten?"},
          {"1037", "Op slot"},
          {"2509", "%s"},
          {"2635", "Competitie 1"},
          {"2636", "Competitie 2"},
          {"2637", "Competitie 3"},
          {"2638", "Competitie 4"},
          {"3024", "Competitie voltooid!"},
          {"3028", "Bonus: het geheim van de eerste beker is van jou."},
          {"3030", "Competitie niet voltooid. Probeer het opnieuw!"},
          {"3034", "Bonus: alle auto's, circuits en films zijn vrij."},
          {"3052", "Nieuwe auto vrijgespeeld"},
          {"3053", "Nieuw circuit vrijgespeeld"},
          {"3070", "Nieuwe film vrijgespeeld"},
          {"2023", "De menu's worden geladen..."},
          {"2701", "Kies je auto"},
          {"2706", "Speler 1: kies je auto"},
          {"2707", "Speler 2: kies je auto"},
          {"2001", "Losse race"},
          {"2002", "Kampioenschap"},
          {"2003", "Tijdrit"},
          {"2004", "Politiejacht"},
          {"2005", "Duel"},
          {"2006", "Politiejacht"},
          {"2007", "Beelden"},
          {"2008", "Series"},
          {"2009", "Films"},
          {"2010", "Besturing speler 1"},
          {"2011", "Besturing speler 2"},
          {"2012", "Voortgang"},
          {"2013", "Geluid"},
          {"2014", "Beeld"},
          {"2015", "Topscores"},
          {"2016", "Stoppen"},
          {"2017", "Een speler"},
          {"2018", "Twee spelers"},
          {"2019", "Opties"},
          {"2020", "Extra's"},
          {"2024", "Deze race kan niet worden gestart."},
          {"2025", "Losse race"},
          {"2026", "Tijdrit"},
          {"2027", "Duel"},
          {"2028", "Ronden:"},
          {"2032", "Jacht"},
          {"2037", "Politiejacht"},
          {"2040", "Volgende race"},
          {"2041", "Laden..."},
          {"3015", "1e"},
          {"3016", "2e"},
          {"3017", "3e"},
          {"3018", "4e"},
          {"3046", "%s, competitie %d"},
          {"3047", "Race %d van %d"},
          {"3060", "Je plaats:"},
          {"3061", "Doel:"},
          {"3062", "Te verslaan tijd:"},
          {"3063", "winnen"},
          {"3064", "bij de eerste twee"},
          {"3065", "bij de eerste drie"},
          {"3066", "finishen"},
          {"3074", "Circuit: %s"},
          {"3075", "Tijdslimiet:"},
          {"999", "Coureur"},
          {"1009", "Vluchteling gepakt!"},
          {"1040", "Achtervolging verloren"},
          {"2305", "Record"},
          {"3006", "Totale tijd"},
          {"3007", "Beste ronde"},
          {"3012", "Jij"},
          {"3014", "Gefinisht!"},
          {"3019", "Doeltijd verslagen!"},
          {"3020", "Doeltijd gemist"},
          {"3035", "Speler 1 wint!"},
          {"3036", "Speler 2 wint!"},
          {"3037", "Niemand wint"},
          {"3038", "Vera"},
          {"3039", "Otto"},
          {"3040", "Ilse"},
          {"3041", "Rasmus"},
          {"3043", "Speler 1"},
          {"3044", "Speler 2"},
          {"3045", "Total loss!"},
          {"3054", "Voer je naam in"},
          {"3055", "Speler 1, voer je naam in"},
          {"3056", "Speler 2, voer je naam in"},
          {"3057", "NIEUWE BESTE RONDE"},
          {"3067", "Doeltijd"},
          {"3068", "Jouw ronde"},
          {"3069", "De vluchteling is ontsnapt"},
          {"3200", "Nog een race?"},
          {"30017", "Je hebt de jacht gewonnen!"}}},
        {"french",
         {{"1018", "TEMPS RESTANT"},
          {"30006", "MEILLEUR TOUR"},
          {"30012", "mph"},
          {"30013", "km/h"},
          {"30027", "MEILLEUR"},
          {"1001", "Choisir"},
          {"1004", "Retour"},
          {"1005", "Oui"},
          {"1006", "Non"},
          {"1035", "Continuer"},
          {"1036", "Confirmer"},
          {"2022", "Quitter le jeu ?"},
          {"1050", "Appuyez sur choisir"},
          {"2210", "Effacer votre progression ? La sauvegarde sera remplacee."},
          {"2211", "Termine"},
          {"2212", "Temps de jeu"},
          {"2213", "Tout effacer"},
          {"2216", "Creer une nouvelle sauvegarde ?"},
          {"2218", "%d%%"},
          {"3100", "Reprendre"},
          {"3101", "Recommencer"},
          {"3102", "Quitter la course"},
          {"3103", "Course en pause"},
          {"3104", "Course de ligue en pause"},
          {"3105", "Musique"},
          {"3106", "Son"},
          {"3108", "Recommencer la course ?"},
          {"3110", "Quitter la course ?"},
          {"3113", "Quitter la course de ligue ?"},
          {"1037", "Bloque"},
          {"2509", "%s"},
          {"2635", "Ligue 1"},
          {"2636", "Ligue 2"},
          {"2637", "Ligue 3"},
          {"2638", "Ligue 4"},
          {"3024", "Ligue terminee !"},
          {"3028", "Bonus : le secret du premier championnat est a vous."},
          {"3030", "Ligue non terminee. Reessayez !"},
          {"3034", "Bonus : voitures, circuits et films sont tous debloques."},
          {"3052", "Nouvelle voiture debloquee"},
          {"3053", "Nouveau circuit debloque"},
          {"3070", "Nouveau film debloque"},
          {"2023", "Chargement des menus..."},
          {"2701", "Choisissez votre voiture"},
          {"2706", "Joueur 1 : choisissez votre voiture"},
          {"2707", "Joueur 2 : choisissez votre voiture"},
          {"2001", "Course simple"},
          {"2002", "Championnat"},
          {"2003", "Contre-la-montre"},
          {"2004", "Poursuite"},
          {"2005", "Duel"},
          {"2006", "Poursuite"},
          {"2007", "Images"},
          {"2008", "Series"},
          {"2009", "Films"},
          {"2010", "Commandes J1"},
          {"2011", "Commandes J2"},
          {"2012", "Progression"},
          {"2013", "Son"},
          {"2014", "Affichage"},
          {"2015", "Records"},
          {"2016", "Quitter"},
          {"2017", "Un joueur"},
          {"2018", "Deux joueurs"},
          {"2019", "Options"},
          {"2020", "Bonus"},
          {"2024", "Cette course ne peut pas etre lancee."},
          {"2025", "Course simple"},
          {"2026", "Contre-la-montre"},
          {"2027", "Duel"},
          {"2028", "Tours :"},
          {"2032", "Poursuite"},
          {"2037", "Poursuite policiere"},
          {"2040", "Course suivante"},
          {"2041", "Chargement..."},
          {"3015", "1er"},
          {"3016", "2e"},
          {"3017", "3e"},
          {"3018", "4e"},
          {"3046", "%s, ligue %d"},
          {"3047", "Course %d sur %d"},
          {"3060", "Votre place :"},
          {"3061", "Objectif :"},
          {"3062", "Temps a battre :"},
          {"3063", "gagner"},
          {"3064", "finir dans les deux premiers"},
          {"3065", "finir dans les trois premiers"},
          {"3066", "terminer"},
          {"3074", "Circuit : %s"},
          {"3075", "Temps limite :"},
          {"999", "Pilote"},
          {"1009", "Fugitif arrete !"},
          {"1040", "Poursuite perdue"},
          {"2305", "Record"},
          {"3006", "Temps total"},
          {"3007", "Meilleur tour"},
          {"3012", "Vous"},
          {"3014", "Arrivee !"},
          {"3019", "Temps cible battu !"},
          {"3020", "Temps cible manque"},
          {"3035", "Joueur 1 gagne !"},
          {"3036", "Joueur 2 gagne !"},
          {"3037", "Personne ne gagne"},
          {"3038", "Vera"},
          {"3039", "Otto"},
          {"3040", "Ilse"},
          {"3041", "Rasmus"},
          {"3043", "Joueur 1"},
          {"3044", "Joueur 2"},
          {"3045", "Epave !"},
          {"3054", "Entrez votre nom"},
          {"3055", "Joueur 1, entrez votre nom"},
          {"3056", "Joueur 2, entrez votre nom"},
          {"3057", "NOUVEAU MEILLEUR TOUR"},
          {"3067", "Temps cible"},
          {"3068", "Votre tour"},
          {"3069", "Le fugitif s'est echappe"},
          {"3200", "Encore une course ?"},
          {"30017", "Vous avez gagne la poursuite !"}}},
        {"german",
         {{"1018", "RESTZEIT"},
          {"30006", "BESTE RUNDE"},
          {"30012", "mph"},
          {"30013", "km/h"},
          {"30027", "BESTZEIT"},
          {"1001", "Waehlen"},
          {"1004", "Zurueck"},
          {"1005", "Ja"},
          {"1006", "Nein"},
          {"1035", "Weiter"},
          {"1036", "Bestaetigen"},
          {"2022", "Spiel beenden?"},
          {"1050", "Auswahl druecken"},
          {"2210", "Fortschritt loeschen? Der Spielstand wird ueberschrieben."},
          {"2211", "Erledigt"},
          {"2212", "Spielzeit"},
          {"2213", "Zuruecksetzen"},
          {"2216", "Einen neuen Spielstand anlegen?"},
          {"2218", "%d%%"},
          {"3100", "Weiter"},
          {"3101", "Neustart"},
          {"3102", "Rennen beenden"},
          {"3103", "Rennen pausiert"},
          {"3104", "Ligarennen pausiert"},
          {"3105", "Musik"},
          {"3106", "Ton"},
          {"3108", "Das Rennen neu starten?"},
          {"3110", "Das Rennen beenden?"},
          {"3113", "Das Ligarennen beenden?"},
          {"1037", "Gesperrt"},
          {"2509", "%s"},
          {"2635", "Liga 1"},
          {"2636", "Liga 2"},
          {"2637", "Liga 3"},
          {"2638", "Liga 4"},
          {"3024", "Liga gewonnen!"},
          {"3028", "Bonus: das Geheimnis des ersten Pokals gehoert dir."},
          {"3030", "Liga nicht geschafft. Versuch es noch einmal!"},
          {"3034", "Bonus: alle Autos, Strecken und Filme sind frei."},
          {"3052", "Neues Auto freigeschaltet"},
          {"3053", "Neue Strecke freigeschaltet"},
          {"3070", "Neuer Film freigeschaltet"},
          {"2023", "Die Menues werden geladen..."},
          {"2701", "Waehle dein Auto"},
          {"2706", "Spieler 1: Waehle dein Auto"},
          {"2707", "Spieler 2: Waehle dein Auto"},
          {"2001", "Einzelrennen"},
          {"2002", "Meisterschaft"},
          {"2003", "Zeitfahren"},
          {"2004", "Verfolgungsjagd"},
          {"2005", "Duell"},
          {"2006", "Verfolgungsjagd"},
          {"2007", "Bilder"},
          {"2008", "Serien"},
          {"2009", "Filme"},
          {"2010", "Steuerung Spieler 1"},
          {"2011", "Steuerung Spieler 2"},
          {"2012", "Fortschritt"},
          {"2013", "Ton"},
          {"2014", "Anzeige"},
          {"2015", "Bestenliste"},
          {"2016", "Beenden"},
          {"2017", "Ein Spieler"},
          {"2018", "Zwei Spieler"},
          {"2019", "Optionen"},
          {"2020", "Extras"},
          {"2024", "Dieses Rennen kann nicht gestartet werden."},
          {"2025", "Einzelrennen"},
          {"2026", "Zeitfahren"},
          {"2027", "Duell"},
          {"2028", "Runden:"},
          {"2032", "Jagd"},
          {"2037", "Polizeijagd"},
          {"2040", "Naechstes Rennen"},
          {"2041", "Wird geladen..."},
          {"3015", "1."},
          {"3016", "2."},
          {"3017", "3."},
          {"3018", "4."},
          {"3046", "%s, Liga %d"},
          {"3047", "Rennen %d von %d"},
          {"3060", "Dein Platz:"},
          {"3061", "Ziel:"},
          {"3062", "Zu schlagende Zeit:"},
          {"3063", "gewinnen"},
          {"3064", "unter die ersten zwei"},
          {"3065", "unter die ersten drei"},
          {"3066", "ins Ziel kommen"},
          {"3074", "Strecke: %s"},
          {"3075", "Zeitlimit:"},
          {"999", "Fahrer"},
          {"1009", "Fluechtigen geschnappt!"},
          {"1040", "Verfolgung verloren"},
          {"2305", "Rekord"},
          {"3006", "Gesamtzeit"},
          {"3007", "Beste Runde"},
          {"3012", "Du"},
          {"3014", "Im Ziel!"},
          {"3019", "Zielzeit geschlagen!"},
          {"3020", "Zielzeit verfehlt"},
          {"3035", "Spieler 1 gewinnt!"},
          {"3036", "Spieler 2 gewinnt!"},
          {"3037", "Niemand gewinnt"},
          {"3038", "Vera"},
          {"3039", "Otto"},
          {"3040", "Ilse"},
          {"3041", "Rasmus"},
          {"3043", "Spieler 1"},
          {"3044", "Spieler 2"},
          {"3045", "Schrott!"},
          {"3054", "Gib deinen Namen ein"},
          {"3055", "Spieler 1, gib deinen Namen ein"},
          {"3056", "Spieler 2, gib deinen Namen ein"},
          {"3057", "NEUE BESTE RUNDE"},
          {"3067", "Zielzeit"},
          {"3068", "Deine Runde"},
          {"3069", "Der Fluechtige ist entkommen"},
          {"3200", "Noch ein Rennen?"},
          {"30017", "Du hast die Jagd gewonnen!"}}},
    };
    // Each language's two text files: the records' names, the menus' texts,
    // the captions and the HUD's words; the media and the options screens.
    for (const auto& menu : menuTexts) {
        const int column = LanguageColumn(menu.language);
        const std::string folder = std::string("data/text/") + menu.language + "/";
        Lines lines = RecordNames(column);
        // English takes the answers and hints from the game's own texts.
        if (std::string(menu.language) == "english")
            AddBuiltInTexts(lines, &AppBuiltInMenuTexts);
        lines.insert(lines.end(), menu.lines.begin(), menu.lines.end());
        for (const Lines& more : {MenuCaptionTexts(menu.language), OverlayTexts(menu.language)})
            lines.insert(lines.end(), more.begin(), more.end());
        files.push_back({folder + "Langstrings.INI", Texts(lines)});
        Lines second = MediaTexts(column);
        const Lines options = OptionsMediaTexts(menu.language);
        second.insert(second.end(), options.begin(), options.end());
        files.push_back({folder + "Langstrings2.INI", Texts(second)});
    }
    // The memory-card pop-up's messages ("#NAME_OF_GAME#", "#SIZE_OF_SAVEGAME#"
    // and "#NUMBER_OF_SLOT#" are filled in by the game), in each other language.
    const struct {
        const char* language;
        Lines lines;
    } cardTexts[] = {
        {"dutch",
         {{"309", "#NAME_OF_GAME# kon niet worden opgeslagen."},
          {"311", "#NAME_OF_GAME# wordt opgeslagen. Niet uitschakelen."},
          {"313", "#NAME_OF_GAME# is opgeslagen."},
          {"401", "Geen opgeslagen spel #NAME_OF_GAME# gevonden."},
          {"406", "#NAME_OF_GAME# kon niet worden geladen. Het is misschien beschadigd."},
          {"407", "#NAME_OF_GAME# wordt geladen. Niet uitschakelen."},
          {"408", "#NAME_OF_GAME# is geladen."},
          {"601", "Geheugenkaart wordt gecontroleerd..."},
          {"100001", "Doorgaan zonder opslaan? Je voortgang gaat verloren."},
          {"100002", "Nieuw opgeslagen spel #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB) maken?"},
          {"100003", "Vanaf nu bewaart het spel je voortgang in #NAME_OF_GAME#."},
          {"201", "Geen geheugenkaart gevonden. Het spel wordt niet opgeslagen."},
          {"202",
           "Er is niet genoeg ruimte op de geheugenkaart: #NAME_OF_GAME# heeft #SIZE_OF_SAVEGAME# KB nodig."},
          {"301", "De geheugenkaart is niet geformatteerd. Nu formatteren?"},
          {"312", "Er is een andere geheugenkaart geplaatst. #NAME_OF_GAME# daarop opslaan?"},
          {"402", "De geheugenkaart is niet geformatteerd."},
          {"403", "Geen geheugenkaart gevonden."},
          {"803", "De geheugenkaart wordt geformatteerd. Niet uitschakelen."},
          {"806", "De geheugenkaart is geformatteerd."},
          {"807", "De geheugenkaart kon niet worden geformatteerd."},
          {"100004", "Geen geheugenkaart in sleuf #NUMBER_OF_SLOT#."},
          {"100005", "Geen ruimte voor #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Doorgaan zonder opslaan?"},
          {"100007", "Opnieuw beginnen en #NAME_OF_GAME# overschrijven?"},
          {"100008", "#NAME_OF_GAME# laden? Niet opgeslagen voortgang gaat verloren."},
          {"100009", "#NAME_OF_GAME# overschrijven?"},
          {"100010", "Opnieuw beginnen en een nieuw #NAME_OF_GAME# opslaan?"}}},
        {"french",
         {{"309", "Impossible de sauvegarder #NAME_OF_GAME#."},
          {"311", "Sauvegarde de #NAME_OF_GAME#. Ne pas eteindre."},
          {"313", "#NAME_OF_GAME# a ete sauvegarde."},
          {"401", "Aucune sauvegarde #NAME_OF_GAME# trouvee."},
          {"406", "Impossible de charger #NAME_OF_GAME#. Le fichier est peut-etre endommage."},
          {"407", "Chargement de #NAME_OF_GAME#. Ne pas eteindre."},
          {"408", "#NAME_OF_GAME# a ete charge."},
          {"601", "Verification de la carte memoire..."},
          {"100001", "Continuer sans sauvegarder ? Votre progression sera perdue."},
          {"100002", "Creer une nouvelle sauvegarde #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# Ko) ?"},
          {"100003", "Desormais, le jeu garde votre progression dans #NAME_OF_GAME#."},
          {"201", "Aucune carte memoire trouvee. La partie ne sera pas sauvegardee."},
          {"202", "Pas assez de place sur la carte memoire : #NAME_OF_GAME# demande #SIZE_OF_SAVEGAME# Ko."},
          {"301", "La carte memoire n'est pas formatee. La formater maintenant ?"},
          {"312", "Une autre carte memoire a ete inseree. Y sauvegarder #NAME_OF_GAME# ?"},
          {"402", "La carte memoire n'est pas formatee."},
          {"403", "Aucune carte memoire trouvee."},
          {"803", "Formatage de la carte memoire. Ne pas eteindre."},
          {"806", "La carte memoire a ete formatee."},
          {"807", "Impossible de formater la carte memoire."},
          {"100004", "Aucune carte memoire dans le port #NUMBER_OF_SLOT#."},
          {"100005",
           "Pas de place pour #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# Ko). Continuer sans sauvegarder ?"},
          {"100007", "Recommencer et remplacer #NAME_OF_GAME# ?"},
          {"100008", "Charger #NAME_OF_GAME# ? La progression non sauvegardee sera perdue."},
          {"100009", "Remplacer #NAME_OF_GAME# ?"},
          {"100010", "Recommencer et sauvegarder un nouveau #NAME_OF_GAME# ?"}}},
        {"german",
         {{"309", "#NAME_OF_GAME# konnte nicht gespeichert werden."},
          {"311", "#NAME_OF_GAME# wird gespeichert. Nicht ausschalten."},
          {"313", "#NAME_OF_GAME# wurde gespeichert."},
          {"401", "Kein Spielstand #NAME_OF_GAME# gefunden."},
          {"406", "#NAME_OF_GAME# konnte nicht geladen werden. Er ist vielleicht beschaedigt."},
          {"407", "#NAME_OF_GAME# wird geladen. Nicht ausschalten."},
          {"408", "#NAME_OF_GAME# wurde geladen."},
          {"601", "Speicherkarte wird geprueft..."},
          {"100001", "Ohne Speichern weiterspielen? Dein Fortschritt geht verloren."},
          {"100002", "Neuen Spielstand #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB) anlegen?"},
          {"100003", "Ab jetzt haelt das Spiel deinen Fortschritt in #NAME_OF_GAME# fest."},
          {"201", "Keine Speicherkarte gefunden. Das Spiel wird nicht gespeichert."},
          {"202",
           "Auf der Speicherkarte ist nicht genug Platz: #NAME_OF_GAME# braucht #SIZE_OF_SAVEGAME# KB."},
          {"301", "Die Speicherkarte ist nicht formatiert. Jetzt formatieren?"},
          {"312", "Eine andere Speicherkarte wurde eingesteckt. #NAME_OF_GAME# darauf speichern?"},
          {"402", "Die Speicherkarte ist nicht formatiert."},
          {"403", "Keine Speicherkarte gefunden."},
          {"803", "Die Speicherkarte wird formatiert. Nicht ausschalten."},
          {"806", "Die Speicherkarte wurde formatiert."},
          {"807", "Die Speicherkarte konnte nicht formatiert werden."},
          {"100004", "Keine Speicherkarte in Steckplatz #NUMBER_OF_SLOT#."},
          {"100005", "Kein Platz fuer #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Ohne Speichern weiterspielen?"},
          {"100007", "Neu anfangen und #NAME_OF_GAME# ueberschreiben?"},
          {"100008", "#NAME_OF_GAME# laden? Nicht gespeicherter Fortschritt geht verloren."},
          {"100009", "#NAME_OF_GAME# ueberschreiben?"},
          {"100010", "Neu anfangen und einen neuen Spielstand #NAME_OF_GAME# speichern?"}}},
    };
    // English is the game's own.
    Lines englishCards;
    AddBuiltInTexts(englishCards, &AppBuiltInCardTexts);
    files.push_back({"data/text/english/MCStrings.INI", Texts(englishCards)});
    for (const auto& card : cardTexts)
        files.push_back({std::string("data/text/") + card.language + "/MCStrings.INI", Texts(card.lines)});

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
    for (IniText::Section& section : mainSettings.sections)
        if (section.name == "General")
            section.lines.push_back({"Language", "1"});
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
        cards.push_back({design.id, TrackName(design, 0), {c[0], c[1], c[2]}});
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
