// Cheats: ten fixed sequences of presses of six cheat buttons (F1 to F6 on
// the keyboard). A completed sequence acts at once on the data in memory and
// plays "CHEATER": five unlock content in the saved game, five request the
// outcome of the current or next race in the league data. The cheat handler
// runs in the front-end menus and for the whole of a race.
#pragma once

#include "app/input/AppActionHandler.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class CAppDataManager;

// One cheat: its button sequence and how far it has been typed.
class CAppCheat : public CVoskObjectNoCopy {
public:
    // Plays a sound type once (the sound engine's one-shot by default).
    using SoundPlayer = std::function<void(const char* type)>;

    // The cheat's effect; the base does nothing.
    virtual void Execute() {}
    virtual ~CAppCheat();
    // One press: the next button of the code moves the cheat on (the last
    // one performs it and plays "CHEATER", and the cheat starts again); a
    // wrong button starts it again, one press in when it is the code's first.
    void Feed(std::int32_t buttonId);

    const CVoskArray<std::int32_t>& GetCode() const { return m_aCode; }
    std::int32_t GetProgress() const { return m_iProgress; }
    void SetSoundPlayer(SoundPlayer player) { m_kPlaySound = std::move(player); }

protected:
    // data: what the cheat acts on (null: the application's data manager).
    CAppCheat(CAppDataManager* data, std::span<const std::int32_t> code);
    // The data manager the cheat acts on; null when there is none.
    CAppDataManager* Data() const;

private:
    CAppDataManager* m_pkData;
    CVoskArray<std::int32_t> m_aCode;
    std::int32_t m_iProgress = 0;
    SoundPlayer m_kPlaySound;
};

// Clears the lock flags of every track and car of the tables (at most the 40
// the saved game holds) and the reverse lock; opens the four championships
// with every league won; unlocks the movies 1 to 20.
class CAppCheatUnlockAllCarsAndTracks : public CAppCheat {
public:
    explicit CAppCheatUnlockAllCarsAndTracks(CAppDataManager* data = nullptr);
    void Execute() override;
};

// Clears the lock flag of every car of the cars table.
class CAppCheatUnlockAllCars : public CAppCheat {
public:
    explicit CAppCheatUnlockAllCars(CAppDataManager* data = nullptr);
    void Execute() override;
};

// Clears the lock flags of the track ids 1 to 40, whatever the track table
// holds, and the reverse lock.
class CAppCheatUnlockAllTracks : public CAppCheat {
public:
    explicit CAppCheatUnlockAllTracks(CAppDataManager* data = nullptr);
    void Execute() override;
};

// Opens the four championships with every league's result set to won.
class CAppCheatUnlockAllChampionships : public CAppCheat {
public:
    explicit CAppCheatUnlockAllChampionships(CAppDataManager* data = nullptr);
    void Execute() override;
};

// As above, but the last league of the last championship stays to be won.
class CAppCheatUnlockAllChampionshipsPlus : public CAppCheat {
public:
    explicit CAppCheatUnlockAllChampionshipsPlus(CAppDataManager* data = nullptr);
    void Execute() override;
};

// The five outcome cheats: the league data's requested outcome, which the
// race's results apply (1 first without, 2 first with a highscore, 3 last
// without, 4 last with, 5 total loss).
class CAppCheatForcedOutcome : public CAppCheat {
public:
    void Execute() override;
    std::uint32_t GetOutcome() const { return m_uiOutcome; }

protected:
    CAppCheatForcedOutcome(CAppDataManager* data, std::uint32_t outcome, std::span<const std::int32_t> code);

private:
    std::uint32_t m_uiOutcome;
};

class CAppCheatFinishFirstNoHighscore : public CAppCheatForcedOutcome {
public:
    explicit CAppCheatFinishFirstNoHighscore(CAppDataManager* data = nullptr);
};
class CAppCheatFinishFirstWithHighscore : public CAppCheatForcedOutcome {
public:
    explicit CAppCheatFinishFirstWithHighscore(CAppDataManager* data = nullptr);
};
class CAppCheatFinishLastNoHighscore : public CAppCheatForcedOutcome {
public:
    explicit CAppCheatFinishLastNoHighscore(CAppDataManager* data = nullptr);
};
class CAppCheatFinishLastWithHighscore : public CAppCheatForcedOutcome {
public:
    explicit CAppCheatFinishLastWithHighscore(CAppDataManager* data = nullptr);
};
class CAppCheatTotalLoss : public CAppCheatForcedOutcome {
public:
    explicit CAppCheatTotalLoss(CAppDataManager* data = nullptr);
};

// The cheat input: six cheat buttons made in the input manager (bound to F1
// to F6 when there is a keyboard) feeding the ten cheats.
class CAppMenuActionHandlerCheat : public CAppActionHandler {
public:
    static constexpr std::uint32_t kButtonCount = 6;
    static constexpr std::uint32_t kCheatCount = 10;
    // The button ids of "CheatL1", "CheatL2", "CheatR1", "CheatR2",
    // "CheatSquare" and "CheatCircle".
    static constexpr std::int32_t kFirstButtonId = 4000;

    // data: what the cheats act on (null: the application's data manager);
    // playSound: how "CHEATER" is played (empty: the sound engine).
    explicit CAppMenuActionHandlerCheat(CAppDataManager* data = nullptr,
                                        CAppCheat::SoundPlayer playSound = {});
    // The cheats deleted; the six actions unbound and taken out of the input
    // manager.
    ~CAppMenuActionHandlerCheat() override;

    // Each button newly pressed this frame feeds every cheat, in button order.
    void ProcessInput() override;
    // One press into every cheat, in table order.
    void FeedAll(std::int32_t buttonId);

    CVoskBindedAction* GetButtonAction(std::uint32_t i) const { return m_aspActions[i].Get(); }
    CAppCheat* GetCheat(std::uint32_t i) const { return m_apCheats[i].get(); }

private:
    CVoskRCPtr<CVoskBindedAction> m_aspActions[kButtonCount];
    std::unique_ptr<CAppCheat> m_apCheats[kCheatCount];
};
