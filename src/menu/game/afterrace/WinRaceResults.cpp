// The race results window (see WinRaceResults.h).
#include "menu/game/afterrace/WinRaceResults.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/afterrace/AfterRaceRun.h"

namespace {

// Fills the results table for the race just run and chooses which after-race screen follows. Each
// showing starts in OnShowBegin, which clears the result, writes the header and rows from the
// run's league data, then derives the result from the kind of run and its play mode. Select only
// closes the window, so the result is already settled by then. FillHeader and FillRows both switch
// on time trial and must agree on what the two time columns mean.
const char* const kRowColumns[3] = {"", "TotalTime", "LapTime"};

} // namespace

CWinRaceResults::CWinRaceResults(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinRaceResults"), VoskString("ScrRaceResults.nif")),
      m_kChampionship(VoskString("LblChampionship")), m_kRace(VoskString("LblRace")),
      m_kTrack(VoskString("LblTrack")), m_kTotalTime(VoskString("LblTotalTime")),
      m_kLapTime(VoskString("LblLapTime"))
{
    // Rows count from 0 but the control names from 1: row 0 gets "LblRacer1", "LblRacer1TotalTime"
    // and "LblRacer1LapTime".
    for (std::int32_t row = 0; row < kRows; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            m_akRows[row][column].SetName(VoskString::Format("LblRacer%d%s", row + 1, kRowColumns[column]));
}

CWinRaceResults::~CWinRaceResults() = default;

void CWinRaceResults::BindControls()
{
    for (CVoskMenuControlField* field : {&m_kChampionship, &m_kRace, &m_kTrack, &m_kTotalTime, &m_kLapTime})
        BindControl(*field);
    for (auto& row : m_akRows)
        for (CVoskMenuControlField& field : row)
            BindControl(field);
}

CVoskMenuControlLabel* CWinRaceResults::GetRowLabel(std::int32_t row, std::int32_t column) const
{
    // Out-of-range indices give null instead of reading past the array.
    if (row < 0 || row >= kRows || column < 0 || column >= 3)
        return nullptr;
    return m_akRows[row][column].GetControlAs<CVoskMenuControlLabel>();
}

void CWinRaceResults::Refresh()
{
    CAppStateWindow::Refresh();
    ShowAfterRaceFrame(*this, 1035);
}

void CWinRaceResults::OnShowBegin()
{
    // Cleared first, so a second showing can't keep the earlier result; without league data it
    // stays RESULT_NONE.
    m_iResult = RESULT_NONE;
    FillHeader();
    FillRows();
    const CAppLeagueData* league = AfterRaceLeagueData();
    if (!league)
        return;
    // Tested before the play mode, so a time trial outside a league gives RESULT_SINGLE_RACE, not
    // RESULT_LEAGUE_VERDICT.
    if (!IsLeagueRun(*league)) {
        m_iResult = RESULT_SINGLE_RACE;
    } else if (league->m_uiPlayMode == CGameRunSettings::PLAY_MODE_RACE) {
        m_iResult = RESULT_LEAGUE_STANDINGS;
    } else if (league->m_uiPlayMode == CGameRunSettings::PLAY_MODE_TIME_TRIAL) {
        m_iResult = RESULT_LEAGUE_VERDICT;
    } else {
        // A league has no duel (nor a chase with results): no screen follows,
        // and the after-race screens end the run.
        VoskLevelLog("race results: a league race in play mode %u has no next screen", league->m_uiPlayMode);
    }
}

void CWinRaceResults::FillHeader()
{
    CAppDataManager* data = AppMenuDataManager();
    const CAppLeagueData* league = data ? &data->GetLeagueData() : nullptr;
    // True only when data is non-null, which is what permits the *data and *league dereferences
    // guarded by it below.
    const bool inLeague = league && IsLeagueRun(*league);
    const bool timeTrial = league && league->m_uiPlayMode == CGameRunSettings::PLAY_MODE_TIME_TRIAL;
    SetLabelText(m_kChampionship.GetControlAs<CVoskMenuControlLabel>(),
                 inLeague ? LeagueChampionshipText(*data) : VoskString());
    SetLabelText(m_kTrack.GetControlAs<CVoskMenuControlLabel>(),
                 league ? LeagueTrackText(*league) : VoskString());
    SetLabelText(m_kRace.GetControlAs<CVoskMenuControlLabel>(),
                 inLeague ? LeagueRaceText(*league) : VoskString());
    // These headings name the columns FillRows fills: best lap and m_fValueF in a time trial,
    // otherwise race time and best lap.
    SetLabelTextId(m_kTotalTime.GetControlAs<CVoskMenuControlLabel>(), timeTrial ? 3068 : 3006);
    SetLabelTextId(m_kLapTime.GetControlAs<CVoskMenuControlLabel>(),
                   timeTrial ? (inLeague ? 3067 : 2305) : 3007);
}

void CWinRaceResults::FillRows()
{
    // Each label is set once: a row no racer reaches is empty, so it shows
    // nothing of an earlier race.
    std::int32_t names[kRows] = {-1, -1, -1, -1};
    VoskString times[kRows][2];
    if (const CAppLeagueData* league = AfterRaceLeagueData()) {
        const bool two = IsTwoPlayerRun(*league);
        const bool timeTrial = league->m_uiPlayMode == CGameRunSettings::PLAY_MODE_TIME_TRIAL;
        // Caps the loop at four entries: a count of 3 gives 3, a count of 6 gives 4.
        const std::uint32_t shown = league->GetRacerCount() < 5 ? league->GetRacerCount() : 4;
        for (std::uint32_t i = 0; i < shown; ++i) {
            const CAppLeagueRacerData* racer = league->GetRacer(i);
            // A racer placed beyond the table, or not placed at all, has no row.
            const std::uint32_t position = racer ? racer->GetPosition() : 0;
            // A null racer was given position 0, so this test also protects the dereferences
            // below.
            if (position < 1 || position > static_cast<std::uint32_t>(kRows))
                continue;
            // The row comes from the finishing position, not the racer's index: position 3 fills
            // row 2. Should two racers share a position, the later one overwrites the earlier.
            const std::int32_t row = static_cast<std::int32_t>(position) - 1;
            names[row] = GetRacerNameTextId(two, static_cast<std::int32_t>(racer->m_uiRacerId));
            times[row][0] = FormatRaceTime(timeTrial ? racer->GetBestLap() : racer->GetRaceTime());
            times[row][1] = FormatRaceTime(timeTrial ? league->m_fValueF : racer->GetBestLap());
        }
    }
    for (std::int32_t row = 0; row < kRows; ++row) {
        // -1 marks a row without a racer; its time strings are still empty too, so all three
        // labels are blanked.
        if (names[row] >= 0)
            SetLabelTextId(GetRowLabel(row, 0), names[row]);
        else
            SetLabelText(GetRowLabel(row, 0), VoskString());
        SetLabelText(GetRowLabel(row, 1), times[row][0]);
        SetLabelText(GetRowLabel(row, 2), times[row][1]);
    }
}

bool CWinRaceResults::OnActionReleased(std::int32_t action)
{
    if (action != CVoskMenuControl::ACTION_SELECT)
        return false;
    return AcceptAndClose();
}
