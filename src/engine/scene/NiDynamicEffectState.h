// Effect state: the dynamic effects that act on a subtree, passed down by the
// nodes. Lights in one list ordered by effect index; texture effects grouped
// by their texture mode (projected lights, projected shadows, environment
// maps, one fog map). The state owns its list nodes, not the effects.
#pragma once

#include "engine/core/NiRefObject.h"

class NiDynamicEffect;

class NiDynamicEffectState : public NiRefObject {
public:
    struct ListNode {
        ListNode* m_pkNext;
        NiDynamicEffect* m_pkEffect;
    };

    NiDynamicEffectState();
    // The same effects in the same order, in lists of its own.
    NiDynamicEffectState(const NiDynamicEffectState& other);
    NiDynamicEffectState& operator=(const NiDynamicEffectState&) = delete;
    ~NiDynamicEffectState() override;

    // A light joins the light list (ordered by effect index, no duplicates);
    // a texture effect joins the group of its texture mode. Null is ignored.
    void AddEffect(NiDynamicEffect* effect);
    // Takes the effect out again; null is ignored.
    void RemoveEffect(NiDynamicEffect* effect);
    // True when the other state holds the same effects in the same order in
    // every list and the same environment and fog maps; false for null.
    bool Matches(const NiDynamicEffectState* other) const;

    const ListNode* GetLightList() const { return m_pkLights; }
    const ListNode* GetProjectedLightList() const { return m_pkProjLights; }
    const ListNode* GetProjectedShadowList() const { return m_pkProjShadows; }
    const ListNode* GetEnvironmentMapList() const { return m_pkEnvMaps; }
    NiDynamicEffect* GetEnvironmentMap() const { return m_pkEnvMap; }
    NiDynamicEffect* GetFogMap() const { return m_pkFogMap; }
    bool HasTextureEffects() const { return m_bHasTextureEffects; }

    // The state geometry last shared during an effect pass (counted); the
    // pass releases it at its start and end so sharing stays within it.
    static NiDynamicEffectState* GetLastState() { return ms_pkLastState; }
    static void SetLastState(NiDynamicEffectState* state);
    static void ReleaseLastState() { SetLastState(nullptr); }

private:
    static void Insert(ListNode*& head, NiDynamicEffect* effect);
    static void Remove(ListNode*& head, NiDynamicEffect* effect);
    static ListNode* CopyList(const ListNode* head);
    static void FreeList(ListNode*& head);

    bool m_bHasTextureEffects;
    ListNode* m_pkLights;
    ListNode* m_pkProjLights;
    ListNode* m_pkProjShadows;
    ListNode* m_pkEnvMaps;
    NiDynamicEffect* m_pkEnvMap;
    NiDynamicEffect* m_pkFogMap;

    static NiDynamicEffectState* ms_pkLastState;
};
