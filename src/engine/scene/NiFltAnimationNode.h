// Flip-book node: a switch node that shows its children one after another as
// frames, one pass over all of them per period, optionally running forward
// and then backward (bounce).
#pragma once

#include "engine/scene/NiSwitchNode.h"

class NiFltAnimationNode : public NiSwitchNode {
public:
    NiDeclareTypeRecord

        // Flag-word bit of the bounce mode.
        enum : std::uint16_t {
        BOUNCE_MASK = 0x0800
    };

    NiFltAnimationNode();

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    void Draw(NiCamera* camera) override;

    // The first child to arrive becomes the active one.
    void AttachChild(NiAVObject* child, bool firstFree = false) override;
    NiPointer<NiAVObject> SetChildAt(unsigned int index, NiAVObject* child) override;

    float GetPeriod() const { return m_fPeriod; }
    void SetPeriod(float period) { m_fPeriod = period; }
    bool GetBounce() const { return (m_usFlags & BOUNCE_MASK) != 0; }
    void SetBounce(bool on) { SetFlagBits(BOUNCE_MASK, on); }

    // Sets the index to the frame shown at the time; no change without
    // children or with a period that is not positive.
    void SetFrameFromTime(float time);

protected:
    float m_fPeriod;
};
