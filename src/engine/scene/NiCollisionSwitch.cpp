// Collision-switch bits over single objects and subtrees.
#include "engine/scene/NiCollisionSwitch.h"

#include "engine/scene/NiNode.h"

#include <cstdint>

// Changes one bit of an object's switch byte by reading, masking and writing it back, then repeats
// this depth first through the children if asked.
void NiCollisionSwitch::SetBit(NiAVObject* object, unsigned int bit, bool on, bool recurse)
{
    if (!object || bit > 7)
        return;
    std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
    std::uint8_t bits = object->GetCollisionSwitch();
    object->SetCollisionSwitch(static_cast<std::uint8_t>(on ? (bits | mask) : (bits & ~mask)));
    if (!recurse)
        return;
    // Objects that are not nodes end the descent here, with their own bit already changed.
    NiNode* node = NiDynamicCast<NiNode>(object);
    if (!node)
        return;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        if (NiAVObject* child = node->GetAt(i))
            SetBit(child, bit, on, recurse);
    }
}
