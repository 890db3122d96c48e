// Game state inside the application's state tree (see AppStateWrappingGameState.h).
#include "level/AppStateWrappingGameState.h"

#include "app/frame/Application.h"
#include "app/input/AppInputEvents.h"
#include "app/input/VoskInputManager.h"

namespace {

// Turns the frame's input events into the game state's dispatch calls.
class GameStateSink : public CVoskInputEventSink {
public:
    // The context is copied once into the sink, so the events of one dispatch round carry the same
    // time and delta. The state is held as a plain pointer: the caller must keep a reference to it
    // for as long as the sink lives.
    GameStateSink(CVoskGameState* state, const CVoskGameFrameContext& context)
        : m_pkState(state), m_kContext(context)
    {
    }

    void OnKeyDown(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchKeyPressed(m_pkState, d, c, m_kContext);
    }
    void OnKeyUp(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchKeyReleased(m_pkState, d, c, m_kContext);
    }
    void OnMouseMove(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchMouseMoved(m_pkState, d, c, m_kContext);
    }
    void OnMouseButtonDown(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchMouseButtonPressed(m_pkState, d, c, m_kContext);
    }
    void OnMouseButtonUp(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchMouseButtonReleased(m_pkState, d, c, m_kContext);
    }
    void OnJoystickButtonDown(CVoskInputDevice* d, std::uint16_t i, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchJoystickPressed(m_pkState, d, i, c, m_kContext);
    }
    void OnJoystickButtonUp(CVoskInputDevice* d, std::uint16_t i, CVoskInputProperty* c) override
    {
        CVoskGameState::DispatchJoystickReleased(m_pkState, d, i, c, m_kContext);
    }
    void OnActionPressed(CVoskBindedAction* a) override
    {
        CVoskGameState::DispatchActionPressed(m_pkState, a, m_kContext);
    }
    void OnActionReleased(CVoskBindedAction* a) override
    {
        CVoskGameState::DispatchActionReleased(m_pkState, a, m_kContext);
    }

private:
    CVoskGameState* m_pkState;
    CVoskGameFrameContext m_kContext;
};

} // namespace

CVoskGameFrameContext AppFrameContext()
{
    CVoskGameFrameContext context;
    // When there is no application, or it is not a CApplication, the cast gives null and the
    // caller gets the context as constructed, without time, delta or application.
    if (auto* app = dynamic_cast<CApplication*>(GetApplication())) {
        const CApplication::FrameTimer& timer = app->GetFrameTimer(false);
        context.m_fTime = timer.m_fTime;
        context.m_fDelta = timer.m_fDelta;
        context.m_pkApplication = app;
    }
    return context;
}

CAppWrappingStateActionHandler::CAppWrappingStateActionHandler(CVoskGameState* gameState)
    : m_spGameState(gameState)
{
}

CAppWrappingStateActionHandler::~CAppWrappingStateActionHandler() = default;

void CAppWrappingStateActionHandler::ProcessInput()
{
    CVoskInputManager* input = GetInputManager();
    if (!input || m_spGameState.IsNull())
        return;
    // This extra reference keeps the game state alive until the last event is dispatched, even
    // when an event handler makes the others let go of it. The sink relies on it.
    CVoskRCPtr<CVoskGameState> state(m_spGameState);
    GameStateSink sink(state.Get(), AppFrameContext());
    DispatchInputEvents(*input, sink);
}

CAppStateWrappingGameState::CAppStateWrappingGameState(std::uint32_t id, CVoskGameState* gameState)
    : CAppState(VoskString("AppStateWrappingVoskGameState"), id), m_spGameState(gameState)
{
}

CAppStateWrappingGameState::~CAppStateWrappingGameState() = default;

void CAppStateWrappingGameState::OnStart()
{
    // A new handler is made at each start and takes its own reference to the game state, the same
    // object that DoUpdate and DoRender use.
    SetActionHandler(new CAppWrappingStateActionHandler(m_spGameState.Get()));
}

// Only the handler is dropped. The game state stays referenced, so a later OnStart can build a
// handler for it again.
void CAppStateWrappingGameState::OnStop() { SetActionHandler(nullptr); }

void CAppStateWrappingGameState::DoUpdate()
{
    // The local reference holds through both calls below, since Update may release others and
    // IsFinished is still asked of the object afterwards.
    CVoskRCPtr<CVoskGameState> state(m_spGameState);
    if (state.IsNull())
        return;
    state->Update(AppFrameContext());
    // Asked after the update, so a game state that finishes during Update finishes the wrapping
    // state in the same call.
    if (state->IsFinished())
        SetFinished(true);
}

void CAppStateWrappingGameState::DoRender(std::uint32_t pass)
{
    // Without a game state nothing is drawn. The pass number is handed on unchanged, and the
    // context is taken anew for each pass.
    CVoskRCPtr<CVoskGameState> state(m_spGameState);
    if (state.IsValid())
        state->Render(AppFrameContext(), pass);
}
