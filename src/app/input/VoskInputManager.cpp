// Input manager (see VoskInputManager.h).
#include "app/input/VoskInputManager.h"

#include "app/input/VoskJoystickDevice.h"
#include "app/input/VoskKeyboardDevice.h"
#include "app/input/VoskMouseDevice.h"
#include "foundation/VoskCompare.h"

namespace {

// Round-robin lookup by id from the last hit; the position stays on the hit.
template <class Array>
auto FindById(Array& array, std::uint32_t& pos, std::int32_t id) -> decltype(array[0].Get())
{
    // The number of tries, not the position, bounds the search, so an entry is looked at once at
    // most and an empty list gives null. With 3 entries and the position on 2, the order is 2, 0,
    // 1.
    const std::uint32_t n = array.GetSize();
    for (std::uint32_t tried = 0; tried < n; ++tried, ++pos) {
        if (pos >= n)
            pos = 0;
        auto* item = array[pos].Get();
        if (item && item->GetId() == id)
            return item;
    }
    return nullptr;
}

// Looks for an entry with the same id and name rather than the same pointer, and takes out the
// first one found; a null action changes nothing.
template <class Array, class T>
void RemoveMatching(Array& array, std::uint32_t& pos, T* action)
{
    if (!action)
        return;
    // The caller's reference may be the last one held elsewhere: keep the action
    // alive while the list lets go of its entry.
    CVoskRCPtr<T> hold(action);
    const std::uint32_t n = array.GetSize();
    for (std::uint32_t i = 0; i < n; ++i) {
        T* item = array[i].Get();
        if (item && item->GetId() == action->GetId() &&
            VoskCompareText(item->GetName().GetChars(), action->GetName().GetChars(), 0) == 0) {
            array.RemoveAt(i);
            // Entries behind the removed one move up by one, so the search position moves with
            // them: on 4 with entry 2 removed, it becomes 3 and still names the same action.
            if (pos > i)
                --pos;
            return;
        }
    }
}

} // namespace

CVoskInputManager::~CVoskInputManager()
{
    ReleaseDevices();
    m_changedActions.RemoveAll(true);
    m_outputActions.RemoveAll(true);
    m_actions.RemoveAll(true);
}

// The handles are stored first because CreateDevices passes them to each device. Creators
// registered before this call stand ahead of the standard three and are asked for devices too.
void CVoskInputManager::Initialize(void* instance, void* window)
{
    m_pInstance = instance;
    m_pWindow = window;
    RegisterCreator(VOSK_DEVICE_KEYBOARD, new CCommonCreator<CVoskInputDevice, CVoskKeyboardDevice>());
    RegisterCreator(VOSK_DEVICE_MOUSE, new CCommonCreator<CVoskInputDevice, CVoskMouseDevice>());
    RegisterCreator(VOSK_DEVICE_JOYSTICK, new CCommonCreator<CVoskInputDevice, CVoskJoystickDevice>());
    CreateDevices();
    m_bInitialized = true;
}

// Takes the creator over even on failure: if the list cannot take it, the creator is deleted here,
// so the caller must not use or delete it after false.
bool CVoskInputManager::RegisterCreator(std::uint16_t kind, CBaseCreator<CVoskInputDevice>* creator)
{
    if (!creator)
        return false;
    if (!m_creators.Add(CreatorEntry{kind, creator})) {
        delete creator;
        return false;
    }
    return true;
}

void CVoskInputManager::CreateDevices()
{
    for (const CreatorEntry& entry : m_creators) {
        // The counter is wider than the 16-bit device index: a 16-bit one would wrap to 0 after
        // 0xFFFF, and this condition would never end the loop.
        for (std::uint32_t index = 0; index <= 0xFFFF; ++index) {
            CVoskInputDevice* device = entry.pkCreator->Create();
            if (!device)
                break;
            if (!device->Initialize(m_pInstance, m_pWindow, entry.usKind,
                                    static_cast<std::uint16_t>(index)) ||
                !m_devices.Add(device)) {
                // The manager has no count on this device yet, so it is deleted directly after
                // letting its controls go.
                device->Release();
                delete device;
                break;
            }
            device->AddRef(); // the manager's count
        }
    }
}

