// The demo's game data, read by the game's own code: every table loads and
// resolves without a diagnostic, the presets bind every driving action, the
// data manager reads the english texts with miles per hour, the menus' staged
// loaders find the active car and track, a saved game of the demo tables
// goes through the memory card and back, and every language's texts have
// every id the english ones have.
#include "DataSet.h"
#include "DataSetFixture.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Game.h"
#include "app/input/VoskInputNames.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "race/RaceSwitches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const CAppDataManager* s_pkData = nullptr;

// The game's own folders (language and track folders come from the data).
void GameResolver(VoskString& out, const VoskString& name, const char* kind)
{
    CGame::ResolveGamePath(out, name, kind, s_pkData);
}

class DemoGameDataTest : public DemoDataSetTest {
protected:
    void SetUp() override { DemoDataSetTest::SetUp(); }
};

TEST_F(DemoGameDataTest, TablesTextsAndPresetsLoadWithoutADiagnostic)
{
    const std::uint32_t before = GameDataDiagnosticCount();
    CVoskRCPtr<CVoskIniFile> settings;
    CVoskIniFileSystem::OpenRef(settings, "korvu04.ini");
    CAppDataManager data;
    s_pkData = &data;
    AppSetDataPathResolver(&GameResolver);
    data.GetMenuData().SetMainSettings(settings.Get());
    data.ApplyLanguageSetting(*settings);
    data.Init();
    EXPECT_EQ(GameDataDiagnosticCount(), before);
    EXPECT_STREQ(data.GetLanguageName().GetChars(), "english");
    EXPECT_EQ(data.GetMilesFlag(), 1u);
    EXPECT_STREQ(CVoskLanguage::GetInstance().GetText(100).GetChars(), "Demo Ring");
    EXPECT_STREQ(CVoskLanguage::GetInstance().GetText(502).GetChars(), "Night run");

    const CAppFixedDatabase& db = data.GetDatabase();
    for (std::uint32_t t = 0; t < db.GetTableCount(); ++t)
        EXPECT_GE(db.GetTableAt(t)->GetRecordCount(), 1u) << db.GetTableAt(t)->GetName().GetChars();
    // Cars 1..20 without gaps, each with a name and vehicle files of its own;
    // car 20 is the police car the quick start's chase gives the cop.
    ASSERT_EQ(db.GetCarsTable()->GetRecordCount(), 20u);
    std::set<std::string> vehicles;
    for (std::int32_t id = 1; id <= 20; ++id) {
        const CCars* car = db.FindCar(id);
        ASSERT_EQ(car->GetId(), id);
        EXPECT_FALSE(CVoskLanguage::GetInstance().GetText(car->GetTextIdName()).IsEmpty()) << id;
        const std::string vehicle = car->GetVehicleName().GetChars();
        EXPECT_TRUE(vehicles.insert(vehicle).second) << vehicle;
        for (const std::string& file : {vehicle + "_0.ini", vehicle + "_graphics.ini"})
            EXPECT_TRUE(fs::is_regular_file(Dir() / "data/vehicle" / file)) << file;
    }
    EXPECT_STREQ(db.FindCar(20)->GetVehicleName().GetChars(), "heronpolice");
    EXPECT_STREQ(CVoskLanguage::GetInstance().GetText(db.FindCar(20)->GetTextIdName()).GetChars(), "Patrol");
    const CTrack* track = db.FindTrack(1);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->MatchesNifName("demo"));
    const auto* league = static_cast<const CLeague*>(db.GetLeagueTable()->GetRecordAt(0));
    ASSERT_EQ(league->GetRaceIds()->GetCount(), 2u);
    EXPECT_EQ(FixedKeyRecord<CLeagueRace>(league->GetRaceIds(), 0)->GetTrack(), track);
    EXPECT_EQ(FixedKeyRecord<CLeagueRace>(league->GetRaceIds(), 1)->GetTrack(), db.FindTrack(2));

    // Arrow keys, W A S D and the pad: every driving action bound to one
    // control; player two's default preset (4) on other keys than player
    // one's (1) but the pause.
    // The options screen's ids: keyboards 1 to 6, the other device types
    // 7 to 12 and 19 to 21.
    ASSERT_EQ(db.GetPresetTable()->GetRecordCount(), 15u);
    for (std::int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20, 21}) {
        CPreset* preset = db.FindPreset(id);
        ASSERT_EQ(preset->GetId(), id);
        ASSERT_TRUE(preset->LoadBindings()) << id;
        ASSERT_EQ(preset->GetBindingCount(), 10u);
        for (std::uint32_t i = 0; i < preset->GetBindingCount(); ++i)
            EXPECT_EQ(preset->GetBindingAt(i)->m_kControls.GetSize(), 1u) << id << " " << i;
    }
    CPreset* first = db.FindPreset(1);
    CPreset* second = db.FindPreset(4);
    for (std::uint32_t action = INPUT_ACTION_STEER_LEFT; action <= INPUT_ACTION_HAND_BRAKE; ++action) {
        if (action != INPUT_ACTION_PAUSE) {
            EXPECT_NE(first->FindBinding(action)->m_kControls[0], second->FindBinding(action)->m_kControls[0])
                << action;
        }
    }
    EXPECT_EQ(db.FindPreset(7)->GetDeviceId(), CPreset::DEVICE_JOYSTICK);
    EXPECT_TRUE(db.FindPreset(7)->IsAnalogSteering());
    EXPECT_EQ(db.FindPreset(7)->GetOutputBindingCount(), 4u);
    EXPECT_EQ(first->FindBinding(INPUT_ACTION_THROTTLE)->m_kControls[0], static_cast<std::uint32_t>(KEYB_UP));
    EXPECT_EQ(second->FindBinding(INPUT_ACTION_THROTTLE)->m_kControls[0], static_cast<std::uint32_t>(KEYB_W));
    EXPECT_EQ(first->FindBinding(INPUT_ACTION_TURBO)->m_kControls[0],
              static_cast<std::uint32_t>(KEYB_LSHIFT));
    EXPECT_EQ(GameDataDiagnosticCount(), before);

    // The menus' loading window: two tracks, twenty cars.
    CAppMenuData& menu = data.GetMenuData();
    std::int32_t cursor = -1;
    ASSERT_TRUE(menu.LoadNextTrackEntry(cursor));
    EXPECT_EQ(cursor, 2);
    for (cursor = 0; menu.LoadNextTrackEntry(cursor);) {
    }
    cursor = -1;
    ASSERT_TRUE(menu.LoadNextCarEntry(cursor));
    EXPECT_EQ(cursor, 20);
    for (cursor = 0; menu.LoadNextCarEntry(cursor);) {
    }
    for (std::uint32_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(menu.GetCarEntry(i).IsLoaded()) << i;
        EXPECT_EQ(menu.GetCarEntry(i).GetColorSets().size(), 3u) << i;
    }
    EXPECT_EQ(menu.GetColorTableCount(), 2u);
    EXPECT_EQ(menu.GetChampionship(0).m_akLeagues[0].m_kRaces.size(), 2u);
    // Four championships of four leagues: every league has races on tracks
    // and opponents among the cars the data set holds.
    ASSERT_EQ(db.GetChampionshipTable()->GetRecordCount(), 4u);
    for (std::uint32_t c = 0; c < 4; ++c)
        for (const CAppMenuDataLeague& entry : menu.GetChampionship(c).m_akLeagues) {
            EXPECT_FALSE(entry.m_kRaces.empty()) << c;
            for (const CAppMenuDataRace& race : entry.m_kRaces)
                EXPECT_EQ(db.FindTrack(race.m_iTrackId)->GetId(), race.m_iTrackId) << c;
            EXPECT_FALSE(entry.m_kOpponentCarIds.empty()) << c;
            for (std::int32_t car : entry.m_kOpponentCarIds)
                EXPECT_EQ(db.FindCar(car)->GetId(), car) << c;
            EXPECT_FALSE(entry.m_kAvailableCarIds.empty()) << c;
            for (std::int32_t car : entry.m_kAvailableCarIds)
                EXPECT_EQ(db.FindCar(car)->GetId(), car) << c;
        }
    // The leagues race on both tracks: the first championship the way a new
    // game offers them, each later one on both tracks either way round.
    for (std::uint32_t c = 0; c < 4; ++c) {
        std::set<std::int32_t> tracks;
        for (const CAppMenuDataLeague& entry : menu.GetChampionship(c).m_akLeagues)
            for (const CAppMenuDataRace& race : entry.m_kRaces)
                tracks.insert(race.m_iTrackId);
        const std::set<std::int32_t> want =
            c == 0 ? std::set<std::int32_t>{1, 2} : std::set<std::int32_t>{1, 2, 21, 22};
        EXPECT_EQ(tracks, want) << c;
    }
    // Both tracks, each either way round (id + 20), with five default best
    // laps; the ids between them fill the table without a gap, locked.
    ASSERT_EQ(db.GetTrackTable()->GetRecordCount(), 22u);
    for (std::int32_t id : {1, 2, 21, 22}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(db.FindTrack(id)->GetId(), id);
        EXPECT_EQ(db.FindTrack(id)->GetLocked(), 0);
        EXPECT_EQ(data.GetGameData().GetHighscores().GetTrackHighscores(id)->GetCount(), 5u);
    }
    EXPECT_EQ(db.FindTrack(20)->GetLocked(), 1);

    // The "Tracks" kind finds every record's scene and settings file in its
    // folder.
    VoskString fileName, folder;
    ASSERT_TRUE(data.GetTrack(0, fileName, folder));
    EXPECT_STREQ(folder.GetChars(), "demo");
    for (std::uint32_t i = 0; i < db.GetTrackTable()->GetRecordCount(); ++i) {
        const CTrack* track = db.GetTrackAt(i);
        for (const VoskString& name : {track->GetNIFName(), track->GetIniFilename()}) {
            VoskString path;
            AppGetDataPath(path, name, "Tracks");
            EXPECT_EQ(std::string(path.GetChars()),
                      "data/tracks/" + std::string(track->GetNIFFolder().GetChars()) + "/" + name.GetChars());
            EXPECT_TRUE(fs::is_regular_file(Dir() / path.GetChars()))
                << "not in the data set: " << path.GetChars();
        }
    }

    // A save of the demo's new game, through the card and back.
    CAppGameData& game = data.GetGameData();
    EXPECT_EQ(game.GetCarLocked(1), 1);
    EXPECT_EQ(game.GetMovieLocked(0), 1);
    EXPECT_EQ(game.GetQuickRace().m_uiTrackIndex, 0u);
    // The new game's quick-race car (index 6) is car 7, open from the start.
    EXPECT_EQ(game.GetQuickRace().m_uiCarIndex1, 6u);
    EXPECT_EQ(game.GetCarLocked(6), 0);
    CVoskMemoryCard* card = CVoskMemoryCardManager::GetCard(0);
    std::unique_ptr<CVoskSaveGame> save(card->CreateSaveGame());
    ASSERT_TRUE(game.Write(*save));
    ASSERT_TRUE(card->Save(*save, game.GetFileName().GetChars(), 2, 99999));
    std::unique_ptr<CVoskSaveGame> loaded(card->Load(game.GetFileName().GetChars()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(game.Read(*loaded, db));
    EXPECT_EQ(GameDataDiagnosticCount(), before);

    // The saved game in the settings folder, as earlier versions of the game
    // wrote it there and the memory card writes it now: a best lap kept by
    // the highscore rules and the quick-race choices are found again by the
    // next start; a damaged one is refused and changes nothing.
    const fs::path config = Dir() / "config" / "korvu04";
    fs::create_directories(config);
    AppSetSettingsFolder(VoskString((config.string() + "/").c_str()));
    const VoskString path = SavedGamePath(game);
    EXPECT_STREQ(path.GetChars(), "save:SaveGame.dat");
    float best = 0.0f;
    VoskString name;
    ASSERT_TRUE(game.GetHighscores().GetBestHighscore(1, best, name));
    const float lap = best - 1.5f;
    CAppGameDataTrackHighscores* list = game.GetHighscores().GetTrackHighscores(1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->IsHighscore(lap));
    list->Insert(lap, VoskString("Player 1"));
    game.GetQuickRace().m_uiPlayMode = CGameRunSettings::PLAY_MODE_TIME_TRIAL;
    game.GetQuickRace().m_uiSettingA = 2;
    std::unique_ptr<CVoskSaveGame> written(card->CreateSaveGame());
    ASSERT_TRUE(game.Write(*written));
    ASSERT_TRUE(card->Save(*written, path.GetChars(), 2, 99999));
    EXPECT_TRUE(fs::exists(config / "SaveGame.dat"));
    CAppGameData next;
    next.Init(db);
    {
        std::unique_ptr<CVoskSaveGame> read(card->Load(path.GetChars()));
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(next.Read(*read, db));
    }
    ASSERT_TRUE(next.GetHighscores().GetBestHighscore(1, best, name));
    EXPECT_EQ(best, lap);
    EXPECT_STREQ(name.GetChars(), "Player 1");
    // Field by field: the record's padding bytes hold nothing.
    EXPECT_TRUE(next.GetQuickRace() == game.GetQuickRace());
    EXPECT_EQ(GameDataDiagnosticCount(), before);
    {
        std::FILE* file = std::fopen((config / "SaveGame.dat").c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 40, SEEK_SET);
        std::fputc(0xEE, file);
        std::fclose(file);
    }
    CAppGameData fresh;
    fresh.Init(db);
    {
        std::unique_ptr<CVoskSaveGame> read(card->Load(path.GetChars()));
        EXPECT_FALSE(read && fresh.Read(*read, db));
    }
    ASSERT_TRUE(fresh.GetHighscores().GetBestHighscore(1, best, name));
    EXPECT_GT(best, lap);

    // The race of the command line's switches: without switches naming the
    // field, a new game's quick race (the demo tables' first track, car 7,
    // traffic and police); with them, their field alone.
    const struct {
        std::int32_t opponents, laps;
        bool twoPlayers;
        std::int32_t wantTrack;
        std::uint32_t wantLaps, wantCar, wantRacers, wantTraffic;
    } races[] = {
        {-1, -1, false, 1, 4, 7, 4, 1},
        {-1, 2, false, 1, 2, 7, 4, 1},
        {1, -1, false, -1, 4, 1, 2, 0},
        {-1, 7, true, -1, 7, 1, 5, 0},
    };
    for (const auto& r : races) {
        SCOPED_TRACE(testing::Message() << r.opponents << " " << r.laps << " " << r.twoPlayers);
        SRaceSwitches switches;
        switches.m_iOpponents = r.opponents;
        switches.m_iLaps = r.laps;
        switches.m_bTwoPlayers = r.twoPlayers;
        CGameRunSettings made;
        FillRunFromSwitches(made, switches, &db);
        EXPECT_EQ(made.GetPlayMode(), CGameRunSettings::PLAY_MODE_RACE);
        EXPECT_EQ(made.m_uiLapCount, r.wantLaps);
        EXPECT_EQ(made.m_iTrackId, r.wantTrack);
        EXPECT_EQ(made.m_ucTraffic, r.wantTraffic);
        EXPECT_EQ(made.m_ucPolice, r.wantTraffic);
        ASSERT_EQ(made.GetPlayerInfos().GetSize(), r.wantRacers);
        ASSERT_NE(made.FindPlayerInfo(1), nullptr);
        EXPECT_EQ(made.FindPlayerInfo(1)->m_uiCarId, r.wantCar);
    }

    AppSetSettingsFolder(VoskString());
    data.Shutdown();
    AppSetDataPathResolver(nullptr);
    s_pkData = nullptr;
    CVoskLanguage::GetInstance().Clear();
}

// The language switch is real: every english text has its own in every
// language, in the same file, and no file has a text English lacks.
TEST_F(DemoGameDataTest, EveryLanguageHoldsEveryEnglishId)
{
    for (const char* language : {"german", "dutch", "french"})
        for (const char* file : {"Langstrings.INI", "Langstrings2.INI", "MCStrings.INI"}) {
            SCOPED_TRACE(std::string(language) + "/" + file);
            const std::set<std::string> english = TextSectionIds(Dir() / "data/text/english" / file);
            const std::set<std::string> other = TextSectionIds(Dir() / "data/text" / language / file);
            EXPECT_GT(english.size(), 20u);
            std::vector<std::string> missing, extra;
            std::set_difference(english.begin(), english.end(), other.begin(), other.end(),
                                std::back_inserter(missing));
            std::set_difference(other.begin(), other.end(), english.begin(), english.end(),
                                std::back_inserter(extra));
            EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
            EXPECT_TRUE(extra.empty()) << "only here: " << testing::PrintToString(extra);
        }
}

} // namespace
