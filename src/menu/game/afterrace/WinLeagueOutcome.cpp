// The league and championship outcome screens (see WinLeagueOutcome.h).
#include "menu/game/afterrace/WinLeagueOutcome.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/LeagueData.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinBackground.h"
#include "menu/game/afterrace/AfterRaceRun.h"

#include <cmath>
#include <utility>

namespace {

// Texts of the outcome screens.
constexpr std::int32_t kTextContinue = 1035;
// The two verdicts of CWinLeagueCompleted.
constexpr std::int32_t kTextLeagueWon = 3024;
constexpr std::int32_t kTextLeagueFailed = 3030;
// The two bonus texts of CWinChampionshipUnlock, shown without a name below them.
constexpr std::int32_t kTextBonusA = 3028;
constexpr std::int32_t kTextBonusB = 3034;
constexpr std::int32_t kTextChampionshipLeague = 3046;
constexpr std::int32_t kTextRaceOf = 3047;
constexpr std::int32_t kTextNewCar = 3052;
constexpr std::int32_t kTextNewTrack = 3053;
constexpr std::int32_t kTextNewMovie = 3070;
constexpr std::int32_t kTextTrack = 3074;
// The unlocked car's preview model is this much larger than in the car
// screen.
constexpr float kUnlockedCarScale = 7.5f;

// The order matches the columns of m_akRows: name, total before the race, points won, new total.
// OnShowBegin fills the columns by these indexes.
const char* const kRowNames[4] = {"LblRacer%d", "LblRacer%dPrevious", "LblRacer%dWon", "LblRacer%dTotal"};

CAppDataManager* Data() { return AppMenuDataManager(); }

} // namespace

// ------------------------------------------------------------ common window

CWinLeagueWindow::CWinLeagueWindow(CAppStateMenuBase* owner, const char* name, const char* scene)
    : CAppStateWindow(owner, VoskString(name), VoskString(scene))
{
}

CWinLeagueWindow::~CWinLeagueWindow() = default;

bool CWinLeagueWindow::OnActionReleased(std::int32_t action)
{
    // Select is the only action that closes the window. What was decided in OnShowBegin stays in
    // m_iResult.
    if (action != CVoskMenuControl::ACTION_SELECT)
        return false;
    Close();
    PlayConfirmSound();
    return true;
}

void CWinLeagueWindow::LayoutOutcome() { ShowAfterRaceFrame(*this, kTextContinue); }

CVoskMenuControlLabel* CWinLeagueWindow::Label(CVoskMenuControlField& field)
{
    return field.GetControlAs<CVoskMenuControlLabel>();
}

// ---------------------------------------------------------------- standings

CWinLeagueResults::CWinLeagueResults(CAppStateMenuBase* owner)
    : CWinLeagueWindow(owner, "WinLeagueResults", "ScrLeagueResults.nif"),
      m_kChampionship(VoskString("LblChampionship")), m_kRace(VoskString("LblRace")),
      m_kTrack(VoskString("LblTrack"))
{
    // Rows count from 1 in the scene: row 0 and column 2 give "LblRacer1Won".
    for (std::uint32_t row = 0; row < kLeagueStandingRows; ++row)
        for (std::uint32_t column = 0; column < 4; ++column)
            m_akRows[row][column].SetName(VoskString::Format(kRowNames[column], static_cast<int>(row + 1)));
}

CWinLeagueResults::~CWinLeagueResults() = default;

void CWinLeagueResults::BindControls()
{
    BindControl(m_kChampionship);
    BindControl(m_kRace);
    BindControl(m_kTrack);
    for (auto& row : m_akRows)
        for (CVoskMenuControlField& field : row)
            BindControl(field);
}

void CWinLeagueResults::Refresh()
{
    // The common refresh runs first, then this screen's own frame and hint are put on.
    CAppStateWindow::Refresh();
    LayoutOutcome();
}

