// Cheats (see AppCheats.h).
#include "menu/game/AppCheats.h"

#include "app/frame/Application.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/sound/SndEngine.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/LeagueData.h"

#include <algorithm>

namespace {

// The cheat buttons.
enum : std::int32_t {
    // Recognises ten button sequences and applies their effects to the game data. The handler
    // polls six input actions and passes each new press to all ten cheats, and every cheat tracks
    // its own progress through its code. The press that completes a code runs that cheat's
    // Execute, which either unlocks saved content or stores a forced result in the league data,
    // and then a sound is played.
    L1 = CAppMenuActionHandlerCheat::kFirstButtonId,
    // The ids run on from L1 without gaps. The codes hold these ids and Feed compares them; they
    // are not indices into kCheatButtons.
    L2,
    R1,
    R2,
    SQUARE,
    CIRCLE
};

struct SCheatButton {
    const char* pcAction;
    std::int32_t iButton;
    std::int32_t iKey;
};

// The position in this table is also the index into the handler's m_aspActions, so the constructor
// and ProcessInput rely on the same order.
constexpr SCheatButton kCheatButtons[CAppMenuActionHandlerCheat::kButtonCount] = {
    {"CheatL1", L1, KEYB_F1}, {"CheatL2", L2, KEYB_F2},         {"CheatR1", R1, KEYB_F3},
    {"CheatR2", R2, KEYB_F4}, {"CheatSquare", SQUARE, KEYB_F5}, {"CheatCircle", CIRCLE, KEYB_F6},
};

// The ten sequences, in the order the handler holds the cheats. The two
// championship cheats share their first four presses, as do the two
// finish-first cheats their first six.
constexpr std::int32_t kUnlockAllCarsAndTracks[] = {L1, L1, L2, L2, R1, R1, R2, R2};
constexpr std::int32_t kUnlockAllCars[] = {SQUARE, CIRCLE, SQUARE, CIRCLE, L1, L2, L1, L2};
constexpr std::int32_t kUnlockAllTracks[] = {CIRCLE, SQUARE, CIRCLE, SQUARE, R1, R2, R1, R2};
constexpr std::int32_t kUnlockAllChampionships[] = {R1, L1, R2, L2, SQUARE, L1, CIRCLE, L2};
constexpr std::int32_t kUnlockAllChampionshipsPlus[] = {R1,     L1,     R2,     L2, CIRCLE,
                                                        CIRCLE, SQUARE, SQUARE, L1, L1};
constexpr std::int32_t kFinishFirstNoHighscore[] = {L1, L2, R1, R2, SQUARE, CIRCLE, L1, L2, R1, R2};
constexpr std::int32_t kFinishFirstWithHighscore[] = {L1, L2, R1, R2, SQUARE, CIRCLE, CIRCLE, SQUARE, R2, R1};
// The two finish-last codes also share their first six presses and part at the seventh, CIRCLE
// against L1.
constexpr std::int32_t kFinishLastNoHighscore[] = {CIRCLE, SQUARE, R2, R1, L2, L1, CIRCLE, SQUARE, R2, R1};
constexpr std::int32_t kFinishLastWithHighscore[] = {CIRCLE, SQUARE, R2, R1, L2, L1, L1, L2, R1, R2};
constexpr std::int32_t kTotalLoss[] = {R2, R2, R1, R1, L2, L2, L1, L1, CIRCLE, CIRCLE};

// The saved game holds this many championships, leagues, tracks and cars.
constexpr std::uint32_t kChampionships = CAppGameDataChampionship::kLeagues;
constexpr std::uint32_t kLeaguesPerChampionship = CAppGameDataChampionship::kRaces;

void PlayWithSoundEngine(const char* type)
{
    // Without a sound engine the cheat still takes effect, only silently.
    if (CSndEngine* engine = CSndEngine::GetInstance())
        engine->PlayOneShot(type);
}

// Every championship open, every league of each won (the last league of the
// last championship left open when asked).
void UnlockChampionships(CAppGameData& game, bool leaveLastLeague)
{
    CAppGameDataChampionship& championships = game.GetChampionship();
    for (std::uint32_t c = 0; c < kChampionships; ++c) {
        championships.m_aucLocked[c] = 0;
        for (std::uint32_t l = 0; l < kLeaguesPerChampionship; ++l)
            championships.m_aaucRaceWon[c][l] = 1;
    }
    // This must follow the loop, which sets the same entry to 1. An entry that was already won is
    // cleared as well.
    if (leaveLastLeague)
        championships.m_aaucRaceWon[kChampionships - 1][kLeaguesPerChampionship - 1] = 0;
}

// The number of records of the table, at most what the saved game holds.
std::uint32_t SavedCount(const CFixedTable* table, std::uint32_t limit)
{
    // A missing table counts as empty, so the callers' loops do not run. With 12 records and a
    // limit of 10 the result would be 10, which keeps the index inside the saved game's range.
    return table ? std::min(table->GetRecordCount(), limit) : 0;
}

void UnlockCars(CAppGameData& game, const CAppFixedDatabase& db)
{
    for (std::uint32_t i = 0; i < SavedCount(db.GetCarsTable(), CAppGameData::kCars); ++i)
        game.SetCarLocked(i, 0);
}

} // namespace

