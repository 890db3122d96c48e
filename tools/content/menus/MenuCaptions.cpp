// The menu scenes' caption texts (see MenuCaptions.h).
#include "menus/MenuCaptions.h"

#include <iterator>

namespace content {

int LanguageColumn(const std::string& language)
{
    for (std::size_t l = 0; l < std::size(kLanguages); ++l)
        if (language == kLanguages[l])
            return static_cast<int>(l);
    return -1;
}

std::vector<std::pair<std::string, std::string>> WordsInColumn(std::span<const IdWords> texts, int column)
{
    std::vector<std::pair<std::string, std::string>> lines;
    if (column >= 0)
        for (const auto& text : texts)
            lines.push_back({std::to_string(text.id), text.words[column]});
    return lines;
}

std::vector<std::pair<std::string, std::string>> MenuCaptionTexts(const std::string& language)
{
    static const IdWords texts[] = {
        {caption::kRaceSettings,
         {"Race settings", "Renneinstellungen", "Race-instellingen", "Reglages course"}},
        {caption::kLaps, {"Laps", "Runden", "Ronden", "Tours"}},
        {caption::kDifficulty, {"Difficulty", "Niveau", "Niveau", "Niveau"}},
        {caption::kDamage, {"Damage", "Schaden", "Schade", "Degats"}},
        {caption::kTraffic, {"Traffic", "Verkehr", "Verkeer", "Trafic"}},
        {caption::kPolice, {"Police", "Polizei", "Politie", "Police"}},
        {caption::kGhostCar, {"Ghost car", "Geisterauto", "Spookauto", "Fantome"}},
        {caption::kCatchUp, {"Catch-up", "Aufholen", "Inhalen", "Rattrapage"}},
        {caption::kOff, {"Off", "Aus", "Uit", "Non"}},
        {caption::kOn, {"On", "An", "Aan", "Oui"}},
        {caption::kEasy, {"Easy", "Leicht", "Makkelijk", "Facile"}},
        {caption::kNormal, {"Normal", "Normal", "Normaal", "Normal"}},
        {caption::kHard, {"Hard", "Schwer", "Moeilijk", "Difficile"}},
        {caption::kChooseTrack,
         {"Choose a track", "Waehle eine Strecke", "Kies een circuit", "Choisissez un circuit"}},
        {caption::kTrack, {"Track", "Strecke", "Circuit", "Circuit"}},
        {caption::kTimeOfDay, {"Time of day", "Tageszeit", "Tijdstip", "Heure"}},
        {caption::kDay, {"Day", "Tag", "Dag", "Jour"}},
        {caption::kDusk, {"Dusk", "Abend", "Schemer", "Crepuscule"}},
        {caption::kDawn, {"Dawn", "Morgen", "Dageraad", "Aube"}},
        {caption::kNight, {"Night", "Nacht", "Nacht", "Nuit"}},
        {caption::kDirection, {"Direction", "Richtung", "Richting", "Sens"}},
        {caption::kForward, {"Forward", "Vorwaerts", "Vooruit", "Normal"}},
        {caption::kReverse, {"Reverse", "Rueckwaerts", "Omgekeerd", "Inverse"}},
        {caption::kChooseSide,
         {"Choose your side", "Waehle deine Seite", "Kies je kant", "Choisissez votre camp"}},
        {caption::kSide, {"Side", "Seite", "Kant", "Camp"}},
        {caption::kFugitive, {"Fugitive", "Fluechtiger", "Vluchteling", "Fugitif"}},
        {caption::kCredits, {"Credits", "Mitwirkende", "Makers", "Credits"}},
        {caption::kCreditLines,
         {"Made with the project's own engine", "Gebaut mit der Engine des Projekts",
          "Gemaakt met de eigen engine", "Fait avec le moteur du projet"}},
        {caption::kCreditLines + 1,
         {"Cars, tracks and menus made by its tools", "Autos, Strecken, Menues: eigene Tools",
          "Auto's, circuits, menu's: eigen tools", "Autos, circuits, menus : nos outils"}},
        {caption::kCreditLines + 2,
         {"Fonts: DejaVu", "Schriften: DejaVu", "Letters: DejaVu", "Polices : DejaVu"}},
        {caption::kCreditLines + 3,
         {"Thank you for playing", "Danke fuers Spielen", "Bedankt voor het spelen", "Merci d'avoir joue"}},
        {caption::kKind, {"Kind", "Art", "Soort", "Type"}},
        {caption::kBestLaps, {"Best laps", "Beste Runden", "Beste ronden", "Meilleurs tours"}},
        {caption::kRaces, {"Races", "Rennen", "Races", "Courses"}},
        {caption::kBefore, {"Before", "Vorher", "Eerder", "Avant"}},
        {caption::kRacePoints, {"Race", "Lauf", "Race", "Course"}},
        {caption::kTotal, {"Total", "Gesamt", "Totaal", "Total"}},
        {caption::kResolution, {"Resolution", "Aufloesung", "Resolutie", "Resolution"}},
        {caption::kColours, {"Colours", "Farben", "Kleuren", "Couleurs"}},
        {caption::kQuality, {"Quality", "Qualitaet", "Kwaliteit", "Qualite"}},
        {caption::kHigh, {"High", "Hoch", "Hoog", "Haute"}},
        {caption::kLow, {"Low", "Niedrig", "Laag", "Basse"}},
        {caption::k16Bit, {"16 bit", "16 Bit", "16 bit", "16 bits"}},
        {caption::k32Bit, {"32 bit", "32 Bit", "32 bit", "32 bits"}},
        {caption::kBindingRows, {"Steer left", "Nach links", "Naar links", "A gauche"}},
        {caption::kBindingRows + 1, {"Steer right", "Nach rechts", "Naar rechts", "A droite"}},
        {caption::kBindingRows + 2, {"Accelerate", "Gas geben", "Gas geven", "Accelerer"}},
        {caption::kBindingRows + 3, {"Brake", "Bremsen", "Remmen", "Freiner"}},
        {caption::kBindingRows + 4, {"Nitro", "Nitro", "Nitro", "Nitro"}},
        {caption::kBindingRows + 5, {"Camera", "Kamera", "Camera", "Camera"}},
        {caption::kBindingRows + 6, {"Respawn", "Neu setzen", "Terugzetten", "Replacer"}},
        {caption::kBindingRows + 7, {"Pause", "Pause", "Pauze", "Pause"}},
        {caption::kBindingRows + 8, {"Horn", "Hupe", "Claxon", "Klaxon"}},
        {caption::kSteering, {"Steering", "Lenkung", "Sturen", "Direction"}},
        {caption::kKeyboard, {"Keyboard", "Tastatur", "Toetsenbord", "Clavier"}},
        {caption::kKeyboard + 1, {"Gamepad", "Gamepad", "Gamepad", "Manette"}},
        {caption::kKeyboard + 2, {"Wheel", "Lenkrad", "Stuur", "Volant"}},
        {caption::kKeyboard + 3, {"Joystick", "Joystick", "Joystick", "Joystick"}},
        {caption::kPresets, {"Preset 1", "Belegung 1", "Indeling 1", "Config 1"}},
        {caption::kPresets + 1, {"Preset 2", "Belegung 2", "Indeling 2", "Config 2"}},
        {caption::kPresets + 2, {"Preset 3", "Belegung 3", "Indeling 3", "Config 3"}},
        {caption::kWheelEnd, {"OK", "OK", "OK", "OK"}},
        {caption::kWheelDelete, {"DEL", "Entf", "Wis", "Eff"}},
        {caption::kNameTypeHint, {"Type name + Return", "Name + Eingabe", "Naam + Enter", "Nom + Entree"}},
        {caption::kNameDefaultHint,
         {"Esc: default name", "Esc: Standardname", "Esc: standaardnaam", "Echap : par defaut"}},
    };
    return WordsInColumn(texts, LanguageColumn(language));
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
