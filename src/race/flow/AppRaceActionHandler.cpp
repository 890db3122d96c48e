// The race's action handlers (see AppRaceActionHandler.h).
#include "race/flow/AppRaceActionHandler.h"

#include "app/frame/Application.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

namespace {

// Player two's action ids are player one's plus this, so the two sets stay apart only while
// kActionCount is at most 10. ProcessInput adds the same offset when it recognises the camera and
// pause actions.
constexpr std::int32_t kSecondPlayerOffset = 10;
// Output actions of player two follow player one's five.
constexpr std::int32_t kSecondPlayerOutputOffset = 5;

// The preset record of exactly that id (the table's lookup falls back to its
// first record for an unknown id, which would bind another player's keys).
CPreset* FindPresetExactly(CAppFixedDatabase* database, std::int32_t id)
{
    // A missing database gives null just as an unknown id does, so callers have one case to test.
    CPreset* preset = database ? database->FindPreset(id) : nullptr;
    return preset && preset->GetId() == id ? preset : nullptr;
}

} // namespace

// ------------------------------------------------------------------ vehicle handler

CAppKVTVehicleActionHandler::CAppKVTVehicleActionHandler(CVehicle* vehicle, CGameControllerBase* controller,
                                                         CAppFixedDatabase* database)
    : m_kVehicle(vehicle), m_spController(controller), m_pkDatabase(database)
{
}

// Takes the bound actions out of the input manager if the handler is still active; after an
// earlier Deactivate this does nothing.
CAppKVTVehicleActionHandler::~CAppKVTVehicleActionHandler() { Deactivate(); }

// The unchecked cast holds because the constructor only ever stores a CVehicle. Callers must
// expect null, since the handler can be made without a vehicle.
CVehicle* CAppKVTVehicleActionHandler::GetVehicle() const { return static_cast<CVehicle*>(m_kVehicle.Get()); }

CAppFixedDatabase* CAppKVTVehicleActionHandler::Database() const
{
    // A database handed to the constructor wins over the application's. Without one, each cast
    // passes a null on, so a missing application or data manager ends in null.
    if (m_pkDatabase)
        return m_pkDatabase;
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
    return data ? &data->GetDatabase() : nullptr;
}

// Asks the vehicle on every call and keeps no pointer. A missing vehicle, a vehicle without a
// driver or a driver of another kind all give null.
CAppHumanVehicleDriver* CAppKVTVehicleActionHandler::HumanDriver() const
{
    CVehicle* vehicle = GetVehicle();
    return vehicle ? dynamic_cast<CAppHumanVehicleDriver*>(vehicle->GetDriver()) : nullptr;
}

std::int32_t CAppKVTVehicleActionHandler::GetPlayerActionId(std::int32_t genericId, bool secondPlayer)
{
    // Only ids from kFirstActionId up to kActionCount places on are moved for player two:
    // kFirstActionId + 2 becomes kFirstActionId + 12. An id outside that range comes back
    // unchanged for either player.
    if (secondPlayer && genericId >= kFirstActionId && genericId < kFirstActionId + kActionCount)
        return genericId + kSecondPlayerOffset;
    return genericId;
}

// Looks the binding up by the generic id but registers the action under the player's own id, so
// two players can use the same kind of binding without sharing an action. Returns null when the
// preset has no such binding, the device is absent or the manager makes no action.
CVoskRCPtr<CVoskBindedAction> CAppKVTVehicleActionHandler::CreateVehicleAction(std::uint16_t deviceIndex,
                                                                               const CPreset& preset,
                                                                               std::int32_t genericId,
                                                                               std::int32_t playerId)
{
    CVoskRCPtr<CVoskBindedAction> action;
    CVoskInputManager* manager = GetInputManager();
    // The sign is tested before the cast, as -1 would turn into 4294967295 and be looked up as a
    // real id.
    const CPresetBinding* binding = genericId >= 0 && preset.GetBindingCount()
                                        ? preset.FindBinding(static_cast<std::uint32_t>(genericId))
                                        : nullptr;
    CVoskInputDevice* device = manager ? manager->GetDevice(preset.GetDeviceId(), deviceIndex) : nullptr;
    if (!binding || !device)
        return action;
    // An action already registered under this id is reused and gains the combinations below; the
    // binding's name counts only when the action is created here.
    action = manager->FindAction(playerId);
    if (!action.IsValid())
        action = manager->CreateAction(playerId, binding->m_kActionName);
    if (!action.IsValid())
        return action;
    // Each control of the binding is a combination of its own, so that any
    // of them presses the action; a control the device lacks is left out (a
    // null control would never press).
    for (std::uint32_t control : binding->m_kControls)
        if (CVoskInputProperty* property = device->FindControl(static_cast<std::int32_t>(control)))
            if (action->AddCombo(property) < 0)
                break;
    return action;
}

