// Goals, the composite, the manager and the goal registry (see AIGoal.h).
#include "ai/goals/AIGoal.h"

#include <cctype>
#include <string>
#include <utility>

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

namespace {

bool AIGoalNamesEqual(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

std::vector<std::pair<std::string, AIGoalCreator>>& AIGoalCreators()
{
    static std::vector<std::pair<std::string, AIGoalCreator>> s_creators;
    return s_creators;
}

} // namespace

void AIRegisterGoalCreator(const char* name, AIGoalCreator creator)
{
    if (!name || !creator)
        return;
    for (auto& entry : AIGoalCreators())
        if (AIGoalNamesEqual(entry.first.c_str(), name)) {
            entry.second = creator;
            return;
        }
    AIGoalCreators().emplace_back(name, creator);
}

void AIUnregisterGoalCreator(const char* name)
{
    auto& creators = AIGoalCreators();
    for (auto it = creators.begin(); it != creators.end(); ++it)
        if (name && AIGoalNamesEqual(it->first.c_str(), name)) {
            creators.erase(it);
            return;
        }
}

CAIGoal* AICreateRegisteredGoal(const char* name, float weight, CAIVehicleDriver* driver)
{
    if (!name)
        return nullptr;
    for (const auto& entry : AIGoalCreators())
        if (AIGoalNamesEqual(entry.first.c_str(), name))
            return entry.second(weight, driver);
    return nullptr;
}
