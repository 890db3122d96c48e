// The display options: resolution, colour depth and a quality switch. Select
// stores the quality (which also allows or forbids the race's rear-view
// mirror) and, when the mode differs from the one in use, switches to it at
// once and asks whether to keep it: the first answer stores it, the second
// goes back to the old mode and keeps the screen open. The mode in use is
// the one the window has (a picture smaller than every mode of the display
// is shown scaled in the smallest that holds it, and that mode is the one in
// use); the resolutions offered are the display's own modes and the one in
// use. A mode the renderer refuses, or one the window does not take (it
// keeps its old size), leaves the old one in force and says so in a message
// to acknowledge, after which the fields show the mode in use again;
// nothing is stored.
#pragma once

#include "app/display/VoskNiRendererSettings.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <vector>

class CWinDisplay : public CAppStateWindow {
public:
    enum Pending : std::int32_t {
        PENDING_NONE = 0,
        PENDING_CONFIRM = 1, // the new mode is on screen, awaiting the answer
        PENDING_FAILED = 2,
    };
    // The renderer's display mode index of each resolution item.
    static constexpr std::uint32_t kModes[] = {5, 7, 8, 10, 11};
    static constexpr std::int32_t kModeCount = 5;

    explicit CWinDisplay(CAppStateMenuBase* owner);
    ~CWinDisplay() override;

    void BindControls() override;
    void RegisterEvents() override;
    // The carousels take the stored mode, depth and quality.
    void OnShowBegin() override;
    void OnShowEnd() override;
    void OnPopupResult(std::uint32_t answer) override;
    bool OnActionReleased(std::int32_t action) override;

    std::int32_t GetPending() const { return m_iPending; }
    // The resolution item of a stored mode index (item 0 for a mode not listed).
    static std::int32_t ModeToItem(std::uint32_t mode);
    // The mode indices the resolution items stand for, in item order; a
    // window whose size is none of the table's stands as MODE_COUNT.
    const std::vector<std::uint32_t>& GetOfferedModes() const { return m_auiOfferedModes; }
    // The mode of the window's size when the screen opened (or after a
    // switch), MODE_COUNT for a size outside the table.
    std::uint32_t GetModeInUse() const { return m_uiModeInUse; }

protected:
    // The application's renderer settings in use, and its check and change
    // of a settings record (codes below 2 usable). Without an application the
    // settings are the record's defaults and every mode is refused.
    virtual CVoskNiRendererSettings GetCurrentRendererSettings();
    virtual std::uint32_t CheckRendererSettings(const CVoskNiRendererSettings& settings);
    virtual std::uint32_t ChangeRendererSettings(const CVoskNiRendererSettings& settings);
    // Whether the mode is one of the display's own (at either colour depth);
    // every mode without an application.
    virtual bool IsModeOffered(std::uint32_t mode);
    // The size the window has; false without one (the renderer settings'
    // mode then counts as in use).
    virtual bool GetWindowSize(std::uint32_t& width, std::uint32_t& height);

private:
    void Apply();
    // The mode in use from the window's size.
    void FindModeInUse();
    // Whether the window took the mode the renderer was switched to.
    bool WindowTook(std::uint32_t mode);
    // The resolution carousel lists the modes offered, in size order (a
    // carousel that takes no items of the program's keeps all of them).
    void ListOfferedModes();
    // The item of a mode among those offered, -1 when it is not.
    std::int32_t ItemOfMode(std::uint32_t mode) const;
    // The carousels show that mode and depth.
    void ShowMode(std::uint32_t mode, std::uint32_t depth);

    CVoskMenuControlField m_kResolution;
    CVoskMenuControlField m_kColourDepth;
    CVoskMenuControlField m_kQuality;
    std::int32_t m_iPending = PENDING_NONE;
    CVoskNiRendererSettings m_kNewSettings;
    CVoskNiRendererSettings m_kOldSettings;
    std::vector<std::uint32_t> m_auiOfferedModes;
    std::uint32_t m_uiModeInUse = 0;
    std::uint32_t m_uiWindowWidth = 0;
    std::uint32_t m_uiWindowHeight = 0;
};
