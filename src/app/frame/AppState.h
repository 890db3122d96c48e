// Application states: the tree the application object drives every frame. Each
// state owns at most one current sub-state and one action handler and passes the
// frame's calls down to them; the stock states are the null state and the
// five-phase application state that the game's root state builds on.
#pragma once

#include "app/input/AppActionHandler.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskInputDevice;

class CAppState : public CVoskRC {
public:
    CAppState();
    CAppState(const VoskString& name, std::uint32_t id);
    // Stops the state (and its sub-states) before releasing handler and sub-state.
    ~CAppState() override;

    virtual bool IsFinished() const { return m_bFinished; }
    virtual void SetFinished(bool finished) { m_bFinished = finished; }
    virtual void OnStart() {}
    virtual void OnStop() {}
    // Defaults pass the call on: the sub-state's update and render; the handler's
    // input pass and then the sub-state's for the pre- and post-updates.
    virtual void DoUpdate();
    virtual void DoRender(std::uint32_t pass);
    virtual void DoPreUpdate();
    virtual void DoPostUpdate();
    // A key's press edge (the application's key events, before the frame's
    // update): the default passes it to the sub-state. True when taken.
    virtual bool DoKeyPressed(CVoskInputDevice* device, std::int32_t key);

    // OnStart, then the finished flag is cleared.
    void Start();
    // Deepest first: the sub-state is stopped and detached, then OnStop runs
    // (the sub-state still alive but no longer current), then it is released;
    // the state is left finished.
    void Stop();

    // Each does nothing while the state reports finished.
    void Update();
    void Render(std::uint32_t pass);
    void PreUpdate();
    void PostUpdate();
    bool KeyPressed(CVoskInputDevice* device, std::int32_t key);

    // Stops and releases the current sub-state, stores the new one and starts it.
    // The new state is held across the stop, so installing the current sub-state
    // again (or a state installing itself) restarts it instead of freeing it.
    void SetSubState(CAppState* state);
    // Deactivates the current handler, stores the new one and activates it.
    void SetActionHandler(CAppActionHandler* handler);

    const VoskString& GetName() const { return m_name; }
    // When on, every state's start and every window's opening prints a line
    // (for runs that drive the game from outside by what it shows).
    static void SetTellStarts(bool tell) { s_bTellStarts = tell; }
    static bool GetTellStarts() { return s_bTellStarts; }
    // A capture of the screen a second after the window of that name first
    // opens, written to file (the game's `--capture-on-open`); an empty name
    // asks for none.
    static void SetCaptureOnOpen(const VoskString& window, const VoskString& file);
    // Told by each window as it opens: asks the application for that
    // capture when it is the window named, once.
    static void TakeCaptureOnOpen(const VoskString& window);
    // Asks for the capture still waiting, whatever window it waits for (a
    // failure screen stands in for the windows that never open).
    static void TakeWaitingCapture();
    std::uint32_t GetId() const { return m_uiId; }
    // A state reused for another step of its owner takes that step's id.
    void SetId(std::uint32_t id) { m_uiId = id; }
    std::uint32_t GetResult() const { return m_uiResult; }
    void SetResult(std::uint32_t result) { m_uiResult = result; }
    CAppState* GetSubState() const { return m_spSubState.Get(); }
    CAppActionHandler* GetActionHandler() const { return m_spActionHandler.Get(); }

private:
    static inline bool s_bTellStarts = false;
    bool m_bFinished = false;
    VoskString m_name;
    std::uint32_t m_uiId = 0;
    std::uint32_t m_uiResult = 0;
    CVoskRCPtr<CAppState> m_spSubState;
    CVoskRCPtr<CAppActionHandler> m_spActionHandler;
};

// The empty state: finished from construction on and never updated or drawn. It
// is the default root state and what every phase factory gives by default; its
// owner sees it finished with its id and result at once.
class CAppStateNull : public CAppState {
public:
    explicit CAppStateNull(std::uint32_t id);

    static const char* GetStateName() { return "NULL State"; }

    bool IsFinished() const override { return true; }
    void OnStart() override {}
    void OnStop() override {}
    void DoUpdate() override {}
    void DoRender(std::uint32_t) override {}
    void DoPreUpdate() override {}
    void DoPostUpdate() override {}
};

// A state that runs five phases one after another, each as a sub-state made by
// its phase factory and created with the phase number as its id. The phase
// state's end (finished and result) chooses the next phase.
class CAppStateApplication : public CAppState {
public:
    enum Phase : std::uint32_t {
        PHASE_BOOT = 0,
        PHASE_INITIALIZE = 1,
        PHASE_RUN = 2,
        PHASE_FINALIZE = 3,
        PHASE_END = 4,
    };

    CAppStateApplication(const VoskString& name, std::uint32_t id);

    // Phase factories: each leaves a new state in out (a null state with the
    // phase id by default), or nothing.
    virtual void CreateBootState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);
    virtual void CreateInitializeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);
    virtual void CreateRunState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);
    virtual void CreateFinalizeState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);
    virtual void CreateEndState(CVoskRCPtr<CAppState>& out, std::uint32_t phase);

    // Enters phase 0 .. 4 (others do nothing): the phase's new state replaces
    // the sub-state. A factory that gives no state ends this state.
    void SetPhase(std::uint32_t phase);

    void OnStart() override;
    void OnStop() override;
    // The phase machine: updates the phase state, then moves on by its id,
    // finished flag and result. A finalise state is acted on in the first update
    // after its start, without waiting for it to finish.
    void DoUpdate() override;
};
