// Menu animations: named time ranges of a scene node's own keyframe
// animation, in frames of 1/30 s, and the per-node manager that decides
// which range plays by a queue of animation references. A property change
// queues its transition (played to its end, at double speed while more than
// three requests wait) and then the looping idle of the new state, which
// gives way as soon as anything else is queued.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskWeakHandle.h"
#include "menu/framework/VoskMenuObject.h"

#include <cstdint>

class CVoskGameObject;
class CVoskIniEntry;
class CVoskMenuAnimationManager;
class CVoskMenuControl;
class NiAVObject;

// The standard state names; transitions join two of them with "_TO_".
inline constexpr const char* kMenuStateInvisible = "Invisible";
inline constexpr const char* kMenuStateVisible = "Visible";
inline constexpr const char* kMenuStateEnabled = "Enabled";
inline constexpr const char* kMenuStateFocussed = "Focussed";
inline constexpr const char* kMenuStatePressed = "Pressed";
inline constexpr const char* kMenuTransitionJoin = "_TO_";

// One named range. Forward when the start frame is not after the end frame.
class CVoskMenuAnimation : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    // A duration (seconds) above 0 with differing frames sets the speed so
    // that the range plays in that time in either direction; 0 or less plays
    // the range in its own length.
    CVoskMenuAnimation(const VoskString& name, std::int32_t startFrame, std::int32_t endFrame,
                       float duration);
    ~CVoskMenuAnimation() override;

    // Moves the time by the frame's delta (twice with doubleSpeed) and returns
    // it. Running past the end finishes the animation (landing exactly on the
    // end does not); a looping one wraps into its range instead of stopping
    // (the finished flag stays set for that frame). A time that is not finite
    // starts again at the start time.
    float Advance(const CVoskGameFrameContext& context, bool loop, bool doubleSpeed);
    // Back to the start time, not finished.
    void Restart();

    const VoskString& GetName() const { return m_sName; }
    bool IsForward() const { return m_ucForward != 0; }
    bool IsFinished() const { return m_ucFinished != 0; }
    std::int32_t GetStartFrame() const { return m_iStartFrame; }
    std::int32_t GetEndFrame() const { return m_iEndFrame; }
    float GetSpeed() const { return m_fSpeed; }
    float GetCurrentTime() const { return m_fCurrentTime; }
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }

private:
    VoskString m_sName;
    std::uint8_t m_ucForward = 1;
    std::uint8_t m_ucFinished = 0;
    std::int32_t m_iStartFrame = 0;
    std::int32_t m_iEndFrame = 0;
    float m_fSpeed = 1.0f;
    float m_fCurrentTime = 0.0f;
    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
};

// One queued request. The manager owns it from Queue on and drops it when it
// has played (after OnStop) or when the queue is cleared (no OnStop then).
class CVoskMenuAnimationRef : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    CVoskMenuAnimationRef(bool loop, bool yield, bool hurry);
    ~CVoskMenuAnimationRef() override;

    virtual void OnStart() {}
    virtual void OnStop() {}
    // The animation to play (looked up after OnStart), or null.
    virtual CVoskMenuAnimation* GetAnimation() = 0;

    CVoskMenuAnimationManager* GetManager() const { return m_pkManager; }
    void SetManager(CVoskMenuAnimationManager* manager) { m_pkManager = manager; }
    // When it is the last request: its animation wraps and it stays current.
    bool Loops() const { return m_ucLoop != 0; }
    // Ends at once when another request waits.
    bool Yields() const { return m_ucYield != 0; }
    // Plays at double speed while more than three requests wait.
    bool Hurries() const { return m_ucHurry != 0; }

private:
    CVoskMenuAnimationManager* m_pkManager = nullptr;
    std::uint8_t m_ucLoop;
    std::uint8_t m_ucYield;
    std::uint8_t m_ucHurry;
};

// Plays the first animation of a name.
class CVoskMenuAnimationNameRef : public CVoskMenuAnimationRef {
public:
    CVoskMenuAnimationNameRef(const VoskString& name, bool loop, bool yield, bool hurry);
    CVoskMenuAnimation* GetAnimation() override;

private:
    VoskString m_sName;
};