void CWinLeagueResults::OnShowBegin()
{
    // Showing this window also moves the league on, through the call at the end, so it should be
    // shown once for each race.
    CAppDataManager* data = Data();
    if (!data) {
        m_iResult = 2;
        return;
    }
    CAppLeagueData& league = data->GetLeagueData();
    std::uint32_t championship = 0;
    std::uint32_t leagueIndex = 0;
    // The two indexes are used only when an entry was found; otherwise the championship label is
    // emptied.
    const bool known = CurrentLeagueEntry(*data, &championship, &leagueIndex) != nullptr;
    SetLabelText(Label(m_kChampionship),
                 known ? FormatMenuText(kTextChampionshipLeague,
                                        ChampionshipNameText(data->GetDatabase(), championship).GetChars(),
                                        static_cast<std::int32_t>(leagueIndex) + 1)
                       : VoskString());
    // The race can be missing, in which case the track label stays empty.
    const CAppLeagueTrackData* race = league.GetRace(league.m_uiCurrentRace);
    SetLabelText(
        Label(m_kTrack),
        race ? FormatMenuText(kTextTrack,
                              GetTrackNameText(static_cast<std::int32_t>(race->m_uiTrackId)).GetChars())
             : VoskString());
    // The race index counts from 0 and is shown from 1: index 0 in a league of four races gives
    // the numbers 1 and 4.
    SetLabelText(Label(m_kRace),
                 FormatMenuText(kTextRaceOf, static_cast<std::int32_t>(league.m_uiCurrentRace) + 1,
                                static_cast<std::int32_t>(league.GetRaceCount())));

    const SLeagueStandings standings = ComputeLeagueStandings(league);
    // Decides which names the racers get, since a racer id is named differently when two players
    // take part.
    const bool twoPlayers = league.m_uiPlayerMode != 0;
    for (std::uint32_t row = 0; row < kLeagueStandingRows; ++row) {
        CVoskMenuControlField* fields = m_akRows[row];
        // Entries of m_apRacers are read only below m_uiCount, so this test has to come before the
        // pointer is used.
        if (row >= standings.m_uiCount) {
            // Fewer racers than rows: the rest stay empty.
            for (std::uint32_t column = 0; column < 4; ++column)
                SetLabelText(Label(fields[column]), VoskString());
            continue;
        }
        const CAppLeagueRacerData& racer = *standings.m_apRacers[row];
        SetLabelTextId(Label(fields[0]),
                       GetRacerNameTextId(twoPlayers, static_cast<std::int32_t>(racer.m_uiRacerId)));
        SetLabelText(Label(fields[1]), FormatNumber(racer.GetPreviousTotal()));
        SetLabelText(Label(fields[2]), FormatNumber(racer.GetPointsWon()));
        SetLabelText(Label(fields[3]), FormatNumber(racer.GetTotalPoints()));
    }
    // This comes last because the labels above read m_uiCurrentRace and must name the race just
    // driven. The answer picks the result: true gives 2 and false gives 1.
    m_iResult = AdvanceLeagueRace(league) ? 2 : 1;
}

// ------------------------------------------------------------------ verdict

CWinLeagueCompleted::CWinLeagueCompleted(CAppStateMenuBase* owner)
    : CWinLeagueWindow(owner, "WinLeagueCompleted", "PupCompleted.nif"),
      m_kCompleted(VoskString("LblCompleted"))
{
}

CWinLeagueCompleted::~CWinLeagueCompleted() = default;

void CWinLeagueCompleted::BindControls() { BindControl(m_kCompleted); }

void CWinLeagueCompleted::Refresh()
{
    CAppStateWindow::Refresh();
    LayoutOutcome();
}

