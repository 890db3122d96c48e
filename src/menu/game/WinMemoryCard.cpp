// Memory-card pop-up (see WinMemoryCard.h).
#include "menu/game/WinMemoryCard.h"

#include "app/frame/AppSettingsFile.h"
#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLanguage.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "level/AppStateWrappingGameState.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

// Leads the player through checking, formatting, loading from and saving to a memory card, as a
// state machine driven by the table kStates. While the window is open, DoUpdate watches the card,
// lets UpdateMessage end the message on show, then has Step find the current state's row and carry
// out its first fitting move through Take. ShowMessage sets m_iPending, which holds back the rows
// that wait, and button presses only record an answer for later. The FetchCard state comes first,
// because the later steps use the card and the save size it stores.
enum class CWinMemoryCard::Cond : std::uint8_t {
    Always,
    // The five modes must stay together and in this order: Holds gets the mode number by
    // subtracting Mode0.
    Mode0,
    Mode1,
    Mode2,
    Mode3,
    Mode4,
    Present,
    NotPresent,
    // An answer of -1, meaning none yet, counts as no.
    Yes, // the answer was the first choice
    Formatted,
    NotFormatted,
    Exchanged, // takes the card-exchanged latch
    Room,
    Exists,
    Replaced,
    NotReplaced,
    NotFound, // the card's last error says there is no such saved game
    MaySave,  // saving is on (or a new card came), and there is a place
    // Asks about the fetched save in m_kFetch, not about the buffer used for saving.
    NoBuffer,
    ReadSave,  // reads the held save into the game data
    KeptAside, // takes the latch of an unreadable save moved out of the way
};

// The dialogue's states, named after what the player has just been told or
// asked (…Told, …Asked), what the window does (Saving, Loading) or checks.
// The numbers are fixed: the window's callers and tests know them.
enum class CWinMemoryCard::State : std::int32_t {
    None = -1, // before the first activation; in a move: the action picks
    FetchCard = 0,
    MayItSave = 1,
    CheckCard = 2,
    NoCardTold = 3,
    NoCardInSlotTold = 4,
    NoSavingTold = 5,
    CheckCardAgain = 6,
    ProgressKeptTold = 7,
    CardChecked = 8,
    NotFormattedTold = 9,
    FormatAsked = 10,
    FormatAnswered = 11,
    Formatting = 14,
    FormatDone = 15,
    FormatFailedTold = 16,
    FormattedTold = 17,
    NoSaveFoundTold = 18,
    NoSaveToLoadTold = 19,
    NewSaveAsked = 20,
    NewSaveAnswered = 21,
    OfferNewSave = 22,
    NoRoomTold = 23,
    OfferNewSaveOrNone = 24,
    NoRoomContinueAsked = 25,
    NoRoomContinueAnswered = 26,
    Save = 27,
    OtherCardAsked = 28,
    OtherCardAnswered = 29,
    SaveIfRoom = 30,
    Saving = 31,
    SaveDone = 32,
    SavedTold = 33,
    SaveFailedTold = 34,
    CardReady = 35,
    Loading = 36,
    LoadDone = 37,
    LoadedTold = 38,
    LoadFailedTold = 39,
    ContinueWithoutSavingAsked = 46,
    ContinueWithoutSavingAnswered = 47,
    StartOverAsked = 49,
    StartOverAnswered = 50,
    LoadAsked = 51,
    LoadAnswered = 52,
    OverwriteAsked = 53,
    OverwriteAnswered = 54,
    Finished = CWinMemoryCard::kStateFinished,
};

// Take returns right after a shared step, so a message or next state written in the same move
// would be ignored. The other actions go on to both.
enum class CWinMemoryCard::Act : std::uint8_t {
    None,
    // Shared steps: each shows its own message and picks its own state.
    Finish,
    NoCard,
    Save,
    Load,
    Format,
    EnableAndSave,
    DisableAndFinish,
    TellLoaded,     // the load's files kept aside, or that it loaded
    TellLoadFailed, // the load's files kept aside, or that it did not load
    // Done before the move's message.
    EnableSaving,
    ResetGame,
    // Drops the buffers of both saving and loading; SaveDone also runs it as its first action.
    FreeBuffer,
    ClearReplaced,
    // Done before a state's wait (every frame of it).
    FetchCard,
    InitGameData,
};

