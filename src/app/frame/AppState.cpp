// Application states (see AppState.h).
#include "app/frame/AppState.h"

#include "app/frame/VoskNiApplication.h"
#include "platform/system/PlatformConsole.h"

#include <cstdio>

namespace {

// One waiting capture request, shared by the whole state tree. An empty window name means that no
// capture is waiting, whatever the file name holds.
VoskString s_kCaptureWindow;
VoskString s_kCaptureFile;

} // namespace

CAppState::CAppState() = default;

CAppState::CAppState(const VoskString& name, std::uint32_t id) : m_name(name), m_uiId(id) {}

// The derived part is already gone here, so Stop reaches CAppState's own empty OnStop. A derived
// state whose OnStop has work to do must be stopped before its last reference goes.
CAppState::~CAppState()
{
    // The count is negative while the state dies, so the references that Stop
    // takes on the way cannot destroy it twice.
    Stop();
    m_spActionHandler.Release();
    m_spSubState.Release();
}

void CAppState::DoUpdate()
{
    // The local reference keeps the sub-state alive through its own call: its update may install
    // another sub-state here, which drops the member's reference. The other pass-down methods hold
    // theirs for the same reason.
    CVoskRCPtr<CAppState> sub(m_spSubState);
    if (sub.IsValid())
        sub->Update();
}

void CAppState::DoRender(std::uint32_t pass)
{
    CVoskRCPtr<CAppState> sub(m_spSubState);
    if (sub.IsValid())
        sub->Render(pass);
}

void CAppState::DoPreUpdate()
{
    {
        CVoskRCPtr<CAppActionHandler> handler(m_spActionHandler);
        if (handler.IsValid())
            handler->ProcessInput();
    }
    // Read only after the handler has run, so if the input switched the sub-state, the new one
    // gets this pre-update.
    CVoskRCPtr<CAppState> sub(m_spSubState);
    if (sub.IsValid())
        sub->PreUpdate();
}

void CAppState::DoPostUpdate()
{
    {
        CVoskRCPtr<CAppActionHandler> handler(m_spActionHandler);
        if (handler.IsValid())
            handler->PostProcessInput();
    }
    CVoskRCPtr<CAppState> sub(m_spSubState);
    if (sub.IsValid())
        sub->PostUpdate();
}

void CAppState::SetCaptureOnOpen(const VoskString& window, const VoskString& file)
{
    s_kCaptureWindow = window;
    s_kCaptureFile = file;
}

// Passing the stored name as the window makes the comparison match whenever a capture is waiting;
// with none waiting the empty test returns first.
void CAppState::TakeWaitingCapture() { TakeCaptureOnOpen(s_kCaptureWindow); }

void CAppState::TakeCaptureOnOpen(const VoskString& window)
{
    if (s_kCaptureWindow.IsEmpty() || !(window == s_kCaptureWindow))
        return;
    // Emptied before the request, so a window opening again asks for nothing. The parameter may be
    // this very string (see TakeWaitingCapture), so it must not be read after this line.
    s_kCaptureWindow = VoskString();
    // A second lets the window's focus and what is drawn behind it settle.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->RequestScreenCaptureFromNow(s_kCaptureFile, 1.0f);
}

void CAppState::Start()
{
    if (s_bTellStarts && !m_name.IsEmpty()) {
        std::printf("%sstate %s\n", PlatformConsolePrefix(), m_name.GetChars());
        std::fflush(stdout);
    }
    OnStart();
    // Cleared after the hook, so a SetFinished(true) made inside OnStart does not last. A state
    // that wants to end at once has to say so from its first update.
    m_bFinished = false;
}

void CAppState::Stop()
{
    // The stopped sub-state is detached before the hook but held until after
    // it, so a hook that sets no sub-state does not stop it a second time.
    CVoskRCPtr<CAppState> sub(m_spSubState);
    if (sub.IsValid()) {
        sub->Stop();
        m_spSubState.Release();
    }
    OnStop();
    m_spSubState.Release();
    m_bFinished = true;
}

void CAppState::Update()
{
    // IsFinished is virtual, so a state that overrides it, as CAppStateNull does, is skipped even
    // though Start has cleared the flag.
    if (!IsFinished())
        DoUpdate();
}

void CAppState::Render(std::uint32_t pass)
{
    if (!IsFinished())
        DoRender(pass);
}

bool CAppState::DoKeyPressed(CVoskInputDevice* device, std::int32_t key)
{
    CVoskRCPtr<CAppState> sub(m_spSubState);
    return sub.IsValid() && sub->KeyPressed(device, key);
}

bool CAppState::KeyPressed(CVoskInputDevice* device, std::int32_t key)
{
    return !IsFinished() && DoKeyPressed(device, key);
}

void CAppState::PreUpdate()
{
    if (!IsFinished())
        DoPreUpdate();
}

void CAppState::PostUpdate()
{
    if (!IsFinished())
        DoPostUpdate();
}

