// The controller options of one player: the input preset chosen by device
// type and preset number, the analog sensitivity for other devices than the
// keyboard, and what each race action is bound to in the chosen preset
// (keys by name or by their character, pad controls by name).
#pragma once

#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CWinControllerPC : public CAppStateWindow {
public:
    static constexpr std::int32_t kTypeCount = 4;
    static constexpr std::int32_t kPresetsPerType = 3;
    // The binding rows: each value label and the race action it shows.
    static constexpr std::int32_t kRowCount = 9;

    explicit CWinControllerPC(CAppStateMenuBase* owner);
    ~CWinControllerPC() override;

    void BindControls() override;
    void RegisterEvents() override;
    // Title, type, preset and sensitivity from the player's stored options.
    void OnShowBegin() override;
    void OnShowEnd() override;
    // Shows the sensitivity for other devices than the keyboard and the
    // bindings of the chosen preset.
    void OnActivate() override;
    bool OnActionReleased(std::int32_t action) override;

    // 0 the first player, 1 the second (set before the screen opens).
    void SetPlayer(std::int32_t player) { m_iPlayer = player == 1 ? 1 : 0; }
    std::int32_t GetPlayer() const { return m_iPlayer; }

    // The preset id of a type and preset item for the player, and back
    // (type and preset items of a stored id; any other id is 0, 0).
    static std::int32_t PresetId(std::int32_t player, std::int32_t type, std::int32_t preset);
    static void PresetItems(std::int32_t presetId, std::int32_t& type, std::int32_t& preset);
    // The text a binding's control shows: a keyboard key (type item 0) by the
    // key table's text id or its character upper-cased, a pad control by its
    // name; empty for one without a name.
    static VoskString ControlName(std::int32_t type, std::uint32_t controlId);

private:
    void OnSelectionChanged(CVoskMenuNode*);
    std::int32_t CurrentPresetId() const;

    std::int32_t m_iPlayer = 0;
    CVoskMenuControlField m_kTitle;
    CVoskMenuControlField m_akRows[kRowCount];
    CVoskMenuControlField m_kVibration;
    CVoskMenuControlField m_kTypes;
    CVoskMenuControlField m_kPresets;
    CVoskMenuControlField m_kSensitivity;
};