// ------------------------------------------------------------------ one cheat

CAppCheat::CAppCheat(CAppDataManager* data, std::span<const std::int32_t> code) : m_pkData(data)
{
    // The code is copied, so the span need not outlive the constructor.
    for (std::int32_t button : code)
        m_aCode.Add(button);
}

CAppCheat::~CAppCheat() = default;

// Prefers the manager given at construction and otherwise looks it up through the application on
// each call. The result is null when there is no application or its manager is of another type, so
// each Execute tests it first.
CAppDataManager* CAppCheat::Data() const
{
    if (m_pkData)
        return m_pkData;
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
}

void CAppCheat::Feed(std::int32_t buttonId)
{
    const auto length = static_cast<std::int32_t>(m_aCode.GetSize());
    // Also covers an empty code: its length is 0, so this returns before m_aCode[0] is read.
    if (m_iProgress < 0 || m_iProgress >= length) {
        m_iProgress = 0;
        return;
    }
    if (m_aCode[static_cast<std::uint32_t>(m_iProgress)] != buttonId) {
        // A wrong press may itself begin a new attempt. For the all-cars code, SQUARE then SQUARE
        // leaves the progress at 1, while SQUARE then L1 sets it back to 0.
        m_iProgress = buttonId == m_aCode[0] ? 1 : 0;
        return;
    }
    // With a code of eight presses the progress goes from 0 to 7, and the eighth press makes it 8
    // and falls through to the effect.
    if (++m_iProgress < length)
        return;
    // Reset before the effect runs, so the same code can be entered again from its first button.
    m_iProgress = 0;
    Execute();
    // A player set by the handler replaces the sound engine. The sound follows Execute whether or
    // not it found any data to change.
    if (m_kPlaySound)
        m_kPlaySound("CHEATER");
    else
        PlayWithSoundEngine("CHEATER");
}

// ------------------------------------------------------------------ the ten cheats

CAppCheatUnlockAllCarsAndTracks::CAppCheatUnlockAllCarsAndTracks(CAppDataManager* data)
    : CAppCheat(data, kUnlockAllCarsAndTracks)
{
}

void CAppCheatUnlockAllCarsAndTracks::Execute()
{
    CAppDataManager* data = Data();
    if (!data)
        return;
    CAppGameData& game = data->GetGameData();
    const CAppFixedDatabase& db = data->GetDatabase();
    // Bounded by the track table as well as the saved game, so slots without a table record keep
    // their lock.
    for (std::uint32_t i = 0; i < SavedCount(db.GetTrackTable(), CAppGameData::kTracks); ++i)
        game.SetTrackLocked(i, 0);
    UnlockCars(game, db);
    game.SetReverseLock(0);
    UnlockChampionships(game, false);
    for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
        game.SetMovieLocked(i, 0);
}

CAppCheatUnlockAllCars::CAppCheatUnlockAllCars(CAppDataManager* data) : CAppCheat(data, kUnlockAllCars) {}

void CAppCheatUnlockAllCars::Execute()
{
    if (CAppDataManager* data = Data())
        UnlockCars(data->GetGameData(), data->GetDatabase());
}

CAppCheatUnlockAllTracks::CAppCheatUnlockAllTracks(CAppDataManager* data) : CAppCheat(data, kUnlockAllTracks)
{
}

void CAppCheatUnlockAllTracks::Execute()
{
    CAppDataManager* data = Data();
    if (!data)
        return;
    CAppGameData& game = data->GetGameData();
    // Runs over every track slot of the saved game and needs no database, unlike the loop in the
    // combined cheat.
    for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
        game.SetTrackLocked(i, 0);
    game.SetReverseLock(0);
}

CAppCheatUnlockAllChampionships::CAppCheatUnlockAllChampionships(CAppDataManager* data)
    : CAppCheat(data, kUnlockAllChampionships)
{
}

void CAppCheatUnlockAllChampionships::Execute()
{
    if (CAppDataManager* data = Data())
        UnlockChampionships(data->GetGameData(), false);
}

CAppCheatUnlockAllChampionshipsPlus::CAppCheatUnlockAllChampionshipsPlus(CAppDataManager* data)
    : CAppCheat(data, kUnlockAllChampionshipsPlus)
{
}

void CAppCheatUnlockAllChampionshipsPlus::Execute()
{
    // Entered after the plain championship cheat, this one reopens the last league, because it
    // clears that won flag.
    if (CAppDataManager* data = Data())
        UnlockChampionships(data->GetGameData(), true);
}

CAppCheatForcedOutcome::CAppCheatForcedOutcome(CAppDataManager* data, std::uint32_t outcome,
                                               std::span<const std::int32_t> code)
    : CAppCheat(data, code), m_uiOutcome(outcome)
{
}