void CVoskInputManager::ReleaseDevices()
{
    // A device still held elsewhere (its events being delivered) dies with that
    // hold; its controls are let go here all the same.
    for (CVoskInputDevice* device : m_devices) {
        // The controls go first, while the manager's count still keeps the device alive. The cast
        // below picks the count's Release instead of the device's own.
        device->Release();
        static_cast<CVoskRC*>(device)->Release(); // the manager's count
    }
    m_devices.RemoveAll(true);
    for (const CreatorEntry& entry : m_creators)
        delete entry.pkCreator;
    m_creators.RemoveAll(true);
}

void CVoskInputManager::Shutdown()
{
    ReleaseDevices();
    m_changedActions.RemoveAll(true);
    m_actions.RemoveAll(true);
    m_outputActions.RemoveAll(true);
    // Tells holders of actions found by id to look them up again.
    ++m_uiActionGeneration;
    m_uiActionPos = 0;
    m_uiOutputPos = 0;
    m_bInitialized = false;
}

void CVoskInputManager::Update(float time)
{
    for (CVoskInputDevice* device : m_devices) {
        if (device->IsEnabled())
            device->Update(time);
    }
    m_changedActions.RemoveAll();
    for (const auto& action : m_actions) {
        if (action.IsValid() &&
            action->IsPressed(VOSK_INPUT_THRESHOLD) != action->WasPressed(VOSK_INPUT_THRESHOLD))
            m_changedActions.Add(action);
    }
}

CVoskRCPtr<CVoskBindedAction> CVoskInputManager::CreateAction(std::int32_t id, const VoskString& name)
{
    CVoskRCPtr<CVoskBindedAction> action = new CVoskBindedAction(id, name);
    if (!m_actions.Add(action))
        return CVoskRCPtr<CVoskBindedAction>();
    ++m_uiActionGeneration;
    return action;
}

CVoskBindedAction* CVoskInputManager::FindAction(std::int32_t id)
{
    return FindById(m_actions, m_uiActionPos, id);
}

// Only the id decides: an action already listed under it is returned even if its name differs from
// the one given.
CVoskRCPtr<CVoskBindedAction> CVoskInputManager::FindOrCreateAction(std::int32_t id, const VoskString& name)
{
    if (CVoskBindedAction* action = FindAction(id))
        return CVoskRCPtr<CVoskBindedAction>(action);
    return CreateAction(id, name);
}

void CVoskInputManager::RemoveAction(CVoskBindedAction* action)
{
    RemoveMatching(m_actions, m_uiActionPos, action);
    ++m_uiActionGeneration;
}

bool CVoskInputManager::AddOutputAction(CVoskOutputAction* action)
{
    ++m_uiActionGeneration;
    return action && m_outputActions.Add(CVoskRCPtr<CVoskOutputAction>(action)) != nullptr;
}

CVoskOutputAction* CVoskInputManager::FindOutputAction(std::int32_t id)
{
    return FindById(m_outputActions, m_uiOutputPos, id);
}

void CVoskInputManager::RemoveOutputAction(CVoskOutputAction* action)
{
    RemoveMatching(m_outputActions, m_uiOutputPos, action);
    ++m_uiActionGeneration;
}

// Goes through SetRawValue, so the current and previous values and the repeat state of the
// controls stay as they were.
void CVoskInputManager::ResetOutputs()
{
    for (CVoskInputDevice* device : m_devices) {
        for (const auto& control : device->GetOutputControls()) {
            if (control.IsValid())
                control->SetRawValue(0.0f);
        }
    }
}

bool CVoskInputManager::HasDevice(std::uint16_t kind, std::uint16_t index) const
{
    return GetDevice(kind, index) != nullptr;
}

// The pointer carries no count of its own, so it must not be kept past ReleaseDevices. A disabled
// device is found as well.
CVoskInputDevice* CVoskInputManager::GetDevice(std::uint16_t kind, std::uint16_t index) const
{
    for (CVoskInputDevice* device : m_devices) {
        if (device->GetKind() == kind && device->GetIndex() == index)
            return device;
    }
    return nullptr;
}