namespace {

using Cond = CWinMemoryCard::Cond;
using Act = CWinMemoryCard::Act;
using State = CWinMemoryCard::State;
using enum CWinMemoryCard::Text;

constexpr std::int32_t kNone = CWinMemoryCard::MESSAGE_NONE;
constexpr std::int32_t kAck = CWinMemoryCard::MESSAGE_ACKNOWLEDGE;
constexpr std::int32_t kTimed = CWinMemoryCard::MESSAGE_TIMED;
constexpr std::int32_t kQuestion = CWinMemoryCard::MESSAGE_QUESTION;

// One move: taken when both conditions hold.
struct SMove {
    // Both default to Always, so a move may name one condition, two or none.
    Cond a = Cond::Always;
    Cond b = Cond::Always;
    Act act = Act::None;
    std::int32_t kind = kNone;
    std::int32_t text = 0;
    State next = State::None; // None: the action picks the state
};

// One state: an action run first, whether it waits for the message, and its
// moves in order (the last one always holds).
struct SState {
    State state;
    Act pre;
    // When true, the moves are not tried until m_iPending is back to MESSAGE_NONE; the first
    // action still runs in each of those frames.
    bool wait;
    // CardReady fills all eight places, so a longer row needs a larger array. Unused places hold
    // default moves, which always fit and do nothing; a row without a closing unconditional move
    // would stop there and stay in its state.
    SMove moves[8];
};

constexpr SMove Go(State next) { return {Cond::Always, Cond::Always, Act::None, kNone, 0, next}; }
constexpr SMove Do(Act act) { return {Cond::Always, Cond::Always, act, kNone, 0, State::None}; }
constexpr SMove Say(std::int32_t kind, std::int32_t text, State next)
{
    return {Cond::Always, Cond::Always, Act::None, kind, text, next};
}
// Takes the move by value and hands back the changed copy, so the helpers nest: If(Cond::Yes,
// With(Act::ResetGame, Go(State::Save))) resets the game and goes to Save on a yes.
constexpr SMove If(Cond a, SMove move)
{
    move.a = a;
    return move;
}
constexpr SMove If(Cond a, Cond b, SMove move)
{
    move.a = a;
    move.b = b;
    return move;
}
// Meant for actions after which Take goes on, so that the move's message and next state still
// follow.
constexpr SMove With(Act act, SMove move)
{
    move.act = act;
    return move;
}

// Shared by the rows that fall back on playing without a save. Its answer is handled in
// ContinueWithoutSavingAnswered: yes turns saving off and finishes, no goes back to CheckCard.
const SMove kOfferNoSave = Say(kQuestion, kTextContinueWithoutSaving, State::ContinueWithoutSavingAsked);

// The states, each a row: the action run first, whether it waits for the
// message shown, then its moves (the first whose conditions hold is taken).
const SState kStates[] = {
    {State::FetchCard,
     Act::FetchCard,
     false,
     {If(Cond::Mode0, Say(kTimed, kTextCheckingCard, State::MayItSave)), Go(State::MayItSave)}},
    {State::MayItSave,
     Act::InitGameData,
     true,
     {If(Cond::MaySave, With(Act::EnableSaving, Go(State::CheckCard))), Do(Act::Finish)}},
    {State::CheckCard,
     Act::None,
     false,
     {If(Cond::Present, Say(kTimed, kTextCheckingCard, State::CardChecked)), Do(Act::NoCard)}},
    {State::NoCardTold, Act::None, true, {If(Cond::Mode1, Do(Act::Finish)), Go(State::CheckCardAgain)}},
    {State::NoCardInSlotTold, Act::None, true, {Say(kAck, kTextNoCardNoSaving, State::NoSavingTold)}},
    {State::NoSavingTold, Act::None, true, {If(Cond::Mode1, Do(Act::Finish)), Go(State::CheckCardAgain)}},
    {State::CheckCardAgain,
     Act::None,
     false,
     {If(Cond::Present, Say(kTimed, kTextCheckingCard, State::CardChecked)), kOfferNoSave}},
    {State::ProgressKeptTold, Act::None, true, {Do(Act::Finish)}},
    {State::CardChecked,
     Act::None,
     true,
     {If(Cond::Formatted, Go(State::CardReady)), If(Cond::NotPresent, Do(Act::NoCard)),
      If(Cond::Mode1, Say(kAck, kTextNotFormatted, State::NotFormattedTold)),
      Say(kQuestion, kTextAskFormat, State::FormatAsked)}},
    {State::NotFormattedTold, Act::None, true, {Do(Act::Finish)}},
    {State::FormatAsked, Act::None, true, {Go(State::FormatAnswered)}},
    {State::FormatAnswered,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)), If(Cond::Yes, Do(Act::Format)), kOfferNoSave}},
    {State::Formatting, Act::None, true, {Go(State::FormatDone)}},
    {State::FormatDone,
     Act::None,
     false,
     {If(Cond::Exchanged, Say(kAck, kTextFormatFailed, State::FormatFailedTold)),
      If(Cond::NotFormatted, Say(kAck, kTextFormatFailed, State::FormatFailedTold)),
      Say(kTimed, kTextFormatted, State::FormattedTold)}},
    {State::FormatFailedTold, Act::None, true, {Go(State::CheckCard)}},
    {State::FormattedTold, Act::None, true, {Go(State::SaveIfRoom)}},
    {State::NoSaveFoundTold, Act::None, true, {Go(State::OfferNewSave)}},
    {State::NoSaveToLoadTold, Act::None, true, {Do(Act::Finish)}},
    {State::NewSaveAsked, Act::None, true, {Go(State::NewSaveAnswered)}},
    {State::NewSaveAnswered,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)), If(Cond::Yes, Do(Act::EnableAndSave)), kOfferNoSave}},
    {State::OfferNewSave,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)),
      If(Cond::Room, Say(kQuestion, kTextAskNewSave, State::NewSaveAsked)),
      Say(kQuestion, kTextNoRoomContinueWithoutSaving, State::NoRoomContinueAsked)}},
    {State::NoRoomTold, Act::None, true, {If(Cond::Present, Go(State::OfferNewSaveOrNone)), Do(Act::NoCard)}},
    {State::OfferNewSaveOrNone,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)),
      If(Cond::Room, Say(kQuestion, kTextAskNewSave, State::NewSaveAsked)), kOfferNoSave}},
    {State::NoRoomContinueAsked, Act::None, true, {Go(State::NoRoomContinueAnswered)}},
    {State::NoRoomContinueAnswered,
     Act::None,
     false,
     {If(Cond::Yes, Do(Act::DisableAndFinish)), Go(State::CheckCard)}},
    {State::Save,
     Act::None,
     false,
     {If(Cond::NotReplaced, Cond::Exists, Do(Act::Save)), If(Cond::NotReplaced, Go(State::SaveIfRoom)),
      If(Cond::Exists, Say(kQuestion, kTextAskSaveOnOtherCard, State::OtherCardAsked)),
      If(Cond::NotFound, Say(kTimed, kTextNoSaveFound, State::NoSaveFoundTold)),
      Say(kQuestion, kTextAskSaveOnOtherCard, State::OtherCardAsked)}},
    {State::OtherCardAsked, Act::None, true, {Go(State::OtherCardAnswered)}},
    {State::OtherCardAnswered,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)), If(Cond::Yes, Do(Act::EnableAndSave)), kOfferNoSave}},
    {State::SaveIfRoom,
     Act::None,
     false,
     {If(Cond::NotPresent, Do(Act::NoCard)), If(Cond::Room, Do(Act::Save)),
      Say(kAck, kTextNoRoom, State::NoRoomTold)}},
    {State::Saving, Act::None, true, {Go(State::SaveDone)}},
    {State::SaveDone,
     Act::FreeBuffer,
     false,
     {If(Cond::Exchanged, Say(kAck, kTextSaveFailed, State::SaveFailedTold)),
      With(Act::ClearReplaced, Say(kTimed, kTextSaved, State::SavedTold))}},
    {State::SavedTold,
     Act::None,
     true,
     {If(Cond::Mode3, Do(Act::Finish)), Say(kAck, kTextProgressKept, State::ProgressKeptTold)}},
    {State::SaveFailedTold, Act::None, true, {kOfferNoSave}},
    // A formatted card: what the mode asks for.
    {State::CardReady,
     Act::None,
     false,
     {If(Cond::Mode0, Do(Act::Load)), If(Cond::Mode1, Say(kQuestion, kTextAskLoad, State::LoadAsked)),
      If(Cond::Mode2, Cond::Exists, Say(kQuestion, kTextAskOverwrite, State::OverwriteAsked)),
      If(Cond::Mode2, Go(State::Save)), If(Cond::Mode3, Go(State::Save)),
      If(Cond::Mode4, Cond::Exists, Say(kQuestion, kTextAskStartOverOverwrite, State::StartOverAsked)),
      If(Cond::Mode4, Say(kQuestion, kTextAskStartOverNewSave, State::StartOverAsked)), Do(Act::Finish)}},
    {State::Loading, Act::None, true, {Go(State::LoadDone)}},
    {State::LoadDone,
     Act::None,
     false,
     {If(Cond::NoBuffer, Say(kAck, kTextLoadFailed, State::LoadFailedTold)),
      If(Cond::Exchanged, With(Act::FreeBuffer, Say(kAck, kTextLoadFailed, State::LoadFailedTold))),
      If(Cond::ReadSave, Do(Act::TellLoaded)), Do(Act::TellLoadFailed)}},
    {State::LoadedTold, Act::None, true, {Do(Act::Finish)}},
    // A save that does not read and was kept aside leaves the card as one
    // without a save: a new one is offered.
    {State::LoadFailedTold,
     Act::None,
     true,
     {If(Cond::Mode1, Do(Act::Finish)), If(Cond::KeptAside, Cond::Present, Go(State::OfferNewSave)),
      If(Cond::Present, kOfferNoSave), Do(Act::NoCard)}},
    {State::ContinueWithoutSavingAsked, Act::None, true, {Go(State::ContinueWithoutSavingAnswered)}},
    {State::ContinueWithoutSavingAnswered,
     Act::None,
     false,
     {If(Cond::Yes, Do(Act::DisableAndFinish)), Go(State::CheckCard)}},
    {State::StartOverAsked, Act::None, true, {Go(State::StartOverAnswered)}},
    {State::StartOverAnswered,
     Act::None,
     false,
     {If(Cond::Yes, With(Act::ResetGame, Go(State::Save))), Do(Act::Finish)}},
    {State::LoadAsked, Act::None, true, {Go(State::LoadAnswered)}},
    {State::LoadAnswered, Act::None, false, {If(Cond::Yes, Do(Act::Load)), Do(Act::Finish)}},
    {State::OverwriteAsked, Act::None, true, {Go(State::OverwriteAnswered)}},
    {State::OverwriteAnswered, Act::None, false, {If(Cond::Yes, Go(State::Save)), Do(Act::Finish)}},
};

