// Interior node of the scene graph: an array of children (slots may be empty)
// and the dynamic effects that act on its subtree. Carries the update passes
// down, merges the children's bounds, pushes property and effect state,
// culls and draws the children, and finds objects by name.
#pragma once

#include "engine/scene/NiAVObject.h"

class NiNode : public NiAVObject {
public:
    NiDeclareTypeRecord

    NiNode();
    ~NiNode() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FixUpCopy() override;

    void RunControllers(float time) override;
    void ComputeModelBound() override;
    void BakeTransform(const NiMatrix3& rotate, const NiPoint3& translate, bool relative) override;
    void CreateWorldVertices() override;
    void UpdateWorldVertices() override;
    void DestroyWorldVertices() override;
    void CreateWorldNormals() override;
    void UpdateWorldNormals() override;
    void DestroyWorldNormals() override;
    NiAVObject* FindByName(const char* name) override;
    void ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid) override;
    void CreateCollisionTree(int leafThreshold) override;
    void DeleteCollisionTree() override;
    void UpdateDownward(float time, bool runControllers) override;
    void UpdateFlaggedDownward(float time) override;
    void UpdateFlaggedRigidDownward(float time) override;
    void SetPropertyState(NiPropertyState* state) override;
    void SetEffectState(NiDynamicEffectState* state) override;
    void Draw(NiCamera* camera) override;
    void UpdateCollisionTransform() override;
    bool FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    int TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    bool TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query) override;
    void UpdateWorldBound() override;
    NiProperty* GetFadeProperty() const override { return m_spFadeProperty; }

    // True when the object is this node or one of its ancestors: such an
    // object is never made a child (AttachChild and SetChildAt leave it).
    bool IsAtOrBelow(const NiAVObject* object) const;
    // Moves the child here (from any other parent). With firstFree it fills
    // the first empty slot, else it goes after the last used one.
    virtual void AttachChild(NiAVObject* child, bool firstFree = false);
    // Empties the child's slot and returns the child (null when not a child).
    virtual NiPointer<NiAVObject> DetachChild(NiAVObject* child);
    virtual NiPointer<NiAVObject> DetachChildAt(unsigned int index);
    // Detaches every child (each through DetachChildAt) and leaves no slot,
    // empty ones included.
    void DetachAllChildren();
    // Puts the child into the slot (growing the array) and returns the child
    // that was there.
    virtual NiPointer<NiAVObject> SetChildAt(unsigned int index, NiAVObject* child);
    // Lowers the used range past the empty slots at its end, so that the next
    // child appended goes right after the last one held.
    void DropTrailingEmptySlots() { m_kChildren.UpdateSize(); }
    // Moves the children to the front of the array in their order and shrinks
    // it to their number: no empty slot is left.
    void CompactChildren() { m_kChildren.Compact(); }
    // The world bound of this node and every ancestor, upwards.
    virtual void PropagateBoundUp();

    // One past the last used slot, and the number of children.
    unsigned int GetArrayCount() const { return m_kChildren.GetSize(); }
    unsigned int GetChildCount() const { return m_kChildren.GetEffectiveSize(); }
    NiAVObject* GetAt(unsigned int index) const { return m_kChildren.GetAt(index); }
    const NiTArray<NiPointer<NiAVObject>>& GetChildren() const { return m_kChildren; }

    // Effects: the node's list and each effect's list of affected nodes
    // mirror each other.
    bool AttachEffect(NiDynamicEffect* effect);
    bool DetachEffect(NiDynamicEffect* effect);
    void DetachAllEffects();
    const EffectList& GetEffectList() const { return m_kEffectList; }

    // The parent state with this node's effects added: the parent state when
    // the node has none, else changed in place or a new copy.
    NiDynamicEffectState* MergeEffectState(NiDynamicEffectState* parentState, bool copy);
    // States built from the root down to and including this node.
    NiPointer<NiPropertyState> BuildPropertyState();
    NiPointer<NiDynamicEffectState> BuildEffectState();

    const NiBound& GetModelBound() const { return m_kModelBound; }

protected:
    // False when the query skips app-culled objects and this one is, or when
    // the ray starts outside the world bound and misses or points away from it.
    bool RayReachesBound(const NiPoint3& origin, const NiPoint3& direction, const NiRayQuery& query) const;
    void CopyInto(NiNode* copy);

    // Merges the qualifying children's world bounds into the node's and
    // sets or clears bound valid.
    void MergeChildBounds();

    NiTArray<NiPointer<NiAVObject>> m_kChildren;
    NiPointer<NiProperty> m_spFadeProperty;
    NiBound m_kModelBound;
};
