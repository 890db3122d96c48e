// The quick-start menus (see AppStateFakeMenu.h).
#include "menu/flow/AppStateFakeMenu.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/GameRunSettings.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/quickstart/SimpleMenuBuildStamp.h"
#include "race/cameras/AppCameraPropertyOverlay.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <string>

namespace {

// Null when there is no application, or when it or its data manager is of another type; the
// callers test for it.
CAppDataManager* DataManager()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
}

// The record of exactly that id, or null (also without a table).
const CFixedRecord* FindExact(const CFixedTable* table, std::int32_t id)
{
    return table ? table->FindExactRecordById(id) : nullptr;
}

// The first id of the list the table holds, or 0.
std::int32_t FirstHeldId(const CFixedTable* table, const CVoskArray<std::int32_t>& ids)
{
    for (std::int32_t id : ids)
        if (FindExact(table, id))
            return id;
    return 0;
}

// The id when the table holds it, else the list's first held id with a
// diagnostic naming the line; 0 when the list holds none.
std::int32_t HeldIdOr(const CFixedTable* table, std::int32_t id, const CVoskArray<std::int32_t>& ids,
                      const char* line)
{
    if (FindExact(table, id))
        return id;
    // With the list 7, 12, 15 and a table that holds just 12 and 15, a choice of 7 becomes 12 and
    // is reported. The choice 0, which IdOfChoice gives for no valid choice, takes the same way.
    const std::int32_t first = FirstHeldId(table, ids);
    if (first != 0)
        GameDataDiagnostic("quick start: \"%s\" names id %d, which the tables lack; id %d is used", line, id,
                           first);
    return first;
}

CVoskIniFile* Settings()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? app->GetMainSettings() : nullptr;
}

// Player 1 and the three opponent lines make four. The number bounds the menu line, the clamp in
// ApplySettings and the size of its car item array, so a higher value also needs more opponent
// items.
constexpr std::uint32_t kMaxRacers = 4;
constexpr std::int32_t kMaxLaps = 5;
constexpr float kTargetTime = 90.0f;

CPlayerInfo* NewParticipant(std::uint32_t position, std::uint32_t racer, std::int32_t car, std::uint32_t role,
                            std::uint32_t preset)
{
    auto* info = new CPlayerInfo;
    info->m_uiKind = racer;
    info->m_uiCarId = static_cast<std::uint32_t>(car);
    info->m_uiStartPosition = position;
    // The start position doubles as the paint number, so participants at different positions
    // differ in paint even when they drive the same car.
    info->m_uiPaint = position;
    info->m_fTurboReserve = 1.0f;
    info->m_uiValueP4 = 0;
    info->m_uiDifficulty = 1;
    info->m_uiRole = role;
    info->m_uiPreset = preset;
    return info;
}

} // namespace

CGameRunSettings* QuickStartRunSettings()
{
    CAppDataManager* data = DataManager();
    return data ? data->GetGameRunSettings() : nullptr;
}

const CAppFixedDatabase* QuickStartDatabase()
{
    CAppDataManager* data = DataManager();
    // A database that is not loaded counts as none, so callers need just one null test before they
    // use its tables.
    return data && data->GetDatabase().IsLoaded() ? &data->GetDatabase() : nullptr;
}

namespace AppDataType {

CTimeOfDayPairList::CTimeOfDayPairList() : CVoskIntPairList(VoskString("TimeOfDay"))
{
    static const char* const kNames[] = {"Morning", "Noon", "Evening", "Night"};
    // The loop index is the id that ApplySettings stores as the time of day: "Evening" gives 2.
    for (std::int32_t i = 0; i < 4; ++i)
        Add(new CVoskIntPair(VoskString(kNames[i]), i));
}

} // namespace AppDataType

// --- the quick-start menu

CAppStateFakeMenu::CAppStateFakeMenu()
    : CSimpleMenuBase(VoskString("AppStateFakeMenu"), 0), m_spPlayModes(new AppDataType::CPlayModePairList),
      m_spTimesOfDay(new AppDataType::CTimeOfDayPairList), m_trackIds(VoskString(), ','),
      m_carIds(VoskString(), ',')
{
}

CAppStateFakeMenu::~CAppStateFakeMenu() = default;

VoskString CAppStateFakeMenu::GetTitle()
{
    return VoskString::Format("[ Fake Menu ] %s %s", SimpleMenuBuildDate(), SimpleMenuBuildTime());
}