// Null for a state without a row, such as None or Finished; Step then does nothing.
const SState* FindState(State state)
{
    for (const SState& row : kStates)
        if (row.state == state)
            return &row;
    return nullptr;
}

// Null when there is no application or it is of another class, so callers test the result.
CApplication* CardApp() { return dynamic_cast<CApplication*>(GetApplication()); }

// Replaces every occurrence of the token, found in any letter case.
void ReplaceToken(std::string& text, const char* token, const std::string& with)
{
    const std::string wanted(token);
    auto same = [](char a, char b) {
        // The casts are needed because std::tolower is undefined for negative values other than
        // EOF, which a plain char above 127 can be.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    std::size_t at = 0;
    for (;;) {
        const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                                       wanted.begin(), wanted.end(), same);
        if (found == text.end())
            return;
        const std::size_t index = static_cast<std::size_t>(found - text.begin());
        text.replace(index, wanted.size(), with);
        // Goes on behind the inserted text, so a replacement that itself contains the token is not
        // replaced again without end.
        at = index + with.size();
    }
}

// A game name's last part, without its folder or prefix ("save:").
VoskString BaseName(const VoskString& name)
{
    const std::string whole = name.GetChars();
    // Whichever separator comes last decides: "save:one" is cut at index 4 and gives "one", and
    // "a/b:c" gives "c". A name without any is returned whole.
    const std::size_t cut = whole.find_last_of("/\\:");
    return VoskString(cut == std::string::npos ? whole.c_str() : whole.substr(cut + 1).c_str());
}

