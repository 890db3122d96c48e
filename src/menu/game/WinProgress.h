// The progress screen: how much of the game the saved game has completed and
// how long it has been played, and a reset that starts the saved game over
// (asked first, then saved through the memory-card window). The labels
// follow the card: taking it out shows "-" from the next frame on.
#pragma once

#include "foundation/VoskRC.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMemoryCard;
class CWinMemoryCard;

class CWinProgress : public CAppStateWindow {
public:
    // The card as the screen finds it (kept in the menu data).
    enum CardStatus : std::int32_t {
        CARD_NONE = 0,
        CARD_NO_SAVED_GAME = 1,
        CARD_SAVED_GAME = 2,
    };

    explicit CWinProgress(CAppStateMenuBase* owner);
    ~CWinProgress() override;

    // The window's start, then a memory-card window of the same owner with
    // its scene loaded.
    void OnStart() override;
    // The window's stop; the memory-card window goes.
    void OnStop() override;
    void BindControls() override;
    void RegisterEvents() override;
    void OnShowEnd() override;
    // Fills the two labels from the saved game, or "-" without one.
    void OnActivate() override;
    // A yes resets the saved game and asks for the save.
    void OnPopupResult(std::uint32_t answer) override;
    // Follows the card each frame while idle, and runs a pending save.
    void DoUpdate() override;
    bool OnActionPressed(std::int32_t) override { return false; }
    // Back closes the screen.
    bool OnActionReleased(std::int32_t action) override;

    // The card to use in place of card 0 (also given to the memory-card
    // window).
    void SetCard(CVoskMemoryCard* card);
    // Asks the card and stores the answer in the menu data.
    std::int32_t UpdateCardStatus();

    std::int32_t GetShownStatus() const { return m_iShownStatus; }
    bool IsSavePending() const { return m_bSavePending; }
    CWinMemoryCard* GetCardWindow() const;

private:
    void OnReset(CVoskMenuNode*);
    CVoskMemoryCard* Card() const;

    CVoskMenuControlField m_kReset;
    CVoskMenuControlField m_kCompleted;
    CVoskMenuControlField m_kTimePlayed;
    CVoskRCPtr<CWinMemoryCard> m_spCardWindow;
    CVoskRCPtr<CVoskMemoryCard> m_spCard;
    std::int32_t m_iShownStatus = CARD_NONE;
    bool m_bSavePending = false;
    // The memory-card window runs the save, with saving switched on.
    bool m_bSaving = false;
    bool m_bSavedSaveEnabled = true;
};
