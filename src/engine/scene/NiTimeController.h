// Base of every animation controller: timing (frequency, phase, key range,
// loop/reverse/clamp cycling, application-time or activation-relative start),
// activation, the target link and the target's controller chain, copying,
// comparison, debug lines and the scene-file record.
#pragma once

#include "engine/core/NiObject.h"

#include <cfloat>
#include <cstdint>

class NiObjectNET;

// Key range a sequence plays a controller over.
struct NiControllerRange {
    float m_fBegin;
    float m_fEnd;
    std::uint8_t m_ucLoop;
};

class NiTimeController : public NiObject {
public:
    NiDeclareTypeRecord

        enum AnimType : unsigned int {
        APP_TIME = 0, // controller time counts from application time 0
        APP_INIT = 1, // controller time counts from activation
    };
    enum CycleType : unsigned int {
        LOOP = 0,
        REVERSE = 1,
        CLAMP = 2,
    };

    ~NiTimeController() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FixUpCopy() override;

    virtual void Activate(float time);
    virtual void Deactivate();
    // Animates the target for the application time.
    virtual void UpdateAtTime(float time) = 0;
    // Moves the controller to the head of the new target's chain (it leaves
    // the old target's chain); a null target only detaches it.
    virtual void SetTargetObject(NiObjectNET* target);
    // True for controllers that move their target's transform.
    virtual bool AnimatesTransform() const { return false; }
    // Application time to controller time.
    virtual float MapTime(float time);
    // Called by geometry just before it is drawn.
    virtual void OnTargetDrawn() {}
    // A copy of the controller restricted to a key range (null: unsupported).
    virtual NiTimeController* CreateRangeCopy(const NiControllerRange& range);
    // Makes the key data hold keys at the ends of the range.
    virtual void EnsureRangeKeys(const NiControllerRange& range);
    // True when the object is a target this controller can animate.
    virtual bool AcceptsTarget(NiObjectNET* target) const = 0;

    // Activate on every controller of the object's chain, of its properties'
    // chains and, for nodes, of the whole subtree.
    static void ActivateSubtree(NiObjectNET* object);
    // Gives another controller this one's timing for a key range.
    void CopyTimingTo(NiTimeController* other, const NiControllerRange& range) const;

    AnimType GetAnimType() const { return static_cast<AnimType>(m_usFlags & ANIM_TYPE_MASK); }
    void SetAnimType(AnimType type);
    CycleType GetCycleType() const { return static_cast<CycleType>((m_usFlags & CYCLE_TYPE_MASK) >> 1); }
    void SetCycleType(CycleType type);
    bool GetActive() const { return (m_usFlags & ACTIVE_MASK) != 0; }
    void SetActive(bool active);

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t flags) { m_usFlags = flags; }
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float frequency) { m_fFrequency = frequency; }
    float GetPhase() const { return m_fPhase; }
    void SetPhase(float phase) { m_fPhase = phase; }
    float GetBeginKeyTime() const { return m_fLoKeyTime; }
    void SetBeginKeyTime(float time) { m_fLoKeyTime = time; }
    float GetEndKeyTime() const { return m_fHiKeyTime; }
    void SetEndKeyTime(float time) { m_fHiKeyTime = time; }
    float GetStartTime() const { return m_fStartTime; }
    float GetLastTime() const { return m_fLastTime; }

    NiObjectNET* GetTarget() const { return m_pTarget; }
    // Called by a dying target: the controller keeps no pointer to it.
    void ForgetTarget(const NiObjectNET* target)
    {
        if (m_pTarget == target)
            m_pTarget = nullptr;
    }
    NiTimeController* GetNext() const { return m_spNext; }
    void SetNext(NiTimeController* next) { m_spNext = next; }

    // The value of the start, last and scaled-time fields that means "not yet".
    static constexpr float NOT_RUN = -FLT_MAX;

protected:
    enum : std::uint16_t {
        ANIM_TYPE_MASK = 0x0001,
        CYCLE_TYPE_MASK = 0x0006,
        ACTIVE_MASK = 0x0008,
    };

    NiTimeController();

    // The shared start of an update: false when the controller is inactive,
    // the time has not moved or (skipping unchanged times) the mapped time
    // has not changed; otherwise m_fLastScaledTime holds the mapped time.
    bool PassesUpdateGuard(float time);

    // Copies the timing into a new controller of the caller's class and the
    // rest of the chain behind it; each concrete CreateCopy calls it first.
    void CopyInto(NiTimeController* copy);

    // The body of MapTime, inline for controllers that map every frame: the
    // time bookkeeping here, the cycle arithmetic only when the memo of the
    // last inputs misses.
    float MapTimeInline(float time)
    {
        if (m_fStartTime == NOT_RUN)
            m_fStartTime = time;
        float step;
        if (m_fLastTime == NOT_RUN) {
            m_fScaledTime = 0.0f;
            step = GetAnimType() == APP_INIT ? 0.0f : time;
        } else {
            step = time - m_fLastTime;
        }
        m_fScaledTime = m_fScaledTime + step * m_fFrequency;
        m_fLastTime = time;
        const float s = m_fScaledTime + m_fPhase;
        const MapTimeMemo& memo = ms_kMapTimeMemo;
        if (memo.m_fLo == m_fLoKeyTime && memo.m_fHi == m_fHiKeyTime && memo.m_fTime == s &&
            memo.m_uiCycle == unsigned(GetCycleType()))
            return memo.m_fResult;
        return MapCycle(s);
    }

    std::uint16_t m_usFlags;
    float m_fFrequency;
    float m_fPhase;
    float m_fLoKeyTime;
    float m_fHiKeyTime;
    float m_fStartTime;
    float m_fLastTime;
    float m_fScaledTime;     // frequency-scaled time summed by MapTime
    float m_fLastScaledTime; // mapped time of the last update that ran
    // Skip an update whose mapped time equals m_fLastScaledTime; set at
    // construction, cleared by controllers that map on every moved time.
    bool m_bSkipUnchanged;
    NiObjectNET* m_pTarget; // not counted
    NiPointer<NiTimeController> m_spNext;

private:
    // The last inputs and result of the cycle arithmetic, process-wide: many
    // controllers share their key range and run at the same time each frame.
    struct MapTimeMemo {
        float m_fLo;
        float m_fHi;
        float m_fTime;
        unsigned int m_uiCycle;
        float m_fResult;
    };
    static MapTimeMemo ms_kMapTimeMemo;

    // Phased time s to controller time by the cycle type; remembers the
    // inputs and the result.
    float MapCycle(float s);
};