// A folder as the player is shown it: without its closing slash, the home
// folder as "$HOME" ("." for none). Not "~": a label breaks its lines there.
std::string ShownFolder(const VoskString& folder)
{
    std::string shown = folder.GetChars();
    // The size test keeps the root folder "/" from becoming empty.
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    if (shown.empty())
        return ".";
    // An unset HOME becomes an empty string, since a std::string must not be built from a null
    // pointer.
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    // The character after the prefix must be a slash or the end. With HOME "/home/me",
    // "/home/me/game" becomes "$HOME/game", but "/home/media" stays, as its character at index 8
    // is 'd'. A home of "/" is never shortened.
    if (home.size() > 1 && shown.compare(0, home.size(), home) == 0 &&
        (shown.size() == home.size() || shown[home.size()] == '/'))
        shown = "$HOME" + shown.substr(home.size());
    return shown;
}

} // namespace

CWinMemoryCard::CWinMemoryCard(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinMemoryCard"), VoskString("PupMemoryCard.nif")),
      m_kInfo(VoskString("LblInfo"))
{
    if (CApplication* app = CardApp())
        if (CVoskIniFile* settings = app->GetMainSettings()) {
            // ShowMessage picks among these three: the first is for timed messages, the second for
            // progress messages, and the third is the delay before an acknowledgement or question
            // accepts its answer.
            m_fMessageTime = settings->GetFloat("MemoryCardPC", "MessageTime", 3.0f);
            m_fActionMessageTime = settings->GetFloat("MemoryCardPC", "ActionMessageTime", 3.0f);
            m_fActionDelayTime = settings->GetFloat("MemoryCardPC", "ActionDelayTime", 1.0f);
        }
}

CWinMemoryCard::~CWinMemoryCard() = default;

// Has to be called before the FetchCard state runs: FetchCard prefers this card to the manager's,
// and once it holds a card it does not look again.
void CWinMemoryCard::SetCard(CVoskMemoryCard* card) { m_spGivenCard = card; }

void CWinMemoryCard::BindControls() { BindControl(m_kInfo); }

CVoskMenuControlLabel* CWinMemoryCard::GetInfoLabel() const
{
    return m_kInfo.GetControlAs<CVoskMenuControlLabel>();
}

// Looked up afresh at each call and null when the application or a manager of this class is not
// there, so each caller tests it.
CAppDataManager* CWinMemoryCard::Data() const
{
    CApplication* app = CardApp();
    return dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
}

const VoskString& CWinMemoryCard::SavePath()
{
    // Worked out at the first call that finds a data manager and then kept, so loading, saving and
    // the Exists check all use the same path. Until then the path is left as it is and a later
    // call tries again.
    if (!m_bSavePathKnown)
        if (CAppDataManager* data = Data()) {
            m_sSavePath = SavedGamePath(data->GetGameData());
            m_bSavePathKnown = true;
        }
    return m_sSavePath;
}

// Clears what the last run left of its message, answer and files kept aside. The card and its
// measured save size are not touched, so FetchCard returns at once if a card is already held. The
// mode must be set before this, as it decides on the first message.
void CWinMemoryCard::OnActivate()
{
    SetLabelText(GetInfoLabel(), VoskString());
    m_iPending = MESSAGE_NONE;
    m_bAnswered = false;
    m_iAnswer = -1;
    m_bKeptAside = false;
    m_sKeptAs = VoskString();
    m_sBackupKeptAs = VoskString();
    m_iKeptAsideText = 0;
    // The start-up shows its text at once, before the first Step. FetchCard clears this message
    // when it gets a card, and the state's own move then shows the text anew.
    if (m_iMode == MODE_STARTUP_LOAD)
        ShowMessage(MESSAGE_TIMED, kTextCheckingCard);
    m_eState = State::FetchCard;
}

// Only records the choice, 0 for accept and 1 for back; UpdateMessage acts on it once the
// message's delay is over. Other actions change nothing but also return true.
bool CWinMemoryCard::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        m_bAnswered = true;
        m_iAnswer = 0;
    } else if (action == CAppMenuLevel::ACTION_ID_BACK) {
        m_bAnswered = true;
        m_iAnswer = 1;
    }
    return true;
}

VoskString CWinMemoryCard::ComposeText(std::int32_t id) const
{
    static const VoskString s_kNone;
    CAppDataManager* data = Data();
    const VoskString& cardText = data ? data->GetMemoryCardTexts().GetShownText(id) : s_kNone;
    const CVoskLanguage& texts = CVoskLanguage::GetInstance();
    // Ids above kLastCardTextId come from the language texts if there is one that is not empty;
    // all others, and those without such a text, use the card texts.
    const VoskString& text =
        id > kLastCardTextId && texts.GetText(id).GetLength() > 0 ? texts.GetText(id) : cardText;
    std::string composed(text.GetChars());
    const std::string name = data ? data->GetGameData().GetFileName().GetChars() : "";
    // Each pass runs over the result of the one before, so a token inside an inserted name is
    // replaced too if its own pass is still to come.
    ReplaceToken(composed, "#NAME_OF_GAME#", name);
    ReplaceToken(composed, "#BACKUP_OF_GAME#", CVoskMemoryCardPC::BackupName(name.c_str()));
    ReplaceToken(composed, "#FOLDER_OF_GAME#", ShownFolder(AppGetSettingsFolder()));
    ReplaceToken(composed, "#BACKUP_KEPT_AS#", m_sBackupKeptAs.GetChars());
    ReplaceToken(composed, "#KEPT_AS#", m_sKeptAs.GetChars());
    // Whole units of 1024 bytes plus one, so the size is not understated: 5000 bytes give 4 + 1 =
    // 5, and exactly 4096 also give 5.
    ReplaceToken(composed, "#SIZE_OF_SAVEGAME#", std::to_string(m_iSaveSize / 1024 + 1));
    ReplaceToken(composed, "#NUMBER_OF_SLOT#", "1");
    return VoskString(composed.c_str());
}

