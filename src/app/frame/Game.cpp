// The game's application object (see Game.h).
#include "app/frame/Game.h"

#include "app/frame/AppCommandLine.h"
#include "app/frame/AppDataManagerBase.h"
#include "app/frame/AppDataPath.h"
#include "app/frame/AppOptions.h"
#include "app/frame/AppStateGame.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"

#include <new>

namespace {

// The game's folders by name, in id order.
const char* const kFolderNames[CGame::FOLDER_COUNT] = {
    "Tracks",    "Bitmaps",           "Video",    "VideoLanguage", "TextLanguage", "Sound", "SoundLanguage",
    "SoundMenu", "SoundMenuLanguage", "MenuNif",  "MenuIni",       "Vehicle",      "Ini",   "Nif",
    "Common",    "Thumbnail",         "Pictures",
};

// The name up to the first occurrence of the ending (case ignored), or whole.
VoskString CutBefore(const VoskString& name, const char* ending)
{
    // The position is also the length of what is kept: in "Coast.opt" the ending starts at 5, so
    // Mid(0, 5) gives "Coast". A negative position means the ending is absent.
    const int at = name.FindNoCase(ending);
    return at < 0 ? name : name.Mid(0, at);
}

} // namespace

CGame::CGame()
    : CApplication(kPlatformMode, kApplicationName, kArchiveName, kMainSettingsName),
      m_spFolderNames(new CVoskIntPairList(VoskString("FolderNamePair")))
{
    // The index in kFolderNames becomes the id, so the table must stay in the order of EFolder; a
    // name added in only one of them shifts or loses ids.
    for (std::int32_t id = 0; id < FOLDER_COUNT; ++id)
        m_spFolderNames->Add(new CVoskIntPair(VoskString(kFolderNames[id]), id));
}

CGame::~CGame() = default;

CGame* CGame::Create()
{
    // A failed allocation gives null here instead of an exception, and the caller must check for
    // it.
    CGame* game = new (std::nothrow) CGame();
    if (!game)
        return nullptr;
    if (CVoskIniFile* settings = game->GetMainSettings())
        AppReadTextureQualityOverrides(*settings);
    // Runs after the base constructor has opened the main settings, because the "DataRoot" keys
    // are read from them.
    game->AddExtraRoots();
    game->m_bGameDataInitialized = false;
    return game;
}

void CGame::GetExtraRoots(CVoskArray<VoskString>& out, const CVoskIniFile* mainSettings,
                          const CVoskArray<VoskString>& commandLine)
{
    // With no settings or no [General] section, only the command line supplies roots.
    if (const CVoskIniSection* general = mainSettings ? mainSettings->FindSection("General") : nullptr) {
        for (int i = 0;; ++i) {
            const VoskString key = VoskString::Format("DataRoot%d", i);
            const VoskString folder = general->GetString(key.GetChars(), "");
            // The first gap ends the list: with DataRoot0 and DataRoot2 set but no DataRoot1, only
            // DataRoot0 is added.
            if (folder.IsEmpty())
                break;
            out.Add(folder);
        }
    }
    const std::uint32_t count = commandLine.GetSize();
    // The bound i + 1 < count guarantees a word after "-root", so one standing last is ignored.
    // The extra ++i steps over the folder just taken, which is therefore not examined as an option
    // itself.
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        if (VoskCompareText(commandLine[i].GetChars(), "-root", 0) == 0 && !commandLine[i + 1].IsEmpty())
            out.Add(commandLine[++i]);
}

void CGame::AddExtraRoots()
{
    CVoskArray<VoskString> roots;
    GetExtraRoots(roots, GetMainSettings(), GetCommandLineTokens());
    for (std::uint32_t i = 0; i < roots.GetSize(); ++i) {
        VoskString folder = roots[i];
        // Either kind of slash counts as an ending: "mods" is mounted as "mods/", while "mods/"
        // and "mods\" stay as they are.
        const char last = folder.IsEmpty() ? 0 : folder[folder.GetLength() - 1];
        if (last != '/' && last != '\\')
            folder += "/";
        VfsAddPrefixDirectory("file:", folder.GetChars());
    }
}

