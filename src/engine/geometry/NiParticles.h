// Particle geometry classes known by their type records only: class tests
// and scene-file names can refer to them, but they have no operations of
// their own and no create function (particle effects are triangle shapes).
#pragma once

#include "engine/geometry/NiGeometry.h"

class NiParticles : public NiGeometry {
public:
    NiDeclareTypeRecord
};

class NiRotatingParticles : public NiParticles {
public:
    NiDeclareTypeRecord
};

class NiAutoNormalParticles : public NiParticles {
public:
    NiDeclareTypeRecord
};

class NiParticleMeshes : public NiRotatingParticles {
public:
    NiDeclareTypeRecord
};

// Particle positions (with optional normals and colours), one radius for
// all and a size per particle; renderers draw each active particle as a
// camera-facing quad of half-extent radius x size.
class NiParticlesData : public NiGeometryData {
public:
    NiDeclareTypeRecord

    // Takes over the arrays (new[], count entries; sizes null means 1).
    NiParticlesData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                    float radius, float* sizes);
    ~NiParticlesData() override;

    // Particles have no faces to take normals from.
    void ComputeNormals() override {}
    void SetActiveVertexCount(std::uint16_t count) override;
    std::uint16_t GetActiveVertexCount() const override { return m_usActive; }

    float GetRadius() const { return m_fRadius; }
    void SetRadius(float radius) { m_fRadius = radius; }
    float* GetSizes() const { return m_pfSizes; }

protected:
    NiParticlesData() = default;

    float m_fRadius = 1.0f;
    float* m_pfSizes = nullptr;
    std::uint16_t m_usActive = 0;
};

class NiRotatingParticlesData : public NiParticlesData {
public:
    NiDeclareTypeRecord
};

class NiAutoNormalParticlesData : public NiParticlesData {
public:
    NiDeclareTypeRecord
};

class NiParticleMeshesData : public NiRotatingParticlesData {
public:
    NiDeclareTypeRecord
};
