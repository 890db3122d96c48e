// The race outcome window (see WinFinishRace.h).
#include "menu/game/afterrace/WinFinishRace.h"

#include "gamedata/GameRunSettings.h"
#include "level/AppStateWrappingGameState.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/afterrace/AfterRaceRun.h"

namespace {

// Texts of the outcomes and details.
constexpr std::int32_t kTextFinished = 3014;
constexpr std::int32_t kTextTotalLoss = 3045;
constexpr std::int32_t kTextBothLost = 3037;
constexpr std::int32_t kTextTargetMet = 3019;
constexpr std::int32_t kTextTargetMissed = 3020;
// The chaser's outcome: the chase won (the fugitive caught) or lost.
constexpr std::int32_t kTextChaserCaught = 1009;
constexpr std::int32_t kTextChaserMissed = 3069;
constexpr std::int32_t kTextChaseDecided = 1040;
constexpr std::int32_t kTextChaseWon = 30017;
constexpr std::int32_t kTextPlayer1Won = 3035;
constexpr std::int32_t kTextPlayer2Won = 3036;
constexpr std::int32_t kTextSecond = 3016;

// A racer in neither role takes no part in the chase, and both text functions below answer -1 for
// it.
constexpr std::int32_t kRoleChaser = 3;
constexpr std::int32_t kRoleChased = 4;

std::uint32_t Status(const CAppLeagueRacerData& racer) { return racer.GetStatus(); }

// The chase's outcome of one side: the chaser caught the fugitive (any
// status but a lost chase) or missed; the chased finished, was wrecked, or
// was caught.
std::int32_t ChaseOutcome(const CAppLeagueRacerData& racer, bool twoPlayers)
{
    const std::uint32_t status = Status(racer);
    // A chaser who was wrecked but did not lose the chase still counts as having caught the other
    // side, because only STATUS_CHASE_LOST is tested.
    if (racer.GetRole() == kRoleChaser)
        return status != CAppLeagueRacerData::STATUS_CHASE_LOST ? kTextChaserCaught : kTextChaserMissed;
    if (racer.GetRole() == kRoleChased) {
        if (status == CAppLeagueRacerData::STATUS_FINISHED)
            return kTextFinished;
        // Two players are told only that the chase was decided.
        if (status == CAppLeagueRacerData::STATUS_TOTAL_LOSS && !twoPlayers)
            return kTextTotalLoss;
        return kTextChaseDecided;
    }
    // ShowTexts turns a negative id into an empty label, so -1 can be passed on unchecked.
    return -1;
}

// The chase's detail of one side, with the text that names its win.
std::int32_t ChaseDetail(const CAppLeagueRacerData& racer, std::int32_t winText)
{
    // The caller chooses the win text: kTextChaseWon for a single player, the text naming player 1
    // or 2 for two players. The losing side gets the neutral kTextChaseDecided.
    const std::uint32_t status = Status(racer);
    if (racer.GetRole() == kRoleChaser)
        return status != CAppLeagueRacerData::STATUS_CHASE_LOST ? winText : kTextChaseDecided;
    if (racer.GetRole() == kRoleChased) {
        if (status == CAppLeagueRacerData::STATUS_FINISHED)
            return winText;
        // Here a wrecked fugitive is named as such to two players as well, which ChaseOutcome
        // holds back on the first page.
        return status == CAppLeagueRacerData::STATUS_TOTAL_LOSS ? kTextTotalLoss : kTextChaseDecided;
    }
    return -1;
}

} // namespace

