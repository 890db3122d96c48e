// Goals, the composite and the manager (see AIGoal.h).
#include "ai/goals/AIGoal.h"

// Chooses one goal per frame from a driver's list and keeps it running. Run asks the composite for
// the goal with the highest weighted score, switches to it if the current goal agrees, and then
// processes whichever goal is current. The composite owns its children and the manager owns the
// composite, so m_pkCurrent is a borrowed pointer that is valid only as long as that composite.
CAIGoal* CAIGoalComponent::Evaluate(const CVoskGameFrameContext& context)
{
    SAIBestGoal result;
    return GetBestGoal(result, context).m_pkGoal;
}

SAIBestGoal& CAIGoal::GetBestGoal(SAIBestGoal& result, const CVoskGameFrameContext& context)
{
    result.m_pkGoal = this;
    result.m_fScore = GetDesirability(context) * m_fWeight;
    return result;
}

const VoskString& CAIGoal::GetName() const
{
    static const VoskString s_kName("Goal");
    return s_kName;
}

CAIGoalComposite::~CAIGoalComposite()
{
    for (CAIGoalComponent* child : m_apChildren)
        delete child;
}

void CAIGoalComposite::Add(CAIGoalComponent* child)
{
    if (child)
        m_apChildren.push_back(child);
}

SAIBestGoal& CAIGoalComposite::GetBestGoal(SAIBestGoal& result, const CVoskGameFrameContext& context)
{
    result = SAIBestGoal();
    if (m_apChildren.empty())
        return result;
    // The first child seeds the result whatever its score, so when all goals score 0 the first one
    // is still chosen.
    m_apChildren[0]->GetBestGoal(result, context);
    for (std::size_t i = 1; i < m_apChildren.size(); ++i) {
        SAIBestGoal candidate;
        m_apChildren[i]->GetBestGoal(candidate, context);
        if (candidate.m_fScore > result.m_fScore)
            result = candidate;
    }
    return result;
}

CAIGoalManager::~CAIGoalManager() { delete m_pkComposite; }

CAIGoal* CAIGoalManager::Decide(const CVoskGameFrameContext& context)
{
    return m_pkComposite ? m_pkComposite->Evaluate(context) : nullptr;
}

void CAIGoalManager::SetComposite(CAIGoalComposite* composite)
{
    m_pkCurrent = nullptr;
    // Without this return, passing in the composite already held would delete it and then store
    // the dangling pointer.
    if (composite == m_pkComposite)
        return;
    delete m_pkComposite;
    m_pkComposite = composite;
}

void CAIGoalManager::Run(const CVoskGameFrameContext& context)
{
    if (IsEmpty())
        return;
    CAIGoal* candidate = Decide(context);
    if (!candidate)
        return;
    if (!m_pkCurrent) {
        m_pkCurrent = candidate;
        if (!m_pkCurrent->m_bActive) {
            m_pkCurrent->m_bActive = true;
            m_pkCurrent->Activate(context);
        }
    } else if (candidate != m_pkCurrent && m_pkCurrent->CanBeReplacedBy(candidate)) {
        // The old goal is deactivated before the new one is activated, so the two are not both
        // active during the hand-over. A current goal that refuses replacement skips this and is
        // simply processed again.
        if (m_pkCurrent->m_bActive) {
            m_pkCurrent->m_bActive = false;
            m_pkCurrent->Deactivate(context);
        }
        m_pkCurrent = candidate;
        if (!m_pkCurrent->m_bActive) {
            m_pkCurrent->m_bActive = true;
            m_pkCurrent->Activate(context);
        }
    }
    m_pkCurrent->Process(context);
}