bool CWinLeagueCompleted::LeagueWon(CAppDataManager& data, const CAppMenuDataLeague& league) const
{
    const CAppLeagueData& run = data.GetLeagueData();
    // Only player 1's record decides the league, and without it the league counts as not won.
    const CAppLeagueRacerData* player = run.FindRacerData(1);
    if (!player)
        return false;
    // The meaning of m_iTarget depends on the play mode: the worst rank that still wins in mode 0,
    // the slowest lap in mode 1. Mode 3 does not use it.
    switch (run.m_uiPlayMode) {
    case 0: {
        // A racer the standings did not rank (rank 0) has not reached any.
        const std::int32_t rank = player->GetStandingRank();
        // With a target of 3 the ranks 1 to 3 win, while 4 and the unranked 0 do not.
        return rank >= 1 && rank <= league.m_iTarget;
    }
    case 1:
        // Reaching the target exactly is enough: for a target of 90 a best lap of 90.0 wins and
        // 90.5 does not. A wrecked car fails even with a good lap.
        return player->GetBestLap() <= static_cast<float>(league.m_iTarget) &&
               player->GetStatus() != CAppLeagueRacerData::STATUS_TOTAL_LOSS;
    case 3:
        return player->GetStatus() == CAppLeagueRacerData::STATUS_FINISHED;
    default:
        // Leagues of duels are never set up: nothing is won by one.
        return false;
    }
}

void CWinLeagueCompleted::OnShowBegin()
{
    // Set first, so that the early return below leaves it. A completed championship raises it to
    // 3, and pending unlocks put 1 over either value.
    m_iResult = 2;
    CAppDataManager* data = Data();
    std::uint32_t c = 0;
    std::uint32_t l = 0;
    const CAppMenuDataLeague* league = data ? CurrentLeagueEntry(*data, &c, &l) : nullptr;
    // The verdict wraps to a second line where it is long; a shorter one
    // stands in the middle of the two.
    auto verdict = [this](std::int32_t id) {
        SetLabelTextId(Label(m_kCompleted), id);
        // Centring follows the text, because it depends on how many lines the text takes.
        CentreLabelLines(Label(m_kCompleted));
    };
    if (!league || !LeagueWon(*data, *league)) {
        verdict(kTextLeagueFailed);
        return;
    }
    verdict(kTextLeagueWon);
    CAppGameData& game = data->GetGameData();
    CAppGameDataChampionship& progress = game.GetChampionship();
    // The win is a flag and not a counter, so winning the same league again does not count twice
    // towards the championship.
    progress.m_aaucRaceWon[c][l] = 1;
    // Completing a championship opens the next one. When the last league of championship 0 is won,
    // it is marked completed, championship 1 is unlocked and the current index becomes 1.
    if (progress.CountCompletedRaces(c) == CAppGameDataChampionship::kRaces) {
        progress.m_aucCompleted[c] = 1;
        // The last championship has no successor, and the test keeps the write inside the array.
        if (c + 1 < CAppGameDataChampionship::kLeagues)
            progress.m_aucLocked[c + 1] = 0;
        progress.m_uiCurrentLeague = c + 1;
        m_iResult = 3;
    }
    CAppLeagueData& run = data->GetLeagueData();
    // The rewards are only noted here, with 0 meaning none. The unlock window shows them and
    // writes them to the saved game.
    run.m_iPendingCar = PendingIfLocked(game, EUnlockKind::CAR, league->m_iUnlockCarId);
    run.m_iPendingTrack = PendingIfLocked(game, EUnlockKind::TRACK, league->m_iUnlockTrackId);
    // This hides a result of 3 set above. CWinLeagueUnlock restores it from m_aucCompleted once
    // the rewards have been shown.
    if (run.m_iPendingCar != 0 || run.m_iPendingTrack != 0)
        m_iResult = 1;
}

// ------------------------------------------------------------ unlock screens

CWinUnlockWindow::CWinUnlockWindow(CAppStateMenuBase* owner, const char* name)
    : CWinLeagueWindow(owner, name, "ScrUnlock.nif"), m_kTrackFrame(VoskString("FrmUnlockedTrack")),
      m_kCarFrame(VoskString("FrmUnlockedCar")), m_kInfo(VoskString("LblInfo")),
      m_kName(VoskString("LblName"))
{
}

CWinUnlockWindow::~CWinUnlockWindow() = default;

void CWinUnlockWindow::BindControls()
{
    BindControl(m_kTrackFrame);
    BindControl(m_kCarFrame);
    BindControl(m_kInfo);
    BindControl(m_kName);
}

