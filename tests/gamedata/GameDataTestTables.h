// A small table set for the game-data tests: tracks, cars, presets, default
// best laps, a league with its races, a championship and media, written as
// the game's table files under "data/Common/".
#pragma once

#include "support/EngineFileFixture.h"

#include <functional>
#include <string>

// Writes the tables through write (name, text); tracks and cars give the record
// counts (ids 1..n, the second track and the third car locked).
inline void WriteGameDataTableFiles(const std::function<void(const std::string&, const std::string&)>& write,
                                    int tracks = 3, int cars = 8)
{
    // Sections count from 0 but ids from 1, so [Track0] holds Id=1. A count of 0 writes the header
    // alone.
    std::string text = "[Track]\nTrackCount=" + std::to_string(tracks) + "\n";
    // For i = 1 this gives [Track1] with Id=2, NIFName=t2.opt and Locked=1; with fewer than two
    // tracks none is locked.
    for (int i = 0; i < tracks; ++i)
        text += "[Track" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) + "\nNIFFolder=t" +
                std::to_string(i + 1) + "\nNIFName=t" + std::to_string(i + 1) + ".opt\nIniFilename=t" +
                std::to_string(i + 1) + ".ini\nLocked=" + (i == 1 ? "1" : "0") + "\n";
    write("data/Common/Track.ini", text);
    text = "[Cars]\nCarsCount=" + std::to_string(cars) + "\n";
    // The locked car is i == 2, so id 3, the same id the championship below names in UnlockCarId.
    for (int i = 0; i < cars; ++i)
        text += "[Cars" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) + "\nVehicleName=car" +
                std::to_string(i + 1) + "\nLocked=" + (i == 2 ? "1" : "0") + "\n";
    write("data/Common/Cars.ini", text);
    write("data/Common/Preset.ini", "[Preset]\nPresetCount=4\n[Preset0]\nId=1\n[Preset1]\nId=2\n"
                                    "[Preset2]\nId=3\n[Preset3]\nId=4\n");
    // Track 1 has two laps with the slower one first (6000 before 5500), so file order is not time
    // order; track 3 has none.
    write("data/Common/TrackBestLapTime.ini",
          "[TrackBestLapTime]\nTrackBestLapTimeCount=3\n"
          "[TrackBestLapTime0]\nId=1\nTrackId=1\nBestLapTime=6000\nName=Ann\n"
          "[TrackBestLapTime1]\nId=2\nTrackId=1\nBestLapTime=5500\nName=Bob\n"
          "[TrackBestLapTime2]\nId=3\nTrackId=2\nBestLapTime=7000\nName=Cy\n");
    write("data/Common/LeagueRace.ini", "[LeagueRace]\nLeagueRaceCount=2\n"
                                        "[LeagueRace0]\nId=1\nTrackId=1\nTimeOfDay=1\nLaps=3\n"
                                        "[LeagueRace1]\nId=2\nTrackId=2\nTimeOfDay=2\nLaps=5\n");
    // UnlockCarId is 4 here and 3 in the championship, so a test can tell which record a value
    // came from.
    write("data/Common/League.ini", "[League]\nLeagueCount=1\n[League0]\nId=1\nDescriptionID=5\n"
                                    "AvailableCarIds=1,2\nOpponentCarIds=3\nRaceIds=1,2\nPolice=1\n"
                                    "Traffic=0\nUnlockCarId=4\n");
    // Only League1Id is written. The other league keys read 0, which no league has, and so resolve
    // to the first league; the menu data test relies on this.
    write("data/Common/Championship.ini",
          "[Championship]\nChampionshipCount=1\n[Championship0]\nId=1\nLeague1Id=1\nUnlockCarId=3\n");
    write("data/Common/ThumbnailMovie.ini", "[ThumbnailMovie]\nThumbnailMovieCount=2\n"
                                            "[ThumbnailMovie0]\nId=1\nLocked=1\n"
                                            "[ThumbnailMovie1]\nId=2\nLocked=0\n");
    // The movie ids run against the record order, so list order and table order can be told apart.
    write("data/Common/Media.ini", "[Media]\nMediaCount=1\n[Media0]\nId=1\nMovieIds=2,1\n");
}

class GameDataTablesTest : public EngineFileTest {
protected:
    // Call this before replacing a single table with WriteFile, and load the database after both;
    // called later, it would write the standard table over the test's own.
    void WriteGameDataTables(int tracks = 3, int cars = 8)
    {
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); }, tracks,
            cars);
    }
};
