// The after-race menu over a run whose league data comes from the input (0
// to 10 racers with any ids, statuses, places and times, missing players,
// races naming any track, any play mode, league flag and player count,
// pending unlocks of any id) and a saved game whose highscore lists do too,
// driven by menu keys from the input. Once the input runs out the player
// selects (and accepts a name): every run then ends with an after-race choice
// of 1 to 5 within the frame limit, never a hang or a read past a list.
#include "FuzzMenuGameData.h"
#include "menu/game/FakeMemoryCard.h"

#include "foundation/VoskIniFileSystem.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menus/AfterRaceScenes.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxFrames = 20000;

FuzzMenuApp* s_app = nullptr;
CAppDataManager* s_data = nullptr;

// The input, read a byte at a time; -1 once it is used up.
struct SInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int Next() { return at < size ? data[at++] : -1; }
    std::uint32_t Byte() { return static_cast<std::uint32_t>(Next() < 0 ? 0 : data[at - 1]); }
    // A time of 0, a small one, or any finite float of four bytes.
    float Time()
    {
        const std::uint32_t kind = Byte() % 4;
        if (kind == 0)
            return 0.0f;
        if (kind == 1)
            return static_cast<float>(Byte()) * 0.5f;
        std::uint32_t bits = Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? value : 1.0f;
    }
};

void MakeRun(SInput& input)
{
    CAppLeagueData& league = s_data->GetLeagueData();
    league.Reset();
    league.m_uiRunType = input.Byte() % 2;
    league.m_uiPlayMode = input.Byte() % 5;
    league.m_uiPlayerMode = input.Byte() % 2;
    league.m_fValueF = input.Time();
    const std::uint32_t races = input.Byte() % 4;
    for (std::uint32_t i = 0; i < races; ++i)
        if (CAppLeagueTrackData* race = league.AddRace())
            race->m_uiTrackId = input.Byte() % 6;
    league.m_uiCurrentRace = input.Byte() % 5;
    league.m_uiLastRaceRun = input.Byte() % 5;
    league.m_iPendingCar = static_cast<std::int32_t>(input.Byte()) - 20;
    league.m_iPendingTrack = static_cast<std::int32_t>(input.Byte()) - 20;
    league.m_iPendingMovie = static_cast<std::int32_t>(input.Byte()) - 20;
    league.m_ucPendingBonusA = static_cast<std::uint8_t>(input.Byte() % 2);
    league.m_ucPendingBonusB = static_cast<std::uint8_t>(input.Byte() % 2);
    const std::uint32_t racers = input.Byte() % 11;
    for (std::uint32_t i = 0; i < racers; ++i) {
        CAppLeagueRacerData* racer = league.AddRacer(input.Byte() % 16);
        if (!racer)
            break;
        racer->SetStatus(input.Byte() % 4);
        racer->SetPosition(input.Byte() % 13);
        racer->Set(6, input.Byte() % 6);
        racer->SetRaceTime(input.Time());
        racer->SetBestLap(input.Time());
    }
    CAppGameData& game = s_data->GetGameData();
    for (std::int32_t track = 1; track <= 5; ++track)
        if (CAppGameDataTrackHighscores* list = game.GetHighscores().GetTrackHighscores(track)) {
            list->Clear();
            const std::uint32_t entries = input.Byte() % 7;
            for (std::uint32_t i = 0; i < entries; ++i)
                list->Insert(input.Time(), VoskString("fz"));
        }
    game.SetName(0, input.Byte() % 2 ? VoskString("abcdefghijk") : VoskString());
    game.SetName(1, VoskString());
    s_data->GetMenuData().m_uiCurrentChampionship = input.Byte() % 6;
}

// One key for the window shown: the input's, or select (with the name
// accepted) once it is used up.
void Press(CAppStateMenuFinalize& menu, SInput& input)
{
    auto* window = dynamic_cast<CAppStateWindowBase*>(menu.GetSubState());
    if (!window || window->GetWindowState() != CAppStateWindowBase::WINDOW_OPEN)
        return;
    const int r = input.Next();
    const std::int32_t actions[] = {CVoskMenuControl::ACTION_SELECT, CVoskMenuControl::ACTION_BACK,
                                    CVoskMenuControl::ACTION_LEFT, CVoskMenuControl::ACTION_RIGHT};
    if (auto* entry = dynamic_cast<CWinInputName*>(window)) {
        CVoskMenuControlEdit* edit = entry->GetNameEdit();
        if (!edit)
            return;
        if (r < 0) {
            edit->TurnTo(entry->GetTypedText().IsEmpty() ? 'a' : '>');
            edit->OnActionPressed(CVoskMenuControl::ACTION_SELECT, 0);
        } else {
            edit->OnActionPressed(actions[r % 4], 0);
        }
        entry->OnActionReleased(CVoskMenuControl::ACTION_SELECT);
        return;
    }
    if (dynamic_cast<CWinMemoryCard*>(window))
        return; // a save on the PC card asks nothing
    window->OnActionReleased(r < 0 ? CVoskMenuControl::ACTION_SELECT : actions[r % 4]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_app = FuzzStartMenuApp("menuafterrace", s_data, &content::WriteAfterRaceScenes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SInput input{data, size};
    MakeRun(input);
    s_data->SetAfterRaceChoice(0);
    CVoskRCPtr<menugame_test::FakeMemoryCard> card(new menugame_test::FakeMemoryCard);
    {
        CVoskRCPtr<CAppStateMenuFinalize> menu(new CAppStateMenuFinalize);
        menu->CreateWindows();
        if (CWinMemoryCard* window = menu->GetMemoryCardWindow())
            window->SetCard(card.Get());
        menu->Start();
        int frames = 0;
        for (; frames < kMaxFrames && !menu->IsFinished(); ++frames) {
            if (frames % 4 == 0)
                Press(*menu, input);
            s_app->Advance(0.05f);
            menu->Update();
        }
        FUZZ_CHECK(menu->IsFinished());
        const std::uint32_t choice = s_data->GetAfterRaceChoice();
        FUZZ_CHECK(choice >= 1 && choice <= 5);
        menu->Stop();
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
