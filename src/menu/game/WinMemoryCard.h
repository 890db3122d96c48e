// The memory-card pop-up: the one way the saved game reaches the card. At
// start-up it loads the saved game (mode 0), in the menus it saves it (mode
// 3), asks before loading (1), before overwriting (2) or resets and saves
// (4). It shows one message at a time in its label "LblInfo" (timed,
// progress, acknowledge or question), drawn like every pop-up (whoever runs
// it unseen, as the boot may, does not render it), and walks a table of
// states: each state waits for its message or not, then takes the first of
// its moves whose conditions hold. The card is card 0 of the card manager
// unless one is given; the saved game lives in the player's settings folder
// ("save:"), and without one the window does as with saving switched off.
// A save that does not read is told to the player and, where the card can,
// kept aside under another name, so that a new one can be made without
// losing it.
#pragma once

#include "foundation/VoskFadeTimer.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "gamedata/SavedGameFile.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <memory>

class CAppDataManager;
class CVoskMemoryCard;
class CVoskMenuControlLabel;
class CVoskSaveGame;

class CWinMemoryCard : public CAppStateWindow {
public:
    enum Mode : std::int32_t {
        MODE_STARTUP_LOAD = 0,
        MODE_LOAD = 1,
        MODE_SAVE_ASK = 2,
        MODE_SAVE = 3,
        MODE_RESET_SAVE = 4,
    };
    enum Message : std::int32_t {
        MESSAGE_NONE = 0,
        MESSAGE_PROGRESS = 1,
        MESSAGE_ACKNOWLEDGE = 2,
        MESSAGE_TIMED = 3,
        MESSAGE_QUESTION = 4,
    };
    static constexpr std::int32_t kStateFinished = 55;
    // Ids above this are texts of the language table, the others of the
    // memory-card table.
    static constexpr std::int32_t kLastCardTextId = 100000;
    // The texts the window shows (the ids of their tables).
    enum Text : std::int32_t {
        // The memory-card table's.
        kTextNoCardNoSaving = 201,
        kTextNoRoom = 202,
        kTextAskFormat = 301,
        kTextSaveFailed = 309,
        kTextSaving = 311,
        kTextAskSaveOnOtherCard = 312,
        kTextSaved = 313,
        kTextNoSaveFound = 401,
        kTextNotFormatted = 402,
        kTextNoCard = 403,
        kTextLoadFailed = 406,
        kTextLoading = 407,
        kTextLoaded = 408,
        // A file that did not read, kept aside where it was ("#KEPT_AS#",
        // "#BACKUP_KEPT_AS#"), and what was read in its place.
        kTextKeptAsideBackupLoaded = 409,  // the save kept aside, its backup loaded
        kTextBackupKeptAside = 410,        // its backup kept aside, the save loaded
        kTextKeptAsideNothingLoaded = 411, // the save kept aside, no backup loaded
        kTextNoSaveBackupKeptAside = 412,  // no save, its backup kept aside
        kTextBothKeptAside = 413,          // the save and its backup kept aside
        kTextCheckingCard = 601,
        kTextFormatting = 803,
        kTextFormatted = 806,
        kTextFormatFailed = 807,
        // The language table's.
        kTextContinueWithoutSaving = 100001,
        kTextAskNewSave = 100002,
        kTextProgressKept = 100003,
        kTextNoCardInSlot = 100004,
        kTextNoRoomContinueWithoutSaving = 100005,
        kTextAskStartOverOverwrite = 100007,
        kTextAskLoad = 100008,
        kTextAskOverwrite = 100009,
        kTextAskStartOverNewSave = 100010,
    };

    explicit CWinMemoryCard(CAppStateMenuBase* owner);
    ~CWinMemoryCard() override;

    // Callers set the mode before they show the window.
    void SetMode(std::int32_t mode) { m_iMode = mode; }
    std::int32_t GetMode() const { return m_iMode; }
    // The card to use in place of card 0 (taken when the window first runs).
    void SetCard(CVoskMemoryCard* card);
    // For a run nobody watches: every message goes at once and every
    // question and acknowledgement takes the first choice.
    void SetUnattended(bool unattended) { m_bUnattended = unattended; }

