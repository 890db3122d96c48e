// One particle emitter as a game object: emission with its budget and growth
// accelerator, per-particle life, gravity, air friction, an optional bounce
// plane, colour jitter, rotation, stretched tails and a random wobble, all
// simulated on the CPU once per frame. Layers of one node form a chain: every
// state change runs on the first system and walks on through the next links.
// Records come from the type's pool and go back to it when they die.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"
#include "level/VoskRandom.h"

#include <cstdint>

class CNiDirectedTriangles;
class CParticleSystem;
class CParticleSystemType;
class NiCamera;
class NiNode;
class NiParticleSystemNode;

// One particle (pooled by the type).
// How many records ahead the per-frame walks ask the memory for.
inline constexpr std::uint32_t kPrefetchAhead = 8;

struct CParticleRecord {
    NiPoint3 m_kPosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kVelocity{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kTailPosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kTailVelocity{0.0f, 0.0f, 0.0f};
    NiColorA m_kColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fLife = -1.0f;
    float m_fEnd = -1.0f;
    float m_fRemaining = 1.0f;
    std::uint8_t m_ucAlive = 1;
    float m_fSize = 0.0f;
    float m_fSizeFactor = 1.0f;
    float m_fAspectRatio = 1.0f;
    float m_fJitterTimer = 0.0f;
    float m_fJitterPeriod = 0.0f;
    float m_fAngle = 0.0f;
    float m_fRotationSpeed = 0.0f;
    std::uint8_t m_ucColorSet = 0;
    std::uint8_t m_ucJitterForward = 0;
};

// The enable animation of a system: an animated number whose active flag
// events may flip.
class CParticleEnableAnimation : public CVoskGameObjectFloatAnimationProperty {
public:
    void SetActive(bool active) { m_ucActive = active ? 1 : 0; }
};

// A per-step hook given to a whole chain (a vehicle drives emission from speed).
class CParticleSystemDirector : public CVoskRC {
public:
    virtual void Direct(CParticleSystem*, const CVoskGameFrameContext&) {}
};

class CParticleSystem : public CVoskGameObject {
public:
    static constexpr std::uint32_t kVelocityTableSize = 25;

    CParticleSystem(const VoskString& name, CParticleSystemType* type);
    ~CParticleSystem() override;

    void Update(const CVoskGameFrameContext& context) override;
    void OnAddedToLevel() override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;

    // --- Chain operations (this system and every one behind it).
    void SetEnabled(bool enabled);
    void Restart();
    void SetStopped(bool stopped);
    void SetMoving(bool moving);
    void SetOffset(const NiPoint3& position);
    void SetColor(const NiColor& color);
    void SetVisibilityOwner(CVoskGameObject* owner);
    // Stores the counted director; every update starts by asking it.
    void SetSharedProperty(CParticleSystemDirector* director);
    // Scales the particles emitted per update (clamped to 0..1).
    void SetEmissionRateFactor(float factor);
    // Scales the size of new particles (at least 0).
    void SetSizeFactor(float factor);
    void SetEmitterVelocity(const NiPoint3& velocity);
    void SetVelocityFactor(float factor);
    // Marks the chain as a vehicle's (its adapters own the switching).
    void SetVehicleOwned(bool owned);
    // The particles are drawn only while the switch is set.
    void SetDrawSwitch(bool draw);

    // --- This system only.
    void SetEmissionFraction(float fraction);
    void SetRotationFactor(float factor);
    void SetSpeedCompensationFactor(float factor) { m_fSpeedCompensation = factor < 0.0f ? 0.0f : factor; }
    void SetRandomSeed(std::uint32_t seed) { m_kRandom.Seed(seed); }
    void SetNext(CParticleSystem* next) { m_kNext = next; }
    // The next layer of the chain; null once the level has deleted it.
    CParticleSystem* GetNext() const { return static_cast<CParticleSystem*>(m_kNext.Get()); }
    CParticleSystemType* GetParticleType() const { return m_pkType; }
    void SetParticleNode(NiParticleSystemNode* node);
    NiParticleSystemNode* GetParticleNode() const { return m_spParticleNode; }
    void SetNodes(NiAVObject* node, NiNode* parent);
    // The scene node the system was made for.
    NiAVObject* GetSourceNode() const { return m_spNode; }
    void SetEnableAnimation(CParticleEnableAnimation* animation) { m_spEnableAnimation = animation; }
    CParticleEnableAnimation* GetEnableAnimation() const { return m_spEnableAnimation.Get(); }
    // Builds the face matrix from the face normal.
    void SetFaceNormal(const NiPoint3& normal);

