// The menu scenes' caption texts (see MenuCaptions.h).
#include "menus/MenuCaptions.h"

namespace content {

std::vector<std::pair<std::string, std::string>> MenuCaptionTexts(bool german)
{
    const struct {
        int id;
        const char* english;
        const char* german;
    } texts[] = {
        {caption::kRaceSettings, "Race settings", "Renneinstellungen"},
        {caption::kLaps, "Laps", "Runden"},
        {caption::kDifficulty, "Difficulty", "Niveau"},
        {caption::kDamage, "Damage", "Schaden"},
        {caption::kTraffic, "Traffic", "Verkehr"},
        {caption::kPolice, "Police", "Polizei"},
        {caption::kGhostCar, "Ghost car", "Geisterauto"},
        {caption::kCatchUp, "Catch-up", "Aufholen"},
        {caption::kOff, "Off", "Aus"},
        {caption::kOn, "On", "An"},
        {caption::kEasy, "Easy", "Leicht"},
        {caption::kNormal, "Normal", "Normal"},
        {caption::kHard, "Hard", "Schwer"},
        {caption::kChooseTrack, "Choose a track", "Waehle eine Strecke"},
        {caption::kTrack, "Track", "Strecke"},
        {caption::kTimeOfDay, "Time of day", "Tageszeit"},
        {caption::kDay, "Day", "Tag"},
        {caption::kDusk, "Dusk", "Abend"},
        {caption::kDawn, "Dawn", "Morgen"},
        {caption::kNight, "Night", "Nacht"},
        {caption::kDirection, "Direction", "Richtung"},
        {caption::kForward, "Forward", "Vorwaerts"},
        {caption::kReverse, "Reverse", "Rueckwaerts"},
        {caption::kChooseSide, "Choose your side", "Waehle deine Seite"},
        {caption::kSide, "Side", "Seite"},
        {caption::kFugitive, "Fugitive", "Fluechtiger"},
        {caption::kCredits, "Credits", "Mitwirkende"},
        {caption::kCreditLines, "Made with the project's own engine", "Gebaut mit der Engine des Projekts"},
        {caption::kCreditLines + 1, "Cars, tracks and menus made by its tools",
         "Autos, Strecken, Menues: eigene Tools"},
        {caption::kCreditLines + 2, "Fonts: DejaVu", "Schriften: DejaVu"},
        {caption::kCreditLines + 3, "Thank you for playing", "Danke fuers Spielen"},
        {caption::kKind, "Kind", "Art"},
        {caption::kBestLaps, "Best laps", "Beste Runden"},
        {caption::kRaces, "Races", "Rennen"},
        {caption::kBefore, "Before", "Vorher"},
        {caption::kRacePoints, "Race", "Lauf"},
        {caption::kTotal, "Total", "Gesamt"},
        {caption::kResolution, "Resolution", "Aufloesung"},
        {caption::kColours, "Colours", "Farben"},
        {caption::kQuality, "Quality", "Qualitaet"},
        {caption::kHigh, "High", "Hoch"},
        {caption::kLow, "Low", "Niedrig"},
        {caption::k16Bit, "16 bit", "16 Bit"},
        {caption::k32Bit, "32 bit", "32 Bit"},
        {caption::kBindingRows, "Steer left", "Nach links"},
        {caption::kBindingRows + 1, "Steer right", "Nach rechts"},
        {caption::kBindingRows + 2, "Accelerate", "Gas geben"},
        {caption::kBindingRows + 3, "Brake", "Bremsen"},
        {caption::kBindingRows + 4, "Nitro", "Nitro"},
        {caption::kBindingRows + 5, "Camera", "Kamera"},
        {caption::kBindingRows + 6, "Respawn", "Neu setzen"},
        {caption::kBindingRows + 7, "Pause", "Pause"},
        {caption::kBindingRows + 8, "Horn", "Hupe"},
        {caption::kSteering, "Steering", "Lenkung"},
        {caption::kKeyboard, "Keyboard", "Tastatur"},
        {caption::kKeyboard + 1, "Gamepad", "Gamepad"},
        {caption::kKeyboard + 2, "Wheel", "Lenkrad"},
        {caption::kKeyboard + 3, "Joystick", "Joystick"},
        {caption::kPresets, "Preset 1", "Belegung 1"},
        {caption::kPresets + 1, "Preset 2", "Belegung 2"},
        {caption::kPresets + 2, "Preset 3", "Belegung 3"},
        {caption::kWheelEnd, "OK", "OK"},
        {caption::kWheelDelete, "DEL", "Entf"},
    };
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& text : texts)
        lines.push_back({std::to_string(text.id), german ? text.german : text.english});
    return lines;
}

std::string TextIdKey(int id) { return "TextID=" + std::to_string(id) + "\r\n"; }

CarouselItems ItemTexts(const std::vector<std::string>& texts)
{
    CarouselItems items;
    items.count = texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i)
        items.keys += "Text" + std::to_string(i) + "=" + texts[i] + "\r\n";
    return items;
}

CarouselItems ItemTextIds(const std::vector<int>& ids)
{
    CarouselItems items;
    items.count = ids.size();
    for (std::size_t i = 0; i < ids.size(); ++i)
        items.keys += "TextID" + std::to_string(i) + "=" + std::to_string(ids[i]) + "\r\n";
    return items;
}

} // namespace content