void CWinUnlockWindow::ShowFrames(bool track, bool car)
{
    // Both frames belong to the same scene, so each step states the visibility of both; otherwise
    // the frame of the previous item would stay.
    if (CVoskMenuControl* frame = m_kTrackFrame.GetControl())
        frame->SetVisible(track);
    if (CVoskMenuControl* frame = m_kCarFrame.GetControl())
        frame->SetVisible(car);
}

void CWinUnlockWindow::ShowTexts(std::int32_t infoId, const VoskString& name)
{
    SetLabelTextId(Label(m_kInfo), infoId);
    SetLabelText(Label(m_kName), name);
}

void CWinUnlockWindow::PresentCar(CAppDataManager& data, std::int32_t carId)
{
    // Shows the car and also unlocks it. The car gets no name text, so the name label is cleared
    // of any earlier track name.
    ShowFrames(false, true);
    ShowTexts(kTextNewCar, VoskString());
    // The table answers an unknown id with its first record: check the id.
    const CCars* car = data.GetDatabase().FindCar(carId);
    // An unknown id unloads the entry, so that the model of another car is not shown under the new
    // text.
    if (car && car->GetId() == carId)
        data.GetMenuData().LoadVehicleEntry(m_kCar, *car);
    else
        m_kCar.Unload();
    NiNode* root = GetScene().GetRoot();
    // The preview model hangs below this node of the scene. If the node is missing, only the model
    // is left out and the car is still unlocked.
    auto* node = root ? NiDynamicCast<NiNode>(root->FindByName("NulUnlockedCar")) : nullptr;
    if (node) {
        // Removes the model of an earlier car, as the same scene serves one reward after another.
        node->DetachAllChildren();
        node->SetScale(kUnlockedCarScale);
        if (NiNode* model = m_kCar.GetPreviewModel())
            node->AttachChild(model);
        // The new child needs its transforms, properties and effects worked out again after it is
        // attached, or it would be drawn with stale state.
        node->Update(0.0f, true);
        node->UpdatePropertyState();
        node->UpdateEffectState();
    }
    // Stands outside the checks above, so a failed preview does not cost the player the reward.
    UnlockItem(data.GetGameData(), EUnlockKind::CAR, carId);
}

void CWinUnlockWindow::PresentTrack(CAppDataManager& data, std::int32_t trackId)
{
    ShowFrames(true, false);
    ShowTexts(kTextNewTrack, GetTrackNameText(trackId));
    const CTrack* track = data.GetDatabase().FindTrack(trackId);
    CVoskMenuControl* frame = m_kTrackFrame.GetControl();
    NiAVObject* node = frame ? frame->GetSceneNode() : nullptr;
    // The id is compared for the same reason as with cars: the record found must be the one asked
    // for.
    if (track && track->GetId() == trackId && node) {
        CAppMenuDataTrack entry;
        data.GetMenuData().LoadTrackEntry(entry, *track);
        if (entry.m_spPicture) {
            // The frame's old texture is removed first, so that the new picture replaces it
            // instead of joining it. Without a picture the old texture is left in place.
            node->RemoveProperty(NiProperty::TEXTURING);
            node->AttachProperty(entry.m_spPicture);
            node->UpdatePropertyState();
        }
    }
    // As with the car, the track is unlocked whether or not its picture could be shown.
    UnlockItem(data.GetGameData(), EUnlockKind::TRACK, trackId);
}

bool CWinUnlockWindow::PresentPendingCarOrTrack(CAppDataManager& data)
{
    // Presents at most one reward a call, the car before the track, and returns false when neither
    // is pending.
    CAppLeagueData& run = data.GetLeagueData();
    // Ids the saved game has no flag for are dropped (with a diagnostic).
    if (!IsUnlockable(EUnlockKind::CAR, run.m_iPendingCar))
        run.m_iPendingCar = 0;
    if (!IsUnlockable(EUnlockKind::TRACK, run.m_iPendingTrack))
        run.m_iPendingTrack = 0;
    if (run.m_iPendingCar != 0) {
        // The id is cleared as it is handed over, so the next call moves on. With car 12 and track
        // 5 pending, the first call shows 12, the second shows 5 and the third returns false.
        PresentCar(data, std::exchange(run.m_iPendingCar, 0));
        return true;
    }
    if (run.m_iPendingTrack != 0) {
        PresentTrack(data, std::exchange(run.m_iPendingTrack, 0));
        return true;
    }
    return false;
}