void CAppStateFakeMenu::ReadIdList(const VoskString& text, CVoskArray<std::int32_t>& out)
{
    out.RemoveAll();
    // One pass over the text: a list of any length is read in linear time
    // and only its first ids are kept.
    const char* p = text.GetChars();
    // Without this return the loop below would still add one item for an empty text, since it
    // takes an item before it looks for the end.
    if (!*p)
        return;
    std::uint32_t items = 0;
    while (true) {
        // The end stops at a comma or at the terminator. "3,8,12" gives the pieces "3", "8" and
        // "12"; after the last one the terminator ends the loop. The piece is copied into a string
        // of its own so that the number reader sees just that item and not the rest of the list.
        const char* end = p;
        while (*end && *end != ',')
            ++end;
        if (out.GetSize() < kMaxListIds)
            out.Add(VoskListItemInt(std::string(p, end).c_str(), ',', 0));
        // Items beyond the limit are still counted, so that the diagnostic can give the full
        // length of the list.
        ++items;
        if (!*end)
            break;
        p = end + 1;
    }
    if (items > kMaxListIds)
        GameDataDiagnostic("quick start: a list of %u ids; the first %u are offered", items, kMaxListIds);
}

CSimpleMenuDefItem* CAppStateFakeMenu::AddList(const VoskString& name, const CVoskArray<std::int32_t>& ids,
                                               bool tracks)
{
    const CAppFixedDatabase* db = QuickStartDatabase();
    auto* item = new CSimpleMenuDefItem(name);
    // One choice is added for each id, in list order and with none left out, so a choice's index
    // is also its index in the id array. IdOfChoice depends on this: skipping an id the tables
    // lack would shift the ids of the choices after it.
    for (std::uint32_t i = 0; i < ids.GetSize(); ++i) {
        const std::int32_t id = ids[i];
        VoskString text;
        // Without a database the lines still get their choices, named by number, such as "Track
        // 12".
        if (db) {
            if (tracks) {
                if (const auto* track = static_cast<const CTrack*>(FindExact(db->GetTrackTable(), id)))
                    text = GetText(track->GetTextIdName());
            } else if (const auto* car = static_cast<const CCars*>(FindExact(db->GetCarsTable(), id))) {
                text = GetText(car->GetTextIdName());
            }
        }
        // A line's choice is found by its text: an id without a name, or a
        // name given twice, is told apart by its id.
        if (text.IsEmpty())
            text = VoskString::Format("%s %d", tracks ? "Track" : "Car", id);
        // The new text is compared with the choices already in the item. If ids 4 and 9 have the
        // same name, 4 keeps the plain name and 9 gets "(9)" after it.
        for (std::uint32_t k = 0; k < item->GetChoices().GetSize(); ++k)
            if (item->GetChoices()[k] == text) {
                text = VoskString::Format("%s (%d)", text.GetChars(), id);
                break;
            }
        item->AddChoice(text, id, i == 0);
    }
    // The item joins the menu here, which is why BuildMenu does not pass the result of AddList to
    // AddItem.
    GetMenuDef()->AddItem(item);
    return item;
}

void CAppStateFakeMenu::BuildMenu()
{
    CSimpleMenuDef* def = GetMenuDef();
    if (!def)
        return;
    if (const CVoskIniFile* settings = Settings()) {
        m_trackIds.SetText(settings->GetString("Active Data", "TrackIds", ""));
        m_carIds.SetText(settings->GetString("Active Data", "CarIds", ""));
    }
    // Both arrays must be filled before the AddList calls below. They stay in the state because
    // ApplySettings turns the choices back into ids with them.
    ReadIdList(m_trackIds.GetText(), m_trackIdArray);
    ReadIdList(m_carIds.GetText(), m_carIdArray);
    def->AddItem(new CSimpleMenuDefItem(VoskString("Run Game")));
    // The pointer is kept while the item is added, because loading, saving and applying the
    // settings reach the items through these members. The order of the calls is the order in which
    // the items join the menu.
    def->AddItem(m_pkPlayModeItem = CreateListItem(*m_spPlayModes));
    m_pkRaceItem = AddList(VoskString("Select Race"), m_trackIdArray, true);
    def->AddItem(m_pkTimeOfDayItem = CreateListItem(*m_spTimesOfDay));
    def->AddItem(m_pkLapCountItem = CreateNumberItem(VoskString("Set Lap Count"), kMaxLaps, 1));
    def->AddItem(m_pkRacerCountItem = CreateNumberItem(VoskString("Set Racer Count"), kMaxRacers, 1));
    m_pkPlayer1CarItem = AddList(VoskString("Player1 car"), m_carIdArray, false);
    m_pkPlayer2CarItem = AddList(VoskString("Player2 car"), m_carIdArray, false);
    m_pkOpponent1CarItem = AddList(VoskString("Opponent1 car"), m_carIdArray, false);
    m_pkOpponent2CarItem = AddList(VoskString("Opponent2 car"), m_carIdArray, false);
    m_pkOpponent3CarItem = AddList(VoskString("Opponent3 car"), m_carIdArray, false);
}