// Tells the driver which action ids to read. They must be the ids Activate registers, so both go
// through GetPlayerActionId with the same player flag. The configuration is built afresh and
// handed over whole.
void CAppKVTVehicleActionHandler::ConfigureDriver(CAppHumanVehicleDriver& driver, const CPreset& preset,
                                                  std::uint16_t deviceIndex, bool secondPlayer)
{
    (void)deviceIndex;
    auto id = [secondPlayer](std::int32_t generic) { return GetPlayerActionId(generic, secondPlayer); };
    CAppDriverInputConfig config;
    config.m_iSteerLeft = id(INPUT_ACTION_STEER_LEFT);
    config.m_iSteerRight = id(INPUT_ACTION_STEER_RIGHT);
    config.m_iThrottle = id(INPUT_ACTION_THROTTLE);
    config.m_iBrake = id(INPUT_ACTION_BRAKE);
    config.m_iRespawn = id(INPUT_ACTION_RESPAWN);
    config.m_iHandBrake = id(INPUT_ACTION_HAND_BRAKE);
    config.m_iTurbo = id(INPUT_ACTION_TURBO);
    config.m_iHorn = id(INPUT_ACTION_HORN);
    // The output ids run from 0 to 3 for player one and from 5 to 8 for player two, so player
    // two's skid is 5 + 3 = 8. BindOutputs must add the same offset, or the driver would name
    // outputs that have no control.
    const std::int32_t outputs = secondPlayer ? kSecondPlayerOutputOffset : 0;
    config.m_iCollideOutput = outputs + 0;
    config.m_iSkidOutput = outputs + 3;
    config.m_iBoostOutput = outputs + 1;
    config.m_iInAirOutput = outputs + 2;
    config.m_bAnalogSteering = preset.IsAnalogSteering();
    config.m_bAnalogThrottle = preset.IsAnalogThrottle();
    config.m_bAnalogBrake = preset.IsAnalogBrake();
    config.m_bJoystick = preset.GetDeviceId() == CPreset::DEVICE_JOYSTICK;
    config.m_fAnalogSensitivity = preset.GetAnalogSensitivity();
    config.m_fPressureSensitiveFactor = preset.GetPressureSensitiveFactor();
    driver.SetInputConfig(config);
}

// Does nothing unless the device is a joystick with a rumble output, so a keyboard player gets no
// output actions.
void CAppKVTVehicleActionHandler::BindOutputs(const CPreset& preset, bool secondPlayer)
{
    // The outputs the preset names drive the pad's rumble.
    CVoskInputManager* manager = GetInputManager();
    auto* joystick = dynamic_cast<CVoskJoystickDevice*>(GetDevice());
    CVoskInputProperty* rumble = joystick ? joystick->GetRumbleOutput() : nullptr;
    if (!manager || !rumble)
        return;
    for (std::uint32_t i = 0; i < preset.GetOutputBindingCount(); ++i) {
        const CPresetBinding* binding = preset.GetOutputBindingAt(i);
        if (!binding)
            continue;
        const std::int32_t id =
            static_cast<std::int32_t>(binding->m_uiActionId) + (secondPlayer ? kSecondPlayerOutputOffset : 0);
        // An output action already registered under this id is shared. A new one that the manager
        // refuses is dropped and not remembered for Deactivate.
        CVoskRCPtr<CVoskOutputAction> action(manager->FindOutputAction(id));
        if (!action.IsValid()) {
            action = new CVoskOutputAction(id, binding->m_kActionName);
            if (!manager->AddOutputAction(action.Get()))
                continue;
        }
        // A reused action may hold the rumble control already; the test keeps it from being added
        // twice.
        if (!action->HasControl(rumble))
            action->AddControl(rumble);
        m_aOutputs.Add(action);
    }
}

