// The controller options (see WinControllerPC.h).
#include "menu/game/frontend/WinControllerPC.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskKeyboardDevice.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"

namespace {

// Lets a player pick an input preset through a type and a preset carousel and shows the bindings
// of that preset. On opening, the stored preset id is split into the two carousel items. Each
// change of either carousel runs OnActivate, which joins the items into an id again, looks up the
// preset and fills the row labels. The stored options change only on the select action; back
// closes the screen without writing them.
struct SRow {
    const char* pcLabel;
    std::uint32_t uiAction;
};
// Row i of this table names the control in m_akRows[i] and gives the action looked up for it, so
// both are walked with the same index.
const SRow kRows[CWinControllerPC::kRowCount] = {
    {"LblSteerLeftValue", INPUT_ACTION_STEER_LEFT},
    {"LblSteerRightValue", INPUT_ACTION_STEER_RIGHT},
    {"LblAccelerateValue", INPUT_ACTION_THROTTLE},
    {"LblBreakValue", INPUT_ACTION_BRAKE},
    {"LblNitroValue", INPUT_ACTION_TURBO},
    {"LblCameraValue", INPUT_ACTION_NEXT_CAMERA},
    {"LblRespawnValue", INPUT_ACTION_RESPAWN},
    {"LblMenuValue", INPUT_ACTION_PAUSE},
    {"LblHornValue", INPUT_ACTION_HORN},
};

// Keys shown by a name of the language table rather than their character.
const struct {
    std::int32_t iKey;
    std::int32_t iTextId;
} kKeyNames[] = {
    {KEYB_ESC, 33001},    {KEYB_RETURN, 33054}, {KEYB_LCONTROL, 33052}, {KEYB_LSHIFT, 33053},
    {KEYB_RSHIFT, 33056}, {KEYB_LALT, 33050},   {KEYB_RCONTROL, 33090}, {KEYB_RALT, 33093},
    {KEYB_UP, 33095},     {KEYB_LEFT, 33097},   {KEYB_RIGHT, 33098},    {KEYB_DOWN, 33100},
    {KEYB_BACK, 33048},
};

// Pad controls 0..38 are named by the texts from this id on.
constexpr std::int32_t kPadNameBase = 33107;
// Bounds the text ids to 33107 to 33145; a control id of 39 or more gets no name.
constexpr std::uint32_t kPadNames = 39;

// The preset id of type item 0 starts at 1 for the first player and 4 for
// the second; the other types share theirs.
constexpr std::int32_t kTypeBase[CWinControllerPC::kTypeCount] = {1, 7, 10, 19};
// With three presets per type, the ids are 1 to 3 and 4 to 6 for the two players' keyboards, then
// 7 to 9, 10 to 12 and 19 to 21 for the other types.
constexpr std::int32_t kSecondKeyboardBase = 4;

// The player's stored preset id.
std::uint32_t* StoredPreset(CAppGameDataOptions& options, std::int32_t player)
{
    // Returns a pointer into the options, so the same call serves for reading on opening and for
    // writing on select.
    return player == 1 ? &options.m_uiPlayer2Preset : &options.m_uiPlayer1Preset;
}

} // namespace

