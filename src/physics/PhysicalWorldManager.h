// The physics world of one level: the kit environment, the
// creators of physical objects by name, the registries of collision surfaces
// and materials, and the stepping of the simulation from the level's frame.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskCreator.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

struct PhysKitEnvironment;
struct PhysKitBody;
class CPhysicalObject;
class CPhysicalObjectTemplate;
class CPhysicalSurface;
class CPhysicalWorldKitListener;

// The physics unit scale: game units x scale = kit metres. One fixed value
// for every world, so that two worlds at once agree on it.
constexpr float kPhysicsUnitScale = 0.1f;
float GetPhysicsUnitScale();
void ScaleVectorToPhysicsUnits(float* vector);
void ScaleVectorFromPhysicsUnits(float* vector);
void ScaleVectorToPhysicsUnits(NiPoint3& vector);
void ScaleVectorFromPhysicsUnits(NiPoint3& vector);

// Formats one report line (at most 2047 characters) into the debug log.
void PhysicsReportLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A material: the kit's {friction, elasticity} with a name.
class CPhysicalMaterial {
public:
    CPhysicalMaterial(const VoskString& name, float friction, float elasticity);
    virtual ~CPhysicalMaterial() = default;
    CPhysicalMaterial(const CPhysicalMaterial&) = delete;
    CPhysicalMaterial& operator=(const CPhysicalMaterial&) = delete;

    const VoskString& GetName() const { return m_kName; }
    float GetFriction() const { return m_fFriction; }
    float GetElasticity() const { return m_fElasticity; }
    void SetFriction(float friction) { m_fFriction = friction; }
    void SetElasticity(float elasticity) { m_fElasticity = elasticity; }

private:
    float m_fFriction;
    float m_fElasticity;
    VoskString m_kName;
};

using CPhysicalObjectCreator = CBaseCreator<CPhysicalObject>;

class CPhysicalWorldManager {
public:
    CPhysicalWorldManager();
    virtual ~CPhysicalWorldManager();
    CPhysicalWorldManager(const CPhysicalWorldManager&) = delete;
    CPhysicalWorldManager& operator=(const CPhysicalWorldManager&) = delete;

    // The kit's universe-manager settings record {1, 100, kit defaults}.
    const float* GetUniverseSettings() const { return m_afUniverseSettings; }

    // Creates the environment (fixed step = stepTime), the creators and the
    // six built-in materials. False when the environment cannot be made.
    bool SetUp(float stepTime);
    void SetGravity(float x, float y, float z);
    NiPoint3 GetGravity() const;

    // Once per level frame (accumulates to "MinDeltaT"); Simulate steps at once.
    void Update(float frameDelta);
    void Simulate(float stepTime);

    // Objects ----------------------------------------------------------------
    // Creator by name (case ignored); null for an unknown name or a failed body.
    // The world owns what it makes until an owner claims it with ReleaseObject.
    CPhysicalObject* CreateObject(const char* creatorName, const CPhysicalObjectTemplate& objectTemplate,
                                  const NiPoint3& position);
    CPhysicalObject* AddObject(const char* creatorName);
    // Forgets the object and queues its body for deletion after the current
    // step (the object's destructor calls it).
    void DeleteObject(CPhysicalObject* object);
    // The caller owns the object from now on: at shut-down the world only
    // detaches it (no body, no world), and the owner deletes it when it goes.
    void ReleaseObject(CPhysicalObject* object);
    // Registers a creator (not owned; the vehicle library adds "VehicleObject").
    void RegisterCreator(CPhysicalObjectCreator* creator);
    CPhysicalObjectCreator* FindCreator(const char* name) const;
    // The objects in the order they were made.
    std::uint32_t GetObjectCount() const
    {
        CloseObjectGaps();
        return m_kObjects.GetSize();
    }
    CPhysicalObject* GetObjectAt(std::uint32_t index) const
    {
        CloseObjectGaps();
        return m_kObjects[index];
    }
    // Queues a kit body for deletion after the step (at once outside a step).
    void DeleteBodyLater(PhysKitBody* body);
    // The world goes whole next (its level is being deleted, nothing steps
    // it again): from now on an object deleted leaves its body retired in
    // the environment (see PhysKitBodyRetire), and Shutdown deletes them all
    // at once with the environment instead of one at a time.
    void LeaveBodiesToShutdown() { m_bBodiesGoWithWorld = true; }
    // Adds the bits to the wheel flags of every vehicle object.
    void SetWheelFlags(std::uint32_t bits);

