// Data manager (see AppDataManager.h).
#include "gamedata/AppDataManager.h"

#include "app/frame/AppDataPath.h"
#include "app/text/AppTextTable.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskNumeric.h"
#include "gamedata/GameDataLog.h"

CAppDataManager::CAppDataManager()
    : m_spRunSettings(new CGameRunSettings), m_spLanguages(new CVoskIntPairList(VoskString()))
{
    static const char* const kNames[] = {"dutch", "english", "french", "german"};
    // The ids follow the array order and must equal the ELanguage values, because GetLanguageName
    // looks a name up by m_uiLanguage. Reordering the names alone would pair a language with the
    // wrong name.
    for (std::int32_t id = 0; id < 4; ++id)
        m_spLanguages->Add(new CVoskIntPair(VoskString(kNames[id]), id));
    // The run settings are reference-counted and can outlive this object, while the database is a
    // plain member; the destructor therefore takes this pointer back.
    m_spRunSettings->SetDatabase(&m_kDatabase);
}

CAppDataManager::~CAppDataManager()
{
    // Whoever still holds the run settings must not reach the tables.
    m_spRunSettings->SetDatabase(nullptr);
}

void CAppDataManager::Init()
{
    // A repeated Init keeps the tables already loaded, but still reloads the texts and initialises
    // the game and menu data again from them.
    if (!m_kDatabase.IsLoaded())
        m_kDatabase.Load();
    m_bLoaded = true;
    LoadLanguage();
    m_kGameData.Init(m_kDatabase);
    m_kMenuData.Init(m_kDatabase);
}

void CAppDataManager::Shutdown()
{
    // The game data is cleared even if Init never ran, the menu data only after an Init. Clearing
    // the flag makes a second Shutdown skip the menu data. The database is not unloaded here.
    m_kGameData.Clear();
    if (m_bLoaded)
        m_kMenuData.Shutdown();
    m_bLoaded = false;
}

VoskString CAppDataManager::GetLanguageName() const
{
    const std::int32_t index = m_spLanguages->FindIndexById(static_cast<std::int32_t>(m_uiLanguage));
    // SetLanguage accepts any number, so an id outside the list can get this far.
    if (index < 0)
        return VoskString("english");
    return m_spLanguages->GetAt(static_cast<std::uint32_t>(index))->GetName();
}

std::uint32_t CAppDataManager::GetTrackCount() const { return m_kDatabase.GetTrackTable()->GetRecordCount(); }

bool CAppDataManager::GetTrack(std::uint32_t index, VoskString& fileName, VoskString& folder) const
{
    // Both names are checked before either output is written, so on false the caller's strings are
    // unchanged.
    const CTrack* track = m_kDatabase.GetTrackAt(index);
    if (!track || !GameDataCheckFileName(track->GetNIFFolder().GetChars(), "track folder") ||
        !GameDataCheckFileName(track->GetNIFName().GetChars(), "track scene"))
        return false;
    fileName = track->GetNIFName();
    folder = track->GetNIFFolder();
    return true;
}

namespace {

// Loads the language file of that name into the table; a file without any
// text (missing, empty or damaged) is named once.
void LoadLanguageFile(CVoskLanguage& texts, const char* name)
{
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString(name), "TextLanguage");
    const CVoskIniSection* section = file.IsValid() ? file->FindSection("TEXT") : nullptr;
    if (!section || section->GetEntryCount() == 0) {
        VoskString path;
        AppGetDataPath(path, VoskString(name), "TextLanguage");
        VoskReportDataFile(path.GetChars(), "holds no texts (missing, empty or damaged)",
                           "the game's own English texts are shown in place of its texts");
    }
    // An opened file is loaded even after the report above; whatever it lacks is left to
    // AddOwnTexts.
    if (file.IsValid())
        texts.Load(*file);
}

// The game's own English words of a file's texts, for the numbers the files
// left without one.
void AddOwnTexts(CVoskLanguage& texts, EAppTextFile file)
{
    for (const SAppTextLine& line : AppTextLines(file, kAppTextEnglish))
        texts.Add(line.iNumber, VoskString(line.text.c_str()));
}

} // namespace

void CAppDataManager::LoadLanguage()
{
    CVoskLanguage& texts = CVoskLanguage::GetInstance();
    // The table is a shared instance, so texts of the previous language would otherwise remain
    // wherever the new files have no entry.
    texts.Clear();
    for (EAppTextFile file : {APP_TEXT_MENUS, APP_TEXT_MORE_MENUS})
        LoadLanguageFile(texts, AppTextFileName(file));
    // A second loop, not a step of the first: both files must be in before the English words, or a
    // word added for the first file could occupy a number that the second file supplies.
    for (EAppTextFile file : {APP_TEXT_MENUS, APP_TEXT_MORE_MENUS})
        AddOwnTexts(texts, file);
    // These texts have a table of their own, so their numbers cannot collide with those of the
    // menus.
    m_kMemoryCardTexts.Clear();
    LoadLanguageFile(m_kMemoryCardTexts, AppTextFileName(APP_TEXT_MEMORY_CARD));
    AddOwnTexts(m_kMemoryCardTexts, APP_TEXT_MEMORY_CARD);
}

