/*
 * Drives a race through two separate paths over one shared level. RaceTick advances the race clock
 * and hands the level a race frame, while UpdateRenderPass draws from the application's frame
 * timer, so rendering time does not depend on the race pause. Before either has anything to work
 * on, LoadStep must be called repeatedly until it returns false; it leaves the race paused. Until
 * a level exists, updates and render passes do nothing. Cinematic directors are held weakly, so
 * each use looks them up again and skips those that are gone.
 */
#include "race/control/GameControllerBase.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiTextureCache.h"
#include "level/VoskLevelLog.h"
#include "race/cameras/CameraFramework.h"

CGameControllerBase::CGameControllerBase(CApplication* application)
    : m_pkApplication(application), m_spClock(std::make_shared<CVoskGameClock>(kMaxClockStep))
{
}

// Members are destroyed in reverse order of declaration, and the clock is declared after the
// level, so without the explicit release the clock would go first.
CGameControllerBase::~CGameControllerBase()
{
    // The level goes first: its objects (the crash camera among them) give
    // the race clock back its time scale as they go. A level someone else
    // still holds finds the clock gone later (its links are weak).
    m_spLevel.Release();
}

CVoskGameFrameContext CGameControllerBase::MakeFrame(const CVoskGameClock& clock, bool paused,
                                                     CApplication* application, CVoskGameLevel* level)
{
    CVoskGameFrameContext context;
    context.m_fTime = clock.GetGameTime();
    // The delta is forced to 0 whatever the clock last reported, since RaceTick does not tick it
    // during a pause but still calls Update.
    context.m_fDelta = paused ? 0.0f : clock.GetDelta();
    context.m_pkApplication = application;
    context.m_pkLevel = level;
    return context;
}

CVoskGameFrameContext CGameControllerBase::MakeRaceFrame() const
{
    return MakeFrame(*m_spClock, m_bPaused, m_pkApplication, m_spLevel.Get());
}

// Records and logs the failure but leaves the step counter alone, so LoadStep resets the counter
// itself where it gives up.
void CGameControllerBase::FailLoad(const VoskString& error)
{
    m_bLoadFailed = true;
    m_sLoadError = error;
    VoskLevelLog("race controller: %s", error.GetChars());
}

CVoskGameFrameContext CGameControllerBase::MakeTimerFrame() const
{
    CVoskGameFrameContext context;
    // Without an application, the time and delta keep the context's own defaults.
    if (m_pkApplication) {
        const CApplication::FrameTimer& timer = m_pkApplication->GetFrameTimer(false);
        context.m_fTime = timer.m_fTime;
        context.m_fDelta = timer.m_fDelta;
    }
    context.m_pkApplication = m_pkApplication;
    context.m_pkLevel = m_spLevel.Get();
    return context;
}

void CGameControllerBase::RaceTick()
{
    if (m_bHalted)
        return;
    if (!m_bPaused)
        m_spClock->Tick();
    Update();
}

void CGameControllerBase::Update()
{
    if (m_spLevel.IsValid())
        m_spLevel->Update(MakeRaceFrame());
}

void CGameControllerBase::UpdateRenderPass(std::int32_t pass)
{
    if ((pass != 0 && pass != 1) || !m_spLevel.IsValid())
        return;
    if (pass == 0)
        RenderCinematicDirectors(pass);
    m_spLevel->UpdatePasses(MakeTimerFrame(), pass);
    if (pass == 1)
        RenderCinematicDirectors(pass);
}

void CGameControllerBase::AddCinematicDirector(CVoskGameObjectCinematicDirector* director)
{
    if (director)
        m_aDirectors.Add(CVoskGameObjectWeak(director));
}

CVoskGameObjectCinematicDirector* CGameControllerBase::GetCinematicDirector(std::uint32_t i) const
{
    // An index past the end and a director that is gone both give null, as dynamic_cast passes
    // null through. Dead entries stay in the array, so the other directors keep their indices.
    return i < m_aDirectors.GetSize() ? dynamic_cast<CVoskGameObjectCinematicDirector*>(m_aDirectors[i].Get())
                                      : nullptr;
}

void CGameControllerBase::SelectCameraMode(const char* mode)
{
    for (std::uint32_t i = 0; i < m_aDirectors.GetSize(); ++i)
        if (CVoskGameObjectCinematicDirector* director = GetCinematicDirector(i))
            director->SelectControllerByName(mode);
}

