// Type records of the particle geometry classes.
#include "engine/geometry/NiParticles.h"

// Registers the type records of the particle classes and builds the particle data, which frees its
// size array and starts with its whole vertex count active.
NiImplementTypeRecord(NiParticles, NiGeometry);
NiImplementTypeRecord(NiRotatingParticles, NiParticles);
NiImplementTypeRecord(NiAutoNormalParticles, NiParticles);
NiImplementTypeRecord(NiParticleMeshes, NiRotatingParticles);
NiImplementTypeRecord(NiParticlesData, NiGeometryData);
NiImplementTypeRecord(NiRotatingParticlesData, NiParticlesData);
NiImplementTypeRecord(NiAutoNormalParticlesData, NiParticlesData);
NiImplementTypeRecord(NiParticleMeshesData, NiRotatingParticlesData);

NiParticlesData::NiParticlesData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals,
                                 NiColorA* colors, float radius, float* sizes)
    : NiGeometryData(count, positions, normals, colors, nullptr), m_fRadius(radius), m_pfSizes(sizes),
      m_usActive(count)
{
}

NiParticlesData::~NiParticlesData() { delete[] m_pfSizes; }

void NiParticlesData::SetActiveVertexCount(std::uint16_t count)
{
    // A request above the vertex count is cut to it: with 100 vertices, 250 gives 100 and 40 stays
    // 40.
    m_usActive = count < m_usVertices ? count : m_usVertices;
}
