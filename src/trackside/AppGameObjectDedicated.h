// Dedicated objects ("DedicatedObject"): the track's loose props. Each gets an
// optional physics body, optional companions (particles, corona, a
// time-controlled animation, a lantern, water, a trigger) and a removal
// policy: after a hit, a long ride or a long time unseen it waits, fades out
// and leaves the level. Numbered "DedicatedObjectSettings%d" sections of the
// main settings file and the track ini override the policy by node-name
// pattern.
#pragma once

#include "effects/EffectPhysics.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskWildCard.h"
#include "level/RaceGameLevel.h"

#include <cstdint>

class CGOLantern;
class CPhysicalObject;
class CTriggerInformant;
class NiGeometry;
struct CPhysicalCollisionEvent;

// The ten values of the removal policy; each has a flag bit that says it was
// given by a modifier.
struct SDedicatedSettings {
    enum : std::uint32_t {
        FLAG_REMOVE_PHYSICS_OBJECT = 0x001,
        FLAG_IGNORE_NO_FADE = 0x002,
        FLAG_MAX_SIMULATION_TIME = 0x004,
        FLAG_MAX_TIME_SINCE_FIRST_COLLISION = 0x008,
        FLAG_DELAY_BEFORE_FADE = 0x010,
        FLAG_FADE_TIME = 0x020,
        FLAG_MASS = 0x040,
        FLAG_MIN_INVISIBLE_TIME = 0x080,
        FLAG_ALLOW_AGGRESSIVE_REMOVAL = 0x100,
        FLAG_MAX_COLLISIONS = 0x200,
        FLAG_ALL = 0x3FF,
    };

    std::uint8_t m_ucRemovePhysicsObject = 0;
    std::uint8_t m_ucIgnoreNoFade = 0;
    std::uint8_t m_ucAllowAggressiveRemoval = 0;
    std::int32_t m_iMaxCollisionsWithVehicles = -1;
    float m_fMaxSimulationTime = -1.0f;
    float m_fMaxTimeSinceFirstCollision = -1.0f;
    float m_fDelayBeforeFade = 3.0f;
    float m_fFadeTime = 8.0f;
    float m_fMass = -1.0f;
    float m_fMinInVisibleTime = 0.2f;
};

// Reads the section's known keys (case ignored, typed, the record's values as
// defaults) into the record, setting their flag bits; returns how many were
// read. "WildCard" and unknown keys are skipped.
std::int32_t ReadDedicatedSettings(const CVoskIniSection* section, SDedicatedSettings& settings,
                                   std::uint32_t& flags);

class CAppGameObjectDedicated : public CRaceGameObjectEntity {
public:
    CAppGameObjectDedicated(const VoskString& name, CVoskGameObjectType* type);
    ~CAppGameObjectDedicated() override;

    void Update(const CVoskGameFrameContext& context) override;
    void OnVisibilityChanged() override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void OnCollision(void* event) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    bool NeedsUpdate() const override;
    bool IsCoronaHolder() const;

    // Removal: the wait, then the fade (or the fade at once, or removal at once).
    void StartRemoval();
    void SetAlpha(float alpha);

    // The body's hooks.
    static void OnSimulationStateChanged(int code, CPhysicalObject* body);
    static bool CollisionLimitReached(CPhysicalObject* body, CPhysicalObject* other, std::uint32_t* word);

    SDedicatedSettings m_kSettings;
    std::uint32_t m_uiSettingsFlags = 0;
    std::uint8_t m_ucAIObstacle = 0;
    std::int32_t m_iCollisionCount = 0;
    CVoskGameObjectWeak m_kParticles;
    CVoskGameObjectWeak m_kWater;
    CVoskGameObjectWeak m_kTrigger;
    CVoskGameObjectWeak m_kTimeAnimation;
    CVoskGameObjectWeak m_kCorona;
    CVoskRCPtr<CGOLantern> m_spLantern;
    std::uint8_t m_ucCollisionTrigger = 0;
    // The removal policy's state, as the physics effects keep it: enabled
    // unless the node says NoFade, and without a node of its own (the alpha
    // is applied here, to the prepared subtree).
    SEffectFade m_kFade;
    std::uint8_t m_ucTransparencyPrepared = 0;
    float m_fAlpha = 1.0f;

    // The fade record takes the settings' removal policy.
    void AdoptSettings();

private:
    void RemoveWithTargets();
    void PrepareTransparency();
    float FrameTime() const;
};

class CAppGameObjectDedicatedType : public CRaceGameObjectEntityType {
public:
    // A modifier: the settings a node-name pattern overrides.
    class CModifier : public CVoskRC {
    public:
        // False (refused) without a usable "WildCard" or without a known key.
        bool Read(const CVoskIniSection* section);
        void ApplyTo(SDedicatedSettings& settings, std::uint32_t& flags) const;
        bool Matches(const char* name) const { return m_kWildCard.Match(name); }

        CVoskWildCard m_kWildCard;
        SDedicatedSettings m_kSettings;
        std::uint32_t m_uiFlags = 0;
    };

    // The informant goes to the triggers made for dedicated objects; a null
    // record gives the defaults.
    CAppGameObjectDedicatedType(CTriggerInformant* informant, const SDedicatedSettings* defaults);
    ~CAppGameObjectDedicatedType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    void Finalize(const CVoskGameFrameContext& context) override;
    const char* GetClassName() const override { return "CAppGameObjectDedicatedType"; }

    // Appends the accepted modifiers of the "DedicatedObjectSettings%d"
    // sections: the search goes on 100 numbers past the last one found.
    void LoadModifiers(const CVoskIniFile* ini);
    // Clears the ten flag bits, then applies every matching modifier in order.
    void ApplyModifiers(const char* name, SDedicatedSettings& settings, std::uint32_t& flags) const;

    void SetCollisionFlagBit(bool fixedBody, std::uint32_t bit)
    {
        m_auiCollisionFlagBits[fixedBody ? 1 : 0] = bit;
    }
    std::uint32_t GetCollisionFlagBit(bool fixedBody) const
    {
        return m_auiCollisionFlagBits[fixedBody ? 1 : 0];
    }
    std::uint32_t GetModifierCount() const { return m_aModifiers.GetSize(); }
    const CModifier* GetModifier(std::uint32_t i) const { return m_aModifiers[i].Get(); }
    const SDedicatedSettings& GetDefaults() const { return m_kDefaults; }
    CTriggerInformant* GetInformant() const { return m_spInformant.Get(); }
    std::uint32_t GetCoronaHolderCount() const { return m_aCoronaHolders.GetSize(); }
    // Null for a holder that has died.
    CAppGameObjectDedicated* GetCoronaHolder(std::uint32_t i) const;
    void RemoveCoronaHolder(std::uint32_t i) { m_aCoronaHolders.RemoveAt(i); }

private:
    std::uint32_t m_auiCollisionFlagBits[2] = {0, 0};
    CVoskArray<CVoskRCPtr<CModifier>> m_aModifiers;
    SDedicatedSettings m_kDefaults;
    std::uint32_t m_uiDefaultFlags = 0;
    CVoskRCPtr<CTriggerInformant> m_spInformant;
    CVoskArray<CVoskGameObjectWeak> m_aCoronaHolders;
    CVoskArray<NiPointer<NiGeometry>> m_aCollectedGeometry;
};
