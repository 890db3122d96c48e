// The memory-card pop-up loading (mode 0) or saving (mode 3) over a card
// whose every answer comes from the input (present, formatted, exchanged,
// replaced, room, errors, operations done or not), with the player's answers
// from the input too. Once the input runs out the card answers as the PC
// card does and the player accepts: every road then ends in a finished
// window within 10,000 frames, never in a hang, and the state stays one of
// the table's.
#include "FuzzMenuGameData.h"
#include "menu/game/FakeMemoryCard.h"

#include "foundation/VoskIniFileSystem.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinMemoryCard.h"

namespace {

constexpr int kMaxFrames = 10000;

FuzzMenuApp* s_app = nullptr;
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
    s_app = FuzzStartMenuApp("menucard", s_data);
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
