// Switch node: a grouping node that shows only the child at its index. In
// update-only-active mode the update passes reach the active child alone, and
// a child that becomes active after an update is brought up to date when it
// is drawn, with the time and controller flag of that update.
#pragma once

#include "engine/scene/NiNode.h"

#include <cstdint>

class NiSwitchNode : public NiNode {
public:
    NiDeclareTypeRecord

        // Flag-word bit of the update-only-active mode.
        enum : std::uint16_t {
        UPDATE_ONLY_ACTIVE_MASK = 0x0400
    };

    NiSwitchNode();
    ~NiSwitchNode() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void RunControllers(float time) override;
    void ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid) override;
    void UpdateDownward(float time, bool runControllers) override;
    void UpdateFlaggedDownward(float time) override;
    void UpdateFlaggedRigidDownward(float time) override;
    void Draw(NiCamera* camera) override;
    bool FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    int TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other) override;
    bool TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query) override;
    void UpdateWorldBound() override;

    void AttachChild(NiAVObject* child, bool firstFree = false) override;
    NiPointer<NiAVObject> DetachChild(NiAVObject* child) override;
    NiPointer<NiAVObject> DetachChildAt(unsigned int index) override;
    NiPointer<NiAVObject> SetChildAt(unsigned int index, NiAVObject* child) override;

    // Index of the active child, -1 for none. Not checked against the
    // children: an index without a child shows nothing.
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int index) { m_iIndex = index; }
    // The child at the index, or null.
    NiAVObject* GetActiveChild() const;

    bool GetUpdateOnlyActive() const { return (m_usFlags & UPDATE_ONLY_ACTIVE_MASK) != 0; }
    void SetUpdateOnlyActive(bool on) { SetFlagBits(UPDATE_ONLY_ACTIVE_MASK, on); }

    // Update bookkeeping: the latest update's time and controller flag, the
    // update counter and the counter value at each child's last update.
    float GetLastUpdateTime() const { return m_fLastTime; }
    bool GetLastRunControllers() const { return m_bLastRunControllers; }
    std::uint32_t GetUpdateCounter() const { return m_uiCounter; }
    std::uint32_t GetChildStamp(unsigned int index) const { return m_kStamps.GetAt(index); }
    unsigned int GetStampCount() const { return m_kStamps.GetSize(); }

protected:
    // Saving closes the holes in the children array; this moves the index
    // and the update stamps (and, in subclasses, what else is kept per
    // child slot) along before that happens.
    virtual void CompactSwitchState();
    // The selective passes over the active child alone (update-only-active).
    void UpdateActiveFlagged(float time, bool rigid);

    void CopyInto(NiSwitchNode* copy);

    // Draws the active child, updating it first when it missed an update.
    void DrawActiveChild(NiCamera* camera);
    // Offers the pair to the other side with the child standing in for this
    // node.
    static bool FindWithChild(float time, NiAVObject* child, NiCollisionPairSide& side,
                              NiCollisionPairSide& other);
    static int TestWithChild(float time, NiAVObject* child, NiCollisionPairSide& side,
                             NiCollisionPairSide& other);

    // u32 stamps, one per child slot, 0 for never updated; sized and grown
    // like the child array, with the count of non-zero entries.
    class StampArray {
    public:
        StampArray();
        ~StampArray();
        StampArray(const StampArray&) = delete;
        StampArray& operator=(const StampArray&) = delete;

        unsigned int GetSize() const { return m_usSize; }
        unsigned int GetAllocatedSize() const { return m_usMaxSize; }
        unsigned int GetEffectiveSize() const { return m_usESize; }
        std::uint32_t GetAt(unsigned int index) const { return index < m_usMaxSize ? m_puiBase[index] : 0; }
        // Inside the capacity only; the used size grows to cover the index.
        void SetAt(unsigned int index, std::uint32_t value);
        // Grows the capacity first when the index lies beyond it.
        void SetAtGrow(unsigned int index, std::uint32_t value);
        void ShrinkSize()
        {
            if (m_usSize)
                --m_usSize;
        }

    private:
        std::uint32_t* m_puiBase;
        std::uint16_t m_usMaxSize;
        std::uint16_t m_usSize;
        std::uint16_t m_usESize;
    };

    // A child's slot changed: the counter restarts and the slot's stamp is
    // cleared.
    void ClearStamp(unsigned int index);
    // Keeps the index within the number of children.
    void ClampIndex();

    int m_iIndex;
    float m_fLastTime;
    std::uint32_t m_uiCounter;
    StampArray m_kStamps;
    bool m_bLastRunControllers;
};