CWinControllerPC::CWinControllerPC(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinControllerPC"), VoskString("ScrController.nif")),
      m_kTitle(VoskString("LblControlls")), m_kVibration(VoskString("LblVibration")),
      m_kTypes(VoskString("CrsTypes")), m_kPresets(VoskString("CrsPresets")),
      m_kSensitivity(VoskString("CrsSensitivity"))
{
    SetDress(MenuDress(Hint(1001), Hint(1002)));
    for (std::int32_t i = 0; i < kRowCount; ++i)
        m_akRows[i].SetName(VoskString(kRows[i].pcLabel));
}

CWinControllerPC::~CWinControllerPC() = default;

// Out-of-range input is tamed rather than refused: an unknown type counts as 0 and the preset is
// clamped to 0 to 2. Player 1 with type 0 and preset 2 gives 4 + 2 = 6; type 3 with preset 1 gives
// 19 + 1 = 20 for either player.
std::int32_t CWinControllerPC::PresetId(std::int32_t player, std::int32_t type, std::int32_t preset)
{
    const std::int32_t t = type >= 0 && type < kTypeCount ? type : 0;
    const std::int32_t p = preset < 0 ? 0 : preset >= kPresetsPerType ? kPresetsPerType - 1 : preset;
    const std::int32_t base = t == 0 && player == 1 ? kSecondKeyboardBase : kTypeBase[t];
    return base + p;
}

// The inverse of PresetId, except that the player is not reported: ids 2 and 5 both give type 0,
// preset 1. Id 11 lies in the range from 10, so it gives type 2, preset 1.
void CWinControllerPC::PresetItems(std::int32_t presetId, std::int32_t& type, std::int32_t& preset)
{
    type = 0;
    preset = 0;
    // The first keyboard preset of either player is the default (0, 0).
    if (presetId == 2 || presetId == 5 || presetId == 3 || presetId == 6) {
        preset = presetId == 2 || presetId == 5 ? 1 : 2;
        return;
    }
    // Starts at type 1 because the keyboard ids are dealt with above; an id in none of the ranges,
    // such as 13, keeps the 0, 0 set at the start.
    for (std::int32_t t = 1; t < kTypeCount; ++t)
        if (presetId >= kTypeBase[t] && presetId < kTypeBase[t] + kPresetsPerType) {
            type = t;
            preset = presetId - kTypeBase[t];
            return;
        }
}

VoskString CWinControllerPC::ControlName(std::int32_t type, std::uint32_t controlId)
{
    if (type != 0)
        return controlId < kPadNames ? GetText(kPadNameBase + static_cast<std::int32_t>(controlId))
                                     : VoskString();
    // The name table is searched first, so a key listed there never reaches the character
    // translation below.
    for (const auto& key : kKeyNames)
        if (static_cast<std::uint32_t>(key.iKey) == controlId)
            return GetText(key.iTextId);
    CVoskInputManager* input = GetInputManager();
    auto* keyboard =
        input ? dynamic_cast<CVoskKeyboardDevice*>(input->GetDevice(CPreset::DEVICE_KEYBOARD, 0)) : nullptr;
    // The id is checked against KEYB_COUNT before the translation; a missing keyboard or an id
    // beyond it gives 0, which ends as an empty text.
    const char character =
        keyboard && controlId < KEYB_COUNT
            ? static_cast<char>(keyboard->TranslateKey(static_cast<std::int32_t>(controlId)))
            : 0;
    if (character == 0)
        return VoskString();
    // Only a to z are changed, so digits, signs and other characters are shown as translated.
    const char upper =
        character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
    return VoskString::Format("%c", upper);
}

void CWinControllerPC::BindControls()
{
    BindControl(m_kTitle);
    for (CVoskMenuControlField& row : m_akRows)
        BindControl(row);
    BindControl(m_kVibration);
    BindControl(m_kTypes);
    BindControl(m_kPresets);
    BindControl(m_kSensitivity);
}

void CWinControllerPC::RegisterEvents()
{
    AppRegisterCarousel(this, m_kTypes, CVoskMenuEvent::Bind(this, &CWinControllerPC::OnSelectionChanged),
                        FOCUS_SOUND_ON_ENTER);
    AppRegisterCarousel(this, m_kPresets, CVoskMenuEvent::Bind(this, &CWinControllerPC::OnSelectionChanged),
                        FOCUS_SOUND_ON_ENTER);
    // No change handler, since the sensitivity has no influence on the bindings shown.
    AppRegisterCarousel(this, m_kSensitivity, nullptr, FOCUS_SOUND_ON_ENTER);
}

void CWinControllerPC::OnShowBegin()
{
    SetLabelTextId(m_kTitle.GetControlAs<CVoskMenuControlLabel>(), m_iPlayer == 1 ? 2430 : 2429);
    CAppGameDataOptions* options = AppMenuStoredOptions();
    if (!options)
        return;
    std::int32_t type = 0;
    std::int32_t preset = 0;
    // Needed before the carousels can be set, because the options hold one combined id and not the
    // two items.
    PresetItems(static_cast<std::int32_t>(*StoredPreset(*options, m_iPlayer)), type, preset);
    AppShowCarouselItem(m_kTypes, type);
    AppShowCarouselItem(m_kPresets, preset);
    AppShowCarouselItem(m_kSensitivity, AppTenthsToItem(options->m_fSensitivity));
}

void CWinControllerPC::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* presets = m_kPresets.GetControlAs<CVoskMenuControlInteractive>(); window && presets)
        window->SetFocus(presets);
}

std::int32_t CWinControllerPC::CurrentPresetId() const
{
    return PresetId(m_iPlayer, AppCarouselTarget(m_kTypes), AppCarouselTarget(m_kPresets));
}

// A changed carousel needs the same refresh as an activated screen.
void CWinControllerPC::OnSelectionChanged(CVoskMenuNode*) { OnActivate(); }

void CWinControllerPC::OnActivate()
{
    const std::int32_t type = AppCarouselTarget(m_kTypes);
    if (CVoskMenuControl* sensitivity = m_kSensitivity.GetControl())
        sensitivity->SetVisible(type != 0);
    CAppDataManager* data = AppMenuDataManager();
    CAppFixedDatabase* database = data ? &data->GetDatabase() : nullptr;
    const std::int32_t id = CurrentPresetId();
    // A lookup gives the first record for an unknown id: only the record of
    // that id counts.
    CPreset* found = database ? database->FindPreset(id) : nullptr;
    // Holds a reference to the preset while its bindings are loaded, read and cleared below.
    CVoskRCPtr<CPreset> preset(found && found->GetId() == id ? found : nullptr);
    if (preset.IsValid())
        preset->LoadBindings();
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        // Without a preset, a binding or a control the label gets an empty text, which also wipes
        // what the previous preset showed in that row.
        const CPresetBinding* binding = preset.IsValid() ? preset->FindBinding(kRows[i].uiAction) : nullptr;
        const bool named = binding && binding->m_kControls.GetSize() > 0;
        // Only the first control of a binding is shown, even when the action has several.
        SetLabelText(m_akRows[i].GetControlAs<CVoskMenuControlLabel>(),
                     named ? ControlName(type, binding->m_kControls[0]) : VoskString());
    }
    // Must come after the loop, which reads the bindings through pointers obtained from the
    // preset.
    if (preset.IsValid())
        preset->ClearBindings();
}

bool CWinControllerPC::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        // Without stored options nothing is written, but the screen still closes and the action
        // counts as handled.
        if (CAppGameDataOptions* options = AppMenuStoredOptions()) {
            *StoredPreset(*options, m_iPlayer) = static_cast<std::uint32_t>(CurrentPresetId());
            // Both players share this one value, unlike the preset id, and it is written for the
            // keyboard type as well, where its control is hidden.
            options->m_fSensitivity =
                AppItemToTenths(AppCarouselTarget(m_kSensitivity, AppTenthsToItem(options->m_fSensitivity)));
        }
        Close();
        PlayConfirmSound();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        return BackAndClose();
    }
    return false;
}