// Starts a message of the given kind and makes it the pending one. The text is composed here and
// now, so the names of files kept aside must be stored before the call, as TakeLoad does.
void CWinMemoryCard::ShowMessage(std::int32_t kind, std::int32_t id)
{
    // Wiped first, so that a button pressed during the last message does not answer this one.
    m_iAnswer = -1;
    m_iDefaultAnswer = -1;
    m_bAnswered = false;
    // Unattended, no message takes time. Otherwise progress and timed messages have their own
    // length, and the remaining kinds get the short delay before an answer counts.
    m_kTimer.Restart(m_bUnattended              ? 0.0f
                     : kind == MESSAGE_PROGRESS ? m_fActionMessageTime
                     : kind == MESSAGE_TIMED    ? m_fMessageTime
                                                : m_fActionDelayTime);
    // Has to follow the reset above. Unattended, every question gets the first choice, which
    // includes those about formatting and overwriting.
    if (m_bUnattended && (kind == MESSAGE_ACKNOWLEDGE || kind == MESSAGE_QUESTION)) {
        m_bAnswered = true;
        m_iAnswer = 0;
    }
    m_iPending = kind;
    if (kind == MESSAGE_PROGRESS)
        m_bOperationComplete = false;
    m_iMessageId = id;
    SetLabelText(GetInfoLabel(), ComposeText(id));
    // The start-up's window is first seen with its first question or notice.
    if (!IsShownOnOpen() && (kind == MESSAGE_ACKNOWLEDGE || kind == MESSAGE_QUESTION))
        TakeCaptureOnOpen(GetName());
    // The hints follow the kind: an acknowledgement offers accept alone, a question both choices,
    // and the other kinds neither, as they end by themselves.
    if (kind == MESSAGE_ACKNOWLEDGE) {
        SetNavigationHint(HINT_ACCEPT, true, 1035);
        SetNavigationHintText(HINT_CANCEL, false, VoskString());
    } else if (kind == MESSAGE_QUESTION) {
        SetNavigationHint(HINT_ACCEPT, true, 1005);
        SetNavigationHint(HINT_CANCEL, true, 1006);
    } else {
        SetNavigationHintText(HINT_ACCEPT, false, VoskString());
        SetNavigationHintText(HINT_CANCEL, false, VoskString());
    }
}

void CWinMemoryCard::DoUpdate()
{
    // Keeps the window alive to the end of this call, even if closing it in Step lets go of the
    // last other reference.
    CVoskRCPtr<CWinMemoryCard> self(this);
    CAppStateWindow::DoUpdate();
    if (GetWindowState() == WINDOW_OPEN && m_eState != State::None && m_eState != State::Finished) {
        if (m_spCard.IsValid()) {
            // Once set, it stays set when the card later reports no change, until the Exchanged
            // condition takes it or a new operation clears it.
            m_bCardExchanged = m_bCardExchanged || !m_spCard->IsUnchanged();
            // A replaced card breaks off the dialogue wherever it is and starts again at its
            // check. The return keeps UpdateMessage and Step from working on the new message in
            // this frame.
            if (m_spCard->WasReplaced()) {
                // Remembered only in the saving modes, where the Save state then asks before it
                // writes to another card.
                if (m_iMode >= MODE_SAVE_ASK && m_iMode <= MODE_RESET_SAVE)
                    m_bCardReplaced = true;
                ShowMessage(MESSAGE_TIMED, kTextCheckingCard);
                m_eState = State::CardChecked;
                return;
            }
        }
        // Messages come first, so a state waiting for one can move on in the frame in which it
        // ends.
        UpdateMessage();
        Step();
    }
    if (m_eState == State::Finished) {
        // Finished, the window still hides; at boot nobody else updates the
        // menu level, in the menus the owner has done so this frame already.
        CAppMenuLevel* level = GetMenuLevel();
        const CVoskGameFrameContext frame = AppFrameContext();
        // A level that already carries this frame's time has been updated, and a second update in
        // the same frame is avoided.
        if (level && level->GetFrameTime() != frame.m_fTime) {
            // Holds the level through its own update, which might otherwise drop the last
            // reference to it.
            CVoskRCPtr<CAppMenuLevel> hold(level);
            CVoskGameFrameContext context = frame;
            context.m_pkLevel = level;
            level->Update(context);
        }
    }
}