bool CWinUnlockWindow::NextOrClose(std::int32_t action)
{
    // Shared by the unlock windows that show several rewards in turn without closing.
    if (action != CVoskMenuControl::ACTION_SELECT)
        return false;
    PlayConfirmSound();
    // Result 1 means that something is still pending. OnShowBegin then runs again for the next
    // reward, so it must use up one item a run and set m_iResult anew, or the window could never
    // be closed.
    if (m_iResult == 1)
        OnShowBegin();
    else
        Close();
    return true;
}

void CWinUnlockWindow::SetBackgroundDirect(std::int32_t element, bool visible)
{
    CAppStateMenuBase* owner = GetOwner();
    // Goes straight to the background window's element, and does nothing when the owner or its
    // background is missing.
    if (CWinBackground* background = owner ? owner->GetBackgroundWindow() : nullptr)
        background->SetElementVisible(element, visible);
}

// ----------------------------------------------------------- league unlocks

CWinLeagueUnlock::CWinLeagueUnlock(CAppStateMenuBase* owner) : CWinUnlockWindow(owner, "WinLeagueUnlock") {}

CWinLeagueUnlock::~CWinLeagueUnlock() = default;

void CWinLeagueUnlock::Refresh() { LayoutOutcome(); }

void CWinLeagueUnlock::OnShowBegin()
{
    CAppDataManager* data = Data();
    if (!data) {
        m_iResult = 2;
        return;
    }
    std::uint32_t c = 0;
    const bool known = CurrentChampionshipIndex(*data, c);
    // This is the result for when nothing more is pending: 3 leads on from a completed
    // championship, 2 from any other league. It is set again on each run, which replaces the 1 of
    // the step before.
    m_iResult = known && data->GetGameData().GetChampionship().m_aucCompleted[c] ? 3 : 2;
    PresentPendingCarOrTrack(*data);
    // The car was shown and the track follows.
    if (data->GetLeagueData().m_iPendingTrack != 0)
        m_iResult = 1;
}

bool CWinLeagueUnlock::OnActionReleased(std::int32_t action) { return NextOrClose(action); }

// -------------------------------------------------- championship completed

CWinChampionshipCompleted::CWinChampionshipCompleted(CAppStateMenuBase* owner)
    : CWinUnlockWindow(owner, "WinChampionshipCompleted")
{
}

CWinChampionshipCompleted::~CWinChampionshipCompleted() = default;

void CWinChampionshipCompleted::Refresh()
{
    CAppStateWindow::Refresh();
    LayoutOutcome();
}

void CWinChampionshipCompleted::OnShowBegin()
{
    // The scene is shared with the unlock windows, but this page shows only the championship's
    // name and needs neither frame.
    ShowFrames(false, false);
    m_iResult = 2;
    CAppDataManager* data = Data();
    std::uint32_t c = 0;
    if (!data || !CurrentChampionshipIndex(*data, c)) {
        // Without a known championship the label is cleared and result 2 stands.
        SetLabelText(Label(m_kInfo), VoskString());
        return;
    }
    SetLabelText(Label(m_kInfo), ChampionshipNameText(data->GetDatabase(), c));
    const CAppMenuDataChampionship& entry = data->GetMenuData().GetChampionship(c);
    const CAppGameData& game = data->GetGameData();
    CAppLeagueData& run = data->GetLeagueData();
    // This window only gathers the championship's rewards into the run data.
    // CWinChampionshipUnlock presents them and clears them one at a time.
    run.m_iPendingCar = PendingIfLocked(game, EUnlockKind::CAR, entry.m_iUnlockCarId);
    run.m_iPendingTrack = PendingIfLocked(game, EUnlockKind::TRACK, entry.m_iUnlockTrackId);
    run.m_iPendingMovie = PendingIfLocked(game, EUnlockKind::MOVIE, entry.m_iUnlockThumbnailMovieId);
    if (run.m_iPendingCar != 0 || run.m_iPendingTrack != 0 || run.m_iPendingMovie != 0)
        m_iResult = 1;
    // The index counts from 0, so this is the second championship. Its bonus depends on the saved
    // flag, which is set to 0 once the bonus has been shown.
    if (c == 1 && game.GetBonusFlag() != 0) {
        run.m_ucPendingBonusA = 1;
        m_iResult = 1;
    }
    // The fourth championship gives its bonus each time it is completed, without looking at the
    // flag.
    if (c == 3) {
        run.m_ucPendingBonusB = 1;
        m_iResult = 1;
    }
}

