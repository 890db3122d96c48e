// Saved games over a save buffer, with the data set's tables: a read either
// fails and changes nothing, or takes a save that, changed as a race changes
// it, writes back and reads again to the same data.
#include "FuzzCommon.h"
#include "FuzzGameData.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"

#include <cstdint>
#include <string>

namespace {

double FixedClock() { return 1.0; }

std::string Written(CAppGameData& data)
{
    CVoskMemoryCardPC::CSaveGamePC save;
    FUZZ_CHECK(data.Write(save));
    return std::string(reinterpret_cast<const char*>(save.GetData()), save.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzDatabase* s_db = [] {
        CAppGameData::SetClock(&FixedClock);
        auto* db = new CFuzzDatabase;
        db->Load();
        return db;
    }();
    CVoskMemoryCardPC::CSaveGamePC save;
    if (!save.Write(data, static_cast<std::uint32_t>(size > 65535 ? 65535 : size)))
        return 0;
    CAppGameData game;
    game.Init(*s_db);
    const std::string before = Written(game);
    if (!game.Read(save, *s_db)) {
        FUZZ_CHECK(Written(game) == before);
        return 0;
    }
    // What a race changes: a best lap, the quick-race choices, a name.
    if (CAppGameDataTrackHighscores* list = game.GetHighscores().GetTrackHighscores(1))
        if (list->IsHighscore(12.5f))
            list->Insert(12.5f, VoskString("Player 1"));
    game.GetQuickRace().m_uiSettingA = 2;
    game.SetName(0, VoskString("Player 1"));
    const std::string bytes = Written(game);
    CVoskMemoryCardPC::CSaveGamePC again;
    FUZZ_CHECK(again.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    CAppGameData reread;
    reread.Init(*s_db);
    FUZZ_CHECK(reread.Read(again, *s_db));
    FUZZ_CHECK(Written(reread) == bytes);
    return 0;
}