void CAppKVTVehicleActionHandler::Activate()
{
    auto* car = dynamic_cast<CAppPlayerVehicle*>(GetVehicle());
    // A vehicle that is no player car counts as racer 0 and is turned away below, which also means
    // car cannot be null past that test.
    const std::int32_t racer = car ? car->GetRaceInfo().m_iPlayerNumber : 0;
    if (m_bActive || (racer != 1 && racer != 2))
        return;
    const bool second = racer == 2;
    m_bActive = true;
    // m_iValueP6 is used as the preset id. It is kept in the member because Deactivate looks the
    // same preset up again to clear its bindings.
    m_iPresetId = car->GetRaceInfo().m_iValueP6;
    // A preset id the table lacks is a keyboard preset without bindings.
    CVoskRCPtr<CPreset> none;
    CPreset* found = FindPresetExactly(Database(), m_iPresetId);
    // The bindings must be loaded before the loop below, which finds nothing in a preset without
    // them.
    if (found)
        found->LoadBindings();
    else
        VoskLevelLog("race input: player %d has no controller preset %d; the controls stay unbound", racer,
                     m_iPresetId);
    if (!found)
        none = new CPreset;
    const CPreset& preset = found ? *found : *none;

    CVoskInputManager* manager = GetInputManager();
    const std::uint16_t kind = preset.GetDeviceId();
    std::uint16_t index = 0;
    // Player two takes the second device of the preset's kind when there is one, and otherwise
    // index 0, the same device as player one. A keyboard preset always stays at index 0.
    if (second && kind != CPreset::DEVICE_KEYBOARD && manager && manager->HasDevice(kind, 1))
        index = 1;
    m_spDevice = manager ? manager->GetDevice(kind, index) : nullptr;

    for (std::int32_t i = 0; i < kActionCount; ++i) {
        const std::int32_t generic = kFirstActionId + i;
        // Null results are added too, so entry i always belongs to generic id kFirstActionId + i.
        // Every loop over the array has to test for null.
        m_aActions.Add(CreateVehicleAction(index, preset, generic, GetPlayerActionId(generic, second)));
    }
    BindOutputs(preset, second);

    if (CAppHumanVehicleDriver* driver = HumanDriver()) {
        driver->SetInputEnabled(true);
        driver->SetForceFeedbackEnabled(true);
        ConfigureDriver(*driver, preset, index, second);
    }
}

void CAppKVTVehicleActionHandler::Deactivate()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    // Input is switched off before the actions go, so the driver is not left enabled on ids that
    // are no longer registered.
    if (CAppHumanVehicleDriver* driver = HumanDriver()) {
        driver->SetInputEnabled(false);
        driver->SetForceFeedbackEnabled(false);
    }
    if (CVoskInputManager* manager = GetInputManager()) {
        for (const CVoskRCPtr<CVoskBindedAction>& action : m_aActions)
            if (action.IsValid())
                manager->RemoveAction(action.Get());
        for (const CVoskRCPtr<CVoskOutputAction>& output : m_aOutputs)
            manager->RemoveOutputAction(output.Get());
    }
    m_aActions.RemoveAll(true);
    m_aOutputs.RemoveAll(true);
    // Must run before the id is reset below, or preset 1 would be cleared in place of the one that
    // was loaded.
    if (CPreset* preset = FindPresetExactly(Database(), m_iPresetId))
        preset->ClearBindings();
    m_iPresetId = 1;
    m_spDevice = nullptr;
}

