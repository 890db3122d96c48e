// Type records of the particle geometry classes.
#include "engine/geometry/NiParticles.h"

NiImplementTypeRecord(NiParticles, NiGeometry);
NiImplementTypeRecord(NiRotatingParticles, NiParticles);
NiImplementTypeRecord(NiAutoNormalParticles, NiParticles);
NiImplementTypeRecord(NiParticleMeshes, NiRotatingParticles);
NiImplementTypeRecord(NiParticlesData, NiGeometryData);
NiImplementTypeRecord(NiRotatingParticlesData, NiParticlesData);
NiImplementTypeRecord(NiAutoNormalParticlesData, NiParticlesData);
NiImplementTypeRecord(NiParticleMeshesData, NiRotatingParticlesData);