void CAppDataManager::ApplyLanguageSetting(CVoskIniFile& mainSettings)
{
    // A missing entry reads as 0 and so selects dutch, not the german that m_uiLanguage starts
    // with.
    const int language = mainSettings.GetInt("general", "Language", 0);
    switch (language) {
    case 0:
        m_uiLanguage = LANGUAGE_DUTCH;
        break;
    case 1:
        m_uiLanguage = LANGUAGE_ENGLISH;
        // No other case resets this flag: applying 1 and later 3 gives german with the flag still
        // 1.
        m_uiMilesFlag = 1;
        break;
    case 2:
        m_uiLanguage = LANGUAGE_FRENCH;
        break;
    case 3:
        m_uiLanguage = LANGUAGE_GERMAN;
        break;
    default:
        // A value such as 7 also gives english, but leaves the miles flag as it was, unlike case
        // 1.
        m_uiLanguage = LANGUAGE_ENGLISH;
        break;
    }
    // Has to follow the switch, since the texts are loaded for the language that is current at
    // this moment.
    LoadLanguage();
}

bool CAppDataManager::SetupGameRun()
{
    const CAppLeagueData& league = m_kLeagueData;
    // Looked up before Reset, so a bad race index leaves the settings of the previous run intact.
    const CAppLeagueTrackData* race = league.GetRace(league.m_uiCurrentRace);
    if (!race) {
        GameDataDiagnostic("race set-up: race %u of a selection of %u races; not set up",
                           league.m_uiCurrentRace, league.GetRaceCount());
        return false;
    }
    CGameRunSettings& run = *m_spRunSettings;
    run.Reset();
    const CAppGameDataOptions& options = m_kGameData.GetOptions();
    // Only the exact value 1 counts as on; a stored 2 gives false.
    run.m_ucOptionFlag1 = options.m_ucFlag1 == 1;
    run.m_ucOptionFlag2 = options.m_ucFlag2 == 1;
    // Saved volumes are brought into 0 to 1 here, so a stored 1.3 reaches the run as 1.0.
    run.m_fMusicVolume = VoskClamp(options.m_fMusicVolume, 0.0f, 1.0f);
    run.m_fEffectsVolume = VoskClamp(options.m_fEffectsVolume, 0.0f, 1.0f);
    run.m_uiRunType = league.m_uiRunType;
    run.m_iTrackId = static_cast<std::int32_t>(race->m_uiTrackId);
    run.m_uiTimeOfDay = race->m_uiTimeOfDay;
    run.m_uiLapCount = race->m_uiLapCount;
    run.m_uiDifficulty = league.m_uiDifficulty;
    run.m_uiPlayerMode = league.m_uiPlayerMode;
    run.SetPlayMode(static_cast<std::int32_t>(league.m_uiPlayMode));
    run.m_ucTraffic = league.m_ucTraffic;
    run.m_ucPolice = league.m_ucPolice;
    run.m_fValueF = league.m_fValueF;
    run.m_uiValueA = league.m_uiValueA;
    run.m_uiValueB = league.m_uiValueB;
    run.m_uiValueC = league.m_uiValueC;
    for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i) {
        const CAppLeagueRacerData* racer = league.GetRacer(i);
        // Each racer gets a new object. This local reference ends with the pass, so the run
        // settings must hold their own for the info to survive.
        CVoskRCPtr<CPlayerInfo> info(new CPlayerInfo);
        info->m_uiKind = racer->m_uiRacerId;
        // Racer values are fetched by slot number: 1 car, 2 paint, 3 preset, 5 turbo reserve, 6
        // role, 7 start position. Whoever fills the racer data must use the same slots.
        info->m_uiCarId = racer->Get(1);
        info->m_uiStartPosition = racer->Get(7);
        info->m_uiPaint = racer->Get(2);
        info->m_fTurboReserve = static_cast<float>(racer->Get(5));
        info->m_uiValueP4 = 0;
        // Taken from the league, not the racer, so all racers of a run share one difficulty.
        info->m_uiDifficulty = league.m_uiDifficulty;
        info->m_uiRole = racer->Get(6);
        info->m_uiPreset = racer->Get(3);
        run.AddPlayerInfo(info.Get());
    }
    return true;
}

VoskString CAppDataManager::LookupAppDataEntry(const CPlayerInfo& info) const
{
    // The car id is the one SetupGameRun copied from racer slot 1; an id without a car record
    // gives the empty string.
    const CCars* car = m_kDatabase.FindCar(static_cast<std::int32_t>(info.m_uiCarId));
    return car ? car->GetVehicleName() : VoskString();
}
