// The set-up of the fuzz targets that run game menu windows over the data
// set's tables and menu scenes: an application whose frame clock the target
// runs, the game's data manager initialised, the memory card's messages a
// frame or two long and a settings folder for the saved game, all in a data
// folder of the target's own.
#pragma once

#include "FuzzCommon.h"

#include "ContentWriters.h"
#include "GameTables.h"
#include "MenuMaker.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Application.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "gamedata/AppDataManager.h"
#include "support/FixedClockApp.h"

#include <filesystem>
#include <string>

using FuzzMenuApp = FixedClockApp;

// Writes the data set's tables and menu scenes (and more, when given) into
// the target's folder and makes the application; its data manager is set.
inline FuzzMenuApp* FuzzStartMenuApp(const char* name, CAppDataManager*& data,
                                     bool (*more)(const std::string& root, std::string& error) = nullptr)
{
    NiRegisterEngineClasses();
    const std::string folder = FuzzDataFolder(name, "data/menu");
    VoskPushFileProvider(new CVoskNiFileCreator);
    content::MountOutput(folder);
    std::string error;
    FUZZ_CHECK(content::WriteMenuFixtures(folder, error));
    FUZZ_CHECK(!more || more(folder, error));
    for (const auto& [file, ini] : content::GameDataFiles())
        FUZZ_CHECK(content::WriteIni(file, ini));
    FuzzWriteFile(folder + "/Korvu04.ini",
                  "[MemoryCardPC]\r\nMessageTime=0\r\nActionMessageTime=0\r\nActionDelayTime=0\r\n");
    std::filesystem::create_directories(folder + "/settings");
    AppSetSettingsFolder(VoskString((folder + "/settings/").c_str()));
    SAppGameServices services;
    services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
    SetAppGameServices(services);
    auto* app = new FuzzMenuApp;
    data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    FUZZ_CHECK(data);
    data->Init();
    return app;
}
