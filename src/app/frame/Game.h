// The game's application object: the names of this game (application, archive
// and main settings file), its named data folders (tracks by track folder,
// language-dependent texts and sounds, menu files), its fonts, the one-time
// game-data load and the game's root state.
#pragma once

#include "app/frame/Application.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIntPair.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManagerBase;
class CAppState;
class CVoskIniFile;

class CGame : public CApplication {
public:
    // Ids of the game's named folders, in list order.
    enum EFolder : std::int32_t {
        FOLDER_TRACKS = 0,
        FOLDER_BITMAPS,
        FOLDER_VIDEO,
        FOLDER_VIDEO_LANGUAGE,
        FOLDER_TEXT_LANGUAGE,
        FOLDER_SOUND,
        FOLDER_SOUND_LANGUAGE,
        FOLDER_SOUND_MENU,
        FOLDER_SOUND_MENU_LANGUAGE,
        FOLDER_MENU_NIF,
        FOLDER_MENU_INI,
        FOLDER_VEHICLE,
        FOLDER_INI,
        FOLDER_NIF,
        FOLDER_COMMON,
        FOLDER_THUMBNAIL,
        FOLDER_PICTURES,
        FOLDER_COUNT
    };

    static constexpr const char* kApplicationName = NI_APPLICATION_NAME;
    static constexpr const char* kArchiveName = "Korvu04";
    static constexpr const char* kMainSettingsName = "Korvu04.ini";
    static constexpr std::uint32_t kPlatformMode = 4;

    // The application object, or null when it cannot be made.
    static CGame* Create();
    ~CGame() override;

    // The game's folders first (kinds compare without case), then the frame's
    // rule.
    void ResolvePath(VoskString& out, const VoskString& name, const char* kind) override;
    // The same rule with the tracks and language taken from the given manager
    // (none: no tracks, no language).
    static void ResolveGamePath(VoskString& out, const VoskString& name, const char* kind,
                                const CAppDataManagerBase* data);
    // The folder of the track whose file name (cut before ".opt") equals the
    // name cut before ".opt" and ".ini"; empty when no track matches.
    static VoskString FindTrackFolder(const VoskString& name, const CAppDataManagerBase* data);

    // The font names of a section: values of the keys "0", "1", ... in order,
    // up to the first missing or empty key and at most maxKeys of them. Reading
    // adds no keys.
    template <class Fn>
    static void ForEachFontName(const CVoskIniFile& file, const char* section, int maxKeys, Fn&& fn);

    // Extra roots of "file:" after the program folder and the archive: the
    // folders of [General] "DataRoot0", "DataRoot1", ... (up to the first missing
    // key) and of the command-line words "-root <folder>", in this order.
    static void GetExtraRoots(CVoskArray<VoskString>& out, const CVoskIniFile* mainSettings,
                              const CVoskArray<VoskString>& commandLine);

    // The fonts of [Fonts] into the font manager.
    void LoadFonts(CVoskNiFontMgr* fonts) override;
    // Names of the fonts asked for so far, in order.
    const CVoskArray<VoskString>& GetLoadedFontNames() const { return m_loadedFontNames; }

    // Loads the game data once: the data manager's tables when not loaded yet,
    // then the fonts of [GameFonts]. Later calls do nothing.
    void InitializeGameData() override;
    bool IsGameDataInitialized() const { return m_bGameDataInitialized; }

    // A new root state for the game: a CAppStateGame named "CAppStateGame", id 0.
    void CreateRootState(CVoskRCPtr<CAppState>& out) override;

    const CVoskIntPairList& GetFolderNames() const { return *m_spFolderNames; }

    static constexpr int kMaxGameFonts = 10000;

private:
    CGame();
    void AddExtraRoots();
    void LoadFont(const VoskString& name);

    CVoskArray<VoskString> m_loadedFontNames;

    CVoskRCPtr<CVoskIntPairList> m_spFolderNames;
    bool m_bGameDataInitialized = false;
};

#include "app/frame/Game.inl"
