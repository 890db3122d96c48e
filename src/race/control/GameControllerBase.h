// The object that runs one race for the game-flow states: it owns the race
// level and the race clock (steps capped at 0.05 s, so a stall never throws
// the race forward), builds the level in five load steps, feeds the level its
// game frames and render passes, and carries the pause and race-over flags.
// A concrete race controller fills in the hooks.
#pragma once

#include "app/frame/VoskGameClock.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"

#include <cstdint>
#include <memory>

class CApplication;
class CVoskGameObjectCinematicDirector;
class CVoskNiGeometryCache;
class CVoskNiTextureCache;

class CGameControllerBase : public CVoskRC {
public:
    static constexpr float kMaxClockStep = 0.05f;

    explicit CGameControllerBase(CApplication* application = nullptr);
    ~CGameControllerBase() override;
    CGameControllerBase(const CGameControllerBase&) = delete;
    CGameControllerBase& operator=(const CGameControllerBase&) = delete;

    virtual void OnTypesRegistered() {}
    virtual void Finalize() {}
    // Stops and lets go of the race's music (the run's end).
    virtual void ReleaseMusic() {}
    // One game frame of the level on the race clock (delta 0 while paused);
    // the caller ticks the clock.
    virtual void Update();
    // The race's frame as every race phase runs it: unless halted, the clock
    // ticks (when not paused) and Update runs.
    void RaceTick();
    // Passes 0 and 1 of the level on the application's frame timer, with
    // the views of the directors (pass 0 before the level: sky and chunks;
    // pass 1 after it: the heads-up display); other passes do nothing.
    virtual void UpdateRenderPass(std::int32_t pass);
    virtual void PostUpdate() {}
    virtual void LoadSounds() {}
    virtual void LoadEnvironment() {}
    virtual void InitializeTraffic() {}
    virtual void CreatePlayers() {}
    virtual void CreateCameras() {}
    virtual void StartMusic() {}
    virtual void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) { level.Release(); }
    virtual void OnLevelCreated() {}
    virtual void RegisterObjectTypes() {}

    // One step of loading: the level with its scene holder, the level-created
    // hook, the type registration, the types-registered hook, then the
    // level's initialisation (paused, physics off). True while steps remain;
    // false after the last, or when no level was made (HasLoadFailed).
    bool LoadStep();
    std::int32_t GetLoadStep() const { return m_iLoadStep; }
    bool HasLoadFailed() const { return m_bLoadFailed; }

    // The frame records: the race clock's, and the application's frame timer's.
    CVoskGameFrameContext MakeRaceFrame() const;
    CVoskGameFrameContext MakeTimerFrame() const;
    // A frame record of a clock: its time, its delta (0 while paused).
    static CVoskGameFrameContext MakeFrame(const CVoskGameClock& clock, bool paused,
                                           CApplication* application, CVoskGameLevel* level);
    // Why the load failed (empty while it has not).
    const VoskString& GetLoadError() const { return m_sLoadError; }

    CVoskGameLevel* GetLevel() const { return m_spLevel.Get(); }
    void ReleaseLevel() { m_spLevel.Release(); }
    CVoskGameClock& GetClock() { return *m_spClock; }
    const CVoskGameClock& GetClock() const { return *m_spClock; }
    // The race clock for the objects that may outlive this controller (the
    // level's cameras): it reads as gone once the controller is.
    std::weak_ptr<CVoskGameClock> GetClockLink() const { return m_spClock; }
    CApplication* GetApplication() const { return m_pkApplication; }

    // The views of the race's human players (held weakly, in player order);
    // the game flow selects their camera modes by name at each phase.
    void AddCinematicDirector(CVoskGameObjectCinematicDirector* director);
    std::uint32_t GetCinematicDirectorCount() const { return m_aDirectors.GetSize(); }
    // Null for a director that is gone.
    CVoskGameObjectCinematicDirector* GetCinematicDirector(std::uint32_t i) const;
    // Every director switches to the mode at its next update.
    void SelectCameraMode(const char* mode);
    // True when every director shows that mode and the mode's work is done
    // (the intro's flight, the line-up, the countdown).
    bool IsCameraModeFinished(const char* mode) const;
    // Draws every director's view for the pass.
    void RenderCinematicDirectors(std::int32_t pass);

    // The loading screen's progress during the players' creation: called once
    // per car made, at most `limit` times (-1: no limit), while set.
    using ProgressCallback = void (*)();
    void SetPlayerProgressCallback(ProgressCallback callback, std::int32_t limit)
    {
        m_pfnPlayerProgress = callback;
        m_iPlayerProgressLimit = limit;
        m_iPlayerProgressCalls = 0;
    }
    // One step of the players' creation for the callback.
    void ReportPlayerProgress();

    CVoskNiGeometryCache* GetPhysicsGeometryCache();
    CVoskNiGeometryCache* GetMiscGeometryCache();
    CVoskNiTextureCache* GetTextureCache();

    bool m_bRaceOver = false;
    // The race is over for good (left, restarted or settled): the game-flow
    // states neither update nor draw it any more.
    bool m_bHalted = false;
    bool m_bPauseRequested = false;
    bool m_bPaused = false;

protected:
    // Replaces the race clock (tests drive it from a scripted time source).
    void SetClock(std::unique_ptr<CVoskGameClock> clock) { m_spClock = std::move(clock); }
    // Marks the load as failed with a diagnostic; the loader stops and the
    // race ends (any load hook may call it).
    void FailLoad(const VoskString& error);

private:
    CApplication* m_pkApplication;
    std::int32_t m_iLoadStep = -1;
    bool m_bLoadFailed = false;
    VoskString m_sLoadError;
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    // Shared only with the weak links handed out by GetClockLink.
    std::shared_ptr<CVoskGameClock> m_spClock;
    CVoskArray<CVoskGameObjectWeak> m_aDirectors;
    ProgressCallback m_pfnPlayerProgress = nullptr;
    std::int32_t m_iPlayerProgressLimit = -1;
    std::int32_t m_iPlayerProgressCalls = 0;
    CVoskRCPtr<CVoskNiGeometryCache> m_spPhysicsGeometryCache;
    CVoskRCPtr<CVoskNiGeometryCache> m_spMiscGeometryCache;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
};
