// The menus' sounds (see AppMenuSounds.h).
#include "menu/game/AppMenuSounds.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"

#include <vector>

// Applies the saved music and effects volumes to the sound manager, then loads the sound types
// from two ini files; without the game's data manager the volumes are left alone but the types are
// still loaded.
void AppSetUpMenuSounds()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (!app)
        return;
    CAppSoundManager& sound = app->GetSoundManager();
    if (auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager())) {
        const CAppGameDataOptions& options = data->GetGameData().GetOptions();
        sound.SetGroupVolume(APP_SOUND_GROUP_MUSIC, options.m_fMusicVolume);
        sound.SetGroupVolume(APP_SOUND_GROUP_SFX, options.m_fEffectsVolume);
    }
    CVoskRCPtr<CVoskIniFile> files[2];
    OpenIniFile(files[0], VoskString("SoundMenu.ini"), "Sound");
    OpenIniFile(files[1], VoskString("SoundMusic.ini"), "Sound");
    std::vector<CVoskIniFile*> list;
    for (const auto& file : files)
        if (file.IsValid())
            list.push_back(file.Get());
    // The null ends the list, as no count is passed; a file that failed to open is left out above
    // because its null would end the list early.
    list.push_back(nullptr);
    sound.LoadSoundTypes(list.data(), "Sound");
}