    // --- Simulation steps (public for the type, drawing and tests).
    void Simulate(const CVoskGameFrameContext& context);
    std::int32_t ComputeEmissionCount();
    void InitParticle(CParticleRecord* particle, float w);
    NiPoint3 NextVelocity();
    void StepParticle(CParticleRecord* particle, float dt);
    void ReleaseShapes();

    // --- Drawing.
    // Writes the quads of the live particles; returns how many were written.
    std::uint32_t BuildBillboards(CNiDirectedTriangles* shape, const NiCamera* camera, float nearDistance,
                                  const NiMatrix3& facing);

    std::uint32_t GetParticleCount() const { return m_aParticles.GetSize(); }
    CParticleRecord* GetParticle(std::uint32_t i) const { return m_aParticles[i]; }
    // The live records in emission order (tests and tools fill it directly).
    CVoskArray<CParticleRecord*, std::int32_t>& GetParticles() { return m_aParticles; }
    std::uint32_t GetShapeCount() const { return m_aShapes.GetSize(); }
    CNiDirectedTriangles* GetShape(std::uint32_t i) const { return m_aShapes[i]; }
    std::uint32_t GetColorSetCount() const { return m_aStartColors.GetSize(); }
    const NiColorA& GetStartColor(std::uint32_t i) const { return m_aStartColors[i]; }
    const NiColorA& GetEndColor(std::uint32_t i) const { return m_aEndColors[i]; }
    void AddColorSet(const NiColorA& start, const NiColorA& end);
    bool IsEnabled() const { return m_ucEnabled != 0; }
    bool IsStopped() const { return m_ucStopped != 0; }
    bool IsInRange() const { return m_ucInRange != 0; }

