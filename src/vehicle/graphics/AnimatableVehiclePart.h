// Animated parts of a car's model: nodes typed "AnimVehiclePart" in their ini
// text (doors, flags, spinning things), each playing its own range of its
// keyframes once forward, once backward or looped. The manager finds them
// below the car's root; the update state advances them on draws.
#pragma once

#include "engine/scene/NiNode.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimatableVehiclePart {
public:
    enum AnimType : std::int32_t {
        ANIM_NORMAL = 0,
        ANIM_BACKWARDS = 1,
        ANIM_LOOPED = 2,
        ANIM_STILL = 3,
    };

    // Advances the part by dt (seconds) and poses its node.
    void Update(float dt);

    NiPointer<NiNode> m_spNode;
    float m_fTime = 0.0f;
    float m_fEnd = 0.0f;
    float m_fStart = 0.0f;
    float m_fSpeed = 1.0f;
    std::int32_t m_iAnimType = ANIM_NORMAL;
    std::int32_t m_iGroup = -1;
    std::uint8_t m_ucForceWholeFrames = 0;
};

class CAnimatableVehiclePartManager : public CVoskRC {
public:
    // Scans the root's tree for parts.
    explicit CAnimatableVehiclePartManager(NiNode* root);
    ~CAnimatableVehiclePartManager() override;

    // Advances every part by the time since the last call and keeps the time.
    void UpdateParts(float time);

    std::uint32_t GetPartCount() const { return static_cast<std::uint32_t>(m_aParts.size()); }
    CAnimatableVehiclePart* GetPart(std::uint32_t i) const { return m_aParts[i].get(); }
    std::uint32_t GetGroupCount() const { return m_aGroupNames.GetSize(); }
    const VoskString& GetGroupName(std::uint32_t i) const { return m_aGroupNames[i]; }
    NiNode* GetRoot() const { return m_spRoot; }
    float m_fLastTime = 0.0f;

private:
    void Scan(NiNode* node, std::uint32_t depth);
    void MakePart(NiNode* node);
    std::int32_t GroupIndex(const VoskString& name);

    NiPointer<NiNode> m_spRoot;
    std::vector<std::unique_ptr<CAnimatableVehiclePart>> m_aParts;
    CVoskArray<VoskString> m_aGroupNames;
};
