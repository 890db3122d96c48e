// The scene objects of particle drawing: the empty placeholder node whose
// bound follows its system (the engine asks the system before drawing it),
// and the pooled triangle shape whose vertices are rewritten on every draw.
#pragma once

#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

class CParticleSystem;

class NiParticleSystemNode : public NiNode {
public:
    NiDeclareTypeRecord

        explicit NiParticleSystemNode(CParticleSystem* system);

    void UpdateDownward(float time, bool runControllers) override;
    void UpdateWorldBound() override;

    CParticleSystem* GetSystem() const { return m_pkSystem; }
    // The system's destructor clears the back link.
    void ClearSystem() { m_pkSystem = nullptr; }

private:
    void FollowSystem();

    CParticleSystem* m_pkSystem;
};

// A triangle list over dynamic data, presented as a plain triangle shape.
class CNiDirectedTriangles : public NiTriShape {
public:
    explicit CNiDirectedTriangles(NiTriShapeData* data) : NiTriShape(data) {}
};
