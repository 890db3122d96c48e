// Setting and clearing single bits of a scene object's collision-switch byte,
// on the object alone or on its whole subtree.
#pragma once

class NiAVObject;

class NiCollisionSwitch {
public:
    // Sets (on) or clears bit 0..7 of the object's switch byte; with recurse,
    // also on every object below a node. Null objects and bits above 7 are
    // ignored.
    static void SetBit(NiAVObject* object, unsigned int bit, bool on, bool recurse);
};
