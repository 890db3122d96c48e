// The race's level set-up, one step per call in a fixed order: the race level
// (with physics), the game-object types (every library that brings types adds a
// registrar here), the scene, Initialize, the scene file, object creation to
// its end (collect, then at most 50 objects per frame) and physics on. Also
// the frame context the race fills from its game clock.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>
#include <functional>
#include <vector>

class CApplication;
class CVoskGameClock;
class CVoskGameLevel;
class CVoskGameLevelStateCreateObjects;

class CRaceLoader {
public:
    enum Step : std::int32_t {
        STEP_CREATE_LEVEL = 0,
        STEP_REGISTER_TYPES,
        STEP_CREATE_SCENE,
        STEP_INITIALIZE,
        STEP_LOAD_SCENE,
        STEP_CREATE_OBJECTS,
        STEP_ENABLE_PHYSICS,
        STEP_DONE,
        STEP_FAILED,
    };

    // Registers the types of one library with a new race level.
    using TypeRegistrar = void (*)(CVoskGameLevel* level);
    // The same for types that read the run (the application of the frame).
    using ContextTypeRegistrar = void (*)(CVoskGameLevel* level, const CVoskGameFrameContext& context);
    // Added once per library at start-up; run in the order added.
    static void AddTypeRegistrar(TypeRegistrar registrar);
    static void RemoveTypeRegistrar(TypeRegistrar registrar);
    static void AddTypeRegistrar(ContextTypeRegistrar registrar);
    static void RemoveTypeRegistrar(ContextTypeRegistrar registrar);
    // A registrar of this loader's level only (it may carry the track's
    // settings); these run after the plain registrars, in the order added.
    using LevelTypeRegistrar = std::function<void(CVoskGameLevel* level)>;
    void AddLevelTypeRegistrar(LevelTypeRegistrar registrar);

    explicit CRaceLoader(const VoskString& sceneFile);
    ~CRaceLoader();
    CRaceLoader(const CRaceLoader&) = delete;
    CRaceLoader& operator=(const CRaceLoader&) = delete;

    // Runs the next step (object creation takes several calls); false once
    // done or failed.
    bool LoadStep(const CVoskGameFrameContext& context);
    // Runs the steps to the end with the clock's frame contexts (at most
    // maxFrames calls); true when the level is ready.
    bool LoadAll(CVoskGameClock& clock, CApplication* application, std::uint32_t maxFrames = 100000);

    Step GetStep() const { return m_eStep; }
    bool IsDone() const { return m_eStep == STEP_DONE; }
    bool HasFailed() const { return m_eStep == STEP_FAILED; }
    const VoskString& GetError() const { return m_sError; }
    CVoskGameLevel* GetLevel() const { return m_spLevel.Get(); }
    CVoskGameLevelStateCreateObjects* GetCreationState() const { return m_spCreation.Get(); }
    // The creation state's diagnostics (unknown types), kept after it is gone.
    const CVoskArray<VoskString>& GetCreationErrors() const { return m_aCreationErrors; }

    // The race's frame context: time from the game clock, delta 0 while paused.
    static CVoskGameFrameContext MakeFrameContext(const CVoskGameClock& clock, bool paused,
                                                  CApplication* application, CVoskGameLevel* level);

private:
    VoskString m_sSceneFile;
    Step m_eStep = STEP_CREATE_LEVEL;
    VoskString m_sError;
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> m_spCreation;
    CVoskArray<VoskString> m_aCreationErrors;
    std::vector<LevelTypeRegistrar> m_aLevelRegistrars;
};
