// The physics effect: loose debris (a falling sign) that renames and passes on
// events like the other effects, and that fades out and removes itself and its
// event targets after it was hit and came to rest, moved for too long, or
// (with aggressive removal) moves while nobody sees it. An optional limit lets
// movable bodies (cars) pass through it after a number of counted hits.
#pragma once

#include "effects/Effect.h"
#include "level/VoskGameObjectWithPhysics.h"

#include <cstdint>

class CPhysicalObject;
struct CPhysicalCollisionEvent;

// When and how a physics effect fades out.
struct SEffectFade {
    enum Phase : std::int32_t {
        PHASE_NONE = 0,
        PHASE_WAITING = 1,
        PHASE_FADING = 2,
    };

    float m_fMaxSimulationTime = -1.0f;          // 0 or less: off
    float m_fMaxTimeSinceFirstCollision = -1.0f; // 0 or less: off
    float m_fDelayBeforeFade = 3.0f;
    float m_fFadeTime = 8.0f;
    float m_fFadeAfterWait = -1.0f;       // the fade after the wait; negative: FadeTime
    float m_fSimulationStartTime = -1.0f; // -1: at rest
    float m_fFirstCollisionTime = -1.0f;
    float m_fLastCollisionTime = -1.0f;
    std::uint8_t m_ucHasCollided = 0;
    std::uint8_t m_ucEnabled = 1;
    std::uint8_t m_ucTransparencyPrepared = 0;
    std::uint8_t m_ucDone = 0;
    std::uint8_t m_ucAllowAggressiveRemoval = 0;
    float m_fFadeLevel = 1.0f;
    float m_fLastSeenTime = -1.0f; // -1: never drawn
    float m_fMinInvisibleTime = 0.2f;
    SEffectTimer m_kTimer;
    std::int32_t m_iPhase = PHASE_NONE;
    NiPointer<NiAVObject> m_spNode;

    // Reads one settings section over the current values (nothing inserted).
    void Read(const CVoskIniSection* section);
    void StartRemoval();
    void Step(float time);
    void SetFadeLevel(float level);
    bool IsMoving() const { return m_fSimulationStartTime != -1.0f; }
};

class CEffectPhysics : public CVoskGameObjectWithPhysics {
public:
    CEffectPhysics(const VoskString& name, CVoskGameObjectType* type);
    ~CEffectPhysics() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void OnCollision(void* record) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    virtual bool NeedsUpdate() const;

    // The type's steps after the body was made (see CEffectPhysicsType).
    void Setup(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
               const CEffectPhysicsRecord& defaults);

    const SEffectFade& GetFade() const { return m_kFade; }
    std::int32_t GetMaxCollisions() const { return m_iMaxCollisions; }
    std::int32_t GetCollisionCount() const { return m_iCollisionCount; }
    CEffectEventTranslationList* GetEventTranslations() const { return m_spTranslations.Get(); }
    // True when the collision limit is reached.
    bool IsCollisionLimitReached() const
    {
        return m_iMaxCollisions >= 0 && m_iCollisionCount > m_iMaxCollisions;
    }

    // The body's simulation-state report and the collision veto.
    static void OnSimulationState(int code, CPhysicalObject* body);
    static bool FilterCollision(CPhysicalObject* body, CPhysicalObject* other, std::uint32_t* word);

    // Prepares a subtree for fading: modulated textures, vertex colours as
    // material, and (when asked) materials of its own; true when any material
    // was found.
    static bool PrepareForFading(NiAVObject* node, bool copyMaterials);
    // The fade settings of a node: its [EffectFade], else the first section of
    // "EffectFade.INI" whose "Wildcard" matches the node's name.
    static void ReadFadeSettings(SEffectFade& fade, CVoskIniFile* ini, const NiAVObject* node);

private:
    float GetFrameTime() const;

    CVoskRCPtr<CEffectEventTranslationList> m_spTranslations;
    SEffectFade m_kFade;
    std::int32_t m_iMaxCollisions = -1;
    std::int32_t m_iCollisionCount = 0;
};

class CEffectPhysicsType : public CVoskGameObjectWithPhysicsType {
public:
    explicit CEffectPhysicsType(const CEffectPhysicsRecord& defaults = CEffectPhysicsRecord());
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    void DescribeSettings(CVoskIniFile* templateFile) override;
    const char* GetClassName() const override { return "CEffectPhysicsType"; }
    const CEffectPhysicsRecord& GetDefaults() const { return m_kDefaults; }

private:
    CEffectPhysicsRecord m_kDefaults;
};
