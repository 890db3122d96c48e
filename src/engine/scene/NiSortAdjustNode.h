// Sort-adjust node: a grouping node that chooses, for its subtree, the
// accumulator through which the renderer defers and sorts geometry: the
// current one, none, or one of its own.
#pragma once

#include "engine/scene/NiNode.h"

class NiAccumulator;

class NiSortAdjustNode : public NiNode {
public:
    NiDeclareTypeRecord

        enum SortingMode : unsigned int {
        SORT_INHERIT_ACCUMULATOR = 0,
        SORT_NO_ACCUMULATOR = 1,
        SORT_OWN_ACCUMULATOR = 2,
    };

    NiSortAdjustNode();
    ~NiSortAdjustNode() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;

    // Draws the children with the renderer's accumulator replaced as the
    // mode says, and puts the renderer's accumulator back afterwards.
    void Draw(NiCamera* camera) override;

    SortingMode GetSortingMode() const { return m_eSortingMode; }
    void SetSortingMode(SortingMode mode) { m_eSortingMode = mode; }
    NiAccumulator* GetAccumulator() const;
    void SetAccumulator(NiAccumulator* accumulator);

protected:
    SortingMode m_eSortingMode;
    NiPointer<NiAccumulator> m_spAccumulator;
};
