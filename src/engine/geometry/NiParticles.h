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

class NiParticlesData : public NiGeometryData {
public:
    NiDeclareTypeRecord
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