std::array<CSimpleMenuDefItem*, 10> CAppStateFakeMenu::SavedItems() const
{
    // Loading and saving both take this list, so an item added here is covered by both. "Run Game"
    // holds no choice and is left out.
    return {m_pkPlayModeItem,     m_pkRaceItem,        m_pkTimeOfDayItem,  m_pkLapCountItem,
            m_pkRacerCountItem,   m_pkPlayer1CarItem,  m_pkPlayer2CarItem, m_pkOpponent1CarItem,
            m_pkOpponent2CarItem, m_pkOpponent3CarItem};
}

void CAppStateFakeMenu::LoadSettings()
{
    const auto items = SavedItems();
    LoadItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
}

void CAppStateFakeMenu::SaveSettings()
{
    const auto items = SavedItems();
    SaveItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
}

void CAppStateFakeMenu::DoUpdate()
{
    CSimpleMenuBase::DoUpdate();
    // The result is 1 even after a refused choice; the initialise phase tells the two apart by the
    // refusal text, not by this result.
    if (IsFinished())
        SetResult(1);
}

std::int32_t CAppStateFakeMenu::IdOfChoice(const CSimpleMenuDefItem* item,
                                           const CVoskArray<std::int32_t>& ids)
{
    // A missing item counts as index -1, and an index outside the list also gives 0. HeldIdOr then
    // looks for a replacement, so a missing choice does not by itself stop the race.
    const std::int32_t index = item ? item->GetCurrentIndex() : -1;
    if (index < 0 || static_cast<std::uint32_t>(index) >= ids.GetSize())
        return 0;
    return ids[static_cast<std::uint32_t>(index)];
}

bool CAppStateFakeMenu::Refuse(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is kept for GetRefusal, from which the initialise phase takes the note of the next
    // quick-start menu. The arguments must match the format as with printf, as they are passed on
    // unchecked.
    m_refusal = VoskString::FormatV(format, args);
    va_end(args);
    // The finished text is passed as an argument and not as the format, so a percent sign that
    // came in from the settings file is printed as it is.
    GameDataDiagnostic("quick start: %s", m_refusal.GetChars());
    VoskTellPlayer(m_refusal.GetChars());
    return false;
}

