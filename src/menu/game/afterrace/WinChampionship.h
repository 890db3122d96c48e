// The front end's championship and league selection: four championships with
// the leagues each has completed, locked ones refused; then the leagues of the
// chosen championship up to the first not yet completed. Each writes its
// choice into the menu data and leaves result 1 (chosen) or 2 (back).
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinChampionship : public CAppStateWindow {
public:
    static constexpr std::uint32_t kButtons = 4;

    explicit CWinChampionship(CAppStateMenuBase* owner);
    ~CWinChampionship() override;

    void BindControls() override;
    void RegisterEvents() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResult() const { return m_iResult; }
    // An open championship becomes the current one and closes the window; a
    // locked one is refused.
    void Select(std::uint32_t index);

private:
    CVoskMenuControlField m_akButtons[kButtons];
    CVoskMenuControlField m_akValues[kButtons];
    CVoskMenuControlField m_akLocked[kButtons];
    std::int32_t m_iResult = 0;
};

class CWinLeague : public CAppStateWindow {
public:
    static constexpr std::uint32_t kButtons = 4;

    explicit CWinLeague(CAppStateMenuBase* owner);
    ~CWinLeague() override;

    void BindControls() override;
    void RegisterEvents() override;
    void OnShowBegin() override;
    void OnShowEnd() override;
    // The focussed league's number and description.
    void OnActivate() override;
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetResult() const { return m_iResult; }
    // The league becomes the championship's current one; closes.
    void Select(std::uint32_t index);

private:
    CVoskMenuControlField m_akButtons[kButtons];
    CVoskMenuControlField m_akCompleted[kButtons];
    CVoskMenuControlField m_kTitle;
    CVoskMenuControlField m_kLeagueInfo;
    CVoskMenuControlField m_kInfo;
    std::int32_t m_iResult = 0;
};
