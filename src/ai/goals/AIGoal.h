// The goal architecture of the computer drivers: every goal rates itself each
// frame (its desirability times its weight from the driver's goal list), the
// composite picks the best (ties keep the earlier goal of the list), and the
// manager that each AI driver owns hands that goal to the driver's switch.
// Goal classes outside this library (the cops' goals and the rivals' extra
// goals) are made by name through the goal registry.
#pragma once

#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>
#include <vector>

class CAIGoal;
class CAIVehicleDriver;

// The best goal of a component and its weighted score.
struct SAIBestGoal {
    CAIGoal* m_pkGoal = nullptr;
    float m_fScore = 0.0f;
};

class CAIGoalComponent {
public:
    virtual ~CAIGoalComponent() = default;
    // The goal to pursue: the goal of the component's best result.
    virtual CAIGoal* Evaluate(const CVoskGameFrameContext& context);
    virtual SAIBestGoal& GetBestGoal(SAIBestGoal& result, const CVoskGameFrameContext& context) = 0;
};

class CAIGoal : public CAIGoalComponent {
public:
    explicit CAIGoal(float weight) : m_fWeight(weight) {}

    // {this goal, desirability x weight}.
    SAIBestGoal& GetBestGoal(SAIBestGoal& result, const CVoskGameFrameContext& context) override;
    virtual float GetDesirability(const CVoskGameFrameContext& context) = 0;
    virtual void Deactivate(const CVoskGameFrameContext& context) { (void)context; }
    virtual void Activate(const CVoskGameFrameContext& context) { (void)context; }
    virtual void Process(const CVoskGameFrameContext& context) = 0;
    // Whether a different best goal may take over from this current one.
    virtual bool CanBeReplacedBy(const CAIGoal* candidate) const
    {
        (void)candidate;
        return true;
    }
    // The goal's ini section ("Goal" here, "GoalDrive" and so on).
    virtual const VoskString& GetName() const;

    float m_fWeight;
    bool m_bActive = false;
    bool m_bDebug = false;
};

// A goal bound to the driver class it needs.
template <class TDriver>
class CAIGoalDriverSpecific : public CAIGoal {
public:
    CAIGoalDriverSpecific(float weight, TDriver* driver) : CAIGoal(weight), m_pkDriver(driver) {}
    void Process(const CVoskGameFrameContext& context) override
    {
        if (m_pkDriver)
            ProcessForDriver(*m_pkDriver, context);
    }
    virtual void ProcessForDriver(TDriver& driver, const CVoskGameFrameContext& context) = 0;
    TDriver* GetDriver() const { return m_pkDriver; }

protected:
    TDriver* m_pkDriver;
};

// Owns its children; the order of the driver's goal list is the tie-break.
class CAIGoalComposite : public CAIGoalComponent {
public:
    CAIGoalComposite() = default;
    CAIGoalComposite(const CAIGoalComposite&) = delete;
    CAIGoalComposite& operator=(const CAIGoalComposite&) = delete;
    ~CAIGoalComposite() override;

    // Best of the children: a later child replaces the best only with a
    // strictly greater score (so a score that is not a number never wins).
    // An empty composite gives {null, 0}.
    SAIBestGoal& GetBestGoal(SAIBestGoal& result, const CVoskGameFrameContext& context) override;
    void Add(CAIGoalComponent* child);
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_apChildren.size()); }
    CAIGoalComponent* GetAt(std::uint32_t i) const { return m_apChildren[i]; }

private:
    std::vector<CAIGoalComponent*> m_apChildren;
};

class CAIGoalManagerBase {
public:
    virtual ~CAIGoalManagerBase() = default;
    virtual CAIGoal* Decide(const CVoskGameFrameContext& context) = 0;
};

class CAIGoalManager : public CAIGoalManagerBase {
public:
    CAIGoalManager() = default;
    CAIGoalManager(const CAIGoalManager&) = delete;
    CAIGoalManager& operator=(const CAIGoalManager&) = delete;
    ~CAIGoalManager() override;

    // The composite's choice; null without goals.
    CAIGoal* Decide(const CVoskGameFrameContext& context) override;
    // Takes the composite (deleting the previous one with its goals). The
    // current goal pointed into the old one: it is forgotten (nothing is
    // deactivated), so the next frame starts with a fresh switch.
    void SetComposite(CAIGoalComposite* composite);
    CAIGoalComposite* GetComposite() const { return m_pkComposite; }
    bool IsEmpty() const { return !m_pkComposite || m_pkComposite->GetCount() == 0; }

    // One frame of the goal switch: decide, replace the current goal when it
    // allows it (deactivating and activating), then process the current goal.
    // An empty composite does nothing (the controls keep their values).
    void Run(const CVoskGameFrameContext& context);

    CAIGoal* m_pkCurrent = nullptr;

private:
    CAIGoalComposite* m_pkComposite = nullptr;
};