// One director still busy is enough for false. Directors that are gone or lack the mode are
// skipped, so with no directors at all the answer is true.
bool CGameControllerBase::IsCameraModeFinished(const char* mode) const
{
    for (std::uint32_t i = 0; i < m_aDirectors.GetSize(); ++i) {
        CVoskGameObjectCinematicDirector* director = GetCinematicDirector(i);
        if (!director)
            continue;
        // A mode that was never registered holds no phase up.
        if (!director->FindController(mode))
            continue;
        CVoskCameraController* current = director->GetCurrentController();
        // SelectCameraMode takes effect only at a later update, so a pending controller means the
        // shown mode is about to change and cannot count as finished.
        if (director->GetPendingController() || !current || current != director->FindController(mode) ||
            !current->IsFinished())
            return false;
    }
    return true;
}

void CGameControllerBase::RenderCinematicDirectors(std::int32_t pass)
{
    const CVoskGameFrameContext frame = MakeTimerFrame();
    for (std::uint32_t i = 0; i < m_aDirectors.GetSize(); ++i)
        if (CVoskGameObjectCinematicDirector* director = GetCinematicDirector(i))
            director->UpdatePass(frame, pass);
}

void CGameControllerBase::ReportPlayerProgress()
{
    if (!m_pfnPlayerProgress ||
        (m_iPlayerProgressLimit >= 0 && m_iPlayerProgressCalls >= m_iPlayerProgressLimit))
        return;
    // Counted before the call, so a callback that installs a new one keeps the count reset to 0.
    // With a limit of 2, the first two reports get through and the third returns early; a limit of
    // 0 lets none through.
    ++m_iPlayerProgressCalls;
    m_pfnPlayerProgress();
}

// False means loading has stopped, whether done or failed; HasLoadFailed tells which. Both endings
// put the step back to -1, so a further call starts a new load from step 0.
bool CGameControllerBase::LoadStep()
{
    if (m_iLoadStep == -1)
        m_iLoadStep = 0;
    // The later steps work on the level: one let go mid-load fails the load.
    if (m_iLoadStep > 0 && !m_spLevel.IsValid()) {
        FailLoad(VoskString("the level was let go while loading; the race cannot load"));
        m_iLoadStep = -1;
        return false;
    }
    switch (m_iLoadStep) {
    case 0: {
        CVoskRCPtr<CVoskGameLevel> level;
        // The base CreateLevel leaves the pointer empty, so a controller that does not override it
        // fails here.
        CreateLevel(level);
        m_spLevel = level;
        if (!m_spLevel.IsValid()) {
            // Nothing to load into: the load fails rather than going on
            // without a level.
            FailLoad(VoskString("no level was created; the race cannot load"));
            m_iLoadStep = -1;
            return false;
        }
        // Clears what an earlier failed attempt left behind, now that a level exists.
        m_bLoadFailed = false;
        m_sLoadError = VoskString();
        m_spLevel->SetScene(CVoskRCPtr<CVoskNiScene>(new CVoskNiScene).Get());
        m_iLoadStep = 1;
        return true;
    }
    case 1:
        OnLevelCreated();
        m_iLoadStep = 2;
        return true;
    case 2:
        RegisterObjectTypes();
        m_iLoadStep = 3;
        return true;
    case 3:
        OnTypesRegistered();
        m_iLoadStep = 4;
        return true;
    default:
        if (m_spLevel.IsValid()) {
            m_spLevel->Initialize(MakeTimerFrame());
            m_spLevel->SetPhysicsEnabled(false);
        }
        // Nothing in this class lifts the pause or turns physics back on, so whoever starts the
        // race has to do both.
        m_bPaused = true;
        m_bRaceOver = false;
        m_iLoadStep = -1;
        return false;
    }
}

// Made on first request and then kept, so later calls return the same cache. The controller holds
// the reference; the caller gets a plain pointer. The other two cache getters work the same way.
CVoskNiGeometryCache* CGameControllerBase::GetPhysicsGeometryCache()
{
    if (!m_spPhysicsGeometryCache.IsValid())
        m_spPhysicsGeometryCache = new CVoskNiGeometryCache("CGameControllerBase(physics)", false, false);
    return m_spPhysicsGeometryCache.Get();
}

CVoskNiGeometryCache* CGameControllerBase::GetMiscGeometryCache()
{
    if (!m_spMiscGeometryCache.IsValid())
        m_spMiscGeometryCache = new CVoskNiGeometryCache("CGameControllerBase(misc)", false, false);
    return m_spMiscGeometryCache.Get();
}

CVoskNiTextureCache* CGameControllerBase::GetTextureCache()
{
    if (!m_spTextureCache.IsValid())
        m_spTextureCache = new CVoskNiTextureCache("GameController");
    return m_spTextureCache.Get();
}