// Decides whether the message on show is over and then sets m_iPending to MESSAGE_NONE, which is
// what the waiting rows look for. The answer stays in m_iAnswer for the state that follows.
void CWinMemoryCard::UpdateMessage()
{
    const float now = AppFrameContext().m_fTime;
    const auto expired = [&] { return !UpdateFadeTimer(m_kTimer, now); };
    switch (m_iPending) {
    case MESSAGE_PROGRESS:
        // The card is asked until it first says that it is complete; after that the flag stands
        // while the message runs out its time.
        if (!m_bOperationComplete && !m_bCardExchanged && m_spCard.IsValid() &&
            m_spCard->IsOperationComplete())
            m_bOperationComplete = true;
        // A changed card ends the wait at once. SaveDone, LoadDone and FormatDone then take the
        // latch and report a failure instead of a success.
        if (m_bCardExchanged)
            m_bOperationComplete = true;
        // A finished operation still shows its message for the full time, so that it can be read,
        // unless the card has gone.
        if (m_bCardExchanged ||
            (m_bOperationComplete && (expired() || !m_spCard.IsValid() || !m_spCard->IsPresent())))
            m_iPending = MESSAGE_NONE;
        break;
    case MESSAGE_ACKNOWLEDGE:
        // Either button will do, but not before the delay is over; a press made during the delay
        // is kept and counts then.
        if (expired() && m_bAnswered) {
            if (m_iAnswer == 0)
                PlayConfirmSound();
            else
                PlayCancelSound();
            m_iPending = MESSAGE_NONE;
        }
        break;
    case MESSAGE_TIMED:
        if (expired())
            m_iPending = MESSAGE_NONE;
        break;
    case MESSAGE_QUESTION:
        // Needs one of the two choices, so an unanswered question, at -1, stays up however long it
        // takes.
        if (expired() && (m_iAnswer == 0 || m_iAnswer == 1)) {
            if (m_iAnswer == 0)
                PlayConfirmSound();
            else
                PlayCancelSound();
            m_iPending = MESSAGE_NONE;
        } else if (m_iDefaultAnswer >= 0 && m_spCard.IsValid() && !m_spCard->IsPresent()) {
            // A question with a default takes it when the card goes. Without
            // one the player's answer stands: wiping it would leave the
            // question "go on without saving?", asked because there is no
            // card, unanswerable for as long as there is none.
            m_iAnswer = m_iDefaultAnswer;
        }
        break;
    default:
        break;
    }
}

// Carries out at most one move per call, so a chain of states that do not wait takes one frame for
// each.
void CWinMemoryCard::Step()
{
    const SState* row = FindState(m_eState);
    if (!row)
        return;
    // Runs before the wait test and therefore again in each waiting frame, so such an action must
    // bear being repeated. Only the action is passed on, without a message or next state.
    if (row->pre != Act::None)
        Take(row->pre, kNone, 0, State::None);
    if (row->wait && m_iPending != MESSAGE_NONE)
        return;
    // Order matters, because some conditions change something when asked. The second is not asked
    // if the first fails, and nothing after the chosen move is asked at all, so latches there stay
    // set.
    for (const SMove& move : row->moves)
        if (Holds(move.a) && Holds(move.b)) {
            Take(move.act, move.kind, move.text, move.next);
            return;
        }
}

// Not a pure test: Exchanged and KeptAside clear their latch, and ReadSave reads the save into the
// game data. Asking one of these twice can give two different answers.
bool CWinMemoryCard::Holds(Cond cond)
{
    CVoskMemoryCard* card = m_spCard.Get();
    switch (cond) {
    case Cond::Always:
        return true;
    case Cond::Mode0:
    case Cond::Mode1:
    case Cond::Mode2:
    case Cond::Mode3:
    case Cond::Mode4:
        // Mode3 minus Mode0 is 3, so it holds when m_iMode is 3.
        return m_iMode == static_cast<std::int32_t>(cond) - static_cast<std::int32_t>(Cond::Mode0);
    case Cond::Present:
        return card && card->IsPresent();
    // The exact opposite of Present: having no card object at all counts as not present.
    case Cond::NotPresent:
        return !card || !card->IsPresent();
    case Cond::Yes:
        return m_iAnswer == 0;
    case Cond::Formatted:
        return card && card->IsFormatted();
    case Cond::NotFormatted:
        return !card || !card->IsFormatted();
    case Cond::Exchanged: {
        const bool was = m_bCardExchanged;
        m_bCardExchanged = false;
        return was;
    }
    case Cond::Room:
        return HasRoom();
    // In the Save state this query comes right before NotFound, which reads the card's last error;
    // another card call between the two could change that error.
    case Cond::Exists: {
        CAppDataManager* data = Data();
        const CAppGameData* game = data ? &data->GetGameData() : nullptr;
        return card && game &&
               card->Exists(SavePath().GetChars(), game->GetSaveParameterA(), game->GetSaveParameterB());
    }
    case Cond::Replaced:
        return m_bCardReplaced;
    case Cond::NotReplaced:
        return !m_bCardReplaced;
    case Cond::NotFound:
        return card && card->GetLastError() == CVoskMemoryCard::ERROR_NOT_FOUND;
    // Without game data or a save path there is nowhere to save, and the window finishes. With
    // saving turned off, only a replaced card that is present leads on, and the move then turns
    // saving back on.
    case Cond::MaySave: {
        CAppDataManager* data = Data();
        if (!data || SavePath().IsEmpty())
            return false;
        return data->GetMenuData().IsSaveEnabled() || (card && card->IsPresent() && m_bCardReplaced);
    }
    case Cond::NoBuffer:
        return !m_kFetch.m_pkSave;
    case Cond::ReadSave:
        return ReadHeldSave();
    case Cond::KeptAside: {
        const bool was = m_bKeptAside;
        m_bKeptAside = false;
        return was;
    }
    }
    return false;
}