    // --- Settings and state (the type writes them at creation; users write
    // the emitter velocity and rotation directly).
    float m_fAirFriction = 1.0f;
    NiPoint3 m_kSpreadAxis1{1.0f, 0.0f, 0.0f};
    NiPoint3 m_kSpreadAxis2{0.0f, 1.0f, 0.0f};
    float m_fBounceElasticity = 0.8f;
    NiPoint3 m_kDirection{0.0f, 0.0f, 1.0f};
    NiPoint3 m_kEmitterVelocity{0.0f, 0.0f, 0.0f};
    std::uint8_t m_ucInRange = 1;
    std::uint8_t m_ucForceConstantDelay = 0;
    std::uint8_t m_ucUseLocalOffset = 0;
    std::uint8_t m_ucStopped = 0;
    std::uint8_t m_ucRestartPending = 1;
    std::uint8_t m_ucDistortion = 0;
    std::uint8_t m_ucEnabled = 1;
    std::uint8_t m_ucMoving = 0;
    std::int32_t m_iInterpolatePosition = 0;
    std::int32_t m_iGroundPlaneType = 0;
    std::int32_t m_iBlendMode = 0;
    NiPoint3 m_kFaceNormal{0.0f, 0.0f, 0.0f};
    float m_fGenerationRadius = 1.0f;
    float m_fGravity = 9.81f;
    float m_fGroundPlaneZ = 0.0f;
    float m_fLastEmission = 0.0f;
    float m_fClock = -1.0f;
    float m_fSystemLife = -1.0f;
    float m_fSystemEnd = -1.0f;
    float m_fSystemRemaining = 1.0f;
    std::int32_t m_iMaximumNumber = 10;
    float m_fGrowthAccelerator = 1.0f;
    float m_fSystemLifeMax = -1.0f;
    float m_fSystemLifeMin = -1.0f;
    NiPoint3 m_kOffset{0.0f, 0.0f, 0.0f};
    NiMatrix3 m_kEmitterRotation = NiMatrix3::IDENTITY;
    NiMatrix3 m_kFaceMatrix = NiMatrix3::ZERO;
    NiPoint3 m_kEmitterPosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kPreviousFramePosition{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kPreviousStepPosition{0.0f, 0.0f, 0.0f};
    float m_fStartRotation = 0.0f;
    float m_fSizeVariation = 0.0f;
    float m_fStretchTime = 0.0f;
    VoskString m_sCollideResponse;
    VoskString m_sTexturePath;
    std::int32_t m_iEnableBudget = -1;
    float m_fSpeedCompensation = 10.0f;
    std::int32_t m_iCustomType = 0;
    float m_fElasticity = 0.0f;
    float m_fAngleMin = 0.0f;
    float m_fAngleMax = 10.0f;
    float m_fLifeMin = 1.0f;
    float m_fLifeMax = 2.0f;
    float m_fRotationSpeedMin = 0.0f;
    float m_fRotationSpeedMax = 0.0f;
    float m_fRotationSpeedMultiplier = 1.0f;
    float m_fAspectMin = 1.0f;
    float m_fAspectMax = 1.0f;
    std::int32_t m_iColorJitter = 0;
    float m_fJitterTimeMin = 0.1f;
    float m_fJitterTimeMax = 0.2f;
    float m_fLastDrawTime = -1.0f;
    float m_fLastStepTime = -1.0f;
    float m_fMaxVisibleRange = -1.0f;
    float m_fCullRange = -1.0f;
    float m_fMinCameraLODAdjust = -1.0f;
    float m_fStartSize = 5.0f;
    float m_fEndSize = 15.0f;
    float m_fSpeedMin = 25.0f;
    float m_fSpeedMax = 40.0f;
    float m_fBoundRadius = 0.0f;
    float m_fTopLeftU = 0.0f, m_fTopLeftV = 0.0f;
    float m_fBottomRightU = 1.0f, m_fBottomRightV = 1.0f;
    float m_fDelay = 0.0f;
    float m_fDelayElapsed = 0.0f;
    std::int32_t m_iVerticesPerShape = 60;
    float m_fEmissionFraction = 1.0f;
    float m_fRotationFactor = 1.0f;
    float m_fSizeFactor = 1.0f;
    float m_fVelocityFactor = 10.0f;
    std::uint8_t m_ucVehicleOwned = 0;
    std::uint8_t m_ucDrawSwitch = 1;

private:
    bool IsEffectivelyVisible() const;
    void ResetRun();
    void RefreshBound();
    void ReturnParticles();
    void ChainSetEnabled(bool enabled);

    CParticleSystemType* m_pkType;
    // The chain does not own its next layer (the level does, and may delete a
    // layer whose enable budget ran out): a weak handle that reads null then.
    CVoskGameObjectWeak m_kNext;
    CVoskArray<NiColorA> m_aStartColors;
    CVoskArray<NiColorA> m_aEndColors;
    CVoskArray<CNiDirectedTriangles*, std::int32_t> m_aShapes;
    CVoskArray<CParticleRecord*, std::int32_t> m_aParticles;
    NiPointer<NiAVObject> m_spNode;
    NiPointer<NiNode> m_spParentNode;
    NiPointer<NiParticleSystemNode> m_spParticleNode;
    CVoskGameObjectWeak m_kVisibilityOwner;
    CVoskRCPtr<CParticleSystemDirector> m_spDirector;
    NiPoint3 m_akVelocities[kVelocityTableSize];
    std::uint32_t m_uiVelocityCount = 0;
    CVoskRCPtr<CParticleEnableAnimation> m_spEnableAnimation;
    CVoskRandom m_kRandom;
    bool m_bBoundDue = false;
};
