// The quick-start menus over a main settings file whose [Fake Menu] and
// [Fake Menu Options] sections, [Active Data] id lists and [order]
// "CopVehicles" come from the input (unknown texts, empty lists, huge
// numbers), with the data set's tables. Up to 100 menu keys from the input,
// then Return on "Run Game" of each menu until the race is set up or
// refused. Either the game-run settings name a race the tables can run
// (a held track, held cars, 1 to 5 laps, the participants of the play
// mode), or no race was made and the quick-start menu says why.
#include "FuzzCommon.h"

#include "ContentWriters.h"
#include "GameTables.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "menu/flow/AppStateFakeGameInitialize.h"
#include "menu/flow/AppStateFakeMenu.h"
#include "menu/game/quickstart/SimpleMenuState.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "support/FixedClockApp.h"

#include <filesystem>
#include <string>

namespace {

constexpr std::size_t kMaxKeys = 100;

using FuzzQuickApp = FixedClockApp;

std::string s_folder;
CInputScript s_script;
CInputScript::Device* s_keyboard = nullptr;
int s_window = 0;

const char* const kDefaults[] = {
    "\x01\x03\x03\x04",
    "Play Mode=VersusCop\r\nSet Racer Count=2\r\nSelect Race=Demo Ring\r\nPlayer1 car=Heron\r\n",
    "Player1IsCop=On\r\nTraffic=On\r\n",
    "1",
    "1,2",
    "2",
};
constexpr int kParts = 6;

const std::int32_t kKeys[] = {KEYB_UP, KEYB_DOWN, KEYB_LEFT, KEYB_RIGHT, KEYB_RETURN};

void Frame(FuzzQuickApp& app, CAppState* state)
{
    app.Advance(0.02f);
    GetInputManager()->Update(app.GetFrameTimer(false).m_fTime);
    state->PreUpdate();
    state->Update();
    state->PostUpdate();
}

void Tap(FuzzQuickApp& app, CAppState* state, std::int32_t key)
{
    s_keyboard->SetKey(VoskKeyScanCode(key), true);
    Frame(app, state);
    s_keyboard->SetKey(VoskKeyScanCode(key), false);
    Frame(app, state);
}

// The text menu the phase shows now, or null.
CSimpleMenuState* ShownMenu(CAppState* flow)
{
    CAppState* menu = flow->GetSubState();
    return menu ? dynamic_cast<CSimpleMenuState*>(menu->GetSubState()) : nullptr;
}

// The record of exactly that id in the table.
bool Holds(const CFixedTable* table, std::int64_t id)
{
    return id >= INT32_MIN && id <= INT32_MAX && table->FindExactRecordById(static_cast<std::int32_t>(id));
}

void CheckRace(const CGameRunSettings& run, const CAppFixedDatabase& db)
{
    FUZZ_CHECK(run.GetPlayMode() >= 0 && run.GetPlayMode() <= 3);
    FUZZ_CHECK(run.m_iTrackId > 0 && Holds(db.GetTrackTable(), run.m_iTrackId));
    FUZZ_CHECK(run.m_uiLapCount >= 1 && run.m_uiLapCount <= 5);
    const std::uint32_t count = run.GetPlayerInfos().GetSize();
    if (run.GetPlayMode() >= CGameRunSettings::PLAY_MODE_DUEL)
        FUZZ_CHECK(count == 2);
    else
        FUZZ_CHECK(count >= 1 && count <= 4);
    FUZZ_CHECK(run.FindPlayerInfo(1) || run.FindPlayerInfo(3));
    for (std::uint32_t i = 0; i < count; ++i) {
        const CPlayerInfo& p = *run.GetPlayerInfos()[i];
        FUZZ_CHECK(p.m_uiStartPosition == i);
        FUZZ_CHECK(p.m_uiCarId > 0 && Holds(db.GetCarsTable(), p.m_uiCarId));
        FUZZ_CHECK(p.m_uiKind >= 1 && p.m_uiKind <= 9);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("menuquick", "data");
    VoskPushFileProvider(new CVoskNiFileCreator);
    content::MountOutput(s_folder);
    for (const auto& [name, ini] : content::GameDataFiles()) {
        FUZZ_CHECK(content::WriteIni(name, ini));
        // The texts where the application frame's own path rule looks.
        if (name == "data/text/english/Langstrings.INI")
            FUZZ_CHECK(content::WriteIni("data/TextLanguage/Langstrings.INI", ini));
    }
    std::filesystem::create_directories(s_folder + "/settings");
    AppSetSettingsFolder(VoskString((s_folder + "/settings/").c_str()));
    SAppGameServices services;
    services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
    SetAppGameServices(services);
    InputLayerUseScript(&s_script);
    s_keyboard = &s_script.AddKeyboard();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    // Line ends inside a list would start keys of their own: a list is one
    // line.
    for (int i = 3; i < kParts; ++i)
        for (char& c : parts[i])
            if (c == '\r' || c == '\n')
                c = ' ';
    FuzzWriteFile(s_folder + "/Korvu04.ini", "[Fake Menu]\r\n" + parts[1] + "\r\n[Fake Menu Options]\r\n" +
                                                 parts[2] + "\r\n[Active Data]\r\nTrackIds=" + parts[3] +
                                                 "\r\nCarIds=" + parts[4] +
                                                 "\r\n[order]\r\nCopVehicles=" + parts[5] + "\r\n");
    CVoskIniFileSystem::CloseFile("Korvu04.ini");
    {
        FuzzQuickApp app;
        GetInputManager()->Initialize(nullptr, &s_window);
        auto* manager = dynamic_cast<CAppDataManager*>(app.GetDataManager());
        FUZZ_CHECK(manager);
        CVoskRCPtr<CAppStateFakeGameInitialize> flow(new CAppStateFakeGameInitialize(1));
        flow->Start();
        Frame(app, flow.Get());
        const std::string& keys = parts[0];
        for (std::size_t i = 0; i < keys.size() && i < kMaxKeys && !flow->IsFinished(); ++i)
            Tap(app, flow.Get(), kKeys[static_cast<std::uint8_t>(keys[i]) % std::size(kKeys)]);
        // "Run Game", the first line of both menus, until the race is made
        // or refused.
        bool refused = false;
        for (int round = 0; round < 4 && !flow->IsFinished() && !refused; ++round) {
            CSimpleMenuState* menu = ShownMenu(flow.Get());
            FUZZ_CHECK(menu && menu->GetPage());
            for (std::int32_t up = menu->GetPage()->GetSelectedIndex(); up > 0; --up)
                Tap(app, flow.Get(), KEYB_UP);
            const std::uint32_t shown = flow->GetSubState()->GetId();
            Tap(app, flow.Get(), KEYB_RETURN);
            CSimpleMenuState* next = ShownMenu(flow.Get());
            refused = shown == 0 && !flow->IsFinished() && next && next->GetNoteItem();
        }
        CGameRunSettings& run = *manager->GetGameRunSettings();
        if (flow->IsFinished()) {
            FUZZ_CHECK(flow->GetResult() == 1);
            CheckRace(run, manager->GetDatabase());
        } else {
            FUZZ_CHECK(refused);
            FUZZ_CHECK(flow->GetSubState()->GetId() == 0);
            FUZZ_CHECK(run.GetPlayerInfos().GetSize() == 0);
        }
        flow->Stop();
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
