// A siren on a police car's model: a ring of steps, each a corona made from a
// child node of the siren node (optionally joined by glowing light nodes),
// lit one after another, and a looping 3D siren sound that follows the car.
// The level's type "Sirene" makes it from the siren node; the car's siren
// adapter switches it with the siren light state.
#pragma once

#include "app/sound/SndSource.h"
#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "level/RaceGameLevel.h"

#include <cstdint>
#include <vector>

class CGlowableObject;
class CVoskGameObjectCorona;

class CGOSirene : public CRaceGameObjectEntity {
    friend class CGOSireneType;

public:
    // One step of the ring: the corona (held weakly, the level owns it), the
    // glowable lit with it (may be null) and whether the step is lit.
    struct SStep {
        CVoskGameObjectWeak m_kCorona;
        CVoskRCPtr<CGlowableObject> m_spGlowable;
        std::uint8_t m_ucOn = 0;
    };

    CGOSirene(const VoskString& name, CVoskGameObjectType* type);
    ~CGOSirene() override;

    // Steps the lights and moves the sound; runs while the siren is active.
    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;

    // The adapter's switch: on marks the siren running and activates it; off
    // puts out the current step, stops the sound and deactivates it.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_ucEnabled != 0; }

    std::uint32_t GetStepCount() const { return static_cast<std::uint32_t>(m_aSteps.size()); }
    const SStep& GetStep(std::uint32_t i) const { return m_aSteps[i]; }
    // The corona of a step, null once the level has deleted it.
    CVoskGameObjectCorona* GetStepCorona(std::uint32_t i) const;
    std::int32_t GetCurrentStep() const { return m_iCurrentStep; }
    float GetCoronaOnTime() const { return m_fCoronaOnTime; }
    float GetCoronaSwitchTime() const { return m_fCoronaSwitchTime; }
    CSndSource* GetSound() const { return m_spSound.Get(); }
    bool IsSound3D() const { return m_ucSound3D != 0; }
    NiNode* GetVehicleRoot() const { return m_spVehicleRoot; }

private:
    void TurnStepOn(SStep& step);
    void TurnStepOff(SStep& step);
    void UpdateSound(const CVoskGameFrameContext& context);

    std::uint8_t m_ucEnabled = 0;
    std::int32_t m_iCurrentStep = 0;
    float m_fLastSwitchTime = 0.0f;
    float m_fCoronaOnTime = 0.0f;
    float m_fCoronaSwitchTime = 0.0f;
    CVoskRCPtr<CSndSource> m_spSound;
    std::uint8_t m_ucSound3D = 0;
    NiPoint3 m_kPreviousPosition = NiPoint3(0, 0, 0);
    // Whether the previous position was taken in this run of the siren: the
    // first sound update of a run has no earlier position to move from.
    std::uint8_t m_ucHasPreviousPosition = 0;
    NiPointer<NiNode> m_spVehicleRoot;
    std::vector<SStep> m_aSteps;
};

class CGOSireneType : public CRaceGameObjectEntityType {
public:
    CGOSireneType();
    ~CGOSireneType() override;

    // Builds the siren of the node from the node's ini text (the file given):
    // its coronas, glowables, sound and vehicle root. The caller adds it to
    // the level.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CGOSireneType"; }
};

// Registers "Sirene" with the level unless it is there.
void RegisterSireneType(CVoskGameLevel* level);
