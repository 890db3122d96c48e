// The race's level set-up (see RaceLoader.h).
#include "race/RaceLoader.h"

#include "app/frame/VoskGameClock.h"
#include "app/scene/VoskNiScene.h"
#include "foundation/VoskArray.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskLevelLog.h"
#include "physics/NiVoskPhysicsStreamable.h"

namespace {

CVoskArray<CRaceLoader::TypeRegistrar>& Registrars()
{
    // A static inside the function is built on first use, so a registrar added during start-up
    // finds the list ready whatever order the source files are initialised in.
    static CVoskArray<CRaceLoader::TypeRegistrar> s_registrars;
    return s_registrars;
}

CVoskArray<CRaceLoader::ContextTypeRegistrar>& ContextRegistrars()
{
    static CVoskArray<CRaceLoader::ContextTypeRegistrar> s_registrars;
    return s_registrars;
}

} // namespace

void CRaceLoader::AddTypeRegistrar(ContextTypeRegistrar registrar)
{
    // Null is ignored, and so is a registrar already listed: it keeps its first place and runs
    // once per level.
    if (registrar && ContextRegistrars().Find(registrar) < 0)
        ContextRegistrars().Add(registrar);
}

void CRaceLoader::RemoveTypeRegistrar(ContextTypeRegistrar registrar)
{
    const std::int32_t at = ContextRegistrars().Find(registrar);
    if (at >= 0)
        ContextRegistrars().RemoveAt(static_cast<std::uint32_t>(at));
}

void CRaceLoader::AddTypeRegistrar(TypeRegistrar registrar)
{
    if (registrar && Registrars().Find(registrar) < 0)
        Registrars().Add(registrar);
}

void CRaceLoader::RemoveTypeRegistrar(TypeRegistrar registrar)
{
    const std::int32_t at = Registrars().Find(registrar);
    if (at >= 0)
        Registrars().RemoveAt(static_cast<std::uint32_t>(at));
}

CRaceLoader::CRaceLoader(const VoskString& sceneFile) : m_sSceneFile(sceneFile)
{
    RegisterLevelSceneClasses();
    RegisterPhysicsSceneClasses();
}

CRaceLoader::~CRaceLoader() = default;

void CRaceLoader::AddLevelTypeRegistrar(LevelTypeRegistrar registrar)
{
    // An empty function would throw when called in STEP_REGISTER_TYPES, so it is not taken. There
    // is no check for duplicates, and a registrar added after that step has run is not called.
    if (registrar)
        m_aLevelRegistrars.push_back(std::move(registrar));
}

CVoskGameFrameContext CRaceLoader::MakeFrameContext(const CVoskGameClock& clock, bool paused,
                                                    CApplication* application, CVoskGameLevel* level)
{
    CVoskGameFrameContext context;
    context.m_fTime = clock.GetGameTime();
    context.m_fDelta = paused ? 0.0f : clock.GetDelta();
    context.m_pkApplication = application;
    context.m_pkLevel = level;
    return context;
}

bool CRaceLoader::LoadStep(const CVoskGameFrameContext& context)
{
    // The caller's context may carry no level or another one, so the steps get a copy that points
    // at this loader's level. It is still null in STEP_CREATE_LEVEL.
    CVoskGameFrameContext levelContext = context;
    levelContext.m_pkLevel = m_spLevel.Get();
    switch (m_eStep) {
    case STEP_CREATE_LEVEL:
        m_spLevel = new CRaceGameLevel(nullptr, 0);
        m_eStep = STEP_REGISTER_TYPES;
        return true;
    case STEP_REGISTER_TYPES:
        // Plain registrars run first, then this loader's own, then those that take the frame
        // context.
        for (TypeRegistrar registrar : Registrars())
            registrar(m_spLevel.Get());
        for (const LevelTypeRegistrar& registrar : m_aLevelRegistrars)
            registrar(m_spLevel.Get());
        for (ContextTypeRegistrar registrar : ContextRegistrars())
            registrar(m_spLevel.Get(), levelContext);
        m_eStep = STEP_CREATE_SCENE;
        return true;
    case STEP_CREATE_SCENE:
        m_spLevel->SetScene(new CVoskNiScene);
        m_eStep = STEP_INITIALIZE;
        return true;
    case STEP_INITIALIZE:
        m_spLevel->Initialize(levelContext);
        m_eStep = STEP_LOAD_SCENE;
        return true;
    case STEP_LOAD_SCENE: {
        VoskString error;
        // A file that loads but leaves the level without a scene root counts as a failure too.
        if (!m_spLevel->GetScene()->Load(m_sSceneFile.GetChars(), error, false) ||
            !m_spLevel->GetSceneRoot()) {
            m_sError = VoskString::Format("Track scene '%s' cannot be loaded: %s", m_sSceneFile.GetChars(),
                                          error.GetChars());
            VoskLevelLog("%s", m_sError.GetChars());
            // A failed loader stays failed: further calls reach the default case and return false.
            // The level made so far is still held.
            m_eStep = STEP_FAILED;
            return false;
        }
        m_spCreation = new CVoskGameLevelStateCreateObjects(m_spLevel.Get());
        m_spCreation->SetStepsPerUpdate(5);
        m_spCreation->AddPriorityTypeName(VoskString("Physics"));
        m_eStep = STEP_CREATE_OBJECTS;
        return true;
    }
    case STEP_CREATE_OBJECTS:
        m_spCreation->Update(levelContext);
        // Until creation has finished the step stays the same, so the next call carries on with
        // it. The errors are copied first because the creation state is released here.
        if (m_spCreation->IsFinished()) {
            m_aCreationErrors.RemoveAll();
            for (const VoskString& error : m_spCreation->GetErrors())
                m_aCreationErrors.Add(error);
            m_spCreation.Release();
            m_eStep = STEP_ENABLE_PHYSICS;
        }
        return true;
    case STEP_ENABLE_PHYSICS:
        // Physics goes on only after all objects are created. This last step returns false though
        // it succeeded, so callers tell success from failure with IsDone.
        m_spLevel->SetPhysicsEnabled(true);
        m_eStep = STEP_DONE;
        return false;
    default:
        return false;
    }
}

bool CRaceLoader::LoadAll(CVoskGameClock& clock, CApplication* application, std::uint32_t maxFrames)
{
    // Creation that takes 3 updates needs 5 + 3 + 1 = 9 calls. With maxFrames 8 the loop stops
    // before physics is on and the result is false, but the step is kept and another LoadAll goes
    // on from there.
    for (std::uint32_t frame = 0; frame < maxFrames; ++frame) {
        clock.Tick();
        if (!LoadStep(MakeFrameContext(clock, false, application, m_spLevel.Get())))
            break;
    }
    return IsDone();
}