void CAppCheatForcedOutcome::Execute()
{
    // Only stores the number, from 1 to 5 depending on the derived class; a forced outcome entered
    // later replaces an earlier one.
    if (CAppDataManager* data = Data())
        data->GetLeagueData().m_uiForcedResult = m_uiOutcome;
}

CAppCheatFinishFirstNoHighscore::CAppCheatFinishFirstNoHighscore(CAppDataManager* data)
    : CAppCheatForcedOutcome(data, 1, kFinishFirstNoHighscore)
{
}
CAppCheatFinishFirstWithHighscore::CAppCheatFinishFirstWithHighscore(CAppDataManager* data)
    : CAppCheatForcedOutcome(data, 2, kFinishFirstWithHighscore)
{
}
CAppCheatFinishLastNoHighscore::CAppCheatFinishLastNoHighscore(CAppDataManager* data)
    : CAppCheatForcedOutcome(data, 3, kFinishLastNoHighscore)
{
}
CAppCheatFinishLastWithHighscore::CAppCheatFinishLastWithHighscore(CAppDataManager* data)
    : CAppCheatForcedOutcome(data, 4, kFinishLastWithHighscore)
{
}
CAppCheatTotalLoss::CAppCheatTotalLoss(CAppDataManager* data) : CAppCheatForcedOutcome(data, 5, kTotalLoss) {}

// ------------------------------------------------------------------ the handler

CAppMenuActionHandlerCheat::CAppMenuActionHandlerCheat(CAppDataManager* data,
                                                       CAppCheat::SoundPlayer playSound)
{
    m_apCheats[0] = std::make_unique<CAppCheatUnlockAllCarsAndTracks>(data);
    m_apCheats[1] = std::make_unique<CAppCheatUnlockAllCars>(data);
    m_apCheats[2] = std::make_unique<CAppCheatUnlockAllTracks>(data);
    m_apCheats[3] = std::make_unique<CAppCheatUnlockAllChampionships>(data);
    m_apCheats[4] = std::make_unique<CAppCheatUnlockAllChampionshipsPlus>(data);
    m_apCheats[5] = std::make_unique<CAppCheatFinishFirstNoHighscore>(data);
    m_apCheats[6] = std::make_unique<CAppCheatFinishFirstWithHighscore>(data);
    m_apCheats[7] = std::make_unique<CAppCheatFinishLastNoHighscore>(data);
    m_apCheats[8] = std::make_unique<CAppCheatFinishLastWithHighscore>(data);
    m_apCheats[9] = std::make_unique<CAppCheatTotalLoss>(data);
    // Without a player the cheats are left alone and fall back to the sound engine.
    if (playSound)
        for (std::unique_ptr<CAppCheat>& cheat : m_apCheats)
            cheat->SetSoundPlayer(playSound);

    CVoskInputManager* manager = GetInputManager();
    // The keyboard stays null when there is no input manager or no such device; the actions are
    // then still created but get no key.
    CVoskInputDevice* keyboard = manager ? manager->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    for (std::uint32_t i = 0; i < kButtonCount; ++i) {
        CreateInputAction(m_aspActions[i], VoskString(kCheatButtons[i].pcAction));
        if (!m_aspActions[i].IsValid())
            continue;
        // Clears the action first, so the key bound below is its only combo, and it has none when
        // there is no keyboard.
        m_aspActions[i]->RemoveAllCombos();
        if (!keyboard)
            continue;
        CAppBinding::ControlList controls;
        CAppBinding::InitControlList(controls, static_cast<std::uint32_t>(kCheatButtons[i].iKey));
        CAppBinding binding(keyboard, controls);
        CAppBinding::BindAction(m_aspActions[i].Get(), binding);
    }
}

CAppMenuActionHandlerCheat::~CAppMenuActionHandlerCheat()
{
    for (std::unique_ptr<CAppCheat>& cheat : m_apCheats)
        cheat.reset();
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions) {
        if (!action.IsValid())
            continue;
        // The combos go first and the handler's own reference last, so the action is still held
        // while RemoveInputAction works on it.
        action->RemoveAllCombos();
        RemoveInputAction(action.Get());
        action = nullptr;
    }
}

void CAppMenuActionHandlerCheat::ProcessInput()
{
    // Only a new press counts, so holding a button feeds it once. Buttons newly pressed in the
    // same call are fed in table order, for example L1 before L2.
    for (std::uint32_t i = 0; i < kButtonCount; ++i)
        if (m_aspActions[i].IsValid() && m_aspActions[i]->IsNewlyPressed(VOSK_INPUT_THRESHOLD))
            FeedAll(kCheatButtons[i].iButton);
}

void CAppMenuActionHandlerCheat::FeedAll(std::int32_t buttonId)
{
    // Every cheat must see every press, because codes with a common start advance together. After
    // R1, L1, R2, L2 both championship cheats stand at 4; SQUARE then moves the first to 5 and
    // sets the other back to 0.
    for (std::unique_ptr<CAppCheat>& cheat : m_apCheats)
        cheat->Feed(buttonId);
}
