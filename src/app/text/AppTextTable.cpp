// The texts the game ships (see AppTextTable.h). One row per text number,
// its words in the columns of kAppTextLanguages.
#include "app/text/AppTextTable.h"

#include "app/input/VoskInputNames.h"

#include <span>

namespace {

// "Langstrings.INI".
const SAppText kMenuTexts[] = {
    // The records' names: the tracks, the cars (which keep their names), the
    // cups with their verdicts and the leagues' descriptions.
    {100, {"Demo Ring", "Demo-Ring", "Demoring", "Anneau demo"}},
    {101, {"Harbour Oval", "Hafen-Oval", "Havenovaal", "Ovale du port"}},
    {200, {"Kestrel", "Kestrel", "Kestrel", "Kestrel"}},
    {201, {"Heron", "Heron", "Heron", "Heron"}},
    {202, {"Merlin", "Merlin", "Merlin", "Merlin"}},
    {203, {"Egret", "Egret", "Egret", "Egret"}},
    {204, {"Swift", "Swift", "Swift", "Swift"}},
    {205, {"Stork", "Stork", "Stork", "Stork"}},
    {206, {"Kite", "Kite", "Kite", "Kite"}},
    {207, {"Crane", "Crane", "Crane", "Crane"}},
    {208, {"Harrier", "Harrier", "Harrier", "Harrier"}},
    {209, {"Ibis", "Ibis", "Ibis", "Ibis"}},
    {210, {"Hobby", "Hobby", "Hobby", "Hobby"}},
    {211, {"Bittern", "Bittern", "Bittern", "Bittern"}},
    {212, {"Falcon", "Falcon", "Falcon", "Falcon"}},
    {213, {"Pelican", "Pelican", "Pelican", "Pelican"}},
    {214, {"Osprey", "Osprey", "Osprey", "Osprey"}},
    {215, {"Gannet", "Gannet", "Gannet", "Gannet"}},
    {216, {"Peregrine", "Peregrine", "Peregrine", "Peregrine"}},
    {217, {"Albatross", "Albatross", "Albatross", "Albatross"}},
    {218, {"Gyrfalcon", "Gyrfalcon", "Gyrfalcon", "Gyrfalcon"}},
    {219, {"Patrol", "Patrol", "Patrol", "Patrol"}},
    {300,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {301,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {302,
     {"Time trial: beat the lap time.", "Zeitfahren: schlage die Rundenzeit.",
      "Tijdrit: verbeter de rondetijd.", "Chrono : battez le temps au tour."}},
    {303,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {304,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {305,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {306,
     {"Time trial: beat the lap time.", "Zeitfahren: schlage die Rundenzeit.",
      "Tijdrit: verbeter de rondetijd.", "Chrono : battez le temps au tour."}},
    {307,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {308,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {309,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {310,
     {"Time trial: beat the lap time.", "Zeitfahren: schlage die Rundenzeit.",
      "Tijdrit: verbeter de rondetijd.", "Chrono : battez le temps au tour."}},
    {311,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {312,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {313,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {314,
     {"Time trial: beat the lap time.", "Zeitfahren: schlage die Rundenzeit.",
      "Tijdrit: verbeter de rondetijd.", "Chrono : battez le temps au tour."}},
    {315,
     {"Race series: place high enough.", "Rennserie: fahre weit nach vorn.", "Raceserie: eindig hoog genoeg.",
      "Serie : finissez assez haut."}},
    {400, {"Bronze Cup", "Bronzepokal", "Bronzen beker", "Coupe Bronze"}},
    {401, {"Silver Cup", "Silberpokal", "Zilveren beker", "Coupe Argent"}},
    {402, {"Gold Cup", "Goldpokal", "Gouden beker", "Coupe Or"}},
    {403, {"Master Cup", "Meisterpokal", "Meesterbeker", "Coupe Maitre"}},
    {410, {"Bronze Cup won", "Bronzepokal gewonnen", "Bronzen beker gewonnen", "Coupe Bronze gagnee"}},
    {411, {"Silver Cup won", "Silberpokal gewonnen", "Zilveren beker gewonnen", "Coupe Argent gagnee"}},
    {412, {"Gold Cup won", "Goldpokal gewonnen", "Gouden beker gewonnen", "Coupe Or gagnee"}},
    {413, {"Master Cup won", "Meisterpokal gewonnen", "Meesterbeker gewonnen", "Coupe Maitre gagnee"}},
    // The pop-ups' answers, the navigation hints and the quit question.
    {1001, {"Select", "Waehlen", "Kiezen", "Choisir"}},
    {1004, {"Back", "Zurueck", "Terug", "Retour"}},
    {1005, {"Yes", "Ja", "Ja", "Oui"}},
    {1006, {"No", "Nein", "Nee", "Non"}},
    {1035, {"Continue", "Weiter", "Verder", "Continuer"}},
    {1036, {"Confirm", "Bestaetigen", "Bevestigen", "Confirmer"}},
    {2022, {"Quit the game?", "Spiel beenden?", "Het spel verlaten?", "Quitter le jeu ?"}},
    // The HUD's words its code names.
    {1018, {"TIME LEFT", "RESTZEIT", "RESTTIJD", "TEMPS RESTANT"}},
    {30006, {"BEST LAP", "BESTE RUNDE", "BESTE RONDE", "MEILLEUR TOUR"}},
    {30012, {"mph", "mph", "mph", "mph"}},
    {30013, {"km/h", "km/h", "km/u", "km/h"}},
    {30027, {"BEST", "BESTZEIT", "BESTE", "MEILLEUR"}},
    // The main menu's rows, their items and the refused race.
    {2001, {"Single race", "Einzelrennen", "Losse race", "Course simple"}},
    {2002, {"Championship", "Meisterschaft", "Kampioenschap", "Championnat"}},
    {2003, {"Time trial", "Zeitfahren", "Tijdrit", "Contre-la-montre"}},
    {2004, {"Police chase", "Verfolgungsjagd", "Politiejacht", "Poursuite"}},
    {2005, {"Duel", "Duell", "Duel", "Duel"}},
    {2006, {"Police chase", "Verfolgungsjagd", "Politiejacht", "Poursuite"}},
    {2007, {"Cast", "Besetzung", "Rolverdeling", "Distribution"}},
    {2008, {"Series", "Serien", "Series", "Series"}},
    {2009, {"Films", "Filme", "Films", "Films"}},
    {2010, {"Controls player 1", "Steuerung Spieler 1", "Besturing speler 1", "Commandes J1"}},
    {2011, {"Controls player 2", "Steuerung Spieler 2", "Besturing speler 2", "Commandes J2"}},
    {2012, {"Progress", "Fortschritt", "Voortgang", "Progression"}},
    {2013, {"Sound", "Ton", "Geluid", "Son"}},
    {2014, {"Display", "Anzeige", "Beeld", "Affichage"}},
    {2015, {"Highscores", "Bestenliste", "Topscores", "Records"}},
    {2016, {"Exit", "Beenden", "Stoppen", "Quitter"}},
    {2017, {"Single player", "Ein Spieler", "Een speler", "Un joueur"}},
    {2018, {"Two players", "Zwei Spieler", "Twee spelers", "Deux joueurs"}},
    {2019, {"Options", "Optionen", "Opties", "Options"}},
    {2020, {"Extras", "Extras", "Extra's", "Bonus"}},
    {2024,
     {"This race cannot be set up.", "Dieses Rennen kann nicht gestartet werden.",
      "Deze race kan niet worden gestart.", "Cette course ne peut pas etre lancee."}},
    // The title screen.
    {1050, {"Press select to start", "Auswahl druecken", "Druk op kiezen", "Appuyez sur choisir"}},
    // The progress screen.
    {2210,
     {"Reset your progress? Your saved game is overwritten.",
      "Fortschritt loeschen? Der Spielstand wird ueberschrieben.",
      "Je voortgang wissen? Je opgeslagen spel wordt overschreven.",
      "Effacer votre progression ? La sauvegarde sera remplacee."}},
    {2211, {"Completed", "Erledigt", "Voltooid", "Termine"}},
    {2212, {"Time played", "Spielzeit", "Speeltijd", "Temps de jeu"}},
    {2213, {"Reset progress", "Zuruecksetzen", "Alles wissen", "Tout effacer"}},
    {2216,
     {"Start a new saved game?", "Einen neuen Spielstand anlegen?", "Een nieuw opgeslagen spel beginnen?",
      "Creer une nouvelle sauvegarde ?"}},
    {2218, {"%d%%", "%d%%", "%d%%", "%d%%"}},
    // The pause menu.
    {3100, {"Resume", "Weiter", "Verder spelen", "Reprendre"}},
    {3101, {"Restart", "Neustart", "Opnieuw", "Recommencer"}},
    {3102, {"Quit race", "Rennen beenden", "Race verlaten", "Quitter la course"}},
    {3103, {"Race paused", "Rennen pausiert", "Race gepauzeerd", "Course en pause"}},
    {3104,
     {"League race paused", "Ligarennen pausiert", "Competitierace gepauzeerd", "Course de ligue en pause"}},
    {3105, {"Music", "Musik", "Muziek", "Musique"}},
    {3106, {"Sound", "Ton", "Geluid", "Son"}},
    {3108,
     {"Restart the race?", "Das Rennen neu starten?", "De race opnieuw starten?", "Recommencer la course ?"}},
    {3110, {"Quit the race?", "Das Rennen beenden?", "De race verlaten?", "Quitter la course ?"}},
    {3113,
     {"Quit the league race?", "Das Ligarennen beenden?", "De competitierace verlaten?",
      "Quitter la course de ligue ?"}},
    // The front end's loading screen and car screen titles.
    {2023,
     {"Loading the menus...", "Die Menues werden geladen...", "De menu's worden geladen...",
      "Chargement des menus..."}},
    {2701, {"Choose your car", "Waehle dein Auto", "Kies je auto", "Choisissez votre voiture"}},
    {2706,
     {"Player 1: choose your car", "Spieler 1: Waehle dein Auto", "Speler 1: kies je auto",
      "Joueur 1 : choisissez votre voiture"}},
    {2707,
     {"Player 2: choose your car", "Spieler 2: Waehle dein Auto", "Speler 2: kies je auto",
      "Joueur 2 : choisissez votre voiture"}},
    // The race's loading screen.
    {2025, {"Single race", "Einzelrennen", "Losse race", "Course simple"}},
    {2026, {"Time trial", "Zeitfahren", "Tijdrit", "Contre-la-montre"}},
    {2027, {"Duel", "Duell", "Duel", "Duel"}},
    {2028, {"Laps:", "Runden:", "Ronden:", "Tours :"}},
    {2032, {"Chase", "Jagd", "Jacht", "Poursuite"}},
    {2037, {"Cop chase", "Polizeijagd", "Politiejacht", "Poursuite policiere"}},
    {2040, {"Next race", "Naechstes Rennen", "Volgende race", "Course suivante"}},
    {2041, {"Loading...", "Wird geladen...", "Laden...", "Chargement..."}},
    {3015, {"1st", "1.", "1e", "1er"}},
    {3016, {"2nd", "2.", "2e", "2e"}},
    {3017, {"3rd", "3.", "3e", "3e"}},
    {3018, {"4th", "4.", "4e", "4e"}},
    {3046, {"%s, league %d", "%s, Liga %d", "%s, competitie %d", "%s, ligue %d"}},
    {3047, {"Race %d of %d", "Rennen %d von %d", "Race %d van %d", "Course %d sur %d"}},
    {3060, {"Your place:", "Dein Platz:", "Je plaats:", "Votre place :"}},
    {3061, {"Goal:", "Ziel:", "Doel:", "Objectif :"}},
    {3062, {"Time to beat:", "Zu schlagende Zeit:", "Te verslaan tijd:", "Temps a battre :"}},
    {3063, {"win", "gewinnen", "winnen", "gagner"}},
    {3064, {"top two", "unter die ersten zwei", "bij de eerste twee", "finir dans les deux premiers"}},
    {3065, {"top three", "unter die ersten drei", "bij de eerste drie", "finir dans les trois premiers"}},
    {3066, {"finish", "ins Ziel kommen", "finishen", "terminer"}},
    {3074, {"Track: %s", "Strecke: %s", "Circuit: %s", "Circuit : %s"}},
    {3075, {"Time limit:", "Zeitlimit:", "Tijdslimiet:", "Temps limite :"}},
    // The championship and league screens and their outcomes.
    {1037, {"Locked", "Gesperrt", "Op slot", "Bloque"}},
    {2509, {"%s", "%s", "%s", "%s"}},
    {2635, {"League 1", "Liga 1", "Competitie 1", "Ligue 1"}},
    {2636, {"League 2", "Liga 2", "Competitie 2", "Ligue 2"}},
    {2637, {"League 3", "Liga 3", "Competitie 3", "Ligue 3"}},
    {2638, {"League 4", "Liga 4", "Competitie 4", "Ligue 4"}},
    {3024, {"League completed!", "Liga gewonnen!", "Competitie voltooid!", "Ligue terminee !"}},
    {3028,
     {"Bonus: the first championship's secret is yours.",
      "Bonus: das Geheimnis des ersten Pokals gehoert dir.",
      "Bonus: het geheim van de eerste beker is van jou.",
      "Bonus : le secret du premier championnat est a vous."}},
    {3030,
     {"League not completed. Try again!", "Liga nicht geschafft. Versuch es noch einmal!",
      "Competitie niet voltooid. Probeer het opnieuw!", "Ligue non terminee. Reessayez !"}},
    {3034,
     {"Bonus: every car, track and film is unlocked.", "Bonus: alle Autos, Strecken und Filme sind frei.",
      "Bonus: alle auto's, circuits en films zijn vrij.",
      "Bonus : voitures, circuits et films sont tous debloques."}},
    {3052,
     {"New car unlocked", "Neues Auto freigeschaltet", "Nieuwe auto vrijgespeeld",
      "Nouvelle voiture debloquee"}},
    {3053,
     {"New track unlocked", "Neue Strecke freigeschaltet", "Nieuw circuit vrijgespeeld",
      "Nouveau circuit debloque"}},
    {3070,
     {"New film unlocked", "Neuer Film freigeschaltet", "Nieuwe film vrijgespeeld", "Nouveau film debloque"}},
    // The race's outcome, results and name entry.
    {999, {"Racer", "Fahrer", "Coureur", "Pilote"}},
    {1009, {"Fugitive caught!", "Fluechtigen geschnappt!", "Vluchteling gepakt!", "Fugitif arrete !"}},
    {1040, {"Chase lost", "Verfolgung verloren", "Achtervolging verloren", "Poursuite perdue"}},
    {2305, {"Record", "Rekord", "Record", "Record"}},
    {3006, {"Total time", "Gesamtzeit", "Totale tijd", "Temps total"}},
    {3007, {"Best lap", "Beste Runde", "Beste ronde", "Meilleur tour"}},
    {3012, {"You", "Du", "Jij", "Vous"}},
    {3014, {"Finished!", "Im Ziel!", "Gefinisht!", "Arrivee !"}},
    {3019, {"Target time beaten!", "Zielzeit geschlagen!", "Doeltijd verslagen!", "Temps cible battu !"}},
    {3020, {"Target time missed", "Zielzeit verfehlt", "Doeltijd gemist", "Temps cible manque"}},
    {3035, {"Player 1 wins!", "Spieler 1 gewinnt!", "Speler 1 wint!", "Joueur 1 gagne !"}},
    {3036, {"Player 2 wins!", "Spieler 2 gewinnt!", "Speler 2 wint!", "Joueur 2 gagne !"}},
    {3037, {"Nobody wins", "Niemand gewinnt", "Niemand wint", "Personne ne gagne"}},
    {3038, {"Vera", "Vera", "Vera", "Vera"}},
    {3039, {"Otto", "Otto", "Otto", "Otto"}},
    {3040, {"Ilse", "Ilse", "Ilse", "Ilse"}},
    {3041, {"Rasmus", "Rasmus", "Rasmus", "Rasmus"}},
    {3043, {"Player 1", "Spieler 1", "Speler 1", "Joueur 1"}},
    {3044, {"Player 2", "Spieler 2", "Speler 2", "Joueur 2"}},
    {3045, {"Wrecked!", "Schrott!", "Total loss!", "Epave !"}},
    {3054, {"Enter your name", "Gib deinen Namen ein", "Voer je naam in", "Entrez votre nom"}},
    {3055,
     {"Player 1, enter your name", "Spieler 1, gib deinen Namen ein", "Speler 1, voer je naam in",
      "Joueur 1, entrez votre nom"}},
    {3056,
     {"Player 2, enter your name", "Spieler 2, gib deinen Namen ein", "Speler 2, voer je naam in",
      "Joueur 2, entrez votre nom"}},
    {3057, {"NEW BEST LAP", "NEUE BESTE RUNDE", "NIEUWE BESTE RONDE", "NOUVEAU MEILLEUR TOUR"}},
    {3067, {"Target time", "Zielzeit", "Doeltijd", "Temps cible"}},
    {3068, {"Your lap", "Deine Runde", "Jouw ronde", "Votre tour"}},
    {3069,
     {"The fugitive got away", "Der Fluechtige ist entkommen", "De vluchteling is ontsnapt",
      "Le fugitif s'est echappe"}},
    {3200, {"Race again?", "Noch ein Rennen?", "Nog een race?", "Encore une course ?"}},
    {30017,
     {"You won the chase!", "Du hast die Jagd gewonnen!", "Je hebt de jacht gewonnen!",
      "Vous avez gagne la poursuite !"}},
    // The menu scenes' captions.
    {2100, {"Race settings", "Renneinstellungen", "Race-instellingen", "Reglages course"}},
    {2101, {"Laps", "Runden", "Ronden", "Tours"}},
    {2102, {"Difficulty", "Niveau", "Niveau", "Niveau"}},
    {2103, {"Damage", "Schaden", "Schade", "Degats"}},
    {2104, {"Traffic", "Verkehr", "Verkeer", "Trafic"}},
    {2105, {"Police", "Polizei", "Politie", "Police"}},
    {2106, {"Ghost car", "Geisterauto", "Spookauto", "Fantome"}},
    {2107, {"Catch-up", "Aufholen", "Inhalen", "Rattrapage"}},
    {2108, {"Off", "Aus", "Uit", "Non"}},
    {2109, {"On", "An", "Aan", "Oui"}},
    {2110, {"Easy", "Leicht", "Makkelijk", "Facile"}},
    {2111, {"Normal", "Normal", "Normaal", "Normal"}},
    {2112, {"Hard", "Schwer", "Moeilijk", "Difficile"}},
    {2113, {"Choose a track", "Waehle eine Strecke", "Kies een circuit", "Choisissez un circuit"}},
    {2114, {"Track", "Strecke", "Circuit", "Circuit"}},
    {2115, {"Time of day", "Tageszeit", "Tijdstip", "Heure"}},
    {2116, {"Day", "Tag", "Dag", "Jour"}},
    {2117, {"Dusk", "Abend", "Schemer", "Crepuscule"}},
    {2118, {"Dawn", "Morgen", "Dageraad", "Aube"}},
    {2119, {"Night", "Nacht", "Nacht", "Nuit"}},
    {2120, {"Direction", "Richtung", "Richting", "Sens"}},
    {2121, {"Forward", "Vorwaerts", "Vooruit", "Normal"}},
    {2122, {"Reverse", "Rueckwaerts", "Omgekeerd", "Inverse"}},
    {2123, {"Choose your side", "Waehle deine Seite", "Kies je kant", "Choisissez votre camp"}},
    {2124, {"Side", "Seite", "Kant", "Camp"}},
    {2125, {"Fugitive", "Fluechtiger", "Vluchteling", "Fugitif"}},
    {2126, {"Credits", "Mitwirkende", "Makers", "Credits"}},
    {2127,
     {"Made with the project's own engine", "Gebaut mit der Engine des Projekts",
      "Gemaakt met de eigen engine", "Fait avec le moteur du projet"}},
    {2128,
     {"Cars, tracks and menus made by its tools", "Autos, Strecken, Menues: eigene Tools",
      "Auto's, circuits, menu's: eigen tools", "Autos, circuits, menus : nos outils"}},
    {2129, {"Fonts: DejaVu", "Schriften: DejaVu", "Letters: DejaVu", "Polices : DejaVu"}},
    {2130, {"Thank you for playing", "Danke fuers Spielen", "Bedankt voor het spelen", "Merci d'avoir joue"}},
    {2131, {"Kind", "Art", "Soort", "Type"}},
    {2132, {"Best laps", "Beste Runden", "Beste ronden", "Meilleurs tours"}},
    {2133, {"Races", "Rennen", "Races", "Courses"}},
    {2134, {"Before", "Vorher", "Eerder", "Avant"}},
    {2135, {"Race", "Lauf", "Race", "Course"}},
    {2136, {"Total", "Gesamt", "Totaal", "Total"}},
    {2137, {"Resolution", "Aufloesung", "Resolutie", "Resolution"}},
    {2138, {"Colours", "Farben", "Kleuren", "Couleurs"}},
    {2139, {"Quality", "Qualitaet", "Kwaliteit", "Qualite"}},
    {2140, {"High", "Hoch", "Hoog", "Haute"}},
    {2141, {"Low", "Niedrig", "Laag", "Basse"}},
    {2142, {"16 bit", "16 Bit", "16 bit", "16 bits"}},
    {2143, {"32 bit", "32 Bit", "32 bit", "32 bits"}},
    {2144, {"Steer left", "Nach links", "Naar links", "A gauche"}},
    {2145, {"Steer right", "Nach rechts", "Naar rechts", "A droite"}},
    {2146, {"Accelerate", "Gas geben", "Gas geven", "Accelerer"}},
    {2147, {"Brake", "Bremsen", "Remmen", "Freiner"}},
    {2148, {"Nitro", "Nitro", "Nitro", "Nitro"}},
    {2149, {"Camera", "Kamera", "Camera", "Camera"}},
    {2150, {"Respawn", "Neu setzen", "Terugzetten", "Replacer"}},
    {2151, {"Pause", "Pause", "Pauze", "Pause"}},
    {2152, {"Horn", "Hupe", "Claxon", "Klaxon"}},
    {2153, {"Steering", "Lenkung", "Sturen", "Direction"}},
    {2154, {"Keyboard", "Tastatur", "Toetsenbord", "Clavier"}},
    {2155, {"Gamepad", "Gamepad", "Gamepad", "Manette"}},
    {2156, {"Wheel", "Lenkrad", "Stuur", "Volant"}},
    {2157, {"Joystick", "Joystick", "Joystick", "Joystick"}},
    {2158, {"Preset 1", "Belegung 1", "Indeling 1", "Config 1"}},
    {2159, {"Preset 2", "Belegung 2", "Indeling 2", "Config 2"}},
    {2160, {"Preset 3", "Belegung 3", "Indeling 3", "Config 3"}},
    {2161, {"OK", "OK", "OK", "OK"}},
    {2162, {"DEL", "Entf", "Wis", "Eff"}},
    {2180, {"Type name + Return", "Name + Eingabe", "Naam + Enter", "Nom + Entree"}},
    {2181, {"Esc: default name", "Esc: Standardname", "Esc: standaardnaam", "Echap : par defaut"}},
    // The race HUD's labels and signs, and the remarks on a lap the line refused.
    {2163, {"LAP", "RUNDE", "RONDE", "TOUR"}},
    {2164, {"TIME", "ZEIT", "TIJD", "TEMPS"}},
    {2165, {"LAST", "LETZTE", "VORIGE", "DERNIER"}},
    {2166, {"POS", "POS", "POS", "POS"}},
    {2167, {"MONEY", "GELD", "GELD", "ARGENT"}},
    {2168, {"TURBO", "TURBO", "TURBO", "TURBO"}},
    {2169, {"DAMAGE", "SCHADEN", "SCHADE", "DEGATS"}},
    {2170, {"WRONG WAY", "FALSCHE RICHTUNG", "VERKEERDE RICHTING", "MAUVAIS SENS"}},
    {2171, {"GO", "LOS", "START", "PARTEZ"}},
    {2172,
     {"LAP NOT COUNTED: WRONG WAY", "RUNDE UNGUELTIG: FALSCHE RICHTUNG",
      "RONDE TELT NIET: VERKEERDE RICHTING", "TOUR NON COMPTE : MAUVAIS SENS"}},
    {2173,
     {"LAP NOT COUNTED: MISSED CHECKPOINT", "RUNDE UNGUELTIG: CHECKPOINT VERPASST",
      "RONDE TELT NIET: CONTROLEPUNT GEMIST", "TOUR NON COMPTE : CONTROLE MANQUE"}},
};

// "Langstrings2.INI", but for the key and pad names made below.
const SAppText kMoreMenuTexts[] = {
    // The media's names and pages.
    {500,
     {"Harbour at dusk", "Hafen in der Abenddaemmerung", "Haven in de schemering", "Le port au crepuscule"}},
    {501, {"The crew", "Die Crew", "De ploeg", "L'equipe"}},
    {502, {"Night run", "Nachtfahrt", "Nachtrit", "Course de nuit"}},
    {503, {"Lighthouse", "Leuchtturm", "Vuurtoren", "Le phare"}},
    {504,
     {"Tales of the road", "Geschichten von der Strasse", "Verhalen van de weg", "Histoires de la route"}},
    {510,
     {"The crew tune the cars by the harbour.", "Die Crew stimmt die Autos am Hafen ab.",
      "De ploeg stelt de auto's af bij de haven.", "L'equipe regle les voitures au port."}},
    {511,
     {"At dusk the first night run begins.", "In der Daemmerung beginnt die erste Nachtfahrt.",
      "In de schemering begint de eerste nachtrit.", "Au crepuscule commence la premiere course de nuit."}},
    {512,
     {"The old lighthouse marks the last bend.", "Der alte Leuchtturm kuendigt die letzte Kurve an.",
      "De oude vuurtoren wijst de laatste bocht aan.", "Le vieux phare annonce le dernier virage."}},
    // The options and media screens.
    {1002, {"Cancel", "Abbrechen", "Annuleren", "Annuler"}},
    {2034, {"Cast", "Besetzung", "Rolverdeling", "Distribution"}},
    {2035, {"Series", "Serien", "Series", "Series"}},
    {2036, {"Films", "Filme", "Films", "Films"}},
    {2429, {"Player 1 controls", "Steuerung Spieler 1", "Besturing speler 1", "Commandes joueur 1"}},
    {2430, {"Player 2 controls", "Steuerung Spieler 2", "Besturing speler 2", "Commandes joueur 2"}},
    {3111, {"Text", "Text", "Tekst", "Texte"}},
    {3114, {"Picture", "Bild", "Beeld", "Image"}},
    {3412,
     {"This display mode cannot be used. The old one stays.",
      "Dieser Anzeigemodus geht nicht. Der alte bleibt.", "Deze weergave kan niet. De oude blijft.",
      "Ce mode d'affichage est impossible. L'ancien reste."}},
    {3413,
     {"Keep this display mode?", "Diesen Anzeigemodus behalten?", "Deze weergave houden?",
      "Garder ce mode d'affichage ?"}},
};

// "MCStrings.INI": the memory card's messages; "#NAME_OF_GAME#",
// "#SIZE_OF_SAVEGAME#" and "#NUMBER_OF_SLOT#" are filled in by the game.
const SAppText kMemoryCardTexts[] = {
    {201,
     {"No memory card was found. The game will not be saved.",
      "Keine Speicherkarte gefunden. Das Spiel wird nicht gespeichert.",
      "Geen geheugenkaart gevonden. Het spel wordt niet opgeslagen.",
      "Aucune carte memoire trouvee. La partie ne sera pas sauvegardee."}},
    {202,
     {"There is not enough room on the memory card: #NAME_OF_GAME# needs #SIZE_OF_SAVEGAME# KB.",
      "Auf der Speicherkarte ist nicht genug Platz: #NAME_OF_GAME# braucht #SIZE_OF_SAVEGAME# KB.",
      "Er is niet genoeg ruimte op de geheugenkaart: #NAME_OF_GAME# heeft #SIZE_OF_SAVEGAME# KB nodig.",
      "Pas assez de place sur la carte memoire : #NAME_OF_GAME# demande #SIZE_OF_SAVEGAME# Ko."}},
    {301,
     {"The memory card is not formatted. Format it now?",
      "Die Speicherkarte ist nicht formatiert. Jetzt formatieren?",
      "De geheugenkaart is niet geformatteerd. Nu formatteren?",
      "La carte memoire n'est pas formatee. La formater maintenant ?"}},
    {309,
     {"#NAME_OF_GAME# could not be saved in #FOLDER_OF_GAME#.",
      "#NAME_OF_GAME# konnte nicht in #FOLDER_OF_GAME# gespeichert werden.",
      "#NAME_OF_GAME# kon niet worden opgeslagen in #FOLDER_OF_GAME#.",
      "Impossible de sauvegarder #NAME_OF_GAME# dans #FOLDER_OF_GAME#."}},
    {311,
     {"Saving #NAME_OF_GAME#. Do not switch off.", "#NAME_OF_GAME# wird gespeichert. Nicht ausschalten.",
      "#NAME_OF_GAME# wordt opgeslagen. Niet uitschakelen.",
      "Sauvegarde de #NAME_OF_GAME#. Ne pas eteindre."}},
    {312,
     {"Another memory card was put in. Save #NAME_OF_GAME# on it?",
      "Eine andere Speicherkarte wurde eingesteckt. #NAME_OF_GAME# darauf speichern?",
      "Er is een andere geheugenkaart geplaatst. #NAME_OF_GAME# daarop opslaan?",
      "Une autre carte memoire a ete inseree. Y sauvegarder #NAME_OF_GAME# ?"}},
    {313,
     {"#NAME_OF_GAME# was saved.", "#NAME_OF_GAME# wurde gespeichert.", "#NAME_OF_GAME# is opgeslagen.",
      "#NAME_OF_GAME# a ete sauvegarde."}},
    {401,
     {"No saved game #NAME_OF_GAME# was found.", "Kein Spielstand #NAME_OF_GAME# gefunden.",
      "Geen opgeslagen spel #NAME_OF_GAME# gevonden.", "Aucune sauvegarde #NAME_OF_GAME# trouvee."}},
    {402,
     {"The memory card is not formatted.", "Die Speicherkarte ist nicht formatiert.",
      "De geheugenkaart is niet geformatteerd.", "La carte memoire n'est pas formatee."}},
    {403,
     {"No memory card was found.", "Keine Speicherkarte gefunden.", "Geen geheugenkaart gevonden.",
      "Aucune carte memoire trouvee."}},
    {406,
     {"#NAME_OF_GAME# could not be loaded. It may be damaged.",
      "#NAME_OF_GAME# konnte nicht geladen werden. Er ist vielleicht beschaedigt.",
      "#NAME_OF_GAME# kon niet worden geladen. Het is misschien beschadigd.",
      "Impossible de charger #NAME_OF_GAME#. Le fichier est peut-etre endommage."}},
    {407,
     {"Loading #NAME_OF_GAME#. Do not switch off.", "#NAME_OF_GAME# wird geladen. Nicht ausschalten.",
      "#NAME_OF_GAME# wordt geladen. Niet uitschakelen.", "Chargement de #NAME_OF_GAME#. Ne pas eteindre."}},
    {408,
     {"#NAME_OF_GAME# was loaded.", "#NAME_OF_GAME# wurde geladen.", "#NAME_OF_GAME# is geladen.",
      "#NAME_OF_GAME# a ete charge."}},
    // A file that could not be read, kept aside in the saved game's folder,
    // and what was loaded in its place ("#KEPT_AS#", "#BACKUP_KEPT_AS#":
    // the names the save and its backup are kept under).
    {409,
     {"#NAME_OF_GAME# in #FOLDER_OF_GAME# could not be read and is kept there as #KEPT_AS#. Its backup "
      "#BACKUP_OF_GAME# was loaded in its place.",
      "#NAME_OF_GAME# in #FOLDER_OF_GAME# ist unlesbar und bleibt dort als #KEPT_AS#. Stattdessen wurde "
      "die Sicherung #BACKUP_OF_GAME# geladen.",
      "#NAME_OF_GAME# in #FOLDER_OF_GAME# is onleesbaar en blijft daar bewaard als #KEPT_AS#. De "
      "reservekopie #BACKUP_OF_GAME# is in de plaats geladen.",
      "#NAME_OF_GAME# dans #FOLDER_OF_GAME# est illisible et y est garde sous le nom #KEPT_AS#. Sa "
      "copie #BACKUP_OF_GAME# a ete chargee a sa place."}},
    {410,
     {"The backup #BACKUP_OF_GAME# in #FOLDER_OF_GAME# could not be read and is kept there as "
      "#BACKUP_KEPT_AS#. #NAME_OF_GAME# was loaded.",
      "Die Sicherung #BACKUP_OF_GAME# in #FOLDER_OF_GAME# ist unlesbar und bleibt dort als "
      "#BACKUP_KEPT_AS#. #NAME_OF_GAME# wurde geladen.",
      "De reservekopie #BACKUP_OF_GAME# in #FOLDER_OF_GAME# is onleesbaar en blijft daar bewaard als "
      "#BACKUP_KEPT_AS#. #NAME_OF_GAME# is geladen.",
      "La copie #BACKUP_OF_GAME# dans #FOLDER_OF_GAME# est illisible et y est gardee sous le nom "
      "#BACKUP_KEPT_AS#. #NAME_OF_GAME# a ete charge."}},
    {411,
     {"#NAME_OF_GAME# in #FOLDER_OF_GAME# could not be read and is kept there as #KEPT_AS#. No backup "
      "could be loaded in its place.",
      "#NAME_OF_GAME# in #FOLDER_OF_GAME# ist unlesbar und bleibt dort als #KEPT_AS#. Keine Sicherung "
      "konnte an seiner Stelle geladen werden.",
      "#NAME_OF_GAME# in #FOLDER_OF_GAME# is onleesbaar en blijft daar bewaard als #KEPT_AS#. Er kon "
      "geen reservekopie worden geladen.",
      "#NAME_OF_GAME# dans #FOLDER_OF_GAME# est illisible et y est garde sous le nom #KEPT_AS#. Aucune "
      "copie n'a pu etre chargee a sa place."}},
    {412,
     {"No saved game #NAME_OF_GAME# was found, and its backup #BACKUP_OF_GAME# in #FOLDER_OF_GAME# "
      "could not be read: it is kept there as #BACKUP_KEPT_AS#.",
      "Kein Spielstand #NAME_OF_GAME# gefunden, und die Sicherung #BACKUP_OF_GAME# in #FOLDER_OF_GAME# "
      "ist unlesbar: sie bleibt dort als #BACKUP_KEPT_AS#.",
      "Geen opgeslagen spel #NAME_OF_GAME# gevonden, en de reservekopie #BACKUP_OF_GAME# in "
      "#FOLDER_OF_GAME# is onleesbaar: ze blijft daar als #BACKUP_KEPT_AS#.",
      "Aucune sauvegarde #NAME_OF_GAME# trouvee, et sa copie #BACKUP_OF_GAME# dans #FOLDER_OF_GAME# est "
      "illisible : elle y est gardee sous le nom #BACKUP_KEPT_AS#."}},
    {413,
     {"#NAME_OF_GAME# and its backup in #FOLDER_OF_GAME# could not be read and are kept there as "
      "#KEPT_AS# and #BACKUP_KEPT_AS#. Nothing was loaded.",
      "#NAME_OF_GAME# und die Sicherung in #FOLDER_OF_GAME# sind unlesbar und bleiben dort als "
      "#KEPT_AS# und #BACKUP_KEPT_AS#. Nichts wurde geladen.",
      "#NAME_OF_GAME# en de reservekopie in #FOLDER_OF_GAME# zijn onleesbaar en daar bewaard als "
      "#KEPT_AS# en #BACKUP_KEPT_AS#. Er is niets geladen.",
      "#NAME_OF_GAME# et sa copie dans #FOLDER_OF_GAME# sont illisibles et y sont gardes sous les noms "
      "#KEPT_AS# et #BACKUP_KEPT_AS#. Rien n'a ete charge."}},
    {601,
     {"Checking the memory card...", "Speicherkarte wird geprueft...", "Geheugenkaart wordt gecontroleerd...",
      "Verification de la carte memoire..."}},
    {803,
     {"Formatting the memory card. Do not switch off.",
      "Die Speicherkarte wird formatiert. Nicht ausschalten.",
      "De geheugenkaart wordt geformatteerd. Niet uitschakelen.",
      "Formatage de la carte memoire. Ne pas eteindre."}},
    {806,
     {"The memory card was formatted.", "Die Speicherkarte wurde formatiert.",
      "De geheugenkaart is geformatteerd.", "La carte memoire a ete formatee."}},
    {807,
     {"The memory card could not be formatted.", "Die Speicherkarte konnte nicht formatiert werden.",
      "De geheugenkaart kon niet worden geformatteerd.", "Impossible de formater la carte memoire."}},
    {100001,
     {"Go on without saving? Your progress will not be kept.",
      "Ohne Speichern weiterspielen? Dein Fortschritt geht verloren.",
      "Doorgaan zonder opslaan? Je voortgang gaat verloren.",
      "Continuer sans sauvegarder ? Votre progression sera perdue."}},
    {100002,
     {"Create a new saved game #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB)?",
      "Neuen Spielstand #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB) anlegen?",
      "Nieuw opgeslagen spel #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB) maken?",
      "Creer une nouvelle sauvegarde #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# Ko) ?"}},
    {100003,
     {"From now on the game keeps your progress in #NAME_OF_GAME#.",
      "Ab jetzt haelt das Spiel deinen Fortschritt in #NAME_OF_GAME# fest.",
      "Vanaf nu bewaart het spel je voortgang in #NAME_OF_GAME#.",
      "Desormais, le jeu garde votre progression dans #NAME_OF_GAME#."}},
    {100004,
     {"No memory card in slot #NUMBER_OF_SLOT#.", "Keine Speicherkarte in Steckplatz #NUMBER_OF_SLOT#.",
      "Geen geheugenkaart in sleuf #NUMBER_OF_SLOT#.",
      "Aucune carte memoire dans le port #NUMBER_OF_SLOT#."}},
    {100005,
     {"There is no room for #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Go on without saving?",
      "Kein Platz fuer #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Ohne Speichern weiterspielen?",
      "Geen ruimte voor #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# KB). Doorgaan zonder opslaan?",
      "Pas de place pour #NAME_OF_GAME# (#SIZE_OF_SAVEGAME# Ko). Continuer sans sauvegarder ?"}},
    {100007,
     {"Start over and overwrite #NAME_OF_GAME#?", "Neu anfangen und #NAME_OF_GAME# ueberschreiben?",
      "Opnieuw beginnen en #NAME_OF_GAME# overschrijven?", "Recommencer et remplacer #NAME_OF_GAME# ?"}},
    {100008,
     {"Load #NAME_OF_GAME#? Progress not saved will be lost.",
      "#NAME_OF_GAME# laden? Nicht gespeicherter Fortschritt geht verloren.",
      "#NAME_OF_GAME# laden? Niet opgeslagen voortgang gaat verloren.",
      "Charger #NAME_OF_GAME# ? La progression non sauvegardee sera perdue."}},
    {100009,
     {"Overwrite #NAME_OF_GAME#?", "#NAME_OF_GAME# ueberschreiben?", "#NAME_OF_GAME# overschrijven?",
      "Remplacer #NAME_OF_GAME# ?"}},
    {100010,
     {"Start over and save a new #NAME_OF_GAME#?",
      "Neu anfangen und einen neuen Spielstand #NAME_OF_GAME# speichern?",
      "Opnieuw beginnen en een nieuw #NAME_OF_GAME# opslaan?",
      "Recommencer et sauvegarder un nouveau #NAME_OF_GAME# ?"}},
};

// The keys the controller screen shows (text numbers 33001 and on, one per
// key of the keyboard's list): the keys named here take these words, the
// others their name in the list.
constexpr std::int32_t kFirstKeyText = 33001;
// The last key number is included in the range, so there are 33106 - 33001 + 1 = 106 key texts.
// The pad's texts begin at the very next number, 33107; a longer key range would run into them
// unless kFirstPadText moved as well.
constexpr std::int32_t kLastKeyText = 33106;
// Rows are found by number, not by position, so they may stand in any order and need not cover
// every key. A row's number is 33001 plus the key's id in the keyboard list: 33054 belongs to id
// 53. The words follow the same column order as the other tables. An empty word counts as no
// entry, and the key then takes its name from the list. Should a number appear twice, the later
// row wins.
const SAppText kKeyNames[] = {
    {33001, {"Esc", "Esc", "Esc", "Echap"}},
    {33054, {"Return", "Eingabe", "Enter", "Entree"}},
    {33052, {"Left Ctrl", "Strg links", "Ctrl links", "Ctrl gauche"}},
    {33053, {"Left Shift", "Umschalt links", "Shift links", "Maj gauche"}},
    {33056, {"Right Shift", "Umschalt rechts", "Shift rechts", "Maj droite"}},
    {33050, {"Left Alt", "Alt links", "Alt links", "Alt gauche"}},
    {33090, {"Right Ctrl", "Strg rechts", "Ctrl rechts", "Ctrl droite"}},
    {33093, {"Right Alt", "Alt rechts", "Alt rechts", "Alt droite"}},
    {33095, {"Up", "Hoch", "Omhoog", "Haut"}},
    {33097, {"Left", "Links", "Links", "Gauche"}},
    {33098, {"Right", "Rechts", "Rechts", "Droite"}},
    {33100, {"Down", "Runter", "Omlaag", "Bas"}},
    {33048, {"Backspace", "Ruecktaste", "Backspace", "Retour arriere"}},
};

// The pad's controls (text numbers 33107 and on): its axes and directions,
// then its buttons, numbered from 1.
constexpr std::int32_t kFirstPadText = 33107;
// Number of button texts, made by counting and not listed in a table. They follow the seven named
// controls, so they take the numbers 33114 to 33145.
constexpr std::int32_t kPadButtons = 32;
// Here the position of a row sets its text number, unlike in kKeyNames: row 0 is 33107, row 3
// ("Left") is 33110 and row 6 ("Down") is 33113. Swapping rows therefore changes which number
// shows which word, and adding one moves all the button numbers up by one. Each row needs a word
// in every column, because a column left out would be a null pointer, from which no std::string
// may be built.
const char* const kPadControls[][kAppTextLanguageCount] = {
    {"X axis", "X-Achse", "X-as", "Axe X"},  {"Y axis", "Y-Achse", "Y-as", "Axe Y"},
    {"Z axis", "Z-Achse", "Z-as", "Axe Z"},  {"Left", "Links", "Links", "Gauche"},
    {"Right", "Rechts", "Rechts", "Droite"}, {"Up", "Hoch", "Omhoog", "Haut"},
    {"Down", "Runter", "Omlaag", "Bas"}};
// The blank at the end is part of the text: the button's number is joined on directly, so "Knopf "
// and 3 make "Knopf 3".
const char* const kPadButton[kAppTextLanguageCount] = {"Button ", "Knopf ", "Knop ", "Bouton "};

// Turns table rows into lines of one language by picking the same column from each row and
// appending to what the list already holds. The span lets tables of different lengths share this
// function without a separate count. The column is used as an index without a check here, so it
// must already be below kAppTextLanguageCount; AppTextLines sees to that before it calls.
void AddRows(std::vector<SAppTextLine>& lines, std::span<const SAppText> rows, std::size_t column)
{
    for (const SAppText& row : rows)
        lines.push_back({row.iNumber, row.apcWords[column]});
}

// Makes the texts that have no full rows of their own: 106 key names, then 7 named pad controls
// and 32 buttons, 145 lines in all. Their numbers run from 33001 to 33145 without a gap, in rising
// order. A key's name comes from kKeyNames when it has a row there, otherwise from the keyboard
// list, whose names are the same for every language. As in AddRows, the column must have been
// checked by the caller.
void AddKeyAndPadNames(std::vector<SAppTextLine>& lines, std::size_t column)
{
    // The list is the one the input code uses, so a key without words of its own appears here
    // under the name the list gives it. Only the names missing from kKeyNames are taken from it.
    const CTKeyboardIDPairList& keys = CTKeyboardIDPairList::Get();
    // The last number is included, hence the <=. Going by number rather than by the list's own
    // order keeps the lines sorted and gives every number a line, whatever the list holds.
    for (std::int32_t number = kFirstKeyText; number <= kLastKeyText; ++number) {
        // Starts empty for each key, and being empty also serves as the sign that no word has been
        // found yet.
        std::string name;
        // A plain search through the 13 rows for each key, which is cheap at about 1400
        // comparisons for the whole range. It does not stop at a match, which is why a later row
        // with the same number would replace an earlier one.
        for (const SAppText& key : kKeyNames)
            if (key.iNumber == number)
                name = key.apcWords[column];
        // Reached by every key without its own words. The prefix is cut inside this branch only,
        // so the words written in kKeyNames are taken over untouched.
        if (name.empty()) {
            // The list is searched by id because a key's position in it need not equal its id. The
            // ids asked for run from 0 (text 33001) to 105 (text 33106). Both the first number and
            // the ids count from the same point, so changing kFirstKeyText would shift every key
            // to a different name.
            const std::int32_t index = keys.FindIndexById(number - kFirstKeyText);
            // A negative index means the list has no key with this id. It must be caught before
            // the cast, which would turn it into a huge unsigned position; the name stays empty
            // instead.
            name = index >= 0 ? keys.GetAt(static_cast<std::uint32_t>(index))->GetName().GetChars() : "";
            // Searching backwards from position 0 can only match at the very start, so this tests
            // for a prefix without scanning the rest. "KEYB_F1" becomes "F1", while a name with
            // "KEYB_" further in stays as it is. The 5 is the length of "KEYB_" and has to change
            // with it.
            if (name.rfind("KEYB_", 0) == 0)
                name = name.substr(5);
        }
        // Added even when the name is still empty, so that the number exists in the output and the
        // run of key numbers has no holes. A reader must therefore expect lines without text.
        lines.push_back({number, name});
    }
    // The array's size is unsigned; it is made signed once here so that the comparisons and
    // subtractions below stay within one signed type. The value is 7, taken from the table, so a
    // new row is counted without further change.
    const std::int32_t controls = static_cast<std::int32_t>(std::size(kPadControls));
    // One counter covers both kinds of control, so their numbers join up. For 0 to 6 the word
    // comes from the table: 0 gives 33107, "X axis" in column 0. From 7 on the text is built: 7
    // gives 33114 and 7 - 7 + 1 = 1, "Button 1"; the last, 38, gives 33145 and "Button 32". Only
    // the chosen side of the conditional is evaluated, so the table is never read past its last
    // row. The table word is made a std::string to give both sides the same type.
    for (std::int32_t control = 0; control < controls + kPadButtons; ++control)
        lines.push_back({kFirstPadText + control,
                         control < controls ? std::string(kPadControls[control][column])
                                            : kPadButton[column] + std::to_string(control - controls + 1)});
}

} // namespace

// Finds the column that holds a language's words by comparing with kAppTextLanguages in order; the
// position there is the column in every table of words. The match is exact, with upper and lower
// case told apart and no blanks removed. The result can go straight to AppTextLines, which answers
// -1 with an empty list, so an unknown language gives no texts rather than those of another
// language.
int AppTextLanguageColumn(const char* language)
{
    // The test for null is part of the loop condition, so it comes before the std::string is built
    // in the body; building one from a null pointer is undefined. With null the loop is not
    // entered and the result is -1.
    for (std::size_t l = 0; language && l < kAppTextLanguageCount; ++l)
        if (std::string(language) == kAppTextLanguages[l])
            return static_cast<int>(l);
    // Zero cannot stand for "not found", because it is the first language's column. That is why
    // the function returns a signed int although the tables are indexed with std::size_t.
    return -1;
}

// Gives the name of the file that the lines from AppTextLines with the same value are meant for.
// It is the bare name, without a folder or language, so files of several languages have to be kept
// apart by the caller. The text is a literal: valid for the whole run and not to be freed.
const char* AppTextFileName(EAppTextFile file)
{
    // Without a default case a compiler can warn when a new value of the enumeration is not
    // handled. A new file needs a case here and another in AppTextLines; with only one of them it
    // would have a name but no lines, or lines but no name.
    switch (file) {
    case APP_TEXT_MENUS:
        return "Langstrings.INI";
    case APP_TEXT_MORE_MENUS:
        return "Langstrings2.INI";
    case APP_TEXT_MEMORY_CARD:
        return "MCStrings.INI";
    }
    // Reached only by a value that has no case above. The result is an empty text and not null, so
    // it can be used as a string without a check.
    return "";
}

// Collects all lines of one file in one language, ready to be written out in the order they are
// returned. The list is built anew at each call and belongs to the caller. An empty list means
// that the column is out of range or the file has no case; the two cannot be told apart from the
// result. Text between # signs and format marks such as %s and %d are passed on unfilled.
std::vector<SAppTextLine> AppTextLines(EAppTextFile file, int column)
{
    std::vector<SAppTextLine> lines;
    // The one range check for the column, on which AddRows and AddKeyAndPadNames rely when they
    // index the tables. The negative test comes first, so the cast is only made on a value it
    // cannot change. This is also where the -1 of AppTextLanguageColumn ends up.
    if (column < 0 || static_cast<std::size_t>(column) >= kAppTextLanguageCount)
        return lines;
    // From here on the column is known to lie within the tables, so one unsigned copy serves all
    // the calls below.
    const std::size_t c = static_cast<std::size_t>(column);
    // Each value leads to its own table, and the break statements matter: falling through would
    // put the texts of one file into another as well.
    switch (file) {
    // These rows are grouped by screen and not sorted by number: 1018 comes after 2022, and 999
    // after 3070. Code that reads the lines must not count on rising numbers or search them by
    // halves.
    case APP_TEXT_MENUS:
        AddRows(lines, kMenuTexts, c);
        break;
    // The only file made from two sources. The 18 table rows come first and the 145 key and pad
    // names follow, 163 lines together. The highest number in the table is 3413, far below 33001,
    // so the two parts share no number.
    case APP_TEXT_MORE_MENUS:
        AddRows(lines, kMoreMenuTexts, c);
        AddKeyAndPadNames(lines, c);
        break;
    // Its table holds the same numbers as the card texts in AppBuiltInTexts.cpp, and 409 to 413
    // besides. The names between # signs are spelled alike in every language and must not be
    // translated, or they would not be recognised when the text is filled in.
    case APP_TEXT_MEMORY_CARD:
        AddRows(lines, kMemoryCardTexts, c);
        break;
    }
    // A file value without a case arrives here with the list still empty, which matches the empty
    // name AppTextFileName gives for it.
    return lines;
}