bool CWinMemoryCard::HasRoom()
{
    CVoskMemoryCard* card = m_spCard.Get();
    if (!card)
        return false;
    // The error of the space query itself.
    const std::uint32_t free = card->GetFreeSpace();
    // The size must be smaller than the free space, not equal: 5000 bytes need at least 5001 free.
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    return card->GetLastError() == CVoskMemoryCard::ERROR_NONE && m_iSaveSize >= 0 &&
           static_cast<std::uint32_t>(m_iSaveSize) < free;
}

// Carries out one move: the action, then the message, then the change of state. The shared steps
// return early because they set their own message and state.
void CWinMemoryCard::Take(Act act, std::int32_t kind, std::int32_t text, State next)
{
    switch (act) {
    case Act::Finish:
        Finish();
        return;
    case Act::NoCard:
        NoCard();
        return;
    case Act::Save:
        StartSaving();
        return;
    case Act::Load:
        StartLoading();
        return;
    case Act::Format:
        StartFormatting();
        return;
    // Saving is turned on first because the player has just agreed to a new save or to another
    // card.
    case Act::EnableAndSave:
        if (CAppDataManager* data = Data())
            data->GetMenuData().SetSaveEnabled(true);
        StartSaving();
        return;
    case Act::DisableAndFinish:
        if (CAppDataManager* data = Data())
            data->GetMenuData().SetSaveEnabled(false);
        Finish();
        return;
    case Act::TellLoaded:
        // A file kept aside is told before the game goes on, so that the
        // start-up's window shows it.
        if (m_iKeptAsideText != 0)
            ShowMessage(MESSAGE_ACKNOWLEDGE, m_iKeptAsideText);
        else
            ShowMessage(MESSAGE_TIMED, kTextLoaded);
        m_eState = State::LoadedTold;
        return;
    case Act::TellLoadFailed:
        ShowMessage(MESSAGE_ACKNOWLEDGE, m_iKeptAsideText != 0 ? m_iKeptAsideText : kTextLoadFailed);
        m_eState = State::LoadFailedTold;
        return;
    case Act::EnableSaving:
        if (CAppDataManager* data = Data())
            data->GetMenuData().SetSaveEnabled(true);
        break;
    // Comes before the move to Save, so that what gets written is the fresh game.
    case Act::ResetGame:
        if (CAppDataManager* data = Data())
            data->GetGameData().ResetToDefaults(data->GetDatabase());
        break;
    case Act::FreeBuffer:
        m_pkSave.reset();
        m_kFetch = SSavedGameFetch();
        break;
    case Act::ClearReplaced:
        m_bCardReplaced = false;
        break;
    case Act::FetchCard:
        FetchCard();
        break;
    // Repeated in each frame while the checking message is up, and run before MaySave looks at the
    // menu data. The other modes leave the game data alone.
    case Act::InitGameData:
        if (m_iMode == MODE_STARTUP_LOAD)
            if (CApplication* app = CardApp())
                app->InitializeGameData();
        break;
    case Act::None:
        break;
    }
    // With kNone the message on show is left as it is, and with State::None so is the state.
    if (kind != kNone)
        ShowMessage(kind, text);
    if (next != State::None)
        m_eState = next;
}

void CWinMemoryCard::FetchCard()
{
    // Card and save size are taken once and kept for later activations of the window.
    if (m_spCard.IsValid())
        return;
    m_spCard = m_spGivenCard.IsValid() ? m_spGivenCard.Get() : CVoskMemoryCardManager::GetCard(0);
    if (m_spCard.IsNull())
        return;
    // A throwaway save: the game data is written into it only so that the card can tell its size,
    // which HasRoom and the message texts use.
    std::unique_ptr<CVoskSaveGame> measure(m_spCard->CreateSaveGame());
    m_bCardReplaced = m_spCard->WasReplaced();
    if (CAppDataManager* data = Data(); data && measure) {
        data->GetGameData().Write(*measure);
        std::uint32_t size = 0;
        // Limited to the largest signed value, because a size such as 0x80000000 would turn
        // negative in the cast.
        if (m_spCard->GetSaveGameSize(*measure, size))
            m_iSaveSize = static_cast<std::int32_t>(std::min<std::uint32_t>(size, 0x7FFFFFFF));
    }
    // Ends the message from OnActivate; the state's own move then shows a new one.
    m_iPending = MESSAGE_NONE;
}

// Frees both buffers and closes the window. DoUpdate, which gets here through Step, sees the
// Finished state in the same call and goes on to its menu level update.
void CWinMemoryCard::Finish()
{
    m_pkSave.reset();
    m_kFetch = SSavedGameFetch();
    m_eState = State::Finished;
    Close();
}

// At start-up two messages follow each other, the second one telling that nothing will be saved,
// and then the card is checked again. In the other modes there is one notice, after which mode 1
// finishes and the rest check again.
void CWinMemoryCard::NoCard()
{
    if (m_iMode == MODE_STARTUP_LOAD) {
        ShowMessage(MESSAGE_TIMED, kTextNoCardInSlot);
        m_eState = State::NoCardInSlotTold;
    } else {
        ShowMessage(MESSAGE_ACKNOWLEDGE, kTextNoCard);
        m_eState = State::NoCardTold;
    }
}

