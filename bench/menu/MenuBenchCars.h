// The menu benchmarks' cars: the data set's tables with the Cars table
// grown to a number of cars (all the demo car's files, each its own card
// colour and name), their cards and previews, and the main settings file
// listing them as the active and offered cars. Written below the mounted
// output of the content maker.
#pragma once

#include "CarMaker.h"
#include "ContentWriters.h"
#include "GameTables.h"
#include "menus/FrontEndSelectScenes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace menu_bench {

inline bool WriteBenchCars(int cars, std::string& error)
{
    std::string ids;
    std::vector<content::MenuCard> cards;
    content::IniText table;
    table.Add("Cars").lines = {{"CarsCount", std::to_string(cars)}};
    for (int id = 1; id <= cars; ++id) {
        ids += (id > 1 ? "," : "") + std::to_string(id);
        table.Add("Cars" + std::to_string(id - 1)).lines = {{"Id", std::to_string(id)},
                                                            {"TextIdName", "200"},
                                                            {"VehicleName", content::kCarName},
                                                            {"Locked", "0"}};
        cards.push_back({id,
                         "Car " + std::to_string(id),
                         {std::uint8_t(40 + 8 * id), std::uint8_t(200 - 6 * id), std::uint8_t(90 + 5 * id)}});
    }
    bool written = true;
    for (const auto& [name, ini] : content::GameDataFiles())
        written = written && content::WriteIni(name, ini);
    for (const auto& [name, ini] : content::CarIniFiles())
        written = written && content::WriteIni(name, ini);
    content::IniText settings;
    settings.Add("Active Data").lines = {{"TrackIds", "1"}, {"CarIds", ids}};
    settings.Add("order").lines = {{"tracks", "1"}, {"vehicles", ids}};
    written = written && content::WriteIni("data/Common/Cars.ini", table) &&
              content::WriteIni("Korvu04.ini", settings);
    if (!written) {
        error = "the tables";
        return false;
    }
    return content::WriteFrontEndSelectContent(content::MenuTrackCards(), cards, error);
}

} // namespace menu_bench
