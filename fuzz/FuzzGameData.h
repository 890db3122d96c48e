// The game's tables served from texts held in memory, for the game-data fuzz
// targets and their seeds: the default texts are a small valid table set
// (three tracks, four cars, two presets, default best laps, a league, media).
#pragma once

#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"

#include <cstring>
#include <string>
#include <vector>

inline const char* const* FuzzDefaultTableTexts()
{
    static const char* const texts[13] = {
        "[Race]\nRaceCount=1\n[Race0]\nId=1\nTrackId=1\nLapCount=3\n",
        "[Track]\nTrackCount=3\n[Track0]\nId=1\nNIFFolder=demo\nNIFName=demo.opt\nIniFilename=demo.ini\n"
        "[Track1]\nId=2\nLocked=1\n[Track2]\nId=3\n",
        "[Cars]\nCarsCount=4\n[Cars0]\nId=1\nVehicleName=kestrel\n[Cars1]\nId=2\nLocked=1\n[Cars2]\nId=3\n"
        "[Cars3]\nId=4\n",
        "[Preset]\nPresetCount=2\n[Preset0]\nId=1\n[Preset1]\nId=2\n",
        "[Controller]\nControllerCount=1\n[Controller0]\nId=1\n",
        "[TrackBestLapTime]\nTrackBestLapTimeCount=2\n[TrackBestLapTime0]\nId=1\nTrackId=1\nBestLapTime="
        "6000\n"
        "Name=Ann\n[TrackBestLapTime1]\nId=2\nTrackId=3\nBestLapTime=4500\nName=Bob\n",
        "[LeagueRace]\nLeagueRaceCount=2\n[LeagueRace0]\nId=1\nTrackId=1\n[LeagueRace1]\nId=2\nTrackId=2\n",
        "[League]\nLeagueCount=1\n[League0]\nId=1\nRaceIds=1,2\nAvailableCarIds=1,2\nOpponentCarIds=3\n",
        "[Championship]\nChampionshipCount=1\n[Championship0]\nId=1\nLeague1Id=1\n",
        "[Picture]\nPictureCount=1\n[Picture0]\nId=1\nInformationList=1,2\n",
        "[ThumbnailPicture]\nThumbnailPictureCount=1\n[ThumbnailPicture0]\nId=1\nPictureListIds=1\n",
        "[ThumbnailMovie]\nThumbnailMovieCount=1\n[ThumbnailMovie0]\nId=1\nLocked=1\n",
        "[Media]\nMediaCount=1\n[Media0]\nId=1\nMovieIds=1\nCastIds=1\n",
    };
    return texts;
}

class CFuzzDatabase : public CAppFixedDatabase {
public:
    // Texts in table order; missing ones take the defaults.
    explicit CFuzzDatabase(std::vector<std::string> texts = {}) : m_kTexts(std::move(texts))
    {
        for (std::size_t i = m_kTexts.size(); i < 13; ++i)
            m_kTexts.push_back(FuzzDefaultTableTexts()[i]);
    }

protected:
    void OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out) override
    {
        for (std::uint32_t i = 0; i < GetTableCount(); ++i)
            if (GetTableAt(i) == &table) {
                const std::string& text = m_kTexts[i];
                out = new CVoskIniFakeFile(table.GetFileName(),
                                           VoskString(text.data(), 0, static_cast<int>(text.size())));
                return;
            }
    }

private:
    std::vector<std::string> m_kTexts;
};