void CAppState::SetSubState(CAppState* state)
{
    CVoskRCPtr<CAppState> incoming(state);
    if (m_spSubState.IsValid()) {
        CVoskRCPtr<CAppState> old(m_spSubState);
        old->Stop();
        // The old state's stop may already have installed another one.
        if (m_spSubState == old.Get())
            m_spSubState.Release();
    }
    // Stored before it is started, so its OnStart already finds itself current. If that start
    // installs yet another sub-state, the local reference keeps this one alive until Start
    // returns.
    m_spSubState = incoming;
    if (incoming.IsValid())
        incoming->Start();
}

// The old handler is deactivated before the new one is activated, so the two are not active
// together. Null just removes the current handler; passing the current one again deactivates and
// reactivates it.
void CAppState::SetActionHandler(CAppActionHandler* handler)
{
    CVoskRCPtr<CAppActionHandler> incoming(handler);
    {
        CVoskRCPtr<CAppActionHandler> old(m_spActionHandler);
        if (old.IsValid())
            old->Deactivate();
    }
    m_spActionHandler = incoming;
    if (incoming.IsValid())
        incoming->Activate();
}

CAppStateNull::CAppStateNull(std::uint32_t id) : CAppState(VoskString(GetStateName()), id)
{
    // Start clears this flag again; the IsFinished override is what keeps the state finished.
    SetFinished(true);
}

CAppStateApplication::CAppStateApplication(const VoskString& name, std::uint32_t id) : CAppState(name, id) {}

void CAppStateApplication::CreateBootState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    out = new CAppStateNull(phase);
}

void CAppStateApplication::CreateInitializeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    out = new CAppStateNull(phase);
}

void CAppStateApplication::CreateRunState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    out = new CAppStateNull(phase);
}

void CAppStateApplication::CreateFinalizeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    out = new CAppStateNull(phase);
}

void CAppStateApplication::CreateEndState(CVoskRCPtr<CAppState>& out, std::uint32_t phase)
{
    out = new CAppStateNull(phase);
}

// The factory receives the phase number and should give its state that id, because DoUpdate picks
// the next step by the sub-state's id and not by a phase kept here. An unknown phase leaves the
// current sub-state running.
void CAppStateApplication::SetPhase(std::uint32_t phase)
{
    CVoskRCPtr<CAppState> state;
    switch (phase) {
    case PHASE_BOOT:
        CreateBootState(state, phase);
        break;
    case PHASE_INITIALIZE:
        CreateInitializeState(state, phase);
        break;
    case PHASE_RUN:
        CreateRunState(state, phase);
        break;
    case PHASE_FINALIZE:
        CreateFinalizeState(state, phase);
        break;
    case PHASE_END:
        CreateEndState(state, phase);
        break;
    default:
        return;
    }
    SetSubState(state.Get());
    // Without a state for the phase there is nothing left to run.
    if (state.IsNull())
        SetFinished(true);
}

void CAppStateApplication::OnStart() { SetPhase(PHASE_BOOT); }

void CAppStateApplication::OnStop()
{
    SetSubState(nullptr);
    SetActionHandler(nullptr);
}

void CAppStateApplication::DoUpdate()
{
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsNull()) {
        // A phase factory gave no state (the start clears the flag that
        // SetPhase set): the machine cannot go on.
        SetFinished(true);
        return;
    }
    sub->Update();

    // Id, flag and result come from the state updated above, held by the local reference. With
    // null states throughout, boot leads to initialise, initialise with result 0 to the end phase,
    // and the third update finishes the machine; run and finalise are not entered.
    const std::uint32_t id = sub->GetId();
    const bool finished = sub->IsFinished();
    const std::uint32_t result = sub->GetResult();
    switch (id) {
    case PHASE_BOOT:
        if (finished) {
            if (result == 0)
                SetPhase(PHASE_INITIALIZE);
            else
                SetFinished(true);
        }
        break;
    // Result 0 skips the run phase and goes straight to the end, 1 starts the run.
    case PHASE_INITIALIZE:
        if (finished) {
            if (result == 0)
                SetPhase(PHASE_END);
            else if (result == 1)
                SetPhase(PHASE_RUN);
        }
        break;
    case PHASE_RUN:
        if (finished)
            SetPhase(PHASE_FINALIZE);
        break;
    // Results start at 0, so a finalise state that sets none leads to the end phase after one
    // update. Setting 1 goes back to run and 2 to initialise; a higher value keeps the phase going
    // until the result changes.
    case PHASE_FINALIZE:
        if (result == 0)
            SetPhase(PHASE_END);
        else if (result == 1)
            SetPhase(PHASE_RUN);
        else if (result == 2)
            SetPhase(PHASE_INITIALIZE);
        break;
    case PHASE_END:
        if (finished)
            SetFinished(true);
        break;
    default:
        break;
    }
}
