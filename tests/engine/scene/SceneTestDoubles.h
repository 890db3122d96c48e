// Small engine classes for scene-graph tests: a property of any type, a
// controller that records its updates, and a leaf that records its draws.
#pragma once

#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTimeController.h"

#include <vector>

namespace scenetest {

class TestProperty : public NiProperty {
public:
    NiDeclareTypeRecord explicit TestProperty(unsigned int type = NiProperty::ALPHA) : m_uiType(type) {}
    static NiObject* CreateObject() { return new TestProperty; }
    unsigned int GetType() const override { return m_uiType; }
    NiObject* CreateCopy() override
    {
        TestProperty* copy = new TestProperty(m_uiType);
        CopyInto(copy);
        // The flag word is copied by hand, since IsSameAs below compares it and a copy must equal
        // its source.
        copy->m_usFlags = m_usFlags;
        return copy;
    }
    bool IsSameAs(const NiObject* other) const override
    {
        // The base comparison comes first, and the cast relies on it having accepted the other
        // object.
        return NiProperty::IsSameAs(other) && GetFlags() == static_cast<const NiProperty*>(other)->GetFlags();
    }
    unsigned int m_uiType;
};

class TestController : public NiTimeController {
public:
    NiDeclareTypeRecord static NiObject* CreateObject() { return new TestController; }
    // Stores the time as received, without MapTime, so tests see exactly what the scene update
    // passed down.
    void UpdateAtTime(float time) override { m_afTimes.push_back(time); }
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
    bool AnimatesTransform() const override { return m_bAnimatesTransform; }
    NiObject* CreateCopy() override
    {
        // The copy starts with an empty list of recorded times; only the transform switch is
        // carried over.
        TestController* copy = new TestController;
        CopyInto(copy);
        copy->m_bAnimatesTransform = m_bAnimatesTransform;
        return copy;
    }
    // The timing fields, for tests.
    void SetLastTime(float time) { m_fLastTime = time; }
    std::vector<float> m_afTimes;
    bool m_bAnimatesTransform = false;
};

// A leaf that records the order of draws into a shared log.
class DrawLeaf : public NiAVObject {
public:
    NiDeclareTypeRecord explicit DrawLeaf(std::vector<DrawLeaf*>* log = nullptr) : m_pkLog(log) {}
    static NiObject* CreateObject() { return new DrawLeaf; }
    NiObject* CreateCopy() override
    {
        // The copy writes to the same log as its source, but its own draw count starts at zero.
        DrawLeaf* copy = new DrawLeaf(m_pkLog);
        CopyInto(copy);
        return copy;
    }
    void Draw(NiCamera*) override
    {
        // Counts even without a log, as for leaves made by CreateObject.
        ++m_iDraws;
        if (m_pkLog)
            m_pkLog->push_back(this);
    }
    void UpdateWorldBound() override
    {
        // The centre takes the full world transform, the radius only the scale: radius 1 at scale
        // 2 gives 2.
        m_kWorldBound.m_kCenter = m_kWorld * m_kModelBound.m_kCenter;
        m_kWorldBound.m_fRadius = m_kModelBound.m_fRadius * m_kWorld.m_fScale;
    }
    void SetPropertyState(NiPropertyState* state) override { m_pkReceived = state; }
    NiBound m_kModelBound{NiPoint3::ZERO, 1.0f};
    // Not owned and may be null; the vector must outlive any draw of this leaf.
    std::vector<DrawLeaf*>* m_pkLog;
    int m_iDraws = 0;
    // Holds a reference, so the last state received stays alive for the test to inspect.
    NiPointer<NiPropertyState> m_pkReceived;
};

} // namespace scenetest
