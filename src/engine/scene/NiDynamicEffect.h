// Base of the dynamic effects (lights and texture effects): scene objects
// that change how the objects below the nodes they affect are drawn. The
// effect and its affected nodes list each other without owning each other.
#pragma once

#include "engine/scene/NiAVObject.h"

#include <cstdint>

class NiNode;

class NiDynamicEffect : public NiAVObject {
public:
    NiDeclareTypeRecord

        enum EffectType : unsigned int {
        AMBIENT_LIGHT = 0,
        DIRECTIONAL_LIGHT = 1,
        POINT_LIGHT = 2,
        SPOT_LIGHT = 3,
        TEXTURE_EFFECT = 4,
    };
    // Texture effects by the group of the effect state they join.
    enum TextureMode : unsigned int {
        PROJECTED_LIGHT = 0,
        PROJECTED_SHADOW = 1,
        ENVIRONMENT_MAP = 2,
        FOG_MAP = 3,
    };

    ~NiDynamicEffect() override;

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetEffectType() const { return m_eEffectType; }
    bool IsLight() const { return m_eEffectType < TEXTURE_EFFECT; }
    // Process-unique, in order of construction; states order lights by it.
    unsigned int GetIndex() const { return m_uiEffectIndex; }
    bool GetSwitch() const { return m_bOn; }
    void SetSwitch(bool on) { m_bOn = on; }
    // The group a texture effect joins; texture effects override it.
    virtual unsigned int GetTextureMode() const { return PROJECTED_LIGHT; }

    // Grows whenever the world transform or a light's values change, so that
    // the renderer can tell that its device copy is stale.
    std::uint32_t GetRevisionID() const { return m_uiRevisionID; }
    // Kept for the renderer's use.
    std::uint32_t GetRendererWord() const { return m_uiRendererWord; }
    void SetRendererWord(std::uint32_t word) { m_uiRendererWord = word; }

    // Lists the node (newest first) and the effect in the node's list.
    void AttachAffectedNode(NiNode* node);
    // Unlists the node on both sides.
    void DetachAffectedNode(NiNode* node);
    // Unlists every node and takes the effect out of the states below them.
    void DetachAllAffectedNodes();
    const NiTRefList<NiNode*>& GetAffectedNodeList() const { return m_kAffectedNodeList; }

    // Removes the effect from the effect states of the object's subtree.
    static void RemoveFromSubtreeStates(NiAVObject* object, NiDynamicEffect* effect,
                                        NiDynamicEffectState* lastState);

protected:
    explicit NiDynamicEffect(EffectType type);

    // Copies the scene-object part and the effect's renderer word and
    // revision into a new effect (the affected nodes are not copied).
    void CopyInto(NiDynamicEffect* copy);

    bool m_bOn;
    unsigned int m_uiEffectIndex;
    std::uint32_t m_uiRendererWord;
    std::uint32_t m_uiRevisionID;
    NiTRefList<NiNode*> m_kAffectedNodeList;
    EffectType m_eEffectType;

private:
    friend class NiNode;

    static unsigned int ms_uiNextIndex;
};