void CAppStateFakeMenu::ApplySettings()
{
    // An empty refusal is the sign that the choices made a race, so it is cleared before the
    // checks, which set it again when one fails.
    m_refusal = VoskString();
    CGameRunSettings* run = QuickStartRunSettings();
    if (!run)
        return;
    // The reset comes before the checks, so a refused choice leaves the run without the track and
    // participants that are set further down.
    run->Reset();
    const CAppFixedDatabase* db = QuickStartDatabase();
    const CFixedTable* tracks = db ? db->GetTrackTable() : nullptr;
    const CFixedTable* cars = db ? db->GetCarsTable() : nullptr;
    // Racers and laps beyond what the lines offer (a saved text edited by
    // hand) are held within the lines' numbers.
    const std::uint32_t racers =
        static_cast<std::uint32_t>(std::clamp<std::int32_t>(GetItemInt(m_pkRacerCountItem), 1, kMaxRacers));
    // A saved lap count of 9 becomes 5 and one of 0 becomes 1.
    const std::int32_t laps = std::clamp<std::int32_t>(GetItemInt(m_pkLapCountItem), 1, kMaxLaps);
    const std::int32_t mode = GetChoiceId(m_pkPlayModeItem, *m_spPlayModes);
    const std::int32_t time = GetChoiceId(m_pkTimeOfDayItem, *m_spTimesOfDay);
    // The checks run in the order track, player 1's car, cop's car, and the first that fails
    // returns, so the player is told one reason at a time.
    const std::int32_t track =
        HeldIdOr(tracks, IdOfChoice(m_pkRaceItem, m_trackIdArray), m_trackIdArray, "Select Race");
    if (track == 0) {
        Refuse("No race: [Active Data] \"TrackIds\" names no track of the tables (\"%s\")",
               m_trackIds.GetText().GetChars());
        return;
    }
    auto car = [&](const CSimpleMenuDefItem* item) {
        return HeldIdOr(cars, IdOfChoice(item, m_carIdArray), m_carIdArray,
                        item ? item->GetName().GetChars() : "");
    };
    // Once this car is found the list is known to hold at least one car of the table. The later
    // calls for the other racers therefore have a car to fall back on and are not checked again.
    const std::int32_t player1Car = car(m_pkPlayer1CarItem);
    if (player1Car == 0) {
        Refuse("No race: [Active Data] \"CarIds\" names no car of the tables (\"%s\")",
               m_carIds.GetText().GetChars());
        return;
    }
    // The chase's cop drives car 20; a car table without it takes the first
    // police car of [order] "CopVehicles".
    std::int32_t copCar = 0;
    if (mode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
        if (FindExact(cars, kCopCarId)) {
            copCar = kCopCarId;
        } else {
            // The police list goes through ReadIdList too, so the same limit on the number of ids
            // applies: a car named beyond it is not considered.
            CVoskArray<std::int32_t> police;
            if (const CVoskIniFile* settings = Settings())
                ReadIdList(settings->GetString("order", "CopVehicles", ""), police);
            copCar = FirstHeldId(cars, police);
            if (copCar == 0) {
                Refuse(
                    "No police chase: the tables hold no car %d and [order] \"CopVehicles\" names no car of "
                    "them",
                    kCopCarId);
                return;
            }
            GameDataDiagnostic(
                "quick start: no car %d for the cop; car %d of [order] \"CopVehicles\" is used", kCopCarId,
                copCar);
        }
    }
    // Every refusal lies above this point, so the run gets its track and participants just when
    // all the checks have passed.
    run->m_iTrackId = track;
    run->m_uiTimeOfDay = static_cast<std::uint32_t>(time);
    run->m_uiLapCount = static_cast<std::uint32_t>(laps);
    switch (mode) {
    case CGameRunSettings::PLAY_MODE_DUEL:
        run->SetPlayMode(CGameRunSettings::PLAY_MODE_DUEL);
        // The racer count is not used in a duel: the participants are always the kinds 1 and 2,
        // both with role 0.
        run->m_uiPlayerMode = 1;
        run->AddPlayerInfo(NewParticipant(0, 1, player1Car, 0, 1));
        run->AddPlayerInfo(NewParticipant(1, 2, car(m_pkPlayer2CarItem), 0, 4));
        break;
    case CGameRunSettings::PLAY_MODE_VERSUS_COP:
        run->SetPlayMode(CGameRunSettings::PLAY_MODE_VERSUS_COP);
        // The racer count here decides just who the second participant is. With 2 or more it is
        // kind 2 and the player mode is 1; with 1 it is kind 9 and the mode is 0. The options menu
        // finds the participant again by these kinds.
        run->m_uiPlayerMode = racers > 1 ? 1 : 0;
        run->m_fValueF = kTargetTime;
        // Role 4 goes to player 1 and role 3 to the participant with the cop's car. These are the
        // starting roles; the options menu sets them again from "Player1IsCop".
        run->AddPlayerInfo(NewParticipant(0, 1, player1Car, 4, 1));
        run->AddPlayerInfo(NewParticipant(1, racers > 1 ? 2 : 9, copCar, 3, 4));
        break;
    default: {
        // A race or a time trial: player 1, then the computer racers 3, 4, 5.
        const bool trial = mode == CGameRunSettings::PLAY_MODE_TIME_TRIAL;
        // A mode that is neither a duel, a chase nor a time trial runs as a plain race.
        run->SetPlayMode(trial ? CGameRunSettings::PLAY_MODE_TIME_TRIAL : CGameRunSettings::PLAY_MODE_RACE);
        run->m_uiRunType = 0;
        run->m_uiPlayerMode = 0;
        run->m_fValueF = kTargetTime;
        const std::uint32_t role = trial ? 1 : 0;
        const CSimpleMenuDefItem* carItems[kMaxRacers] = {m_pkPlayer1CarItem, m_pkOpponent1CarItem,
                                                          m_pkOpponent2CarItem, m_pkOpponent3CarItem};
        // With 3 racers the kinds are 1, 3 and 4 at positions 0, 1 and 2; kind 2 is skipped, as it
        // stands for the second player. The clamp to kMaxRacers above keeps the index inside
        // carItems, whose entry 0 is not read because player 1's car is already resolved.
        for (std::uint32_t i = 0; i < racers; ++i)
            run->AddPlayerInfo(
                NewParticipant(i, i == 0 ? 1 : 2 + i, i == 0 ? player1Car : car(carItems[i]), role, 1));
        break;
    }
    }
}