void CAppKVTVehicleActionHandler::ProcessInput()
{
    // Only while the race runs: a stood race (the pause menu up) asks for nothing.
    if (!m_bActive || !m_spController.IsValid() || m_spController->m_bPaused)
        return;
    // With no device the pause is asked for on each call until the race is paused, and no action
    // is read.
    if (!m_spDevice.IsValid()) {
        m_spController->m_bPauseRequested = true;
        return;
    }
    // Presses are gathered first and acted on after the loop, so one call moves the camera on by
    // one step at most.
    bool nextCamera = false;
    bool pause = false;
    for (const CVoskRCPtr<CVoskBindedAction>& action : m_aActions) {
        if (!action.IsValid() || !action->IsNewlyPressed(VOSK_INPUT_THRESHOLD))
            continue;
        const std::int32_t id = action->GetId();
        if (id == INPUT_ACTION_NEXT_CAMERA || id == INPUT_ACTION_NEXT_CAMERA + kSecondPlayerOffset)
            nextCamera = true;
        else if (id == INPUT_ACTION_PAUSE || id == INPUT_ACTION_PAUSE + kSecondPlayerOffset)
            pause = true;
    }
    if (nextCamera) {
        CVehicle* vehicle = GetVehicle();
        // Only directors showing this handler's own vehicle change camera, so the other player's
        // view is left alone.
        for (std::uint32_t i = 0; vehicle && i < m_spController->GetCinematicDirectorCount(); ++i) {
            auto* director = dynamic_cast<CAppCinematicDirector*>(m_spController->GetCinematicDirector(i));
            if (director && director->GetVehicle() == vehicle)
                director->SelectNextController();
        }
    }
    if (pause)
        m_spController->m_bPauseRequested = true;
}

// ------------------------------------------------------------------ race handler

CAppRaceActionHandler::CAppRaceActionHandler(CGameControllerBase* controller, CAppFixedDatabase* database)
    : m_spController(controller), m_pkDatabase(database)
{
}

CAppRaceActionHandler::~CAppRaceActionHandler() { Deactivate(); }

void CAppRaceActionHandler::Activate()
{
    // Without a controller or a race level no handlers are made, and the input calls then have
    // nothing to loop over.
    auto* level =
        dynamic_cast<CRaceGameLevel*>(m_spController.IsValid() ? m_spController->GetLevel() : nullptr);
    if (!level)
        return;
    // By index: a driver's activation may not change the list, but a gone
    // driver reads null.
    for (std::uint32_t i = 0; i < level->GetHumanDriverCount(); ++i) {
        // An entry that is no vehicle driver still gets a handler, with a null vehicle; its
        // Activate returns early and its ProcessInput does nothing.
        auto* driver = dynamic_cast<CVehicleDriver*>(level->GetHumanDriver(i));
        CVoskRCPtr<CAppKVTVehicleActionHandler> handler = new CAppKVTVehicleActionHandler(
            driver ? driver->GetVehicle() : nullptr, m_spController.Get(), m_pkDatabase);
        handler->Activate();
        m_aVehicleHandlers.Add(handler);
    }
}

void CAppRaceActionHandler::Deactivate()
{
    // Each handler unregisters its actions here, before the list lets go of it.
    for (const CVoskRCPtr<CAppKVTVehicleActionHandler>& handler : m_aVehicleHandlers)
        handler->Deactivate();
    m_aVehicleHandlers.RemoveAll(true);
}

void CAppRaceActionHandler::ProcessInput()
{
    for (std::uint32_t i = 0; i < m_aVehicleHandlers.GetSize(); ++i) {
        // The local reference keeps the handler alive through its own call, and the size is read
        // again on each pass, so the list may change meanwhile.
        CVoskRCPtr<CAppKVTVehicleActionHandler> handler(m_aVehicleHandlers[i]);
        handler->ProcessInput();
    }
    // Escape on the keyboard asks for the pause menu too, whatever the
    // players drive with; on its release, so the menu that opens does not
    // take that release as its back action.
    if (!m_spController.IsValid() || m_spController->m_bPaused)
        return;
    // Read straight from the keyboard device and not through a bound action, so it works even when
    // no preset was found.
    CVoskInputManager* manager = GetInputManager();
    CVoskInputDevice* keyboard = manager ? manager->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    CVoskInputProperty* escape = keyboard ? keyboard->FindControl(KEYB_ESC) : nullptr;
    if (escape && escape->IsNewlyReleased())
        m_spController->m_bPauseRequested = true;
}

void CAppRaceActionHandler::PostProcessInput()
{
    for (std::uint32_t i = 0; i < m_aVehicleHandlers.GetSize(); ++i) {
        CVoskRCPtr<CAppKVTVehicleActionHandler> handler(m_aVehicleHandlers[i]);
        handler->PostProcessInput();
    }
}