// ----------------------------------------------------- championship unlocks

CWinChampionshipUnlock::CWinChampionshipUnlock(CAppStateMenuBase* owner)
    : CWinUnlockWindow(owner, "WinChampionshipUnlock")
{
}

CWinChampionshipUnlock::~CWinChampionshipUnlock() = default;

void CWinChampionshipUnlock::Refresh()
{
    CAppStateWindow::Refresh();
    LayoutOutcome();
}

void CWinChampionshipUnlock::OnShowBegin()
{
    // The picture belongs to the last bonus alone, so each step starts with it hidden.
    SetBackgroundDirect(ELEMENT_PICTURE, false);
    // Assumes that nothing is left; the test at the end puts it back to 1 if something is.
    m_iResult = 2;
    CAppDataManager* data = Data();
    if (!data)
        return;
    CAppLeagueData& run = data->GetLeagueData();
    CAppGameData& game = data->GetGameData();
    // The car and track ids get the same check inside PresentPendingCarOrTrack. An id dropped here
    // cannot hold the window at result 1.
    if (!IsUnlockable(EUnlockKind::MOVIE, run.m_iPendingMovie))
        run.m_iPendingMovie = 0;
    // The branches form one chain, so a run presents a single reward in the order car, track,
    // movie, bonus A, bonus B.
    if (PresentPendingCarOrTrack(*data)) {
        // One item a step: the car and the track come first.
    } else if (run.m_iPendingMovie != 0) {
        ShowFrames(false, false);
        ShowTexts(kTextNewMovie, VoskString());
        UnlockItem(game, EUnlockKind::MOVIE, run.m_iPendingMovie);
        // Cleared only after UnlockItem has read it from the run data.
        run.m_iPendingMovie = 0;
    } else if (run.m_ucPendingBonusA != 0) {
        ShowFrames(false, false);
        ShowTexts(kTextBonusA, VoskString());
        // With the flag at 0, completing the second championship again does not bring this bonus
        // back.
        game.SetBonusFlag(0);
        run.m_ucPendingBonusA = 0;
    } else if (run.m_ucPendingBonusB != 0) {
        // The game's effect sounds are silenced for this last page.
        if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
            app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_GAMEFX, 0.0f);
        ShowFrames(false, false);
        // The transparent element makes way before the full picture is switched on.
        SetBackgroundDirect(ELEMENT_TRANSPARENT, false);
        SetBackgroundDirect(ELEMENT_PICTURE, true);
        ShowTexts(kTextBonusB, VoskString());
        UnlockEverything(game, data->GetDatabase());
        // Everything is unlocked now, so bonus A is withdrawn along with it.
        game.SetBonusFlag(0);
        run.m_ucPendingBonusB = 0;
    }
    // Looks at what the step above has left. With a movie and bonus B pending, the first run shows
    // the movie and gives 1; the second shows the bonus and leaves 2, so the next select closes
    // the window.
    if (run.m_iPendingCar != 0 || run.m_iPendingTrack != 0 || run.m_iPendingMovie != 0 ||
        run.m_ucPendingBonusA != 0 || run.m_ucPendingBonusB != 0)
        m_iResult = 1;
}

bool CWinChampionshipUnlock::OnActionReleased(std::int32_t action)
{
    // The picture is taken away only when the window is about to close. This has to come before
    // NextOrClose, which can run OnShowBegin and change m_iResult.
    if (action == CVoskMenuControl::ACTION_SELECT && m_iResult != 1)
        SetBackgroundDirect(ELEMENT_PICTURE, false);
    return NextOrClose(action);
}