// --- the options menu

CAppStateFakeMenuOptions::CAppStateFakeMenuOptions()
    : CSimpleMenuBase(VoskString("AppStateFakeMenuOptions"), 1)
{
}

CAppStateFakeMenuOptions::~CAppStateFakeMenuOptions() = default;

VoskString CAppStateFakeMenuOptions::GetTitle()
{
    return VoskString::Format("[ Fake Menu ] %s %s", SimpleMenuBuildDate(), SimpleMenuBuildTime());
}

void CAppStateFakeMenuOptions::OnStart()
{
    CSimpleMenuBase::OnStart();
    // The result is preset to 1, which the initialise phase reads as going on to the race. Any
    // other result at the end brings up a new quick-start menu.
    SetResult(1);
}

void CAppStateFakeMenuOptions::BuildMenu()
{
    CSimpleMenuDef* def = GetMenuDef();
    if (!def)
        return;
    def->AddItem(new CSimpleMenuDefItem(VoskString("Run Game")));
    def->AddItem(m_pkTrafficItem = CreateOnOffItem(VoskString("Traffic")));
    def->AddItem(m_pkPoliceItem = CreateOnOffItem(VoskString("Police")));
    def->AddItem(m_pkMusicItem = CreateOnOffItem(VoskString("Music")));
    // The item exists just for a chase, and the pointer is null in other modes. The play mode
    // tested below is the one the quick-start menu stored, so that menu has to apply its settings
    // before this one is built.
    m_pkPlayer1IsCopItem = nullptr;
    const CGameRunSettings* run = QuickStartRunSettings();
    if (run && run->GetPlayMode() == CGameRunSettings::PLAY_MODE_VERSUS_COP)
        def->AddItem(m_pkPlayer1IsCopItem = CreateOnOffItem(VoskString("Player1IsCop")));
    def->AddItem(new CSimpleMenuDefItemBack(VoskString("Back"), this));
}

std::array<CSimpleMenuDefItem*, 4> CAppStateFakeMenuOptions::SavedItems() const
{
    // Outside a chase the last entry is null, so the array given to the load and save helpers can
    // hold a null item.
    return {m_pkTrafficItem, m_pkPoliceItem, m_pkMusicItem, m_pkPlayer1IsCopItem};
}

void CAppStateFakeMenuOptions::LoadSettings()
{
    const auto items = SavedItems();
    LoadItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
}

void CAppStateFakeMenuOptions::SaveSettings()
{
    const auto items = SavedItems();
    SaveItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
}

void CAppStateFakeMenuOptions::ApplySettings()
{
    CGameRunSettings* run = QuickStartRunSettings();
    if (!run)
        return;
    // Kinds 1 and 2 are the numbers the quick-start menu gave its participants. Either may be
    // missing, and both pointers are tested before use.
    CPlayerInfo* first = run->FindPlayerInfo(1);
    CPlayerInfo* second = run->FindPlayerInfo(2);
    run->m_ucTraffic = IsItemOn(m_pkTrafficItem) ? 1 : 0;
    run->m_ucPolice = IsItemOn(m_pkPoliceItem) ? 1 : 0;
    // Music on plays at the player's saved volume: a volume of 0 left by an
    // earlier choice of "Off" would keep it silent.
    if (!IsItemOn(m_pkMusicItem))
        run->m_fMusicVolume = 0.0f;
    else if (CAppDataManager* data = DataManager())
        run->m_fMusicVolume = std::clamp(data->GetGameData().GetOptions().m_fMusicVolume, 0.0f, 1.0f);
    if (run->GetPlayMode() != CGameRunSettings::PLAY_MODE_VERSUS_COP)
        return;
    const bool cop = IsItemOn(m_pkPlayer1IsCopItem);
    // The two sides always get opposite roles: "On" gives player 1 role 3 and the other side role
    // 4, and "Off" the reverse.
    if (first)
        first->m_uiRole = cop ? 3 : 4;
    if (second) {
        second->m_uiRole = cop ? 4 : 3;
    } else if (CPlayerInfo* computer = run->FindPlayerInfo(9)) {
        // A computer opponent changes its kind as well as its role: 3 when player 1 is the cop,
        // else 9. Once it is 3, a lookup of 9 no longer finds it; the next pass through the
        // quick-start menu resets the run and makes a new participant with 9.
        computer->m_uiKind = cop ? 3 : 9;
        computer->m_uiRole = cop ? 4 : 3;
    }
}