CWinFinishRace::CWinFinishRace(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinFinishRace"), VoskString("ScrFinishRace.nif")),
      m_kResult(VoskString("LblResult")), m_kInfo(VoskString("LblInfo")),
      m_kMultiPlayer1(VoskString("LblMultiPlayer1")), m_kMultiPlayer2(VoskString("LblMultiPlayer2")),
      m_kSinglePlayer(VoskString("LblSinglePlayer"))
{
}

CWinFinishRace::~CWinFinishRace() = default;

// Works from the league data alone and touches no control. SetPage shows the texts and keeps the
// skip flag, which DoUpdate reads when the page's time is up.
CWinFinishRace::STexts CWinFinishRace::OutcomeTexts(const CAppLeagueData& league)
{
    STexts texts;
    const CAppLeagueRacerData* first = league.FindRacerData(1);
    // A single player's text goes into the first slot. The second stays at -1 and ShowTexts does
    // not read it in this case.
    if (!IsTwoPlayerRun(league)) {
        // Without player 1's record there is nothing to tell.
        if (!first) {
            texts.m_bSkipDetails = true;
            return texts;
        }
        const bool wrecked = Status(*first) == CAppLeagueRacerData::STATUS_TOTAL_LOSS;
        switch (league.m_uiPlayMode) {
        case CGameRunSettings::PLAY_MODE_TIME_TRIAL:
            texts.m_bSkipDetails = true;
            // The wreck is tested before the target, so a good lap does not count for a wrecked
            // car. In a league run a lap equal to the target still meets it: with a target of 60,
            // a best lap of 60 gives kTextTargetMet and 60.5 gives kTextTargetMissed.
            if (wrecked)
                texts.m_aiText[0] = kTextTotalLoss;
            else if (!IsLeagueRun(league))
                texts.m_aiText[0] = kTextFinished;
            else
                texts.m_aiText[0] =
                    league.m_fValueF >= first->GetBestLap() ? kTextTargetMet : kTextTargetMissed;
            break;
        case CGameRunSettings::PLAY_MODE_VERSUS_COP:
            texts.m_aiText[0] = ChaseOutcome(*first, false);
            // For a wrecked fugitive ChaseDetail would give kTextTotalLoss again, the text already
            // on this page. A wrecked chaser still gets the details page.
            texts.m_bSkipDetails = first->GetRole() == kRoleChased && wrecked;
            break;
        default:
            // A race, and a race against one opponent.
            texts.m_aiText[0] = wrecked ? kTextTotalLoss : kTextFinished;
            // DetailTexts does not look at the status in this mode and would show a wrecked car's
            // place, so the page has to be skipped here.
            texts.m_bSkipDetails = wrecked;
            break;
        }
        return texts;
    }
    const CAppLeagueRacerData* second = league.FindRacerData(2);
    // Two players need both records. With one missing, both texts stay at -1 and the window closes
    // after the first page.
    if (!first || !second) {
        texts.m_bSkipDetails = true;
        return texts;
    }
    if (league.m_uiPlayMode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
        // This case comes before the separate outcomes. Taken one by one, the chaser would read
        // kTextChaserMissed and the fugitive kTextChaseDecided instead of the shared text.
        if (Status(*first) == CAppLeagueRacerData::STATUS_CHASE_LOST &&
            Status(*second) == CAppLeagueRacerData::STATUS_CHASE_LOST) {
            texts.m_aiText[0] = texts.m_aiText[1] = kTextBothLost;
        } else {
            texts.m_aiText[0] = ChaseOutcome(*first, true);
            texts.m_aiText[1] = ChaseOutcome(*second, true);
        }
        return texts;
    }
    // The duel, and any other race of two players.
    const bool bothWrecked = Status(*first) == CAppLeagueRacerData::STATUS_TOTAL_LOSS &&
                             Status(*second) == CAppLeagueRacerData::STATUS_TOTAL_LOSS;
    // If only one car is wrecked, both players read kTextFinished here and the details page tells
    // who was wrecked. The skip flag stays false, so that page follows.
    texts.m_aiText[0] = texts.m_aiText[1] = bothWrecked ? kTextBothLost : kTextFinished;
    return texts;
}

// Leaves the skip flag at its default, since whether this page appears was settled by
// OutcomeTexts. Slots that are not filled stay at -1 and show as empty labels.
CWinFinishRace::STexts CWinFinishRace::DetailTexts(const CAppLeagueData& league)
{
    STexts texts;
    const CAppLeagueRacerData* first = league.FindRacerData(1);
    if (!first)
        return texts;
    if (!IsTwoPlayerRun(league)) {
        switch (league.m_uiPlayMode) {
        case CGameRunSettings::PLAY_MODE_TIME_TRIAL:
            // The target or finish text has already said everything, and OutcomeTexts skips this
            // page for a time trial.
            break;
        case CGameRunSettings::PLAY_MODE_VERSUS_COP:
            if (first->GetRole() == kRoleChaser || first->GetRole() == kRoleChased)
                texts.m_aiText[0] = ChaseDetail(*first, kTextChaseWon);
            break;
        default:
            texts.m_aiText[0] = GetPositionTextId(static_cast<std::int32_t>(first->GetPosition()));
            break;
        }
        return texts;
    }
    const CAppLeagueRacerData* second = league.FindRacerData(2);
    if (!second)
        return texts;
    if (league.m_uiPlayMode == CGameRunSettings::PLAY_MODE_VERSUS_COP) {
        // Each side is judged by its own role and status. If player 1 is the chaser and wins while
        // player 2 is neither finished nor wrecked, the labels read kTextPlayer1Won and
        // kTextChaseDecided.
        texts.m_aiText[0] = ChaseDetail(*first, kTextPlayer1Won);
        texts.m_aiText[1] = ChaseDetail(*second, kTextPlayer2Won);
        return texts;
    }
    // A lower position is the better one. Each label then puts its own wreck before the order: if
    // player 1 is wrecked in place 2 and player 2 finishes in place 1, they read kTextTotalLoss
    // and kTextPlayer2Won.
    const bool firstAhead = first->GetPosition() < second->GetPosition();
    texts.m_aiText[0] = Status(*first) == CAppLeagueRacerData::STATUS_TOTAL_LOSS ? kTextTotalLoss
                        : firstAhead                                             ? kTextPlayer1Won
                                                                                 : kTextSecond;
    texts.m_aiText[1] = Status(*second) == CAppLeagueRacerData::STATUS_TOTAL_LOSS ? kTextTotalLoss
                        : firstAhead                                              ? kTextSecond
                                                                                  : kTextPlayer2Won;
    return texts;
}

void CWinFinishRace::BindControls()
{
    for (CVoskMenuControlField* field :
         {&m_kResult, &m_kInfo, &m_kMultiPlayer1, &m_kMultiPlayer2, &m_kSinglePlayer})
        BindControl(*field);
}

CVoskMenuControlLabel* CWinFinishRace::LabelOf(CVoskMenuControlField& field) const
{
    return field.GetControlAs<CVoskMenuControlLabel>();
}

void CWinFinishRace::Refresh()
{
    CAppStateWindow::Refresh();
    const bool details = m_iPage == PAGE_DETAILS;
    // The key hint appears on the details page only, because the outcome page takes no input.
    ApplyDress({{false, details, false, false, details}, details ? Hint(1035) : NoHint(), NoHint()});
    const CAppLeagueData* league = AfterRaceLeagueData();
    // On PAGE_NONE and PAGE_CLOSING all the labels are hidden.
    const bool shown = m_iPage == PAGE_OUTCOME || details;
    const bool two = league && IsTwoPlayerRun(*league);
    auto show = [](CVoskMenuControlField& field, bool visible) {
        if (CVoskMenuControl* control = field.GetControl())
            control->SetVisible(visible);
    };
    show(m_kResult, false);
    show(m_kInfo, false);
    show(m_kMultiPlayer1, shown && two);
    show(m_kMultiPlayer2, shown && two);
    // The single label also serves when there is no league data, matching the choice ShowTexts
    // makes.
    show(m_kSinglePlayer, shown && !two);
}

void CWinFinishRace::OnShowBegin() { SetPage(PAGE_OUTCOME); }

void CWinFinishRace::ShowTexts(const STexts& texts)
{
    const CAppLeagueData* league = AfterRaceLeagueData();
    // A missing text is written as an empty string, so the text of the previous page cannot stay
    // in the label.
    auto put = [this](CVoskMenuControlField& field, std::int32_t id) {
        if (id >= 0)
            SetLabelTextId(LabelOf(field), id);
        else
            SetLabelText(LabelOf(field), VoskString());
    };
    if (league && IsTwoPlayerRun(*league)) {
        put(m_kMultiPlayer1, texts.m_aiText[0]);
        put(m_kMultiPlayer2, texts.m_aiText[1]);
    } else {
        put(m_kSinglePlayer, texts.m_aiText[0]);
    }
}

void CWinFinishRace::SetPage(std::int32_t page)
{
    // The page is stored before Refresh runs, because Refresh reads it to choose the labels and
    // the hint.
    m_iPage = page;
    const CAppLeagueData* league = AfterRaceLeagueData();
    switch (page) {
    case PAGE_OUTCOME: {
        m_kTimer.Restart(kOutcomeTime);
        Refresh();
        // Without league data the page stays empty for its time and the window then closes without
        // details.
        const STexts texts = league ? OutcomeTexts(*league) : STexts{{-1, -1}, true};
        m_bSkipDetails = texts.m_bSkipDetails;
        ShowTexts(texts);
        break;
    }
    case PAGE_DETAILS:
        Refresh();
        ShowTexts(league ? DetailTexts(*league) : STexts());
        break;
    case PAGE_CLOSING:
        // The page is already PAGE_CLOSING here, so TakesInput is false and neither the timer nor
        // another key can close the window again.
        Close();
        break;
    default:
        break;
    }
}

void CWinFinishRace::DoUpdate()
{
    CAppStateWindow::DoUpdate();
    // The page is tested first, so the timer runs only during the outcome page. SetPage then
    // changes the page, which makes this step happen once for each showing.
    if (m_iPage == PAGE_OUTCOME && !UpdateFadeTimer(m_kTimer, AppFrameContext().m_fTime))
        SetPage(m_bSkipDetails ? PAGE_CLOSING : PAGE_DETAILS);
}

bool CWinFinishRace::OnActionReleased(std::int32_t)
{
    if (m_iPage == PAGE_DETAILS) {
        PlayConfirmSound();
        SetPage(PAGE_CLOSING);
    }
    return false;
}