void CWinMemoryCard::StartSaving()
{
    // Forgets earlier changes, so that SaveDone fails only for a card changed during this save.
    m_bCardExchanged = false;
    CAppDataManager* data = Data();
    CVoskMemoryCard* card = m_spCard.Get();
    // The buffer stays until the card's operation is complete.
    m_pkSave.reset();
    if (data && card)
        m_pkSave = WriteSavedGame(*card, data->GetGameData(), data->GetDatabase(), SavePath().GetChars());
    // No buffer means that the save could not be started, and the failure is told without passing
    // through Saving.
    if (m_pkSave) {
        ShowMessage(MESSAGE_PROGRESS, kTextSaving);
        m_eState = State::Saving;
    } else {
        ShowMessage(MESSAGE_ACKNOWLEDGE, kTextSaveFailed);
        m_eState = State::SaveFailedTold;
    }
}

void CWinMemoryCard::StartLoading()
{
    m_bCardExchanged = false;
    // A save still held from an earlier fetch is not fetched again; LoadDone goes on with it at
    // once, without a progress message.
    if (m_kFetch.m_pkSave) {
        m_eState = State::LoadDone;
        return;
    }
    CAppDataManager* data = Data();
    CVoskMemoryCard* card = m_spCard.Get();
    m_kFetch =
        data && card ? FetchSavedGame(*card, data->GetGameData(), SavePath().GetChars()) : SSavedGameFetch();
    // The buffer only shows that a save was fetched. It is read into the game data later, in
    // LoadDone, when the progress message is over.
    if (m_kFetch.m_pkSave) {
        ShowMessage(MESSAGE_PROGRESS, kTextLoading);
        m_eState = State::Loading;
    } else if (data && card && !m_kFetch.m_bSaved) {
        // No save: a backup that does not load is told and kept aside.
        TakeLoad(
            ReadSavedGame(*card, m_kFetch, data->GetGameData(), data->GetDatabase(), SavePath().GetChars()));
        // TakeLoad has to run before this, since it sets both the text id and the names put into
        // the text.
        if (m_iKeptAsideText != 0)
            ShowMessage(MESSAGE_ACKNOWLEDGE, m_iKeptAsideText);
        else
            ShowMessage(m_iMode == MODE_LOAD ? MESSAGE_ACKNOWLEDGE : MESSAGE_TIMED, kTextNoSaveFound);
        // Loading on request ends here, while the start-up goes on to offer a new save.
        m_eState = m_iMode == MODE_LOAD ? State::NoSaveToLoadTold : State::NoSaveFoundTold;
    } else {
        // A save that loads from neither its file nor its backup: told and
        // kept aside now.
        if (data && card)
            TakeLoad(ReadSavedGame(*card, m_kFetch, data->GetGameData(), data->GetDatabase(),
                                   SavePath().GetChars()));
        // Uses the shared step, which prefers the text about files kept aside to the general one.
        Take(Act::TellLoadFailed, kNone, 0, State::None);
    }
}

void CWinMemoryCard::StartFormatting()
{
    m_bCardExchanged = false;
    // True here only means that formatting has begun: UpdateMessage waits for it to complete, and
    // FormatDone checks that the card is now formatted.
    if (m_spCard.IsValid() && m_spCard->Format()) {
        ShowMessage(MESSAGE_PROGRESS, kTextFormatting);
        m_eState = State::Formatting;
    } else {
        ShowMessage(MESSAGE_ACKNOWLEDGE, kTextFormatFailed);
        m_eState = State::FormatFailedTold;
    }
}

bool CWinMemoryCard::ReadHeldSave()
{
    CAppDataManager* data = Data();
    // Lacking any of the three, the fetched save is dropped and the load counts as failed.
    if (!m_kFetch.m_pkSave || !data || !m_spCard.IsValid()) {
        m_kFetch = SSavedGameFetch();
        return false;
    }
    return TakeLoad(
        ReadSavedGame(*m_spCard, m_kFetch, data->GetGameData(), data->GetDatabase(), SavePath().GetChars()));
}

// Stores what the load did with the files, for the messages and the KeptAside condition, and tells
// whether the game was read. A read from the backup counts as a success.
bool CWinMemoryCard::TakeLoad(const SSavedGameLoad& load)
{
    // A latch that LoadFailedTold takes to offer a new save; names and text id may be set without
    // it, when only one of the files was moved.
    m_bKeptAside = load.m_bAllKeptAside;
    m_sKeptAs = BaseName(load.m_kMovedTo);
    m_sBackupKeptAs = BaseName(load.m_kBackupMovedTo);
    m_iKeptAsideText = KeptAsideText(load);
    if (!load.m_kMessage.IsEmpty())
        VoskTellPlayer(load.m_kMessage.GetChars());
    return load.m_eResult == SSavedGameLoad::READ || load.m_eResult == SSavedGameLoad::READ_FROM_BACKUP;
}

// Chooses the text from which files were moved and what was read: a moved save with
// READ_FROM_BACKUP gives kTextKeptAsideBackupLoaded. With nothing moved the result is 0, which
// callers take as a sign to use their usual text.
std::int32_t CWinMemoryCard::KeptAsideText(const SSavedGameLoad& load) const
{
    const bool save = !load.m_kMovedTo.IsEmpty(), backup = !load.m_kBackupMovedTo.IsEmpty();
    // Tested first, because the single-file cases below would hold for two moved files as well.
    if (save && backup)
        return kTextBothKeptAside;
    if (save)
        return load.m_eResult == SSavedGameLoad::READ_FROM_BACKUP ? kTextKeptAsideBackupLoaded
                                                                  : kTextKeptAsideNothingLoaded;
    if (backup)
        return load.m_eResult == SSavedGameLoad::READ ? kTextBackupKeptAside : kTextNoSaveBackupKeptAside;
    return 0;
}
