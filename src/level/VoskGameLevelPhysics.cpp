// The level's physics world: creation, stepping, materials (see VoskGameLevel.h).
#include "level/VoskGameLevel.h"

void CVoskGameLevel::CreatePhysicsWorld() {}

void CVoskGameLevel::DestroyPhysicsWorld() {}

void CVoskGameLevel::SimulatePhysics(float) {}

void CVoskGameLevel::UpdatePhysics(float) {}

float CVoskGameLevel::GetInitializeSimulationTime() const { return -1.0f; }

void CVoskGameLevel::LoadMaterials() {}

void CVoskGameLevel::PreparePhysicsSurfaces(NiAVObject*) {}
