// The game's tables served from texts held in memory, for the game-data fuzz
// targets and their seeds: the default texts are the data set's own tables,
// as the content maker writes them.
#pragma once

#include "GameTables.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"

#include <cstring>
#include <string>
#include <vector>

// The data set's thirteen table texts, in table order, as the content maker
// writes them (the tables the game reads).
inline std::vector<std::string> FuzzDataSetTableTexts()
{
    static const char* const kOrder[13] = {
        "Race",       "Track",  "Cars",         "Preset",  "Controller",       "TrackBestLapTime",
        "LeagueRace", "League", "Championship", "Picture", "ThumbnailPicture", "ThumbnailMovie",
        "Media"};
    std::vector<std::string> texts(13);
    for (const auto& [name, ini] : content::GameDataFiles())
        for (int i = 0; i < 13; ++i)
            if (name == std::string("data/Common/") + kOrder[i] + ".ini")
                for (const content::IniText::Section& section : ini.sections) {
                    texts[i] += "[" + section.name + "]\r\n";
                    for (const auto& [key, value] : section.lines)
                        texts[i] += key + "=" + value + "\r\n";
                }
    return texts;
}

// The bytes of the save that the checksum file target's inputs stand beside,
// and that its seeds' checksum files name.
inline std::string FuzzChecksumSavePayload() { return "a saved game the checksum file names"; }

class CFuzzDatabase : public CAppFixedDatabase {
public:
    // Texts in table order; missing ones are the data set's.
    explicit CFuzzDatabase(std::vector<std::string> texts = {}) : m_kTexts(std::move(texts))
    {
        const std::vector<std::string> dataSet = FuzzDataSetTableTexts();
        for (std::size_t i = m_kTexts.size(); i < 13; ++i)
            m_kTexts.push_back(dataSet[i]);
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