    // Materials --------------------------------------------------------------
    // The registered material of that name when there is one already (first
    // definition kept), else the new one.
    CPhysicalMaterial* CreateMaterial(const VoskString& name, float friction, float elasticity);
    // Takes ownership; a material whose name is taken is deleted and the
    // registered one returned.
    CPhysicalMaterial* AddMaterial(CPhysicalMaterial* material);
    CPhysicalMaterial* FindMaterial(const VoskString& name) const;
    std::uint32_t GetMaterialCount() const { return m_kMaterials.GetSize(); }
    CPhysicalMaterial* GetMaterialAt(std::uint32_t index) const { return m_kMaterials[index]; }

    // Surfaces (builders in PhysicalSurface.h) ---------------------------------
    // kind 0, 2, 3: a box of size a (x b); kind 1: the box between corners a and
    // b; kind 4: an empty record to fill. A taken name gives the registered
    // record. Sizes are game units.
    CPhysicalSurface* BuildCompactSurface(const VoskString& name, std::int32_t kind, const NiPoint3& a,
                                          const NiPoint3& b);
    CPhysicalSurface* BuildConvexSurface(const VoskString& name, std::uint32_t count, const NiPoint3* points);
    CPhysicalSurface* FindSurface(const VoskString& name) const;
    std::uint32_t GetSurfaceCount() const { return m_kSurfaces.GetSize(); }
    CPhysicalSurface* GetSurfaceAt(std::uint32_t index) const { return m_kSurfaces[index]; }
    // Enters a record under its name; a taken name deletes it and returns the
    // registered one.
    CPhysicalSurface* RegisterSurface(CPhysicalSurface* surface);

    void Report() const;
    void Shutdown();

    // -1, 0 or 1: 0 when |a - b| is below the tolerance (difference 0).
    static int CompareWithTolerance(float a, float b, float tolerance, float* difference);

    PhysKitEnvironment* GetEnvironment() const { return m_pkEnvironment; }
    std::uint32_t GetStepCounter() const { return m_uiStepCounter; }
    float GetSimulatedTime() const { return m_fSimulatedTime; }
    float GetLastStep() const { return m_fLastStep; }
    float GetAccumulator() const { return m_fAccumulator; }
    bool IsInSimulation() const { return m_bInSimulation; }
    bool IsShuttingDown() const { return m_bShuttingDown; }
    float GetBaseCollisionDistance() const { return m_fBaseCollisionDistance; }

private:
    friend class CPhysicalWorldKitListener;

    float m_afUniverseSettings[4] = {1.0f, 100.0f, 0.0f, 0.0f};
    PhysKitEnvironment* m_pkEnvironment = nullptr;
    // A deleted object leaves a null in its slot (each object knows its slot,
    // so none is searched for); the gaps are closed, the order kept, once they
    // are half the list or when the list is read.
    void CloseObjectGaps() const
    {
        if (m_uiObjectGaps)
            CloseObjectGapsNow();
    }
    void CloseObjectGapsNow() const;
    mutable CVoskArray<CPhysicalObject*, std::int32_t> m_kObjects;
    mutable std::uint32_t m_uiObjectGaps = 0;
    CVoskArray<CPhysicalObjectCreator*> m_kCreators;
    CPhysicalObjectCreator* m_apkOwnCreators[2] = {nullptr, nullptr};
    CVoskSortedArray<CPhysicalSurface*> m_kSurfaces;
    CVoskSortedArray<CPhysicalMaterial*> m_kMaterials;
    CVoskArray<PhysKitBody*, std::int32_t> m_kPendingDeletions;
    float m_fSimulatedTime = 0.0f;
    float m_fLastStep = 0.0f;
    float m_fAccumulator = -1.0f;
    bool m_bInSimulation = false;
    bool m_bShuttingDown = false;
    bool m_bBodiesGoWithWorld = false;
    float m_fBaseCollisionDistance = 0.02f;
    CPhysicalWorldKitListener* m_pkKitListener = nullptr;
    std::uint32_t m_uiStepCounter = 1;
};
