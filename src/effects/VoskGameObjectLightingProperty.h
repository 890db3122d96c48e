// The lighting wishes of a moving object (every car): the [Lighting] section
// read once, the object's own quad or volume shadow, and every frame the sun
// level and the runtime lights that reach its node, and up to two shadows
// (shadow maps borrowed from the lighting manager, or the own shadow) claimed,
// faded and rendered. A slot no longer claimed fades out and is given back.
#pragma once

#include "effects/VoskNiDynamicShadow.h"
#include "engine/core/NiPlane.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskGameObject;
class CVoskIniFile;
class CVoskNiRuntimeLightingManager;
class NiAVObject;
class NiDynamicEffect;

// Base of the per-object properties: an owner held weakly, an active switch.
class CVoskGameObjectProperty : public CVoskRC {
public:
    ~CVoskGameObjectProperty() override;

    virtual void Load(CVoskIniFile* ini, void* extra) = 0;
    virtual void Update(const CVoskGameFrameContext& context) = 0;
    virtual void ApplyActive(bool on) = 0;

    // Sets (or with null clears) the owner, then loads.
    void Attach(CVoskGameObject* owner, CVoskIniFile* ini, void* extra);
    CVoskGameObject* GetOwner() const { return m_kOwner.Get(); }

    std::uint8_t m_ucActive = 0;
    std::uint8_t m_ucFlag = 1;

protected:
    CVoskWeakHandle<CVoskGameObject> m_kOwner;
};

class CVoskGameObjectLightingProperty : public CVoskGameObjectProperty {
public:
    enum ShadowType : std::uint32_t {
        SHADOW_NONE = 0,
        SHADOW_MAP = 1,
        SHADOW_QUAD = 2,
        SHADOW_VOLUME = 3,
    };
    static constexpr std::uint32_t kSlotCount = 2;

    struct SSlot {
        CVoskNiDynamicShadow* m_pkShadow = nullptr;
        NiDynamicEffect* m_pkLight = nullptr; // null for the own shadow
        std::uint32_t m_uiFrame = 0;
    };

    CVoskGameObjectLightingProperty(NiAVObject* litNode, CVoskNiRuntimeLightingManager* manager,
                                    CVoskGameObject* owner);
    ~CVoskGameObjectLightingProperty() override;

    void Load(CVoskIniFile* ini, void* extra) override;
    void Update(const CVoskGameFrameContext& context) override;
    void ApplyActive(bool on) override;

    void SetShadowsEnabled(bool on);
    void SetShadowNode(CVoskGameObject* object);
    // True for the quad and volume kinds, which have a shadow of their own.
    bool HasOwnShadow() const;

    std::uint32_t GetShadowType() const { return m_uiShadowType; }
    std::uint32_t GetShadowMode() const { return m_uiShadowMode; }
    CVoskNiDynamicShadow* GetOwnShadow() const { return m_pkOwnShadow; }
    const SSlot& GetSlot(std::uint32_t i) const { return m_akSlots[i]; }
    std::uint32_t GetMaxShadows() const { return m_uiMaxShadows; }
    CVoskNiRuntimeLightingManager* GetManager() const { return m_kManager.Get(); }

    std::uint8_t m_ucReceiveRuntimeLighting = 0;
    std::uint8_t m_ucRuntimeLightingOn = 0;
    std::uint8_t m_ucShadowsVisible = 0;
    float m_fLightLevel = 1.0f;
    float m_fCasterWidth = 25.0f;
    float m_fCasterLength = 53.0f;
    NiPlane m_kGroundPlane = NiPlane(NiPoint3(0.0f, 0.0f, 1.0f), 0.1f);

private:
    void Claim(NiDynamicEffect* light, std::uint32_t frame);
    void ReleaseSlot(SSlot& slot);
    void DeleteOwnShadow();

    CVoskWeakHandle<CVoskNiRuntimeLightingManager> m_kManager;
    NiPointer<NiAVObject> m_spLitNode;
    NiPointer<NiAVObject> m_spCasterNode;
    CVoskNiDynamicShadow* m_pkOwnShadow = nullptr;
    std::uint32_t m_uiShadowType = SHADOW_NONE;
    std::uint32_t m_uiShadowMode = CVoskNiDynamicShadow::MODE_DYNAMIC_TEXTURE;
    SSlot m_akSlots[kSlotCount];
    std::uint32_t m_uiMaxShadows = 0;
    CVoskWeakHandle<CVoskGameObject> m_kShadowOwner;
};
