// Input device base (see VoskInputDevice.h).
#include "app/input/VoskInputDevice.h"

// The device holds its controls in a list and finds them by id. A frame starts with BeginUpdate,
// which empties the changed list; UpdateControl then feeds in raw values, and controls that cross
// the press threshold are collected there. Release empties the device early, while the destructor
// does the same detaching for whatever is left.
CVoskInputDevice::~CVoskInputDevice()
{
    // Controls may outlive the device inside actions: they must not point back.
    for (auto& control : m_controls) {
        if (control.IsValid())
            control->DetachDevice();
    }
    for (auto& control : m_outputControls) {
        if (control.IsValid())
            control->DetachDevice();
    }
    m_changedControls.RemoveAll(true);
    m_outputControls.RemoveAll(true);
    m_controls.RemoveAll(true);
}

bool CVoskInputDevice::Initialize(void*, void*, std::uint16_t kind, std::uint16_t index)
{
    m_usKind = kind;
    m_usIndex = index;
    return true;
}

void CVoskInputDevice::Release()
{
    for (auto& control : m_outputControls) {
        if (control.IsValid()) {
            // Outputs are set to zero while still attached, so a control that lives on in an
            // action does not keep its last value.
            control->SetRawValue(0.0f);
            control->DetachDevice();
        }
    }
    for (auto& control : m_controls) {
        if (control.IsValid())
            control->DetachDevice();
    }
    m_changedControls.RemoveAll(true);
    m_outputControls.RemoveAll(true);
    m_controls.RemoveAll(true);
    // The lists are empty now, so the next search starts from the front.
    m_uiSearchPos = 0;
}

void CVoskInputDevice::Update(float time) { BeginUpdate(time); }

void CVoskInputDevice::BeginUpdate(float time)
{
    m_fTime = time;
    // The difference has to be taken before the last time is overwritten: updates at 10.0 and 10.5
    // give 0.5.
    m_fDeltaTime = time - m_fLastTime;
    m_fLastTime = time;
    m_changedControls.RemoveAll();
}

// The returned pointer is borrowed; the list holds the reference. Ids are not checked for
// duplicates, and with two equal ids FindControl returns whichever its search reaches first.
CVoskInputProperty* CVoskInputDevice::AddControl(std::int32_t id)
{
    CVoskRCPtr<CVoskInputProperty> control = new CVoskInputProperty(id, this);
    if (!m_controls.Add(control))
        return nullptr;
    return control.Get();
}

// The search starts at the last hit and wraps around once: with four controls and a start at 2 it
// tries 2, 3, 0, 1. Looking ids up in list order therefore takes about two tries each.
CVoskInputProperty* CVoskInputDevice::FindControl(std::int32_t id)
{
    const std::uint32_t n = m_controls.GetSize();
    std::uint32_t pos = m_uiSearchPos;
    for (std::uint32_t tried = 0; tried < n; ++tried, ++pos) {
        if (pos >= n)
            pos = 0;
        CVoskInputProperty* control = m_controls[pos].Get();
        if (control && control->GetId() == id) {
            m_uiSearchPos = pos;
            return control;
        }
    }
    // After a miss this may equal the list size; the wrap test in the loop corrects it next time.
    m_uiSearchPos = pos;
    return nullptr;
}

float CVoskInputDevice::UpdateControl(std::int32_t id, float raw)
{
    CVoskInputProperty* control = FindControl(id);
    // An unknown id gives 0, which the caller cannot tell from a control at rest.
    return control ? UpdateControlValue(control, raw) : 0.0f;
}

float CVoskInputDevice::UpdateControlValue(CVoskInputProperty* control, float raw)
{
    // The value is stored even while the device is disabled; only the change list and
    // GetControlValue are switched off.
    const float v = control->SetValue(raw);
    if (m_bEnabled) {
        // A value exactly at the threshold is not pressed. Both presses and releases count as
        // changes, but a control that stays held is not listed again.
        const bool now = control->GetValue() > VOSK_INPUT_THRESHOLD;
        const bool before = control->GetPreviousValue() > VOSK_INPUT_THRESHOLD;
        if (now != before)
            m_changedControls.Add(CVoskRCPtr<CVoskInputProperty>(control));
    }
    return v;
}

float CVoskInputDevice::GetControlValue(std::int32_t id)
{
    if (!m_bEnabled)
        return 0.0f;
    CVoskInputProperty* control = FindControl(id);
    return control ? control->GetValue() : 0.0f;
}

void CVoskInputDevice::SetRepeatTimes(float delay, float interval)
{
    // Reaches only the controls present now; ones added later keep their own times until this is
    // called again.
    for (auto& control : m_controls) {
        if (control.IsValid())
            control->SetRepeatTimes(delay, interval);
    }
}

bool CVoskInputDevice::AddOutputControl(CVoskInputProperty* control)
{
    // This does not put the control into the main list, so FindControl sees it only if it was
    // added there too.
    return m_outputControls.Add(CVoskRCPtr<CVoskInputProperty>(control)) != nullptr;
}