    // The window base's update, then the message and the state's step while
    // open; once finished, the menu level's update when its owner did not
    // update it this frame (the hide still has to run at boot).
    void DoUpdate() override;
    void BindControls() override;
    // Empties the message; mode 0 shows its first message; state 0.
    void OnActivate() override;
    bool OnActionPressed(std::int32_t) override { return false; }
    // Select answers the first choice, back the second; every released action
    // is taken.
    bool OnActionReleased(std::int32_t action) override;
    // The start-up's card window is drawn only while it asks the player.
    bool IsShownOnOpen() const override { return m_iMode != MODE_STARTUP_LOAD; }
    // Presses count while a question or a notice waits for its answer; one
    // made while the card works or a message goes by itself is kept for the
    // screen after the card. A question about the saved game is answered only
    // by a press made while it is asked, never by a kept one.
    bool TakesInput() const override
    {
        return m_iPending == MESSAGE_ACKNOWLEDGE || m_iPending == MESSAGE_QUESTION;
    }
    bool TakesKeptPress() const override { return false; }

    std::int32_t GetState() const { return static_cast<std::int32_t>(m_eState); }
    std::int32_t GetPendingMessage() const { return m_iPending; }
    // The id of the message shown last (0 before any).
    std::int32_t GetMessageId() const { return m_iMessageId; }
    std::int32_t GetSaveSize() const { return m_iSaveSize; }
    CVoskMenuControlLabel* GetInfoLabel() const;
    // The text of a message id with its tokens replaced: "#NAME_OF_GAME#" the
    // saved game's file name, "#BACKUP_OF_GAME#" its backup's,
    // "#FOLDER_OF_GAME#" the folder they are in, "#KEPT_AS#" and
    // "#BACKUP_KEPT_AS#" the names the last load kept an unreadable save and
    // backup under, "#SIZE_OF_SAVEGAME#" and "#NUMBER_OF_SLOT#".
    VoskString ComposeText(std::int32_t id) const;

    // What a state's step may ask and do (the state table is built of them).
    enum class Cond : std::uint8_t;
    enum class Act : std::uint8_t;
    enum class State : std::int32_t;

protected:
    // Shows a message of that kind and text id (replacing the one shown).
    virtual void ShowMessage(std::int32_t kind, std::int32_t id);

private:
    void UpdateMessage();
    void Step();
    bool Holds(Cond cond);
    // A move of the table: an action, then a message and the next state.
    void Take(Act act, std::int32_t kind, std::int32_t text, State next);
    void Finish();
    void NoCard();
    void StartSaving();
    void StartLoading();
    void StartFormatting();
    void FetchCard();
    // Reads the fetched save into the game data and lets go of it; true when
    // the game data took it (or its backup).
    bool ReadHeldSave();
    // Tells the player what a load says and notes a save kept aside; true
    // when the game data took a save.
    bool TakeLoad(const SSavedGameLoad& load);
    // The message of the last load's files kept aside (0: none kept).
    std::int32_t KeptAsideText(const SSavedGameLoad& load) const;
    bool HasRoom();

    CAppDataManager* Data() const;
    // The saved game's prefixed name on the card; empty without a place.
    const VoskString& SavePath();

    CVoskMenuControlField m_kInfo;
    State m_eState = static_cast<State>(-1);
    bool m_bCardExchanged = false;
    std::int32_t m_iMode = MODE_STARTUP_LOAD;
    CVoskRCPtr<CVoskMemoryCard> m_spCard;
    CVoskRCPtr<CVoskMemoryCard> m_spGivenCard;
    // The buffer of a save the card is writing.
    std::unique_ptr<CVoskSaveGame> m_pkSave;
    // The saved game loaded from the card and not yet read.
    SSavedGameFetch m_kFetch;
    std::int32_t m_iSaveSize = 0;
    bool m_bCardReplaced = false;
    bool m_bOperationComplete = true;
    std::int32_t m_iAnswer = -1;
    std::int32_t m_iDefaultAnswer = -1;
    bool m_bAnswered = false;
    VoskFadeTimer m_kTimer;
    std::int32_t m_iPending = MESSAGE_NONE;
    std::int32_t m_iMessageId = 0;
    float m_fMessageTime = 3.0f;
    float m_fActionMessageTime = 3.0f;
    float m_fActionDelayTime = 1.0f;
    VoskString m_sSavePath;
    bool m_bSavePathKnown = false;
    bool m_bUnattended = false;
    // Every unreadable file (save, backup) was moved out of the way (taken
    // by the step after its message).
    bool m_bKeptAside = false;
    // What the last load kept aside: the names the save and its backup now
    // have (empty: not kept aside), and the message that says so (0: none).
    VoskString m_sKeptAs;
    VoskString m_sBackupKeptAs;
    std::int32_t m_iKeptAsideText = 0;
};