// Loops the animation named after the control's current state (its idle).
// A control that has died plays nothing.
class CVoskMenuAnimationControlRef : public CVoskMenuAnimationRef {
public:
    explicit CVoskMenuAnimationControlRef(CVoskMenuControl* control, bool loop = true, bool yield = true,
                                          bool hurry = false);
    CVoskMenuAnimation* GetAnimation() override;

private:
    CVoskWeakHandle<CVoskGameObject> m_kControl;
};

class CVoskMenuAnimationManager : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;
    // Requests started in one update at most; the rest start on later frames
    // (handlers that queue a change from every commit cannot spin a frame).
    static constexpr std::uint32_t kMaxStartsPerUpdate = 4096;

    CVoskMenuAnimationManager();
    ~CVoskMenuAnimationManager() override;

    // Drops the played animation, every animation and every request (no stop
    // steps run).
    void Clear();
    void SetNode(NiAVObject* node);
    NiAVObject* GetNode() const { return m_spNode; }

    // Appends an animation (the manager holds it); false with a diagnostic
    // when the list is full.
    bool AddAnimation(CVoskMenuAnimation* animation);
    std::uint32_t GetAnimationCount() const { return m_aAnimations.GetSize(); }
    CVoskMenuAnimation* GetAnimationAt(std::uint32_t i) const { return m_aAnimations[i].Get(); }
    // The first animation of the name (case ignored), or null.
    CVoskMenuAnimation* FindAnimation(const char* name) const;

    // Direct play, beside the queue: starts the named animation (time 0 and
    // none when missing) and sets the node to its start.
    float Play(const char* name, const CVoskGameFrameContext& context);
    float AdvancePlayed(const CVoskGameFrameContext& context, bool loop);
    VoskString GetPlayedName() const;
    CVoskMenuAnimation* GetPlayed() const { return m_spPlayed.Get(); }
    // Ends the direct play; the node keeps its time.
    void ReleasePlayed() { m_spPlayed.Release(); }

    // Takes the request over (null is ignored); false with a diagnostic when
    // the queue is full (the request is dropped).
    bool Queue(CVoskMenuAnimationRef* reference);
    // Stops the current request and starts the first queued one.
    void StartNext(const CVoskGameFrameContext& context);
    // The frame's step of the queue.
    void Update(const CVoskGameFrameContext& context);

    std::uint32_t GetQueueCount() const { return m_aQueue.GetSize(); }
    CVoskMenuAnimationRef* GetQueuedAt(std::uint32_t i) const { return m_aQueue[i].Get(); }
    CVoskMenuAnimationRef* GetCurrent() const { return m_spCurrent.Get(); }
    CVoskMenuAnimation* GetCurrentAnimation() const { return m_spCurrentAnimation.Get(); }
    // The last time given to the node this frame (0 when none).
    float GetCurrentTime() const { return m_fCurrentTime; }

private:
    // Marks the queue's update; the node takes the frame's last time when
    // the outermost one ends.
    struct SUpdating {
        explicit SUpdating(CVoskMenuAnimationManager& m) : manager(m) { ++manager.m_uiUpdating; }
        ~SUpdating();
        CVoskMenuAnimationManager& manager;
    };

    void ApplyTime(float time);
    void StopCurrent();

    NiPointer<NiAVObject> m_spNode;
    CVoskRCPtr<CVoskMenuAnimation> m_spPlayed;
    CVoskArray<CVoskRCPtr<CVoskMenuAnimation>> m_aAnimations;
    CVoskArray<CVoskRCPtr<CVoskMenuAnimationRef>> m_aQueue;
    CVoskRCPtr<CVoskMenuAnimation> m_spCurrentAnimation;
    CVoskRCPtr<CVoskMenuAnimationRef> m_spCurrent;
    float m_fCurrentTime = 0.0f;
    std::uint32_t m_uiStartsThisUpdate = 0;
    std::uint32_t m_uiUpdating = 0;
    float m_fPendingTime = 0.0f;
    std::uint8_t m_ucTimePending = 0;
    // A full queue is reported once until it takes a request again: a long
    // step run (a carousel told to go 100,000 items on) would otherwise write
    // a line a dropped request.
    bool m_bFullReported = false;
};

// Parses one "Animations" entry (name=start,end,hundredths) into a new
// animation. Missing numbers: start 0, end = start, duration 0; numbers
// beyond 32 bits are clamped.
CVoskMenuAnimation* VoskParseMenuAnimation(const CVoskIniEntry& entry);