VoskString CGame::FindTrackFolder(const VoskString& name, const CAppDataManagerBase* data)
{
    // The inner cut takes off ".ini" first, then the outer one ".opt", so "Coast.opt.ini",
    // "Coast.opt" and "Coast" all look for "Coast".
    const VoskString wanted = CutBefore(CutBefore(name, ".opt"), ".ini");
    if (!data)
        return VoskString();
    const std::uint32_t count = data->GetTrackCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        VoskString fileName, folder;
        // Entries that GetTrack cannot deliver are skipped, and the first match in track order
        // wins.
        if (data->GetTrack(i, fileName, folder) &&
            VoskCompareText(CutBefore(fileName, ".opt").GetChars(), wanted.GetChars(), 0) == 0)
            return folder;
    }
    return VoskString();
}

void CGame::ResolveGamePath(VoskString& out, const VoskString& name, const char* kind,
                            const CAppDataManagerBase* data)
{
    // Stays -1 for a null or unlisted kind, which sends the name to the default case below.
    std::int32_t folder = -1;
    if (kind)
        for (std::int32_t id = 0; id < FOLDER_COUNT && folder < 0; ++id)
            if (VoskCompareText(kind, kFolderNames[id], 0) == 0)
                folder = id;
    const VoskString language = data ? data->GetLanguageName() : VoskString();
    switch (folder) {
    // The track's folder comes from the data manager's table, not from the name: "Coast.opt"
    // listed under "shore" becomes "data/tracks/shore/Coast.opt".
    case FOLDER_TRACKS:
        out = VoskString("data/tracks/") + FindTrackFolder(name, data) + "/" + name;
        return;
    case FOLDER_TEXT_LANGUAGE:
        out = VoskString("data/text/") + language + "/" + name;
        return;
    case FOLDER_SOUND_LANGUAGE:
        out = VoskString("data/sound/") + language + "/" + name;
        return;
    // Menu models and menu settings share one folder, so both kinds give the same path.
    case FOLDER_MENU_NIF:
    case FOLDER_MENU_INI:
        out = VoskString("data/menu/") + name;
        return;
    case FOLDER_THUMBNAIL:
        out = VoskString("data/menu/thumbs/") + name;
        return;
    case FOLDER_PICTURES:
        out = VoskString("data/menu/Pictures/") + name;
        return;
    // Also reached by kinds that are in kFolderNames but have no case here, such as "Video" or
    // "Vehicle"; the frame's rule receives the kind unchanged.
    default:
        AppResolveDataPath(out, name, kind);
        return;
    }
}

void CGame::ResolvePath(VoskString& out, const VoskString& name, const char* kind)
{
    ResolveGamePath(out, name, kind, GetDataManager());
}

void CGame::InitializeGameData()
{
    if (m_bGameDataInitialized)
        return;
    // A data manager that is already loaded is left alone, so its tables are not read twice.
    if (CAppDataManagerBase* data = GetDataManager(); data && !data->IsLoaded())
        data->Init();
    if (CVoskIniFile* settings = GetMainSettings())
        ForEachFontName(*settings, "GameFonts", kMaxGameFonts,
                        [&](const VoskString& name) { LoadFont(name); });
    // Set even when there was no data manager or no settings file, so a later call does not try
    // again.
    m_bGameDataInitialized = true;
}

void CGame::LoadFonts(CVoskNiFontMgr*)
{
    // Has no once-only guard, unlike InitializeGameData: each call goes through [Fonts] again and
    // records its names again.
    if (CVoskIniFile* settings = GetMainSettings())
        ForEachFontName(*settings, "Fonts", kMaxGameFonts, [&](const VoskString& name) { LoadFont(name); });
}

void CGame::LoadFont(const VoskString& name)
{
    // Recorded before the manager is looked up, so the list holds each name asked for, duplicates
    // included, even when there is no font manager to load it.
    m_loadedFontNames.Add(name);
    if (CVoskNiFontMgr* fonts = GetFontManager())
        fonts->GetOrLoadFont(name.GetChars(), this);
}

void CGame::CreateRootState(CVoskRCPtr<CAppState>& out) { out = new CAppStateGame(); }
