// The memory-card pop-up loading (mode 0) or saving (mode 3) over a card
// whose every answer comes from the input (present, formatted, exchanged,
// replaced, room, errors, operations done or not), with the player's answers
// from the input too. Once the input runs out the card answers as the PC
// card does and the player accepts: every road then ends in a finished
// window within 10,000 frames, never in a hang, and the state stays one of
// the table's.
#include "FuzzCommon.h"
#include "menu/game/FakeMemoryCard.h"

#include "ContentWriters.h"
#include "GameTables.h"
#include "MenuMaker.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Application.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppDataManager.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinMemoryCard.h"

#include <filesystem>
#include <string>

namespace {

constexpr int kMaxFrames = 10000;

// The application as the menus read it, its frame clock run by the target.
class FuzzCardApp : public CApplication {
public:
    FuzzCardApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") { m_bTimerNotStarted = false; }
    void Advance(float delta)
    {
        m_kFrameTimer.m_fTime += delta;
        m_kFrameTimer.m_fDelta = delta;
    }
};

FuzzCardApp* s_app = nullptr;
CAppDataManager* s_data = nullptr;

// The input, read a byte at a time; -1 once it is used up.
struct SInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int Next() { return at < size ? data[at++] : -1; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    const std::string folder = FuzzDataFolder("menucard", "data/menu");
    VoskPushFileProvider(new CVoskNiFileCreator);
    // The data set's tables and menu scenes, written into the folder.
    content::MountOutput(folder);
    std::string error;
    FUZZ_CHECK(content::WriteMenuFixtures(folder, error));
    for (const auto& [name, ini] : content::GameDataFiles())
        FUZZ_CHECK(content::WriteIni(name, ini));
    // Every message takes a frame or two.
    FuzzWriteFile(folder + "/Korvu04.ini",
                  "[MemoryCardPC]\r\nMessageTime=0\r\nActionMessageTime=0\r\nActionDelayTime=0\r\n");
    std::filesystem::create_directories(folder + "/settings");
    AppSetSettingsFolder(VoskString((folder + "/settings/").c_str()));
    SAppGameServices services;
    services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
    SetAppGameServices(services);
    s_app = new FuzzCardApp;
    s_data = dynamic_cast<CAppDataManager*>(s_app->GetDataManager());
    FUZZ_CHECK(s_data);
    s_data->Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SInput input{data, size};
    const std::int32_t mode =
        input.Next() % 2 == 0 ? CWinMemoryCard::MODE_STARTUP_LOAD : CWinMemoryCard::MODE_SAVE;
    s_data->GetMenuData().SetSaveEnabled(true);
    CVoskRCPtr<menugame_test::FakeMemoryCard> card(new menugame_test::FakeMemoryCard);
    card->reply = [&input] { return input.Next(); };
    {
        CVoskRCPtr<CAppStateMenu> menu(new CAppStateMenu(VoskString("Fuzz"), 0));
        menu->Start();
        CVoskRCPtr<CWinMemoryCard> window(new CWinMemoryCard(menu.Get()));
        window->SetMode(mode);
        window->SetCard(card.Get());
        menu->SetSubState(window.Get());
        int frames = 0;
        for (; frames < kMaxFrames && !window->IsFinished(); ++frames) {
            // A question or message waiting: the input's answer (select,
            // back or none yet), select once it is used up.
            const std::int32_t pending = window->GetPendingMessage();
            if (pending == CWinMemoryCard::MESSAGE_ACKNOWLEDGE ||
                pending == CWinMemoryCard::MESSAGE_QUESTION) {
                const int r = input.Next();
                if (r < 0 || r % 3 == 1)
                    window->OnActionReleased(CVoskMenuControl::ACTION_SELECT);
                else if (r % 3 == 2)
                    window->OnActionReleased(CVoskMenuControl::ACTION_BACK);
            }
            s_app->Advance(0.02f);
            menu->Update();
            const std::int32_t state = window->GetState();
            FUZZ_CHECK(state >= 0 && state <= CWinMemoryCard::kStateFinished);
        }
        FUZZ_CHECK(window->IsFinished());
        menu->Stop();
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
